// Sorting many mixed-script names with the pinyin-aware order, which is not a
// strict weak ordering. The sort must stay inside the list whatever the
// predicate answers; this test is also built with AddressSanitizer (see the
// CMake option LUMARET_MEDIALIB_ASAN_STRESS).

#include "medialib/store/ichinesestringhelper.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

QString randomName(QRandomGenerator &random)
{
    // Homophones with and without trailing text, prefixes of each other,
    // digits of any length and a few signs: the cases where the order is
    // not transitive.
    static const QStringList pieces = {
        QString::fromUtf8("张"), QString::fromUtf8("章"), QString::fromUtf8("张a"),
        QString::fromUtf8("李"), QString::fromUtf8("第"), QString::fromUtf8("集"),
        QString::fromUtf8("绿"), QString::fromUtf8("丨"), QString::fromUtf8("€"),
        "a", "ab", "abc", "b", "Z", "_", " ", ".", "-", "0", "007", "7", "10",
        "20231231235959123", "99999999999999999999999"};
    QString name;
    const int parts = int(random.bounded(0, 6));
    for (int i = 0; i < parts; ++i)
        name += pieces.at(int(random.bounded(pieces.size())));
    if (random.bounded(4) == 0)
        name += QStringLiteral(".mp4");
    return name;
}

struct Entry
{
    IChineseStringHelper::Key key;
    int id = 0;
};

} // namespace

class TestMedialibPinyinStress : public QObject
{
    Q_OBJECT

private slots:
    void sortsMixedNamesWithoutLeavingTheList();
    void survivesAnInconsistentPredicate_data();
    void survivesAnInconsistentPredicate();
    void ordersAConsistentSet();
};

void TestMedialibPinyinStress::sortsMixedNamesWithoutLeavingTheList()
{
    QRandomGenerator random(20240601);
    for (int round = 0; round < 3; ++round) {
        QVector<Entry> items;
        const int count = 10000;
        for (int i = 0; i < count; ++i)
            items.append(Entry{IChineseStringHelper::makeKey(randomName(random)), i});
        const Entry *begin = items.constData();
        const Entry *end = begin + items.size();
        qint64 outside = 0;
        IChineseStringHelper::sort(items, [&](const Entry &a, const Entry &b) {
            if (&a < begin || &a >= end || &b < begin || &b >= end)
                ++outside;
            return IChineseStringHelper::compareKeys(a.key, b.key) < 0;
        });
        QCOMPARE(outside, qint64(0));
        QVector<bool> seen(count, false);
        for (const Entry &entry : qAsConst(items)) {
            QVERIFY(entry.id >= 0 && entry.id < count);
            QVERIFY(!seen[entry.id]);
            seen[entry.id] = true;
        }
    }
}

void TestMedialibPinyinStress::survivesAnInconsistentPredicate_data()
{
    QTest::addColumn<int>("size");
    for (int size : {0, 1, 2, 3, 4, 5, 7, 16, 100, 5000})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestMedialibPinyinStress::survivesAnInconsistentPredicate()
{
    // A predicate that answers at random is the worst an inconsistent order
    // can do; the sort still keeps every index inside the list and loses no
    // element.
    QFETCH(int, size);
    QRandomGenerator random(uint(size) * 7919u + 1u);
    for (int round = 0; round < 20; ++round) {
        QVector<int> items(size);
        for (int i = 0; i < size; ++i)
            items[i] = i;
        const int *begin = items.constData();
        const int *end = begin + items.size();
        qint64 outside = 0;
        IChineseStringHelper::sort(items, [&](const int &a, const int &b) {
            if (&a < begin || &a >= end || &b < begin || &b >= end)
                ++outside;
            return random.bounded(2) == 0;
        });
        QCOMPARE(outside, qint64(0));
        QVector<int> sorted = items;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < size; ++i)
            QCOMPARE(sorted[i], i);
    }
}

void TestMedialibPinyinStress::ordersAConsistentSet()
{
    // Digit names and distinct-syllable names form a proper order; there the
    // sort must give a fully ordered result.
    QRandomGenerator random(99);
    const QStringList syllables = {QString::fromUtf8("啊"), QString::fromUtf8("李"),
                                   QString::fromUtf8("王"), QString::fromUtf8("张"),
                                   QString::fromUtf8("座")};
    QVector<Entry> items;
    for (int i = 0; i < 3000; ++i) {
        QString name = syllables.at(int(random.bounded(syllables.size())))
                       + QString::number(random.bounded(1000000));
        items.append(Entry{IChineseStringHelper::makeKey(name), i});
    }
    IChineseStringHelper::sort(items, [](const Entry &a, const Entry &b) {
        return IChineseStringHelper::compareKeys(a.key, b.key) < 0;
    });
    for (int i = 1; i < items.size(); ++i)
        QVERIFY2(IChineseStringHelper::compareKeys(items[i - 1].key, items[i].key) <= 0,
                 qPrintable(QString::number(i)));
}

QTEST_APPLESS_MAIN(TestMedialibPinyinStress)
#include "tst_medialib_pinyinstress.moc"
