// Tests of the in-process engine driver ltranscode: exit status, copies run
// at once with suffixed outputs, cancel, progress polling and the SDP print.
#include "tests/modules/libtranscode/testmedia.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the ltranscode driver at LTRANSCODE_PATH as a child process for each case and checks its
// exit code, its stdout and stderr text, and the files it writes, probed with the testmedia
// helpers. runDriver wraps each run and reports -1 for a crash or timeout. valueAfter pulls
// figures such as "wall 0.84" out of stderr. initTestCase generates two clips in a temporary
// folder that later tests read, and secondPassRefusals caches a 1080p clip and first-pass logs
// there, so its rows rely on the order they run in.
struct DriverRun {
    int exitCode = -1; // -1 also when the driver crashed
    QString out;
    QString err;
};

// The driver leaves no core file when a row makes it crash.
class DriverProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        // setupChildProcess runs in the child between fork and exec, so the limit affects only the
        // driver. Setting the hard limit to 0 as well stops the driver from raising it again.
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }
};

// On timeout the driver is killed and r is returned untouched: exitCode -1 with empty out and err.
// The two streams are read separately, and only after the process has finished.
DriverRun runDriver(const QStringList &args, int timeoutMs = 120000)
{
    DriverProcess p;
    p.start(QStringLiteral(LTRANSCODE_PATH), args);
    DriverRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Matches the key literally, since it is escaped, followed by a space and digits or dots. With key
// "wall", "wall 0.84" gives 0.84. The result is -1 when there is no match, which fails the
// callers' >= 0 and > 0 checks.
double valueAfter(const QString &text, const QString &key)
{
    QRegularExpressionMatch m = QRegularExpression(QRegularExpression::escape(key) + " ([\\d.]+)").match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

class TestLTranscode : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString src;     // 2 s 320x240 mpeg4 + aac
    QString longSrc; // 20 s 640x360 mpeg4 + aac

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // make_clip returns an empty string on success and an error text otherwise, so comparing it
    // with QString() prints the error when a clip fails.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(LTRANSCODE_PATH)));
        src = path("src.mp4");
        ClipSpec s;
        QCOMPARE(QString::fromStdString(make_clip(src.toStdString(), s)), QString());
        longSrc = path("long.mkv");
        ClipSpec l;
        l.width = 640;
        l.height = 360;
        l.seconds = 20;
        QCOMPARE(QString::fromStdString(make_clip(longSrc.toStdString(), l)), QString());
    }

    // SRC, NOSUCH and OUT are placeholders that exitStatus replaces with paths in the temporary
    // folder.
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("success") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-acodec", "pcm_s16le", "-y", "OUT"}
                                 << 0;
        QTest::newRow("missing input") << QStringList{"-i", "NOSUCH", "-y", "OUT"} << 1;
        QTest::newRow("unknown encoder") << QStringList{"-i", "SRC", "-vcodec", "nosuch", "-y", "OUT"} << 1;
        QTest::newRow("no output") << QStringList{"-i", "SRC"} << 1;
    }

    void exitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        args.replaceInStrings("NOSUCH", path("nosuch.mp4"));
        args.replaceInStrings("SRC", src);
        args.replaceInStrings("OUT", path("status.mkv"));
        // Removing the old output first means a file that probes fine must come from this run.
        QFile::remove(path("status.mkv"));
        DriverRun r = runDriver(QStringList{"-loglevel", "error"} + args);
        QCOMPARE(r.exitCode, status);
        // wall and maxrss are expected on stderr for failing rows as well, even at log level
        // error.
        QVERIFY2(valueAfter(r.err, "wall") >= 0, qPrintable(r.err));
        QVERIFY2(valueAfter(r.err, "maxrss") > 0, qPrintable(r.err));
        if (status == 0)
            QVERIFY(probe_file(path("status.mkv").toStdString()).ok);
    }

    void jobsWriteSuffixedOutputs()
    {
        const QString out = path("jobs.mkv");
        // With --jobs 3 the named output jobs.mkv is not written; each copy J writes jobs.J.mkv
        // and prints "result J 0".
        DriverRun r = runDriver({"--jobs", "3", "-loglevel", "error", "-i", src, "-vcodec", "mpeg2video", "-q", "2",
                                 "-acodec", "pcm_s16le", "-y", out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!QFile::exists(out));
        std::vector<std::string> first;
        for (int j = 0; j < 3; j++) {
            QVERIFY2(r.out.contains(QString("result %1 0").arg(j)), qPrintable(r.out));
            FileFacts f = probe_file(path(QString("jobs.%1.mkv").arg(j)).toStdString(), true);
            QVERIFY(f.ok);
            QCOMPARE(int(f.streams.size()), 2);
            // A deterministic encoder gives the same packets in every copy.
            if (j == 0)
                first = f.packet_hashes;
            else
                QVERIFY(f.packet_hashes == first);
        }
        // More than 50 packets keeps the hash comparison from passing trivially on near-empty
        // outputs.
        QVERIFY(first.size() > 50);
    }

    // Second passes that the MPEG-family rate control refuses end the run
    // with 1 and the reason, and the process lives on (the library aborted
    // on some of them while closing the encoder). Each row runs the driver
    // in a process of its own, so a crash fails the row, not the suite.
    void secondPassRefusals_data()
    {
        // "PASS1": the log of a first pass at 150 kbit/s over a 1080p clip; else the log's text.
        QTest::addColumn<QString>("stats");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // refused and damaged are matched as substrings of the driver's stderr.
        const QString refused = "is too low for pass-2 encoding: its statistics need at least";
        const QString damaged = "The statistics for pass-2 encoding are damaged at entry";
        // %1 fills in: and %2 fills type:. For example, entry.arg(5).arg(1) is a one-entry log
        // whose in: is 5 while the second pass is limited to one picture.
        const QString entry = "in:%1 out:0 type:%2 q:236 itex:100 ptex:0 mv:0 misc:100 fcode:1 bcode:1 mc-var:0 var:0 "
                              "icount:300 skipcount:0 hbits:48;\n";
        QTest::newRow("150 kbit/s") << "PASS1" << QStringList{"-b:v", "150k"} << 1 << refused;
        QTest::newRow("3.5 Mbit/s") << "PASS1" << QStringList{"-b:v", "3500k"} << 1 << refused;
        QTest::newRow("3.5 Mbit/s, B-frames") << "PASS1" << QStringList{"-bf", "2", "-b:v", "3500k"} << 1 << refused;
        QTest::newRow("30 Mbit/s") << "PASS1" << QStringList{"-b:v", "30M"} << 0 << "";
        QTest::newRow("picture past the end")
            << entry.arg(5).arg(1) << QStringList{"-b:v", "1M"} << 1 << damaged + " 0.";
        QTest::newRow("second entry without picture") << entry.arg(0).arg(1) + "garbage;\n"
                                                      << QStringList{"-b:v", "1M"} << 1 << damaged + " 1.";
        QTest::newRow("unknown picture type")
            << entry.arg(0).arg(9) << QStringList{"-b:v", "1M"} << 1 << damaged + " 0.";
        QTest::newRow("headers over the rate") << entry.arg(0).arg(1) << QStringList{"-b:v", "1k"} << 1 << refused;
        // Refused by the encoder itself, cleanly.
        QTest::newRow("short line") << "in:0 out:0 type:1 q:236 itex:100;\n"
                                    << QStringList{"-b:v", "1M"} << 1 << "statistics are damaged at line 0";
        QTest::newRow("empty log") << "" << QStringList{"-b:v", "1M"} << 1 << "Error while opening encoder";
        QTest::newRow("one picture, enough") << entry.arg(0).arg(1) << QStringList{"-b:v", "1M"} << 0 << "";
    }

    void secondPassRefusals()
    {
        QFETCH(QString, stats);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, message);
        QString clip = src;
        QStringList common{"-an", "-c:v", "mpeg4"}; // output options of both passes
        // A "-bf 2" setting is also put into common, so the first pass runs with the same B-frame
        // setting as the second.
        if (options.first() == "-bf")
            common << options.mid(0, 2);
        QString prefix = path("written");
        if (stats == "PASS1") {
            // One first pass per B-frame setting, kept for the rows after it.
            clip = path("hd.mp4");
            if (!QFile::exists(clip)) {
                ClipSpec c;
                c.width = 1920;
                c.height = 1080;
                c.seconds = 0.4;
                c.audio = false;
                QCOMPARE(QString::fromStdString(make_clip(clip.toStdString(), c)), QString());
            }
            // Each B-frame setting gets its own log prefix, so the cached log matches the second
            // pass that reads it. The first pass is skipped when the log already exists from an
            // earlier row.
            prefix = path(options.first() == "-bf" ? "pl-bf" : "pl");
            if (!QFile::exists(prefix + "-0.log")) {
                DriverRun first
                    = runDriver(QStringList{"-loglevel", "error", "-y", "-i", clip} + common
                                + QStringList{"-b:v", "150k", "-pass", "1", "-passlogfile", prefix, "-f", "null", "-"});
                QCOMPARE(first.exitCode, 0);
            }
        } else {
            // The pictures of the written log: just the first.
            common += QStringList{"-frames:v", "1"};
            QFile f(prefix + "-0.log");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(stats.toUtf8());
        }
        const QString out = path("two.mp4");
        QFile::remove(out);
        DriverRun second = runDriver(QStringList{"-loglevel", "error", "-y", "-i", clip} + common + options
                                     + QStringList{"-pass", "2", "-passlogfile", prefix, out});
        QVERIFY2(second.exitCode == status, qPrintable(QString::number(second.exitCode) + "\n" + second.err));
        QVERIFY2(second.err.contains(message), qPrintable(second.err));
        if (status == 0) {
            FileFacts f = probe_file(out.toStdString());
            QVERIFY(f.ok && f.streams.size() == 1 && f.streams[0].packets > 0);
        }
    }

    // A cancel after 0.6 s of the 20 s clip, with progress every 50 ms, is expected to end with
    // exit code 255.
    void cancelAndProgress()
    {
        const QString out = path("cancel.mkv");
        DriverRun r = runDriver({"--cancel-after", "0.6", "--progress-ms", "50", "-loglevel", "error", "-i", longSrc,
                                 "-vcodec", "libx264", "-preset", "veryfast", "-acodec", "aac", "-y", out});
        QCOMPARE(r.exitCode, 255);
        const double latency = valueAfter(r.err, "cancel latency");
        // The figure itself is measured by bench/transcode.sh; here only a
        // bound no loaded machine reaches while the cancel is honoured.
        QVERIFY2(latency >= 0 && latency < 10.0, qPrintable(r.err));
        // Progress lines: elapsed time and the run's position, never going down.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 5, qPrintable(r.out));
        double lastT = -1;
        int lastPos = 0;
        for (const QString &l : lines) {
            // Every stdout line must be a progress line: elapsed seconds with three decimals, then
            // an integer position. The time must strictly rise and the position must never fall.
            QRegularExpressionMatch m = QRegularExpression("^progress (\\d+\\.\\d{3}) (\\d+)$").match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            QVERIFY(m.captured(1).toDouble() > lastT);
            lastT = m.captured(1).toDouble();
            QVERIFY(m.captured(2).toInt() >= lastPos);
            lastPos = m.captured(2).toInt();
        }
        // A last position below 20 and a duration under 19.5 s show the run stopped before the
        // clip's end, yet the output still probes as a valid file.
        QVERIFY(lastPos < 20);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QVERIFY2(f.duration > 0 && f.duration < 19.5, QByteArray::number(f.duration));
    }

    void sdpOnStandardOutput()
    {
        // Binding to port 0 lets the system pick a free loopback port, which getsockname reads
        // back. The socket stays open until the driver has exited, so the port has a bound
        // receiver while the driver sends to it.
        int sock = socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(sock >= 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(bind(sock, (sockaddr *)&a, sizeof(a)), 0);
        socklen_t len = sizeof(a);
        QCOMPARE(getsockname(sock, (sockaddr *)&a, &len), 0);
        const int port = ntohs(a.sin_port);
        DriverRun r = runDriver({"-loglevel", "error", "-i", src, "-an", "-vcodec", "mpeg2video", "-f", "rtp",
                                 QString("rtp://127.0.0.1:%1").arg(port)});
        close(sock);
        QCOMPARE(r.exitCode, 0);
        // Accepts \n or \r\n line ends. The SDP text must follow a line "SDP:", start with "v=0",
        // and hold a video line for this port with payload type 32, the static RTP/AVP type for
        // MPEG video.
        const QStringList lines = r.out.split(QRegularExpression("\r?\n"));
        const int at = lines.indexOf("SDP:");
        QVERIFY2(at >= 0, qPrintable(r.out));
        QCOMPARE(lines.value(at + 1), QString("v=0"));
        QVERIFY2(lines.contains(QString("m=video %1 RTP/AVP 32").arg(port)), qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(TestLTranscode)
#include "tst_ltranscode.moc"
