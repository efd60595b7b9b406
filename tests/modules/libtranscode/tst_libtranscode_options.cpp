// Tests of the transcoding engine: option handling, results and messages of
// failing runs, per-run and process-wide settings, reuse of one context.
#include "tests/modules/libtranscode/enginetest.h"
#include "modules/libtranscode/internal/options.h"

extern "C" {
#include <libavutil/cpu.h>
}

// Qt Test runs these slots one after another. Each slot builds its own TranscodeContext and, where
// messages matter, a LogCapture that run_engine fills. The result code and the captured text are
// checked against the expected outcome, and the log is attached to a failing check so the engine's
// own words show up in the test report.
class TestEngineOptions : public EngineTestBase {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test slot, so makeClips has run before any slot
    // reads src or longSrc.
    void initTestCase() { makeClips(); }

    // Every public entry point is given a null context. The calls that return a value give an
    // error value (-1, or 0 for progress) instead of touching the context. transcode_cancel simply
    // returns.
    void nullContext()
    {
        // transcode_main takes a mutable char** like a C main, so the program name lives in a
        // writable array, and the vector ends with a null entry as argv does.
        char arg0[] = "ffmpeg";
        char *argv[] = {arg0, nullptr};
        QCOMPARE(transcode_main(1, argv, nullptr), -1);
        QCOMPARE(transcode_progress(nullptr), 0);
        transcode_cancel(nullptr); // must not crash
        QCOMPARE(transcode_context_init(nullptr), -1);
    }

    // Checks the rules the option table keeps for every row: no duplicate names, and a PER_FILE
    // entry must say whether it applies to inputs, outputs or both. Each entry has exactly one
    // destination: a run field, a file field, or a handler. Entries marked FILE_FIELD or
    // PER_STREAM must use the file-field destination.
    void optionTable()
    {
        using namespace lumaret_transcode;
        // 175 rows of the tool plus the accepted "hide_banner".
        QCOMPARE((int)kOptionTableSize, 176);
        QSet<QString> names;
        // The table ends at the first entry whose name is null, and the loop relies on that entry
        // being present.
        for (const OptionEntry *po = kOptionTable; po->name; po++) {
            QVERIFY2(!names.contains(po->name), po->name);
            names.insert(po->name);
            if (po->flags & PER_FILE)
                QVERIFY2(po->flags & (FOR_INPUT | FOR_OUTPUT), po->name);
            // SIZE_MAX marks an unused offset, so each comparison adds 0 or 1. An entry with only
            // a handler sums to 0+0+1=1. An entry with both a run offset and a handler would sum
            // to 2 and fail.
            int targets = (po->run_offset != SIZE_MAX) + (po->file_offset != SIZE_MAX) + (po->handler != nullptr);
            QVERIFY2(targets == 1, po->name);
            if (po->flags & (FILE_FIELD | PER_STREAM))
                QVERIFY2(po->file_offset != SIZE_MAX, po->name);
        }
        // Look-up compares the name up to the first ':'.
        QCOMPARE(QString(find_option_entry("b:v")->name), QString("b"));
        QCOMPARE(QString(find_option_entry("profile:v")->name), QString("profile"));
        // A miss does not yield a null pointer: it yields an entry whose name is null, so callers
        // test ->name. "bx" is not taken as "b", because the whole name up to ':' must match.
        QVERIFY(find_option_entry("bx")->name == nullptr);
        QVERIFY(find_option_entry("hide_banner")->name != nullptr);
    }

    // Each row gives the arguments (with SRC standing for the source clip's path), the result code
    // the run must return, and a text that must appear in the log. An empty text skips that check.
    // Rows expecting 0 with a text are warnings that do not fail the run.
    void errorCases_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        const QString out = path("err.mp4");
        QTest::newRow("program name only") << QStringList{} << 1 << "Use -h to get full help";
        QTest::newRow("no output") << QStringList{"-i", "SRC"} << 1 << "At least one output file must be specified";
        QTest::newRow("missing input") << QStringList{"-i", path("nope.mp4"), "-y", out} << 1
                                       << "No such file or directory";
        QTest::newRow("unknown encoder") << QStringList{"-i", "SRC", "-vcodec", "nosuch", "-y", out} << 1
                                         << "Unknown encoder 'nosuch'";
        QTest::newRow("copy with filter") << QStringList{"-i", "SRC", "-vcodec", "copy", "-vf", "scale=10:10", "-y", out}
                                          << 1 << "Filtering and streamcopy cannot be used together";
        QTest::newRow("encoder option on input") << QStringList{"-crf", "20", "-i", "SRC", "-y", path("e.mov")} << 1
                                                 << "is not a decoding option";
        // Audio-only output with an encoder option that only a video encoder reads: the option is
        // reported as unused, but the run still succeeds.
        QTest::newRow("unused encoder option") << QStringList{"-i", "SRC", "-vn", "-acodec", "aac", "-crf", "20", "-y",
                                                              path("unused.m4a")}
                                               << 0 << "has not been used for any stream";
        QTest::newRow("fraction for int") << QStringList{"-i", "SRC", "-ar", "44.1", "-y", out} << 1
                                          << "Expected int64 for ar but found 44.1";
        QTest::newRow("unrecognized") << QStringList{"-foo", "-i", "SRC", "-y", out} << 1 << "Unrecognized option 'foo'";
        QTest::newRow("input option on output") << QStringList{"-i", "SRC", "-itsoffset", "1", out} << 1
                                                << "cannot be applied to output url";
        QTest::newRow("missing -i argument") << QStringList{"-i"} << 1 << "Missing argument for option 'i'";
        QTest::newRow("unsupported rate") << QStringList{"-i", "SRC", "-vn", "-acodec", "mp3", "-ar", "96000", "-y",
                                                         path("r.mp3")}
                                          << 1 << "Error while opening encoder";
        QTest::newRow("no streams") << QStringList{"-i", "SRC", "-vn", "-an", "-y", out} << 1
                                    << "does not contain any stream";
        // Seeking far past the end of a 2 s input leaves nothing to encode. The run reports the
        // empty output but still returns 0.
        QTest::newRow("empty after seek") << QStringList{"-ss", "1000", "-i", "SRC", "-vn", "-acodec", "pcm_s16le", "-y",
                                                         path("empty.wav")}
                                          << 0 << "Output file is empty, nothing was encoded";
        // Every write to /dev/full fails, so the run cannot finish its output and ends with the
        // generic failure line.
        QTest::newRow("write failure") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-f", "mov", "-y", "/dev/full"}
                                       << 1 << "Conversion failed!";
        // Builds a list of 64 comma-separated values: the first "16" plus 63 more appended by the
        // loop. This is the count a full matrix needs; the "short matrix" row with three values is
        // refused.
        QString matrix = "16";
        for (int i = 1; i < 64; i++)
            matrix += ",16";
        QTest::newRow("matrices and rc override") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-intra_matrix", matrix,
                                                                 "-chroma_intra_matrix", matrix, "-inter_matrix", matrix,
                                                                 "-rc_override", "0,10,2/11,20,-50", "-an", "-y",
                                                                 path("mat.mkv")}
                                                  << 0 << "";
        QTest::newRow("short matrix") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-intra_matrix", "1,2,3", "-y",
                                                     out}
                                      << 1 << "Syntax error in matrix \"1,2,3\" at coeff 2";
        QTest::newRow("bad rc override") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-rc_override", "1,2", "-y",
                                                        out}
                                         << 1 << "error parsing rc_override";
        // An informational option alone returns 0 with no input or output given.
        QTest::newRow("informational") << QStringList{"-version"} << 0 << "";
        QTest::newRow("hide_banner accepted") << QStringList{"-hide_banner", "-i", "SRC", "-vn", "-acodec", "pcm_s16le",
                                                             "-y", path("hb.wav")}
                                              << 0 << "Stream mapping";
        // Same codec tag case as shortCodecTag, checked here only for the result code.
        QTest::newRow("short tag") << QStringList{"-i", "SRC", "-vcodec", "copy", "-an", "-tag:v", "XV", "-strict", "-1", "-y",
                                                  path("tag.avi")}
                                   << 0 << "";
    }

    // Every row runs on a fresh context. replaceInStrings swaps the substring "SRC" inside each
    // argument, not only whole arguments equal to it.
    void errorCases()
    {
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, message);
        args.replaceInStrings("SRC", src);
        TranscodeContext ctx;
        LogCapture log;
        int rc = run_engine(&ctx, args, &log);
        // On a mismatch the message carries the actual code followed by the whole log.
        QVERIFY2(rc == result, (QByteArray::number(rc) + "\n" + log.get().c_str()).constData());
        if (!message.isEmpty())
            QVERIFY2(log.get().find(message.toStdString()) != std::string::npos, log.get().c_str());
    }

    // "-discard" values are read as the decoder option "skip_frame"; a value
    // it refuses ends the run with the engine's message (the library's own
    // complaint comes first, logged against a real codec context).
    void discardValues_data()
    {
        // The arguments put before "-i src", so -discard applies to the input streams.
        QTest::addColumn<QStringList>("discard");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Stream types of the written output, in file order; empty for rows that fail.
        QTest::addColumn<QStringList>("streams"); // of the output, when it is written
        QTest::newRow("format directives")
            << QStringList{"-discard", "%99999999d"} << 1 << "Error parsing discard %99999999d." << QStringList{};
        QTest::newRow("unknown word") << QStringList{"-discard", "sometimes"} << 1 << "Error parsing discard sometimes."
                                      << QStringList{};
        QTest::newRow("out of range") << QStringList{"-discard", "1e12"} << 1 << "Error parsing discard 1e12."
                                      << QStringList{};
        // Discarding all audio packets while copying leaves an output with only the video stream.
        QTest::newRow("audio all") << QStringList{"-discard:a", "all"} << 0 << "" << QStringList{"video"};
        QTest::newRow("audio by number") << QStringList{"-discard:a", "48"} << 0 << "" << QStringList{"video"};
        QTest::newRow("none") << QStringList{"-discard", "none"} << 0 << "" << QStringList{"video", "audio"};
    }

    // Copies the source with the row's -discard value and, for runs that succeed, compares the
    // output's stream types in order with the expected list. For example, "-discard:a all" must
    // give {"video"}.
    void discardValues()
    {
        QFETCH(QStringList, discard);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QStringList, streams);
        TranscodeContext ctx;
        LogCapture log;
        const QString out = path("discard.mkv");
        // Removes any file left by an earlier row, so a failing row cannot be judged by probing an
        // older output.
        QFile::remove(out);
        const int rc = run_engine(&ctx, discard + QStringList{"-i", src, "-c", "copy", "-y", out}, &log);
        QVERIFY2(rc == result, (QByteArray::number(rc) + "\n" + log.get().c_str()).constData());
        if (!message.isEmpty())
            QVERIFY2(log.contains(message.toUtf8().constData()), log.get().c_str());
        // A failed run writes no output worth probing, so only the message check applies.
        if (result != 0)
            return;
        QStringList types;
        for (const StreamFacts &st : probe_file(out.toStdString()).streams)
            types << QString::fromStdString(st.type);
        QCOMPARE(types, streams);
    }

    // MKTAG packs four characters into the stream's codec tag. "XV" must be stored as 'X','V'
    // followed by two zero bytes, and the probe reads that packed value back.
    void shortCodecTag()
    {
        // A tag shorter than four characters is padded with zero bytes.
        TranscodeContext ctx;
        const QString out = path("tag2.avi");
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "copy", "-an", "-tag:v", "XV", "-strict", "-1", "-y", out}), 0);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(f.streams.at(0).codec_tag, unsigned(MKTAG('X', 'V', 0, 0)));
    }

    // An existing output without -y is refused at once with result 1, and the file is not touched:
    // it still holds its single byte. The later runs on the same context show that -y lasts only
    // for the run that gives it.
    void existingOutputWithoutOverwrite()
    {
        const QString out = path("exists.wav");
        {
            // The inner scope closes the file before the engine sees it.
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        TranscodeContext ctx;
        LogCapture log;
        QElapsedTimer t;
        t.start();
        int rc = run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", out}, &log);
        QCOMPARE(rc, 1);
        // A run that waited for an answer on the terminal would hang here instead of returning
        // within 5 s.
        QVERIFY(t.elapsed() < 5000); // no prompt, no hang
        QVERIFY2(log.get().find("already exists. Exiting.") != std::string::npos, log.get().c_str());
        QCOMPARE(QFile(out).size(), qint64(1));
        // "-y" in one run does not carry over to the next run on the same context.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", out}), 0);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", out}), 1);
    }

    // A run that stops on a fatal error must leave the context ready for the next run. Its input,
    // output and filtergraph lists are null again, and a later run starts from default settings
    // rather than from the previous run's choices.
    void contextReuse()
    {
        TranscodeContext ctx;
        LogCapture log;
        // A fatal stop, then a run that must start from clean state.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "nosuch", "-y", path("r1.mp4")}), 1);
        // After the failed run, the lists it had built are gone from the context; none is left
        // half-filled.
        QVERIFY(ctx.input_files == nullptr);
        QVERIFY(ctx.output_streams == nullptr);
        QVERIFY(ctx.filtergraphs == nullptr);
        QCOMPARE(run_engine(&ctx, {"-loglevel", "quiet", "-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("r2.wav")}),
                 0);
        // The quiet log level of the last run does not carry over.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("r3.wav")}, &log), 0);
        QVERIFY(log.get().find("Stream mapping:") != std::string::npos);
        // These fields hold the values a normal run leaves behind, so nothing from the quiet or
        // failed runs remains in them.
        QCOMPARE(ctx.nb_frames_dup, 0);
        QCOMPARE(ctx.dup_warning, 1000);
        QCOMPARE(ctx.ffmpeg_exited, 1);
    }

    // "-d" silences only the run that gives it: nothing is captured, and run_as_daemon is 1. The
    // following run on the same context logs again, and the flag reads 0. The last part calls
    // transcode_main directly to check that the caller's argv array is not rewritten.
    void daemonFlagSilencesOnlyItsRun()
    {
        TranscodeContext ctx;
        LogCapture quiet, loud;
        QCOMPARE(run_engine(&ctx, {"-d", "-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("d1.wav")}, &quiet), 0);
        QVERIFY2(quiet.get().empty(), quiet.get().c_str());
        QCOMPARE(ctx.run_as_daemon, 1);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("d2.wav")}, &loud), 0);
        QVERIFY(loud.get().find("Stream mapping:") != std::string::npos);
        QCOMPARE(ctx.run_as_daemon, 0);
        // The caller's vector is left as it was.
        QByteArray a0("ffmpeg"), a1("-d"), a2("-version");
        char *argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        // A sink that drops every message, so the -version output of the direct call goes nowhere.
        ctx.log_sink = [](void *, int, const char *) {};
        QCOMPARE(transcode_main(3, argv, &ctx), 0);
        // After the call, the entries are still in their original order and content; "-d" was
        // neither removed nor moved.
        QCOMPARE(QByteArray(argv[1]), QByteArray("-d"));
        QCOMPARE(QByteArray(argv[2]), QByteArray("-version"));
    }

    // Two separate contexts: the first run's "vfr" must not leave anything outside a context that
    // makes the second run ignore its "-vsync 0". The warning about -vsync 0 combined with -r
    // proves that the numeric value was taken.
    void vsyncIsPerRun()
    {
        // "-vsync vfr" in one run must not turn a later numeric value into a no-op.
        TranscodeContext a, b;
        QCOMPARE(run_engine(&a, {"-vsync", "vfr", "-i", src, "-vcodec", "mpeg2video", "-an", "-y", path("v1.mkv")}), 0);
        LogCapture log;
        QCOMPARE(run_engine(&b, {"-vsync", "0", "-i", src, "-vcodec", "mpeg2video", "-an", "-r", "25", "-y", path("v2.mkv")},
                            &log),
                 0);
        QVERIFY2(log.get().find("Using -vsync 0 and -r can produce invalid output files") != std::string::npos,
                 log.get().c_str());
    }

    void forceKeyFramesBadExpression()
    {
        TranscodeContext ctx;
        LogCapture log;
        // The expression after "expr:" has a syntax error. The run fails with result 1 and quotes
        // the expression without the "expr:" prefix.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-an", "-vcodec", "mpeg2video", "-force_key_frames", "expr:gte(t,,",
                                   "-y", path("fkbad.mkv")},
                            &log),
                 1);
        QVERIFY(log.get().find("Invalid force_key_frames expression 'gte(t,,'") != std::string::npos);
    }

    // A statistics file in a directory that does not exist makes the run fail with the fopen
    // error. The next run on the same context, without -vstats_file, must not try to open that
    // path again, so it succeeds.
    void videoStatisticsUnwritable()
    {
        TranscodeContext ctx;
        LogCapture log;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-an", "-vcodec", "mpeg2video", "-vstats_file",
                                   path("no/such/dir/vstats.log"), "-y", path("vstats_bad.mkv")},
                            &log),
                 1);
        QVERIFY2(log.get().find("fopen: No such file or directory") != std::string::npos, log.get().c_str());
        // The statistics file name of that run does not reach the next one.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-an", "-vcodec", "mpeg2video", "-y", path("vstats_next.mkv")}), 0);
    }

    // Codec options given for stream-copied outputs are still checked against each copied stream.
    // Output stream 0:0 is the video and 0:1 the audio, in the order the source gives them. A
    // specifier that matches no stream means the bad value is never checked, so the run succeeds.
    void copiedStreamOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("flags accepted") << QStringList{"-c", "copy", "-flags", "+bitexact"} << 0 << "";
        QTest::newRow("flags with matching specifier") << QStringList{"-c", "copy", "-flags:v", "+global_header"} << 0
                                                       << "";
        QTest::newRow("bad flags refused")
            << QStringList{"-c", "copy", "-flags", "+nonsense"} << 1
            << "Invalid value '+nonsense' for option 'flags' of output stream 0:0";
        // The refusal names the audio stream, showing that the ":a" specifier picked stream 0:1
        // and not 0:0.
        QTest::newRow("bad flags on the audio stream") << QStringList{"-c", "copy", "-flags:a", "+nonsense"} << 1
                                                       << "for option 'flags' of output stream 0:1";
        QTest::newRow("specifier matching no stream") << QStringList{"-c", "copy", "-flags:s", "+nonsense"} << 0 << "";
        QTest::newRow("copypriorss takes a value") << QStringList{"-c", "copy", "-copypriorss:v", "1"} << 0 << "";
    }

    void copiedStreamOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, message);
        TranscodeContext ctx;
        LogCapture log;
        // The row's options sit between the input and the output name, so they apply to the
        // output.
        QCOMPARE(run_engine(&ctx, QStringList{"-i", src} + args + QStringList{"-y", path("copyopts.mkv")}, &log), result);
        if (!message.isEmpty())
            QVERIFY2(log.get().find(message.toStdString()) != std::string::npos, log.get().c_str());
    }
    void writeErrorAtTheEnd_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Small outputs stay in the I/O buffer until the trailer flushes them.
        QTest::newRow("mpegts") << QStringList{"-i", "SRC", "-f", "mpegts", "-y", "/dev/full"} << "";
        // Limiting the run to 0.2 s keeps the output small enough that nothing reaches /dev/full
        // until the trailer is written.
        QTest::newRow("wav 0.2 s") << QStringList{"-i", "SRC", "-t", "0.2", "-f", "wav", "-y", "/dev/full"}
                                   << "Error writing trailer";
        QTest::newRow("copied audio, short") << QStringList{"-i", "SRC", "-t", "0.2", "-vn", "-acodec", "copy", "-f", "adts",
                                                            "-y", "/dev/full"}
                                             << "Error writing trailer";
    }

    // Every row must return 1 and log three things: the device's "No space left on device", the
    // row's own text when it has one, and the final "Conversion failed!".
    void writeErrorAtTheEnd()
    {
        // A write that fails when the output is finished fails the run.
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        args.replaceInStrings("SRC", src);
        TranscodeContext ctx;
        LogCapture log;
        const int rc = run_engine(&ctx, args, &log);
        QVERIFY2(rc == 1, (QByteArray::number(rc) + "\n" + log.get().c_str()).constData());
        // "No space left on device" is the system's text for the error that writes to /dev/full
        // return.
        QVERIFY2(log.contains("No space left on device"), log.get().c_str());
        if (!message.isEmpty())
            QVERIFY2(log.contains(qPrintable(message)), log.get().c_str());
        QVERIFY2(log.contains("Conversion failed!"), log.get().c_str());
    }

    void processWideSettingsAreRestored_data()
    {
        QTest::addColumn<QStringList>("options");
        // Limits a single allocation for the run; a small value can make the run fail.
        QTest::newRow("max_alloc") << QStringList{"-max_alloc", "100000"};
        QTest::newRow("cpuflags") << QStringList{"-cpuflags", "0"};
        QTest::newRow("both") << QStringList{"-cpuflags", "-sse2", "-max_alloc", "200000"};
    }

    // The first run's result is not checked, because a tight allocation limit may make it fail.
    // What matters is that the CPU flags read back unchanged afterwards. A following plain run
    // with the aac encoder must succeed, and the flags must still match.
    void processWideSettingsAreRestored()
    {
        // The library holds one value for the whole process: a run that sets
        // it gives the previous value back when it ends.
        QFETCH(QStringList, options);
        // The value the library holds before any run, compared after each run.
        const int flags = av_get_cpu_flags();
        TranscodeContext ctx;
        run_engine(&ctx, options + QStringList{"-i", src, "-vcodec", "mpeg2video", "-acodec", "pcm_s16le", "-y",
                                               path("global1.mov")});
        QCOMPARE(av_get_cpu_flags(), flags);
        LogCapture log;
        QVERIFY2(run_engine(&ctx, {"-i", src, "-vcodec", "mpeg2video", "-acodec", "aac", "-y", path("global2.mov")}, &log) ==
                     0,
                 log.get().c_str());
        QCOMPARE(av_get_cpu_flags(), flags);
    }

    void processWideSettingsNeedASoleRun_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("max_alloc") << QStringList{"-max_alloc", "2000000000"};
        QTest::newRow("cpuflags") << QStringList{"-cpuflags", "+mmx"};
    }

    // A second thread keeps a run active while this thread tries a run that sets a process-wide
    // option. That attempt must be refused with result 1 and leave the CPU flags as they were.
    // Once the busy run is cancelled and joined, the same options are accepted.
    void processWideSettingsNeedASoleRun()
    {
        // While another run is active the option is refused: changing the
        // setting would change that run too.
        QFETCH(QStringList, options);
        const int flags = av_get_cpu_flags();
        TranscodeContext busy;
        // -100 means "still running"; the thread overwrites it with the run's result when
        // run_engine returns.
        std::atomic<int> busyRc{-100};
        std::thread th([&] {
            // "-re" reads the long source at its own pace, so this run stays active for as long as
            // the test needs it.
            busyRc = run_engine(&busy, {"-re", "-i", longSrc, "-vn", "-acodec", "pcm_s16le", "-y", path("busy.wav")});
        });
        QElapsedTimer t;
        t.start();
        // Waits until the busy run reports progress, ends early, or 30 s pass. An early end shows
        // up below through busyWasRunning.
        while (transcode_progress(&busy) < 1 && busyRc == -100 && t.elapsed() < 30000)
            QThread::msleep(5);
        TranscodeContext ctx;
        LogCapture log;
        const int rc = run_engine(&ctx, options + QStringList{"-i", src, "-vn", "-acodec", "pcm_s16le", "-y",
                                                              path("refused.wav")},
                                  &log);
        // Read before the cancel, to prove the busy run was still active while the refused run
        // took place.
        const bool busyWasRunning = busyRc == -100;
        transcode_cancel(&busy);
        // Joined before any check: a failing check returns from the slot, and destroying a thread
        // that is still joinable terminates the process.
        th.join();
        QVERIFY(busyWasRunning);
        // A cancelled run returns 255.
        QCOMPARE(int(busyRc), 255);
        QCOMPARE(rc, 1);
        QVERIFY2(log.contains("cannot be used while another run is active"), log.get().c_str());
        QCOMPARE(av_get_cpu_flags(), flags);
        // Alone, the same run is accepted.
        QCOMPARE(run_engine(&ctx, options + QStringList{"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("alone.wav")}),
                 0);
        QCOMPARE(av_get_cpu_flags(), flags);
    }
    // The reverse case: the busy run has changed the CPU flags, so a plain run started meanwhile
    // is refused instead of running under them. After the busy run ends and the flags are given
    // back, the same plain run succeeds.
    void otherRunsWaitForChangedSettings()
    {
        // While a run has changed a process-wide setting, another run would
        // run under it too: it is refused until that run has ended.
        const int flags = av_get_cpu_flags();
        TranscodeContext busy;
        LogCapture busyLog;
        std::atomic<int> busyRc{-100};
        std::thread th([&] {
            busyRc = run_engine(&busy, {"-cpuflags", "-sse4.2", "-re", "-i", longSrc, "-vn", "-acodec", "pcm_s16le", "-y",
                                        path("busyflags.wav")},
                                &busyLog);
        });
        QElapsedTimer t;
        t.start();
        while (transcode_progress(&busy) < 1 && busyRc == -100 && t.elapsed() < 30000)
            QThread::msleep(5);
        TranscodeContext ctx;
        LogCapture log;
        const int rc = run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("plain.wav")}, &log);
        const bool busyWasRunning = busyRc == -100;
        transcode_cancel(&busy);
        th.join();
        // The busy run's own log is shown if it ended before the second run could test against it.
        QVERIFY2(busyWasRunning, busyLog.get().c_str());
        QCOMPARE(int(busyRc), 255);
        QCOMPARE(rc, 1);
        QVERIFY2(log.contains("this run cannot start before it ends"), log.get().c_str());
        QCOMPARE(av_get_cpu_flags(), flags);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("plain.wav")}), 0);
    }
};

QTEST_GUILESS_MAIN(TestEngineOptions)
#include "tst_libtranscode_options.moc"
