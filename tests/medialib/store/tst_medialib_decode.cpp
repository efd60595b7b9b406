// The media probes behind the import: picture sizes and thumbnails of videos
// (the entropy choice among up to three frames) and of pictures (Qt's reader,
// then libvips).

#include "medialibmedia.h"
#include "tests/support/mediafixtures.h"

#include "medialib/store/resourcedecodeimage.h"
#include "medialib/store/resourcedecodemedia.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// All cases share one QTemporaryDir for the whole run. The probes are the singletons of
// ResourceDecodeMedia and ResourceDecodeImage, whose last results are read back through size() and
// picture().
class TestMedialibDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void thumbnailSizes_data();
    void thumbnailSizes();
    void frameScore();
    void videoThumbnails_data();
    void videoThumbnails();
    void blackOpeningIsSkipped();
    void videoWithoutPicture_data();
    void videoWithoutPicture();
    void pictures_data();
    void pictures();
    void veryLargePicture();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestMedialibDecode::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The fallback picture is the thumbnail for inputs without a usable picture, and later cases
    // compare against it.
    QVERIFY(!ResourceDecodeMedia::fallbackPicture().isNull());
    QCOMPARE(ResourceDecodeMedia::fallbackPicture().width(), 400);
}

void TestMedialibDecode::thumbnailSizes_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("thumbnail");
    // The longer side becomes 400, and the shorter is scaled and rounded up to a multiple of 16,
    // at least 16. For example, 1080 × 400 / 1920 = 225 gives 240, 576 × 400 / 720 = 320 stays,
    // and 8 × 400 / 4000 = 0.8 gives 16.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(400, 240);
    QTest::newRow("1080x1920") << QSize(1080, 1920) << QSize(240, 400);
    QTest::newRow("720x576") << QSize(720, 576) << QSize(400, 320);
    QTest::newRow("square") << QSize(500, 500) << QSize(400, 400);
    QTest::newRow("multiple of 16 kept") << QSize(800, 640) << QSize(400, 320);
    QTest::newRow("thin strip") << QSize(8, 4000) << QSize(16, 400);
    QTest::newRow("wide strip") << QSize(4000, 8) << QSize(400, 16);
    // 1 × 400 / 100000 is far below one pixel and is still raised to 16.
    QTest::newRow("one pixel high") << QSize(100000, 1) << QSize(400, 16);
}

void TestMedialibDecode::thumbnailSizes()
{
    QFETCH(QSize, video);
    QFETCH(QSize, thumbnail);
    QCOMPARE(ResourceDecodeMedia::thumbnailSize(video.width(), video.height()), thumbnail);
}

void TestMedialibDecode::frameScore()
{
    // The expected scores are the entropy in bits of the grey histogram: one level gives 0, two
    // equal halves give 1, and 256 equally used levels give log2(256) = 8.
    QImage flat(64, 64, QImage::Format_RGB888);
    flat.fill(Qt::black);
    QCOMPARE(ResourceDecodeMedia::frameScore(flat), 0.0);
    // Two grey levels in equal parts: one bit.
    QImage halves(64, 64, QImage::Format_RGB888);
    halves.fill(Qt::black);
    // The temporary QPainter is destroyed at the end of this statement, so painting has ended
    // before the image is scored.
    QPainter(&halves).fillRect(0, 0, 32, 64, Qt::white);
    QCOMPARE(ResourceDecodeMedia::frameScore(halves), 1.0);
    // Every grey level once per row: eight bits.
    QImage ramp(256, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.scanLine(y)[x] = uchar(x);
    // A tolerance is used because summing over 256 levels need not give exactly 8 in floating
    // point.
    QVERIFY(qAbs(ResourceDecodeMedia::frameScore(ramp) - 8.0) < 1e-9);
}

void TestMedialibDecode::videoThumbnails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("landscape mp4") << "land.mp4" << QSize(1920, 1080) << QSize(400, 240);
    QTest::newRow("portrait mov") << "port.mov" << QSize(1080, 1920) << QSize(240, 400);
    QTest::newRow("transport stream") << "pal.ts" << QSize(720, 576) << QSize(400, 320);
    QTest::newRow("led strip") << "strip.mp4" << QSize(8, 4000) << QSize(16, 400);
}

void TestMedialibDecode::videoThumbnails()
{
    QFETCH(QString, name);
    QFETCH(QSize, video);
    QFETCH(QSize, thumbnail);
    const QString file = path(name);
    QCOMPARE(MedialibMedia::writeVideo(file, video.width(), video.height(), 1.0,
                                       MedialibMedia::paintDetailed),
             QString());
    ResourceDecodeMedia *probe = ResourceDecodeMedia::instance();
    // A return of 1 means success. size() is the video's own size, and picture() is the thumbnail
    // scaled as in thumbnailSizes.
    QCOMPARE(probe->DecodeVideoInfo(file.toUtf8().constData()), 1);
    QCOMPARE(probe->size(), video);
    QCOMPARE(probe->picture().size(), thumbnail);
    // The detailed painter scores well above 2.5, so a black or flat thumbnail fails here.
    QVERIFY(ResourceDecodeMedia::frameScore(probe->picture().toImage()) > 2.5);
}

void TestMedialibDecode::blackOpeningIsSkipped()
{
    // Black for two seconds, then detail: the first frame is flat, so the
    // probe goes on to a quarter and half of the duration.
    const QString file = path(QStringLiteral("blackstart.mp4"));
    QCOMPARE(MedialibMedia::writeVideo(file, 320, 240, 6.0,
                                       [](int i, unsigned char *luma, int stride, int w, int h) {
                                           // At 10 fps, frames 0 to 19 are black and 20 to 59
                                           // detailed. A quarter of the 6 s is 1.5 s, frame 15,
                                           // still black; half is 3 s, frame 30, detailed, so that
                                           // frame must win.
                                           if (i < 20)
                                               MedialibMedia::paintBlack(i, luma, stride, w, h);
                                           else
                                               MedialibMedia::paintDetailed(i, luma, stride, w, h);
                                       }),
             QString());
    ResourceDecodeMedia *probe = ResourceDecodeMedia::instance();
    QCOMPARE(probe->DecodeVideoInfo(file.toUtf8().constData()), 1);
    // 320 × 240 scales to 400 × 300, which is rounded up to 304.
    QCOMPARE(probe->picture().size(), QSize(400, 304));
    QVERIFY2(ResourceDecodeMedia::frameScore(probe->picture().toImage()) > 4.0,
             "the thumbnail is the black opening");

    // A clip that stays black keeps its first frame (ties keep the earlier).
    const QString black = path(QStringLiteral("black.mp4"));
    QCOMPARE(MedialibMedia::writeVideo(black, 320, 240, 3.0, MedialibMedia::paintBlack),
             QString());
    QCOMPARE(probe->DecodeVideoInfo(black.toUtf8().constData()), 1);
    QCOMPARE(probe->picture().size(), QSize(400, 304));
    // Over three seconds, the candidates are the first frame and those at 0.75 s and 1.5 s, all of
    // them black.
    QVERIFY(ResourceDecodeMedia::frameScore(probe->picture().toImage()) < 0.5);
}

void TestMedialibDecode::videoWithoutPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("audio-only mp4") << "audio.mp4";
    QTest::newRow("missing file") << "missing.mp4";
    QTest::newRow("not a video") << "text.mp4";
}

void TestMedialibDecode::videoWithoutPicture()
{
    QFETCH(QString, name);
    const QString file = path(name);
    if (name == QLatin1String("audio.mp4")) {
        MediaFixtures::Spec spec;
        spec.video = false;
        spec.seconds = 0.5;
        QCOMPARE(MediaFixtures::write(file, spec), QString());
    } else if (name == QLatin1String("text.mp4")) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("this is not a video at all\n");
    }
    ResourceDecodeMedia *probe = ResourceDecodeMedia::instance();
    // All three inputs must give -1, a 0 × 0 size and exactly the fallback picture, compared pixel
    // by pixel as QImage.
    QCOMPARE(probe->DecodeVideoInfo(file.toUtf8().constData()), -1);
    QCOMPARE(probe->size(), QSize(0, 0));
    QCOMPARE(probe->picture().toImage(), ResourceDecodeMedia::fallbackPicture().toImage());
}

void TestMedialibDecode::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<bool>("fallback");
    // Pictures keep their aspect ratio without rounding to 16. 100 × 50 is upscaled to 400 × 200,
    // 600 × 400 gives 400 × 266.67, rounded to 267, and 10000 × 1 gives 400 × 1.
    QTest::newRow("png with alpha") << "alpha.png" << QSize(100, 50) << QSize(400, 200) << false;
    QTest::newRow("jpeg") << "photo.jpg" << QSize(600, 400) << QSize(400, 267) << false;
    QTest::newRow("tga") << "shot.tga" << QSize(64, 32) << QSize(400, 200) << false;
    QTest::newRow("one pixel high") << "line.png" << QSize(10000, 1) << QSize(400, 1) << false;
    // The libvips row expects 320 × 180 from a 300 × 500 picture. The two fallback rows expect a 0
    // × 0 size with the 400 × 240 fallback.
    QTest::newRow("libvips only") << "vips.tif" << QSize(300, 500) << QSize(320, 180) << false;
    QTest::newRow("unreadable") << "broken.png" << QSize(0, 0) << QSize(400, 240) << true;
    QTest::newRow("missing") << "none.png" << QSize(0, 0) << QSize(400, 240) << true;
}

void TestMedialibDecode::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QSize, thumbnail);
    QFETCH(bool, fallback);
    const QString file = path(name);
    if (name == QLatin1String("alpha.png")) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(255, 0, 0, 128));
        QVERIFY(image.save(file));
    } else if (name == QLatin1String("photo.jpg") || name == QLatin1String("line.png")) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(file));
    } else if (name == QLatin1String("shot.tga")) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(MedialibMedia::writeTga(file, image));
    } else if (name == QLatin1String("vips.tif")) {
        // libvips' own format under a picture suffix: Qt cannot read it.
        const QString native = path(QStringLiteral("vips.v"));
        QVERIFY(MedialibMedia::writeVipsNative(native, size.width(), size.height()));
        // Writing under .v lets libvips choose its native format from the suffix; the rename then
        // gives the probe a .tif name.
        QVERIFY(QFile::rename(native, file));
    } else if (name == QLatin1String("broken.png")) {
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A valid PNG signature followed by junk, so the file looks like a PNG until it is
        // decoded.
        broken.write("\x89PNG\r\n\x1a\n garbage");
    }
    ResourceDecodeImage *probe = ResourceDecodeImage::instance();
    // Every row, the unreadable and missing files included, must return 1; failure shows only as a
    // 0 × 0 size and the fallback picture.
    QCOMPARE(probe->DecodeImageInfo(file.toUtf8().constData()), 1);
    QCOMPARE(probe->size(), size);
    // Without Qt's TGA plugin the picture goes the libvips way.
    if (name == QLatin1String("shot.tga")
        && !QImageReader::supportedImageFormats().contains(QByteArrayLiteral("tga")))
        thumbnail = QSize(320, 180);
    QCOMPARE(probe->picture().size(), thumbnail);
    if (fallback)
        QCOMPARE(probe->picture().toImage(), ResourceDecodeMedia::fallbackPicture().toImage());
    else
        QVERIFY(probe->picture().toImage() != ResourceDecodeMedia::fallbackPicture().toImage());
}

void TestMedialibDecode::veryLargePicture()
{
    // 20000 x 10000 is read at 16000 x 8000, reported at its own size.
    const QString file = path(QStringLiteral("huge.png"));
    {
        QImage image(20000, 10000, QImage::Format_Grayscale8);
        QVERIFY(!image.isNull());
        for (int y = 0; y < image.height(); ++y)
            std::memset(image.scanLine(y), (y / 100) & 0xff, size_t(image.bytesPerLine()));
        QImageWriter writer(file, "png");
        writer.setCompression(1);
        QVERIFY(writer.write(image));
    }
    ResourceDecodeImage *probe = ResourceDecodeImage::instance();
    QCOMPARE(probe->DecodeImageInfo(file.toUtf8().constData()), 1);
    // size() reports the file's full 20000 × 10000, while the thumbnail keeps the 2:1 shape at 400
    // × 200.
    QCOMPARE(probe->size(), QSize(20000, 10000));
    QCOMPARE(probe->picture().size(), QSize(400, 200));
}

QTEST_MAIN(TestMedialibDecode)
#include "tst_medialib_decode.moc"
