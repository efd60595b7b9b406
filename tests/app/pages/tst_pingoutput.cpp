// Reading the ping program's output: the loss figure and the verdict, from
// real Windows (English and Chinese) and Linux iputils outputs.

#include "app/pages/pingoutput.h"

#include <QTextCodec>
#include <QtTest>

using PingOutput::Verdict;

// Feeds captured ping output to the PingOutput helpers and checks what each one returns. The
// helpers cover the first loss percentage in a text, the verdict judge gives for a whole run and a
// local failure phrase, the argument lists for a one-shot probe and a full run, and the kind of an
// iputils line. Transcript rows check the bytes a Transcript passes on as output arrives in
// chunks. They show it replacing each "no answer yet" line with its template filled with the
// sequence number, adding lines for requests the statistics count but no line reported, and
// holding an unfinished line until a newline or finish. Registering Verdict lets it be a data
// column.
Q_DECLARE_METATYPE(PingOutput::Verdict)

namespace {

// Phrases passed to judge as the local wording of an unreachable reply. Some rows pair Linux
// output with the Chinese phrase, showing that a phrase absent from the text changes nothing.
const QString kEnPhrase = QStringLiteral("Destination host unreachable");
const QString kZhPhrase = QStringLiteral("无法访问目标主机");

// Wraps reply lines and statistics in the CRLF header and statistics title of an English Windows
// run, so the rows differ only in the part under test.
QString windowsEnglish(const QString &replies, const QString &stats)
{
    return QStringLiteral("\r\nPinging 127.0.0.1 with 32 bytes of data:\r\n") + replies
           + QStringLiteral("\r\nPing statistics for 127.0.0.1:\r\n") + stats;
}

// Four answered replies, four timeouts and the round-trip block, reused by the English Windows
// rows.
const QString kWinEnReply = QStringLiteral(
    "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"
    "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"
    "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"
    "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n");
const QString kWinEnTimeout = QStringLiteral(
    "Request timed out.\r\nRequest timed out.\r\nRequest timed out.\r\nRequest timed out.\r\n");
const QString kWinEnRtt = QStringLiteral(
    "Approximate round trip times in milli-seconds:\r\n"
    "    Minimum = 0ms, Maximum = 0ms, Average = 0ms\r\n");

// The same frame for a Chinese Windows run; the text is UTF-16 in a QString, so the characters
// need no encoding step.
QString windowsChinese(const QString &replies, const QString &stats)
{
    return QStringLiteral("\r\n正在 Ping 127.0.0.2 具有 32 字节的数据:\r\n") + replies
           + QStringLiteral("\r\n127.0.0.2 的 Ping 统计信息:\r\n") + stats;
}

// Linux frame: lines end in LF alone, and the statistics title starts with "---".
QString linuxOutput(const QString &replies, const QString &stats)
{
    return QStringLiteral("PING 127.0.0.2 (127.0.0.2) 56(84) bytes of data.\n") + replies
           + QStringLiteral("\n--- 127.0.0.2 ping statistics ---\n") + stats;
}

} // namespace

class TestPingOutput : public QObject
{
    Q_OBJECT
private slots:
    void lossPercent_data();
    void lossPercent();
    void verdict_data();
    void verdict();
    void commandLines();
    void lineKinds_data();
    void lineKinds();
    void transcript_data();
    void transcript();
    void transcriptBoundsAnEndlessLine();
};

// The first percent sign decides: the digits right before it give the loss, and a text without any
// percent sign gives -1.
void TestPingOutput::lossPercent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("loss");

    QTest::newRow("windows en 0") << QStringLiteral("Lost = 0 (0% loss),") << 0;
    QTest::newRow("windows en 25") << QStringLiteral("Lost = 1 (25% loss),") << 25;
    QTest::newRow("windows en 100") << QStringLiteral("Lost = 4 (100% loss),") << 100;
    QTest::newRow("windows zh 100") << QStringLiteral("丢失 = 4 (100% 丢失)，") << 100;
    QTest::newRow("linux 100, no parenthesis")
        << QStringLiteral("4 packets transmitted, 0 received, 100% packet loss, time 3060ms") << 100;
    QTest::newRow("linux 50 with errors")
        << QStringLiteral("4 packets transmitted, 2 received, +2 errors, 50% packet loss") << 50;
    // 100 stands before the first % and wins over the later 0%, which is never read.
    QTest::newRow("first percent counts")
        << QStringLiteral("(100% loss) later 0% elsewhere") << 100;
    // A % with no digits before it reads as 0, not -1, so even a bare sign counts as a loss
    // figure.
    QTest::newRow("percent without digits") << QStringLiteral("loss: %") << 0;
    QTest::newRow("no percent") << QStringLiteral("Reply from 127.0.0.1: bytes=32") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestPingOutput::lossPercent()
{
    QFETCH(QString, text);
    QFETCH(int, loss);
    QCOMPARE(PingOutput::lossPercent(text), loss);
}

// The rows expect Failed when the loss is 100%, or when the phrase appears even with 0% loss. They
// expect Success for any smaller loss without the phrase, and None when the text holds no loss
// figure at all.
void TestPingOutput::verdict_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<Verdict>("verdict");

    QTest::newRow("windows en all answered")
        << windowsEnglish(kWinEnReply, QStringLiteral("    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\r\n") + kWinEnRtt)
        << kEnPhrase << Verdict::Success;
    QTest::newRow("windows en one lost")
        << windowsEnglish(QStringLiteral("Request timed out.\r\n"
                                         "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"),
                          QStringLiteral("    Packets: Sent = 4, Received = 3, Lost = 1 (25% loss),\r\n") + kWinEnRtt)
        << kEnPhrase << Verdict::Success;
    QTest::newRow("windows en all lost")
        << windowsEnglish(kWinEnTimeout, QStringLiteral("    Packets: Sent = 4, Received = 0, Lost = 4 (100% loss),\r\n"))
        << kEnPhrase << Verdict::Failed;
    QTest::newRow("windows en unreachable with 0% loss")
        << windowsEnglish(QStringLiteral("Reply from 127.0.0.9: Destination host unreachable.\r\n"
                                         "Reply from 127.0.0.9: Destination host unreachable.\r\n"),
                          QStringLiteral("    Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),\r\n"))
        << kEnPhrase << Verdict::Failed;
    QTest::newRow("windows zh all answered")
        << windowsChinese(QStringLiteral("来自 127.0.0.2 的回复: 字节=32 时间<1ms TTL=128\r\n"),
                          QStringLiteral("    数据包: 已发送 = 4，已接收 = 4，丢失 = 0 (0% 丢失)，\r\n"))
        << kZhPhrase << Verdict::Success;
    QTest::newRow("windows zh all lost")
        << windowsChinese(QStringLiteral("请求超时。\r\n请求超时。\r\n"),
                          QStringLiteral("    数据包: 已发送 = 4，已接收 = 0，丢失 = 4 (100% 丢失)，\r\n"))
        << kZhPhrase << Verdict::Failed;
    QTest::newRow("windows zh unreachable with 0% loss")
        << windowsChinese(QStringLiteral("来自 127.0.0.9 的回复: 无法访问目标主机。\r\n"),
                          QStringLiteral("    数据包: 已发送 = 4，已接收 = 4，丢失 = 0 (0% 丢失)，\r\n"))
        << kZhPhrase << Verdict::Failed;
    QTest::newRow("linux all answered")
        << linuxOutput(QStringLiteral("64 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=0.040 ms\n"),
                 QStringLiteral("4 packets transmitted, 4 received, 0% packet loss, time 3062ms\n"
                                "rtt min/avg/max/mdev = 0.032/0.041/0.049/0.006 ms\n"))
        << kEnPhrase << Verdict::Success;
    // Half the requests lost is still Success: only a full 100% fails on loss alone.
    QTest::newRow("linux half lost")
        << linuxOutput(QString(), QStringLiteral("4 packets transmitted, 2 received, 50% packet loss, time 3009ms\n"))
        << kZhPhrase << Verdict::Success;
    QTest::newRow("linux all lost")
        << linuxOutput(QString(), QStringLiteral("4 packets transmitted, 0 received, 100% packet loss, time 3071ms\n"))
        << kZhPhrase << Verdict::Failed;
    // The output says "Host Unreachable" in a different case from kEnPhrase, and with only 75%
    // loss the row still expects Failed, so the phrase is matched regardless of case.
    QTest::newRow("linux unreachable, other case, not all lost")
        << linuxOutput(QStringLiteral("From 127.0.0.9 icmp_seq=1 Destination Host Unreachable\n"
                                "64 bytes from 127.0.0.9: icmp_seq=2 ttl=64 time=0.051 ms\n"),
                 QStringLiteral("4 packets transmitted, 1 received, +3 errors, 75% packet loss, time 3050ms\n"))
        << kEnPhrase << Verdict::Failed;
    // "56(84)" has no percent sign, so no loss figure is found and the verdict is None despite a
    // reply.
    QTest::newRow("replies only, no statistics")
        << QStringLiteral("PING 127.0.0.2 (127.0.0.2) 56(84) bytes of data.\n"
                          "64 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=0.040 ms\n")
        << kEnPhrase << Verdict::None;
    QTest::newRow("usage text")
        << QStringLiteral("Usage\n  ping [options] <destination>\n") << kEnPhrase << Verdict::None;
    QTest::newRow("nothing") << QString() << kEnPhrase << Verdict::None;
}

void TestPingOutput::verdict()
{
    QFETCH(QString, output);
    QFETCH(QString, phrase);
    QFETCH(Verdict, verdict);
    QCOMPARE(PingOutput::judge(output, phrase), verdict);
}

void TestPingOutput::commandLines()
{
    // Argument lists, the address a single argument: nothing in it is read
    // as an option or split.
    const QString address = QStringLiteral("127.0.0.1");
    const QStringList probe = PingOutput::probeArguments(address);
    const QStringList run = PingOutput::runArguments(address);
    QCOMPARE(PingOutput::program(), QStringLiteral("ping"));
#ifdef Q_OS_WIN
    // On Windows, -n sets the count and -i the TTL; the full run passes only the address and so
    // keeps ping's own default count.
    QCOMPARE(probe, QStringList({address, "-n", "1", "-i", "2"}));
    QCOMPARE(run, QStringList({address}));
#else
    // iputils: -c is the count, -t the TTL, -W the seconds to wait for a reply, so the probe sends
    // one request and waits two seconds.
    QCOMPARE(probe, QStringList({"-c", "1", "-t", "2", "-W", "2", address}));
    // A count is a must: Linux ping runs forever without one.
    // -O: a request left unanswered is reported when the next one goes out.
    QCOMPARE(run, QStringList({"-O", "-W", "4", "-c", "4", address}));
#endif
}

// Lines of iputils ping: the unanswered report, the sequence of a reply or
// error, the statistics.
void TestPingOutput::lineKinds_data()
{
    // -1 in a column means that helper does not recognise its kind in the line. An unanswered line
    // counts only when the number ends the line; with text after it, the same line reads as
    // answered sequence 3. A leading timestamp from -D is skipped.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("transmitted");
    QTest::addColumn<bool>("header");

    QTest::newRow("no answer") << "no answer yet for icmp_seq=3" << 3 << -1 << -1 << false;
    QTest::newRow("no answer, timestamped (-D)")
        << "[1765576712.123456] no answer yet for icmp_seq=12" << 12 << -1 << -1 << false;
    QTest::newRow("no answer, more after it") << "no answer yet for icmp_seq=3 x" << -1 << 3 << -1 << false;
    QTest::newRow("reply") << "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.040 ms" << -1 << 2 << -1 << false;
    QTest::newRow("unreachable")
        << "From 192.168.1.5 icmp_seq=4 Destination Host Unreachable" << -1 << 4 << -1 << false;
    QTest::newRow("statistics header") << "--- 10.99.99.9 ping statistics ---" << -1 << -1 << -1 << true;
    QTest::newRow("statistics")
        << "4 packets transmitted, 0 received, 100% packet loss, time 3078ms" << -1 << -1 << 4 << false;
    QTest::newRow("windows timeout") << "Request timed out." << -1 << -1 << -1 << false;
    // Eleven digits do not fit an int, so every helper returns -1 rather than a wrapped number.
    QTest::newRow("sequence too long") << "no answer yet for icmp_seq=12345678901" << -1 << -1 << -1 << false;
    QTest::newRow("empty") << "" << -1 << -1 << -1 << false;
}

void TestPingOutput::lineKinds()
{
    QFETCH(QString, line);
    QFETCH(int, unanswered);
    QFETCH(int, answered);
    QFETCH(int, transmitted);
    QFETCH(bool, header);
    QCOMPARE(PingOutput::unansweredSequence(line), unanswered);
    QCOMPARE(PingOutput::answeredSequence(line), answered);
    QCOMPARE(PingOutput::transmittedCount(line), transmitted);
    QCOMPARE(PingOutput::isStatisticsHeader(line), header);
}

// Each row lists the chunks given to add and what each add call, then finish, returns; the
// expected list is one entry longer than the chunks.
void TestPingOutput::transcript_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("shown"); // what each add, then finish, gives

    // Captured from iputils ping -O -W 4 -c 4 for an address that does not
    // answer (routed into the loopback device of a network namespace).
    const QByteArray head = "PING 10.99.99.9 (10.99.99.9) 56(84) bytes of data.\n";
    const QByteArray stats = "\n--- 10.99.99.9 ping statistics ---\n"
                             "4 packets transmitted, 0 received, 100% packet loss, time 3078ms\n\n";
    // Sequences 1 to 3 come out as T1 to T3 as they happen. The statistics say 4 were transmitted
    // but only 3 were reported, so that chunk comes back with T4 first, ahead of the blank line
    // before the header, and the final blank line comes only from finish.
    QTest::newRow("no answer, as it happens")
        << QList<QByteArray>{head, "no answer yet for icmp_seq=1\n", "no answer yet for icmp_seq=2\n",
                             "no answer yet for icmp_seq=3\n", stats}
        << QList<QByteArray>{head, "T1\n", "T2\n", "T3\n",
                             "T4\n\n--- 10.99.99.9 ping statistics ---\n"
                             "4 packets transmitted, 0 received, 100% packet loss, time 3078ms\n",
                             "\n"};
    // A line cut between reads is kept until its newline arrives: the first add returns only the
    // head, and the partial text follows once completed.
    QTest::newRow("line split between reads")
        << QList<QByteArray>{head + "no answer yet for icm", "p_seq=1\nno answer", " yet for icmp_seq=2\n"}
        << QList<QByteArray>{head, "T1\n", "T2\n", QByteArray()};
    // Replies 1 and 2 pass unchanged, 3 becomes T3, and 4 is counted but never reported, so it is
    // added as T4 before the statistics.
    QTest::newRow("last request lost after answers")
        << QList<QByteArray>{"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.04 ms\n"
                             "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.04 ms\n"
                             "no answer yet for icmp_seq=3\n",
                             "\n--- 127.0.0.1 ping statistics ---\n4 packets transmitted, 2 received, 50% packet loss\n"}
        << QList<QByteArray>{"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.04 ms\n"
                             "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.04 ms\n"
                             "T3\n",
                             "T4\n\n--- 127.0.0.1 ping statistics ---\n4 packets transmitted, 2 received, 50% packet loss\n",
                             QByteArray()};
    QTest::newRow("all answered: unchanged")
        << QList<QByteArray>{"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.04 ms\n",
                             "\n--- 127.0.0.1 ping statistics ---\n1 packets transmitted, 1 received, 0% packet loss\n"}
        << QList<QByteArray>{"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.04 ms\n",
                             "\n--- 127.0.0.1 ping statistics ---\n1 packets transmitted, 1 received, 0% packet loss\n",
                             QByteArray()};
    // The unreachable reply carries icmp_seq=1, so with 1 transmitted no T line is added even
    // though 0 were received.
    QTest::newRow("unreachable counts as answered")
        << QList<QByteArray>{"From 10.0.0.1 icmp_seq=1 Destination Host Unreachable\n"
                             "--- 10.0.0.9 ping statistics ---\n1 packets transmitted, 0 received, +1 errors, 100% packet loss\n"}
        << QList<QByteArray>{"From 10.0.0.1 icmp_seq=1 Destination Host Unreachable\n"
                             "--- 10.0.0.9 ping statistics ---\n1 packets transmitted, 0 received, +1 errors, 100% packet loss\n",
                             QByteArray()};
    // Windows output passes unchanged, also a Chinese one cut inside a
    // character; its unfinished last line comes at the end.
    const QByteArray windows = QString::fromUtf8("\r\n正在 Ping 10.0.0.9 具有 32 字节的数据:\r\n请求超时。\r\n"
                                                 "10.0.0.9 的 Ping 统计信息:\r\n    数据包: 已发送 = 1").toUtf8();
    // cut lies one byte into the UTF-8 bytes of 超, so the first chunk ends inside a multibyte
    // character and its add returns only the lines it completed.
    const int cut = windows.indexOf(QString::fromUtf8("超").toUtf8()) + 1;
    QTest::newRow("windows, cut inside a character")
        << QList<QByteArray>{windows.left(cut), windows.mid(cut)}
        << QList<QByteArray>{QString::fromUtf8("\r\n正在 Ping 10.0.0.9 具有 32 字节的数据:\r\n").toUtf8(),
                             QString::fromUtf8("请求超时。\r\n10.0.0.9 的 Ping 统计信息:\r\n").toUtf8(),
                             QString::fromUtf8("    数据包: 已发送 = 1").toUtf8()};
    // A header with no count after it is held back, then given out unchanged by finish with no T
    // line added.
    QTest::newRow("header at the end, no count")
        << QList<QByteArray>{"no answer yet for icmp_seq=1\n--- 10.0.0.9 ping statistics ---\n"}
        << QList<QByteArray>{"T1\n", "--- 10.0.0.9 ping statistics ---\n"};
}

void TestPingOutput::transcript()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, shown);
    // The rows are UTF-8 bytes; fixing the locale codec to UTF-8 keeps the run independent of the
    // machine's locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // %1 takes the sequence number, so sequence 3 is shown as "T3".
    PingOutput::Transcript transcript(QStringLiteral("T%1"));
    QList<QByteArray> given;
    for (const QByteArray &chunk : chunks)
        given << transcript.add(chunk);
    given << transcript.finish();
    QCOMPARE(given, shown);
}

void TestPingOutput::transcriptBoundsAnEndlessLine()
{
    // Output that never ends a line is passed on in pieces, not kept whole.
    PingOutput::Transcript transcript(QStringLiteral("T%1"));
    const QByteArray piece(1000, 'x');
    int given = 0;
    // 100 pieces of 1000 bytes with no newline: after the adds at most 5000 bytes may still be
    // held back. Finish must return exactly the rest, so the total is 100000 with nothing dropped
    // or repeated.
    for (int i = 0; i < 100; ++i)
        given += transcript.add(piece).size();
    QVERIFY(given >= 100 * 1000 - 5000);
    given += transcript.finish().size();
    QCOMPARE(given, 100 * 1000);
}

QTEST_GUILESS_MAIN(TestPingOutput)
#include "tst_pingoutput.moc"
