// The transcode worker running jobs against the fake engine: results, output
// files, still images, stops.

#include "transcode/core/decodethread.h"

#include "fakeengine.h"
#include "tests/support/mediafixtures.h"
#include "tests/support/testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {

DecodeJobData makeJob(const QString &source, const QString &outDir, const QString &sub = QString())
{
    DecodeJobData job;
    job.strSrcFilePath = source;
    job.strSubDir = sub;
    job.outDir = outDir;
    job.videoMode = 0;
    job.videoQuality = 1;
    job.audioMode = 0;
    job.sampleRateCode = 0;
    job.bitRateCode = 1;
    return job;
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestTranscodeWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void stillImage_data();
    void stillImage();
    void stillImageSaveFailureLeavesNothing();
    void stillImageEngineFallback_data();
    void stillImageEngineFallback();
    void hasAlphaChannel_data();
    void hasAlphaChannel();

    void missingSourceMakesFolder();
    void unsupportedTypeReportsError();
    void engineRunWritesOutput();
    void engineFailureRemovesOutput_data();
    void engineFailureRemovesOutput();
    void nothingToRun_data();
    void nothingToRun();
    void nonAsciiNames();
    void rotatedSourceScaledUpright();

    void stopBeforeRunSkipsJob();
    void stopBetweenHandOutAndEngine();
    void stopDuringRun();
    void busyWorkerDropsJob();
    void decodeSecondsClamped_data();
    void decodeSecondsClamped();

private:
    int runJob(DecodeThread &worker, const DecodeJobData &job);

    QTemporaryDir m_tmp;
    QString m_in;
    QString m_out;
};

void TestTranscodeWorker::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_in = m_tmp.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(m_in));
}

void TestTranscodeWorker::init()
{
    FakeEngine::reset();
    static int round = 0;
    m_out = m_tmp.filePath(QStringLiteral("out%1").arg(++round));
}

int TestTranscodeWorker::runJob(DecodeThread &worker, const DecodeJobData &job)
{
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(job);
    if (!ends.wait(20000) && ends.isEmpty())
        return INT_MIN;
    worker.wait();
    return ends.first().at(1).toInt();
}

void TestTranscodeWorker::stillImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("useMax");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QString>("expectedSuffix");
    QTest::addColumn<QSize>("expectedSize");

    QTest::newRow("png with alpha, limited") << "logo.png" << QSize(200, 100) << true << true
                                             << QSize(100, 100) << "png" << QSize(100, 48);
    QTest::newRow("opaque png") << "flat.png" << QSize(60, 40) << false << false << QSize()
                                << "jpg" << QSize(60, 40);
    QTest::newRow("jpeg") << "photo.jpg" << QSize(64, 48) << false << false << QSize() << "jpg"
                          << QSize(64, 48);
    QTest::newRow("over the still limit") << "wide.png" << QSize(13000, 100) << false << false
                                          << QSize() << "jpg" << QSize(12000, 92);
}

void TestTranscodeWorker::stillImage()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(bool, useMax);
    QFETCH(QSize, maxSize);
    QFETCH(QString, expectedSuffix);
    QFETCH(QSize, expectedSize);

    QImage picture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(alpha ? QColor(255, 0, 0, 128) : QColor(0, 128, 255));
    const QString source = m_in + QLatin1Char('/') + name;
    QVERIFY(picture.save(source));

    DecodeThread worker;
    DecodeJobData job = makeJob(source, m_out);
    job.useMaxSize = useMax;
    job.maxSize = maxSize;
    QCOMPARE(runJob(worker, job), 0);
    QCOMPARE(FakeEngine::runCount(), 0);   // libvips and Qt did it

    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    QVERIFY(output.endsWith(QStringLiteral("_Lumaret优化.") + expectedSuffix));
    QImageReader reader(output);
    QCOMPARE(reader.size(), expectedSize);
    QCOMPARE(QString::fromLatin1(reader.format()),
             expectedSuffix == QLatin1String("png") ? QStringLiteral("png")
                                                    : QStringLiteral("jpeg"));
    if (alpha) {
        const QImage back = reader.read();
        QVERIFY(back.hasAlphaChannel());
        QCOMPARE(qAlpha(back.pixel(10, 10)), 128);
    }
}

void TestTranscodeWorker::stillImageSaveFailureLeavesNothing()
{
    QImage picture(QSize(32, 32), QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString source = m_in + QStringLiteral("/full.jpg");
    QVERIFY(picture.save(source));
    QVERIFY(QDir().mkpath(m_out));
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    // Writing goes to a device that is always full.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), output));

    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), 1);
    QVERIFY(!QFileInfo(output).exists() && !QFileInfo(output).isSymLink());
}

void TestTranscodeWorker::stillImageEngineFallback_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");   // SRC and OUT stand for the paths
    QTest::newRow("plain name") << "odd.png" << 0 << "ffmpeg|-i|SRC|-y|OUT";
    QTest::newRow("percent in the name")
        << "p50%d.png" << 0 << "ffmpeg|-f|image2|-pattern_type|none|-i|SRC|-update|1|-y|OUT";
    QTest::newRow("engine fails too") << "bad.png" << 1 << "ffmpeg|-i|SRC|-y|OUT";
}

void TestTranscodeWorker::stillImageEngineFallback()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // Neither libvips nor Qt can read this picture: the engine converts it.
    const QString source = m_in + QStringLiteral("/fallback/") + name;
    QVERIFY(writeBytes(source, QByteArray(64, '\x5a')));
    FakeEngine::Script script;
    script.wallMs = 20;
    script.result = status;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), status);
    QCOMPARE(FakeEngine::runCount(), 1);
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    QVERIFY(output.endsWith(QLatin1String(".jpg")));
    const QList<FakeEngine::Run> runs = FakeEngine::runs();
    QStringList args;
    for (const QByteArray &a : runs.first().args)
        args << QString::fromUtf8(a);
    QString got = args.join(QLatin1Char('|'));
    got.replace(source, QStringLiteral("SRC"));
    got.replace(output, QStringLiteral("OUT"));
    QCOMPARE(got, expected);
    QCOMPARE(QFileInfo::exists(output), status == 0);
}

void TestTranscodeWorker::hasAlphaChannel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("argb png") << "a.png" << int(QImage::Format_ARGB32) << true;
    QTest::newRow("rgb png") << "b.png" << int(QImage::Format_RGB32) << false;
    QTest::newRow("jpeg") << "c.jpg" << int(QImage::Format_RGB32) << false;
    QTest::newRow("missing") << "" << 0 << false;
}

void TestTranscodeWorker::hasAlphaChannel()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(bool, alpha);
    QString path = m_in + QStringLiteral("/nothing-here.png");
    if (!name.isEmpty()) {
        path = m_in + QStringLiteral("/alpha-") + name;
        QImage picture(8, 8, QImage::Format(format));
        picture.fill(Qt::white);
        QVERIFY(picture.save(path));
    }
    QCOMPARE(DecodeThread::hasAlphaChannel(path), alpha);
}

void TestTranscodeWorker::missingSourceMakesFolder()
{
    DecodeThread worker;
    QSignalSpy begins(&worker, &DecodeThread::decodeBeginSignal);
    const QString source = m_in + QStringLiteral("/gone.mp4");
    QCOMPARE(runJob(worker, makeJob(source, m_out, QStringLiteral("clips/day1"))), 1);
    QCOMPARE(begins.count(), 1);
    QVERIFY(QFileInfo(m_out + QStringLiteral("/clips/day1")).isDir());
    QCOMPARE(FakeEngine::runCount(), 0);
}

void TestTranscodeWorker::unsupportedTypeReportsError()
{
    const QString source = m_in + QStringLiteral("/notes.txt");
    QVERIFY(writeBytes(source, "text"));
    DecodeThread worker;
    QSignalSpy errors(&worker, &DecodeThread::decodeError);
    QCOMPARE(runJob(worker, makeJob(source, m_out)), -1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("不支持文件解码:") + source);
    QCOMPARE(FakeEngine::runCount(), 0);
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::engineRunWritesOutput()
{
    const QString source = m_in + QStringLiteral("/run.mp4");
    QVERIFY(writeBytes(source, "not really a video"));
    DecodeThread worker;
    QSignalSpy begins(&worker, &DecodeThread::decodeBeginSignal);
    QCOMPARE(runJob(worker, makeJob(source, m_out, QStringLiteral("sub"))), 0);

    QCOMPARE(begins.count(), 1);
    const SrcFileData file = begins.first().at(0).value<SrcFileData>();
    QCOMPARE(file.strSrcFilePath, source);
    QCOMPARE(file.strSubDir, QStringLiteral("sub"));

    const QString output = m_out + QStringLiteral("/sub/run_Lumaret优化_H264.mov");
    QFile f(output);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("fake output of "));

    const QList<FakeEngine::Run> runs = FakeEngine::runs();
    QCOMPARE(runs.size(), 1);
    // An unreadable source has no size and no audio: no scale, AAC all the same.
    const QList<QByteArray> expected{"ffmpeg", "-i", source.toUtf8(), "-vcodec", "libx264",
                                     "-g", "10", "-profile:v", "baseline", "-preset",
                                     "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p",
                                     "-acodec", "aac", "-b:a", "320000", "-y",
                                     output.toUtf8()};
    QCOMPARE(runs.first().args, expected);
}

void TestTranscodeWorker::engineFailureRemovesOutput_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("failure") << 1;
    QTest::newRow("too many decode errors") << 69;
}

void TestTranscodeWorker::engineFailureRemovesOutput()
{
    QFETCH(int, status);
    const QString source = m_in + QStringLiteral("/bad.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.wallMs = 50;
    script.result = status;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), status);
    QCOMPARE(FakeEngine::runCount(), 1);
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::nothingToRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<int>("videoMode");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("engineRuns");
    QTest::newRow("no video, silent source") << "silent.mp4" << false << 5 << 0 << 0 << 0;
    QTest::newRow("audio file, no audio") << "song.m4a" << true << 0 << 4 << 0 << 0;
    QTest::newRow("no video and no audio") << "both.mp4" << true << 5 << 4 << 1 << 1;
}

void TestTranscodeWorker::nothingToRun()
{
    QFETCH(QString, name);
    QFETCH(bool, withAudio);
    QFETCH(int, videoMode);
    QFETCH(int, audioMode);
    QFETCH(int, result);
    QFETCH(int, engineRuns);

    const QString source = m_in + QLatin1Char('/') + name;
    MediaFixtures::Spec spec;
    spec.video = !name.endsWith(QLatin1String(".m4a"));
    spec.audio = withAudio;
    spec.seconds = 0.5;
    const QString error = MediaFixtures::write(source, spec);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DecodeJobData job = makeJob(source, m_out);
    job.videoMode = videoMode;
    job.videoQuality = videoMode == 5 ? -1 : 0;
    job.audioMode = audioMode;
    DecodeThread worker;
    QCOMPARE(runJob(worker, job), result);
    QCOMPARE(FakeEngine::runCount(), engineRuns);
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::nonAsciiNames()
{
    const QString source = m_in + QString::fromUtf8("/素材/第1集.mp4");
    QVERIFY(writeBytes(source, "x"));
    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out, QString::fromUtf8("素材"))), 0);

    const QString expected = m_out + QString::fromUtf8("/素材/第1集_Lumaret优化_H264.mov");
    QCOMPARE(DecodeThread::outputFilePath(source, m_out, QString::fromUtf8("素材"), 0, 1, 0),
             expected);
    // The name on disk is the UTF-8 name whatever the locale.
    QCOMPARE(filesUnder(m_out), QStringList{expected});
    QCOMPARE(FakeEngine::runs().first().args.last(), expected.toUtf8());
    QCOMPARE(FakeEngine::runs().first().args.at(2), source.toUtf8());
}

void TestTranscodeWorker::rotatedSourceScaledUpright()
{
    const QString source = m_in + QStringLiteral("/phone.mp4");
    MediaFixtures::Spec spec;
    spec.width = 128;
    spec.height = 64;
    spec.rotation = 90;
    spec.audio = false;
    spec.seconds = 0.2;
    const QString error = MediaFixtures::write(source, spec);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DecodeJobData job = makeJob(source, m_out);
    job.useMaxSize = true;
    job.maxSize = QSize(64, 64);
    DecodeThread worker;
    QCOMPARE(runJob(worker, job), 0);
    const QList<QByteArray> args = FakeEngine::runs().first().args;
    const int vf = args.indexOf("-vf");
    QVERIFY(vf > 0);
    QCOMPARE(args.at(vf + 1), QByteArray("scale=w=32:h=64"));
}

void TestTranscodeWorker::stopBeforeRunSkipsJob()
{
    const QString source = m_in + QStringLiteral("/skip.mp4");
    QVERIFY(writeBytes(source, "x"));
    DecodeThread worker;
    QSignalSpy begins(&worker, &DecodeThread::decodeBeginSignal);
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    // Stop right after the hand-out, usually before run() can look.
    worker.startDecode(makeJob(source, m_out));
    worker.stopDecode();
    QVERIFY(worker.wait(5000));
    QCoreApplication::processEvents();
    // Either the stop came before run() looked (nothing at all), or right
    // after (ended with 255 and nothing run): never a finished transcode.
    if (begins.isEmpty()) {
        QCOMPARE(ends.count(), 0);
    } else {
        QCOMPARE(ends.count(), 1);
        QCOMPARE(ends.first().at(1).toInt(), 255);
    }
    QCOMPARE(FakeEngine::runCount(), 0);
    QVERIFY(!QFileInfo::exists(DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0)));
}

void TestTranscodeWorker::stopBetweenHandOutAndEngine()
{
    const QString source = m_in + QStringLiteral("/late.mp4");
    QVERIFY(writeBytes(source, "x"));
    DecodeThread worker;
    // The begin signal comes after run() has seen the job armed and before
    // the engine starts; a stop delivered right there must still count.
    connect(&worker, &DecodeThread::decodeBeginSignal, &worker,
            [&worker](const QVariant &) { worker.stopDecode(); }, Qt::DirectConnection);
    QCOMPARE(runJob(worker, makeJob(source, m_out)), 255);
    QCOMPARE(FakeEngine::runCount(), 0);
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::stopDuringRun()
{
    const QString source = m_in + QStringLiteral("/long.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.hold = true;
    script.heldPosition = 3;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(makeJob(source, m_out));
    QTRY_COMPARE(FakeEngine::activeRuns(), 1);
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    QTRY_VERIFY(QFileInfo::exists(output));   // the partial output
    QTRY_COMPARE(worker.decodeSeconds(), qint64(3));
    worker.stopDecode();
    QVERIFY(ends.wait(5000));
    QCOMPARE(ends.first().at(1).toInt(), 255);
    QVERIFY(worker.wait(5000));
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(FakeEngine::runs().first().cancelled);
}

void TestTranscodeWorker::busyWorkerDropsJob()
{
    const QString first = m_in + QStringLiteral("/first.mp4");
    const QString second = m_in + QStringLiteral("/second.mp4");
    QVERIFY(writeBytes(first, "x"));
    QVERIFY(writeBytes(second, "x"));
    FakeEngine::Script script;
    script.hold = true;
    FakeEngine::setScript(first, script);

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(makeJob(first, m_out));
    QTRY_COMPARE(FakeEngine::activeRuns(), 1);
    worker.startDecode(makeJob(second, m_out));   // dropped: the worker is busy
    FakeEngine::releaseHeld();
    QVERIFY(ends.wait(5000));
    QVERIFY(worker.wait(5000));
    QTest::qWait(50);
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.first().at(0).value<SrcFileData>().strSrcFilePath, first);
    QCOMPARE(FakeEngine::runCount(), 1);
}

void TestTranscodeWorker::decodeSecondsClamped_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("plain") << 12 << qint64(90) << qint64(12);
    QTest::newRow("no limit") << 5000 << qint64(-1) << qint64(5000);
    QTest::newRow("beyond the duration") << 5000 << qint64(30) << qint64(30);
    QTest::newRow("garbage before first packet") << INT_MIN << qint64(30) << qint64(0);
    QTest::newRow("negative, no limit") << -7 << qint64(-1) << qint64(0);
    QTest::newRow("unknown duration") << 12 << qint64(0) << qint64(0);
}

void TestTranscodeWorker::decodeSecondsClamped()
{
    QFETCH(int, position);
    QFETCH(qint64, limit);
    QFETCH(qint64, expected);
    const QString source = m_in + QStringLiteral("/pos.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.hold = true;
    script.heldPosition = position;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QCOMPARE(worker.decodeSeconds(), qint64(0));
    worker.setProgressLimit(limit);
    worker.startDecode(makeJob(source, m_out));
    QTRY_COMPARE(FakeEngine::activeRuns(), 1);
    QTest::qWait(30);
    QCOMPARE(worker.decodeSeconds(), expected);
    FakeEngine::releaseHeld();
    QVERIFY(worker.wait(5000));
}

LUMARET_MEDIA_TEST_MAIN(QCoreApplication, TestTranscodeWorker)
#include "tst_transcodeworker.moc"
