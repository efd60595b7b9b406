// The pure parts of the hardware MIDI side: short-message codec, feedback
// addressing, MIDI time code both ways and the VQ64 console key map.

#include "midi/core/midicodec.h"
#include "midi/core/midikey.h"

#include <QtTest>

// Every slot calls free functions or MIDIKey directly with no device, registry or thread, so each
// check compares a return value or an out parameter.
class TestMidiCodec : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs raw status and data bytes with the expected decode. The data byte is doubled
    // to 0..255, except that 127 maps to 255 so full scale stays full: 64 gives 128, 1 gives 2,
    // 126 gives 252 and 127 gives 255.
    void decode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("d1");
        QTest::addColumn<int>("d2");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("ccType");
        QTest::newRow("note on 127") << 0x93 << 60 << 127 << true << 3 << 255 << 0x90;
        QTest::newRow("note on 64") << 0x93 << 60 << 64 << true << 3 << 128 << 0x90;
        // A note on with data 0 is still accepted as kind 0x90 with value 0; it is not rewritten
        // into a note off.
        QTest::newRow("note on 0") << 0x93 << 60 << 0 << true << 3 << 0 << 0x90;
        QTest::newRow("note on 1") << 0x90 << 60 << 1 << true << 0 << 2 << 0x90;
        // A note off reports value 0 whatever its velocity (here 100) and keeps its own kind 0x80.
        QTest::newRow("note off") << 0x89 << 60 << 100 << true << 9 << 0 << 0x80;
        QTest::newRow("poly pressure") << 0xA1 << 5 << 10 << true << 1 << 20 << 0xA0;
        QTest::newRow("controller") << 0xBF << 7 << 126 << true << 15 << 252 << 0xB0;
        // Program change, channel pressure, pitch wheel, system messages and a bare data byte are
        // all refused, so the remaining columns of these rows are never read.
        QTest::newRow("program change") << 0xC5 << 0x10 << 0 << false << 0 << 0 << 0;
        QTest::newRow("channel pressure") << 0xD0 << 0x10 << 0 << false << 0 << 0 << 0;
        QTest::newRow("pitch wheel") << 0xE0 << 0x00 << 0x40 << false << 0 << 0 << 0;
        QTest::newRow("clock") << 0xF8 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("data byte") << 0x7F << 0 << 0 << false << 0 << 0 << 0;
    }
    void decode()
    {
        QFETCH(int, status);
        QFETCH(int, d1);
        QFETCH(int, d2);
        QFETCH(bool, accepted);
        ValueChange v;
        // On acceptance, cc must be the first data byte unchanged, while channel comes from the
        // low nibble of the status.
        QCOMPARE(decodeShortMessage(uchar(status), uchar(d1), uchar(d2), &v), accepted);
        if (!accepted)
            return;
        QTEST(int(v.channel), "channel");
        QTEST(int(v.value), "value");
        QTEST(int(v.ccType), "ccType");
        QCOMPARE(int(v.cc), d1);
    }

    void encodeAndRoundTrip()
    {
        // packed has the status in the low byte, then the first and second data bytes. Values are
        // halved back to 7 bits: 200 gives 0x64, 254 and 255 give 0x7F, 1 gives 0. Note kinds
        // follow the value, so kind 0x90 with 0 goes out as 0x83 and kind 0x80 with 10 goes out as
        // note on 0x92.
        struct Row { uint ccType, cc; uchar value; uint channel; quint32 packed; };
        const Row rows[] = {
            {0x90, 60, 255, 3, 0x7F3C93}, {0x90, 60, 0, 3, 0x003C83}, {0xB0, 7, 200, 0, 0x6407B0},
            {0x80, 60, 10, 2, 0x053C92}, {0xB0, 7, 254, 0, 0x7F07B0}, {0xA0, 1, 1, 0, 0x0001A0},
        };
        for (const Row &r : rows)
            QCOMPARE(encodeShortMessage(r.ccType, r.cc, r.value, r.channel).packed(), r.packed);
        // 7-bit data survives decode then encode unchanged.
        for (int data = 0; data < 128; ++data) {
            // Every 7-bit controller value on channel 4 must survive, including 127, which decodes
            // to 255 and must halve back to 127.
            ValueChange v;
            QVERIFY(decodeShortMessage(0xB4, 20, uchar(data), &v));
            const ShortMessage m = encodeShortMessage(v.ccType, v.cc, v.value, v.channel);
            QCOMPARE(int(m.data2), data);
            QCOMPARE(int(m.status), 0xB4);
        }
    }

    void feedback_data()
    {
        // Feedback numbers form one flat space. 0..127 are controllers and 129 up are notes from
        // note 0 (130 is note 1). 257 up are poly pressure (260 is key 3), then 385 is channel
        // pressure, 386 program change and 387 pitch wheel. 128 and 388 are refused.
        QTest::addColumn<uint>("number");
        QTest::addColumn<int>("value");
        QTest::addColumn<uint>("channel");
        QTest::addColumn<bool>("message");
        QTest::addColumn<uint>("packed");
        QTest::addColumn<bool>("hasData2");
        QTest::newRow("cc 7") << 7u << 200 << 1u << true << 0x6407B1u << true;
        QTest::newRow("note 1 on") << 130u << 255 << 2u << true << 0x7F0192u << true;
        QTest::newRow("note 1 off") << 130u << 0 << 2u << true << 0x000182u << true;
        QTest::newRow("poly") << 260u << 100 << 0u << true << 0x3203A0u << true;
        // The single-data-byte kinds pack two bytes and report hasData2 false; pitch also sends
        // one byte, so 255 becomes 0x7F.
        QTest::newRow("channel pressure") << 385u << 254 << 4u << true << 0x7FD4u << false;
        QTest::newRow("program") << 386u << 20 << 4u << true << 0x0AC4u << false;
        QTest::newRow("pitch") << 387u << 255 << 0u << true << 0x7FE0u << false;
        QTest::newRow("128") << 128u << 255 << 0u << false << 0u << false;
        QTest::newRow("388") << 388u << 255 << 0u << false << 0u << false;
        // "Any" channel sends on channel 0: or-ing 16 in would turn a note off
        // into a note on and a pitch wheel into a system exclusive start.
        QTest::newRow("any: note off") << 129u << 0 << 16u << true << 0x000080u << true;
        QTest::newRow("any: pitch") << 387u << 2 << 16u << true << 0x01E0u << false;
        // Channel 200 is treated like 16, so the controller goes out on channel 0.
        QTest::newRow("any: cc") << 1u << 2 << 200u << true << 0x0101B0u << true;
    }
    void feedback()
    {
        QFETCH(uint, number);
        QFETCH(int, value);
        QFETCH(uint, channel);
        QFETCH(bool, message);
        ShortMessage m;
        QCOMPARE(encodeFeedback(number, uchar(value), channel, &m), message);
        if (!message)
            return;
        QTEST(m.packed(), "packed");
        QTEST(m.hasData2, "hasData2");
    }

    void pluginChannelReverse()
    {
        uint number = 0;
        uchar value = 0;
        // This is the inverse of encodeFeedback. A note on, channel 2, note 1, data 127 gives
        // number 130 and value 255, and program 10 gives 386 with the doubled value 20.
        QVERIFY(decodePluginChannel(0x92, 1, 127, &number, &value));
        QCOMPARE(number, 130u);
        QCOMPARE(int(value), 255);
        QVERIFY(decodePluginChannel(0xC0, 10, 0, &number, &value));
        QCOMPARE(number, 386u);
        QCOMPARE(int(value), 20);
        QVERIFY(!decodePluginChannel(0xF8, 0, 0, &number, &value));
        // Every feedback kind comes back to its own number.
        for (uint n : {0u, 64u, 127u, 129u, 200u, 256u, 257u, 384u, 385u, 386u, 387u}) {
            ShortMessage m;
            QVERIFY(encodeFeedback(n, 100, 0, &m));
            QVERIFY(decodePluginChannel(m.status, m.data1, m.data2, &number, &value));
            QCOMPARE(number, n);
        }
    }

    void mtcDecode()
    {
        // 01:02:03 frame 4 at 25 fps.
        const uchar nibbles[8] = {4, 0, 3, 0, 2, 0, 1, 1 << 1};
        // The pieces carry frame, seconds, minutes and hours as low and high nibbles. Here that is
        // 1 h, 2 min, 3 s, frame 4, and rate code 1 in bits 1-2 of piece 7 means 25 fps. So
        // 3600000 + 120000 + 3000 + 4 * 1000 / 25 = 3723160 ms.
        int rate = 0;
        QCOMPARE(decodeMtcNibbles(nibbles, &rate), 3723160ull);
        QCOMPARE(rate, 25);
        // Frames beyond the rate are held at rate - 1; hours bit 4 from piece 7.
        const uchar high[8] = {15, 1, 0, 0, 0, 0, 2, 1 | 6};
        // Nibbles 15 and 1 make frame 31 at 30 fps (rate code 6 >> 1 = 3), so the frame is held at
        // 29. Hours are 2 plus 16 from bit 0 of piece 7, making 18. 29 * 1000 / 30 truncates to
        // 966 ms.
        QCOMPARE(decodeMtcNibbles(high, &rate), (18ull * 3600) * 1000 + 29ull * 1000 / 30);
        QCOMPARE(rate, 30);
        int piece = -1, nibble = -1;
        // The data byte 0x73 holds the piece in its high nibble and the value in its low nibble.
        QVERIFY(isMtcQuarterFrame(0xF1, 0x73F1, &piece, &nibble));
        QCOMPARE(piece, 7);
        QCOMPARE(nibble, 3);
        QVERIFY(!isMtcQuarterFrame(0xF2, 0x73F2));
    }

    void mtcEncodeRoundTrip_data()
    {
        QTest::addColumn<qulonglong>("ms");
        QTest::addColumn<int>("fps");
        QTest::newRow("24") << 3723000ull << 24;
        QTest::newRow("25") << 3723160ull << 25;
        QTest::newRow("30") << 1500ull << 30;
        // Hour 17 has bit 4 set, so the hours-high piece must carry it next to the rate bits.
        QTest::newRow("30 hours") << (17ull * 3600 + 59 * 60 + 58) * 1000 + 900 << 30;
    }
    void mtcEncodeRoundTrip()
    {
        QFETCH(qulonglong, ms);
        QFETCH(int, fps);
        quint32 pieces[8];
        // The eight quarter frames must come back from the parser in piece order 0..7 before their
        // nibbles are decoded together.
        QVERIFY(mtcQuarterFrames(ms, fps, pieces));
        uchar nibbles[8];
        for (int p = 0; p < 8; ++p) {
            int piece = -1, nibble = -1;
            QVERIFY(isMtcQuarterFrame(statusOf(pieces[p]), pieces[p], &piece, &nibble));
            QCOMPARE(piece, p);
            nibbles[p] = uchar(nibble);
        }
        int rate = 0;
        const qulonglong decoded = decodeMtcNibbles(nibbles, &rate);
        QCOMPARE(rate, fps);
        // Decoding gives the start of the frame the time falls in.
        QVERIFY(decoded <= ms);
        // A frame lasts 1000 / fps ms rounded down, so the allowed gap is that plus one ms to
        // cover the rounding.
        QVERIFY(ms - decoded < qulonglong(1000 / fps + 1));
        uchar full[10];
        QVERIFY(mtcFullFrame(ms, fps, full));
        MtcTime t;
        QVERIFY(splitMtcTime(ms, fps, &t));
        // The full frame's hours byte carries the rate code in bits 5 and 6, hence the factor 32.
        QCOMPARE(int(full[5]), t.hours + mtcRateCode(fps) * 32);
        QCOMPARE(int(full[8]), t.frames);
    }

    void mtcGoldenAndRefusals()
    {
        uchar full[10];
        // 1500 ms at 30 fps gives hours byte 0x60 (rate code 3 times 32, hour 0), minutes 0,
        // seconds 1 and frames 0x0f, since 500 ms is frame 15.
        QVERIFY(mtcFullFrame(1500, 30, full));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(full), 10).toHex(' '),
                 QByteArray("f0 7f 7f 01 01 60 00 01 0f f7"));
        quint32 pieces[8];
        // Zero and negative rates are refused by all three builders; splitMtcTime refuses before
        // touching its null out pointer.
        for (int fps : {0, -25}) {
            QVERIFY(!mtcFullFrame(1500, fps, full));
            QVERIFY(!mtcQuarterFrames(1500, fps, pieces));
            QVERIFY(!splitMtcTime(1500, fps, nullptr));
        }
        // 30 * 61 + 5 frames at 30 fps is 1 min 1 s frame 5: frames in the low byte, seconds next,
        // minutes third, rate code 3 from bit 29.
        QCOMPARE(mtcPackedFromFrames30(30 * 61 + 5), quint32(5 | (1 << 8) | (1 << 16) | (3u << 29)));
    }

    void keyTable()
    {
        // The names fall into runs: AT1..FT12 at 1..72, a gap at 73..84, nine buttons at 85,
        // thirty R buttons at 94, U1 at 124, M1..M4 at 125, A1..F20 at 129 and U2..U9 at 249. That
        // is 72 + 9 + 30 + 1 + 4 + 120 + 8 = 244.
        QCOMPARE(MIDIKey::nameCount(), 244);
        // The table rebuilt from its rows.
        QMap<int, QString> expected;
        int k = 1;
        for (QString p : {"AT", "BT", "CT", "DT", "ET", "FT"})
            for (int i = 1; i <= 12; ++i)
                expected[k++] = p + QString::number(i);
        k = 85;
        for (QString p : {"A", "B", "C", "D", "E", "F", "Mode", "Edit", "Attr"})
            expected[k++] = p;
        for (QString s : {"C", "L", "R"})
            for (int i = 1; i <= 10; ++i)
                expected[k++] = "R" + QString::number(i) + s;
        expected[k++] = "U1";
        for (int i = 1; i <= 4; ++i)
            expected[k++] = "M" + QString::number(i);
        for (QString p : {"A", "B", "C", "D", "E", "F"})
            for (int i = 1; i <= 20; ++i)
                expected[k++] = p + QString::number(i);
        for (int i = 2; i <= 9; ++i)
            expected[k++] = "U" + QString::number(i);
        // The range runs past both ends and through the gap, where QMap::value gives an empty
        // QString, so every unmapped key must have an empty name.
        for (int key = -2; key <= 300; ++key)
            QCOMPARE(MIDIKey::name(key), expected.value(key));

        // Gap keys like 78 and non-positive keys are Ignored with group 0. Key 300 has no name and
        // group 0 yet classOf still reports Button.
        struct Spot { int key; const char *name; int group; MIDIKey::Class cls; };
        const Spot spots[] = {
            {1, "AT1", 4, MIDIKey::Analog},   {72, "FT12", 4, MIDIKey::Analog}, {78, "", 0, MIDIKey::Ignored},
            {85, "A", 1, MIDIKey::Button},    {91, "Mode", 16, MIDIKey::Button}, {93, "Attr", 16, MIDIKey::Button},
            {94, "R1C", 2, MIDIKey::Button},  {123, "R10R", 2, MIDIKey::Button}, {124, "U1", 8, MIDIKey::Button},
            {125, "M1", 4, MIDIKey::Analog},  {128, "M4", 4, MIDIKey::Analog},  {129, "A1", 1, MIDIKey::Button},
            {248, "F20", 1, MIDIKey::Button}, {249, "U2", 8, MIDIKey::Button},  {256, "U9", 8, MIDIKey::Button},
            {300, "", 0, MIDIKey::Button},    {0, "", 0, MIDIKey::Ignored},     {-1, "", 0, MIDIKey::Ignored},
        };
        for (const Spot &s : spots) {
            const MIDIKey key(s.key);
            QCOMPARE(key.key(), s.key);
            QCOMPARE(MIDIKey::name(s.key), QString(s.name));
            QCOMPARE(key.group(), s.group);
            QCOMPARE(MIDIKey::classOf(s.key), s.cls);
        }
    }

    void consoleRules()
    {
        // Analog keys are announced only when their value moves from the last one seen, which
        // starts at 0. They are announced as a double of value / 255. Buttons are announced on
        // every message as int 1 for non-zero and 0 for zero.
        MIDIKeyMapper mapper(0.01);
        MIDIKey key;
        QVariant var;
        // cc 1, data 64 (value 128) after nothing: announced as 0.502.
        QVERIFY(mapper.map(1, 128, &key, &var));
        QCOMPARE(key.key(), 1);
        QCOMPARE(var.type(), QVariant::Double);
        QVERIFY(qAbs(var.toDouble() - 128 / 255.0) < 1e-9);
        QVERIFY(!mapper.map(1, 128, &key, &var)); // the same again
        // data 0 first on another cc: no change; then data 1: one step, announced.
        QVERIFY(!mapper.map(2, 0, &key, &var));
        // Value 2 is data 1 doubled, announced as 2 / 255.
        QVERIFY(mapper.map(2, 2, &key, &var));
        // Buttons on every message, 1 or 0.
        QVERIFY(mapper.map(91, 255, &key, &var));
        QCOMPARE(var.type(), QVariant::Int);
        QCOMPARE(var.toInt(), 1);
        QCOMPARE(key.group(), 16);
        QVERIFY(mapper.map(91, 0, &key, &var));
        QCOMPARE(var.toInt(), 0);
        // A repeated 0 on a button is still announced.
        QVERIFY(mapper.map(91, 0, &key, &var));
        // Ignored keys.
        QVERIFY(!mapper.map(78, 255, &key, &var));
        QVERIFY(!mapper.map(0, 255, &key, &var));
        // cc 125 is analog.
        QVERIFY(mapper.map(125, 255, &key, &var));
        QCOMPARE(var.toDouble(), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestMidiCodec)
#include "tst_midicodec.moc"
