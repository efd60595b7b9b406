// Import of generated media through the facade: rows, sizes, dates,
// identifiers, feature codes, thumbnails and the announcements, checked on a
// second connection and on disk.

#include "explorerrecorder.h"
#include "medialibmedia.h"
#include "storefixture.h"
#include "tests/support/mediafixtures.h"

#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/icommon.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcedecodeimage.h"
#include "medialib/store/resourcedecodemedia.h"
#include "medialib/store/setting.h"

#include "src/lumaretresources.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fingerprint written independently of the store: the size, then the
// absolute values of the signed bytes at q, 2q and 3q with q = size / 4 (two
// bytes each).
QString expectedFeatureCode(const QString &path)
{
    // An unreadable file gives an empty code; a readable one starts with its byte count.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    const qint64 size = bytes.size();
    QString code = QString::number(size);
    // Files of four bytes or fewer get only their size, such as "3"; larger files also get six
    // sampled bytes after an underscore.
    if (size > 4) {
        code += QLatin1Char('_');
        // Worked example for a 10-byte file: q = 2, so the samples start at 2, 4 and 6 and read
        // bytes 2–3, 4–5 and 6–7. Each byte is written as the absolute value of its signed value,
        // so 0xFF gives "1" and 0x80 gives "128". The six numbers follow "10_" with no separator.
        for (qint64 at : {size / 4, size / 4 * 2, size / 4 * 3}) {
            for (qint64 i = at; i < at + 2 && i < size; ++i)
                code += QString::number(std::abs(int(static_cast<signed char>(bytes[int(i)]))));
        }
    }
    return code;
}

// Frees a reader stuck on one of the named pipes once the deadline has
// passed: it opens each pipe for writing without blocking (which only
// succeeds while a reader waits) and closes it again, so the reader sees the
// end of the file. Whether it ever had to do so is the verdict.
class PipeWatchdog
{
public:
    // The thread starts inside the constructor and reads m_done and m_freed through this. Those
    // atomics are declared before m_thread, so they are built before the lambda can run.
    PipeWatchdog(const QStringList &pipes, std::chrono::milliseconds deadline)
        : m_thread([this, pipes, deadline] {
              const auto start = std::chrono::steady_clock::now();
              // Polls every 20 ms until stop(). Before the deadline each pass does nothing.
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  // Once the deadline has passed, every later pass tries all pipes again, so a
                  // reader that blocks late is still freed.
                  if (std::chrono::steady_clock::now() - start < deadline)
                      continue;
                  for (const QString &pipe : pipes) {
                      // On a FIFO, a non-blocking open for writing fails when no reader has it
                      // open. Success therefore means a reader is waiting, and closing at once
                      // gives that reader end of file.
                      const int fd = ::open(QFile::encodeName(pipe).constData(),
                                            O_WRONLY | O_NONBLOCK);
                      if (fd >= 0) {
                          m_freed = true;
                          ::close(fd);
                      }
                  }
              }
          })
    {
    }
    // Joining here keeps the thread from outliving the object its lambda captures.
    ~PipeWatchdog() { stop(); }

    // Whether a reader was found blocked on a pipe.
    bool stop()
    {
        // The thread notices the flag only after its current sleep and pass, so the join can wait
        // about 20 ms. Calling stop again is harmless, and the result stays true once set.
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_freed;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_freed{false};
    // Declared last so that both flags exist before the thread's lambda first reads them.
    std::thread m_thread;
};

// Builds the expected thumbnail for resources shown by an icon: the icon stretched to 108x108,
// ignoring its aspect ratio and without smoothing.
QImage iconThumbnail(const QString &icon)
{
    lumaretInitResources();
    // Fast transformation and an ignored aspect ratio must match how the store draws icon
    // thumbnails, or the pixel comparisons in the tests fail.
    return QPixmap(icon).scaled(108, 108, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage();
}

} // namespace

// Qt Test runs these private slots in declaration order, starting with initTestCase.
// droppedPathsAndAnnouncements counts every row in the resource table, so it must run before slots
// that store rows and leave them, as unknownSuffixLeavesErrorAlone does with its two case-variant
// PDFs.
class TestMedialibImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importsGeneratedMedia_data();
    void importsGeneratedMedia();
    void droppedPathsAndAnnouncements();
    void sharedThumbnailIsKept();
    void unknownSuffixLeavesErrorAlone();
    void namedPipesAreNotRead();
    void damagedThumbnailIsMadeAgain_data();
    void damagedThumbnailIsMadeAgain();
    void lookAlikeAndLongPathsGetTheirOwnThumbnails();
    void earlierThumbnailNameIsTakenOver_data();
    void earlierThumbnailNameIsTakenOver();
    void largePictureThumbnailMatchesFullDecode_data();
    void largePictureThumbnailMatchesFullDecode();

private:
    // Path of a generated source file inside the temporary media folder.
    QString media(const QString &name) const { return m_media.filePath(name); }
    // Row of the resource table for one path, read through the fixture's own connection to the
    // database file.
    QVariantMap rowOf(const QString &path) const;

    // Holds all generated source files. They live until the test object is destroyed, so every
    // slot can read them.
    QTemporaryDir m_media;
    // Root of the library created in initTestCase. The database and the thumbnail folder are taken
    // from the settings after it is created.
    QTemporaryDir m_library;
    QString m_db;
    Explorer *m_explorer = nullptr;
    // Inputs of the single import in initTestCase, in order. The three paths expected to be
    // dropped are kept at the end.
    QStringList m_paths;
    // Announcements recorded during that import only.
    QStringList m_events;
    QString m_error;
    // Resources returned by that import, expected in input order.
    IResourcePtrList m_added;
    IFolderPtr m_folderA;
    IFolderPtr m_folderB;
    // Set when the linked FFmpeg can encode MP3. Without it, song.mp3 is neither made nor
    // imported.
    bool m_haveMp3 = false;
};

// Single quotes are doubled before the path goes into the SQL text, so "it's.png" becomes
// 'it''s.png'.
QVariantMap TestMedialibImport::rowOf(const QString &path) const
{
    const QList<QVariantMap> found = StoreFixture::rows(
        m_db, QStringLiteral("select * from resourceMananger where resourcePath = '%1'")
                  .arg(QString(path).replace('\'', QStringLiteral("''"))));
    // An empty map covers both a missing row and a duplicated one, so the isEmpty checks in the
    // tests also catch duplicates.
    return found.size() == 1 ? found.first() : QVariantMap();
}

void TestMedialibImport::initTestCase()
{
    StoreFixture::setApplicationNames();
    QVERIFY(m_media.isValid() && m_library.isValid());
    // The library must exist before the database path is read, because that path comes from the
    // same settings.
    Setting::instance()->createLibrary(m_library.path(), QStringLiteral("Show"));
    m_db = Setting::instance()->resourceDbPath();
    m_explorer = Explorer::instance();
    QString error;
    QVERIFY2(m_explorer->createDb(m_db, error), qPrintable(error));

    using MedialibMedia::writeVideo;
    QCOMPARE(writeVideo(media("land.mp4"), 1920, 1080, 1.0, MedialibMedia::paintDetailed), QString());
    QCOMPARE(writeVideo(media("port.mov"), 1080, 1920, 1.0, MedialibMedia::paintDetailed), QString());
    QCOMPARE(writeVideo(media("pal.ts"), 720, 576, 1.0, MedialibMedia::paintDetailed), QString());
    // A six-second clip whose frames before index 20 are black. The thumbnail check later expects
    // a picture taken after that opening.
    QCOMPARE(writeVideo(media("blackstart.mp4"), 320, 240, 6.0,
                        [](int i, unsigned char *l, int s, int w, int h) {
                            if (i < 20)
                                MedialibMedia::paintBlack(i, l, s, w, h);
                            else
                                MedialibMedia::paintDetailed(i, l, s, w, h);
                        }),
             QString());
    // Audio-only specification of half a second, with no video stream. The first file uses the
    // default codec in an MP4 container, then the codec is switched to FLAC and, only if an
    // encoder exists, to MP3.
    MediaFixtures::Spec audio;
    audio.video = false;
    audio.seconds = 0.5;
    QCOMPARE(MediaFixtures::write(media("voice.mp4"), audio), QString());
    audio.audioCodecId = AV_CODEC_ID_FLAC;
    QCOMPARE(MediaFixtures::write(media("song.flac"), audio), QString());
    m_haveMp3 = avcodec_find_encoder(AV_CODEC_ID_MP3) != nullptr;
    if (m_haveMp3) {
        audio.audioCodecId = AV_CODEC_ID_MP3;
        QCOMPARE(MediaFixtures::write(media("song.mp3"), audio), QString());
    }

    // Semi-transparent fill, so the picture carries an alpha channel.
    QImage alpha(100, 50, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 128, 255, 100));
    QVERIFY(alpha.save(media("alpha.png")));
    // Large enough to go through the reduced-size decoding of large pictures.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    QVERIFY(photo.save(media("photo.jpg"), "JPG", 90));
    // Extreme aspect ratios. Scaled to a width of 400, they give heights of 2 and 8000.
    QImage strip(12000, 60, QImage::Format_RGB32);
    strip.fill(QColor(20, 160, 90));
    QVERIFY(strip.save(media("strip.jpg"), "JPG", 90));
    QImage pole(60, 1200, QImage::Format_RGB32);
    pole.fill(QColor(90, 20, 160));
    QVERIFY(pole.save(media("pole.png")));
    QImage tga(64, 32, QImage::Format_RGB32);
    tga.fill(Qt::magenta);
    QVERIFY(MedialibMedia::writeTga(media("shot.tga"), tga));
    // The contents are not real documents. Only the suffix decides these files' icon thumbnails.
    for (const char *office : {"doc.pdf", "sheet.xlsx", "text.docx", "slides.pptx"})
        QVERIFY(StoreFixture::writeFile(media(office), QByteArray("office bytes of ") + office));
    // An unknown suffix and a directory, both expected to be dropped by the import.
    QVERIFY(StoreFixture::writeFile(media("data.xyz"), "unknown"));
    QVERIFY(QDir().mkpath(media("clips")));

    QString error2;
    // The error text of these calls is not checked.
    m_folderA = m_explorer->addFolder(QStringLiteral("A"), FolderTypeOrdinary, error2);
    m_folderB = m_explorer->addFolder(QStringLiteral("B"), FolderTypeOrdinary, error2);
    // Besides A and B, an all-type folder is selected. importsGeneratedMedia expects exactly two
    // relation rows per resource, so that folder must get none.
    FolderSelector::instance()->setSelectedFolders(
        {m_folderA, m_explorer->createFolder(QStringLiteral("all"), FolderTypeAll), m_folderB});

    // The last entry is land.mp4 with every '/' doubled: a second spelling of an already listed
    // path, expected to be dropped as a duplicate.
    m_paths = QStringList{media("land.mp4"), media("port.mov"), media("pal.ts"),
                          media("blackstart.mp4"), media("voice.mp4"), media("song.flac"),
                          media("alpha.png"), media("photo.jpg"), media("strip.jpg"),
                          media("pole.png"),
                          media("shot.tga"), media("doc.pdf"), media("sheet.xlsx"),
                          media("text.docx"), media("slides.pptx"), media("data.xyz"),
                          media("clips"), media("land.mp4").replace('/', QStringLiteral("//"))};
    // Inserted right after song.flac, so the three dropped entries stay at the tail and stored
    // resources line up index for index with m_paths.
    if (m_haveMp3)
        m_paths.insert(6, media("song.mp3"));

    // Records announcements only while the recorder exists, so just this import is captured.
    ExplorerRecorder recorder(m_explorer);
    QElapsedTimer timer;
    timer.start();
    // One call with every path. m_error keeps whatever text the store leaves for the dropped
    // directory.
    m_added = m_explorer->addResources(m_paths, m_error);
    qInfo("import of %d paths took %lld ms", int(m_paths.size()), timer.elapsed());
    m_events = recorder.events;
}

void TestMedialibImport::importsGeneratedMedia_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QString>("icon"); // thumbnail equal to this icon, when given
    // Expected picture thumbnails are 400 wide with the aspect ratio kept. For example, 6000x4000
    // gives 400x267 (266.7 rounded), and 100x50 is enlarged to 400x200. Video heights do not
    // follow that rule: 1920x1080 expects 240 rather than 225.
    const QString icons = QStringLiteral(":/src/Icons/MeiZi/");
    QTest::newRow("landscape") << "land.mp4" << QSize(1920, 1080) << QSize(400, 240) << QString();
    QTest::newRow("portrait") << "port.mov" << QSize(1080, 1920) << QSize(240, 400) << QString();
    QTest::newRow("transport stream") << "pal.ts" << QSize(720, 576) << QSize(400, 320) << QString();
    QTest::newRow("black start") << "blackstart.mp4" << QSize(320, 240) << QSize(400, 304) << QString();
    QTest::newRow("audio-only mp4") << "voice.mp4" << QSize(0, 0) << QSize(400, 240) << QString();
    QTest::newRow("mp3") << "song.mp3" << QSize(0, 0) << QSize(108, 108) << icons + "audioRes.png";
    QTest::newRow("flac") << "song.flac" << QSize(0, 0) << QSize(108, 108) << icons + "audioRes.png";
    QTest::newRow("png with alpha") << "alpha.png" << QSize(100, 50) << QSize(400, 200) << QString();
    QTest::newRow("large jpeg") << "photo.jpg" << QSize(6000, 4000) << QSize(400, 267) << QString();
    QTest::newRow("wide strip") << "strip.jpg" << QSize(12000, 60) << QSize(400, 2) << QString();
    QTest::newRow("tall strip") << "pole.png" << QSize(60, 1200) << QSize(400, 8000) << QString();
    // When Qt has no TGA reader, the picture goes through another path whose expected thumbnail is
    // 320x180.
    const bool qtTga = QImageReader::supportedImageFormats().contains(QByteArrayLiteral("tga"));
    QTest::newRow("tga") << "shot.tga" << QSize(64, 32)
                         << (qtTga ? QSize(400, 200) : QSize(320, 180)) << QString();
    QTest::newRow("pdf") << "doc.pdf" << QSize(0, 0) << QSize(108, 108) << icons + "pdfRes.png";
    QTest::newRow("xlsx") << "sheet.xlsx" << QSize(0, 0) << QSize(108, 108) << icons + "excelRes.png";
    QTest::newRow("docx") << "text.docx" << QSize(0, 0) << QSize(108, 108) << icons + "wordRes.png";
    QTest::newRow("pptx") << "slides.pptx" << QSize(0, 0) << QSize(108, 108) << icons + "pptRes.png";
}

void TestMedialibImport::importsGeneratedMedia()
{
    QFETCH(QString, name);
    QFETCH(QSize, resolution);
    QFETCH(QSize, thumbnail);
    QFETCH(QString, icon);
    // Skipped rather than failed, because initTestCase did not create the file.
    if (name == QLatin1String("song.mp3") && !m_haveMp3)
        QSKIP("no MP3 encoder in this FFmpeg build");
    const QString path = media(name);
    const QVariantMap row = rowOf(path);
    QVERIFY2(!row.isEmpty(), qPrintable(path));
    QCOMPARE(row.value("resourceName").toString(), name);
    QCOMPARE(row.value("resourceResolutionWidth").toInt(), resolution.width());
    QCOMPARE(row.value("resourceResolutionHeight").toInt(), resolution.height());
    // The deletion flag is compared as the text "0".
    QCOMPARE(row.value("isDelete").toString(), QStringLiteral("0"));
    QCOMPARE(row.value("resourceSize").toLongLong(), QFileInfo(path).size());
    // The add date has milliseconds and no time zone, for example "2000-01-02T03:04:05.006".
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(row.value("resourceAddDate").toString())
                .hasMatch());
    // A braced identifier of 36 characters made of lowercase hex digits and hyphens.
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}$"))
                .match(row.value("resourceId").toString())
                .hasMatch());
    // Checks the stored code against the independent calculation in expectedFeatureCode.
    QCOMPARE(row.value("resouceFeatureCode").toString(), expectedFeatureCode(path));

    const QString thumbPath = Resource::thumbnailPathFor(path, Setting::instance()->resourceThumbnailFolder());
    QVERIFY2(QFileInfo::exists(thumbPath), qPrintable(thumbPath));
    // QFileInfo::baseName stops at the first dot, so for "photo.jpg" the thumbnail name must
    // contain "photo".
    QVERIFY(QFileInfo(thumbPath).fileName().contains(QFileInfo(path).baseName()));
    const QImage thumb(thumbPath);
    QCOMPARE(thumb.size(), thumbnail);
    // Both images are converted to ARGB32 so that only pixels, not storage formats, are compared.
    if (!icon.isEmpty())
        QCOMPARE(thumb.convertToFormat(QImage::Format_ARGB32),
                 iconThumbnail(icon).convertToFormat(QImage::Format_ARGB32));
    // The thumbnail must score above 4.0 on the decoder's own frame score, which means it was not
    // taken from the black opening.
    if (name == QLatin1String("blackstart.mp4"))
        QVERIFY2(ResourceDecodeMedia::frameScore(thumb) > 4.0, "the black opening was kept");
    // An MP4 with no video stream must show the decoder's fallback picture.
    if (name == QLatin1String("voice.mp4"))
        QCOMPARE(thumb.convertToFormat(QImage::Format_RGB32),
                 ResourceDecodeMedia::fallbackPicture().toImage().convertToFormat(QImage::Format_RGB32));

    // Related to both selected ordinary folders.
    const QString id = row.value("resourceId").toString();
    // One relation per ordinary folder, A and B, and none for the all-type folder.
    QCOMPARE(StoreFixture::rows(m_db, QStringLiteral("select folderId from resFolderRelationManager "
                                                      "where resId = '%1'").arg(id)).size(),
             2);
}

void TestMedialibImport::droppedPathsAndAnnouncements()
{
    // With MP3 available, m_paths has 19 entries and 16 are stored; without it, 18 and 15.
    const int stored = m_paths.size() - 3; // unknown suffix, folder, duplicate
    QCOMPARE(m_added.size(), stored);
    QCOMPARE(StoreFixture::rows(m_db, QStringLiteral("select * from resourceMananger")).size(), stored);
    QVERIFY(rowOf(media("data.xyz")).isEmpty());
    QVERIFY(rowOf(media("clips")).isEmpty());
    // Unlike unknownSuffixLeavesErrorAlone, this import includes a directory, so the error text
    // must be set.
    QVERIFY2(!m_error.isEmpty(), "a folder is dropped with the driver's text");

    // Expected order: a begin event with the full input count, then one progress event per stored
    // resource counted from 1, then one add event listing all identifiers.
    QStringList expected{QStringLiteral("resourceAddBegin %1").arg(m_paths.size())};
    for (int i = 1; i <= stored; ++i)
        expected.append(QStringLiteral("resourceAdding %1").arg(i));
    QStringList ids;
    for (const IResourcePtr &resource : qAsConst(m_added))
        ids.append(resource->id());
    expected.append(QStringLiteral("resourceAdd [%1]").arg(ids.join(',')));
    QCOMPARE(m_events.mid(0, expected.size()), expected);
    // After the add event come exactly three more: one relation event for each ordinary folder and
    // the finish event.
    QCOMPARE(m_events.size(), expected.size() + 3);
    QVERIFY(m_events.at(expected.size()).startsWith("resFolderRelationAdd "));
    QVERIFY(m_events.at(expected.size() + 1).startsWith("resFolderRelationAdd "));
    QCOMPARE(m_events.last(), QStringLiteral("resourceAddFinished %1").arg(stored));
    // In input order.
    for (int i = 0; i < m_added.size(); ++i)
        QCOMPARE(m_added[i]->path(), m_paths[i]);
}

// Imports the two files one at a time, so the second import finds a thumbnail file that already
// exists.
void TestMedialibImport::sharedThumbnailIsKept()
{
    // Names that agree up to the first dot share a thumbnail; the second
    // import finds the first one's file and keeps it.
    QVERIFY(StoreFixture::writeFile(media("pair.one.pdf"), "one"));
    QVERIFY(StoreFixture::writeFile(media("pair.two.mp3"), "two"));
    QString error;
    // The PDF goes in first, so the shared file holds the PDF icon.
    QCOMPARE(m_explorer->addResources({media("pair.one.pdf")}, error).size(), 1);
    const QString thumb = Resource::thumbnailPathFor(media("pair.one.pdf"),
                                                     Setting::instance()->resourceThumbnailFolder());
    QCOMPARE(thumb, Resource::thumbnailPathFor(media("pair.two.mp3"),
                                               Setting::instance()->resourceThumbnailFolder()));
    QCOMPARE(m_explorer->addResources({media("pair.two.mp3")}, error).size(), 1);
    // The MP3 import must not replace the PDF icon with the audio icon.
    QCOMPARE(QImage(thumb).convertToFormat(QImage::Format_ARGB32),
             iconThumbnail(":/src/Icons/MeiZi/pdfRes.png").convertToFormat(QImage::Format_ARGB32));
    // Removing one owner keeps the file the other still shows.
    QVERIFY(m_explorer->removeResources({media("pair.one.pdf")}, error));
    QVERIFY(QFileInfo::exists(thumb));
    QVERIFY(m_explorer->removeResources({media("pair.two.mp3")}, error));
    // The shared file is deleted only when its last owner is removed.
    QVERIFY(!QFileInfo::exists(thumb));
    // Removing a resource leaves the media file itself on disk.
    QVERIFY(QFileInfo::exists(media("pair.two.mp3")));
}

void TestMedialibImport::unknownSuffixLeavesErrorAlone()
{
    // Preset text shows whether the call writes to the error at all.
    QString error = QStringLiteral("earlier text");
    // land.mp4 is already stored from initTestCase and data.xyz has an unknown suffix, so nothing
    // is added and the error must stay untouched.
    QVERIFY(m_explorer->addResources({media("data.xyz"), media("land.mp4")}, error).isEmpty());
    QCOMPARE(error, QStringLiteral("earlier text"));
    // Letter case makes another path.
    QVERIFY(StoreFixture::writeFile(media("CASE.pdf"), "x"));
    QVERIFY(StoreFixture::writeFile(media("case.pdf"), "y"));
    // On a case-sensitive file system these are two files, and both are stored. They are not
    // removed afterwards.
    QCOMPARE(m_explorer->addResources({media("CASE.pdf"), media("case.pdf")}, error).size(), 2);
}

void TestMedialibImport::namedPipesAreNotRead()
{
    // A named pipe, also one with a media suffix, is never opened: it is
    // treated as a missing file would be, and the import goes on.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Four FIFOs: one with no suffix, and one each with a video, a picture and an office suffix.
    const QStringList pipes{dir.filePath("pipe"), dir.filePath("pipe.mp4"), dir.filePath("still.jpg"),
                            dir.filePath("notes.pdf")};
    for (const QString &pipe : pipes)
        QVERIFY2(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0, qPrintable(pipe));
    // Never created, so it serves as the reference for how an unreadable file is stored.
    const QString missing = dir.filePath("gone.mp4");

    QString error;
    IResourcePtrList added;
    {
        // Three seconds before the watchdog starts freeing blocked readers.
        PipeWatchdog watchdog(pipes, std::chrono::seconds(3));
        ExplorerRecorder recorder(m_explorer);
        added = m_explorer->addResources(pipes + QStringList{missing}, error);
        // Stopped while still in scope: a true result means a reader had to be freed from a pipe.
        QVERIFY2(!watchdog.stop(), "a named pipe was opened for reading");
        // The import must still end with its finish announcement.
        QCOMPARE(recorder.names().last(), QStringLiteral("resourceAddFinished"));
    }
    // No suffix: dropped as any unknown kind is. The rest are stored as the
    // missing file is: no feature code, no measured size.
    QStringList stored;
    for (const IResourcePtr &resource : qAsConst(added))
        stored.append(QFileInfo(resource->path()).fileName());
    // The suffix-less pipe is dropped, and the order of the rest follows the input.
    QCOMPARE(stored, (QStringList{"pipe.mp4", "still.jpg", "notes.pdf", "gone.mp4"}));
    const QVariantMap gone = rowOf(missing);
    QVERIFY(!gone.isEmpty());
    // Each suffixed pipe's row must match the missing file's row in every measured column,
    // compared as text.
    for (const QString &pipe : pipes.mid(1)) {
        const QVariantMap row = rowOf(pipe);
        QVERIFY2(!row.isEmpty(), qPrintable(pipe));
        for (const char *column : {"resouceFeatureCode", "resourceResolutionWidth",
                                   "resourceResolutionHeight", "resourceSize"})
            QCOMPARE(row.value(column).toString(), gone.value(column).toString());
    }
    QCOMPARE(gone.value("resouceFeatureCode").toString(), QString());
    QCOMPARE(gone.value("resourceResolutionWidth").toInt(), 0);

    // The helpers on their own refuse a pipe the same way.
    QString code = QStringLiteral("before");
    ICommon::getFileFeatureCode(pipes.at(1), code);
    QCOMPARE(code, QString());
    QString md5;
    QVERIFY(!ICommon::getFileMd5(pipes.at(1), md5));
    // The video probe returns -1 for the pipe and reports a size of 0x0.
    QCOMPARE(ResourceDecodeMedia::instance()->DecodeVideoInfo(QFile::encodeName(pipes.at(1))), -1);
    QCOMPARE(ResourceDecodeMedia::instance()->size(), QSize(0, 0));
    // The image probe returns 1 for the pipe and also leaves the size at 0x0.
    QCOMPARE(ResourceDecodeImage::instance()->DecodeImageInfo(QFile::encodeName(pipes.at(2))), 1);
    QCOMPARE(ResourceDecodeImage::instance()->size(), QSize(0, 0));
    // Removes every row this test stored.
    QVERIFY(m_explorer->removeResources(pipes.mid(1) + QStringList{missing}, error));
}

void TestMedialibImport::damagedThumbnailIsMadeAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("show"); // shown in the grid, else imported again
    // Three kinds of damage, each with two ways of triggering repair, give six rows.
    for (const char *damage : {"missing", "empty", "cut short"}) {
        QTest::addRow("%s, imported again", damage) << QString::fromLatin1(damage) << false;
        QTest::addRow("%s, shown", damage) << QString::fromLatin1(damage) << true;
    }
}

void TestMedialibImport::damagedThumbnailIsMadeAgain()
{
    // A library as an import killed while writing thumbnails leaves it: the
    // rows are there, their thumbnail files are missing, empty or cut short.
    QFETCH(QString, damage);
    QFETCH(bool, show);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList paths{dir.filePath("still.jpg"), dir.filePath("clip.mp4"),
                            dir.filePath("notes.pdf")};
    QImage still(900, 600, QImage::Format_RGB32);
    still.fill(QColor(30, 200, 120));
    QVERIFY(still.save(paths.at(0), "JPG", 90));
    QCOMPARE(MedialibMedia::writeVideo(paths.at(1), 320, 240, 1.0, MedialibMedia::paintDetailed),
             QString());
    QVERIFY(StoreFixture::writeFile(paths.at(2), "pdf bytes"));
    QString error;
    // All three must be stored new; the later re-import relies on them being duplicates.
    QCOMPARE(m_explorer->addResources(paths, error).size(), paths.size());

    const QString folder = Setting::instance()->resourceThumbnailFolder();
    QList<QByteArray> originals;
    // Keeps each original thumbnail's bytes, then damages the file: deletes it, empties it, or
    // cuts it to half. A 10,000-byte file becomes 5,000 bytes.
    for (const QString &path : paths) {
        QFile file(Resource::thumbnailPathFor(path, folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        originals.append(file.readAll());
        file.close();
        if (damage == QLatin1String("missing")) {
            QVERIFY(file.remove());
        } else {
            // Reopened for writing so resize can shorten the file. size() still reports the full
            // length at that point.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(damage == QLatin1String("empty") ? 0 : file.size() / 2));
        }
    }

    // Either asking for the thumbnail or importing again must rebuild the file. A re-import adds
    // nothing and announces only begin and finish.
    if (show) {
        for (const QString &path : paths) {
            const IResourcePtr resource = m_explorer->resourceByPath(path);
            QVERIFY(resource);
            QVERIFY2(!resource->thumbnail().isNull(), qPrintable(path));
        }
    } else {
        ExplorerRecorder recorder(m_explorer);
        QVERIFY(m_explorer->addResources(paths, error).isEmpty());
        QCOMPARE(recorder.names(),
                 (QStringList{"resourceAddBegin", "resourceAddFinished"})); // still duplicates
    }
    // The rebuilt file must be byte for byte the original, so making a thumbnail must give the
    // same bytes for the same source.
    for (int i = 0; i < paths.size(); ++i) {
        QFile file(Resource::thumbnailPathFor(paths.at(i), folder));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(paths.at(i)));
        QVERIFY2(file.readAll() == originals.at(i), qPrintable(paths.at(i)));
    }
    QVERIFY(m_explorer->removeResources(paths, error));
}

void TestMedialibImport::lookAlikeAndLongPathsGetTheirOwnThumbnails()
{
    // Two pictures whose flattened names agree, and one whose path is too
    // long for the flattened name to be a file name.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString longName = QStringLiteral("舞台灯光视频素材").repeated(6); // 144 bytes
    const QString longFolder = dir.filePath(longName + QLatin1Char('/') + longName);
    // The first three paths differ only in where '/' and '_' fall; the fourth lies under the long
    // two-level folder.
    const QList<QPair<QString, QColor>> pictures{
        {dir.filePath("col/a_b/x.png"), QColor(250, 20, 20)},
        {dir.filePath("col/a/b_x.png"), QColor(20, 20, 250)},
        {dir.filePath("col/a/b/x.png"), QColor(20, 250, 20)},
        {longFolder + QStringLiteral("/片段.png"), QColor(250, 250, 20)}};
    QStringList paths;
    for (const auto &picture : pictures) {
        QVERIFY(QDir().mkpath(QFileInfo(picture.first).path()));
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(picture.second);
        QVERIFY2(image.save(picture.first), qPrintable(picture.first));
        paths.append(picture.first);
    }
    // Checks that the encoded path really exceeds the length this case is meant to cover.
    QVERIFY(QFile::encodeName(paths.last()).size() > 284);
    QString error;
    const IResourcePtrList added = m_explorer->addResources(paths, error);
    QCOMPARE(added.size(), paths.size());
    // An 80x40 picture gives a 400x200 thumbnail. Each centre pixel must keep its own colour, so
    // no two resources share a file.
    for (int i = 0; i < added.size(); ++i) {
        const QImage thumb = added.at(i)->thumbnail().toImage();
        QVERIFY2(!thumb.isNull(), qPrintable(paths.at(i)));
        QCOMPARE(thumb.size(), QSize(400, 200));
        QCOMPARE(thumb.pixelColor(200, 100), pictures.at(i).second);
    }
    // Removing one keeps the others' files.
    QVERIFY(m_explorer->removeResources({paths.first()}, error));
    QVERIFY(!QFileInfo::exists(added.first()->thumbnailPath()));
    for (int i = 1; i < added.size(); ++i)
        QVERIFY(QFileInfo::exists(added.at(i)->thumbnailPath()));
    QVERIFY(m_explorer->removeResources(paths.mid(1), error));
}

void TestMedialibImport::earlierThumbnailNameIsTakenOver_data()
{
    QTest::addColumn<bool>("lookAlike"); // another stored path flattens alike
    QTest::addColumn<bool>("show");      // shown, else imported again
    QTest::newRow("alone, shown") << false << true;
    QTest::newRow("alone, imported again") << false << false;
    QTest::newRow("look-alike stored, shown") << true << true;
    QTest::newRow("look-alike stored, imported again") << true << false;
}

void TestMedialibImport::earlierThumbnailNameIsTakenOver()
{
    // A library made before paths with '_' got names of their own: the
    // thumbnail sits under the flattened name. It is taken over unless
    // another stored path flattens alike (it may be that one's picture).
    QFETCH(bool, lookAlike);
    QFETCH(bool, show);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // path and twin differ only in where '/' and '_' fall.
    const QString path = dir.filePath("a_b/x.png");
    const QString twin = dir.filePath("a/b_x.png");
    QStringList paths{path};
    if (lookAlike)
        paths.append(twin);
    for (const QString &file : qAsConst(paths)) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QImage image(80, 40, QImage::Format_RGB32);
        // Red for path and blue for twin, so the resulting thumbnail shows which source it came
        // from.
        image.fill(file == path ? Qt::red : Qt::blue);
        QVERIFY(image.save(file));
    }
    QString error;
    QCOMPARE(m_explorer->addResources(paths, error).size(), paths.size());
    const QString folder = Setting::instance()->resourceThumbnailFolder();
    const QString thumb = Resource::thumbnailPathFor(path, folder);
    // The name the thumbnail would have had under the flattened scheme.
    const QString earlier =
        folder + QLatin1Char('/') + Resource::flatThumbnailName(Resource::thumbnailSource(path));
    QVERIFY(thumb != earlier);
    // The current thumbnail is deleted and a 16x8 green marker is put under the earlier name. The
    // result then shows whether the marker was taken over or a new thumbnail was made.
    QVERIFY(QFile::remove(thumb));
    QImage marker(16, 8, QImage::Format_RGB32);
    marker.fill(Qt::green);
    QVERIFY(marker.save(earlier));

    if (show) {
        QVERIFY(!m_explorer->resourceByPath(path)->thumbnail().isNull());
    } else {
        QVERIFY(m_explorer->addResources({path}, error).isEmpty());
    }
    const QImage now(thumb);
    // With a twin stored, a new 400x200 thumbnail is made from the red picture. Alone, the green
    // marker is taken over under the new name.
    if (lookAlike) {
        QCOMPARE(now.size(), QSize(400, 200));
        QCOMPARE(now.pixelColor(200, 100), QColor(Qt::red));
    } else {
        QCOMPARE(now.size(), QSize(16, 8));
        QCOMPARE(now.pixelColor(8, 4), QColor(Qt::green));
    }
    // Must succeed in both cases, so the earlier file is still there after the takeover.
    QVERIFY(QFile::remove(earlier));
    QVERIFY(m_explorer->removeResources(paths, error));
}

void TestMedialibImport::largePictureThumbnailMatchesFullDecode_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("grey");
    // Width and height are chosen so the picture counts as large.
    QTest::newRow("12 megapixels") << QSize(4000, 3000) << false;
    QTest::newRow("portrait") << QSize(1500, 4100) << false;
    QTest::newRow("grey") << QSize(3000, 2000) << true;
}

void TestMedialibImport::largePictureThumbnailMatchesFullDecode()
{
    // Large pictures are decoded at a reduced size; the thumbnail must still
    // be the one the whole picture scaled to a width of 400 gives: the same
    // size and kind, and nearly the same pixels.
    QFETCH(QSize, size);
    QFETCH(bool, grey);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(size, QImage::Format_RGB32);
    // Red rises across the width, green down the height, and blue alternates between 0 and 200 in
    // blocks of 97 by 61 pixels. The detail makes scaling differences visible.
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x / 97 + y / 61) % 2 * 200);
    }
    // A greyscale picture checks that the thumbnail keeps the greyscale kind.
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    const QString path = dir.filePath("large.jpg");
    QVERIFY(image.save(path, "JPG", 92));
    // The reference is the whole picture decoded and smoothly scaled to a width of 400. For
    // example, 4000x3000 gives 400x300, and 1500x4100 gives a height of about 1093.
    const QImage reference = QImage(path).scaledToWidth(400, Qt::SmoothTransformation);

    QString error;
    const IResourcePtrList added = m_explorer->addResources({path}, error);
    QCOMPARE(added.size(), 1);
    // The stored resolution is the full size, even though decoding was reduced.
    QCOMPARE(added.first()->resolution(), size);
    const QImage thumb(added.first()->thumbnailPath());
    QCOMPARE(thumb.size(), reference.size());
    QCOMPARE(thumb.isGrayscale(), reference.isGrayscale());
    const QImage a = thumb.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    // Mean absolute difference per channel on a 0–255 scale: the sum over three channels and every
    // pixel, divided by three times the pixel count.
    double difference = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            difference += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                          + std::abs(qBlue(p) - qBlue(q));
        }
    }
    difference /= 3.0 * a.width() * a.height();
    QVERIFY2(difference < 6.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
    QVERIFY(m_explorer->removeResources({path}, error));
}

// Runs the slots in declaration order, so the shared import in initTestCase precedes every check
// that reads it.
QTEST_MAIN(TestMedialibImport)
#include "tst_medialib_import.moc"
