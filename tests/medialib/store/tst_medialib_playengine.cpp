// The preview decoder: pictures decoded on the engine's own thread, paced at
// 10 ms or more each, named after their file, ended by a stop or a newer
// play, and files without pictures emitting nothing.

#include "medialibmedia.h"
#include "tests/support/mediafixtures.h"

#include "medialib/store/playengine.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TestMedialibPlayEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsEveryPictureOnItsOwnThread();
    void stopEndsThePlayback();
    void newerPlayReplacesTheRunningOne();
    void filesWithoutPicturesEmitNothing_data();
    void filesWithoutPicturesEmitNothing();

private:
    QTemporaryDir m_dir;
    QString m_clip;
    int m_frames = 0;
};

void TestMedialibPlayEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("hundred.mp4"));
    QCOMPARE(MedialibMedia::writeVideo(m_clip, 64, 48, 10.0, MedialibMedia::paintDetailed),
             QString());
    qRegisterMetaType<QImage>();
    m_frames = MedialibMedia::countDecodedFrames(m_clip);
    QVERIFY2(m_frames >= 99, qPrintable(QString::number(m_frames)));
}

void TestMedialibPlayEngine::playsEveryPictureOnItsOwnThread()
{
    PlayEngine *engine = PlayEngine::instance();
    QCOMPARE(PlayEngine::instance(), engine);
    QVERIFY(engine->thread() != QThread::currentThread());
    QVERIFY(engine->thread()->isRunning());

    // Receivers live in this scope only; a failed check must not leave the
    // engine calling into a finished test.
    QObject scope;
    QList<QImage> pictures;
    QSet<QThread *> emitters;
    QMutex emittersLock;
    qint64 lastAt = 0;
    QElapsedTimer clock;
    connect(engine, &IPlayEngine::playPictureChanged, &scope,
            [&](QImage) {
                QMutexLocker lock(&emittersLock);
                emitters.insert(QThread::currentThread());
            },
            Qt::DirectConnection);
    connect(engine, &IPlayEngine::playPictureChanged, &scope, [&](QImage image) {
        pictures.append(image);
        lastAt = clock.elapsed();
    });
    QVERIFY(engine->setFile(m_clip));
    clock.start();
    engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(pictures.size(), m_frames, 15000);

    // At least 10 ms per picture, however short the clip.
    QVERIFY2(lastAt >= 10 * (m_frames - 1), qPrintable(QString::number(lastAt)));
    QCOMPARE(emitters.size(), 1);
    QVERIFY(!emitters.contains(QThread::currentThread()));
    for (const QImage &image : qAsConst(pictures)) {
        QCOMPARE(image.size(), QSize(64, 48));
        QCOMPARE(image.format(), QImage::Format_RGB32);
    }
    // Each picture owns its pixels: the first is not the last one decoded.
    QVERIFY(pictures.first() != pictures.last());
    // No more pictures after the end of the file.
    QTest::qWait(100);
    QCOMPARE(pictures.size(), m_frames);
}

void TestMedialibPlayEngine::stopEndsThePlayback()
{
    PlayEngine *engine = PlayEngine::instance();
    QObject scope;
    int count = 0;
    connect(engine, &IPlayEngine::playPictureChanged, &scope, [&](QImage) { ++count; });
    engine->setFile(m_clip);
    engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(count >= 5, 5000);
    engine->stop();
    // At most the picture being handed over when the stop came, plus those
    // already queued, arrive afterwards.
    QTest::qWait(250);
    const int atStop = count;
    QTest::qWait(400);
    QCOMPARE(count, atStop);
    QVERIFY2(count < m_frames, qPrintable(QString::number(count)));

    // A stop before the engine takes up the play request cancels it. The
    // engine thread is held until both calls are made, so a busy machine
    // cannot let it take the request up in between.
    count = 0;
    QSemaphore held;
    QMetaObject::invokeMethod(engine, [&held] { held.acquire(); }, Qt::QueuedConnection);
    engine->play();
    engine->stop();
    held.release();
    QTest::qWait(300);
    QCOMPARE(count, 0);

    // The engine is ready for the next play.
    engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(count, m_frames, 15000);
}

void TestMedialibPlayEngine::newerPlayReplacesTheRunningOne()
{
    const QString other = m_dir.filePath(QStringLiteral("black.mp4"));
    QCOMPARE(MedialibMedia::writeVideo(other, 32, 24, 1.0, MedialibMedia::paintBlack), QString());
    const int otherFrames = MedialibMedia::countDecodedFrames(other);
    QVERIFY(otherFrames > 0);

    PlayEngine *engine = PlayEngine::instance();
    QObject scope;
    QStringList sources;
    connect(engine, &IPlayEngine::playPictureChanged, &scope, [&](QImage image) {
        sources.append(image.text(IPlayEngine::sourceTextKey()));
    });
    engine->setFile(m_clip);
    engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(sources.size() >= 5, 5000);
    engine->setFile(other);
    engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(sources.count(other), otherFrames, 15000);
    // The first playback does not resume once the second has ended.
    QTest::qWait(300);
    const int last = sources.lastIndexOf(m_clip);
    QCOMPARE(sources.size(), last + 1 + otherFrames);
    QVERIFY(sources.count(m_clip) < m_frames);
    QCOMPARE(sources.count(m_clip) + sources.count(other), sources.size());
}

void TestMedialibPlayEngine::filesWithoutPicturesEmitNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("audio only") << "voice.mp4";
    QTest::newRow("missing") << "missing.mp4";
    QTest::newRow("not media") << "text.mp4";
}

void TestMedialibPlayEngine::filesWithoutPicturesEmitNothing()
{
    QFETCH(QString, name);
    const QString file = m_dir.filePath(name);
    if (name == QLatin1String("voice.mp4")) {
        MediaFixtures::Spec spec;
        spec.video = false;
        spec.seconds = 0.3;
        QCOMPARE(MediaFixtures::write(file, spec), QString());
    } else if (name == QLatin1String("text.mp4")) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain text");
    }
    PlayEngine *engine = PlayEngine::instance();
    QSignalSpy spy(engine, &IPlayEngine::playPictureChanged);
    engine->setFile(file);
    engine->play();
    QTest::qWait(300);
    QCOMPARE(spy.count(), 0);
    // The engine is ready for the next request.
    engine->setFile(m_clip);
    engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), m_frames, 15000);
}

QTEST_MAIN(TestMedialibPlayEngine)
#include "tst_medialib_playengine.moc"
