// The headless batch driver, run on the fake engine: its event log, its
// cancel option, and what a killed driver leaves on disk.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Starts the CLI built against the fake engine as a child process and checks its JSON event log,
// exit code and output folder; all tests share m_tmp, so each one uses its own file prefix and
// output folder name to keep its files apart.
class TestTranscodeCli : public QObject
{
    Q_OBJECT
private slots:
    // Fails the whole run early when the temporary folder could not be made or no executable
    // exists at the path TRANSCODE_CLI_FAKE names.
    void initTestCase();
    void batchLog();
    void cancelAfter();
    void batchFile();
    void killedJobKeepsFinalName_data();
    void killedJobKeepsFinalName();

private:
    QList<QJsonObject> run(const QStringList &args, int wallMs, int *exitCode);
    QStringList makeSources(const QString &prefix, int count);

    QTemporaryDir m_tmp;
};

void TestTranscodeCli::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(QFile::exists(QStringLiteral(TRANSCODE_CLI_FAKE)));
}

// Creates count one-byte files named by the prefix plus a number from 1, e.g. prefix "log" and
// count 6 give log1.mp4 to log6.mp4; a file that cannot be written is not reported, and its path
// is still returned.
QStringList TestTranscodeCli::makeSources(const QString &prefix, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = m_tmp.filePath(QStringLiteral("%1%2.mp4").arg(prefix).arg(i + 1));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        paths << path;
    }
    return paths;
}

// Runs the driver with args and wallMs in LUMARET_FAKE_WALL_MS, then parses standard output as one
// JSON object per line; standard error is not looked at, and a line that is not a JSON object
// yields an empty object whose event name reads as an empty string.
QList<QJsonObject> TestTranscodeCli::run(const QStringList &args, int wallMs, int *exitCode)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMARET_FAKE_WALL_MS"), QString::number(wallMs));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TRANSCODE_CLI_FAKE), args);
    // A child still running after 60 s is killed, so a hung driver cannot stall the suite.
    if (!process.waitForFinished(60000))
        process.kill();
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QList<QJsonObject> events;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            events << QJsonDocument::fromJson(line).object();
    }
    return events;
}

// Returns the "event" field of each object in log order; an object without one contributes an
// empty string.
static QStringList names(const QList<QJsonObject> &events)
{
    QStringList out;
    for (const QJsonObject &e : events)
        out << e.value(QStringLiteral("event")).toString();
    return out;
}

// Six files at 300 ms each must all be converted: begin first, idle last, one jobBegin and one
// jobEnd per file, one batchEnd with result 0, and six files in the output folder.
void TestTranscodeCli::batchLog()
{
    const QStringList sources = makeSources(QStringLiteral("log"), 6);
    const QString out = m_tmp.filePath(QStringLiteral("outLog"));
    int code = -1;
    const QList<QJsonObject> events =
        run(QStringList{QStringLiteral("--out"), out} + sources, 300, &code);
    QCOMPARE(code, 0);
    const QStringList kinds = names(events);
    QCOMPARE(kinds.first(), QStringLiteral("begin"));
    QCOMPARE(kinds.last(), QStringLiteral("idle"));
    QCOMPARE(kinds.count(QStringLiteral("jobBegin")), 6);
    QCOMPARE(kinds.count(QStringLiteral("jobEnd")), 6);
    QCOMPARE(kinds.count(QStringLiteral("batchEnd")), 1);

    QStringList begun;
    double last = -1;
    for (const QJsonObject &e : events) {
        const double t = e.value(QStringLiteral("t")).toDouble();
        QVERIFY(t >= last);   // time stamps never go back
        last = t;
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("jobBegin"))
            begun << e.value(QStringLiteral("path")).toString();
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("batchEnd"))
            QCOMPARE(e.value(QStringLiteral("result")).toInt(), 0);
    }
    // Four workers take the first four files at once; which of them reports
    // first is up to the scheduler. The last two start only as workers free up.
    QCOMPARE(begun.size(), sources.size());
    // Takes its list by value and sorts the copy, so begun and sources keep their order.
    auto sorted = [](QStringList l) { l.sort(); return l; };
    QCOMPARE(sorted(begun.mid(0, 4)), sorted(sources.mid(0, 4)));
    QCOMPARE(sorted(begun.mid(4)), sorted(sources.mid(4)));
    // Without QDir::Hidden this counts visible files only; the cancel and kill tests add hidden
    // ones to catch temporary files.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 6);
}

// Ten files at 30 s each cannot finish on their own, so the cancel asked for with --cancel-after
// is what ends the batch: exit code 3, no batchEnd, only four jobs begun, and any jobResult
// carrying 255, the fake's cancelled result.
void TestTranscodeCli::cancelAfter()
{
    const QStringList sources = makeSources(QStringLiteral("cancel"), 10);
    const QString out = m_tmp.filePath(QStringLiteral("outCancel"));
    int code = -1;
    const QList<QJsonObject> events = run(
        QStringList{QStringLiteral("--out"), out, QStringLiteral("--cancel-after"),
                    QStringLiteral("0.8")} + sources,
        30000, &code);
    QCOMPARE(code, 3);
    const QStringList kinds = names(events);
    QVERIFY(kinds.contains(QStringLiteral("cancel")));
    QCOMPARE(kinds.count(QStringLiteral("batchEnd")), 0);
    QCOMPARE(kinds.count(QStringLiteral("jobBegin")), 4);
    QCOMPARE(kinds.last(), QStringLiteral("idle"));
    // Stopped within a second of the request, with no output left behind.
    double cancelAt = 0;
    double idleAt = 0;
    for (const QJsonObject &e : events) {
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("cancel"))
            cancelAt = e.value(QStringLiteral("t")).toDouble();
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("idle"))
            idleAt = e.value(QStringLiteral("t")).toDouble();
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("jobResult"))
            QCOMPARE(e.value(QStringLiteral("result")).toInt(), 255);
    }
    QVERIFY2(idleAt - cancelAt < 1000, qPrintable(QString::number(idleAt - cancelAt)));
    // No output and no temporary file.
    QVERIFY(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The batch file sets outDir, videoMode 2 and videoQuality 2 and lists two jobs; the expected
// names carry _HAPQ, as the outputName "hap q" row gives for those modes, and only the first job,
// with subDir "a/b", lands in a sub-folder.
void TestTranscodeCli::batchFile()
{
    const QStringList sources = makeSources(QStringLiteral("file"), 2);
    const QString out = m_tmp.filePath(QStringLiteral("outFile"));
    const QString batchPath = m_tmp.filePath(QStringLiteral("batch.json"));
    QFile batch(batchPath);
    QVERIFY(batch.open(QIODevice::WriteOnly));
    batch.write(QStringLiteral("{\"outDir\": \"%1\", \"videoMode\": 2, \"videoQuality\": 2, "
                               "\"jobs\": [{\"path\": \"%2\", \"subDir\": \"a/b\"}, "
                               "{\"path\": \"%3\"}]}")
                    .arg(out, sources.at(0), sources.at(1))
                    .toUtf8());
    batch.close();
    int code = -1;
    const QList<QJsonObject> events =
        run(QStringList{QStringLiteral("--batch"), batchPath}, 100, &code);
    QCOMPARE(code, 0);
    QCOMPARE(names(events).count(QStringLiteral("batchEnd")), 1);
    QVERIFY(QFile::exists(out + QStringLiteral("/a/b/file1_Lumaret优化_HAPQ.mov")));
    QVERIFY(QFile::exists(out + QStringLiteral("/file2_Lumaret优化_HAPQ.mov")));
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
static QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "re-run" puts a complete file at the final name before the killed run starts; "first run" starts
// with no output folder at all.
void TestTranscodeCli::killedJobKeepsFinalName_data()
{
    QTest::addColumn<bool>("previous");   // an earlier complete output exists
    QTest::newRow("first run") << false;
    QTest::newRow("re-run") << true;
}

// A run killed mid-job must leave the final name as it was, absent or holding the earlier complete
// output, and a following normal run must complete it and leave no other file behind.
void TestTranscodeCli::killedJobKeepsFinalName()
{
    QFETCH(bool, previous);
    const QString tag = previous ? QStringLiteral("rerun") : QStringLiteral("first");
    const QString source = makeSources(QStringLiteral("killed-") + tag, 1).first();
    const QString out = m_tmp.filePath(QStringLiteral("outKilled-") + tag);
    const QString final = out + QStringLiteral("/killed-") + tag + QStringLiteral("1_Lumaret优化_H264.mov");
    // 24 bytes repeated 100 times, 2400 bytes the fake never writes, so any change to the file
    // shows.
    const QByteArray earlier = QByteArray("complete earlier output ").repeated(100);
    if (previous) {
        QVERIFY(QDir().mkpath(out));
        QFile f(final);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMARET_FAKE_WALL_MS"), QStringLiteral("60000"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TRANSCODE_CLI_FAKE), {QStringLiteral("--out"), out, source});
    QVERIFY(process.waitForStarted());
    // Wait until the job's run has written something, wherever it writes.
    const auto written = [&] {
        const QStringList all =
            QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
        return all.size() > (previous ? 1 : 0)
               || (previous ? contents(final) != earlier : QFile::exists(final));
    };
    QTRY_VERIFY_WITH_TIMEOUT(written(), 20000);
    process.kill();   // SIGKILL: no clean-up of any kind
    QVERIFY(process.waitForFinished(10000));
    // CrashExit confirms the child died from the kill rather than finishing in time.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    if (previous)
        QCOMPARE(contents(final), earlier);
    else
        QVERIFY(!QFile::exists(final));

    // The next run completes the output and clears what the killed one left.
    int code = -1;
    run(QStringList{QStringLiteral("--out"), out, source}, 50, &code);
    QCOMPARE(code, 0);
    // "fake output of " is what the fake engine writes when a run completes, so the earlier 2400
    // bytes have been replaced.
    QVERIFY(contents(final).startsWith("fake output of "));
    // Exactly one entry, the final name: nothing the killed run left, hidden or not, survives.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(final).fileName()});
}

QTEST_GUILESS_MAIN(TestTranscodeCli)
#include "tst_transcodecli.moc"
