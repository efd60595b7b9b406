// Tests of the engine's informational options (help texts, listings,
// version), the run's report file, option and encoder presets, and hardware
// devices (on their failure paths: the test machine has no GPU).
#include "tests/modules/libtranscode/enginetest.h"
#include "modules/libtranscode/internal/info.h"
#include "modules/libtranscode/internal/run.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace {

// Keeps standard-output text (help, listings) apart from log lines.
struct SplitCapture {
    // The mutex guards both strings and the counter; each sink call appends under it, so
    // concurrent calls cannot interleave or corrupt the captured text.
    std::mutex lock;
    std::string printed, logged;
    int print_lines = 0;
    // Matches the engine's log-sink signature: the opaque pointer is the SplitCapture that
    // run_split stored in the context, and each call brings one finished line.
    static void sink(void *opaque, int level, const char *line)
    {
        auto *self = static_cast<SplitCapture *>(opaque);
        std::lock_guard<std::mutex> g(self->lock);
        // Lines sent at TRANSCODE_PRINT_LEVEL are the engine's standard-output text (help,
        // listings, version); any other level counts as a log line, so tests can check that a text
        // went to exactly one side.
        if (level == TRANSCODE_PRINT_LEVEL) {
            self->printed += line;
            // Counts sink calls at print level, not newline characters; a run that printed nothing
            // leaves it at 0.
            self->print_lines++;
        } else {
            self->logged += line;
        }
    }
};

// Builds a C-style argument vector with "ffmpeg" as the program name, points the context's sink at
// the given capture and runs the engine once; returns the engine's exit code.
int run_split(TranscodeContext *ctx, const QStringList &args, SplitCapture *cap)
{
    // The QByteArrays own the UTF-8 bytes that argv points into, so storage must outlive the
    // transcode_main call, which it does as a local of this function.
    std::vector<QByteArray> storage;
    storage.push_back("ffmpeg");
    for (const QString &a : args)
        storage.push_back(a.toUtf8());
    // The pointer vector is built only after storage is complete, because push_back on storage may
    // move its elements and the pointers must refer to their final place.
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    // The terminating null follows the argv convention and is not counted in argc: for args {"-h"}
    // storage holds two entries, so argc is 2 and argv has three slots.
    argv.push_back(nullptr);
    ctx->log_sink = &SplitCapture::sink;
    ctx->log_opaque = cap;
    return transcode_main((int)storage.size(), argv.data(), ctx);
}

// Sets an environment variable for one scope (the tests run one at a time).
struct EnvGuard {
    QByteArray name;
    QByteArray old;
    // Records whether the variable existed at all, so the destructor can tell an unset variable
    // from one set to an empty value and restore whichever it was.
    bool had;
    EnvGuard(const char *n, const QByteArray &value) : name(n), had(qEnvironmentVariableIsSet(n))
    {
        old = qgetenv(n);
        // A null QByteArray means "unset for this scope"; any other value, including a non-null
        // empty one, is set as given.
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    // Restores the old value or absence when the scope ends, including when a failing QCOMPARE
    // returns early; guards in one function are undone in reverse order.
    ~EnvGuard()
    {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

bool writeFile(const QString &name, const QByteArray &data)
{
    // Creates any missing parent folders first, which the preset tests need for paths such as
    // "<home>/.ffmpeg/p.ffpreset" and "<program folder>/ffpresets/p.ffpreset".
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    // True only when the file opened and every byte was written; a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    // A file that cannot be opened reads as an empty array, so content checks on it fail instead
    // of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEngineInfo : public EngineTestBase {
    Q_OBJECT

private slots:
    // Runs once before all tests: checks the base class's temporary folder and makes the source
    // clip that every run below reads as input.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        src = path("src.mp4");
        QCOMPARE(make(src, ClipSpec()), QString());
    }

    // Every informational option ends the run with 0 and prints its header
    // and rows from the libraries' registries through the print path.
    void listings_data()
    {
        // Each row gives the arguments after "-hide_banner", a header that must appear in the
        // printed text and one sample row from the same listing.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("row");
        // Header and row texts are compared as exact substrings, including spacing and column
        // widths, so a change to the listing format shows up here.
        QTest::newRow("encoders") << QStringList{"-encoders"} << "Encoders:\n V..... = Video\n"
                                  << " V....D libx264              libx264 H.264";
        QTest::newRow("decoders") << QStringList{"-decoders"} << "Decoders:\n V..... = Video\n" << " h264 ";
        QTest::newRow("formats") << QStringList{"-formats"} << "File formats:\n D. = Demuxing supported\n .E = Muxing "
                                                               "supported\n --\n"
                                 << "\n DE mp3 ";
        QTest::newRow("muxers") << QStringList{"-muxers"} << "File formats:\n" << "\n  E mp4 ";
        QTest::newRow("demuxers") << QStringList{"-demuxers"} << "File formats:\n" << "\n D  mov,mp4,m4a,3gp,3g2,mj2 ";
        QTest::newRow("devices") << QStringList{"-devices"} << "Devices:\n D. = Demuxing supported\n" << "\n D  lavfi ";
        QTest::newRow("codecs") << QStringList{"-codecs"} << "Codecs:\n D..... = Decoding supported\n"
                                << "\n DEV.LS h264                 H.264";
        QTest::newRow("bsfs") << QStringList{"-bsfs"} << "Bitstream filters:\n" << "\nh264_mp4toannexb\n";
        QTest::newRow("protocols") << QStringList{"-protocols"} << "Supported file protocols:\nInput:\n" << "\n  file\n";
        QTest::newRow("filters") << QStringList{"-filters"} << "Filters:\n  T.. = Timeline support\n"
                                 << " scale             V->V       Scale the input video size";
        QTest::newRow("pix_fmts") << QStringList{"-pix_fmts"} << "FLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n"
                                  << "\nIO... yuv420p                3            12\n";
        QTest::newRow("layouts") << QStringList{"-layouts"} << "Individual channels:\nNAME           DESCRIPTION\n"
                                 << "\nstereo         FL+FR\n";
        QTest::newRow("sample_fmts") << QStringList{"-sample_fmts"} << "name   depth\n" << "\nfltp     32 \n";
        QTest::newRow("colors") << QStringList{"-colors"} << "name                             #RRGGBB\n"
                                << "\nWhite                            #ffffff\n";
        QTest::newRow("hwaccels") << QStringList{"-hwaccels"} << "Hardware acceleration methods:\n" << "\ncuvid\n";
        QTest::newRow("hw device types") << QStringList{"-init_hw_device", "list"}
                                         << "Supported hardware device types:\n" << "\ncuda\n";
        QTest::newRow("version") << QStringList{"-version"} << "ffmpeg version " << "\nlibavcodec     59.";
        QTest::newRow("buildconf") << QStringList{"-buildconf"} << "\n  configuration:\n" << "\n    --enable-gpl\n";
        QTest::newRow("license") << QStringList{"-L"} << "This version of ffmpeg" << "ffmpeg";
        QTest::newRow("help") << QStringList{"-h"} << "usage: ffmpeg [options]"
                              << "\nGlobal options (affect whole program instead of just one file:\n";
        QTest::newRow("help long") << QStringList{"-h", "long"} << "Getting help:\n" << "\nAdvanced global options:\n";
        QTest::newRow("help full") << QStringList{"-h", "full"} << "Getting help:\n" << "AVCodecContext AVOptions:\n";
        QTest::newRow("help encoder") << QStringList{"-h", "encoder=libx264"} << "Encoder libx264 [libx264 H.264"
                                      << "\nlibx264 AVOptions:\n";
        QTest::newRow("help decoder") << QStringList{"-h", "decoder=h264"} << "Decoder h264 [" << "Threading capabilities: ";
        QTest::newRow("help muxer") << QStringList{"-h", "muxer=mp4"} << "Muxer mp4 [" << "    Mime type: video/mp4.\n";
        QTest::newRow("help demuxer") << QStringList{"-h", "demuxer=matroska"} << "Demuxer matroska,webm ["
                                      << "    Common extensions: mkv";
        QTest::newRow("help filter") << QStringList{"-h", "filter=scale"} << "Filter scale\n"
                                     << "    Inputs:\n       #0: default (video)\n";
        QTest::newRow("help bsf") << QStringList{"-h", "bsf=h264_mp4toannexb"} << "Bit stream filter h264_mp4toannexb\n"
                                  << "    Supported codecs: h264\n";
        // An unknown help mode is reported and the basic help is still printed, which is why the
        // row expects the "Video options:" section.
        QTest::newRow("help unknown mode") << QStringList{"-h", "bogus"} << "Unknown help option 'bogus'."
                                           << "\nVideo options:\n";
        QTest::newRow("help unknown codec") << QStringList{"-h", "encoder=nosuch"}
                                            << "Codec 'nosuch' is not recognized by FFmpeg." << "nosuch";
        // The listing option takes the following word as its argument, so the path is never opened
        // as an output; listings() checks that the file does not exist afterwards.
        QTest::newRow("listing takes the next word") << QStringList{"-bsfs", path("never.mp4")} << "Bitstream filters:\n"
                                                      << "\nnull\n";
    }

    void listings()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, header);
        QFETCH(QString, row);
        TranscodeContext ctx;
        SplitCapture cap;
        // "-hide_banner" keeps the banner out of the captured text, and every listing is expected
        // to end the run with 0 rather than start a transcode.
        QCOMPARE(run_split(&ctx, QStringList{"-hide_banner"} + args, &cap), 0);
        const QString printed = QString::fromStdString(cap.printed);
        // On failure the first 400 printed characters are shown, enough to see which header came
        // out instead.
        QVERIFY2(printed.contains(header), qPrintable(printed.left(400)));
        QVERIFY2(printed.contains(row), qPrintable(printed.left(400)));
        // Nothing of it went to the log, and no file was written.
        QVERIFY(!QString::fromStdString(cap.logged).contains(header));
        // Only the last data row names never.mp4; for the other rows this checks that no row
        // accidentally creates that path.
        QVERIFY(!QFile::exists(path("never.mp4")));
    }

    // The basic help leaves the advanced sections out; the long one has them.
    void helpLevels()
    {
        TranscodeContext ctx;
        SplitCapture basic, full;
        // One context is reused for both runs, so the difference in output comes from the
        // arguments alone.
        QCOMPARE(run_split(&ctx, {"-hide_banner", "-h"}, &basic), 0);
        QVERIFY(!QString::fromStdString(basic.printed).contains("Advanced global options:"));
        QVERIFY(!QString::fromStdString(basic.printed).contains("AVCodecContext AVOptions:"));
        QCOMPARE(run_split(&ctx, {"-hide_banner", "-h", "full"}, &full), 0);
        // The full help also lists every library component's options, so it is expected to be more
        // than twenty times the size of the basic help.
        QVERIFY(full.printed.size() > 20 * basic.printed.size());
        // Option rows carry their argument name.
        QVERIFY(QString::fromStdString(basic.printed).contains("\n-y                  overwrite output files\n"));
        QVERIFY(QString::fromStdString(basic.printed).contains("\n-f fmt              force format\n"));
    }

    // A help run prints its own messages as plain text; a run after it, and
    // a run beside it, log as before (with their levels, filtered).
    void helpDoesNotChangeOtherRuns()
    {
        // Tells the helper thread to stop looping once the main thread's three runs are done.
        std::atomic<bool> stop{false};
        std::string helpPrinted;
        // Runs long help repeatedly on its own context and capture, so the help runs overlap the
        // transcodes in the main thread for as long as those take.
        std::thread helper([&] {
            TranscodeContext ctx;
            while (!stop.load()) {
                SplitCapture cap;
                // A failing help run ends the loop and leaves helpPrinted at the last good output,
                // or empty, which then fails the check after join.
                if (run_split(&ctx, {"-hide_banner", "-h", "long"}, &cap) != 0)
                    break;
                // helpPrinted is written only by the helper thread and read only after join, so
                // the join orders the two.
                helpPrinted = cap.printed;
            }
        });
        for (int i = 0; i < 3; i++) {
            TranscodeContext ctx;
            SplitCapture cap;
            // Each transcode gets a fresh context and capture; none of its lines may arrive at
            // print level or carry help text, even while help runs beside it.
            QCOMPARE(run_split(&ctx, {"-hide_banner", "-nostats", "-i", src, "-t", "0.5", "-y", path("beside.mkv")}, &cap),
                     0);
            // Zero print-level calls shows that the help run's print routing did not reach this
            // run's sink.
            QCOMPARE(cap.print_lines, 0);
            QVERIFY(QString::fromStdString(cap.logged).contains("Stream mapping:"));
            QVERIFY(!QString::fromStdString(cap.logged).contains("Getting help:"));
            // Debug messages stay filtered out at the default level.
            QVERIFY(!QString::fromStdString(cap.logged).contains("Splitting the commandline"));
        }
        // Set after the main loop, so the helper finishes the help run it is in and then exits;
        // join waits for that.
        stop = true;
        helper.join();
        QVERIFY(QString::fromStdString(helpPrinted).contains("Getting help:"));
        QVERIFY(!QString::fromStdString(helpPrinted).contains("Stream mapping:"));
    }

    // Device listings without a device name print the hint and list input
    // devices other than "lavfi".
    void deviceSources()
    {
        TranscodeContext ctx;
        SplitCapture cap;
        // The run still ends with 0 when no device matches the given name.
        QCOMPARE(run_split(&ctx, {"-hide_banner", "-sinks", "nosuchdevice"}, &cap), 0);
        QVERIFY(!QString::fromStdString(cap.printed).contains("Device name is not provided."));
        QVERIFY(!QString::fromStdString(cap.printed).contains("Auto-detected sinks for"));
        SplitCapture all;
        QCOMPARE(run_split(&ctx, {"-hide_banner", "-sources", "lavfi"}, &all), 0);
        QVERIFY(!QString::fromStdString(all.printed).contains("lavfi"));
    }

    // -report / FFREPORT: the run's report holds its command line and its
    // own lines up to the report's level.
    void reportFile_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("hasDebug");
        // The levels are the library's numeric log levels: 32 is info and 48 is debug, so only the
        // debug row expects debug lines in the report.
        QTest::newRow("info") << "32" << false;
        QTest::newRow("debug") << "48" << true;
    }

    void reportFile()
    {
        QFETCH(QString, level);
        QFETCH(bool, hasDebug);
        QTemporaryDir rdir;
        // In the template "%p" becomes the program name and "%t" the date and time, which the
        // regular expression below expects as eight and six digits.
        const QString tmpl = rdir.filePath("r-%p-%t.log");
        // FFREPORT takes colon-separated key=value pairs; here the file template and the report's
        // level.
        EnvGuard env("FFREPORT", ("file=" + tmpl + ":level=" + level).toUtf8());
        TranscodeContext ctx;
        LogCapture log;
        // The output name holds a space, a double quote and non-ASCII bytes, to check how the
        // report quotes and escapes the command line.
        const QString out = rdir.filePath("a b\"c\xc3\xa9.mkv");
        QCOMPARE(run_engine(&ctx, {"-nostats", "-i", src, "-t", "0.5", "-y", out}, &log), 0);
        // The pattern matches only the report, not the output clip that is written to the same
        // folder.
        const QStringList reports = QDir(rdir.path()).entryList({"r-ffmpeg-*.log"}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QVERIFY(QRegularExpression("^r-ffmpeg-\\d{8}-\\d{6}\\.log$").match(reports[0]).hasMatch());
        // Only the final name is left: the temporary one was renamed.
        QCOMPARE(QDir(rdir.path()).entryList(QDir::Files).size(), 2);
        const QByteArray text = readFile(rdir.filePath(reports[0]));
        QVERIFY2(text.startsWith("ffmpeg started on "), text.left(200).constData());
        // The "Report written to" line comes before the command-line block in the report.
        QVERIFY(text.indexOf("Report written to") < text.indexOf("\nCommand line:\nffmpeg -nostats -i "));
        // The argument is wrapped in double quotes because of its space, its inner quote is
        // backslash-escaped and its non-ASCII bytes are written as backslash-x escapes.
        QVERIFY2(text.contains("-y \"" + rdir.path().toUtf8() + "/a b\\\"c\\xc3\\xa9.mkv\"\n"), text.left(300).constData());
        QVERIFY(text.contains("Report written to"));
        QVERIFY(text.contains("Stream mapping:"));
        // Debug lines reach the report only when its level is 48, independent of the run's own log
        // level.
        QCOMPARE(text.contains("Splitting the commandline"), hasDebug);
        // The run's own log is unchanged (the report does not widen it).
        QVERIFY(log.contains("Report written to"));
        QVERIFY(!log.contains("Splitting the commandline"));
    }

    void reportSettings_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Only an unreadable level ends the run with 1; an unknown key and an unopenable file are
        // logged and the run goes on to end with 0.
        QTest::newRow("bad level") << "file=FILE:level=abc" << 1 << "Invalid report file level";
        QTest::newRow("unknown key") << "file=FILE:colour=red" << 0 << "Unknown key 'colour' in FFREPORT";
        QTest::newRow("unopenable") << "file=/nonexistent-dir/x.log" << 0 << "Failed to open report \"/nonexistent-dir/x.log\"";
    }

    void reportSettings()
    {
        QFETCH(QString, settings);
        QFETCH(int, result);
        QFETCH(QString, message);
        QTemporaryDir rdir;
        // QString::replace changes the fetched copy in place, putting a path inside this test's
        // temporary folder where the row says FILE.
        EnvGuard env("FFREPORT", settings.replace("FILE", rdir.filePath("s.log")).toUtf8());
        TranscodeContext ctx;
        LogCapture log;
        // The expected exit code comes from the row, so the same call checks both the failing and
        // the continuing cases.
        QCOMPARE(run_engine(&ctx, {"-nostats", "-i", src, "-t", "0.2", "-y", rdir.filePath("o.mkv")}, &log), result);
        QVERIFY2(log.contains(message.toUtf8().constData()), log.get().c_str());
    }

    // "-report" alone writes "ffmpeg-<date>-<time>.log" in the current folder.
    void reportOption()
    {
        QTemporaryDir rdir;
        // FFREPORT is unset for the scope, so the report comes from "-report" alone and uses the
        // default name and folder.
        EnvGuard env("FFREPORT", QByteArray());
        const QString oldCwd = QDir::currentPath();
        // Moves into the temporary folder because the default report and the relative "o.mkv" are
        // both written to the current folder.
        QVERIFY(QDir::setCurrent(rdir.path()));
        TranscodeContext ctx;
        LogCapture log;
        const int ret = run_engine(&ctx, {"-report", "-nostats", "-i", src, "-t", "0.2", "-y", "o.mkv"}, &log);
        // The old folder is restored before any QCOMPARE, which returns early on failure and would
        // otherwise leave the process in the temporary folder.
        QDir::setCurrent(oldCwd);
        QCOMPARE(ret, 0);
        const QStringList reports = QDir(rdir.path()).entryList({"ffmpeg-*.log"}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QVERIFY(readFile(rdir.filePath(reports[0])).contains("Command line:\nffmpeg -report -nostats"));
    }

    // Four runs at once with one template: each report is the run's own
    // (runs starting in the same second get "-2", "-3", ... names).
    void reportsOfConcurrentRuns()
    {
        QTemporaryDir rdir;
        // No "%p" in the template, and "%t" has one-second resolution, so runs starting together
        // produce the same name and must be told apart by suffixes.
        EnvGuard env("FFREPORT", ("file=" + rdir.filePath("same-%t.log") + ":level=40").toUtf8());
        const int n = 4;
        std::vector<std::thread> threads;
        // -99 is never an exit code of these runs, so a thread that did not store its result fails
        // the comparison with 0.
        std::vector<int> results(n, -99);
        for (int i = 0; i < n; i++) {
            threads.emplace_back([&, i] {
                TranscodeContext ctx;
                // A capture-less lambda converts to the sink's function pointer; it discards the
                // log, since only the report files are checked.
                ctx.log_sink = [](void *, int, const char *) {};
                QByteArray out = rdir.filePath(QString("run%1.mkv").arg(i)).toUtf8();
                QByteArray in = src.toUtf8();
                const char *argv[] = {"ffmpeg", "-nostats", "-i", in.constData(), "-t", "1", "-y", out.constData(), nullptr};
                // argc is 8: "ffmpeg", "-nostats", "-i", the input, "-t", "1", "-y" and the
                // output; the terminating null is not counted.
                results[i] = transcode_main(8, const_cast<char **>(argv), &ctx);
            });
        }
        for (auto &t : threads)
            t.join();
        for (int r : results)
            QCOMPARE(r, 0);
        const QStringList reports = QDir(rdir.path()).entryList({"same-*.log"}, QDir::Files);
        // Four reports for four runs: no run shares a report file and none is lost.
        QCOMPARE(reports.size(), n);
        QSet<int> owners;
        for (const QString &r : reports) {
            const QByteArray text = readFile(rdir.filePath(r));
            int own = -1;
            for (int i = 0; i < n; i++) {
                if (text.contains(QString("run%1.mkv").arg(i).toUtf8())) {
                    // A report naming two outputs would hold lines of two runs; own is set only
                    // once per report.
                    QVERIFY2(own < 0, qPrintable(r + " holds lines of two runs"));
                    own = i;
                }
            }
            QVERIFY(own >= 0);
            owners.insert(own);
            QVERIFY(text.contains("Stream mapping:"));
        }
        // Every run index owns exactly one report, since four reports with distinct owners among
        // four runs leaves no run out.
        QCOMPARE(owners.size(), n);
    }

    // A run that starts while another holds the same report name gets the
    // name with "-2" before ".log"; the first one's report stays its own.
    void reportNameTakenByARunningRun()
    {
        QTemporaryDir rdir;
        // A fixed name with no "%t", so the second run collides with the first for as long as the
        // first is running.
        EnvGuard env("FFREPORT", ("file=" + rdir.filePath("fixed.log")).toUtf8());
        TranscodeContext slow;
        std::atomic<int> slowResult{-99};
        std::thread t([&] {
            slow.log_sink = [](void *, int, const char *) {};
            QByteArray in = src.toUtf8(), out = rdir.filePath("slow.mkv").toUtf8();
            // "-re" reads the input at its own frame rate and there is no "-t", so the run lasts
            // about the clip's length unless cancelled.
            const char *argv[] = {"ffmpeg", "-nostats", "-re", "-i", in.constData(), "-y", out.constData(), nullptr};
            // argc is 7: "ffmpeg", "-nostats", "-re", "-i", the input, "-y" and the output.
            slowResult = transcode_main(7, const_cast<char **>(argv), &slow);
        });
        // The slow run (reading at the clip's own pace) has its report open
        // once it reports progress; until then wait for its output file.
        QElapsedTimer wait;
        wait.start();
        // Gives up after 10000 ms; the checks below then fail rather than the test hanging.
        while (!QFile::exists(rdir.filePath("slow.mkv")) && wait.elapsed() < 10000)
            QThread::msleep(10);
        TranscodeContext fast;
        LogCapture log;
        const int fastResult = run_engine(&fast, {"-nostats", "-i", src, "-t", "0.2", "-y", rdir.filePath("fast.mkv")}, &log);
        // Read before cancelling: if the slow run had already ended, its report would no longer be
        // held and the "-2" name would prove nothing.
        const bool slowStillRunning = slowResult.load() == -99;
        // Ends the slow run so join does not wait for the whole clip.
        transcode_cancel(&slow);
        t.join();
        QCOMPARE(fastResult, 0);
        QVERIFY(slowStillRunning);
        // The fast run logs the path it actually used, which must be the name with "-2" before
        // ".log".
        QVERIFY(log.contains("Report written to \"" + rdir.filePath("fixed-2.log").toUtf8() + "\""));
        const QByteArray first = readFile(rdir.filePath("fixed.log")), second = readFile(rdir.filePath("fixed-2.log"));
        QVERIFY(first.contains("slow.mkv") && !first.contains("fast.mkv"));
        QVERIFY(second.contains("fast.mkv") && !second.contains("slow.mkv"));
    }

    // Option presets: FFMPEG_DATADIR, then $HOME/.ffmpeg, then the program's
    // folder + "/ffpresets"; the first place that has the file wins.
    void optionPresetPlaces()
    {
        QTemporaryDir data, home;
        // The program folder comes from QCoreApplication, which QTEST_GUILESS_MAIN creates.
        const QString exeDir = QCoreApplication::applicationDirPath() + "/ffpresets";
        const QString files[3] = {data.filePath("p.ffpreset"), home.filePath(".ffmpeg/p.ffpreset"),
                                  exeDir + "/p.ffpreset"};
        // Each place's preset picks a different codec, so probing the output tells which place was
        // used.
        const char *codecs[3] = {"mpeg4", "mpeg2video", "mjpeg"};
        // The program folder is removed at the end only if this test created it.
        const bool exeDirExisted = QDir(exeDir).exists();
        for (int i = 0; i < 3; i++)
            QVERIFY(writeFile(files[i], QByteArray("# place ") + QByteArray::number(i) + "\nvcodec=" + codecs[i] + "\n"));
        EnvGuard d("FFMPEG_DATADIR", data.path().toUtf8());
        EnvGuard h("HOME", home.path().toUtf8());
        // Four runs: after each successful run the winning file is deleted, so the next run must
        // fall back to the next place; with all three gone, run i == 3 must fail.
        for (int i = 0; i <= 3; i++) {
            TranscodeContext ctx;
            LogCapture log;
            const QString out = path(QString("preset%1.mkv").arg(i));
            const int ret = run_engine(&ctx, {"-nostats", "-i", src, "-an", "-t", "0.3", "-vpre", "p", "-y", out}, &log);
            if (i < 3) {
                QCOMPARE(ret, 0);
                FileFacts f = probe_file(out.toStdString());
                QVERIFY(f.ok);
                QCOMPARE(QString::fromStdString(f.streams[0].codec), QString(codecs[i]));
                // Removing the file of the place that just won makes the next run fall through to
                // the next place in the search order.
                QFile::remove(files[i]);
            } else {
                // The run fails with 1 when no place has the named preset.
                QCOMPARE(ret, 1);
                QVERIFY(log.contains("File for preset 'p' not found"));
            }
        }
        if (!exeDirExisted)
            QDir(exeDir).removeRecursively();
    }

    // A preset named after the codec is found when the codec was chosen
    // before it in the same output group.
    void optionPresetByCodec()
    {
        QTemporaryDir data;
        // The file name is "<codec>-<name>.ffpreset", and "g=3" sets a keyframe every three
        // frames, which the probe checks below.
        QVERIFY(writeFile(data.filePath("mpeg2video-fast.ffpreset"), "g=3\n"));
        EnvGuard d("FFMPEG_DATADIR", data.path().toUtf8());
        // HOME is unset for the scope, so no preset from the tester's own ".ffmpeg" folder can be
        // found.
        EnvGuard h("HOME", QByteArray());
        TranscodeContext ctx;
        LogCapture log;
        QCOMPARE(run_engine(&ctx, {"-nostats", "-i", src, "-an", "-t", "1", "-vcodec", "mpeg2video", "-vpre", "fast", "-y",
                                   path("bycodec.mkv")},
                            &log),
                 0);
        FileFacts f = probe_file(path("bycodec.mkv").toStdString());
        QVERIFY(f.ok);
        QVERIFY(f.streams[0].key_packets.size() >= 2);
        // The first two key packets three frames apart show the preset's "g=3" was applied.
        QCOMPARE(f.streams[0].key_packets[1] - f.streams[0].key_packets[0], 3);
        LogCapture log2;
        // Without "-vcodec" before "-vpre" the name alone is looked up, so the preset is not found
        // and the run ends with 1.
        QCOMPARE(run_engine(&ctx, {"-nostats", "-i", src, "-an", "-t", "1", "-vpre", "fast", "-y", path("nocodec.mkv")},
                            &log2),
                 1);
        QVERIFY(log2.contains("File for preset 'fast' not found"));
    }

    void optionPresetErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("no value") << QByteArray("g\n") << QStringList{"-fpre", "FILE"} << 1 << "Invalid syntax: 'g'";
        QTest::newRow("unknown option") << QByteArray("nosuchoption=1\n") << QStringList{"-fpre", "FILE"} << 1
                                        << "Invalid option or argument: 'nosuchoption=1', parsed as 'nosuchoption' = '1'";
        QTest::newRow("missing file") << QByteArray() << QStringList{"-fpre", "MISSING"} << 1
                                      << "File for preset 'MISSING' not found";
        QTest::newRow("lossless hint") << QByteArray() << QStringList{"-vpre", "libx264-lossless_fast"} << 1
                                       << "Please use -preset <speed> -qp 0";
        QTest::newRow("comments only") << QByteArray("# nothing\n\n\r\n") << QStringList{"-fpre", "FILE"} << 0 << "";
    }

    void optionPresetErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, message);
        QTemporaryDir data;
        const QString file = data.filePath("x.ffpreset");
        QVERIFY(writeFile(file, content));
        EnvGuard d("FFMPEG_DATADIR", data.path().toUtf8());
        // replaceInStrings substitutes inside each argument, turning the placeholders into real
        // paths in this test's folder.
        args.replaceInStrings("FILE", file);
        args.replaceInStrings("MISSING", data.filePath("missing.ffpreset"));
        // The message gets the same path as the argument, so the expected log text names the
        // actual file.
        message.replace("MISSING", data.filePath("missing.ffpreset"));
        TranscodeContext ctx;
        LogCapture log;
        // The row's arguments sit between the input options and the output, so they apply to the
        // output.
        QCOMPARE(run_engine(&ctx, QStringList{"-nostats", "-i", src, "-an", "-t", "0.2"} + args +
                                      QStringList{"-y", data.filePath("o.mkv")},
                            &log),
                 result);
        QVERIFY2(log.contains(message.toUtf8().constData()), log.get().c_str());
    }

    // Encoder presets ("-pre"): AVCONV_DATADIR, "<encoder>-<name>.avpreset";
    // a key the command line also sets keeps the command line's value.
    void encoderPreset_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("gop");
        QTest::addColumn<QString>("message");
        // The preset's comment line is skipped and "g=4" gives key packets four frames apart.
        QTest::newRow("preset value") << QByteArray("# gop\ng=4\n") << QStringList{} << 0 << 4 << "";
        // "-g 6" on the command line overrides the preset's "g=4", so the gap is 6.
        QTest::newRow("command line wins") << QByteArray("g=4\n") << QStringList{"-g", "6"} << 0 << 6 << "";
        QTest::newRow("line without =") << QByteArray("g4\n") << QStringList{} << 1 << 0
                                        << "Invalid line found in the preset file.";
    }

    void encoderPreset()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, extra);
        QFETCH(int, result);
        QFETCH(int, gop);
        QFETCH(QString, message);
        QTemporaryDir data;
        // Named "<encoder>-<name>.avpreset" to match "-vcodec mpeg2video" with "-pre:v mine".
        QVERIFY(writeFile(data.filePath("mpeg2video-mine.avpreset"), content));
        EnvGuard d("AVCONV_DATADIR", data.path().toUtf8());
        TranscodeContext ctx;
        LogCapture log;
        const QString out = data.filePath("o.mkv");
        // ":v" selects the video stream for the preset; extra options come after it and before the
        // output.
        QCOMPARE(run_engine(&ctx, QStringList{"-nostats", "-i", src, "-an", "-t", "1", "-vcodec", "mpeg2video", "-pre:v",
                                              "mine"} + extra + QStringList{"-y", out},
                            &log),
                 result);
        if (result == 0) {
            FileFacts f = probe_file(out.toStdString());
            QVERIFY(f.ok && f.streams[0].key_packets.size() >= 2);
            // The gap between the first two key packets is the GOP the preset or the command line
            // set.
            QCOMPARE(f.streams[0].key_packets[1] - f.streams[0].key_packets[0], gop);
        } else {
            QVERIFY2(log.contains(message.toUtf8().constData()), log.get().c_str());
        }
        LogCapture missing;
        // Run in every row: a preset name with no file fails with 1 and names the stream it was
        // meant for.
        QCOMPARE(run_engine(&ctx, {"-nostats", "-i", src, "-an", "-t", "0.2", "-vcodec", "mpeg2video", "-pre:v", "other",
                                   "-y", out},
                            &missing),
                 1);
        QVERIFY(missing.contains("Preset other specified for stream 0:0, but could not be opened."));
    }

    // Hardware: without a GPU every device creation fails with the engine's
    // messages and the run ends with 1; the syntax is checked before that.
    void hardwareFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("unknown type") << QStringList{"-init_hw_device", "nosuch=x"} << 1
                                      << QStringList{"Invalid device specification \"nosuch=x\": unknown device type"};
        QTest::newRow("unknown source") << QStringList{"-init_hw_device", "vaapi=v@nodev"} << 1
                                        << QStringList{"Invalid device specification \"vaapi=v@nodev\": invalid source "
                                                       "device name"};
        QTest::newRow("bad options") << QStringList{"-init_hw_device", "vulkan:0,novalue"} << 1
                                     << QStringList{"Invalid device specification \"vulkan:0,novalue\": failed to parse "
                                                    "options"};
        QTest::newRow("creation fails") << QStringList{"-init_hw_device", "cuda=gpu:0,primary_ctx=1"} << 1
                                        << QStringList{"Device creation failed: "};
        QTest::newRow("unknown filter device") << QStringList{"-filter_hw_device", "gpu"} << 1
                                               << QStringList{"Invalid filter device gpu."};
        QTest::newRow("unknown hwaccel") << QStringList{"-hwaccel", "nosuch"} << 1
                                         << QStringList{"Unrecognized hwaccel: nosuch.", "Supported hwaccels: ",
                                                        " cuda ", "cuvid"};
        // An output format the library does not know is only reported.
        QTest::newRow("unknown output format")
            << QStringList{"-hwaccel_output_format", "nosuch"} << 0
            << QStringList{"Unrecognised hwaccel output format: nosuch", "Stream mapping:"};
        QTest::newRow("unknown output format, no acceleration")
            << QStringList{"-hwaccel", "none", "-hwaccel_output_format", "nosuch"} << 0
            << QStringList{"Unrecognised hwaccel output format: nosuch", "Stream mapping:"};
        QTest::newRow("unknown output format, unknown device")
            << QStringList{"-hwaccel", "cuda", "-hwaccel_output_format", "nosuch"} << 1
            << QStringList{"Unrecognised hwaccel output format: nosuch", "Device creation failed: "};
        QTest::newRow("known output format")
            << QStringList{"-hwaccel_output_format", "yuv420p"} << 0 << QStringList{"Stream mapping:"};
        QTest::newRow("generic without device")
            << QStringList{"-hwaccel", "cuda"} << 1
            << QStringList{"Device creation failed: ",
                           "No device available for decoder: device type cuda needed for codec mpeg4.",
                           "Device setup failed for decoder on input stream #0:0"};
        QTest::newRow("named device of another type") << QStringList{"-hwaccel", "cuda", "-hwaccel_device", "x"} << 1
                                                      << QStringList{"No device available for decoder"};
        QTest::newRow("cuvid without device")
            << QStringList{"-hwaccel", "cuvid"} << 1
            << QStringList{"Error creating a CUDA device",
                           "cuvid hwaccel requested for input stream #0:0, but cannot be initialized."};
        QTest::newRow("auto falls back") << QStringList{"-hwaccel", "auto"} << 0
                                         << QStringList{"Auto hwaccel disabled: no device found."};
        QTest::newRow("none") << QStringList{"-hwaccel", "none"} << 0 << QStringList{"Stream mapping:"};
    }

    void hardwareFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        TranscodeContext ctx;
        LogCapture log;
        // Options starting with "-hwaccel" apply to the next input, so they must come before "-i";
        // the other rows' options are placed after it.
        const bool input = args[0].startsWith("-hwaccel");
        QStringList all = input ? args + QStringList{"-i", src} : QStringList{"-i", src} + args;
        // Deleting the old output first keeps a file from an earlier row from passing the probe
        // below.
        QFile::remove(path("hw.mkv"));
        all << "-nostats" << "-t" << "0.3" << "-y" << path("hw.mkv");
        QCOMPARE(run_engine(&ctx, all, &log), result);
        // Every listed message must appear in the log; on failure the whole log is shown.
        for (const QString &m : messages)
            QVERIFY2(log.contains(m.toUtf8().constData()), log.get().c_str());
        // Successful rows must also leave a readable output with at least one stream.
        if (result == 0) {
            FileFacts f = probe_file(path("hw.mkv").toStdString());
            QVERIFY(f.ok && !f.streams.empty());
        }
    }

    // Device names and look-ups, on devices allocated without a GPU.
    void deviceNames()
    {
        using namespace lumaret_transcode;
        TranscodeContext ctx;
        LogCapture log;
        ctx.log_sink = &LogCapture::sink;
        ctx.log_opaque = &log;
        // The run state is built by hand and attached to the context, so the device functions
        // below are called directly without transcode_main.
        RunState state;
        ctx.state = &state;
        install_log_dispatcher();
        CurrentRun current(&ctx);
        for (const char *name : {"cuda0", "cuda1", "gpu"}) {
            // Three devices of one type, one of them named "gpu", set up the name clash, the type
            // ambiguity and the filter-device look-ups below.
            HWDevice *d = new HWDevice();
            d->name = name;
            d->type = AV_HWDEVICE_TYPE_CUDA;
            // av_hwdevice_ctx_alloc only allocates the context without initializing it, so this
            // works with no GPU present.
            d->device_ref = av_hwdevice_ctx_alloc(AV_HWDEVICE_TYPE_CUDA);
            QVERIFY(d->device_ref);
            state.hw_devices.push_back(d);
        }
        // "gpu" already names a device in the list, so this specification is rejected with EINVAL
        // before any device is created.
        QCOMPARE(hw_device_init_from_string(&ctx, "cuda=gpu:0", nullptr), AVERROR(EINVAL));
        QVERIFY(log.contains("Invalid device specification \"cuda=gpu:0\": named device already exists"));
        // Several devices of one type: none is "the" device of that type.
        QVERIFY(hw_device_get_by_type(&ctx, AV_HWDEVICE_TYPE_CUDA) == nullptr);
        // A look-up by name returns the exact pointer that was pushed into the state's list.
        QVERIFY(hw_device_get_by_name(&ctx, "cuda1") == state.hw_devices[1]);
        // The filter device must exist, and only one can be named.
        QCOMPARE(opt_filter_hw_device(&ctx, nullptr, "filter_hw_device", "gpu"), 0);
        QVERIFY(state.filter_hw_device == state.hw_devices[2]);
        QCOMPARE(opt_filter_hw_device(&ctx, nullptr, "filter_hw_device", "cuda0"), AVERROR(EINVAL));
        QVERIFY(log.contains("Only one filter device can be used."));
        // Every filter of a graph gets the filter device.
        AVFilterGraph *graph = avfilter_graph_alloc();
        QVERIFY(graph);
        AVFilterContext *f1 = nullptr, *f2 = nullptr;
        QCOMPARE(avfilter_graph_create_filter(&f1, avfilter_get_by_name("null"), "a", nullptr, nullptr, graph), 0);
        QCOMPARE(avfilter_graph_create_filter(&f2, avfilter_get_by_name("anull"), "b", nullptr, nullptr, graph), 0);
        QCOMPARE(attach_filter_hw_device(&ctx, graph), 0);
        // Comparing the data pointers shows each filter got a reference to the same device
        // context, not a separate device.
        QVERIFY(f1->hw_device_ctx && f1->hw_device_ctx->data == state.hw_devices[2]->device_ref->data);
        QVERIFY(f2->hw_device_ctx && f2->hw_device_ctx->data == state.hw_devices[2]->device_ref->data);
        // The graph and its filters' device references are freed before the devices themselves.
        avfilter_graph_free(&graph);
        // Afterwards the list is empty and the filter device pointer is cleared.
        hw_device_free_all(&ctx);
        QVERIFY(state.hw_devices.empty());
        QVERIFY(state.filter_hw_device == nullptr);
        // state is destroyed before ctx, so the pointer is cleared to keep ctx from holding the
        // address of a destroyed object.
        ctx.state = nullptr;
    }

    // The device list, like every run value, belongs to the run: a device
    // named in one run is unknown to the next.
    void devicesArePerRun()
    {
        TranscodeContext ctx;
        LogCapture first, second;
        // The same context runs twice; the first run names a device "gpu" and fails with 1 on a
        // machine without a GPU.
        QCOMPARE(run_engine(&ctx, {"-init_hw_device", "cuda=gpu", "-i", src, "-y", path("d.mkv")}, &first), 1);
        QCOMPARE(run_engine(&ctx, {"-filter_hw_device", "gpu", "-i", src, "-y", path("d.mkv")}, &second), 1);
        QVERIFY(second.contains("Invalid filter device gpu."));
        // Had the filter device of an earlier run been kept, this message would appear instead of
        // the unknown-device one.
        QVERIFY(!second.contains("Only one filter device can be used."));
    }
};

// Creates a QCoreApplication without GUI support before running the tests, which the
// program-folder look-up above relies on.
QTEST_GUILESS_MAIN(TestEngineInfo)
#include "tst_libtranscode_info.moc"
