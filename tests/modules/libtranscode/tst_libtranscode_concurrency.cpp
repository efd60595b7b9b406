// Tests of the transcoding engine: cancel, progress and runs on several
// threads at once.
#include "tests/modules/libtranscode/enginetest.h"


// Qt Test cases that drive the transcoding engine through run_engine, each run owning its own
// TranscodeContext. A run is either cancelled from the test thread with transcode_cancel while a
// worker thread is still encoding, or polled with transcode_progress while it runs. Several runs
// are also started on separate threads at once, and their outputs are compared with outputs made
// one after another. The -progress file's key=value blocks are parsed and checked against the
// finished output. Contexts, log captures and result slots are indexed per job, so each thread
// touches only its own entries until it is joined.
class TestEngineConcurrency : public EngineTestBase {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test, so makeClips runs ahead of every case
    // that uses src or longSrc.
    void initTestCase() { makeClips(); }

    void cancelRun()
    {
        TranscodeContext ctx;
        LogCapture log;
        const QString out = path("cancel.mkv");
        // -100 marks a run that has not returned yet, so the wait loop below can also stop if the
        // run ends on its own before reaching one second.
        std::atomic<int> rc{-100};
        QElapsedTimer t;
        t.start();
        std::thread th([&] {
            rc = run_engine(&ctx, {"-i", longSrc, "-vcodec", "libx264", "-preset", "veryfast", "-acodec", "aac", "-y", out},
                            &log);
        });
        // Wait until the run makes progress, then cancel.
        while (transcode_progress(&ctx) < 1 && t.elapsed() < 20000 && rc == -100)
            QThread::msleep(5);
        // The 20 s cap in the wait loop above means cancel is sent even if progress never reaches
        // 1, and the checks below then report the failure.
        QElapsedTimer c;
        c.start();
        transcode_cancel(&ctx);
        th.join();
        const qint64 cancelMs = c.elapsed();
        // A cancelled run is expected to return 255 rather than 0 or 1.
        QCOMPARE(int(rc), 255);
        QVERIFY2(cancelMs < 15000, QByteArray::number(cancelMs)); // that it ends, not how fast
        QVERIFY(log.get().find("Exiting normally, received signal 1.") != std::string::npos);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        // The output must be a finished, probeable file holding more than half a second but well
        // short of the full source.
        QVERIFY2(f.duration > 0.5 && f.duration < 11.0, QByteArray::number(f.duration));
        // A stop requested before a run starts is ignored by that run.
        transcode_cancel(&ctx);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("after.wav")}), 0);
    }

    void cancelAt1080p()
    {
        // Four H.264 jobs at 1080p on a source with real detail, cancelled at
        // once after each has passed its first second of output: each stops
        // with 255 and leaves a finished, readable file that holds the video
        // the encoder had taken in, although the encoder (with a long
        // look-ahead) had given out little or nothing before the stop.
        const QString hd = path("hd.mp4");
        // An 8 s 1080p clip with texture is encoded first and becomes the input of all four jobs.
        ClipSpec s;
        s.width = 1920;
        s.height = 1080;
        s.seconds = 8;
        s.textured = true;
        s.video_codec = "libx264";
        QCOMPARE(make(hd, s), QString());
        const int jobs = 4;
        std::vector<TranscodeContext> ctxs(jobs);
        std::vector<LogCapture> logs(jobs);
        // std::atomic cannot be copied, so the vector is built at its final size and never resized
        // while threads hold references into it.
        std::vector<std::atomic<int>> rcs(jobs);
        std::vector<std::thread> threads;
        for (int k = 0; k < jobs; k++) {
            // The sentinel is stored before thread k starts, so allPastOneSecond never reads a
            // slot that the worker has not had a chance to set.
            rcs[k] = -100;
            // k is captured by value because the loop variable changes while the threads are still
            // starting.
            threads.emplace_back([&, k] {
                rcs[k] = run_engine(&ctxs[k],
                                    {"-i", hd, "-vcodec", "libx264", "-preset", "veryfast", "-rc-lookahead", "40", "-b:v",
                                     "8000k", "-acodec", "aac", "-b:a", "320k", "-y", path(QString("hdcancel%1.mov").arg(k))},
                                    &logs[k]);
            });
        }
        QElapsedTimer t;
        t.start();
        // A job counts as ready once its progress reaches 1 s or it has already returned; the
        // lambda is false while any job is still running below 1 s.
        auto allPastOneSecond = [&] {
            for (int k = 0; k < jobs; k++)
                if (transcode_progress(&ctxs[k]) < 1 && rcs[k] == -100)
                    return false;
            return true;
        };
        // The 120 s cap keeps a stalled job from hanging the test; cancel is sent either way.
        while (!allPastOneSecond() && t.elapsed() < 120000)
            QThread::msleep(2);
        QElapsedTimer c;
        c.start();
        // Every job is cancelled before any is joined; joining first would wait for that job to
        // finish its whole encode.
        for (int k = 0; k < jobs; k++)
            transcode_cancel(&ctxs[k]);
        for (auto &th : threads)
            th.join();
        qDebug() << "four cancelled 1080p runs ended" << c.elapsed() << "ms after the stop";
        // Only that the stop takes effect (finishing the runs would take far
        // longer); the latency figure is measured by bench/transcode.sh.
        QVERIFY2(c.elapsed() < 15000, QByteArray::number(c.elapsed()));
        for (int k = 0; k < jobs; k++) {
            // On failure the message carries the return code and that job's whole log.
            QVERIFY2(rcs[k] == 255, (QByteArray::number(int(rcs[k])) + "\n" + logs[k].get().c_str()).constData());
            FileFacts f = probe_file(path(QString("hdcancel%1.mov").arg(k)).toStdString(), true);
            QVERIFY(f.ok);
            QCOMPARE(int(f.streams.size()), 2);
            QCOMPARE(QString::fromStdString(f.streams.at(0).codec), QString("h264"));
            QVERIFY2(f.streams.at(0).packets > 0, QByteArray::number(f.streams.at(0).packets));
            QVERIFY(!f.streams.at(0).key_packets.empty());
            // The first key packet must be packet 0, so the truncated file is decodable from its
            // start.
            QCOMPARE(f.streams.at(0).key_packets.front(), 0);
            QCOMPARE(QString::fromStdString(f.streams.at(1).codec), QString("aac"));
            // Each job had passed 1 s before the stop, so more than 0.9 s is expected, and less
            // than the 8 s source proves it was cut short.
            QVERIFY2(f.duration > 0.9 && f.duration < 8.0, QByteArray::number(f.duration));
        }
    }

    // A mpeg2 run on longSrc is polled every 10 ms from the test thread while a worker runs it.
    void progressMonotonic()
    {
        TranscodeContext ctx;
        const QString out = path("progress.mkv");
        std::atomic<bool> done{false};
        std::atomic<int> rc{-100};
        std::thread th([&] {
            rc = run_engine(&ctx, {"-i", longSrc, "-vcodec", "mpeg2video", "-q", "4", "-acodec", "pcm_s16le", "-y", out});
            done = true;
        });
        int last = 0;
        bool decreased = false, garbage = false;
        QVector<int> seen;
        while (!done) {
            int p = transcode_progress(&ctx);
            if (p < last)
                decreased = true;
            // Any reading outside 0 to 13 counts as garbage, as does any drop from the previous
            // reading.
            if (p < 0 || p > 13)
                garbage = true;
            if (seen.isEmpty() || seen.last() != p)
                seen.append(p);
            last = p;
            QThread::msleep(10);
        }
        th.join();
        QCOMPARE(int(rc), 0);
        QVERIFY(!decreased);
        QVERIFY(!garbage);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        // After the run, progress equals the output duration truncated to whole seconds, e.g.
        // 12.96 s gives 12.
        QCOMPARE(transcode_progress(&ctx), int(f.duration));
        // The next run starts again from 0.
        std::atomic<int> first{-1};
        // A missing input makes the run fail with 1; the same context must then read 0, so
        // progress is reset at the start of each run, not only on success.
        QCOMPARE(run_engine(&ctx, {"-i", path("nope.mp4"), "-y", path("x.mkv")}), 1);
        first = transcode_progress(&ctx);
        QCOMPARE(int(first), 0);
    }

    void concurrentRunsAreIndependent()
    {
        // Jobs marked deterministic must give the same packet hashes as their serial run; the
        // libx264 job is checked only for its stream count.
        struct Job {
            QStringList args;
            QString out;
            bool deterministic;
        };
        const QVector<Job> jobs = {
            {{"-vcodec", "libx264", "-g", "10", "-preset", "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p", "-acodec",
              "aac", "-b:a", "320000"},
             "c_h264.mp4", false},
            {{"-vcodec", "hap", "-format", "hap_q", "-chunks", "8", "-acodec", "pcm_s16le"}, "c_hap.mov", true},
            {{"-loglevel", "quiet", "-vcodec", "mpeg2video", "-q", "2", "-g", "10", "-acodec", "pcm_s16le"}, "c_m2.mov",
             true},
            {{"-vn", "-acodec", "pcm_s16le", "-ar", "48000"}, "c_audio.wav", true},
        };
        // Serial reference outputs.
        QVector<FileFacts> serial;
        for (const Job &j : jobs) {
            TranscodeContext ctx;
            // Serial outputs get the s_ prefix so the concurrent rounds cannot overwrite them.
            QCOMPARE(run_engine(&ctx, QStringList{"-i", src} + j.args + QStringList{"-y", path("s_" + j.out)}), 0);
            serial.append(probe_file(path("s_" + j.out).toStdString(), true));
        }
        // Three rounds, each with fresh contexts and logs, repeat the concurrent run to catch
        // races that show only sometimes.
        for (int round = 0; round < 3; round++) {
            std::vector<TranscodeContext> ctxs(jobs.size());
            std::vector<LogCapture> logs(jobs.size());
            // A plain int vector suffices: each thread writes only its own slot, and join orders
            // those writes before the reads below.
            std::vector<int> rcs(jobs.size(), -100);
            std::vector<std::thread> threads;
            for (int i = 0; i < jobs.size(); i++) {
                threads.emplace_back([&, i] {
                    rcs[i] = run_engine(&ctxs[i], QStringList{"-i", src} + jobs[i].args + QStringList{"-y", path(jobs[i].out)},
                                        &logs[i]);
                });
            }
            for (auto &t : threads)
                t.join();
            for (int i = 0; i < jobs.size(); i++) {
                QCOMPARE(rcs[i], 0);
                FileFacts f = probe_file(path(jobs[i].out).toStdString(), true);
                QVERIFY(f.ok);
                QCOMPARE(f.streams.size(), serial[i].streams.size());
                if (jobs[i].deterministic)
                    QVERIFY2(f.packet_hashes == serial[i].packet_hashes, qPrintable(jobs[i].out));
                const std::string text = logs[i].get();
                // No job's log may name another job's output file, which would mean log lines
                // crossed between runs.
                for (int k = 0; k < jobs.size(); k++) {
                    if (k != i)
                        QVERIFY2(text.find(jobs[k].out.toStdString()) == std::string::npos, text.c_str());
                }
            }
            // The run with "-loglevel quiet" logged nothing; the others did.
            QVERIFY2(logs[2].get().empty(), logs[2].get().c_str());
            QVERIFY(!logs[1].get().empty());
        }
    }

    void mixedPipelinesAtOnce()
    {
        // Complex graph, burned-in bitmap subtitles, a channel map and a first
        // pass at once, each twice: every output equals the one its vector
        // gives alone, and no run's log holds another run's output name.
        const QString dvd = path("mix_dvd.mkv");
        // The clip has dvdsub bitmap subtitles and no audio; it feeds the overlay job that burns
        // the subtitles into the video.
        ClipSpec s;
        s.subtitles = true;
        s.subtitle_codec = "dvdsub";
        s.audio = false;
        QCOMPARE(make(dvd, s), QString());
        // The pass logs live in a temporary directory that is removed with it at the end of the
        // test.
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        struct Job {
            QStringList args;
            QString out;
            QString passlog; // the first pass's statistics file, compared instead of the output
        };
        QVector<Job> jobs;
        // Each pipeline is added twice with suffix 0 or 1, giving eight jobs with distinct output
        // and pass log names.
        for (int copy = 0; copy < 2; copy++) {
            const QString n = QString::number(copy);
            jobs.append({{"-i", src, "-filter_complex", "[0:v]split[a][b];[a]scale=160:120[c];[b]hflip[d]", "-map",
                          "[c]", "-map", "[d]", "-c:v", "ffv1"},
                         "mix_graph" + n + ".mkv", ""});
            jobs.append({{"-i", dvd, "-filter_complex", "[0:v][0:s]overlay[v]", "-map", "[v]", "-c:v", "ffv1"},
                         "mix_burn" + n + ".mkv", ""});
            jobs.append({{"-i", src, "-vn", "-map_channel", "0.1.1", "-map_channel", "0.1.0", "-c:a", "pcm_s16le"},
                         "mix_swap" + n + ".wav", ""});
            // The first-pass job writes to the null muxer with output "-", and its statistics are
            // expected at the -passlogfile prefix plus "-0.log".
            jobs.append({{"-i", src, "-an", "-c:v", "mpeg4", "-threads", "1", "-b:v", "300000", "-pass", "1",
                          "-passlogfile", logs.filePath("mix" + n), "-f", "null"},
                         "-", logs.filePath("mix" + n + "-0.log")});
        }
        // "-" is passed through unchanged; any other output name gets the prefix and the test
        // path.
        auto outputOf = [&](const Job &j, const QString &prefix) {
            return j.out == "-" ? j.out : path(prefix + j.out);
        };
        // A pass job yields its whole log as a one-element list, and any other job yields its
        // packet hashes, so both kinds compare with ==.
        auto factsOf = [&](const Job &j, const QString &prefix) {
            if (!j.passlog.isEmpty()) {
                QFile f(j.passlog);
                f.open(QIODevice::ReadOnly);
                return QList<QByteArray>{f.readAll()};
            }
            FileFacts f = probe_file(outputOf(j, prefix).toStdString(), true);
            QList<QByteArray> h;
            for (const std::string &p : f.packet_hashes)
                h << QByteArray::fromStdString(p);
            return h;
        };
        QVector<QList<QByteArray>> serial;
        for (const Job &j : jobs) {
            TranscodeContext ctx;
            LogCapture log;
            QVERIFY2(run_engine(&ctx, j.args + QStringList{"-y", outputOf(j, "s_")}, &log) == 0, log.get().c_str());
            serial.append(factsOf(j, "s_"));
            // An empty reference would make the later comparison pass trivially, so the serial
            // result must hold data.
            QVERIFY(!serial.last().isEmpty() && !serial.last()[0].isEmpty());
            // The serial pass log is removed so the concurrent run must write its own; a leftover
            // file would match without proving anything.
            if (!j.passlog.isEmpty())
                QVERIFY(QFile::remove(j.passlog));
        }
        std::vector<TranscodeContext> ctxs(jobs.size());
        std::vector<LogCapture> logsOut(jobs.size());
        std::vector<int> rcs(jobs.size(), -100);
        std::vector<std::thread> threads;
        for (int i = 0; i < jobs.size(); i++) {
            threads.emplace_back([&, i] {
                rcs[i] = run_engine(&ctxs[i], jobs[i].args + QStringList{"-y", outputOf(jobs[i], "")}, &logsOut[i]);
            });
        }
        for (auto &t : threads)
            t.join();
        for (int i = 0; i < jobs.size(); i++) {
            QVERIFY2(rcs[i] == 0, logsOut[i].get().c_str());
            QVERIFY2(factsOf(jobs[i], "") == serial[i], qPrintable(jobs[i].out + jobs[i].passlog));
            const std::string text = logsOut[i].get();
            for (int k = 0; k < jobs.size(); k++) {
                // "-" is skipped because both pass jobs share it as output name, so finding it in
                // a log would prove nothing.
                if (k != i && jobs[k].out != "-")
                    QVERIFY2(text.find(jobs[k].out.toStdString()) == std::string::npos, text.c_str());
            }
        }
    }

    // LONG and SRC are placeholders that progressBlocks replaces with the clip paths; video
    // selects the three video-only keys, and dups says whether duplicated frames are expected.
    void progressBlocks_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("dups");
        QTest::newRow("video and audio") << QStringList{"-i", "LONG", "-vcodec", "mpeg2video", "-acodec", "pcm_s16le"}
                                         << true << false;
        QTest::newRow("duplicated frames") << QStringList{"-vsync", "cfr", "-i", "SRC", "-r", "40", "-vcodec",
                                                          "mpeg2video", "-an"}
                                           << true << true;
        QTest::newRow("audio only") << QStringList{"-i", "SRC", "-vn", "-acodec", "pcm_s16le"} << false << false;
    }

    void progressBlocks()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, video);
        QFETCH(bool, dups);
        args.replaceInStrings("LONG", longSrc);
        args.replaceInStrings("SRC", src);
        const QString prog = path("progress.txt");
        const QString out = path(video ? "prog.mkv" : "prog.wav");
        TranscodeContext ctx;
        LogCapture log;
        // -progress writes key=value blocks to the file, and -nostats is passed along with it.
        QVERIFY2(run_engine(&ctx, QStringList{"-progress", "file:" + prog, "-nostats"} + args + QStringList{"-y", out},
                            &log) == 0,
                 log.get().c_str());
        QFile file(prog);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // Each block must hold exactly these keys in this order: 12 lines with video, 9 without.
        QStringList expectedKeys;
        if (video)
            expectedKeys << "frame" << "fps" << "stream_0_0_q";
        expectedKeys << "bitrate" << "total_size" << "out_time_us" << "out_time_ms" << "out_time" << "dup_frames"
                     << "drop_frames" << "speed" << "progress";
        // The line count must split evenly into blocks, e.g. 36 lines with video give 3 blocks.
        QCOMPARE(lines.size() % expectedKeys.size(), 0);
        const int blocks = lines.size() / expectedKeys.size();
        QVERIFY(blocks >= 1);
        qint64 lastUs = -1;
        QMap<QString, QString> last;
        for (int b = 0; b < blocks; b++) {
            QMap<QString, QString> kv;
            for (int i = 0; i < expectedKeys.size(); i++) {
                const QString l = lines.at(b * expectedKeys.size() + i);
                const int eq = l.indexOf('=');
                QCOMPARE(l.left(eq), expectedKeys.at(i));
                kv[l.left(eq)] = l.mid(eq + 1);
            }
            // Only the last block reports progress=end; every earlier one reports continue.
            QCOMPARE(kv["progress"], QString(b == blocks - 1 ? "end" : "continue"));
            // out_time_ms is expected to carry the same value as out_time_us.
            QCOMPARE(kv["out_time_us"], kv["out_time_ms"]);
            const qint64 us = kv["out_time_us"].toLongLong();
            QVERIFY(us >= lastUs);
            lastUs = us;
            // out_time is rebuilt from microseconds as HH:MM:SS.ffffff, e.g. 3723500000 gives
            // 01:02:03.500000.
            const QString t = QString("%1:%2:%3.%4")
                                  .arg(us / 3600000000LL, 2, 10, QChar('0'))
                                  .arg(us / 60000000LL % 60, 2, 10, QChar('0'))
                                  .arg(us / 1000000LL % 60, 2, 10, QChar('0'))
                                  .arg(us % 1000000LL, 6, 10, QChar('0'));
            QCOMPARE(kv["out_time"], t);
            // Bitrate may have leading spaces before a decimal figure and kbits/s; speed also
            // allows exponent notation before x.
            QVERIFY2(QRegularExpression("^ *[\\d.]+kbits/s$").match(kv["bitrate"]).hasMatch(), qPrintable(kv["bitrate"]));
            QVERIFY2(QRegularExpression("^ *[\\d.e+]+x$").match(kv["speed"]).hasMatch(), qPrintable(kv["speed"]));
            last = kv;
        }
        // The last block's total_size must equal the output file's size on disk.
        QCOMPARE(last["total_size"].toLongLong(), QFileInfo(out).size());
        FileFacts f = probe_file(out.toStdString());
        // The final out_time must lie within 0.1 s of the probed duration.
        QVERIFY2(qAbs(last["out_time_us"].toLongLong() / 1e6 - f.duration) < 0.1, qPrintable(last["out_time_us"]));
        if (video) {
            // The final frame count must equal the packet count of the output's first stream.
            QCOMPARE(last["frame"].toInt(), f.streams.at(0).packets);
            QVERIFY(last["stream_0_0_q"].toDouble() > 0);
        }
        // The dup count of the block is the one of the status line.
        QCOMPARE(last["dup_frames"].toInt() > 0, dups);
        if (dups) {
            // The trailing space keeps a count such as 1 from matching dup=12 in the log.
            QVERIFY2(log.get().find("dup=" + last["dup_frames"].toStdString() + " ") != std::string::npos,
                     log.get().c_str());
        }
    }
};

// The test runs on a console application with no GUI.
QTEST_GUILESS_MAIN(TestEngineConcurrency)
#include "tst_libtranscode_concurrency.moc"
