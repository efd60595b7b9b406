// The pinyin-aware name comparison: its rules as one table, the syllable
// table's anchor points and the code page 936 encoding it relies on.

#include "medialib/store/ichinesestringhelper.h"

#include <QTextCodec>
#include <QtTest>

// Test class for the pinyin-aware helper. Each slot ending in _data fills a table, and QtTest runs
// the slot of the same name once per row. antisymmetricOnAwkwardNames has no table and builds its
// own inputs.
class TestMedialibPinyin : public QObject
{
    Q_OBJECT

private slots:
    void encodesSegmentsInCodePage936();
    void comparesByTheRules_data();
    void comparesByTheRules();
    void syllablesOfAnchorCharacters_data();
    void syllablesOfAnchorCharacters();
    void syllablesByBytes_data();
    void syllablesByBytes();
    void levelOneSectionEnds_data();
    void levelOneSectionEnds();
    void levelTwoReadings_data();
    void levelTwoReadings();
    void splitsDigitRuns_data();
    void splitsDigitRuns();
    void antisymmetricOnAwkwardNames();
};

// Checks encodeSegment against the GBK codec that Qt provides. Checking single characters, samples
// and whole runs shows both the per-character mapping and the way characters join in a longer
// text.
void TestMedialibPinyin::encodesSegmentsInCodePage936()
{
    QCOMPARE(IChineseStringHelper::encodeSegment(QStringLiteral("张")).toHex(), QByteArray("d5c5"));
    QCOMPARE(IChineseStringHelper::encodeSegment(QStringLiteral("a张.b")).toHex(),
             QByteArray("61d5c52e62"));
    // Character by character as for the whole text, over the basic plane.
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    QVERIFY(codec);
    QString sample;
    // Taking every seventh code point above ASCII gives a quick mixed sample of the basic plane
    // before the full pass below.
    for (int c = 0x80; c < 0x10000; c += 7) {
        // The surrogate range U+D800 to U+DFFF is left out because lone surrogates are not
        // characters on their own.
        if (c < 0xD800 || c > 0xDFFF)
            sample.append(QChar(ushort(c)));
    }
    QCOMPARE(IChineseStringHelper::encodeSegment(sample), codec->fromUnicode(sample));
    // Every character alone and the whole plane at once; a few invisible
    // characters (the soft hyphen among them) encode to nothing.
    QString plane;
    // The full pass checks each code point alone, so a mismatch is reported at its own code point.
    // It also collects the characters into one string for the combined check afterwards.
    for (int c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString one = QString(QChar(ushort(c)));
        plane += one;
        // The failure message prints the code point as four hex digits, for example U+00ad,
        // followed by both byte sequences in hex.
        if (IChineseStringHelper::encodeSegment(one) != codec->fromUnicode(one))
            QFAIL(qPrintable(QStringLiteral("U+%1: %2, the codec gives %3")
                                 .arg(c, 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(IChineseStringHelper::encodeSegment(one).toHex()),
                                      QString::fromLatin1(codec->fromUnicode(one).toHex()))));
    }
    // Encoding the whole plane at once must still equal the codec's output. This catches any
    // dependence between neighbouring characters that the single-character checks cannot show.
    QCOMPARE(IChineseStringHelper::encodeSegment(plane), codec->fromUnicode(plane));
    // The soft hyphen sits between an ASCII letter and a Chinese character. This checks that an
    // invisible character in the middle of a segment still encodes exactly as the codec does.
    const QString softHyphen = QString::fromUtf8("a\u00ad张");
    QCOMPARE(IChineseStringHelper::encodeSegment(softHyphen), codec->fromUnicode(softHyphen));
    // A character code page 936 has no place for becomes a question mark.
    QCOMPARE(IChineseStringHelper::encodeSegment(QString::fromUtf8("\xF0\x9F\x98\x80")),
             QByteArray("?"));
}

void TestMedialibPinyin::comparesByTheRules_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");

    // The row's name becomes the data tag. The two strings are read as UTF-8, and sign is the
    // expected result of compare(a, b) reduced to -1, 0 or 1.
    auto row = [](const char *name, const char *a, const char *b, int sign) {
        QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b) << sign;
    };
    row("digits by value", "2.mp4", "10.mp4", -1);
    row("digits inside text", "a2b", "a10b", -1);
    row("leading zeros first when equal", "007", "7", -1);
    row("7 before 8", "7", "8", -1);
    // When one text segment is a prefix of the other, the longer one sorts first. Here "abc" comes
    // before "ab".
    row("longer text segment first", "abc", "ab", -1);
    // Once all shared segments are equal, the name with more segments sorts last, so "ab" precedes
    // "ab" followed by "1".
    row("fewer segments first", "ab", "ab1", -1);
    row("homophones equal", "张", "章", 0);
    row("li before wang", "李", "王", -1);
    row("letter before chinese at start", "b", "张", -1);
    row("chinese before letter after equal start", "a1张", "a1b", -1);
    row("sign before digit at start", " x", "1", -1);
    row("digit before letter at start", "9", "a", -1);
    row("sign before letter at start", "_x", "a", -1);
    row("empty first", "", "a", -1);
    row("two empty equal", "", "", 0);
    row("upper case first", "A", "a", -1);
    row("episode numbers", "第2集.mp4", "第10集.mp4", -1);
    // Neither "ab.mp" nor "abc.mp" is a prefix of the other. The bytes decide at the third
    // position, where '.' is lower than 'c'.
    row("ab.mp4 before abc.mp4 by bytes", "ab.mp4", "abc.mp4", -1);
    // Splitting gives "abc.mp","4" against "ab","1",".mp","4". The first segments are "abc.mp" and
    // "ab", and "ab" is a prefix of "abc.mp", so the longer segment wins.
    row("abc.mp4 before ab1.mp4 (longer segment)", "abc.mp4", "ab1.mp4", -1);
    row("homophone then more text", "章.mp4", "张三.mp4", -1);
    row("chinese after ascii in a segment", "a.", "a张", -1);
    row("chinese homophone then ascii decides", "章", "张a", -1);
    row("homophone prefix rule", "张a", "张", -1);
    row("lv after lu", "路", "绿", -1);
    // Syllables compare as texts, so LV comes after LUAN although the
    // standard puts its section first.
    row("lv after luan as text", "绿", "乱", 1);
    row("level-2 character by reading", "亍", "丐", -1); // CHU before GAI
    // These 17-digit runs are far larger than 32 bits can hold. They differ only in the last
    // digit, which must still decide the order.
    row("long runs without overflow", "20231231235959123", "20231231235959124", -1);
    // Both values are above 18446744073709551615, the largest unsigned 64-bit number. The 21-digit
    // run must still sort after the 20-digit one.
    row("longer value larger", "99999999999999999999", "100000000000000000000", -1);
    // Twenty-three zeros and a 1 is still the value 1, so it sorts before 2 despite its length.
    row("zeros before a long value", "000000000000000000000001", "2", -1);
    // Both runs have the same value. As with "007" and "7", the bytes decide: '0' (0x30) is lower
    // than '2' (0x32), so the zero-padded run comes first.
    row("huge equal values fall back to bytes", "0020231231235959123", "20231231235959123", -1);
    // 4294967296 is 2 to the power 32, one more than the largest 32-bit unsigned value. It must
    // therefore sort after 4294967295.
    row("run past 32 bits", "4294967296", "4294967295", 1);
}

void TestMedialibPinyin::comparesByTheRules()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    IChineseStringHelper *helper = IChineseStringHelper::instance();
    // Comparing in both directions checks that the expected sign holds and that compare is
    // antisymmetric for every row.
    const int forward = helper->compare(a, b);
    const int backward = helper->compare(b, a);
    // The expression (x > 0) - (x < 0) turns any integer result into -1, 0 or 1. This allows
    // compare to return any magnitude.
    QCOMPARE((forward > 0) - (forward < 0), sign);
    QCOMPARE((backward > 0) - (backward < 0), -sign);
}

void TestMedialibPinyin::syllablesOfAnchorCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("syllable");
    // The character doubles as the data tag. The expected syllable is Latin-1 text, and an empty
    // string means the character has no reading.
    auto row = [](const char *c, const char *s) {
        QTest::newRow(c) << QString::fromUtf8(c) << QString::fromLatin1(s);
    };
    row("啊", "A");    // 1601
    row("阿", "A");    // 1602
    row("埃", "AI");   // 1603
    row("座", "ZUO");  // 5589
    row("驴", "LV");
    row("绿", "LV");
    row("略", "LUE");
    row("虐", "NUE");
    row("女", "NV");
    row("星", "XING");
    row("行", "XING");
    row("张", "ZHANG");
    row("章", "ZHANG");
    row("李", "LI");
    row("王", "WANG");
    row("第", "DI");
    row("亍", "CHU");  // 5601
    row("兀", "WU");   // 5603
    row("丐", "GAI");  // 5604
    row("廿", "NIAN"); // 5605
    row("卅", "SA");   // 5606
    row("鼷", "XI");   // 8791
    row("鼾", "HAN");  // 8793
    row("齄", "ZHA");  // 8794
    // Strokes, radical forms and symbols sit in the level-2 rows or in the symbol rows, and none
    // of them carries a syllable.
    row("丨", "");     // 5613, a stroke
    row("丿", "");     // 5615
    row("丶", "");     // 5628
    row("亻", "");     // 5673, a radical form
    row("full-width A", "");
    row("、", "");     // a symbol row
}

void TestMedialibPinyin::syllablesOfAnchorCharacters()
{
    QFETCH(QString, character);
    QFETCH(QString, syllable);
    // The data tag "full-width A" was also stored as the character. It is swapped here for U+FF21
    // so that the helper receives a single character.
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("full-width A"))
        character = QString(QChar(0xFF21));
    const QByteArray bytes = IChineseStringHelper::encodeSegment(character);
    // Each character in this table must encode to exactly one byte pair, because pinyinOf takes
    // its two bytes separately.
    QCOMPARE(bytes.size(), 2);
    QCOMPARE(QString::fromLatin1(IChineseStringHelper::pinyinOf(uchar(bytes[0]), uchar(bytes[1]))),
             syllable);
}

void TestMedialibPinyin::syllablesByBytes_data()
{
    QTest::addColumn<int>("b1");
    QTest::addColumn<int>("b2");
    QTest::addColumn<QString>("syllable");
    // The two bytes map to a key as (b1 - 160) * 100 + (b2 - 160). For example, 0xB0 0xA1 gives 16
    // * 100 + 1 = 1601, and 0xD7 0xF9 gives 55 * 100 + 89 = 5589.
    QTest::newRow("first level-1") << 0xB0 << 0xA1 << "A";
    QTest::newRow("last level-1") << 0xD7 << 0xF9 << "ZUO";
    // Key 5590 comes right after ZUO at 5589, in the gap before level 2 starts at 5601.
    QTest::newRow("gap after level 1") << 0xD7 << 0xFA << "";
    QTest::newRow("first level-2") << 0xD8 << 0xA1 << "CHU";
    // 0xF7 0xFE gives 87 * 100 + 94 = 8794, the last key that carries a syllable.
    QTest::newRow("last level-2") << 0xF7 << 0xFE << "ZHA";
    // 0xF8 0xA1 gives 8801, which is past 8794, so it has no syllable.
    QTest::newRow("user rows") << 0xF8 << 0xA1 << "";
    QTest::newRow("symbols") << 0xA1 << 0xA1 << "";
    // Extension pairs of code page 936 would fold onto level-1 keys by the
    // key formula; they have no syllable.
    QTest::newRow("extension pair") << 0xB1 << 0x40 << "";
    // A zero second byte yields an empty syllable rather than a reading.
    QTest::newRow("lone high byte") << 0x80 << 0x00 << "";
}

void TestMedialibPinyin::syllablesByBytes()
{
    QFETCH(int, b1);
    QFETCH(int, b2);
    QFETCH(QString, syllable);
    QCOMPARE(QString::fromLatin1(IChineseStringHelper::pinyinOf(uchar(b1), uchar(b2))), syllable);
}

namespace {

// A character at its GB2312 row-cell number, with its reading written down
// by hand (the standard's order for level 1, the usual reading for level 2).
struct Reading
{
    // The key follows the same formula as the bytes, row * 100 + cell.
    int key;
    const char *character;
    const char *syllable;
};

// Must be called from inside a _data slot, because it declares the columns before adding rows. The
// tag combines the prefix, the key and the character so that every row has its own name.
void addReadings(const char *prefix, std::initializer_list<Reading> readings)
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("syllable");
    for (const Reading &r : readings) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(prefix)).arg(r.key)
                                     .arg(QString::fromUtf8(r.character))))
            << r.key << QString::fromUtf8(r.character) << QString::fromLatin1(r.syllable);
    }
}

// The character's own bytes must sit at the key (this guards the table of
// the test itself), and the key must give the syllable.
void checkReading(int key, const QString &character, const QString &syllable)
{
    const QByteArray bytes = IChineseStringHelper::encodeSegment(character);
    QCOMPARE(bytes.size(), 2);
    // For 啊 this expects row 16 and cell 1, giving key 1601. A wrong key in the table fails here,
    // before the syllable is ever looked up.
    QCOMPARE((uchar(bytes[0]) - 160) * 100 + (uchar(bytes[1]) - 160), key);
    QCOMPARE(QString::fromLatin1(IChineseStringHelper::pinyinOf(uchar(bytes[0]), uchar(bytes[1]))),
             syllable);
}

} // namespace

void TestMedialibPinyin::levelOneSectionEnds_data()
{
    // Both ends of the first syllable sections and the last one, then the
    // last and first character on each side of every initial's boundary; a
    // boundary moved by one code changes one of these.
    addReadings("level 1", {
        {1601, "啊", "A"},    {1602, "阿", "A"},    {1603, "埃", "AI"},   {1615, "隘", "AI"},
        {1616, "鞍", "AN"},   {1624, "案", "AN"},   {1625, "肮", "ANG"},  {1627, "盎", "ANG"},
        {1628, "凹", "AO"},   {1636, "澳", "AO"},   {1637, "芭", "BA"},   {1654, "爸", "BA"},
        {1655, "白", "BAI"},  {1662, "稗", "BAI"},  {1663, "斑", "BAN"},  {1677, "绊", "BAN"},
        {1678, "邦", "BANG"}, {1832, "怖", "BU"},   {1833, "擦", "CA"},   {2077, "错", "CUO"},
        {2078, "搭", "DA"},   {2273, "堕", "DUO"},  {2274, "蛾", "E"},    {2301, "贰", "ER"},
        {2302, "发", "FA"},   {2432, "咐", "FU"},   {2433, "噶", "GA"},   {2593, "过", "GUO"},
        {2594, "哈", "HA"},   {2786, "祸", "HUO"},  {2787, "击", "JI"},   {3105, "骏", "JUN"},
        {3106, "喀", "KA"},   {3211, "阔", "KUO"},  {3212, "垃", "LA"},   {3471, "络", "LUO"},
        {3472, "妈", "MA"},   {3634, "穆", "MU"},   {3635, "拿", "NA"},   {3721, "诺", "NUO"},
        {3722, "哦", "O"},    {3729, "沤", "OU"},   {3730, "啪", "PA"},   {3857, "瀑", "PU"},
        {3858, "期", "QI"},   {4026, "群", "QUN"},  {4027, "然", "RAN"},  {4085, "弱", "RUO"},
        {4086, "撒", "SA"},   {4389, "所", "SUO"},  {4390, "塌", "TA"},   {4557, "唾", "TUO"},
        {4558, "挖", "WA"},   {4683, "误", "WU"},   {4684, "昔", "XI"},   {4924, "迅", "XUN"},
        {4925, "压", "YA"},   {5248, "孕", "YUN"},  {5249, "匝", "ZA"},   {5580, "尊", "ZUN"},
        {5581, "遵", "ZUN"},  {5582, "昨", "ZUO"},  {5589, "座", "ZUO"},
    });
}

void TestMedialibPinyin::levelOneSectionEnds()
{
    QFETCH(int, key);
    QFETCH(QString, character);
    QFETCH(QString, syllable);
    checkReading(key, character, syllable);
}

void TestMedialibPinyin::levelTwoReadings_data()
{
    // Characters from every row of level 2 (rows 56 to 87), spread over
    // each row.
    addReadings("level 2", {
        {5604, "丐", "GAI"},   {5607, "丕", "PI"},     {5643, "厮", "SI"},     {5652, "卦", "GUA"},
        {5701, "佟", "TONG"},  {5710, "侏", "ZHU"},    {5752, "僭", "JIAN"},   {5794, "冼", "XIAN"},
        {5804, "冥", "MING"},  {5825, "诠", "QUAN"},   {5855, "谧", "MI"},     {5894, "邺", "YE"},
        {5901, "邸", "DI"},    {5919, "鄢", "YAN"},    {5937, "叟", "SOU"},    {5958, "圳", "ZHEN"},
        {6016, "馨", "XIN"},   {6031, "芸", "YUN"},    {6052, "茉", "MO"},     {6088, "茗", "MING"},
        {6128, "菁", "JING"},  {6164, "萼", "E"},      {6170, "萱", "XUAN"},   {6194, "蔺", "LIN"},
        {6207, "蕨", "JUE"},   {6225, "薰", "XUN"},    {6228, "藜", "LI"},     {6240, "奕", "YI"},
        {6319, "叱", "CHI"},   {6343, "咚", "DONG"},   {6355, "咦", "YI"},     {6385, "啧", "ZE"},
        {6434, "嗦", "SUO"},   {6443, "嗨", "HAI"},    {6458, "嘹", "LIAO"},   {6464, "噜", "LU"},
        {6501, "帷", "WEI"},   {6510, "岐", "QI"},     {6516, "岚", "LAN"},    {6552, "嵩", "SONG"},
        {6631, "饪", "REN"},   {6634, "饴", "YI"},     {6667, "忏", "CHAN"},   {6691, "恹", "YAN"},
        {6701, "恪", "KE"},    {6716, "惆", "CHOU"},   {6722, "愣", "LENG"},   {6734, "懵", "MENG"},
        {6813, "洵", "XUN"},   {6831, "淇", "QI"},     {6855, "渥", "WO"},     {6894, "濑", "LAI"},
        {6913, "瀛", "YING"},  {6940, "迦", "JIA"},    {6958, "遐", "XIA"},    {6991, "妍", "YAN"},
        {7010, "妾", "QIE"},   {7055, "孀", "SHUANG"}, {7058, "孚", "FU"},     {7091, "纣", "ZHOU"},
        {7101, "纭", "YUN"},   {7119, "绯", "FEI"},    {7152, "缭", "LIAO"},   {7194, "琬", "WAN"},
        {7201, "琛", "CHEN"},  {7210, "瑾", "JIN"},    {7216, "璋", "ZHANG"},  {7282, "栩", "XU"},
        {7310, "楠", "NAN"},   {7337, "榕", "RONG"},   {7352, "樵", "QIAO"},   {7355, "樽", "ZUN"},
        {7410, "戟", "JI"},    {7431, "昕", "XIN"},    {7455, "曜", "YAO"},    {7494, "掰", "BAI"},
        {7525, "牍", "DU"},    {7540, "肴", "YAO"},    {7564, "豚", "TUN"},    {7594, "膻", "SHAN"},
        {7610, "飒", "SA"},    {7619, "斐", "FEI"},    {7658, "熠", "YI"},     {7694, "忐", "TAN"},
        {7722, "矶", "JI"},    {7734, "砺", "LI"},     {7764, "磬", "QING"},   {7788, "眸", "MOU"},
        {7801, "睢", "SUI"},   {7810, "瞠", "CHENG"},  {7831, "羁", "JI"},     {7858, "钰", "YU"},
        {7904, "铯", "SE"},    {7946, "镂", "LOU"},    {7952, "镌", "JUAN"},   {7958, "镖", "BIAO"},
        {8004, "黏", "NIAN"},  {8010, "皙", "XI"},     {8031, "鹂", "LI"},     {8076, "痨", "LAO"},
        {8128, "窦", "DOU"},   {8149, "裱", "BIAO"},   {8167, "胥", "XU"},     {8170, "矜", "JIN"},
        {8213, "颦", "PIN"},   {8216, "虬", "QIU"},    {8252, "蛟", "JIAO"},   {8294, "蟒", "MANG"},
        {8301, "蟆", "MA"},    {8316, "蟀", "SHUAI"},  {8361, "筝", "ZHENG"},  {8379, "箫", "XIAO"},
        {8404, "簸", "BO"},    {8434, "袈", "JIA"},    {8464, "羿", "YI"},     {8470, "翩", "PIAN"},
        {8513, "醐", "HU"},    {8543, "跛", "BO"},     {8555, "踝", "HUAI"},   {8585, "貂", "DIAO"},
        {8610, "霆", "TING"},  {8616, "霭", "AI"},     {8646, "鑫", "XIN"},    {8667, "鲢", "LIAN"},
        {8701, "鳌", "AO"},    {8713, "鳝", "SHAN"},   {8749, "餮", "TIE"},    {8776, "黛", "DAI"},
    });
}

void TestMedialibPinyin::levelTwoReadings()
{
    QFETCH(int, key);
    QFETCH(QString, character);
    QFETCH(QString, syllable);
    checkReading(key, character, syllable);
}

void TestMedialibPinyin::splitsDigitRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("segments");
    // Empty input yields no segments at all, not a single empty one.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("only text") << "abc" << QStringList{"abc"};
    QTest::newRow("only digits") << "0123" << QStringList{"0123"};
    // Each run of digits becomes its own segment, and the text between runs stays whole. Here
    // "第10集.mp4" splits into four segments, with the final "4" on its own.
    QTest::newRow("mixed") << QString::fromUtf8("第10集.mp4")
                           << QStringList{QString::fromUtf8("第"), "10", QString::fromUtf8("集.mp"),
                                          "4"};
    // As the tag says, a decimal digit outside ASCII also forms a segment of its own. The letters
    // on either side are split off around it.
    QTest::newRow("unicode digits count") << QString::fromUtf8("a\xd9\xa3" "b")
                                          << QStringList{"a", QString::fromUtf8("\xd9\xa3"), "b"};
}

void TestMedialibPinyin::splitsDigitRuns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, segments);
    QCOMPARE(IChineseStringHelper::splitDigitRuns(text), segments);
}

void TestMedialibPinyin::antisymmetricOnAwkwardNames()
{
    // Embedded NUL characters end a C string early; the comparison must
    // neither read past a segment nor lose antisymmetry over them.
    const QChar nul(0);
    // There are 16 names, so the loops below run 256 ordered pairs. Each pair is compared in both
    // directions.
    const QStringList names = {QString::fromUtf8("第2集"), "ab", "abc", "ab1", "007", "7",
                               QString::fromUtf8("张a"), QString::fromUtf8("章"), "", " x",
                               QString(nul) + "a", QString("a") + nul, QString("a") + nul + "x",
                               QString::fromUtf8("€"), QString::fromUtf8("a€张"),
                               QString::fromUtf8("\xF0\x9F\x98\x80")};
    IChineseStringHelper *helper = IChineseStringHelper::instance();
    for (const QString &a : names) {
        // Every name must compare equal to itself, including the empty name and the names that
        // contain NUL.
        QCOMPARE(helper->compare(a, a), 0);
        for (const QString &b : names) {
            const int ab = helper->compare(a, b);
            const int ba = helper->compare(b, a);
            // Swapping the two names must negate the sign. Pairs of equal names pass this check
            // trivially with 0.
            QCOMPARE((ab > 0) - (ab < 0), -((ba > 0) - (ba < 0)));
        }
    }
}

// Runs the test object without creating an application object. None of the tests here needs one.
QTEST_APPLESS_MAIN(TestMedialibPinyin)
#include "tst_medialib_pinyin.moc"
