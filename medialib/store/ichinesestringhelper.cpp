#include "medialib/store/ichinesestringhelper.h"

#include "medialib/store/pinyintable.h"

#include <QTextCodec>

#include <cstring>

namespace {

// Encoded segments are NUL-terminated, but a name may hold a NUL character of
// its own; every read goes through this so that nothing past the terminator
// is ever touched.
inline unsigned char byteAt(const char *s, int length, int i)
{
    return (i >= 0 && i < length) ? static_cast<unsigned char>(s[i]) : 0;
}

// strcmp of the remainders from pos, bounded by the lengths.
int compareRemainders(const char *a, int lenA, const char *b, int lenB, int pos)
{
    for (int i = pos;; ++i) {
        const unsigned char x = byteAt(a, lenA, i);
        const unsigned char y = byteAt(b, lenB, i);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

QTextCodec *gbkCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

// Code page 936 is stateless, so a character always encodes alike. The
// encodings of all characters of the basic plane are taken once, which makes
// preparing many names for a sort cheap; characters outside that plane go
// through the codec. The table is used only when the encodings it holds,
// put one after the other, are what the codec gives for all the characters
// at once.
struct Cp936Table
{
    // Marks a code unit the table does not encode (a surrogate half, which
    // is not a character on its own).
    static constexpr quint8 kNotInTable = 0xff;
    // For each UTF-16 code unit: its bytes (none, one or two: the codec
    // drops a few invisible characters), and their count.
    QVector<quint16> bytes;
    QVector<quint8> lengths;
    bool valid = false;

    Cp936Table()
    {
        QTextCodec *codec = gbkCodec();
        if (!codec)
            return;
        QString all;
        all.reserve(0x10000);
        for (int c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            all.append(QChar(ushort(c)));
        }
        const QByteArray encoded = codec->fromUnicode(all);
        bytes.resize(0x10000);
        lengths.resize(0x10000);
        QByteArray joined;
        joined.reserve(encoded.size());
        QTextCodec::ConverterState state;
        for (int c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                lengths[c] = kNotInTable;
                continue;
            }
            const QChar character = QChar(ushort(c));
            const QByteArray one = codec->fromUnicode(&character, 1, &state);
            if (one.size() > 2)
                return;
            lengths[c] = quint8(one.size());
            bytes[c] = one.size() == 2 ? quint16(uchar(one.at(0)) << 8 | uchar(one.at(1)))
                       : one.size() == 1 ? quint16(uchar(one.at(0)))
                                         : 0;
            joined += one;
        }
        valid = joined == encoded;
    }
};

const Cp936Table &cp936Table()
{
    static const Cp936Table table;
    return table;
}

// Appends the bytes of chars[0, count) as the table gives them. False, with
// out as it was, when there is no table or the text holds a code unit it
// does not encode: such text goes through the codec.
bool appendThroughTable(const QChar *chars, int count, std::string &out)
{
    const Cp936Table &table = cp936Table();
    if (!table.valid)
        return false;
    const std::size_t mark = out.size();
    for (int i = 0; i < count; ++i) {
        const ushort u = chars[i].unicode();
        const quint8 length = table.lengths.at(u);
        if (length == Cp936Table::kNotInTable) {
            out.resize(mark);
            return false;
        }
        if (length == 2)
            out.push_back(char(table.bytes.at(u) >> 8));
        if (length >= 1)
            out.push_back(char(table.bytes.at(u) & 0xff));
    }
    return true;
}

} // namespace

IChineseStringHelper *IChineseStringHelper::instance()
{
    static IChineseStringHelper helper;
    return &helper;
}

QStringList IChineseStringHelper::splitDigitRuns(const QString &text)
{
    QStringList segments;
    int start = 0;
    const int size = text.size();
    while (start < size) {
        const bool digits = text.at(start).isDigit();
        int end = start + 1;
        while (end < size && text.at(end).isDigit() == digits)
            ++end;
        segments.append(text.mid(start, end - start));
        start = end;
    }
    return segments;
}

QByteArray IChineseStringHelper::encodeSegment(const QString &segment)
{
    bool ascii = true;
    for (const QChar c : segment) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return segment.toLatin1();
    std::string bytes;
    if (appendThroughTable(segment.constData(), segment.size(), bytes))
        return QByteArray(bytes.data(), int(bytes.size()));
    QTextCodec *codec = gbkCodec();
    if (!codec) {
        QByteArray bytes;
        for (const QChar c : segment)
            bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
        return bytes;
    }
    return codec->fromUnicode(segment);
}

int IChineseStringHelper::byteClass(const char *segment, int length)
{
    const unsigned char c = byteAt(segment, length, 0);
    if (c >= 0x80)
        return 3;
    if (c >= '0' && c <= '9')
        return 1;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return 2;
    return 0;
}

const char *IChineseStringHelper::pinyinOf(unsigned char b1, unsigned char b2)
{
    // Only true GB2312 pairs have a syllable; the extension pairs of code
    // page 936 would otherwise fold onto unrelated keys.
    if (b1 < 0xA1 || b1 > 0xFE || b2 < 0xA1 || b2 > 0xFE)
        return PinyinTable::kSyllables[0];
    const int key = (int(b1) * 100 + int(b2) - 16160) % 65536;
    if (key >= 1601 && key <= 5589) {
        int lo = 0;
        int hi = PinyinTable::kLevel1Count - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const PinyinTable::Section &s = PinyinTable::kLevel1[mid];
            if (key < s.first)
                hi = mid - 1;
            else if (key > s.last)
                lo = mid + 1;
            else
                return PinyinTable::kSyllables[s.syllable];
        }
        return PinyinTable::kSyllables[0];
    }
    if (key >= 5601 && key < 5601 + PinyinTable::kLevel2Count)
        return PinyinTable::kSyllables[PinyinTable::kLevel2[key - 5601]];
    return PinyinTable::kSyllables[0];
}

int IChineseStringHelper::compareMixed(const char *a, int lenA, const char *b, int lenB, int n)
{
    int pos = 0;
    while (pos <= n) {
        const unsigned char x = byteAt(a, lenA, pos);
        const unsigned char y = byteAt(b, lenB, pos);
        const bool highA = x >= 0x80;
        const bool highB = y >= 0x80;
        if (highA && highB) {
            const char *sa = pinyinOf(x, byteAt(a, lenA, pos + 1));
            const char *sb = pinyinOf(y, byteAt(b, lenB, pos + 1));
            const int r = std::strcmp(sa, sb);
            if (r != 0)
                return r < 0 ? -1 : 1;
            pos += 2;
            continue;
        }
        if (highA)
            return 1;
        if (highB)
            return -1;
        return compareRemainders(a, lenA, b, lenB, pos);
    }
    return 0;
}

int IChineseStringHelper::compareAscii(const char *a, int lenA, const char *b, int lenB, int n)
{
    for (int i = 0; i <= n; ++i) {
        const unsigned char x = byteAt(a, lenA, i);
        const unsigned char y = byteAt(b, lenB, i);
        if (x >= 0x80 || y >= 0x80) {
            const int restA = qMax(0, lenA - i);
            const int restB = qMax(0, lenB - i);
            return compareMixed(a + qMin(i, lenA), restA, b + qMin(i, lenB), restB, n - i);
        }
        if (x != y)
            return int(x) - int(y);
    }
    return 0;
}

int IChineseStringHelper::compareDigitRuns(const char *a, int lenA, const char *b, int lenB)
{
    // The value of the leading ASCII digits, compared without converting it
    // to a number: leading zeros dropped, then the longer run is larger, then
    // the digits decide. This never overflows, whatever the run's length.
    auto digitsEnd = [](const char *s, int len) {
        int i = 0;
        while (i < len && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i;
    };
    auto firstSignificant = [](const char *s, int end) {
        int i = 0;
        while (i < end && s[i] == '0')
            ++i;
        return i;
    };
    const int endA = digitsEnd(a, lenA);
    const int endB = digitsEnd(b, lenB);
    const int startA = firstSignificant(a, endA);
    const int startB = firstSignificant(b, endB);
    const int digitsA = endA - startA;
    const int digitsB = endB - startB;
    if (digitsA != digitsB)
        return digitsA < digitsB ? -1 : 1;
    for (int i = 0; i < digitsA; ++i) {
        if (a[startA + i] != b[startB + i])
            return a[startA + i] < b[startB + i] ? -1 : 1;
    }
    return compareMixed(a, lenA, b, lenB, qMax(lenA, lenB));
}

int IChineseStringHelper::compareSegment(const char *a, int lenA, const char *b, int lenB)
{
    const int classA = byteClass(a, lenA);
    const int classB = byteClass(b, lenB);
    if (classA != classB)
        return classA - classB;
    const int n = qMax(lenA, lenB);
    switch (classA) {
    case 1:
        return compareDigitRuns(a, lenA, b, lenB);
    case 3:
        return compareMixed(a, lenA, b, lenB, n);
    default:
        return compareAscii(a, lenA, b, lenB, n);
    }
}

IChineseStringHelper::Key IChineseStringHelper::makeKey(const QString &text)
{
    Key key;
    key.segments = splitDigitRuns(text);
    key.encoded.reserve(key.segments.size());
    for (const QString &segment : qAsConst(key.segments))
        key.encoded.append(encodeSegment(segment));
    return key;
}

int IChineseStringHelper::compareKeys(const Key &a, const Key &b)
{
    const int count = qMin(a.segments.size(), b.segments.size());
    for (int i = 0; i < count; ++i) {
        const QByteArray &ea = a.encoded.at(i);
        const QByteArray &eb = b.encoded.at(i);
        const int r = compareSegment(ea.constData(), ea.size(), eb.constData(), eb.size());
        if (r == 0)
            continue;
        const int classA = byteClass(ea.constData(), ea.size());
        const int classB = byteClass(eb.constData(), eb.size());
        if (classA != 1 && classB != 1) {
            const QString &sa = a.segments.at(i);
            const QString &sb = b.segments.at(i);
            if (sa.startsWith(sb))
                return -1;
            if (sb.startsWith(sa))
                return 1;
        }
        if (i > 0) {
            if (classA == 2 && classB != 2)
                return 1;
            if (classB == 2 && classA != 2)
                return -1;
        }
        return r;
    }
    if (a.segments.size() > b.segments.size())
        return 1;
    if (b.segments.size() > a.segments.size())
        return -1;
    return 0;
}

int IChineseStringHelper::compare(const QString &a, const QString &b) const
{
    return compareKeys(makeKey(a), makeKey(b));
}

namespace {

// Appends the code page 936 bytes of text[start, end) to out, as
// encodeSegment gives them.
void appendEncoded(const QString &text, int start, int end, std::string &out)
{
    const QChar *chars = text.constData();
    bool ascii = true;
    for (int i = start; i < end && ascii; ++i)
        ascii = chars[i].unicode() < 0x80;
    if (ascii) {
        for (int i = start; i < end; ++i)
            out.push_back(char(chars[i].unicode()));
        return;
    }
    if (appendThroughTable(chars + start, end - start, out))
        return;
    const QByteArray bytes = IChineseStringHelper::encodeSegment(text.mid(start, end - start));
    out.append(bytes.constData(), std::size_t(bytes.size()));
}

int compareBytes(const char *a, int lengthA, const char *b, int lengthB)
{
    const int r = std::memcmp(a, b, std::size_t(qMin(lengthA, lengthB)));
    if (r != 0)
        return r < 0 ? -1 : 1;
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

} // namespace

void IChineseStringHelper::SortKeys::reserve(int names)
{
    mTexts.reserve(std::size_t(names));
    mNames.reserve(std::size_t(names));
    mSegments.reserve(std::size_t(names) * 4);
    mBytes.reserve(std::size_t(names) * 24);
}

bool IChineseStringHelper::SortKeys::appendSegment(const QString &name, int start, int end)
{
    mScratch.clear();
    appendEncoded(name, start, end, mScratch);
    const char *e = mScratch.data();
    const int length = int(mScratch.size());
    if (std::memchr(e, 0, mScratch.size()))
        return false;
    const int cls = byteClass(e, length);
    Segment segment{int(mBytes.size()), 0, start, end - start, cls, name.at(start).unicode()};
    mBytes.push_back(char(cls));
    if (cls == 1) {
        // compareDigitRuns: the count of significant leading digits, the
        // digits, then the whole text byte by byte.
        int digitsEnd = 0;
        while (digitsEnd < length && e[digitsEnd] >= '0' && e[digitsEnd] <= '9')
            ++digitsEnd;
        int first = 0;
        while (first < digitsEnd && e[first] == '0')
            ++first;
        const quint32 count = quint32(digitsEnd - first);
        for (int shift = 24; shift >= 0; shift -= 8)
            mBytes.push_back(char((count >> shift) & 0xff));
        mBytes.append(e + first, std::size_t(digitsEnd - first));
        mBytes.append(e, std::size_t(length));
    } else {
        // compareAscii and compareMixed: bytes up to the first Chinese
        // character; then each character of that run as a mark above every
        // ASCII byte, its syllable and a terminator below every letter; from
        // the next ASCII byte on, bytes again.
        int i = 0;
        while (i < length && uchar(e[i]) < 0x80)
            mBytes.push_back(e[i++]);
        while (i < length && uchar(e[i]) >= 0x80) {
            if (i + 1 >= length)
                return false;
            mBytes.push_back(char(0x80));
            mBytes.append(pinyinOf(uchar(e[i]), uchar(e[i + 1])));
            mBytes.push_back('\x01');
            i += 2;
        }
        mBytes.append(e + i, std::size_t(length - i));
    }
    segment.keyLength = int(mBytes.size()) - segment.key;
    mSegments.push_back(segment);
    return true;
}

int IChineseStringHelper::SortKeys::add(const QString &name)
{
    const int index = int(mNames.size());
    Name entry{int(mSegments.size()), 0, -1};
    const std::size_t bytesMark = mBytes.size();
    const int size = name.size();
    int start = 0;
    bool regular = true;
    // The segments of splitDigitRuns.
    while (start < size && regular) {
        const bool digits = name.at(start).isDigit();
        int end = start + 1;
        while (end < size && name.at(end).isDigit() == digits)
            ++end;
        regular = appendSegment(name, start, end);
        start = end;
    }
    if (regular) {
        entry.segmentCount = int(mSegments.size()) - entry.firstSegment;
    } else {
        mSegments.resize(std::size_t(entry.firstSegment));
        mBytes.resize(bytesMark);
        entry.fallback = mFallback.size();
        mFallback.append(makeKey(name));
    }
    mTexts.push_back(name);
    mNames.push_back(entry);
    return index;
}

const IChineseStringHelper::Key &IChineseStringHelper::SortKeys::fallbackKey(int name,
                                                                          Key &scratch) const
{
    const int fallback = mNames[std::size_t(name)].fallback;
    if (fallback >= 0)
        return mFallback.at(fallback);
    scratch = makeKey(mTexts[std::size_t(name)]);
    return scratch;
}

int IChineseStringHelper::SortKeys::compare(int a, int b) const
{
    return compare(*this, a, *this, b);
}

int IChineseStringHelper::SortKeys::compare(const SortKeys &keysA, int a, const SortKeys &keysB,
                                            int b)
{
    const Name &na = keysA.mNames[std::size_t(a)];
    const Name &nb = keysB.mNames[std::size_t(b)];
    if (na.fallback >= 0 || nb.fallback >= 0) {
        Key scratchA;
        Key scratchB;
        const int r = compareKeys(keysA.fallbackKey(a, scratchA), keysB.fallbackKey(b, scratchB));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    // The steps of compareKeys, on the prepared segments.
    const int count = qMin(na.segmentCount, nb.segmentCount);
    for (int i = 0; i < count; ++i) {
        const Segment &sa = keysA.mSegments[std::size_t(na.firstSegment + i)];
        const Segment &sb = keysB.mSegments[std::size_t(nb.firstSegment + i)];
        const int r = compareBytes(keysA.mBytes.data() + sa.key, sa.keyLength, keysB.mBytes.data() + sb.key,
                                   sb.keyLength);
        if (r == 0)
            continue;
        // Texts that start differently are no beginning of one another.
        if (sa.byteClass != 1 && sb.byteClass != 1 && sa.first == sb.first) {
            const QStringRef ta(&keysA.mTexts[std::size_t(a)], sa.text, sa.textLength);
            const QStringRef tb(&keysB.mTexts[std::size_t(b)], sb.text, sb.textLength);
            if (ta.startsWith(tb))
                return -1;
            if (tb.startsWith(ta))
                return 1;
        }
        if (i > 0) {
            if (sa.byteClass == 2 && sb.byteClass != 2)
                return 1;
            if (sb.byteClass == 2 && sa.byteClass != 2)
                return -1;
        }
        return r;
    }
    if (na.segmentCount > nb.segmentCount)
        return 1;
    if (nb.segmentCount > na.segmentCount)
        return -1;
    return 0;
}
