// The preview panel on the store's preview decoder: clips written with the
// project's media writer play picture by picture, delivered queued from the
// decoder's thread; a switch of selection or hiding the panel stops the
// decoder and no picture of an earlier file shows afterwards; a picture file
// shows as its one picture and an audio file shows nothing.

#include "browserfixture.h"

#include "medialib/browser/previewpanel.h"
#include "medialib/browser/previewwidget.h"
#include "medialib/store/playengine.h"
#include "medialib/store/resourceselector.h"
#include "tests/support/mediawriter.h"
#include "tests/support/testmain.h"

#include <QFileInfo>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The two clips have different picture sizes, so any shown picture's size tells which clip it came
// from.
const QSize kSizeA(64, 48);
const QSize kSizeB(48, 32);

// Writes a 25 fps clip without audio in which every picture is one flat grey of the given luma.
// The painter fills row by row through the stride, leaving padding bytes past the width alone.
// Every caller treats an empty returned string as success. Example: 3.0 seconds gives 75 pictures.
QString writeClip(const QString &path, const QSize &size, double seconds, unsigned char luma)
{
    ClipSpec spec;
    spec.width = size.width();
    spec.height = size.height();
    spec.fps = 25;
    spec.seconds = seconds;
    spec.audio = false;
    spec.luma_painter = [luma](int, unsigned char *plane, int stride, int width, int height) {
        for (int y = 0; y < height; ++y)
            std::memset(plane + y * stride, luma, size_t(width));
    };
    return QString::fromStdString(make_clip(path.toStdString(), spec));
}

// The panel follows the selector, so this is how tests load a file into the preview.
void selectResources(const IResourcePtrList &resources)
{
    ResourceSelector::instance()->setSelectedResources(resources);
}

// Waits until the decoder has emitted nothing for quietMs.
bool waitForQuietEngine(int quietMs = 200, int timeoutMs = 15000)
{
    // The count's connection is owned by scope, so it ends when the function returns. scope lives
    // on this thread while the engine emits from its own, so each count arrives queued and is only
    // seen while qWait runs the event loop. Every new picture restarts the quiet timer.
    QObject scope;
    int count = 0;
    QObject::connect(PlayEngine::instance(), &IPlayEngine::playPictureChanged, &scope,
                     [&count](QImage) { ++count; });
    QElapsedTimer total;
    total.start();
    int seen = -1;
    QElapsedTimer quiet;
    while (total.elapsed() < timeoutMs) {
        if (count != seen) {
            seen = count;
            quiet.start();
        } else if (quiet.elapsed() >= quietMs) {
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}

} // namespace

// init builds a new panel for each test and cleanup destroys it. m_shown records what the widget
// shows on the main thread, while m_emitted records every emit on the decoder's thread, so the two
// can be compared.
class TestMedialibBrowserPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void panelStructure();
    void playsPicturesOfAClip();
    void switchShowsNothingOfTheEarlierFile();
    void hidingStopsTheDecoder();
    void stopButtonStopsAndPlayStartsAgain();
    void destroyingThePanelStopsTheDecoder();
    void pictureFileShowsItsPicture();
    void audioFileShowsNothing();
    void noneOrSeveralSelectedLoadsNothing();

private:
    // Returns a null pointer when no stored resource has that file name.
    IResourcePtr byName(const QString &name) const;
    QPixmap shownPixmap() const
    {
        return m_panel->previewWidget()->pictureLabel()->pixmap(Qt::ReturnByValue);
    }
    void startAndWait(const QString &name, int pictures);

    QTemporaryDir m_dir;
    IResourcePtrList m_resources;
    std::unique_ptr<PreviewPanel> m_panel;
    // Touched only on the main thread through pictureShown, so it needs no lock.
    QList<QImage> m_shown;
    // Pictures the decoder emitted, by source, counted on its thread.
    QMutex m_emittedLock;
    QStringList m_emitted;
    // A size of 1 means every picture came from one thread.
    QSet<QThread *> m_emitters;
};

void TestMedialibBrowserPreview::initTestCase()
{
    BrowserFixture::setApplicationNames();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    const QString media = m_dir.filePath(QStringLiteral("media/"));
    QDir().mkpath(media);
    QCOMPARE(writeClip(media + "bright.mp4", kSizeA, 3.0, 200), QString());
    QCOMPARE(writeClip(media + "dark.mp4", kSizeB, 3.0, 40), QString());
    QVERIFY(BrowserFixture::writePng(media + "still.png", 50, 40, QColor(255, 0, 0)));
    ClipSpec audio;
    audio.video = false;
    audio.seconds = 0.5;
    audio.audio_codec = "pcm_s16le";
    QCOMPARE(QString::fromStdString(make_clip((media + "tone.wav").toStdString(), audio)),
             QString());
    // 3 s at 25 fps gives the 75 pictures that later tests count as a whole clip.
    QCOMPARE(count_decoded_frames((media + "bright.mp4").toStdString()), 75);

    m_resources = BrowserFixture::add({media + "bright.mp4", media + "dark.mp4",
                                       media + "still.png", media + "tone.wav"});
    QCOMPARE(m_resources.size(), 4);

    // The direct connection runs the lambda on the decoder's thread. That is why currentThread
    // names that thread and why the lock guards against reads from the test thread. The file name
    // comes from the source text the engine attaches to each image.
    connect(PlayEngine::instance(), &IPlayEngine::playPictureChanged, this,
            [this](QImage image) {
                QMutexLocker lock(&m_emittedLock);
                m_emitted.append(QFileInfo(image.text(IPlayEngine::sourceTextKey())).fileName());
                m_emitters.insert(QThread::currentThread());
            },
            Qt::DirectConnection);
}

IResourcePtr TestMedialibBrowserPreview::byName(const QString &name) const
{
    for (const IResourcePtr &res : m_resources) {
        if (QFileInfo(res->path()).fileName() == name)
            return res;
    }
    return IResourcePtr();
}

void TestMedialibBrowserPreview::init()
{
    // The selection is cleared first, so the new panel starts with nothing loaded.
    selectResources({});
    m_panel = std::make_unique<PreviewPanel>(nullptr);
    m_panel->resize(320, 260);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    m_shown.clear();
    // Connected to this panel's widget only, so a panel built elsewhere in a test never reaches
    // m_shown.
    connect(m_panel->previewWidget(), &PreviewWidget::pictureShown, this,
            [this](QImage image) { m_shown.append(image); });
    QMutexLocker lock(&m_emittedLock);
    m_emitted.clear();
}

void TestMedialibBrowserPreview::cleanup()
{
    // The panel goes first, the engine is stopped explicitly, and the test then waits for silence.
    // This keeps a late picture from landing in the next test's lists.
    m_panel.reset();
    PlayEngine::instance()->stop();
    QVERIFY(waitForQuietEngine());
}

void TestMedialibBrowserPreview::startAndWait(const QString &name, int pictures)
{
    selectResources({byName(name)});
    QCOMPARE(m_panel->previewWidget()->file(), byName(name)->path());
    QTest::mouseClick(m_panel->playButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= pictures, 10000);
}

void TestMedialibBrowserPreview::panelStructure()
{
    QCOMPARE(m_panel->timeLabel()->text(), QStringLiteral("00:00:00"));
    for (QToolButton *button : {m_panel->playButton(), m_panel->stopButton()}) {
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->icon().isNull());
    }
    const QList<QSlider *> sliders = m_panel->findChildren<QSlider *>();
    QCOMPARE(sliders.size(), 2);
    for (const QSlider *slider : sliders)
        QCOMPARE(slider->orientation(), Qt::Horizontal);
    // Nothing is loaded until one resource is selected: play does nothing.
    QTest::mouseClick(m_panel->playButton(), Qt::LeftButton);
    QTest::qWait(200);
    QVERIFY(m_shown.isEmpty());
}

void TestMedialibBrowserPreview::playsPicturesOfAClip()
{
    QVERIFY(shownPixmap().isNull());
    startAndWait(QStringLiteral("bright.mp4"), 5);
    for (const QImage &image : qAsConst(m_shown))
        QCOMPARE(image.size(), kSizeA);
    const QPixmap pixmap = shownPixmap();
    QCOMPARE(pixmap.size(), kSizeA);
    // Luma 200 decodes to a light grey.
    const QColor centre = pixmap.toImage().pixelColor(32, 24);
    QVERIFY2(centre.red() > 180 && centre.green() > 180 && centre.blue() > 180,
             qPrintable(centre.name()));
    // Decoded on the engine's thread, shown on this one.
    QMutexLocker lock(&m_emittedLock);
    QCOMPARE(m_emitters.size(), 1);
    QVERIFY(!m_emitters.contains(QThread::currentThread()));
}

void TestMedialibBrowserPreview::switchShowsNothingOfTheEarlierFile()
{
    startAndWait(QStringLiteral("bright.mp4"), 3);
    // Let the decoder queue more pictures of the first file without handing
    // them over yet.
    QThread::msleep(80);
    // Selecting dark.mp4 while bright.mp4 plays clears the picture at once. The 200 ms wait checks
    // that bright pictures still queued are dropped rather than shown.
    selectResources({byName(QStringLiteral("dark.mp4"))});
    QVERIFY(shownPixmap().isNull());
    m_shown.clear();
    QTest::qWait(200);
    QVERIFY(m_shown.isEmpty());

    // Again, now playing the new file before the queued pictures of the old
    // one are handed over: only the new file's pictures show, and the old
    // playback has ended.
    selectResources({byName(QStringLiteral("bright.mp4"))});
    QTest::mouseClick(m_panel->playButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= 3, 10000);
    QThread::msleep(80);
    {
        QMutexLocker lock(&m_emittedLock);
        // More emitted than shown proves pictures of the old file were still in flight at the
        // switch.
        QVERIFY(m_emitted.size() > m_shown.size());
    }
    selectResources({byName(QStringLiteral("dark.mp4"))});
    m_panel->previewWidget()->play();
    // m_emitted is cleared only after play, so only emits after the switch count. At most one
    // bright picture may still be emitted, and none may show, since every shown picture must have
    // dark.mp4's size.
    m_shown.clear();
    {
        QMutexLocker lock(&m_emittedLock);
        m_emitted.clear();
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= 10, 10000);
    for (const QImage &image : qAsConst(m_shown))
        QCOMPARE(image.size(), kSizeB);
    QMutexLocker lock(&m_emittedLock);
    QVERIFY(m_emitted.count(QStringLiteral("bright.mp4")) <= 1);
}

void TestMedialibBrowserPreview::hidingStopsTheDecoder()
{
    startAndWait(QStringLiteral("bright.mp4"), 3);
    m_panel->hide();
    // Hiding stops playback at once, not after the queue drains.
    QVERIFY(!m_panel->previewWidget()->isPlaying());
    const int shownAtHide = m_shown.size();
    // The first wait lets pictures already in flight arrive. Only the second window must stay free
    // of new ones.
    QTest::qWait(250);
    int emittedAfterSettle = 0;
    {
        QMutexLocker lock(&m_emittedLock);
        emittedAfterSettle = m_emitted.size();
    }
    QTest::qWait(400);
    QCOMPARE(m_shown.size(), shownAtHide);
    QMutexLocker lock(&m_emittedLock);
    QCOMPARE(m_emitted.size(), emittedAfterSettle);
    // The clip has 75 pictures at 10 ms or more each: far from its end.
    QVERIFY2(m_emitted.size() < 75, qPrintable(QString::number(m_emitted.size())));
}

void TestMedialibBrowserPreview::stopButtonStopsAndPlayStartsAgain()
{
    startAndWait(QStringLiteral("bright.mp4"), 3);
    QTest::mouseClick(m_panel->stopButton(), Qt::LeftButton);
    const int shownAtStop = m_shown.size();
    QTest::qWait(250);
    QMutexLocker lock(&m_emittedLock);
    const int emittedAfterSettle = m_emitted.size();
    lock.unlock();
    QTest::qWait(300);
    QCOMPARE(m_shown.size(), shownAtStop);
    lock.relock();
    QCOMPARE(m_emitted.size(), emittedAfterSettle);
    m_emitted.clear();
    lock.unlock();

    // Play starts the file from its beginning and runs to its end.
    QTest::mouseClick(m_panel->playButton(), Qt::LeftButton);
    // m_emitted was cleared after the stop, so reaching 75 counts a whole clip. Shown growing by
    // 75 means every emitted picture reached the widget.
    QTRY_COMPARE_WITH_TIMEOUT(m_emitted.size(), 75, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_shown.size(), shownAtStop + 75, 5000);
}

void TestMedialibBrowserPreview::destroyingThePanelStopsTheDecoder()
{
    // A panel inside a window that stays open: it is deleted without being
    // hidden first.
    QWidget window;
    auto *panel = new PreviewPanel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    selectResources({byName(QStringLiteral("bright.mp4"))});
    QTest::mouseClick(panel->playButton(), Qt::LeftButton);
    // This panel is not connected to m_shown, so its own count of shown pictures is read.
    QTRY_VERIFY_WITH_TIMEOUT(panel->previewWidget()->shownPictures() >= 3, 10000);
    delete panel;
    QTest::qWait(250);
    QMutexLocker lock(&m_emittedLock);
    const int emittedAfterSettle = m_emitted.size();
    lock.unlock();
    QTest::qWait(300);
    lock.relock();
    QCOMPARE(m_emitted.size(), emittedAfterSettle);
    // Fewer than 75 emits means the decoder stopped before the clip's end.
    QVERIFY(m_emitted.size() < 75);
}

void TestMedialibBrowserPreview::pictureFileShowsItsPicture()
{
    startAndWait(QStringLiteral("still.png"), 1);
    QTest::qWait(300);
    // A picture file gives exactly one shown picture, still the only one after 300 ms, at the
    // file's own 50×40 size.
    QCOMPARE(m_shown.size(), 1);
    const QPixmap pixmap = shownPixmap();
    QCOMPARE(pixmap.size(), QSize(50, 40));
    const QColor centre = pixmap.toImage().pixelColor(25, 20);
    QVERIFY2(centre.red() > 240 && centre.green() < 16 && centre.blue() < 16,
             qPrintable(centre.name()));
}

void TestMedialibBrowserPreview::audioFileShowsNothing()
{
    selectResources({byName(QStringLiteral("tone.wav"))});
    // The audio file is loaded, since the widget holds its path, yet play produces no picture at
    // all.
    QCOMPARE(m_panel->previewWidget()->file(), byName(QStringLiteral("tone.wav"))->path());
    QTest::mouseClick(m_panel->playButton(), Qt::LeftButton);
    QTest::qWait(500);
    QVERIFY(m_shown.isEmpty());
    QVERIFY(shownPixmap().isNull());
    QMutexLocker lock(&m_emittedLock);
    QVERIFY(m_emitted.isEmpty());
}

void TestMedialibBrowserPreview::noneOrSeveralSelectedLoadsNothing()
{
    startAndWait(QStringLiteral("bright.mp4"), 2);
    selectResources({byName(QStringLiteral("bright.mp4")), byName(QStringLiteral("dark.mp4"))});
    // With two resources selected the widget holds no file, so play shows nothing. An empty
    // selection also leaves no file.
    QCOMPARE(m_panel->previewWidget()->file(), QString());
    m_shown.clear();
    QTest::mouseClick(m_panel->playButton(), Qt::LeftButton);
    QTest::qWait(300);
    QVERIFY(m_shown.isEmpty());
    selectResources({});
    QCOMPARE(m_panel->previewWidget()->file(), QString());
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserPreview)
#include "tst_medialib_browser_preview.moc"
