// The media probe on files made with the FFmpeg libraries, Qt and libvips.

// libvips (through GLib) must come before Qt, which defines "signals".
#include <vips/vips.h>

#include "transcode/core/decdethreadpool.h"
#include "transcode/core/mediafilemetaprobe.h"

#include "tests/support/mediafixtures.h"
#include "tests/support/testmain.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
}

// Builds every fixture once in initTestCase inside m_tmp, then checks each probe query against
// data rows, including files that are missing or unreadable.
class TestMediaProbe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void media_data();
    void media();
    void rotation_data();
    void rotation();
    void imageSize_data();
    void imageSize();
    void durationRule_data();
    void durationRule();
    void concurrentCalls();

private:
    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QTemporaryDir m_tmp;
};

void TestMediaProbe::initTestCase()
{
    QVERIFY(m_tmp.isValid());

    struct Fixture
    {
        const char *name;
        MediaFixtures::Spec spec;
    };
    MediaFixtures::Spec av;
    av.width = 96;
    av.height = 64;
    av.seconds = 2.0;
    // Each variant copies another and changes one or two fields: silent drops the audio of av,
    // flac changes the codec of the audio-only spec, and the three rotation fixtures differ only
    // in rotation.
    MediaFixtures::Spec silent = av;
    silent.audio = false;
    MediaFixtures::Spec audioOnly;
    audioOnly.video = false;
    audioOnly.seconds = 1.0;
    MediaFixtures::Spec flac = audioOnly;
    flac.audioCodecId = AV_CODEC_ID_FLAC;
    MediaFixtures::Spec rotated = silent;
    rotated.rotation = 90;
    rotated.seconds = 0.3;
    MediaFixtures::Spec upright = rotated;
    upright.rotation = 0;
    MediaFixtures::Spec upsideDown = rotated;
    upsideDown.rotation = 180;

    const Fixture fixtures[] = {
        {"av.mp4", av},           {"silent.mp4", silent},   {"audio.m4a", audioOnly},
        {"audio.flac", flac},     {"rotated.mp4", rotated}, {"upright.mp4", upright},
        {"upsidedown.mp4", upsideDown},
    };
    // MediaFixtures::write returns an empty string on success; a failure message is prefixed with
    // the file name.
    for (const Fixture &f : fixtures) {
        const QString error = MediaFixtures::write(path(QString::fromLatin1(f.name)), f.spec);
        QVERIFY2(error.isEmpty(), qPrintable(QString::fromLatin1(f.name) + ": " + error));
    }

    // 4096 bytes of one letter under a video suffix: a file that exists but that no reader
    // accepts.
    QFile junk(path(QStringLiteral("junk.mp4")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'z'));
    junk.close();

    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QVERIFY(picture.save(path(QStringLiteral("picture.png"))));
    // The BMP is saved without alpha, as RGB32, and is the picture the "no duration" row opens as
    // a stream.
    QVERIFY(picture.convertToFormat(QImage::Format_RGB32).save(path(QStringLiteral("still.bmp"))));

    // A picture only libvips reads: its own file format.
    VipsImage *black = nullptr;
    // vips_black returns 0 on success and gives a 40 by 25 image with 3 bands.
    QCOMPARE(vips_black(&black, 40, 25, "bands", 3, nullptr), 0);
    QCOMPARE(vips_image_write_to_file(black, path(QStringLiteral("vipsonly.v")).toUtf8().constData(),
                                      nullptr),
             0);
    g_object_unref(black);
    // Qt's reader must fail on it, so the "only libvips reads it" row really goes through libvips.
    QVERIFY(!QImageReader(path(QStringLiteral("vipsonly.v"))).size().isValid());
}

void TestMediaProbe::media_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("audio");
    // minMs and maxMs bound the duration, since an encoded file does not last exactly the
    // requested seconds.
    QTest::addColumn<qint64>("minMs");
    QTest::addColumn<qint64>("maxMs");

    // The expected codec text follows the encoder the fixture writer had available.
    const QString h264 = MediaFixtures::haveH264Encoder() ? QStringLiteral("H264")
                                                          : QStringLiteral("MPEG4");
    QTest::newRow("video with aac") << "av.mp4" << QSize(96, 64) << h264 + "/AAC" << "AAC"
                                    << qint64(1900) << qint64(2200);
    QTest::newRow("silent video") << "silent.mp4" << QSize(96, 64)
                                  << h264 + QString::fromUtf8("/无音频") << "" << qint64(1900)
                                  << qint64(2100);
    QTest::newRow("audio only") << "audio.m4a" << QSize(0, 0) << "" << "AAC" << qint64(900)
                                << qint64(1200);
    QTest::newRow("flac") << "audio.flac" << QSize(0, 0) << "" << "FLAC" << qint64(900)
                          << qint64(1200);
    // Missing and unreadable files give an empty size, empty texts and a duration of 0.
    QTest::newRow("missing") << "missing.mp4" << QSize(0, 0) << "" << "" << qint64(0) << qint64(0);
    QTest::newRow("unreadable") << "junk.mp4" << QSize(0, 0) << "" << "" << qint64(0) << qint64(0);
    // A picture opened as a one-frame stream has no duration: the no-value
    // constant / 1000 is kept, the seconds for the progress bars are 0.
    QTest::newRow("no duration") << "still.bmp" << QSize(30, 20) << "BMP/" + QString::fromUtf8("无音频")
                                 << "" << qint64(AV_NOPTS_VALUE / 1000)
                                 << qint64(AV_NOPTS_VALUE / 1000);
}

void TestMediaProbe::media()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(QString, audio);
    QFETCH(qint64, minMs);
    QFETCH(qint64, maxMs);

    MediaFileMetaProbe *probe = MediaFileMetaProbe::instance();
    const QString file = path(name);
    QCOMPARE(probe->videoSize(file), size);

    // Outputs start with stale values, so each query must overwrite them even when it fails.
    QSize infoSize(-5, -5);
    QString infoText = QStringLiteral("stale");
    probe->videoInfo(file, infoSize, infoText);
    QCOMPARE(infoSize, size);
    QCOMPARE(infoText, text);

    QString codec = QStringLiteral("stale");
    probe->audioCodecName(file, codec);
    QCOMPARE(codec, audio);

    const qint64 ms = probe->durationMs(file);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
    // fileSeconds is the millisecond duration divided by 1000 and clamped at 0: 2005 ms gives 2,
    // and the negative no-value duration gives 0.
    QCOMPARE(DecdeThreadPool::fileSeconds(file), qMax<qint64>(0, ms / 1000));
}

void TestMediaProbe::rotation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("accepted");
    // Either direction of a quarter turn is accepted.
    QTest::newRow("quarter turn") << "rotated.mp4" << QList<int>{90, 270};
    QTest::newRow("upright") << "upright.mp4" << QList<int>{0};
    QTest::newRow("half turn") << "upsidedown.mp4" << QList<int>{180};
    // A file without a video stream, or no file at all, reports 0.
    QTest::newRow("audio only") << "audio.m4a" << QList<int>{0};
    QTest::newRow("missing") << "missing.mp4" << QList<int>{0};
}

void TestMediaProbe::rotation()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, accepted);
    const int degrees = MediaFileMetaProbe::instance()->videoRotation(path(name));
    QVERIFY2(accepted.contains(degrees), qPrintable(QString::number(degrees)));
}

void TestMediaProbe::imageSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("qt reads it") << "picture.png" << QSize(30, 20);
    QTest::newRow("only libvips reads it") << "vipsonly.v" << QSize(40, 25);
    QTest::newRow("neither reads it") << "junk.mp4" << QSize(0, 0);
    QTest::newRow("missing") << "missing.png" << QSize(0, 0);
}

void TestMediaProbe::imageSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // Seeded with -1 by -1, so a failed read must set 0 by 0.
    QSize got(-1, -1);
    MediaFileMetaProbe::instance()->imageSize(path(name), got);
    QCOMPARE(got, size);
}

void TestMediaProbe::durationRule_data()
{
    QTest::addColumn<qint64>("us");
    QTest::addColumn<qint64>("ms");
    // Division truncates toward zero: 61999999 µs gives 61999 ms, and -1999 gives -1, not -2.
    QTest::newRow("truncates") << qint64(61999999) << qint64(61999);
    QTest::newRow("zero") << qint64(0) << qint64(0);
    QTest::newRow("toward zero") << qint64(-1999) << qint64(-1);
    // The no-value constant is divided like any other value, with no special case.
    QTest::newRow("no duration") << qint64(AV_NOPTS_VALUE) << qint64(AV_NOPTS_VALUE / 1000);
}

void TestMediaProbe::durationRule()
{
    QFETCH(qint64, us);
    QFETCH(qint64, ms);
    QCOMPARE(MediaFileMetaProbe::durationFromMicroseconds(us), ms);
}

// Four threads each make ten rounds of three queries on one file and count the rounds that match
// what the main thread got; each thread must also see the same probe instance.
void TestMediaProbe::concurrentCalls()
{
    // Workers probe at the same time as the GUI thread.
    const QString file = path(QStringLiteral("av.mp4"));
    const qint64 expectedMs = MediaFileMetaProbe::instance()->durationMs(file);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after join, so no lock is
    // needed.
    std::vector<int> good(4, 0);
    std::vector<MediaFileMetaProbe *> seen(4, nullptr);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            MediaFileMetaProbe *probe = MediaFileMetaProbe::instance();
            seen[t] = probe;
            for (int i = 0; i < 10; ++i) {
                QString codec;
                probe->audioCodecName(file, codec);
                if (probe->durationMs(file) == expectedMs && codec == QLatin1String("AAC")
                    && probe->videoSize(file) == QSize(96, 64))
                    ++good[t];
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        QCOMPARE(good[t], 10);
        QCOMPARE(seen[t], MediaFileMetaProbe::instance());
    }
}

LUMARET_MEDIA_TEST_MAIN(QCoreApplication, TestMediaProbe)
#include "tst_mediaprobe.moc"
