// The six sort orders of the resource grid, on resources built in memory
// (names and dates) and on files of known sizes.

#include "storefixture.h"

#include "medialib/store/ichinesestringhelper.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcesortprocess.h"
#include "medialib/store/storeheap.h"
#include "tests/support/sanitizer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace {

// A resource as a search reads it back: added is the stored value (text,
// as the database gives it, or a date).
IResourcePtr makeStoredResource(const QString &path, const QString &name, const QVariant &added)
{
    static int next = 0;
    QVariantMap map;
    map.insert(QStringLiteral("resourceId"), QStringLiteral("{id-%1}").arg(++next));
    map.insert(QStringLiteral("resourcePath"), path);
    map.insert(QStringLiteral("resourceName"), name);
    map.insert(QStringLiteral("resourceAddDate"), added);
    Resource *resource = new Resource;
    resource->fromMap(map);
    return IResourcePtr(resource);
}

IResourcePtr makeResource(const QString &path, const QString &name,
                          const QDateTime &added = QDateTime())
{
    return makeStoredResource(path, name, added);
}

// A resource of another kind than the store's, with a fixed size.
class FixedResource : public IResource
{
public:
    FixedResource(const QString &id, qint64 size) : m_id(id), m_size(size) {}
    QString id() const override { return m_id; }
    bool isAvailable() const override { return false; }
    void refresh() override {}
    QString featureCode() const override { return QString(); }
    QString name() const override { return m_id; }
    void setName(const QString &) override {}
    void setDelete(bool) override {}
    bool isDelete() const override { return false; }
    int type() const override { return 0; }
    QString path() const override { return QString(); }
    QPixmap thumbnail() const override { return QPixmap(); }
    QString thumbnailPath() const override { return QString(); }
    QSize resolution() const override { return QSize(); }
    qint64 fileSize() const override { return m_size; }
    QDateTime addDate() const override { return QDateTime(); }
    QString suffix() const override { return QString(); }

private:
    QString m_id;
    qint64 m_size;
};

// Sets the time zone for the life of the object (Qt reads it again for
// every local date and time).
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const QByteArray &zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_before;
};

// Stored dates around changes of the clocks (in the zones the date test
// sets), far from them, equal ones, and texts of other forms.
QVariantList storedDates()
{
    QVariantList dates;
    const char *const days[] = {"2024-03-30", "2024-03-31", "2024-04-01", "2024-04-06",
                                "2024-04-07", "2024-10-05", "2024-10-06", "2024-10-26",
                                "2024-10-27", "2024-10-28", "2011-12-29", "2011-12-30",
                                "2011-12-31", "2024-07-01", "2024-01-15", "1970-01-01"};
    int step = 0;
    for (const char *day : days) {
        for (int minutes = 0; minutes < 24 * 60; minutes += 37) {
            ++step;
            dates.append(QStringLiteral("%1T%2:%3:%4.%5")
                             .arg(QLatin1String(day))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                             .arg(step * 7 % 60, 2, 10, QLatin1Char('0'))
                             .arg(step * 131 % 1000, 3, 10, QLatin1Char('0')));
        }
    }
    const QStringList odd = {
        "2024-03-31T02:30:00.000", "2024-03-31T02:30:00.000", "2024-10-27T02:30:00.000",
        "2024-10-27T02:30:00.000", "2024-10-27T01:59:59.999", "2024-10-27T03:00:00.000",
        "2024-04-07T01:45:00.000", "2024-10-06T02:15:00.000", "2011-12-30T12:00:00.000",
        "2024-03-31T02:30:00", "2024-03-31 10:00:00.000", "2024-03-31T24:00:00.000",
        "2024-02-30T10:00:00.000", "2024-03-31T10:00:00.000Z", "2024-03-31T10:00:00.000+05:00",
        "2024-10-27T02:30:00.000+01:00", "1969-12-31T23:59:59.999", "0001-01-01T00:00:00.000",
        "0000-01-01T00:00:00.000", "9999-12-31T23:59:59.999", "2024-3-31T10:00:00.000",
        "2024-03-31T10:00:60.000", "2024-03-31T10:60:00.000", "2024-03-31T10:00:00.0000",
        "2024-03-31t10:00:00.000", "abc", "", " 2024-03-31T10:00:00.000",
        QString::fromUtf8("２０２４-03-31T10:00:00.000"), "2024-07-01T12:00:00.000",
        "2024-07-01T12:00:00.000", "2024-01-15T12:00:00.000"};
    for (const QString &text : odd)
        dates.append(text);
    dates.append(QVariant(QVariant::String)); // NULL
    dates.append(QVariant(QVariant::String));
    dates.append(qlonglong(1700000000));
    dates.append(QDateTime(QDate(2024, 10, 27), QTime(2, 30)));
    dates.append(QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC));
    dates.append(QDateTime());
    return dates;
}

QStringList namesOf(const IResourcePtrList &list)
{
    QStringList names;
    for (const IResourcePtr &resource : list)
        names.append(resource->name());
    return names;
}

std::unique_ptr<ResourceSortProcess> strategy(int code)
{
    switch (code) {
    case 1:
        return std::make_unique<ResourceSortProcessFileSizeBigToSmall>();
    case 2:
        return std::make_unique<ResourceSortProcessFileSizeSmallToBig>();
    case 3:
        return std::make_unique<ResourceSortProcessFileNameBigToSmall>();
    case 4:
        return std::make_unique<ResourceSortProcessFileNameSmallToBig>();
    case 5:
        return std::make_unique<ResourceSortProcessCreateDateBigToSmall>();
    case 6:
        return std::make_unique<ResourceSortProcessCreateDateSmallToBig>();
    default:
        return std::make_unique<ResourceSortProcess>();
    }
}

// The order the grid has always had, kept here independently of the store:
// Qt's qSort (median of three, the middle element as pivot, recursion on
// the left part and a loop on the right) with the comparison run on every
// pair as it is asked for.
template <typename T, typename LessThan>
void referenceSort(QVector<T> &items, int start, int end, LessThan lessThan)
{
    for (;;) {
        const int span = end - start;
        if (span < 2)
            return;
        const int last = end - 1;
        int low = start;
        int high = last - 1;
        const int pivot = start + span / 2;
        if (lessThan(items[last], items[start]))
            std::swap(items[last], items[start]);
        if (span == 2)
            return;
        if (lessThan(items[pivot], items[start]))
            std::swap(items[pivot], items[start]);
        if (lessThan(items[last], items[pivot]))
            std::swap(items[last], items[pivot]);
        if (span == 3)
            return;
        std::swap(items[pivot], items[last]);
        while (low < high) {
            while (low < high && lessThan(items[low], items[last]))
                ++low;
            while (high > low && lessThan(items[last], items[high]))
                --high;
            if (low < high) {
                std::swap(items[low], items[high]);
                ++low;
                --high;
            } else {
                break;
            }
        }
        if (lessThan(items[low], items[last]))
            ++low;
        std::swap(items[last], items[low]);
        referenceSort(items, start, low, lessThan);
        start = low + 1;
    }
}

QStringList idsOf(const IResourcePtrList &list)
{
    QStringList ids;
    for (const IResourcePtr &resource : list)
        ids.append(resource->id());
    return ids;
}

// Names of the kinds a library holds, with many that compare equal: letter
// case, homophones, leading zeros, repeats.
QString randomName(QRandomGenerator &random)
{
    static const QStringList parts = {
        QString::fromUtf8("第"), QString::fromUtf8("集"), QString::fromUtf8("张"),
        QString::fromUtf8("章"), QString::fromUtf8("李"), QString::fromUtf8("王"),
        QString::fromUtf8("素材"), QString::fromUtf8("绿"), QString::fromUtf8("乱"),
        QString::fromUtf8("亍"), QString::fromUtf8("丨"), "Clip", "clip", "IMG_", "a", "B", "z",
        "_", " ", "-", ".", "0", "007", "7", "10", "2", "99999999999", QString::fromUtf8("€"),
        QString::fromUtf8("é")};
    QString name;
    const int count = 1 + int(random.bounded(5));
    for (int i = 0; i < count; ++i)
        name += parts.at(int(random.bounded(parts.size())));
    if (random.bounded(4) == 0)
        name += QString::number(random.bounded(50));
    return name + (random.bounded(3) == 0 ? ".MP4" : ".mp4");
}

// Names that exercise every rule of the comparison, many of them alike:
// polyphones and homophones, letter case, digit runs with leading zeros and
// beyond 64 bits, signs, empty names and repeats, characters outside GB2312
// (extension characters whose second byte is ASCII, full-width digits,
// characters code page 936 lacks, a character outside the basic plane) and
// an embedded NUL.
QStringList variedNames()
{
    QStringList names = {
        QString::fromUtf8("重庆.mp4"), QString::fromUtf8("重量.mp4"), QString::fromUtf8("重要"),
        QString::fromUtf8("银行"), QString::fromUtf8("行走"), QString::fromUtf8("长城"),
        QString::fromUtf8("长大"), QString::fromUtf8("乐器"), QString::fromUtf8("快乐"),
        QString::fromUtf8("张"), QString::fromUtf8("章"), QString::fromUtf8("张三"),
        QString::fromUtf8("章a"), QString::fromUtf8("张a李"), QString::fromUtf8("张a"),
        QString::fromUtf8("第2集"), QString::fromUtf8("第10集"), QString::fromUtf8("第02集"),
        QString::fromUtf8("第2集b"), QString::fromUtf8("亍"), QString::fromUtf8("丨"),
        QString::fromUtf8("丂"), QString::fromUtf8("丂a"), QString::fromUtf8("１２"),
        QString::fromUtf8("1２"), QString::fromUtf8("€"), QString::fromUtf8("é"),
        QString::fromUtf8("、。"), QString::fromUtf8("a、"), QString::fromUtf8("٣٤"),
        QString::fromUtf8("3٤"), QString::fromUtf8("😀"), QString::fromUtf8("a😀b"),
        QString::fromUtf8("张😀"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("c"), QString(QChar(0)),
        "Clip10.mp4", "clip10.mp4", "clip2.mp4", "CLIP02.mp4", "clip", "clip.", "a10b", "A2B",
        "a2b", "ab", "abc", "ab1", "007", "7", "0", "00", "8", "99999999999999999999",
        "99999999999999999998", "_x", " ", "-", "z", "Z", "", "", "IMG_0001", "IMG_1"};
    // Repeats of a few, so equal keys meet in every part of the sort.
    names += QStringList{QString::fromUtf8("张"), "clip2.mp4", "", "007",
                         QString::fromUtf8("重庆.mp4")};
    return names;
}

} // namespace

class TestMedialibSort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesInPinyinOrder_data();
    void namesInPinyinOrder();
    void sizes_data();
    void sizes();
    void dates_data();
    void dates();
    void baseLeavesTheListAlone();
    void sameOrderAsAlways_data();
    void sameOrderAsAlways();
    void preparedNamesCompareAsTheNames();
    void variedNamesInTheOrderOfTheComparison_data();
    void variedNamesInTheOrderOfTheComparison();
    void storedDatesInTheOrderOfQDateTime_data();
    void storedDatesInTheOrderOfQDateTime();
    void sizesReadOnceAsTheyAreNow();
    void longNameListsInTheSameOrder();
    void heapKeepsNoFreedBlocksAside();

private:
    QTemporaryDir m_dir;
};

void TestMedialibSort::initTestCase()
{
    StoreFixture::setApplicationNames();
    QVERIFY(m_dir.isValid());
}

void TestMedialibSort::namesInPinyinOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ascending");
    // Worked out by the comparison's rules on the lower-cased names: the sign
    // first, digits by value (007 before 7), Latin before Chinese at the
    // start, "ab.mp4" before "abc.mp4" by bytes, "abc.mp4" before "ab1.mp4"
    // (the longer text segment first), Chinese by syllable (DI, LI, WANG,
    // ZHANG), and a homophone followed by nothing before one followed by more.
    const QStringList ascending = {
        "_x.mp4", "2.mp4", "007.mp4", "7.mp4", "10.mp4", "ab.mp4", "abc.mp4", "ab1.mp4",
        "b.mp4", "Z.mp4", QString::fromUtf8("第2集.mp4"), QString::fromUtf8("第10集.mp4"),
        QString::fromUtf8("李.mp4"), QString::fromUtf8("王.mp4"), QString::fromUtf8("章.mp4"),
        QString::fromUtf8("张三.mp4")};
    const QStringList given = {
        "10.mp4", "2.mp4", QString::fromUtf8("第10集.mp4"), QString::fromUtf8("第2集.mp4"),
        QString::fromUtf8("张三.mp4"), QString::fromUtf8("章.mp4"), QString::fromUtf8("李.mp4"),
        QString::fromUtf8("王.mp4"), "b.mp4", "abc.mp4", "ab.mp4", "ab1.mp4", "007.mp4", "7.mp4",
        "_x.mp4", "Z.mp4"};
    QTest::newRow("the library's example") << given << ascending;
    QStringList reversed = given;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("given backwards") << reversed << ascending;
    QTest::newRow("already sorted") << ascending << ascending;
    QTest::newRow("episodes") << QStringList{QString::fromUtf8("第10集"), QString::fromUtf8("第9集"),
                                             QString::fromUtf8("第1集")}
                              << QStringList{QString::fromUtf8("第1集"), QString::fromUtf8("第9集"),
                                             QString::fromUtf8("第10集")};
    QTest::newRow("empty") << QStringList() << QStringList();
}

void TestMedialibSort::namesInPinyinOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, ascending);
    IResourcePtrList list;
    for (const QString &name : names)
        list.append(makeResource(m_dir.filePath(name), name));
    const IResourcePtrList before = list;
    QCOMPARE(namesOf(strategy(4)->sortResources(list)), ascending);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(namesOf(strategy(3)->sortResources(list)), descending);
    // The input list is not changed.
    QCOMPARE(list, before);
}

void TestMedialibSort::sizes_data()
{
    QTest::addColumn<QList<int>>("sizes"); // -1: no file
    QTest::newRow("distinct") << QList<int>{3, 100, 0, 7, 52};
    QTest::newRow("ties") << QList<int>{5, 5, 1, 5, 9, 1};
    QTest::newRow("missing file is zero") << QList<int>{4, -1, 2};
}

void TestMedialibSort::sizes()
{
    QFETCH(QList<int>, sizes);
    IResourcePtrList list;
    QMap<QString, qint64> sizeByName;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString name = QStringLiteral("%1-%2.mp4").arg(QTest::currentDataTag()).arg(i);
        const QString path = m_dir.filePath(name);
        if (sizes[i] >= 0)
            QVERIFY(StoreFixture::writeFile(path, QByteArray(sizes[i], 'x')));
        sizeByName.insert(name, qMax(0, sizes[i]));
        list.append(makeResource(path, name));
    }
    for (int code : {1, 2}) {
        const IResourcePtrList sorted = strategy(code)->sortResources(list);
        QCOMPARE(sorted.size(), list.size());
        QStringList names = namesOf(sorted);
        QStringList expectedSet = sizeByName.keys();
        names.sort();
        QCOMPARE(names, expectedSet);
        for (int i = 1; i < sorted.size(); ++i) {
            const qint64 previous = sizeByName.value(sorted[i - 1]->name());
            const qint64 current = sizeByName.value(sorted[i]->name());
            if (code == 1)
                QVERIFY(previous >= current);
            else
                QVERIFY(previous <= current);
        }
    }
}

void TestMedialibSort::dates_data()
{
    QTest::addColumn<QList<int>>("secondsAdded");
    QTest::newRow("distinct") << QList<int>{30, 10, 20, 40};
    QTest::newRow("ties") << QList<int>{5, 1, 5, 3};
}

void TestMedialibSort::dates()
{
    QFETCH(QList<int>, secondsAdded);
    const QDateTime base(QDate(2024, 5, 1), QTime(8, 0));
    IResourcePtrList list;
    for (int i = 0; i < secondsAdded.size(); ++i)
        list.append(makeResource(m_dir.filePath(QStringLiteral("d%1.mp4").arg(i)),
                                 QStringLiteral("d%1").arg(i), base.addSecs(secondsAdded[i])));
    const IResourcePtrList newest = strategy(5)->sortResources(list);
    const IResourcePtrList oldest = strategy(6)->sortResources(list);
    QCOMPARE(newest.size(), list.size());
    QCOMPARE(oldest.size(), list.size());
    for (int i = 1; i < list.size(); ++i) {
        QVERIFY(newest[i - 1]->addDate() >= newest[i]->addDate());
        QVERIFY(oldest[i - 1]->addDate() <= oldest[i]->addDate());
    }
}

void TestMedialibSort::baseLeavesTheListAlone()
{
    IResourcePtrList list{makeResource(m_dir.filePath("b.mp4"), "b"),
                          makeResource(m_dir.filePath("a.mp4"), "a")};
    QCOMPARE(strategy(0)->sortResources(list), list);
    QCOMPARE(strategy(4)->sortResources(IResourcePtrList()), IResourcePtrList());
}

void TestMedialibSort::sameOrderAsAlways_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("seed");
    for (int code = 1; code <= 6; ++code) {
        for (quint32 seed : {1u, 2u, 3u})
            QTest::newRow(qPrintable(QStringLiteral("sort %1 seed %2").arg(code).arg(seed)))
                << code << seed;
    }
}

void TestMedialibSort::sameOrderAsAlways()
{
    // Every strategy gives exactly the order of the reference, ties
    // included (compared by id): names, sizes and dates drawn at random with
    // many equal keys.
    QFETCH(int, code);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QDateTime base(QDate(2024, 3, 30), QTime(22, 0));
    IResourcePtrList list;
    const int count = 1500;
    for (int i = 0; i < count; ++i) {
        const QString name = randomName(random);
        QString path = m_dir.filePath(QStringLiteral("same-%1-%2.mp4").arg(seed).arg(i));
        if (code <= 2) {
            const int size = int(random.bounded(12)) - 1; // -1: no file
            if (size >= 0)
                QVERIFY(StoreFixture::writeFile(path, QByteArray(size * 3, 'x')));
        }
        // Dates over a clock change, many alike, a few missing.
        const int step = int(random.bounded(40));
        const QDateTime added = step == 0 ? QDateTime() : base.addSecs(step * 1800);
        list.append(makeResource(path, name, added));
    }

    QVector<IResourcePtr> reference = list.toVector();
    auto name = [](const IResourcePtr &r) { return r->name().toLower(); };
    IChineseStringHelper *helper = IChineseStringHelper::instance();
    switch (code) {
    case 1:
        referenceSort(reference, 0, reference.size(), [](const IResourcePtr &a, const IResourcePtr &b) {
            return a->fileSize() > b->fileSize();
        });
        break;
    case 2:
        referenceSort(reference, 0, reference.size(), [](const IResourcePtr &a, const IResourcePtr &b) {
            return a->fileSize() < b->fileSize();
        });
        break;
    case 3:
        referenceSort(reference, 0, reference.size(), [&](const IResourcePtr &a, const IResourcePtr &b) {
            return helper->compare(name(a), name(b)) > 0;
        });
        break;
    case 4:
        referenceSort(reference, 0, reference.size(), [&](const IResourcePtr &a, const IResourcePtr &b) {
            return helper->compare(name(a), name(b)) < 0;
        });
        break;
    case 5:
        referenceSort(reference, 0, reference.size(), [](const IResourcePtr &a, const IResourcePtr &b) {
            return b->addDate() < a->addDate();
        });
        break;
    default:
        referenceSort(reference, 0, reference.size(), [](const IResourcePtr &a, const IResourcePtr &b) {
            return a->addDate() < b->addDate();
        });
        break;
    }
    const IResourcePtrList sorted = strategy(code)->sortResources(list);
    QCOMPARE(idsOf(sorted), idsOf(IResourcePtrList(reference.toList())));
}

void TestMedialibSort::preparedNamesCompareAsTheNames()
{
    // Every pair, in both directions, gives the sign of the comparison
    // itself, on the names as given and lower-cased.
    QStringList names = variedNames();
    for (const QString &name : variedNames())
        names.append(name.toLower());
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i)
        names.append(randomName(random).toLower());
    IChineseStringHelper::SortKeys keys;
    for (const QString &name : qAsConst(names))
        keys.add(name);
    const IChineseStringHelper *helper = IChineseStringHelper::instance();
    auto sign = [](int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); };
    for (int a = 0; a < names.size(); ++a) {
        for (int b = 0; b < names.size(); ++b) {
            const int expected = sign(helper->compare(names.at(a), names.at(b)));
            if (keys.compare(a, b) != expected)
                QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": %3, expected %4")
                                     .arg(names.at(a), names.at(b))
                                     .arg(keys.compare(a, b))
                                     .arg(expected)));
        }
    }
}

void TestMedialibSort::variedNamesInTheOrderOfTheComparison_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("rotation");
    for (int code : {3, 4, 5, 6}) {
        for (int rotation : {0, 17, 40})
            QTest::newRow(qPrintable(QStringLiteral("sort %1 from %2").arg(code).arg(rotation)))
                << code << rotation;
    }
}

void TestMedialibSort::variedNamesInTheOrderOfTheComparison()
{
    // The name and date orders of the varied names, started from different
    // places in the list, against the reference quicksort run with the
    // comparison on the resources themselves; dates are equal in runs of
    // three, so ties are compared too (by id).
    QFETCH(int, code);
    QFETCH(int, rotation);
    QStringList names = variedNames();
    std::rotate(names.begin(), names.begin() + rotation % names.size(), names.end());
    const QDateTime base(QDate(2024, 10, 27), QTime(0, 30));
    IResourcePtrList list;
    for (int i = 0; i < names.size(); ++i)
        list.append(makeResource(m_dir.filePath(QStringLiteral("varied-%1.mp4").arg(i)),
                                 names.at(i), base.addSecs((i / 3) * 1200 % 7200)));
    QVector<IResourcePtr> reference = list.toVector();
    IChineseStringHelper *helper = IChineseStringHelper::instance();
    auto name = [](const IResourcePtr &r) { return r->name().toLower(); };
    referenceSort(reference, 0, reference.size(), [&](const IResourcePtr &a, const IResourcePtr &b) {
        switch (code) {
        case 3:
            return helper->compare(name(a), name(b)) > 0;
        case 4:
            return helper->compare(name(a), name(b)) < 0;
        case 5:
            return b->addDate() < a->addDate();
        default:
            return a->addDate() < b->addDate();
        }
    });
    const IResourcePtrList sorted = strategy(code)->sortResources(list);
    QCOMPARE(idsOf(sorted), idsOf(IResourcePtrList(reference.toList())));
}

void TestMedialibSort::storedDatesInTheOrderOfQDateTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("rotation");
    const QList<QByteArray> zones = {
        "UTC0",
        // Central Europe: an hour forward at 02:00 on the last Sunday of
        // March, back at 03:00 on the last Sunday of October.
        "CET-1CEST,M3.5.0,M10.5.0/3",
        // Half an hour, as on Lord Howe Island.
        "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
        // Two hours at once.
        "XST3XDT1,M3.5.0,M10.5.0",
        // Samoa skipped 2011-12-30 (from the system's zone files).
        "Pacific/Apia", "Europe/Berlin"};
    for (const QByteArray &zone : zones) {
        for (int code : {5, 6}) {
            for (int rotation : {0, 101})
                QTest::newRow(qPrintable(QStringLiteral("%1 sort %2 from %3")
                                             .arg(QString::fromLatin1(zone))
                                             .arg(code)
                                             .arg(rotation)))
                    << zone << code << rotation;
        }
    }
}

void TestMedialibSort::storedDatesInTheOrderOfQDateTime()
{
    // The date orders read the stored text themselves; the order must be
    // the one QDateTime's comparison of addDate() gives, ties (by id)
    // included, in zones with changes of the clocks, on texts of every form.
    QFETCH(QByteArray, zone);
    QFETCH(int, code);
    QFETCH(int, rotation);
    const TimeZoneScope scope(zone);
    QVariantList dates = storedDates();
    std::rotate(dates.begin(), dates.begin() + rotation % dates.size(), dates.end());
    IResourcePtrList list;
    for (int i = 0; i < dates.size(); ++i)
        list.append(makeStoredResource(m_dir.filePath(QStringLiteral("date-%1.mp4").arg(i)),
                                       QStringLiteral("date-%1").arg(i), dates.at(i)));
    // The strategy first: a date the system could read two ways (a repeated
    // hour) is then read by the reference as the strategy read it.
    const IResourcePtrList sorted = strategy(code)->sortResources(list);
    QVector<IResourcePtr> reference = list.toVector();
    referenceSort(reference, 0, reference.size(), [&](const IResourcePtr &a, const IResourcePtr &b) {
        return code == 5 ? b->addDate() < a->addDate() : a->addDate() < b->addDate();
    });
    QCOMPARE(idsOf(sorted), idsOf(IResourcePtrList(reference.toList())));
}

void TestMedialibSort::sizesReadOnceAsTheyAreNow()
{
    // Enough files for the sizes to be read by several threads, some
    // missing, resources of another kind among them; a file that changes
    // on disk sorts by its new size at the next sort.
    const int count = 9000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QRandomGenerator random(11);
    IResourcePtrList list;
    QString changing;
    for (int i = 0; i < count; ++i) {
        if (i % 97 == 5) {
            list.append(IResourcePtr(new FixedResource(QStringLiteral("{fixed-%1}").arg(i),
                                                       qint64(random.bounded(6)) - 1)));
            continue;
        }
        const QString path = dir.filePath(QStringLiteral("s%1.mp4").arg(i));
        const int size = int(random.bounded(8)) - 1; // -1: no file
        if (size >= 0)
            QVERIFY(StoreFixture::writeFile(path, QByteArray(size, 'x')));
        if (i == count / 2)
            changing = path;
        list.append(makeResource(path, QStringLiteral("s%1").arg(i)));
    }
    list.append(makeResource(QString(), QStringLiteral("no path")));
    list.append(makeResource(QStringLiteral(":/nowhere.mp4"), QStringLiteral("resource path")));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    list.append(makeResource(folder.path(), QStringLiteral("a folder")));
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            QVERIFY(StoreFixture::writeFile(changing, QByteArray(100000, 'x')));
        for (int code : {1, 2}) {
            const IResourcePtrList sorted = strategy(code)->sortResources(list);
            QVector<IResourcePtr> reference = list.toVector();
            referenceSort(reference, 0, reference.size(), [&](const IResourcePtr &a, const IResourcePtr &b) {
                const qint64 sizeA = qMax<qint64>(0, a->fileSize());
                const qint64 sizeB = qMax<qint64>(0, b->fileSize());
                return code == 1 ? sizeA > sizeB : sizeA < sizeB;
            });
            QCOMPARE(idsOf(sorted), idsOf(IResourcePtrList(reference.toList())));
            if (round == 1)
                QCOMPARE(sorted.at(code == 1 ? 0 : sorted.size() - 1)->path(), changing);
        }
    }
}

void TestMedialibSort::longNameListsInTheSameOrder()
{
    // A list long enough for the sorting to be shared out to threads, with
    // many equal names: the order of the reference, ties included.
    QRandomGenerator random(5);
    IResourcePtrList list;
    for (int i = 0; i < 20000; ++i)
        list.append(makeResource(m_dir.filePath(QStringLiteral("long-%1.mp4").arg(i)),
                                 randomName(random)));
    IChineseStringHelper::SortKeys keys;
    for (const IResourcePtr &resource : qAsConst(list))
        keys.add(resource->name().toLower());
    for (int code : {3, 4}) {
        QVector<int> reference(list.size());
        std::iota(reference.begin(), reference.end(), 0);
        referenceSort(reference, 0, reference.size(), [&](int a, int b) {
            return code == 3 ? keys.compare(a, b) > 0 : keys.compare(a, b) < 0;
        });
        QStringList expected;
        for (int index : qAsConst(reference))
            expected.append(list.at(index)->id());
        QCOMPARE(idsOf(strategy(code)->sortResources(list)), expected);
    }
}

// glibc's own heap, whose fast lists can be looked at.
#if defined(M_MXFAST) && defined(__GLIBC_PREREQ) && !defined(LUMARET_UNDER_SANITIZER)
#if __GLIBC_PREREQ(2, 33)
#define HEAP_FAST_LISTS_SHOWN 1
#endif
#endif

#ifdef HEAP_FAST_LISTS_SHOWN
// Space the heap puts aside in its fast lists when many small blocks of one
// size are made and freed (more than the per-thread cache holds).
static size_t fastListSpaceAddedByFreeing()
{
    std::vector<void *> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(std::malloc(48));
    const size_t before = mallinfo2().fsmblks;
    for (void *block : blocks)
        std::free(block);
    const size_t after = mallinfo2().fsmblks;
    return after > before ? after - before : 0;
}
#endif

void TestMedialibSort::heapKeepsNoFreedBlocksAside()
{
    // A search frees the list it replaces, a hundred thousand resources of
    // small blocks; kept aside, they are all merged at the next large
    // request, in the middle of the next search.
#ifndef HEAP_FAST_LISTS_SHOWN
    QSKIP("needs glibc's own heap");
#else
    // What the heap does unless told otherwise (the measure itself works).
    QVERIFY(fastListSpaceAddedByFreeing() > 0);
    StoreHeap::prepare();
    QCOMPARE(fastListSpaceAddedByFreeing(), size_t(0));
#endif
}

QTEST_MAIN(TestMedialibSort)
#include "tst_medialib_sort.moc"
