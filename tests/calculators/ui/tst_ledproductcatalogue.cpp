// The LED calculator page's product catalogue driven through its widgets:
// maker and product lists in both languages, the data sheet and the screen
// type it picks, the user catalogue beside the settings, the import dialog
// (stored products survive a new page, failed saves are reported) and saved
// screens alongside product choices.

#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "calculators/ui/decodeledimport.h"
#include "calculators/ui/screencalculationwidget.h"
#include "src/lumaretresources.h"
#include "tests/support/modalanswerer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Looks up a descendant by type and object name and aborts the whole run with qFatal when it is
// absent, so every caller below can dereference the result without a null check.
template <typename T> T *child(QObject *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("missing %s", qPrintable(name));
    return c;
}

// Keeps the entries in display order, so comparisons catch both ordering and duplicates, such as
// the two T-391 entries after a second import.
QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Reads label_p1 through label_p16 in order, so list index i holds label_p(i+1); for example,
// index 11 is label_p12, the cabinet type that makerLists checks.
QStringList sheet(QWidget *page)
{
    QStringList out;
    for (int i = 1; i <= 16; ++i)
        out << child<QLabel>(page, QStringLiteral("label_p%1").arg(i))->text();
    return out;
}

// Returns the raw bytes, or an empty array when the file cannot be opened, so a before/after
// comparison notices any rewrite, including the file being created.
QByteArray usage()
{
    QFile f(LuRegisterLoginManager::usageStatisticsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject ledUsage()
{
    // A missing file or a missing LedCal key gives an empty object, so a later value(...).toInt()
    // reads 0.
    return QJsonDocument::fromJson(usage()).object().value(QStringLiteral("LedCal")).toObject();
}

// The import dialog's fields, by object name.
using Form = QList<QPair<QString, QString>>;

// Some values exercise conversion: "999.9" is expected to be stored as 像素密度 999, "abc" as 刷新频率 0,
// and module 500/250/0 as 模组尺寸 "500X250X0".
const Form kForm = {{"lineEdit_VenderName", "测试厂"}, {"lineEdit_ProduceName", "T-391"},
                    {"lineEdit_PixDistance", "3.91"}, {"lineEdit_PixDensity", "999.9"},
                    {"lineEdit_LED", "SMD1515"},      {"lineEdit_PixX", "128"},
                    {"lineEdit_PixY", "64"},          {"lineEdit_AngleH", "160"},
                    {"lineEdit_AngleV", "140"},       {"lineEdit_Nits", "800-1200"},
                    {"lineEdit_Scan", "8"},           {"lineEdit_Gray", "16"},
                    {"lineEdit_HZ", "abc"},           {"lineEdit_ModuleW", "500"},
                    {"lineEdit_ModuleH", "250"},      {"lineEdit_ModuleV", "0"},
                    {"lineEdit_BoxW", "500"},         {"lineEdit_BoxH", "1000"},
                    {"lineEdit_BoxV", "66"},          {"lineEdit_BoxType", "铝"},
                    {"lineEdit_BoxWeight", "9.5"},    {"lineEdit_V", "220"},
                    {"lineEdit_AvePower", "150.5"},   {"lineEditMaxPower", "450"}};

// Records what the modal handlers saw; the flags stay false and the texts empty if a modal never
// appeared.
struct ImportRun
{
    bool dialogShown = false;
    QString dialogTitle;
    bool boxShown = false;
    QString boxText;
};

// Opens the import dialog from the page's (hidden) button, fills the form,
// presses "录入" once, answers its box and closes the dialog.
ImportRun importThroughPage(ScreenCalculationWidget &page, const Form &form)
{
    // The lambda captures run and form by reference, which works because it is only used while the
    // page button's click below is still running.
    ImportRun run;
    ModalAnswerer dialog([&run, &form](QWidget *modal) {
        run.dialogTitle = modal->windowTitle();
        for (const auto &field : form)
            child<QLineEdit>(modal, field.first)->setText(field.second);
        // Armed before the 录入 press so that the result box is answered with Ok and its text is
        // kept for the caller.
        ModalAnswerer box(ModalAnswerer::clickButton(QMessageBox::Ok));
        child<QToolButton>(modal, QStringLiteral("toolButton_Import"))->click();
        run.boxShown = box.answered();
        run.boxText = box.modalText();
        // Closing last lets the page button's click return, so dialog.answered() can be read.
        child<QToolButton>(modal, QStringLiteral("toolButton_Close"))->click();
    });
    child<QToolButton>(&page, QStringLiteral("toolButton_Import"))->click();
    run.dialogShown = dialog.answered();
    return run;
}

} // namespace

class TstLedProductCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void makerLists_data();
    void makerLists();
    void constructionRunsNoSlot();
    void dataSheetPicksScreenType();
    void userCatalogueMergedAndChecked();
    void importSurvivesNewPage();
    void importFailureReported_data();
    void importFailureReported();
    void savedScreensWithProducts();

private:
    // Holds the path computed in initTestCase after test mode is on, so it points into the test
    // locations.
    QString m_userCatalogue;
};

void TstLedProductCatalogue::initTestCase()
{
    // Must come before any path is computed, so that QStandardPaths-based paths, including
    // m_userCatalogue below, resolve to test locations.
    QStandardPaths::setTestModeEnabled(true);
    lumaretInitResources();
    // Language 0 gives the Chinese texts that most expectations use; makerLists switches to 1 only
    // for its English row and restores 0.
    DecodeOperator::instance()->setLanguage(0);
    m_userCatalogue = DecodeLEDImport::userCataloguePath();
}

void TstLedProductCatalogue::init()
{
    // Both removals are needed: a file or link here is removed by QFile::remove, while
    // importFailureReported can leave a folder, which only removeRecursively clears; each test
    // starts with the built-in catalogue alone.
    QFile::remove(m_userCatalogue);
    QDir(m_userCatalogue).removeRecursively();
}

void TstLedProductCatalogue::makerLists_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("makers");
    QTest::addColumn<QString>("cabinetType");
    // Index 0 is the placeholder entry in each language; cabinetType is what label_p12 shows for
    // the first product of the chosen maker.
    QTest::newRow("Chinese") << false << QStringList{"请选择", "光祥", "德彩", "雷凌"} << "压铸铝";
    QTest::newRow("English") << true << QStringList{"Select", "Dicolor LED", "GLOSHINE", "LightLink"} << "Aluminum";
}

void TstLedProductCatalogue::makerLists()
{
    QFETCH(bool, english);
    QTranslator translator;
    if (english) {
        // The translator is installed before the page is built and removed right after, so the
        // expected texts are the ones fixed at construction.
        QVERIFY(translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        DecodeOperator::instance()->setLanguage(1);
    }
    ScreenCalculationWidget page;
    QCoreApplication::removeTranslator(&translator);
    // Reset before the checks so that later rows and tests start in Chinese even if a check fails.
    DecodeOperator::instance()->setLanguage(0);
    QComboBox *makers = child<QComboBox>(&page, "comboBox_corp");
    QTEST(items(makers), "makers");
    makers->setCurrentText(english ? QStringLiteral("Dicolor LED") : QStringLiteral("德彩"));
    // The product names are the same in both languages.
    QCOMPARE(items(child<QComboBox>(&page, "comboBox_products")),
             (QStringList{"D-391", "A-391", "D-480", "A-291"}));
    QTEST(child<QLabel>(&page, "label_p12")->text(), "cabinetType");
}

void TstLedProductCatalogue::constructionRunsNoSlot()
{
    ScreenCalculationWidget page;
    // A fresh page has the placeholder selected and no products; its sheet keeps defaults whose
    // formats, such as "3.91mm" and "128x128", differ from catalogue entries like "3.91" and
    // "128X64".
    QCOMPARE(child<QComboBox>(&page, "comboBox_corp")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(&page, "comboBox_products")->count(), 0);
    QCOMPARE(sheet(&page), (QStringList{"3.91mm", "65536", "2020", "128x128", "H:110/V:10", "1000", "1/16",
                                        "65536", "1920", "250x250x17", "500x500x88", "压铸铝", "7", "110/220V",
                                        "200", "600"}));
}

void TstLedProductCatalogue::dataSheetPicksScreenType()
{
    ScreenCalculationWidget page;
    QComboBox *makers = child<QComboBox>(&page, "comboBox_corp");
    QComboBox *products = child<QComboBox>(&page, "comboBox_products");
    QComboBox *type = child<QComboBox>(&page, "comboBox_type");
    auto points = [&page]() { return child<QLineEdit>(&page, "lineEdit_pts_w")->text(); };
    // Snapshot used to prove that choosing a product of the current type writes nothing to the
    // usage file.
    const QByteArray before = usage();

    // The first product shows at once; its type is the current one, so
    // nothing is recalculated or counted.
    makers->setCurrentText(QStringLiteral("德彩"));
    // Choosing a maker selects its first product at once.
    QCOMPARE(products->currentText(), QStringLiteral("D-391"));
    QCOMPARE(sheet(&page), (QStringList{"3.91", "65536", "SMD2020", "128X64", "H:140/V140", "800", "16", "14",
                                        "1920", "250X500X0", "1000X500X65", "压铸铝", "10", "110/220", "128",
                                        "384"}));
    QCOMPARE(type->currentText(), QStringLiteral("P3.91"));
    QCOMPARE(usage(), before);
    // A-391 changes the sheet but keeps type P3.91, so usage is still unchanged.
    products->setCurrentText(QStringLiteral("A-391"));
    QCOMPARE(child<QLabel>(&page, "label_p4")->text(), QStringLiteral("64X64"));
    QCOMPARE(child<QLabel>(&page, "label_p11")->text(), QStringLiteral("1000X500X80"));
    QCOMPARE(usage(), before);

    // A new type selects and recalculates once.
    products->setCurrentText(QStringLiteral("A-291"));
    QCOMPARE(type->currentText(), QStringLiteral("P2.976"));
    // The points come from the 12X5 screen: 12 x 336 = 4032 and 5 x 336 = 1680 at P2.976, the same
    // state that savedScreensWithProducts saves.
    QCOMPARE(points(), QStringLiteral("4032"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_pts_h")->text(), QStringLiteral("1680"));
    QCOMPARE(child<QLabel>(&page, "label_p13")->text(), QStringLiteral("8.5"));
    // The count of 1 shows that the type change was counted exactly once.
    QCOMPARE(ledUsage().value(QStringLiteral("P2.976")).toInt(), 1);

    makers->setCurrentText(QStringLiteral("光祥"));
    QCOMPARE(type->currentText(), QStringLiteral("P3.91"));
    // The type comes from the catalogue, not from the product name: W2.61 selects P2.84.
    products->setCurrentText(QStringLiteral("W2.61"));
    QCOMPARE(type->currentText(), QStringLiteral("P2.84"));
    QCOMPARE(child<QLabel>(&page, "label_p2")->text(), QStringLiteral("147456"));
    makers->setCurrentText(QStringLiteral("雷凌"));
    products->setCurrentText(QStringLiteral("LR Pro 4.8"));
    QCOMPARE(type->currentText(), QStringLiteral("P4.81"));
    QCOMPARE(child<QLabel>(&page, "label_p1")->text(), QStringLiteral("4.8"));

    // Back to "请选择": no products, sheet and type stay.
    const QStringList shown = sheet(&page);
    makers->setCurrentIndex(0);
    QCOMPARE(products->count(), 0);
    QCOMPARE(sheet(&page), shown);
    QCOMPARE(type->currentText(), QStringLiteral("P4.81"));
}

void TstLedProductCatalogue::userCatalogueMergedAndChecked()
{
    // The test-mode folder may not exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(m_userCatalogue).absolutePath()));
    QFile file(m_userCatalogue);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Seventeen keys, the same count an import stores.
    const QByteArray good = R"({"产品名称":"U-1","像素点间距":2.5,"像素密度":160000,"Led灯管":"1010",
        "面板分辨率":"200X200","可视角度":"160X160","整屏亮度":"600","扫描方式":32,"灰度等级":16,
        "刷新频率":3840,"模组尺寸":"500X500X10","箱体尺寸":"500X500X60","箱体类型":"铝","箱体重量":6,
        "工作电压":"220","平均功耗":180,"最大功耗":500})";
    // The malformed entry (a fractional scan mode) is skipped.
    QByteArray bad = good;
    // Renamed to U-2 so that its absence from the product list shows the bad entry was skipped
    // rather than merged.
    bad.replace("\"U-1\"", "\"U-2\"").replace("\"扫描方式\":32", "\"扫描方式\":3.5");
    // 德彩 adds to a built-in maker, 自有 is a new maker holding the bad entry and then the good one,
    // and "坏" maps to a number, not an array, so it never appears as a maker.
    file.write("{\"德彩\": [" + good + "], \"自有\": [" + bad + ", " + good + "], \"坏\": 7}");
    file.close();

    ScreenCalculationWidget page;
    QComboBox *makers = child<QComboBox>(&page, "comboBox_corp");
    QComboBox *products = child<QComboBox>(&page, "comboBox_products");
    QCOMPARE(items(makers), (QStringList{"请选择", "光祥", "德彩", "自有", "雷凌"}));
    makers->setCurrentText(QStringLiteral("德彩"));
    // The user's product is appended after the built-in products of the same maker.
    QCOMPARE(items(products), (QStringList{"D-391", "A-391", "D-480", "A-291", "U-1"}));
    makers->setCurrentText(QStringLiteral("自有"));
    QCOMPARE(items(products), QStringList{"U-1"});
    // A product without a screen type shows its sheet and keeps the type.
    QCOMPARE(child<QLabel>(&page, "label_p4")->text(), QStringLiteral("200X200"));
    // Pitch 2.5 with 200X200 picks no type, so the default P3.91 stays.
    QCOMPARE(child<QComboBox>(&page, "comboBox_type")->currentText(), QStringLiteral("P3.91"));
}

void TstLedProductCatalogue::importSurvivesNewPage()
{
    // The user catalogue sits beside the settings file.
    QCOMPARE(QFileInfo(m_userCatalogue).absolutePath(),
             QFileInfo(DecodeOperator::instance()->settings->fileName()).absolutePath());
    {
        // Scoped so that this page is destroyed before the file is read and a new page is built.
        ScreenCalculationWidget page;
        QComboBox *makers = child<QComboBox>(&page, "comboBox_corp");
        makers->setCurrentText(QStringLiteral("德彩"));
        const ImportRun run = importThroughPage(page, kForm);
        QVERIFY(run.dialogShown);
        QCOMPARE(run.dialogTitle, QStringLiteral("录入"));
        QVERIFY(run.boxShown);
        QCOMPARE(run.boxText, QStringLiteral("录入成功"));
        // Listed at once, and the maker on display stays.
        QCOMPARE(items(makers), (QStringList{"请选择", "光祥", "德彩", "测试厂", "雷凌"}));
        QCOMPARE(makers->currentText(), QStringLiteral("德彩"));
        QCOMPARE(child<QComboBox>(&page, "comboBox_products")->currentText(), QStringLiteral("D-391"));
    }

    // Stored as typed, with the conversions of the form.
    QFile file(m_userCatalogue);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked on the raw text because the pitch goes through single precision: 3.91 as a float
    // widens to 3.9100000858306885.
    QVERIFY(bytes.contains("\"像素点间距\": 3.9100000858306885"));
    const QJsonObject stored =
        QJsonDocument::fromJson(bytes).object().value(QStringLiteral("测试厂")).toArray().at(0).toObject();
    // 999.9 is truncated, not rounded to 1000.
    QCOMPARE(stored.value(QStringLiteral("像素密度")).toInt(), 999);
    QCOMPARE(stored.value(QStringLiteral("模组尺寸")).toString(), QStringLiteral("500X250X0"));
    QCOMPARE(stored.value(QStringLiteral("刷新频率")).toInt(), 0);
    QCOMPARE(stored.size(), 17);

    // A new page (as after a restart) lists and shows the product.
    ScreenCalculationWidget page;
    QComboBox *makers = child<QComboBox>(&page, "comboBox_corp");
    makers->setCurrentText(QStringLiteral("测试厂"));
    QCOMPARE(items(child<QComboBox>(&page, "comboBox_products")), QStringList{"T-391"});
    // The sheet shows the first two dimensions swapped: stored 500X250X0 appears as 250X500X0, and
    // cabinet 500/1000/66 appears as 1000X500X66; the "abc" refresh rate appears as 0.
    QCOMPARE(sheet(&page), (QStringList{"3.91", "999", "SMD1515", "128X64", "H:160/V140", "800-1200", "8", "16",
                                        "0", "250X500X0", "1000X500X66", "铝", "9.5", "220", "150.5", "450"}));

    // A second import under the same maker appends.
    const ImportRun again = importThroughPage(page, kForm);
    QCOMPARE(again.boxText, QStringLiteral("录入成功"));
    QCOMPARE(items(child<QComboBox>(&page, "comboBox_products")), (QStringList{"T-391", "T-391"}));
}

void TstLedProductCatalogue::importFailureReported_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("link to a missing folder") << "link";
    QTest::newRow("folder at the catalogue's name") << "folder";
    // The "array" row writes valid JSON that is not an object.
    QTest::newRow("not a catalogue") << "array";
}

void TstLedProductCatalogue::importFailureReported()
{
    QFETCH(QString, blocker);
    QTemporaryDir elsewhere;
    // "gone" is never created, so a link to this target dangles.
    const QString target = elsewhere.filePath(QStringLiteral("gone/ProduceData.bk"));
    QVERIFY(QDir().mkpath(QFileInfo(m_userCatalogue).absolutePath()));
    if (blocker == QLatin1String("link")) {
        // Saving must go through the link to a folder that does not exist.
        QVERIFY(QFile::link(target, m_userCatalogue));
    } else if (blocker == QLatin1String("folder")) {
        // A folder at the file's own name blocks writing the file.
        QVERIFY(QDir().mkdir(m_userCatalogue));
    } else {
        QFile file(m_userCatalogue);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[1, 2]");
    }
    ScreenCalculationWidget page;
    const QStringList makersBefore = items(child<QComboBox>(&page, "comboBox_corp"));
    const ImportRun run = importThroughPage(page, kForm);
    QVERIFY(run.boxShown);
    QCOMPARE(run.boxText, QStringLiteral("录入失败，产品目录无法保存。"));
    // The maker list is not changed after a failed save.
    QCOMPARE(items(child<QComboBox>(&page, "comboBox_corp")), makersBefore);
    // Saving did not create the missing folder behind the link.
    QVERIFY(!QFile::exists(target));
    if (blocker == QLatin1String("array")) {
        QFile file(m_userCatalogue);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Existing content that is not a catalogue is left as it was, not overwritten.
        QCOMPARE(file.readAll(), QByteArray("[1, 2]"));
    }
    // Nothing else was left beside the settings.
    const QStringList left = QDir(QFileInfo(m_userCatalogue).absolutePath())
                                 .entryList({QStringLiteral("ProduceData.bk*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(left, QStringList{"ProduceData.bk"});
    // Removes a link or file here; a folder is cleared by init before the next test.
    QFile::remove(m_userCatalogue);
}

void TstLedProductCatalogue::savedScreensWithProducts()
{
    ScreenCalculationWidget page;
    QComboBox *makers = child<QComboBox>(&page, "comboBox_corp");
    QComboBox *products = child<QComboBox>(&page, "comboBox_products");
    QComboBox *type = child<QComboBox>(&page, "comboBox_type");
    QListWidget *list = child<QListWidget>(&page, "listWidget_scrnames");
    makers->setCurrentText(QStringLiteral("德彩"));
    products->setCurrentText(QStringLiteral("A-291"));
    // The saved name is type plus 屏 plus width X height, as in "P2.976屏12X5".
    child<QPushButton>(&page, "pushButton_save")->click();
    QCOMPARE(list->item(0)->text(), QStringLiteral("P2.976屏12X5"));
    makers->setCurrentText(QStringLiteral("光祥")); // W3.91: P3.91
    child<QLineEdit>(&page, "lineEdit_w")->setText(QStringLiteral("20"));
    // Recalculates for the new width: 20 x 256 = 5120 points at P3.91.
    child<QPushButton>(&page, "pushButton_2")->click();
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_pts_w")->text(), QStringLiteral("5120"));
    child<QPushButton>(&page, "pushButton_save")->click();

    // Selecting a saved row restores its type, width and points.
    list->setCurrentRow(0);
    QCOMPARE(type->currentText(), QStringLiteral("P2.976"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_w")->text(), QStringLiteral("12"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_pts_w")->text(), QStringLiteral("4032"));
    list->setCurrentRow(1);
    QCOMPARE(type->currentText(), QStringLiteral("P3.91"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_pts_w")->text(), QStringLiteral("5120"));
    // Restoring leaves the product choice alone.
    QCOMPARE(makers->currentText(), QStringLiteral("光祥"));
}

// Creates the application object that the widgets need and runs every private slot as a test.
QTEST_MAIN(TstLedProductCatalogue)
#include "tst_ledproductcatalogue.moc"
