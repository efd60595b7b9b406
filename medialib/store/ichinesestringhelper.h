#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <string>
#include <vector>
#include <utility>

// Compares file names the way a Chinese-speaking user expects a file list to
// be ordered: digit runs by value, Chinese characters by their pinyin
// syllable, other text by its bytes in code page 936.
//
// The order is not a strict weak ordering (homophones compare equal, yet the
// longer-segment rule can tell them apart from a third name), so lists must
// be sorted with IChineseStringHelper::sort or another algorithm that never
// relies on transitivity for its bounds, never with std::sort.
class IChineseStringHelper : public QObject
{
    Q_OBJECT
public:
    // A name cut into segments and encoded once, for sorting many names.
    struct Key
    {
        QStringList segments;
        QVector<QByteArray> encoded;
    };

    // Many names prepared for sorting (see SortKeys below).
    class SortKeys;

    static IChineseStringHelper *instance();

    // Negative when a belongs before b, positive when after, 0 when equal in
    // this order. Only the sign carries meaning.
    int compare(const QString &a, const QString &b) const;

    // The same comparison on names prepared with makeKey.
    static Key makeKey(const QString &text);
    static int compareKeys(const Key &a, const Key &b);

    // Maximal runs of decimal digits and maximal runs of other characters,
    // in order; no segment is empty.
    static QStringList splitDigitRuns(const QString &text);
    // The segment in code page 936; characters it cannot represent become '?'.
    static QByteArray encodeSegment(const QString &segment);

    // The steps of the comparison on encoded, NUL-terminated segments.
    static int compareSegment(const char *a, int lenA, const char *b, int lenB);
    static int compareDigitRuns(const char *a, int lenA, const char *b, int lenB);
    static int compareAscii(const char *a, int lenA, const char *b, int lenB, int n);
    static int compareMixed(const char *a, int lenA, const char *b, int lenB, int n);

    // The upper-case syllable of the GB2312 character b1 b2, or "" when it
    // has none. Points into a static table.
    static const char *pinyinOf(unsigned char b1, unsigned char b2);

    // Byte class of an encoded segment: 0 other ASCII, 1 digit, 2 letter,
    // 3 a byte from 0x80 up.
    static int byteClass(const char *segment, int length);

    // Sorts items in place with a median-of-three quicksort that keeps every
    // index inside the range whatever the predicate answers, so that an order
    // that is not a strict weak ordering cannot make it run off the ends.
    template <typename T, typename LessThan>
    static void sort(QVector<T> &items, LessThan lessThan);
    // The same sort on items[start, end).
    template <typename T, typename LessThan>
    static void sortRange(T *items, int start, int end, LessThan &lessThan);
    // One step of it on items[start, end): a range of up to three items is
    // put in order and -1 returned; otherwise the pivot is put in its final
    // place, smaller items before it and greater after, and its place is
    // returned. The two parts are then sorted on their own, so different
    // parts may be sorted by different threads with the same result.
    template <typename T, typename LessThan>
    static int partitionRange(T *items, int start, int end, LessThan &lessThan);

private:
    IChineseStringHelper() = default;
};

// Names prepared once each for sorting many of them. Every segment is turned
// into a byte string whose plain byte order (shorter first on a common
// beginning) gives the sign compareSegment gives: the class first, digit runs
// by their significant digits and then their text, other segments by their
// bytes with each Chinese character of the first run written as its
// syllable. compare then gives the sign compareKeys gives on the same names,
// with a few byte comparisons and no allocation. Names whose encoding holds a
// NUL byte or ends inside a character are compared through compareKeys.
class IChineseStringHelper::SortKeys
{
public:
    void reserve(int names);
    // Adds a name and returns its index (0, 1, ...).
    int add(const QString &name);
    // The sign of compareKeys(makeKey(name a), makeKey(name b)).
    int compare(int a, int b) const;
    // The same for name a of keysA and name b of keysB (so that a long list
    // can be prepared in parts, each by a thread of its own).
    static int compare(const SortKeys &keysA, int a, const SortKeys &keysB, int b);

private:
    struct Segment
    {
        int key;       // offset into mBytes
        int keyLength;
        int text;      // offset into the name's text
        int textLength;
        int byteClass;
        ushort first; // the text's first UTF-16 unit
    };
    struct Name
    {
        int firstSegment;
        int segmentCount;
        int fallback; // index into mFallback, or -1
    };

    bool appendSegment(const QString &name, int start, int end);
    const Key &fallbackKey(int name, Key &scratch) const;

    std::vector<QString> mTexts;
    std::vector<Name> mNames;
    std::vector<Segment> mSegments;
    std::string mBytes;
    std::string mScratch;
    QVector<Key> mFallback;
};

template <typename T, typename LessThan>
void IChineseStringHelper::sort(QVector<T> &items, LessThan lessThan)
{
    sortRange(items.data(), 0, items.size(), lessThan);
}

template <typename T, typename LessThan>
void IChineseStringHelper::sortRange(T *items, int start, int end, LessThan &lessThan)
{
    // The smaller part is sorted by recursion and the larger one by looping,
    // which gives the same result as recursing on the left part and bounds
    // the depth.
    for (;;) {
        const int pivot = partitionRange(items, start, end, lessThan);
        if (pivot < 0)
            return;
        const int leftEnd = pivot;
        const int rightStart = pivot + 1;
        if (leftEnd - start < end - rightStart) {
            sortRange(items, start, leftEnd, lessThan);
            start = rightStart;
        } else {
            sortRange(items, rightStart, end, lessThan);
            end = leftEnd;
        }
    }
}

template <typename T, typename LessThan>
int IChineseStringHelper::partitionRange(T *items, int start, int end, LessThan &lessThan)
{
    // The middle element becomes the pivot after the first, middle and last
    // are put in order.
    const int span = end - start;
    if (span < 2)
        return -1;
    int last = end - 1;
    int pivot = start + span / 2;
    if (lessThan(items[last], items[start]))
        std::swap(items[last], items[start]);
    if (span == 2)
        return -1;
    if (lessThan(items[pivot], items[start]))
        std::swap(items[pivot], items[start]);
    if (lessThan(items[last], items[pivot]))
        std::swap(items[last], items[pivot]);
    if (span == 3)
        return -1;
    std::swap(items[pivot], items[last]);

    int low = start;
    int high = last - 1;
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
    if (low < last && lessThan(items[low], items[last]))
        ++low;
    std::swap(items[last], items[low]);
    return low;
}
