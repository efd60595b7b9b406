// The network test page run end to end: a fake "ping" first on the search
// path prints recorded outputs; the real ping is only ever sent to 127.0.0.1.

#include "app/pages/decodepingipwidget.h"
#include "app/widgets/luipaddredit.h"
#include "boxrecorder.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCodec>
#include <QToolButton>
#include <QtTest>

namespace {

// Written into the temporary folder as "ping", first on PATH. It appends each call's argument line
// to calls.log. A call starting "-c 1" exits 0 at once, or, while probe_hold exists, waits until
// release appears or 1200 × 0.05 s = 60 s pass. Any other call prints part1, then, if part2
// exists, waits for release (when hold exists, with the same 60 s cap) or for the seconds in gap
// (0.4 by default), and then prints part2.
const char kFakePing[] =
    "#!/bin/sh\n"
    "d=\"$FAKE_PING_DIR\"\n"
    "echo \"$*\" >> \"$d/calls.log\"\n"
    "if [ \"$1\" = \"-c\" ] && [ \"$2\" = \"1\" ]; then\n"
    "  if [ -f \"$d/probe_hold\" ]; then\n"
    "    n=0\n"
    "    while [ ! -f \"$d/release\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
    "  fi\n"
    "  exit 0\n"
    "fi\n"
    "[ -f \"$d/part1\" ] && cat \"$d/part1\"\n"
    "if [ -f \"$d/part2\" ]; then\n"
    "  if [ -f \"$d/hold\" ]; then\n"
    "    n=0\n"
    "    while [ ! -f \"$d/release\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
    "  else\n"
    "    sleep \"$(cat \"$d/gap\" 2>/dev/null || echo 0.4)\"\n"
    "  fi\n"
    "  cat \"$d/part2\"\n"
    "fi\n"
    "exit 0\n";

// kOk, kFailed and kIncomplete are the exact texts expected in the page's message boxes, compared
// whole.
const QString kOk = QStringLiteral("网络测试成功!");
const QString kFailed = QStringLiteral("网络测试失败!");
const QString kIncomplete = QStringLiteral("请输入完整的IP地址");
// The argument line the script logs for the run whose output the page shows.
const QString kRunArgs = QStringLiteral("-O -W 4 -c 4 127.0.0.1");

// The line the page is expected to show for each unanswered request, numbered by its icmp_seq.
QString timeoutLine(int sequence)
{
    return QStringLiteral("请求超时 (icmp_seq=%1)。").arg(sequence);
}

} // namespace

// init runs before every test and deletes the control files and the log, so each test starts with
// no holds, no output and no recorded calls.
class TestDecodePingIPWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void verdictFromOutput_data();
    void verdictFromOutput();
    void secondPressWhileProbing();
    void keypadEnterStartsReturnDoesNot();
    void incompleteAddressRunsNothing_data();
    void incompleteAddressRunsNothing();
    void unansweredRequestsShowAsTheyHappen();
    void stopEndsRunWithoutVerdict();
    void clearEmptiesOutput();
    void realPingToLoopback();

private:
    void writeFile(const QString &name, const QByteArray &content);
    QStringList calls() const;
    static void setAddress(DecodePingIPWidget &page, const QString &address);
    static bool idle(DecodePingIPWidget &page);

    // Holds the script, its control files and calls.log; its path is put both at the head of PATH
    // and in FAKE_PING_DIR.
    QTemporaryDir m_dir;
    QByteArray m_originalPath;
};

void TestDecodePingIPWidget::initTestCase()
{
    // The page decodes ping output in the local encoding; make that UTF-8
    // whatever locale the test runs under.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QVERIFY(m_dir.isValid());
    // Owner read, write and execute only, which is enough for the test process to run the script
    // as a program.
    writeFile(QStringLiteral("ping"), kFakePing);
    QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("ping")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_originalPath = qgetenv("PATH");
    // Joined with ':' ahead of the old PATH, so a process searching for "ping" finds the script
    // before any system ping.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_originalPath);
    // Tells the script where to write calls.log and where to look for part1, part2, gap, hold,
    // probe_hold and release.
    qputenv("FAKE_PING_DIR", QFile::encodeName(m_dir.path()));
}

void TestDecodePingIPWidget::cleanupTestCase()
{
    qputenv("PATH", m_originalPath);
}

void TestDecodePingIPWidget::init()
{
    // Removing a file that does not exist only returns false, and that is ignored. Deleting
    // "release" here also keeps one test's release from ending the next test's hold.
    for (const char *name : {"calls.log", "part1", "part2", "probe_hold", "gap", "hold", "release"})
        QFile::remove(m_dir.filePath(QString::fromLatin1(name)));
}

void TestDecodePingIPWidget::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QStringList TestDecodePingIPWidget::calls() const
{
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The run and the probe are separate ping calls and may log in either order, so the lines are
    // sorted before they are compared. An empty list means ping was never started.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

void TestDecodePingIPWidget::setAddress(DecodePingIPWidget &page, const QString &address)
{
    auto *edit = page.findChild<LuIpAddrEdit *>(QStringLiteral("lineEdit_IP"));
    QVERIFY(edit);
    edit->setText(address);
    // Reading the text back confirms the address edit accepted the whole address.
    QCOMPARE(edit->text(), address);
}

bool TestDecodePingIPWidget::idle(DecodePingIPWidget &page)
{
    // Both must hold: in secondPressWhileProbing the thread is still running after pProcess has
    // ended, while the probe call waits.
    return !page.pingThread()->isRunning()
           && page.pingThread()->pProcess->state() == QProcess::NotRunning;
}

void TestDecodePingIPWidget::verdictFromOutput_data()
{
    // part1 is printed at once and part2, when not empty, after the default 0.4 s gap. box is the
    // verdict text expected.
    QTest::addColumn<QByteArray>("part1");
    QTest::addColumn<QByteArray>("part2");
    QTest::addColumn<QString>("box"); // empty: no box expected

    const QByteArray winReplies =
        "\r\nPinging 127.0.0.1 with 32 bytes of data:\r\n"
        "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n";
    QTest::newRow("windows en, answered")
        << winReplies
        << QByteArray("\r\nPing statistics for 127.0.0.1:\r\n"
                      "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\r\n")
        << kOk;
    QTest::newRow("windows en, all lost")
        << QByteArray("\r\nPinging 127.0.0.1 with 32 bytes of data:\r\nRequest timed out.\r\n")
        << QByteArray("\r\nPing statistics for 127.0.0.1:\r\n"
                      "    Packets: Sent = 4, Received = 0, Lost = 4 (100% loss),\r\n")
        << kFailed;
    // The statistics line arrives in two reads, cut inside the figure.
    QTest::newRow("statistics split inside the figure")
        << QByteArray("\r\nPing statistics for 127.0.0.1:\r\n"
                      "    Packets: Sent = 4, Received = 0, Lost = 4 (10")
        << QByteArray("0% loss),\r\n")
        << kFailed;
    // The counts say no packet was lost, but the replies report the target host unreachable, and
    // kFailed is still expected.
    QTest::newRow("windows zh, unreachable")
        << QString::fromUtf8("\r\n正在 Ping 127.0.0.1 具有 32 字节的数据:\r\n"
                             "来自 127.0.0.1 的回复: 无法访问目标主机。\r\n").toUtf8()
        << QString::fromUtf8("\r\n127.0.0.1 的 Ping 统计信息:\r\n"
                             "    数据包: 已发送 = 4，已接收 = 4，丢失 = 0 (0% 丢失)，\r\n").toUtf8()
        << kFailed;
    QTest::newRow("linux, all lost")
        << QByteArray("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n")
        << QByteArray("\n--- 127.0.0.1 ping statistics ---\n"
                      "4 packets transmitted, 0 received, 100% packet loss, time 3071ms\n")
        << kFailed;
    QTest::newRow("linux, answered")
        << QByteArray("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
                      "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.040 ms\n")
        << QByteArray("\n--- 127.0.0.1 ping statistics ---\n"
                      "4 packets transmitted, 4 received, 0% packet loss, time 3062ms\n")
        << kOk;
    // part2 is empty, so the script prints only part1. The markup line checks that output is shown
    // as literal text.
    QTest::newRow("no statistics")
        << QByteArray("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n<b>not markup</b>\n")
        << QByteArray() << QString();
}

void TestDecodePingIPWidget::verdictFromOutput()
{
    QFETCH(QByteArray, part1);
    QFETCH(QByteArray, part2);
    QFETCH(QString, box);

    writeFile(QStringLiteral("part1"), part1);
    // No part2 file means the script ends right after part1, without any wait.
    if (!part2.isEmpty())
        writeFile(QStringLiteral("part2"), part2);

    DecodePingIPWidget page;
    page.show();
    setAddress(page, QStringLiteral("127.0.0.1"));
    // Created after the address is set and before the click, so it answers every box the run
    // opens.
    BoxRecorder boxes;
    QSignalSpy runs(page.pingThread()->pProcess, &QProcess::started);
    page.findChild<QToolButton *>(QStringLiteral("toolButton"))->click();

    // One start of pProcess and an idle page mean the whole test has finished. The extra 300 ms
    // lets a box that opens after that point be seen and answered by the recorder's 10 ms poll.
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 1 && idle(page), 10000);
    QTest::qWait(300);

    // One box per test, or none when the output holds no statistics.
    if (box.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(boxes.texts(), QStringList{box});
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("提示"));
        QVERIFY(boxes.boxes.first().hasParent);
    }

    // Both commands ran from the search path, as argument lists.
    // (calls() is sorted.)
    QCOMPARE(calls(), QStringList({kRunArgs, QStringLiteral("-c 1 -t 2 -W 2 127.0.0.1")}));

    // Everything the ping wrote is shown, as plain text.
    const QString shown = page.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
    const QString firstLine = QString::fromUtf8(part1).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    QVERIFY2(shown.contains(firstLine), qPrintable(shown));
    if (!part2.isEmpty()) {
        // section(-1) takes the last line, for example "Packets: Sent = 4, Received = 4, Lost = 0
        // (0% loss)," in the first row.
        const QString lastLine = QString::fromUtf8(part2).trimmed().section(QLatin1Char('\n'), -1).trimmed();
        QVERIFY2(shown.contains(lastLine), qPrintable(shown));
    } else {
        // The tags show up in the plain text only if the browser received them as text and not as
        // HTML.
        QVERIFY(shown.contains(QStringLiteral("<b>not markup</b>")));
    }
}

// part1 alone holds a statistics line with no loss, so the shown run ends at once with kOk, while
// probe_hold keeps the "-c 1" call waiting.
void TestDecodePingIPWidget::secondPressWhileProbing()
{
    // The probe is held until the test releases it.
    writeFile(QStringLiteral("probe_hold"), "");
    writeFile(QStringLiteral("part1"), "4 packets transmitted, 4 received, 0% packet loss\n");

    DecodePingIPWidget page;
    setAddress(page, QStringLiteral("127.0.0.1"));
    BoxRecorder boxes;
    QSignalSpy runs(page.pingThread()->pProcess, &QProcess::started);
    auto *test = page.findChild<QToolButton *>(QStringLiteral("toolButton"));
    test->click();
    // The button is disabled at once by the click.
    QVERIFY(!test->isEnabled());
    // The shown ping ends first; the test goes on while the probe runs.
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 1
                                 && page.pingThread()->pProcess->state() == QProcess::NotRunning,
                             10000);
    QTRY_COMPARE(boxes.texts(), QStringList{kOk});
    QVERIFY(page.pingThread()->isRunning());
    QVERIFY(!test->isEnabled());
    test->click(); // still probing: ignored
    page.OnPingClicked(); // as keypad Enter does: ignored too
    QTest::qWait(100);
    // Neither the second click nor the direct OnPingClicked call started pProcess again.
    QCOMPARE(runs.size(), 1);

    // Creating release ends the probe's wait loop, and the test can then finish.
    writeFile(QStringLiteral("release"), "");
    QTRY_VERIFY_WITH_TIMEOUT(idle(page), 10000);
    QTRY_VERIFY(test->isEnabled());
    QTest::qWait(200);
    // Two calls, one run and one probe, and no second box after the probe ends.
    QCOMPARE(calls().size(), 2);
    QCOMPARE(boxes.texts(), QStringList{kOk});

    // Once the test has ended, a press starts the next one.
    test->click();
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 2 && idle(page), 10000);
    // The second test logs a run and a probe of its own, taking the total from 2 to 4.
    QCOMPARE(calls().size(), 4);
    QTRY_COMPARE(boxes.count(), 2);
}

void TestDecodePingIPWidget::keypadEnterStartsReturnDoesNot()
{
    writeFile(QStringLiteral("part1"), "4 packets transmitted, 4 received, 0% packet loss\n");
    DecodePingIPWidget page;
    page.show();
    setAddress(page, QStringLiteral("127.0.0.1"));
    BoxRecorder boxes;
    QSignalSpy runs(page.pingThread()->pProcess, &QProcess::started);
    auto *edit = page.findChild<LuIpAddrEdit *>(QStringLiteral("lineEdit_IP"));
    LuIpPartLineEdit *lastPart = edit->parts().last();

    // Return on the last octet field starts nothing: after 400 ms no ping has been logged and the
    // page is idle.
    QTest::keyClick(lastPart, Qt::Key_Return);
    QTest::qWait(400);
    QVERIFY(calls().isEmpty());
    QVERIFY(idle(page));

    // Key_Enter with KeypadModifier is the keypad Enter, and it starts a full run and probe.
    QTest::keyClick(lastPart, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 1 && idle(page), 10000);
    QCOMPARE(calls().size(), 2);
    QTRY_COMPARE(boxes.texts(), QStringList{kOk});
    // The address field keeps its text: the key was not taken from it.
    QCOMPARE(edit->text(), QStringLiteral("127.0.0.1"));
}

void TestDecodePingIPWidget::incompleteAddressRunsNothing_data()
{
    // One string per octet field, set straight into that part of the address edit.
    QTest::addColumn<QStringList>("octets");
    QTest::newRow("third octet empty") << QStringList({"127", "0", "", "1"});
    QTest::newRow("nothing typed") << QStringList({"", "", "", ""});
}

void TestDecodePingIPWidget::incompleteAddressRunsNothing()
{
    QFETCH(QStringList, octets);
    DecodePingIPWidget page;
    auto *edit = page.findChild<LuIpAddrEdit *>(QStringLiteral("lineEdit_IP"));
    for (int i = 0; i < 4; ++i)
        edit->parts().at(i)->setText(octets.at(i));
    // With any octet missing, the edit's text is empty, and that empty text is what the page sees
    // when the button is pressed.
    QVERIFY(edit->text().isEmpty());
    BoxRecorder boxes;
    auto *test = page.findChild<QToolButton *>(QStringLiteral("toolButton"));
    test->click();
    // The operator is told, and nothing runs.
    QTRY_COMPARE(boxes.texts(), QStringList{kIncomplete});
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("提示"));
    QVERIFY(boxes.boxes.first().hasParent);
    // After 300 ms nothing is logged, the thread is not running and the button is still enabled.
    QTest::qWait(300);
    QVERIFY(calls().isEmpty());
    QVERIFY(!page.pingThread()->isRunning());
    QVERIFY(test->isEnabled());
}

void TestDecodePingIPWidget::unansweredRequestsShowAsTheyHappen()
{
    // iputils ping -O for a host that does not answer (captured in a network
    // namespace routing the address into the loopback device). The fake
    // holds the rest of its output until the test releases it.
    writeFile(QStringLiteral("part1"), "PING 10.99.99.9 (10.99.99.9) 56(84) bytes of data.\n"
                                       "no answer yet for icmp_seq=1\n");
    // part2 is not printed until release is written, because hold exists.
    writeFile(QStringLiteral("part2"), "no answer yet for icmp_seq=2\n"
                                       "no answer yet for icmp_seq=3\n"
                                       "\n"
                                       "--- 10.99.99.9 ping statistics ---\n"
                                       "4 packets transmitted, 0 received, 100% packet loss, time 3078ms\n"
                                       "\n");
    writeFile(QStringLiteral("hold"), "");

    DecodePingIPWidget page;
    page.show();
    setAddress(page, QStringLiteral("127.0.0.1"));
    BoxRecorder boxes;
    QSignalSpy runs(page.pingThread()->pProcess, &QProcess::started);
    auto *test = page.findChild<QToolButton *>(QStringLiteral("toolButton"));
    auto *browser = page.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    test->click();
    QVERIFY(!test->isEnabled());

    // The first lost request is shown while the ping still runs.
    QTRY_VERIFY_WITH_TIMEOUT(browser->toPlainText().contains(timeoutLine(1)), 10000);
    // The process is still running, so the line was shown as it arrived and not only once the run
    // ended.
    QVERIFY(page.pingThread()->pProcess->state() != QProcess::NotRunning);
    QVERIFY(!browser->toPlainText().contains(QStringLiteral("no answer yet")));
    QVERIFY(!test->isEnabled());
    QCOMPARE(boxes.count(), 0);

    // A press of keypad Enter meanwhile starts nothing.
    QTest::keyClick(page.findChild<LuIpAddrEdit *>(QStringLiteral("lineEdit_IP"))->parts().last(),
                    Qt::Key_Enter, Qt::KeypadModifier);

    writeFile(QStringLiteral("release"), "");
    // runs.size() still being 1 here shows that the keypad Enter pressed during the run started
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 1 && idle(page), 10000);
    QTRY_COMPARE(boxes.texts(), QStringList{kFailed});
    QVERIFY(test->isEnabled());
    QCOMPARE(calls().size(), 2);

    // Every request has its line, in order, the last one (which ping never
    // reports) before the statistics.
    const QString shown = browser->toPlainText();
    // Each search starts where the previous line was found, and found >= at also fails on -1. The
    // output has lines for requests 1 to 3 only, so request 4's line must come from the page,
    // placed before the statistics.
    int at = 0;
    for (int sequence = 1; sequence <= 4; ++sequence) {
        const int found = shown.indexOf(timeoutLine(sequence), at);
        QVERIFY2(found >= at, qPrintable(shown));
        at = found;
    }
    QVERIFY2(shown.indexOf(QStringLiteral("ping statistics")) > at, qPrintable(shown));
    // Exactly four, so no request is shown twice.
    QCOMPARE(shown.count(QStringLiteral("请求超时")), 4);
}

// gap is 20 s, so part2's loss line would come only after that wait. Pressing toolButton_2 must
// end the run early, with no verdict box, because the loss line never arrives.
void TestDecodePingIPWidget::stopEndsRunWithoutVerdict()
{
    writeFile(QStringLiteral("part1"), "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\n");
    writeFile(QStringLiteral("gap"), "20");
    writeFile(QStringLiteral("part2"), "Lost = 4 (100% loss),\n");

    DecodePingIPWidget page;
    setAddress(page, QStringLiteral("127.0.0.1"));
    BoxRecorder boxes;
    page.findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    auto *browser = page.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QTRY_VERIFY_WITH_TIMEOUT(browser->toPlainText().contains(QStringLiteral("Reply from")), 5000);

    QElapsedTimer clock;
    clock.start();
    page.findChild<QToolButton *>(QStringLiteral("toolButton_2"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(page), 5000);
    // Well under the 20 s gap, so the run was ended rather than waited out.
    QVERIFY(clock.elapsed() < 5000);
    QTest::qWait(300);
    QCOMPARE(boxes.count(), 0);
}

void TestDecodePingIPWidget::clearEmptiesOutput()
{
    writeFile(QStringLiteral("part1"), "no statistics here\n");
    DecodePingIPWidget page;
    setAddress(page, QStringLiteral("127.0.0.1"));
    QSignalSpy runs(page.pingThread()->pProcess, &QProcess::started);
    page.findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    auto *browser = page.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QTRY_VERIFY_WITH_TIMEOUT(browser->toPlainText().contains(QStringLiteral("no statistics")), 5000);
    // Waiting for idle first means no late output can refill the browser after it is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 1 && idle(page), 10000);
    page.findChild<QToolButton *>(QStringLiteral("toolButton_Clear"))->click();
    // Checked at once with no wait, so clearing must take effect within the click.
    QVERIFY(browser->toPlainText().isEmpty());
}

void TestDecodePingIPWidget::realPingToLoopback()
{
    // Only ever the loopback address.
    qputenv("PATH", m_originalPath);
    struct RestorePath
    {
        QByteArray fake;
        ~RestorePath() { qputenv("PATH", fake); }
    } restore{QFile::encodeName(m_dir.path()) + ':' + m_originalPath};

    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (ping.isEmpty())
        QSKIP("no ping program installed (package iputils-ping)");
    QProcess check;
    check.start(ping, {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                       QStringLiteral("2"), QStringLiteral("127.0.0.1")});
    if (!check.waitForFinished(10000) || check.exitStatus() != QProcess::NormalExit
        || check.exitCode() != 0)
        QSKIP("ping cannot send echo requests here (no permission for ICMP sockets)");

    DecodePingIPWidget page;
    setAddress(page, QStringLiteral("127.0.0.1"));
    BoxRecorder boxes;
    QSignalSpy runs(page.pingThread()->pProcess, &QProcess::started);
    page.findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(runs.size() == 1 && idle(page), 20000);
    QTRY_COMPARE(boxes.texts(), QStringList{kOk});
    const QString shown = page.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("0% packet loss")), qPrintable(shown));
}

QTEST_MAIN(TestDecodePingIPWidget)
#include "tst_decodepingipwidget.moc"
