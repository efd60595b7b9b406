// The pinyin-aware name comparison: its rules as one table, the syllable
// table's anchor points and the code page 936 encoding it relies on.

#include "medialib/store/ichinesestringhelper.h"

#include <QTextCodec>
#include <QtTest>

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
    void splitsDigitRuns_data();
    void splitsDigitRuns();
    void antisymmetricOnAwkwardNames();
};

void TestMedialibPinyin::encodesSegmentsInCodePage936()
{
    QCOMPARE(IChineseStringHelper::encodeSegment(QStringLiteral("张")).toHex(), QByteArray("d5c5"));
    QCOMPARE(IChineseStringHelper::encodeSegment(QStringLiteral("a张.b")).toHex(),
             QByteArray("61d5c52e62"));
    // Character by character as for the whole text, over the basic plane.
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    QVERIFY(codec);
    QString sample;
    for (int c = 0x80; c < 0x10000; c += 7) {
        if (c < 0xD800 || c > 0xDFFF)
            sample.append(QChar(ushort(c)));
    }
    QCOMPARE(IChineseStringHelper::encodeSegment(sample), codec->fromUnicode(sample));
    // A character code page 936 has no place for becomes a question mark.
    QCOMPARE(IChineseStringHelper::encodeSegment(QString::fromUtf8("\xF0\x9F\x98\x80")),
             QByteArray("?"));
}

void TestMedialibPinyin::comparesByTheRules_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");

    auto row = [](const char *name, const char *a, const char *b, int sign) {
        QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b) << sign;
    };
    row("digits by value", "2.mp4", "10.mp4", -1);
    row("digits inside text", "a2b", "a10b", -1);
    row("leading zeros first when equal", "007", "7", -1);
    row("7 before 8", "7", "8", -1);
    row("longer text segment first", "abc", "ab", -1);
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
    row("ab.mp4 before abc.mp4 by bytes", "ab.mp4", "abc.mp4", -1);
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
    row("long runs without overflow", "20231231235959123", "20231231235959124", -1);
    row("longer value larger", "99999999999999999999", "100000000000000000000", -1);
    row("zeros before a long value", "000000000000000000000001", "2", -1);
    row("huge equal values fall back to bytes", "0020231231235959123", "20231231235959123", -1);
    row("run past 32 bits", "4294967296", "4294967295", 1);
}

void TestMedialibPinyin::comparesByTheRules()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    IChineseStringHelper *helper = IChineseStringHelper::instance();
    const int forward = helper->compare(a, b);
    const int backward = helper->compare(b, a);
    QCOMPARE((forward > 0) - (forward < 0), sign);
    QCOMPARE((backward > 0) - (backward < 0), -sign);
}

void TestMedialibPinyin::syllablesOfAnchorCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("syllable");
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
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("full-width A"))
        character = QString(QChar(0xFF21));
    const QByteArray bytes = IChineseStringHelper::encodeSegment(character);
    QCOMPARE(bytes.size(), 2);
    QCOMPARE(QString::fromLatin1(IChineseStringHelper::pinyinOf(uchar(bytes[0]), uchar(bytes[1]))),
             syllable);
}

void TestMedialibPinyin::syllablesByBytes_data()
{
    QTest::addColumn<int>("b1");
    QTest::addColumn<int>("b2");
    QTest::addColumn<QString>("syllable");
    QTest::newRow("first level-1") << 0xB0 << 0xA1 << "A";
    QTest::newRow("last level-1") << 0xD7 << 0xF9 << "ZUO";
    QTest::newRow("gap after level 1") << 0xD7 << 0xFA << "";
    QTest::newRow("first level-2") << 0xD8 << 0xA1 << "CHU";
    QTest::newRow("last level-2") << 0xF7 << 0xFE << "ZHA";
    QTest::newRow("user rows") << 0xF8 << 0xA1 << "";
    QTest::newRow("symbols") << 0xA1 << 0xA1 << "";
    // Extension pairs of code page 936 would fold onto level-1 keys by the
    // key formula; they have no syllable.
    QTest::newRow("extension pair") << 0xB1 << 0x40 << "";
    QTest::newRow("lone high byte") << 0x80 << 0x00 << "";
}

void TestMedialibPinyin::syllablesByBytes()
{
    QFETCH(int, b1);
    QFETCH(int, b2);
    QFETCH(QString, syllable);
    QCOMPARE(QString::fromLatin1(IChineseStringHelper::pinyinOf(uchar(b1), uchar(b2))), syllable);
}

void TestMedialibPinyin::splitsDigitRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("segments");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("only text") << "abc" << QStringList{"abc"};
    QTest::newRow("only digits") << "0123" << QStringList{"0123"};
    QTest::newRow("mixed") << QString::fromUtf8("第10集.mp4")
                           << QStringList{QString::fromUtf8("第"), "10", QString::fromUtf8("集.mp"),
                                          "4"};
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
    const QStringList names = {QString::fromUtf8("第2集"), "ab", "abc", "ab1", "007", "7",
                               QString::fromUtf8("张a"), QString::fromUtf8("章"), "", " x",
                               QString(nul) + "a", QString("a") + nul, QString("a") + nul + "x",
                               QString::fromUtf8("€"), QString::fromUtf8("a€张"),
                               QString::fromUtf8("\xF0\x9F\x98\x80")};
    IChineseStringHelper *helper = IChineseStringHelper::instance();
    for (const QString &a : names) {
        QCOMPARE(helper->compare(a, a), 0);
        for (const QString &b : names) {
            const int ab = helper->compare(a, b);
            const int ba = helper->compare(b, a);
            QCOMPARE((ab > 0) - (ab < 0), -((ba > 0) - (ba < 0)));
        }
    }
}

QTEST_APPLESS_MAIN(TestMedialibPinyin)
#include "tst_medialib_pinyin.moc"
