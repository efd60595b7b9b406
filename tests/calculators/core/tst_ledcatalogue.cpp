// The LED product catalogue: both compiled-in editions against the product
// table, the lenient reading of the compiled-in format, the bounded and
// checked reading of the user catalogue, the import conversions and the
// atomic append to the user catalogue.

#include "calculators/core/ledcatalogue.h"
#include "src/lumaretresources.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using LedCatalogue::Map;

namespace {

// One product as the data sheet table gives it.
struct Expected
{
    const char *maker;
    const char *makerEn;
    const char *name;
    float pitch;
    int density;
    const char *led;
    // panel and angle hold the two parts of an AxB field, and module and cabinet hold the three
    // parts of an AxBxC field. A depth of 0 is what a two-part size reads as.
    int panel[2];
    int angle[2];
    const char *brightness;
    int scan;
    int grey;
    int refresh;
    int module[3];
    int cabinet[3];
    // Weights and pitches are listed as float and compared widened to double, which is the
    // precision the catalogue files store.
    float weight;
    double average;
    double maximum;
};

// Eight products from three makers. builtinEditions looks up each one under the maker name of the
// edition being tested, Chinese or English.
const Expected kProducts[] = {
    {"光祥", "GLOSHINE", "W3.91", 3.91f, 65536, "SMD2020", {128, 128}, {110, 10}, "800-1000", 16, 65536, 1920,
     {250, 250, 17}, {500, 500, 76}, 6.8f, 350, 720},
    {"光祥", "GLOSHINE", "W2.61", 2.61f, 147456, "SMD2020", {192, 192}, {110, 10}, "800-1000", 16, 65536, 1920,
     {250, 250, 17}, {500, 500, 76}, 6.8f, 350, 700},
    {"德彩", "Dicolor LED", "D-391", 3.91f, 65536, "SMD2020", {128, 64}, {140, 140}, "800", 16, 14, 1920,
     {500, 250, 0}, {500, 1000, 65}, 10, 128, 384},
    {"德彩", "Dicolor LED", "A-391", 3.91f, 65536, "SMD2020", {64, 64}, {140, 140}, "1000", 16, 14, 1920,
     {250, 250, 0}, {500, 1000, 80}, 8, 178, 540},
    {"德彩", "Dicolor LED", "D-480", 4.81f, 43264, "SMD2020", {104, 52}, {140, 140}, "3500", 13, 14, 3840,
     {500, 250, 0}, {500, 1000, 67}, 11.5f, 215, 640},
    {"德彩", "Dicolor LED", "A-291", 2.976f, 28224, "SMD2020", {84, 84}, {140, 140}, "1000", 21, 14, 3840,
     {250, 250, 0}, {500, 500, 80}, 8.5f, 173, 520},
    {"雷凌", "LightLink", "LR Pro 3.9", 3.91f, 65536, "2020", {64, 64}, {110, 10}, "1000", 16, 65536, 1920,
     {250, 250, 17}, {500, 500, 74}, 8, 350, 720},
    {"雷凌", "LightLink", "LR Pro 4.8", 4.8f, 43264, "2020", {52, 52}, {110, 10}, "1000", 16, 65536, 1920,
     {250, 250, 17}, {500, 500, 74}, 8, 350, 720},
};

// Returns empty bytes when the file cannot be opened, so a missing resource shows up in the
// callers' isEmpty and content checks.
QByteArray resource(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Built through productToJson, so the members carry the writer's own names and forms. The pitch is
// double(3.91f) to match the widened single precision the files hold.
QJsonObject goodProduct()
{
    DecodeLedData d;
    d.productName = QStringLiteral("X-100");
    d.pixelPitch = double(3.91f);
    d.pixelDensity = 65536;
    d.led = QStringLiteral("SMD1515");
    d.panelWidth = 128;
    d.panelHeight = 128;
    d.angleH = 160;
    d.angleV = 140;
    d.brightness = QStringLiteral("1200");
    d.scanMode = 16;
    d.greyLevel = 14;
    d.refreshRate = 3840;
    d.moduleWidth = 250;
    d.moduleHeight = 250;
    d.cabinetWidth = 500;
    d.cabinetHeight = 500;
    d.cabinetDepth = 70;
    d.cabinetType = QStringLiteral("压铸铝");
    d.cabinetWeight = 7.5;
    d.voltage = QStringLiteral("220");
    d.averagePower = 200;
    d.maxPower = 600;
    return LedCatalogue::productToJson(d);
}

// A whole catalogue with one maker, serialised in Qt's default indented form.
QByteArray catalogue(const QString &maker, const QJsonArray &products)
{
    return QJsonDocument(QJsonObject{{maker, products}}).toJson();
}

// Keeps list order, so comparisons also check the catalogue order.
QStringList names(const QList<DecodeLedData *> &list)
{
    QStringList out;
    for (const DecodeLedData *d : list)
        out << d->productName;
    return out;
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestLedCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Registers the compiled-in resources before any slot reads builtinPath.
    void initTestCase() { lumaretInitResources(); }

    void builtinEditions_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("Chinese") << true;
        QTest::newRow("English") << false;
    }
    void builtinEditions()
    {
        QFETCH(bool, chinese);
        QObject owner;
        Map map;
        LedCatalogue::loadBuiltin(resource(LedCatalogue::builtinPath(chinese)), map, &owner);
        // The expected key lists are in sorted order, one maker per key.
        QCOMPARE(map.keys(), chinese ? (QStringList{"光祥", "德彩", "雷凌"})
                                     : (QStringList{"Dicolor LED", "GLOSHINE", "LightLink"}));
        int checked = 0;
        for (const Expected &e : kProducts) {
            const QList<DecodeLedData *> list = map.value(QString::fromUtf8(chinese ? e.maker : e.makerEn));
            const DecodeLedData *d = nullptr;
            // No break, so if two products share a name the last one is checked.
            for (const DecodeLedData *p : list) {
                if (p->productName == QLatin1String(e.name))
                    d = p;
            }
            QVERIFY2(d, e.name);
            QCOMPARE(d->pixelPitch, double(e.pitch));
            QCOMPARE(d->pixelDensity, e.density);
            QCOMPARE(d->led, QString::fromUtf8(e.led));
            QCOMPARE(d->panelWidth, e.panel[0]);
            QCOMPARE(d->panelHeight, e.panel[1]);
            QCOMPARE(d->angleH, e.angle[0]);
            QCOMPARE(d->angleV, e.angle[1]);
            QCOMPARE(d->brightness, QString::fromUtf8(e.brightness));
            QCOMPARE(d->scanMode, e.scan);
            QCOMPARE(d->greyLevel, e.grey);
            QCOMPARE(d->refreshRate, e.refresh);
            QCOMPARE(d->moduleWidth, e.module[0]);
            QCOMPARE(d->moduleHeight, e.module[1]);
            QCOMPARE(d->moduleDepth, e.module[2]);
            QCOMPARE(d->cabinetWidth, e.cabinet[0]);
            QCOMPARE(d->cabinetHeight, e.cabinet[1]);
            QCOMPARE(d->cabinetDepth, e.cabinet[2]);
            QCOMPARE(d->cabinetType, chinese ? QStringLiteral("压铸铝") : QStringLiteral("Aluminum"));
            QCOMPARE(d->cabinetWeight, double(e.weight));
            QCOMPARE(d->voltage, QStringLiteral("110/220"));
            QCOMPARE(d->averagePower, e.average);
            QCOMPARE(d->maxPower, e.maximum);
            ++checked;
        }
        // Confirms that every row of kProducts was found in this edition.
        QCOMPARE(checked, 8);
        // Catalogue order within a maker.
        QCOMPARE(names(map.value(chinese ? QStringLiteral("德彩") : QStringLiteral("Dicolor LED"))),
                 (QStringList{"D-391", "A-391", "D-480", "A-291"}));
    }

    // Both files are exactly what Qt's indented writer gives (the form the
    // import writes), with pitches as single precision widened to double.
    void builtinFilesInWriterForm()
    {
        for (bool chinese : {true, false}) {
            const QByteArray bytes = resource(LedCatalogue::builtinPath(chinese));
            QVERIFY(!bytes.isEmpty());
            // Parsing and re-indenting must reproduce the file byte for byte. The two checks below
            // pin the widened pitch digits and the four-space indent.
            QCOMPARE(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented), bytes);
            QVERIFY(bytes.contains("\"像素点间距\": 3.9100000858306885"));
            QVERIFY(bytes.contains("\n    \""));
        }
    }

    // Each row sets one member in a malformed way and names the field to inspect. Sizes split only
    // on capital X, and a part that is missing or not a number reads 0 without disturbing the
    // other parts. Integer fields reject fractions, values beyond int and text. Text fields reject
    // numbers. Missing members read 0.
    void lenientReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("size with one X") << QByteArray(R"({"模组尺寸":"500X250"})") << "moduleDepth" << QVariant(0);
        QTest::newRow("size first part") << QByteArray(R"({"模组尺寸":"500X250"})") << "moduleWidth" << QVariant(500);
        QTest::newRow("size part no number") << QByteArray(R"({"箱体尺寸":"500XabcX9"})") << "cabinetHeight" << QVariant(0);
        QTest::newRow("size part after") << QByteArray(R"({"箱体尺寸":"500XabcX9"})") << "cabinetDepth" << QVariant(9);
        QTest::newRow("lower-case x splits nothing") << QByteArray(R"({"面板分辨率":"128x64"})") << "panelWidth" << QVariant(0);
        QTest::newRow("fractional integer") << QByteArray(R"({"扫描方式":16.5})") << "scanMode" << QVariant(0);
        QTest::newRow("integer beyond int") << QByteArray(R"({"像素密度":1e12})") << "pixelDensity" << QVariant(0);
        QTest::newRow("integer as text") << QByteArray(R"({"刷新频率":"1920"})") << "refreshRate" << QVariant(0);
        QTest::newRow("text as number") << QByteArray(R"({"产品名称":5})") << "productName" << QVariant(QString());
        QTest::newRow("double as text") << QByteArray(R"({"箱体重量":"8"})") << "cabinetWeight" << QVariant(0.0);
        QTest::newRow("missing") << QByteArray("{}") << "maxPower" << QVariant(0.0);
    }
    void lenientReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // productFromJson returns a new object, which unique_ptr frees at the end of the slot.
        std::unique_ptr<DecodeLedData> d(LedCatalogue::productFromJson(QJsonDocument::fromJson(json).object()));
        // Maps the row's field name to its member. Any name not listed reads maxPower, which is
        // how the "missing" row is checked.
        const QVariant got = field == "moduleDepth" ? QVariant(d->moduleDepth)
            : field == "moduleWidth"               ? QVariant(d->moduleWidth)
            : field == "cabinetHeight"             ? QVariant(d->cabinetHeight)
            : field == "cabinetDepth"              ? QVariant(d->cabinetDepth)
            : field == "panelWidth"                ? QVariant(d->panelWidth)
            : field == "scanMode"                  ? QVariant(d->scanMode)
            : field == "pixelDensity"              ? QVariant(d->pixelDensity)
            : field == "refreshRate"               ? QVariant(d->refreshRate)
            : field == "productName"               ? QVariant(d->productName)
            : field == "cabinetWeight"             ? QVariant(d->cabinetWeight)
                                                   : QVariant(d->maxPower);
        QCOMPARE(got, value);
    }

    void builtinLoaderEdges()
    {
        QObject owner;
        Map map;
        LedCatalogue::loadBuiltin("[1, 2]", map, &owner);
        LedCatalogue::loadBuiltin("not json", map, &owner);
        // An array root and unparsable text both leave the map untouched.
        QVERIFY(map.isEmpty());
        // A maker without an array is listed with no products; an element
        // that is no object is an empty product.
        LedCatalogue::loadBuiltin(R"({"B": 5, "A": [{"产品名称": "a1"}, 7]})", map, &owner);
        QCOMPARE(map.keys(), (QStringList{"A", "B"}));
        QCOMPARE(names(map.value("A")), (QStringList{"a1", ""}));
        QVERIFY(map.value("B").isEmpty());
        // A second edition replaces a maker's list.
        LedCatalogue::loadBuiltin(R"({"A": [{"产品名称": "a2"}]})", map, &owner);
        // Loading an edition replaces a maker's list, whereas mergeUser appends to it.
        QCOMPARE(names(map.value("A")), QStringList{"a2"});
    }

    void userMergeAppends()
    {
        QObject owner;
        Map map;
        LedCatalogue::loadBuiltin(resource(LedCatalogue::builtinPath(true)), map, &owner);
        QJsonObject other = goodProduct();
        other.insert(QStringLiteral("产品名称"), QStringLiteral("Y-200"));
        QJsonObject user;
        user.insert(QStringLiteral("德彩"), QJsonArray{goodProduct()});
        user.insert(QStringLiteral("新厂"), QJsonArray{goodProduct(), other});
        // 0 here means that no entry was skipped.
        QCOMPARE(LedCatalogue::mergeUser(QJsonDocument(user).toJson(), map, &owner), 0);
        // The user product goes after the built-in ones of the same maker.
        QCOMPARE(names(map.value("德彩")), (QStringList{"D-391", "A-391", "D-480", "A-291", "X-100"}));
        QCOMPARE(names(map.value("新厂")), (QStringList{"X-100", "Y-200"}));
        QCOMPARE(map.value("新厂").at(0)->cabinetDepth, 70);
        // Three built-in makers plus the one new maker.
        QCOMPARE(map.keys().size(), 4);
    }

    void userMalformedEntries_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // Undefined removes the member
        QTest::newRow("missing name") << "产品名称" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("name not text") << "产品名称" << QJsonValue(3);
        QTest::newRow("overlong text") << "Led灯管" << QJsonValue(QString(LedCatalogue::MaxText + 1, QLatin1Char('a')));
        QTest::newRow("pitch as text") << "像素点间距" << QJsonValue(QStringLiteral("3.91"));
        QTest::newRow("fractional density") << "像素密度" << QJsonValue(0.5);
        QTest::newRow("density beyond int") << "像素密度" << QJsonValue(4294967296.0);
        QTest::newRow("refresh missing") << "刷新频率" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("panel one part") << "面板分辨率" << QJsonValue(QStringLiteral("128"));
        QTest::newRow("angle three parts") << "可视角度" << QJsonValue(QStringLiteral("1X2X3"));
        QTest::newRow("module two parts") << "模组尺寸" << QJsonValue(QStringLiteral("250X250"));
        QTest::newRow("cabinet part no number") << "箱体尺寸" << QJsonValue(QStringLiteral("500XaX70"));
        QTest::newRow("cabinet nested") << "箱体尺寸" << QJsonValue(QJsonArray{500, 500, 70});
        QTest::newRow("weight null") << "箱体重量" << QJsonValue(QJsonValue::Null);
        // An empty member name means the entry is the bare value itself, a string rather than an
        // object.
        QTest::newRow("not an object") << QString() << QJsonValue(QStringLiteral("X-100"));
    }
    void userMalformedEntries()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QJsonValue entry = value;
        if (!member.isEmpty()) {
            QJsonObject o = goodProduct();
            if (value.isUndefined())
                o.remove(member);
            else
                o.insert(member, value);
            entry = o;
        }
        // goodProduct passes on its own, so the failure on the next check comes from the one
        // changed member.
        QVERIFY(LedCatalogue::isWellFormedProduct(goodProduct()));
        QVERIFY(!LedCatalogue::isWellFormedProduct(entry));
        QObject owner;
        Map map;
        // The bad entry is skipped, the good one beside it is kept.
        QCOMPARE(LedCatalogue::mergeUser(catalogue("M", QJsonArray{entry, goodProduct()}), map, &owner), 1);
        QCOMPARE(names(map.value("M")), QStringList{"X-100"});
    }

    void userCatalogueWholeFileRejected()
    {
        QObject owner;
        Map map;
        // An array root, truncated JSON and a maker whose value is an object all give 1 and add
        // nothing.
        QCOMPARE(LedCatalogue::mergeUser("[]", map, &owner), 1);
        QCOMPARE(LedCatalogue::mergeUser("{\"M\": ", map, &owner), 1);
        QCOMPARE(LedCatalogue::mergeUser(R"({"M": {"产品名称": "x"}})", map, &owner), 1);
        // Empty input counts as no user catalogue rather than a bad one.
        QCOMPARE(LedCatalogue::mergeUser("", map, &owner), 0);
        QByteArray huge = catalogue("M", QJsonArray{goodProduct()});
        // Spaces keep the JSON valid but push the size past MaxUserBytes, so the file is refused
        // on size alone.
        huge.append(QByteArray(int(LedCatalogue::MaxUserBytes), ' '));
        QCOMPARE(LedCatalogue::mergeUser(huge, map, &owner), 1);
        QVERIFY(map.isEmpty());
        // An overlong maker name is skipped.
        QCOMPARE(LedCatalogue::mergeUser(catalogue(QString(LedCatalogue::MaxText + 1, QLatin1Char('m')),
                                                   QJsonArray{goodProduct()}),
                                         map, &owner),
                 1);
        QVERIFY(map.isEmpty());
    }

    void boundedRead()
    {
        QTemporaryDir dir;
        QByteArray out;
        QCOMPARE(LedCatalogue::readBounded(dir.filePath("none"), 10, &out), LedCatalogue::ReadStatus::Missing);
        // A directory at the path reads as Unreadable, not Missing.
        QCOMPARE(LedCatalogue::readBounded(dir.path(), 10, &out), LedCatalogue::ReadStatus::Unreadable);
        QVERIFY(writeFile(dir.filePath("f"), "0123456789A"));
        QCOMPARE(LedCatalogue::readBounded(dir.filePath("f"), 10, &out), LedCatalogue::ReadStatus::TooLarge);
        // A file that is too large leaves out empty rather than half filled.
        QVERIFY(out.isEmpty());
        // The bound is inclusive: 11 bytes with a limit of 11 is accepted.
        QCOMPARE(LedCatalogue::readBounded(dir.filePath("f"), 11, &out), LedCatalogue::ReadStatus::Ok);
        QCOMPARE(out, QByteArray("0123456789A"));
    }

    // formNumber parses as float and widens the result, so "3.91" becomes 3.9100000858306885. Text
    // that is infinite, NaN or beyond float gives 0. formTruncated cuts toward zero and gives 0
    // beyond int. formInteger accepts only whole numbers.
    void formConversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("truncated");
        QTest::addColumn<int>("integer");
        QTest::newRow("3.91") << "3.91" << 3.9100000858306885 << 3 << 0;
        QTest::newRow("999.9") << "999.9" << double(999.9f) << 999 << 0;
        QTest::newRow("whole") << "1920" << 1920.0 << 1920 << 1920;
        QTest::newRow("letters") << "abc" << 0.0 << 0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0 << 0;
        QTest::newRow("infinite") << "inf" << 0.0 << 0 << 0;
        QTest::newRow("not a number") << "nan" << 0.0 << 0 << 0;
        QTest::newRow("beyond float") << "1e39" << 0.0 << 0 << 0;
        QTest::newRow("beyond int") << "3e9" << 3e9 << 0 << 0;
        QTest::newRow("negative") << "-7" << -7.0 << -7 << -7;
    }
    void formConversions()
    {
        QFETCH(QString, text);
        QTEST(LedCatalogue::formNumber(text), "number");
        QTEST(LedCatalogue::formTruncated(text), "truncated");
        QTEST(LedCatalogue::formInteger(text), "integer");
    }

    void addToUserCatalogue()
    {
        QTemporaryDir dir;
        // The sub folder does not exist yet, so the first add must create it.
        const QString path = dir.filePath("sub/ProduceData.bk");
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, "M", goodProduct()), LedCatalogue::AddResult::Added);
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, "M", goodProduct()), LedCatalogue::AddResult::Added);
        // An empty maker name is accepted as its own key.
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, "", goodProduct()), LedCatalogue::AddResult::Added);
        const QByteArray bytes = resource(path);
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        // The keys come out sorted, with "" before "M". The next lines check that the file is in
        // the indented writer form with widened pitch digits.
        QCOMPARE(root.keys(), (QStringList{"", "M"}));
        QCOMPARE(root.value("M").toArray(), (QJsonArray{goodProduct(), goodProduct()}));
        QCOMPARE(QJsonDocument(root).toJson(QJsonDocument::Indented), bytes);
        QVERIFY(bytes.contains("3.9100000858306885"));
        // What was written reads back whole.
        QObject owner;
        Map map;
        // What the add wrote must merge back with nothing skipped.
        QCOMPARE(LedCatalogue::mergeUser(bytes, map, &owner), 0);
        QCOMPARE(names(map.value("M")), (QStringList{"X-100", "X-100"}));
        QCOMPARE(names(map.value("")), QStringList{"X-100"});

        // Another maker leaves the others as they were.
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, "N", goodProduct()), LedCatalogue::AddResult::Added);
        const QJsonObject after = QJsonDocument::fromJson(resource(path)).object();
        QCOMPARE(after.value("M"), root.value("M"));
        QCOMPARE(after.value("N").toArray().size(), 1);
        // A maker whose value is no array starts a new array.
        QVERIFY(writeFile(path, R"({"M": 4, "K": [1]})"));
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, "M", goodProduct()), LedCatalogue::AddResult::Added);
        QCOMPARE(QJsonDocument::fromJson(resource(path)).object(),
                 (QJsonObject{{"M", QJsonArray{goodProduct()}}, {"K", QJsonArray{1}}}));
        // Empty and blank files start a new catalogue.
        QVERIFY(writeFile(path, " \n"));
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, "M", goodProduct()), LedCatalogue::AddResult::Added);
        QCOMPARE(QJsonDocument::fromJson(resource(path)).object().keys(), QStringList{"M"});
    }

    // A maker named twice in the user file: reading lists the products of
    // every entry, and adding a product keeps them all in one list.
    void duplicateMakers_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QStringList>("read");      // the maker's products as read
        QTest::addColumn<QStringList>("afterAdd");  // its products after adding Z-1
        // Builds the one-product array, written compactly, that the raw file texts below are
        // spliced from.
        const auto named = [](const char *name) {
            QJsonObject p = goodProduct();
            p.insert(QStringLiteral("产品名称"), QString::fromUtf8(name));
            return QJsonDocument(QJsonArray{p}).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("twice") << QByteArray("{\"M\": " + named("a") + ", \"N\": " + named("b")
                                             + ", \"M\": " + named("c") + "}")
                               << "M" << QStringList{"a", "c"} << QStringList{"a", "c", "Z-1"};
        QTest::newRow("three times, indented")
            << QByteArray("{\n    \"M\" :\n" + named("a") + ",\n\"M\":" + named("b") + " ,\"M\":\t"
                          + named("c") + "\n}\n")
            << "M" << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c", "Z-1"};
        QTest::newRow("other maker untouched") << QByteArray("{\"M\": " + named("a") + ", \"M\": " + named("c")
                                                             + ", \"N\": " + named("b") + "}")
                                               << "N" << QStringList{"b"} << QStringList{"b", "Z-1"};
        // Names and texts holding quotes, braces and escapes do not cut the file wrong.
        QTest::newRow("escaped name") << QByteArray("{\"M\\\"{[\": " + named("a]}\"") + ", \"x\": \"},\\\\\", "
                                                    "\"M\\u0022{[\": " + named("b") + "}")
                                      << "M\"{[" << QStringList{"a]}\"", "b"}
                                      << QStringList{"a]}\"", "b", "Z-1"};
        // Occurrences that hold no array contribute nothing, and the add keeps the one list that
        // exists.
        QTest::newRow("no array first") << QByteArray("{\"M\": 4, \"M\": " + named("a") + ", \"M\": null}")
                                        << "M" << QStringList{"a"} << QStringList{"a", "Z-1"};
    }
    void duplicateMakers()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, maker);
        QObject owner;
        Map map;
        // The result is not checked here; only the products read matter.
        LedCatalogue::mergeUser(file, map, &owner);
        QTEST(names(map.value(maker)), "read");

        QTemporaryDir dir;
        const QString path = dir.filePath("ProduceData.bk");
        QVERIFY(writeFile(path, file));
        QJsonObject z = goodProduct();
        z.insert(QStringLiteral("产品名称"), QStringLiteral("Z-1"));
        QCOMPARE(LedCatalogue::addToUserCatalogue(path, maker, z), LedCatalogue::AddResult::Added);
        Map after;
        // Reads back the file the add wrote to see how the duplicate entries were combined.
        LedCatalogue::mergeUser(resource(path), after, &owner);
        QTEST(names(after.value(maker)), "afterAdd");
        // Every maker of the file keeps every product.
        for (const QString &other : map.keys()) {
            if (other != maker)
                QCOMPARE(names(after.value(other)), names(map.value(other)));
        }
    }

    void addRefusesAndKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::newRow("array") << QByteArray("[1]") << int(LedCatalogue::AddResult::NotAnObject);
        QTest::newRow("broken") << QByteArray("{\"M\": [") << int(LedCatalogue::AddResult::NotAnObject);
        // A file already over MaxUserBytes is refused before any change.
        QTest::newRow("too large") << QByteArray(int(LedCatalogue::MaxUserBytes) + 1, ' ')
                                   << int(LedCatalogue::AddResult::TooLarge);
        // Close to the bound: the product would carry it over.
        QTest::newRow("result too large")
            << QByteArray("{\"K\": \"" + QByteArray(int(LedCatalogue::MaxUserBytes) - 100, 'a') + "\"}")
            << int(LedCatalogue::AddResult::TooLarge);
    }
    void addRefusesAndKeepsTheFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("ProduceData.bk");
        QVERIFY(writeFile(path, content));
        QTEST(int(LedCatalogue::addToUserCatalogue(path, "M", goodProduct())), "result");
        // A refused add leaves the file byte-identical, and the next check ensures no extra file
        // was left beside it.
        QCOMPARE(resource(path), content);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ProduceData.bk"});
    }

    void addReportsFailedWrites()
    {
        QTemporaryDir dir;
        // The catalogue's folder is a file: nothing can be created below it.
        QVERIFY(writeFile(dir.filePath("blocked"), "x"));
        // The parent path is a regular file, so the write fails and the result is WriteFailed.
        QCOMPARE(LedCatalogue::addToUserCatalogue(dir.filePath("blocked/ProduceData.bk"), "M", goodProduct()),
                 LedCatalogue::AddResult::WriteFailed);
        // A folder at the catalogue's name cannot be read or replaced.
        QVERIFY(QDir(dir.path()).mkdir("ProduceData.bk"));
        // A directory at the catalogue's path cannot be read, so the add stops with Unreadable
        // before writing.
        QCOMPARE(LedCatalogue::addToUserCatalogue(dir.filePath("ProduceData.bk"), "M", goodProduct()),
                 LedCatalogue::AddResult::Unreadable);
    }
};

QTEST_MAIN(TestLedCatalogue)
#include "tst_ledcatalogue.moc"
