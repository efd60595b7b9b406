// The transcode page offscreen: the file list (folders, urls, drops, keys,
// refusals, columns, state), the stored options and the start of a batch on
// the real engine with its refusals and usage counters.

#include "transcode/ui/decodeoperatorwidget.h"

#include "account/core/advertisingthread.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "app/widgets/latreewidget.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testhttpserver.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"
#include "transcode/core/mediafilemetaprobe.h"

#include "tests/support/mediafixtures.h"
#include "tests/support/testmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Returns the settings object held by DecodeOperator::instance(), the same one the page reads and
// writes, so a test can seed options before building a page and check afterwards what the page
// stored.
QSettings *store()
{
    return DecodeOperator::instance()->settings;
}

// Answers every message box that opens with OK and keeps their texts, for
// actions that may open several boxes in a row.
class BoxCollector : public QObject
{
public:
    // Polls every 20 ms for the active modal widget. Any visible QMessageBox is recorded and then
    // closed, so each box is seen once even when an action raises several in a row. The timer
    // starts at construction, so the collector must exist before the action that opens the boxes.
    // The check runs from the event loop, which an open modal box keeps turning.
    BoxCollector()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            titles << box->windowTitle();
            texts << box->text();
            // Boxes without an Ok button are rejected instead, so every box closes and the code
            // that opened it can go on.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        });
        m_timer.start();
    }
    // The two lists grow together, in the order the boxes appeared, so titles.at(i) and
    // texts.at(i) belong to the same box.
    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
};

// Creates the parent folders first, so fake outputs can go into sub-folders that don't exist yet.
// Returns true only when the file opens and every byte of data is written.
bool writeText(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Reads the usage statistics file straight from disk and returns its "TransCode" object. A missing
// file gives an empty object, and so does text that isn't JSON, since a null QJsonDocument yields
// an empty object.
QJsonObject countersOnDisk()
{
    QFile file(LuRegisterLoginManager::usageStatisticsPath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("TransCode")).toObject();
}

// Looks the list up by object name and by type LATreeWidget. It returns null if there is no match,
// and callers use the result without checking it.
QTreeWidget *fileList(DecodeOperatorWidget &page)
{
    return page.findChild<LATreeWidget *>(QStringLiteral("listWidget_fileList"));
}

// Returns null when no combo box has that object name, and tests use the result directly, so a
// renamed widget crashes the test rather than failing a compare.
QComboBox *combo(DecodeOperatorWidget &page, const char *name)
{
    return page.findChild<QComboBox *>(QLatin1String(name));
}

// Collects the item texts in index order, so a compare against a list checks both the entries and
// their order.
QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Each test builds its own pages. Every fixture and every output lives under m_dir, which all
// tests share, so a folder such as clips keeps the files earlier tests wrote into it.
class TestTranscodePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void freshStoreDefaults();
    void init();
    void cleanup();

    void formWidgets();
    void durationText_data();
    void durationText();
    void collectFolderFilesOrderAndSubFolders();
    void addUrlsFolderThenFileAndDuplicates();
    void columnsShowProbeResults();
    void refusesUnreadableFilesOneBoxEach();
    void dropAndDragAreTakenByThePage();
    void removingRowsAndBackground();
    void contextMenuEntries();
    void stateColumnFollowsOptionsNotFolderText();
    void restoreWritesNothing();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void qualityAndAudioListsFollowTheMode();
    void sizeEntriesStoreTheirSide();
    void startRefusals_data();
    void startRefusals();
    void batchRunsPendingFilesAndCounts();
    void copyCountsTwice();
    void collidingOutputsQueuedOnce();

private:
    void waitForPoolIdle();
    QString clip(const QString &relative, bool video = true, bool audio = true, double seconds = 1.0);

    // Root for all fixture media and output folders. It is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Output folder of the current test function, set by init() and stored as transcoderPath. It
    // is not created here.
    QString m_outDir;
    // Numbers the output folders out1, out2 and so on, so outputs from one test never show up as
    // finished files in a later one.
    int m_outCounter = 0;
};

// If the file already exists it is returned unchanged and the stream and duration arguments are
// ignored, so tests that name the same relative path share one fixture. A failed write only logs a
// warning and still returns the path; the test then fails at its own checks.
QString TestTranscodePage::clip(const QString &relative, bool video, bool audio, double seconds)
{
    const QString path = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path))
        return path;
    MediaFixtures::Spec spec;
    spec.video = video;
    spec.audio = audio;
    spec.seconds = seconds;
    const QString error = MediaFixtures::write(path, spec);
    if (!error.isEmpty())
        qWarning("fixture %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

void TestTranscodePage::initTestCase()
{
    // Everything else depends on this folder existing, so the whole case stops here if it doesn't.
    QVERIFY(m_dir.isValid());
    // The advertisement thread asks a loopback port on which nothing listens.
    store()->setValue(QStringLiteral("contentServerUrl"),
                      QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
}

void TestTranscodePage::freshStoreDefaults()
{
    // Must run before init() seeds the store. QtTest runs slots in declaration order, and init()
    // skips this test by name, so the page sees the store with only contentServerUrl set by
    // initTestCase.
    DecodeOperatorWidget page;
    QCOMPARE(combo(page, "comboBox_videoDecodeMode")->currentText(), QStringLiteral("H.264 (推荐)"));
    QCOMPARE(combo(page, "comboBox_videoDecodeQuality")->currentText(), QStringLiteral("流畅优先(推荐)"));
    QCOMPARE(combo(page, "comboBox_audioDecodeMode")->currentText(), QStringLiteral("AAC(推荐)"));
    QCOMPARE(combo(page, "comboBox_audioSamplingRate")->currentText(), QStringLiteral("不改变(推荐)"));
    QCOMPARE(combo(page, "comboBox_audioCodeRate")->currentText(), QStringLiteral("320Kpbs(推荐)"));
    auto *limit = page.findChild<QCheckBox *>(QStringLiteral("checkBox_useDecodeMaxSize"));
    QVERIFY(!limit->isChecked());
    auto *width = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_decodeMaxWidth"));
    auto *height = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_decodeMaxHeight"));
    QCOMPARE(width->text(), QStringLiteral("1920"));
    QCOMPARE(height->text(), QStringLiteral("1080"));
    // With the limit unchecked, both size entries start disabled.
    QVERIFY(!width->isEnabled());
    QVERIFY(!height->isEnabled());
    QCOMPARE(page.desDirPath(), QDir::homePath() + QStringLiteral("/Lumaret转码"));
    // Restoring a fresh store adds no audio keys.
    QVERIFY(!store()->contains(QStringLiteral("audioTranscoderMode")));
    // The advertisement cache folder is made at construction.
    QVERIFY(QFileInfo(QDir::homePath() + QStringLiteral("/LumaretTemp/Advertisingtmp")).isDir());
    QVERIFY(DecodeOperator::instance()->advertisingThread()->baseUrl().endsWith(QStringLiteral("/ad/")));
}

// Every later test starts from the same options: video mode 0, quality 1, audio mode 0, sampling
// rate 0, code rate 1, size limit off at 1920x1080. Tests that pre-write outputs call
// outputFilePath with 0, 1, 0, matching these seeded values.
void TestTranscodePage::init()
{
    // The first test looks at the store as a first start leaves it.
    if (QByteArray(QTest::currentTestFunction()) == "freshStoreDefaults")
        return;
    // Gives a new folder name per test. The page creates it only when a batch starts, which
    // startRefusals checks in its noRows case.
    m_outDir = m_dir.path() + QStringLiteral("/out%1").arg(++m_outCounter);
    store()->setValue(QStringLiteral("transcoderPath"), m_outDir);
    store()->setValue(QStringLiteral("videoTranscoderMode"), 0);
    store()->setValue(QStringLiteral("videoTranscoderQuality"), 1);
    store()->setValue(QStringLiteral("audioTranscoderMode"), 0);
    store()->setValue(QStringLiteral("audioTranscoderSamplingRate"), 0);
    store()->setValue(QStringLiteral("audioTranscoderCodeRate"), 1);
    store()->setValue(QStringLiteral("useDecoeMaxSize"), false);
    store()->setValue(QStringLiteral("decodeMaxSize"), QSize(1920, 1080));
}

// A batch started by one test may still run after its page is gone. Waiting here keeps it from
// overlapping the next test's store reset and pages.
void TestTranscodePage::cleanup()
{
    waitForPoolIdle();
}

// Polls for up to 30 s until the shared pool neither runs nor decodes, and fails the current test
// if that doesn't happen in time.
void TestTranscodePage::waitForPoolIdle()
{
    DecdeThreadPool *pool = DecodeOperator::instance()->pool;
    QTRY_VERIFY_WITH_TIMEOUT(!pool->isRunning() && !pool->isDecoding(), 30000);
}

void TestTranscodePage::formWidgets()
{
    DecodeOperatorWidget page;
    QCOMPARE(page.objectName(), QStringLiteral("DecodeOperatorWidget"));
    QVERIFY(qobject_cast<QFrame *>(&page));
    // Name and text pairs for the page's buttons. QVERIFY2 reports the name of any missing button
    // before its text is compared.
    const struct {
        const char *name;
        const char *text;
    } buttons[] = {{"pushButton_addFile", "添加文件"},
                   {"pushButton_addFolder", "添加文件夹"},
                   {"pushButton_deleteFile", "删除文件"},
                   {"pushButton_clearFile", "清空"},
                   {"pushButton_selectDesDirPath", "更改"},
                   {"pushButton_decode", "转码优化"}};
    for (const auto &b : buttons) {
        auto *button = page.findChild<QPushButton *>(QLatin1String(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(button->text(), QString::fromUtf8(b.text));
    }
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("pushButton_addFile"))->minimumSize(), QSize(130, 34));
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->minimumSize(), QSize(185, 42));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label_version"))->text(), QStringLiteral("4.3.0"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label_outputPath"))->text(), QStringLiteral("输出文件夹："));
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_desDirPath"))->maximumWidth(), 445);
    QCOMPARE(combo(page, "comboBox_videoDecodeQuality")->minimumWidth(), 180);
    QCOMPARE(combo(page, "comboBox_audioSamplingRate")->minimumWidth(), 150);

    QTreeWidget *list = fileList(page);
    QVERIFY(list);
    QCOMPARE(list->columnCount(), 5);
    const QStringList headers{QStringLiteral("路径"), QStringLiteral("编码格式"), QStringLiteral("分辨率"),
                              QStringLiteral("时长"), QStringLiteral("状态")};
    // Expected widths of the five columns, checked together with the headers by column index.
    const int widths[] = {320, 140, 90, 70, 60};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(list->headerItem()->text(c), headers.at(c));
        QCOMPARE(list->columnWidth(c), widths[c]);
    }
    QCOMPARE(list->indentation(), 0);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QCOMPARE(comboTexts(combo(page, "comboBox_videoDecodeMode")),
             (QStringList{QStringLiteral("H.264 (推荐)"), QStringLiteral("MPEG2"),
                          QStringLiteral("HAP (播放延迟极小，但视频尺寸极大)"), QStringLiteral("复制"),
                          QStringLiteral("无视频 (只导出音频)")}));
    QComboBox *video = combo(page, "comboBox_videoDecodeMode");
    QList<int> modes;
    for (int i = 0; i < video->count(); ++i)
        modes << video->itemData(i).toInt();
    // The fifth entry carries 5, not 4, so the stored video mode is the item's data and not its
    // row. For example, picking row 4 stores 5, as the last settingsRoundTrip row expects.
    QCOMPARE(modes, (QList<int>{0, 1, 2, 3, 5}));
    QCOMPARE(comboTexts(combo(page, "comboBox_audioDecodeMode")),
             (QStringList{QStringLiteral("AAC(推荐)"), QStringLiteral("MP3(采样率、码率和声道受限)"),
                          QStringLiteral("PCM"), QStringLiteral("复制"), QStringLiteral("无音频")}));
    // The custom rate entry is hidden for the default quality.
    QVERIFY(!page.findChild<QLineEdit *>(QStringLiteral("lineEdit_videoDecodeQuality"))->isVisibleTo(&page));
    // The custom rate entry keeps its text while hidden.
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_videoDecodeQuality"))->text(),
             QStringLiteral("10.0"));
}

// Milliseconds are cut to whole seconds and shown as hh:mm:ss. For example, 3723000 ms is 3723 s,
// which is 1 h 2 min 3 s and gives 01:02:03. 1999 ms shows as 00:00:01. 86399999 ms is 86399 s and
// gives 23:59:59. A full day and any negative value give an empty string.
void TestTranscodePage::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("one hour two minutes three seconds") << qint64(3723000) << QStringLiteral("01:02:03");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00:00");
    QTest::newRow("milliseconds cut") << qint64(1999) << QStringLiteral("00:00:01");
    QTest::newRow("last ms of a day") << qint64(86399999) << QStringLiteral("23:59:59");
    QTest::newRow("a full day") << qint64(86400000) << QString();
    QTest::newRow("no duration") << qint64(-9223372036854775LL) << QString();
    QTest::newRow("negative") << qint64(-1) << QString();
}

void TestTranscodePage::durationText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(DecodeOperatorWidget::durationText(ms), text);
}

// The clips folder holds two videos, a text file, an HTML file, a real PNG and a hidden file with
// a video extension. Only the videos and the PNG are expected.
void TestTranscodePage::collectFolderFilesOrderAndSubFolders()
{
    const QString a = clip(QStringLiteral("clips/a.mp4"));
    const QString b = clip(QStringLiteral("clips/day1/b.mov"));
    QVERIFY(writeText(m_dir.path() + QStringLiteral("/clips/notes.txt"), "x"));
    QVERIFY(writeText(m_dir.path() + QStringLiteral("/clips/Page.html"), "<html/>"));
    // A real 40x30 image, which the collector lists next to the videos.
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(m_dir.path() + QStringLiteral("/clips/Pic.png")));
    QVERIFY(writeText(m_dir.path() + QStringLiteral("/clips/.hidden.mp4"), "x"));

    DecodeOperatorWidget page;
    const QList<SrcFileData> found = page.collectFolderFiles(m_dir.path() + QStringLiteral("/clips"), QString());
    // Each sub-folder is the folder's own name plus the relative path below it. The order is
    // compared by index, with day1's b.mov between a.mp4 and Pic.png.
    const QList<SrcFileData> expected{
        {a, QStringLiteral("clips")},
        {b, QStringLiteral("clips/day1")},
        {m_dir.path() + QStringLiteral("/clips/Pic.png"), QStringLiteral("clips")},
    };
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(found.at(i).strSrcFilePath, expected.at(i).strSrcFilePath);
        QCOMPARE(found.at(i).strSubDir, expected.at(i).strSubDir);
    }
    // A parent sub-folder is put in front; a missing folder gives nothing.
    const QList<SrcFileData> nested = page.collectFolderFiles(m_dir.path() + QStringLiteral("/clips/day1"),
                                                              QStringLiteral("top"));
    QCOMPARE(nested.size(), 1);
    QCOMPARE(nested.first().strSubDir, QStringLiteral("top/day1"));
    QVERIFY(page.collectFolderFiles(m_dir.path() + QStringLiteral("/missing"), QString()).isEmpty());
    // A file path instead of a folder also yields nothing. The last check shows that collecting
    // alone adds no rows to the list.
    QVERIFY(page.collectFolderFiles(a, QString()).isEmpty());
    QCOMPARE(fileList(page)->topLevelItemCount(), 0);
}

void TestTranscodePage::addUrlsFolderThenFileAndDuplicates()
{
    const QString a = clip(QStringLiteral("clips/a.mp4"));
    const QString b = clip(QStringLiteral("clips/day1/b.mov"));
    const QString single = clip(QStringLiteral("single.mp4"));
    QVERIFY(writeText(m_dir.path() + QStringLiteral("/readme.html"), "<html/>"));

    DecodeOperatorWidget page;
    // Created before addUrls so any box raised while adding would be caught. The empty check below
    // then shows that the HTML file, the remote http URL and the duplicates raised no box.
    BoxCollector boxes;
    page.addUrls({QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/clips")), QUrl::fromLocalFile(single),
                  QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/readme.html")),
                  QUrl(QStringLiteral("http://127.0.0.1/remote.mp4"))});
    // The clips folder is shared with the earlier test and still holds that test's files, so the
    // entry at index 2 is not checked. The single file, given after the folder, lands last.
    QList<SrcFileData> listed = page.listedFiles();
    QCOMPARE(listed.size(), 4);
    QCOMPARE(listed.at(0).strSrcFilePath, a);
    QCOMPARE(listed.at(0).strSubDir, QStringLiteral("clips"));
    QCOMPARE(listed.at(1).strSrcFilePath, b);
    QCOMPARE(listed.at(1).strSubDir, QStringLiteral("clips/day1"));
    QCOMPARE(listed.at(3).strSrcFilePath, single);
    QCOMPARE(listed.at(3).strSubDir, QString());
    QVERIFY(page.containsFile(a));
    QVERIFY(!page.containsFile(a + QStringLiteral("x")));

    // The first listing of a path wins, with its sub-folder, silently.
    page.addUrls({QUrl::fromLocalFile(a)});
    // Adding b again under another sub-folder changes nothing, so the comparison against the
    // earlier snapshot also proves that b kept "clips/day1".
    page.addFileItems({SrcFileData{b, QStringLiteral("other")}});
    QCOMPARE(page.listedFiles(), listed);
    QVERIFY(boxes.texts.isEmpty());
}

// The three clips and the picture give one row each, in the order of the URLs, so rows 0 to 3 can
// be checked by position.
void TestTranscodePage::columnsShowProbeResults()
{
    const QString video = clip(QStringLiteral("cols/v.mp4"), true, true, 2.0);
    const QString silent = clip(QStringLiteral("cols/silent.mov"), true, false, 1.0);
    const QString song = clip(QStringLiteral("cols/song.m4a"), false, true, 1.0);
    const QString picture = m_dir.path() + QStringLiteral("/cols/p.png");
    QVERIFY(QImage(40, 30, QImage::Format_ARGB32).save(picture));

    DecodeOperatorWidget page;
    page.addUrls({QUrl::fromLocalFile(video), QUrl::fromLocalFile(silent), QUrl::fromLocalFile(song),
                  QUrl::fromLocalFile(picture)});
    QTreeWidget *list = fileList(page);
    QCOMPARE(list->topLevelItemCount(), 4);

    QSize size;
    QString codec;
    // The codec column should equal what the probe reports for the same file, so the compare
    // doesn't depend on the exact codec names.
    MediaFileMetaProbe::instance()->videoInfo(video, size, codec);
    QTreeWidgetItem *row = list->topLevelItem(0);
    QCOMPARE(row->text(0), video);
    QCOMPARE(row->toolTip(0), video);
    QCOMPARE(row->text(1), codec);
    QVERIFY(row->text(1).endsWith(QStringLiteral("/AAC")));
    // 64x48 is the frame size the row shows for the fixture video. 00:00:02 comes from the 2.0 s
    // clip with its milliseconds cut off.
    QCOMPARE(row->text(2), QStringLiteral("64x48"));
    QCOMPARE(row->text(3), QStringLiteral("00:00:02"));
    QCOMPARE(row->text(4), QStringLiteral("未转码"));

    // A video without audio still lists its video codec, followed by a marker for the missing
    // audio.
    QVERIFY(list->topLevelItem(1)->text(1).endsWith(QStringLiteral("/无音频")));

    row = list->topLevelItem(2);
    // An audio-only file shows just its audio codec and no resolution. The picture row below shows
    // no codec and the image's 40x30 size.
    QCOMPARE(row->text(1), QStringLiteral("AAC"));
    QCOMPARE(row->text(2), QString());
    QCOMPARE(row->text(3), QStringLiteral("00:00:01"));

    row = list->topLevelItem(3);
    QCOMPARE(row->text(1), QString());
    QCOMPARE(row->text(2), QStringLiteral("40x30"));
}

void TestTranscodePage::refusesUnreadableFilesOneBoxEach()
{
    // An audio-only .mp4, unlike the audio-only .m4a listed in columnsShowProbeResults, is refused
    // here.
    const QString voice = clip(QStringLiteral("bad/voice.mp4"), false, true);
    const QString broken = m_dir.path() + QStringLiteral("/bad/broken.png");
    QVERIFY(writeText(broken, "not a picture"));
    const QString good = clip(QStringLiteral("bad/good.mp4"));

    DecodeOperatorWidget page;
    BoxCollector boxes;
    page.addUrls({QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/bad"))});
    // One box per refused file, in the order the folder was read (broken.png before voice.mp4).
    // Only good.mp4 ends up listed.
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.titles, (QStringList{QStringLiteral("提示"), QStringLiteral("提示")}));
    QCOMPARE(boxes.texts.at(0), QStringLiteral("不支持该文件:") + broken);
    QCOMPARE(boxes.texts.at(1), QStringLiteral("不支持该文件:") + voice);
    QCOMPARE(page.listedFiles().size(), 1);
    QCOMPARE(page.listedFiles().first().strSrcFilePath, good);
}

void TestTranscodePage::dropAndDragAreTakenByThePage()
{
    const QString a = clip(QStringLiteral("drop/a.mp4"));
    const QString b = clip(QStringLiteral("drop/b.mp4"));
    DecodeOperatorWidget page;
    page.show();
    QTreeWidget *list = fileList(page);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    // The events go to the list's viewport, where the drag is accepted. The drop then adds the
    // URLs in the mime order b, a, without sorting.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(enter.isAccepted());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    const QList<SrcFileData> listed = page.listedFiles();
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).strSrcFilePath, b);
    QCOMPARE(listed.at(1).strSrcFilePath, a);
    // A list that has rows gets a transparent background.
    QCOMPARE(list->styleSheet(), QStringLiteral("QTreeWidget{background-color:transparent}"));
}

void TestTranscodePage::removingRowsAndBackground()
{
    const QString a = clip(QStringLiteral("rm/a.mp4"));
    const QString b = clip(QStringLiteral("rm/b.mp4"));
    const QString c = clip(QStringLiteral("rm/c.mp4"));
    DecodeOperatorWidget page;
    page.show();
    QTreeWidget *list = fileList(page);
    // An empty list shows the tuofang.png background. The page switches the style sheet as rows
    // come and go, as checked after each removal below.
    QVERIFY(list->styleSheet().contains(QStringLiteral("tuofang.png")));
    page.addUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
    QCOMPARE(list->topLevelItemCount(), 3);

    // The delete key (released) takes out the current row.
    list->setCurrentItem(list->topLevelItem(1));
    list->setFocus();
    // The row goes on key release, not on key press.
    QTest::keyRelease(list, Qt::Key_Delete);
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(!page.containsFile(b));

    // Backspace does the same; other keys do not.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyRelease(list, Qt::Key_A);
    QCOMPARE(list->topLevelItemCount(), 2);
    QTest::keyRelease(list, Qt::Key_Backspace);
    QCOMPARE(list->topLevelItemCount(), 1);
    QVERIFY(page.containsFile(c));

    // The delete button with no current row does nothing.
    list->setCurrentItem(nullptr);
    // With no current row the delete button leaves the list as it is. Once a row is current, the
    // same button removes it.
    page.findChild<QPushButton *>(QStringLiteral("pushButton_deleteFile"))->click();
    QCOMPARE(list->topLevelItemCount(), 1);
    list->setCurrentItem(list->topLevelItem(0));
    page.findChild<QPushButton *>(QStringLiteral("pushButton_deleteFile"))->click();
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(list->styleSheet().contains(QStringLiteral("tuofang.png")));

    page.addUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QVERIFY(list->styleSheet().contains(QStringLiteral("transparent")));
    // Clearing empties the list and brings the tuofang.png background back.
    page.findChild<QPushButton *>(QStringLiteral("pushButton_clearFile"))->click();
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(list->styleSheet().contains(QStringLiteral("tuofang.png")));
}

void TestTranscodePage::contextMenuEntries()
{
    const QString a = clip(QStringLiteral("menu/a.mp4"));
    DecodeOperatorWidget page;
    // The size and the exposure wait make sure the row has an on-screen rectangle, so the right
    // press lands on it.
    page.resize(893, 515);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.addUrls({QUrl::fromLocalFile(a)});
    QTreeWidget *list = fileList(page);

    QStringList entries;
    bool shown = false;
    // The menu is opened from within the press and runs its own event loop. This timer fires
    // inside that loop, records the entries and picks the third one with Return. If no popup is
    // active yet when it fires, nothing is recorded and QTRY_VERIFY(shown) fails.
    QTimer::singleShot(100, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        for (QAction *action : menu->actions())
            entries << action->text();
        // Choose "删除".
        menu->setActiveAction(menu->actions().value(2));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    // The menu opens on the right press itself; no release is sent.
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, first.center());
    QTRY_VERIFY(shown);
    QCOMPARE(entries, (QStringList{QStringLiteral("添加文件"), QStringLiteral("添加文件夹"), QStringLiteral("删除")}));
    // QTRY waits because the row may go only after the menu has closed and control has returned.
    QTRY_COMPARE(list->topLevelItemCount(), 0);

    // A left press opens nothing.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!QApplication::activePopupWidget());
    // The release pairs the left press so the list isn't left mid-press.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void TestTranscodePage::stateColumnFollowsOptionsNotFolderText()
{
    const QString a = clip(QStringLiteral("state/a.mp4"));
    const QString b = clip(QStringLiteral("state/b.mp4"));
    DecodeOperatorWidget page;
    page.addFileItems({SrcFileData{a, QStringLiteral("state")}, SrcFileData{b, QString()}});
    QTreeWidget *list = fileList(page);
    // The state column is worked out when rows are added. After that it changes only when options
    // change or the pool ends a batch.
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("未转码"));

    // An H.264 output for a (in its sub-folder) now exists.
    const QString h264 = DecodeThread::outputFilePath(a, m_outDir, QStringLiteral("state"), 0, 1, 0);
    QVERIFY(h264.contains(QStringLiteral("/state/")));
    QVERIFY(writeText(h264, "done"));
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("未转码"));   // nothing recomputed yet

    QComboBox *video = combo(page, "comboBox_videoDecodeMode");
    // Changing the mode makes the page recompute. HAP looks for another output name, so the row
    // stays undone, and going back to H.264 finds the file written above.
    video->setCurrentIndex(2);   // HAP: another output name
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("未转码"));
    video->setCurrentIndex(0);   // back to H.264
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("转码成功"));
    QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("未转码"));

    // Typing another output folder is stored at once but recomputes nothing.
    auto *folder = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_desDirPath"));
    folder->setText(m_outDir + QStringLiteral("_elsewhere"));
    QCOMPARE(store()->value(QStringLiteral("transcoderPath")).toString(), m_outDir + QStringLiteral("_elsewhere"));
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("转码成功"));
    // The code rate change makes the page recompute against the _elsewhere folder, where no output
    // exists. At 615 the folder is back and the code rate is still at index 0, yet the row is
    // done, so this rate is not part of the output name.
    combo(page, "comboBox_audioCodeRate")->setCurrentIndex(0);
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("未转码"));

    // The pool's end of a batch refreshes the column too.
    folder->setText(m_outDir);
    // Emitting the pool's end signal alone, with no batch running, is enough to refresh the
    // column.
    emit DecodeOperator::instance()->pool->decodeEndSignal(0);
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("转码成功"));
}

void TestTranscodePage::restoreWritesNothing()
{
    // Options the page doesn't start with: HAP at quality 0, MP3 with sampling rate 2 and code
    // rate 1, and a 1280x720 limit.
    store()->setValue(QStringLiteral("videoTranscoderMode"), 2);
    store()->setValue(QStringLiteral("videoTranscoderQuality"), 0);
    store()->setValue(QStringLiteral("audioTranscoderMode"), 1);
    store()->setValue(QStringLiteral("audioTranscoderSamplingRate"), 2);
    store()->setValue(QStringLiteral("audioTranscoderCodeRate"), 1);
    store()->setValue(QStringLiteral("useDecoeMaxSize"), true);
    store()->setValue(QStringLiteral("decodeMaxSize"), QSize(1280, 720));

    const QStringList keys{QStringLiteral("transcoderPath"), QStringLiteral("videoTranscoderMode"),
                           QStringLiteral("videoTranscoderQuality"), QStringLiteral("audioTranscoderMode"),
                           QStringLiteral("audioTranscoderSamplingRate"), QStringLiteral("audioTranscoderCodeRate"),
                           QStringLiteral("useDecoeMaxSize"), QStringLiteral("decodeMaxSize")};
    QVariantList before;
    for (const QString &key : keys)
        before << store()->value(key);

    DecodeOperatorWidget page;
    QVariantList after;
    for (const QString &key : keys)
        after << store()->value(key);
    // Building the page fills its widgets from the store without writing any of these eight keys
    // back.
    QCOMPARE(after, before);

    QCOMPARE(page.videoMode(), 2);
    QCOMPARE(combo(page, "comboBox_videoDecodeQuality")->currentText(), QStringLiteral("透明通道HAP"));
    QCOMPARE(page.audioMode(), 1);
    // Index 2 of the MP3 rate list is 44.1KHz with code 3, and index 1 of its code rate list is
    // 256Kpbs with code 2. The codes follow the label, not the row: in the PCM list 44.1KHz sits
    // at index 3 and still gives 3.
    QCOMPARE(combo(page, "comboBox_audioSamplingRate")->currentText(), QStringLiteral("44.1KHz"));
    QCOMPARE(combo(page, "comboBox_audioCodeRate")->currentText(), QStringLiteral("256Kpbs"));
    QCOMPARE(page.audioSamplingRateCode(), 3);
    QCOMPARE(page.audioCodeRateCode(), 2);
    QVERIFY(page.useDecodeMaxSize());
    QCOMPARE(page.decodeMaxSize(), QSize(1280, 720));
    QVERIFY(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_decodeMaxWidth"))->isEnabled());

    // A stored mode without an entry falls back to H.264.
    store()->setValue(QStringLiteral("videoTranscoderMode"), 4);
    DecodeOperatorWidget second;
    QCOMPARE(second.videoMode(), 0);
}

void TestTranscodePage::settingsRoundTrip_data()
{
    // The first five columns are the combo rows to select. Next come the values the store should
    // hold, the codes the page should report, and whether the custom quality entry shows.
    QTest::addColumn<int>("videoIndex");
    QTest::addColumn<int>("qualityIndex");
    QTest::addColumn<int>("audioIndex");
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("bitsIndex");
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<int>("storedQuality");
    QTest::addColumn<int>("storedRate");
    QTest::addColumn<int>("storedBits");
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<int>("bitsCode");
    QTest::addColumn<bool>("customVisible");

    // Under HAP, quality 2 is HAP-Q, not the custom entry, so the custom entry stays hidden. Only
    // H.264 and MPEG2 at quality 2 show it.
    QTest::newRow("HAP-Q, AAC default") << 2 << 2 << 0 << 0 << 1 << 2 << 2 << 0 << 1 << 0 << 1 << false;
    QTest::newRow("custom H.264") << 0 << 2 << 0 << 2 << 0 << 0 << 2 << 2 << 0 << 2 << 0 << true;
    QTest::newRow("custom MPEG2") << 1 << 2 << 2 << 3 << 2 << 1 << 2 << 3 << 2 << 3 << 2 << true;
    QTest::newRow("MP3 48k 256k") << 0 << 1 << 1 << 1 << 1 << 0 << 1 << 1 << 1 << 2 << 2 << false;
    QTest::newRow("MP3 44.1k 320k") << 0 << 0 << 1 << 2 << 0 << 0 << 0 << 2 << 0 << 3 << 1 << false;
    // Copy leaves the rate and code rate lists empty, so -1 is both stored and reported.
    QTest::newRow("copy both") << 3 << 0 << 3 << -1 << -1 << 3 << 0 << -1 << -1 << -1 << -1 << false;
    // The fifth video row stores item data 5. With no video the quality list is empty and stores
    // -1.
    QTest::newRow("no video, no audio") << 4 << -1 << 4 << -1 << -1 << 5 << -1 << -1 << -1 << -1 << -1 << false;
}

void TestTranscodePage::settingsRoundTrip()
{
    QFETCH(int, videoIndex);
    QFETCH(int, qualityIndex);
    QFETCH(int, audioIndex);
    QFETCH(int, rateIndex);
    QFETCH(int, bitsIndex);
    QFETCH(int, storedMode);
    QFETCH(int, storedQuality);
    QFETCH(int, storedRate);
    QFETCH(int, storedBits);
    QFETCH(int, rateCode);
    QFETCH(int, bitsCode);
    QFETCH(bool, customVisible);

    {
        // The inner scope destroys the first page before the reopened one is built, so the second
        // page can see only what the store holds.
        DecodeOperatorWidget page;
        // The order a user takes: mode first (its rebuild selects the default),
        // then quality, then audio mode and its lists.
        combo(page, "comboBox_videoDecodeMode")->setCurrentIndex(videoIndex);
        if (qualityIndex >= 0)
            combo(page, "comboBox_videoDecodeQuality")->setCurrentIndex(qualityIndex);
        combo(page, "comboBox_audioDecodeMode")->setCurrentIndex(audioIndex);
        if (rateIndex >= 0)
            combo(page, "comboBox_audioSamplingRate")->setCurrentIndex(rateIndex);
        if (bitsIndex >= 0)
            combo(page, "comboBox_audioCodeRate")->setCurrentIndex(bitsIndex);
        page.findChild<QCheckBox *>(QStringLiteral("checkBox_useDecodeMaxSize"))->setChecked(true);

        QCOMPARE(store()->value(QStringLiteral("videoTranscoderMode")).toInt(), storedMode);
        QCOMPARE(store()->value(QStringLiteral("videoTranscoderQuality")).toInt(), storedQuality);
        // Unlike the video mode, the audio mode is stored as the combo row itself.
        QCOMPARE(store()->value(QStringLiteral("audioTranscoderMode")).toInt(), audioIndex);
        QCOMPARE(store()->value(QStringLiteral("audioTranscoderSamplingRate")).toInt(), storedRate);
        QCOMPARE(store()->value(QStringLiteral("audioTranscoderCodeRate")).toInt(), storedBits);
        QCOMPARE(store()->value(QStringLiteral("useDecoeMaxSize")).toBool(), true);
        QCOMPARE(page.audioSamplingRateCode(), rateCode);
        QCOMPARE(page.audioCodeRateCode(), bitsCode);
    }

    // Reopened: the same choices, the same codes.
    DecodeOperatorWidget page;
    // Reading back through the page's getters shows that the stored values turn back into the same
    // selections and codes.
    QCOMPARE(page.videoMode(), storedMode);
    QCOMPARE(page.videoQuality(), storedQuality);
    QCOMPARE(page.audioMode(), audioIndex);
    QCOMPARE(combo(page, "comboBox_audioSamplingRate")->currentIndex(), storedRate);
    QCOMPARE(combo(page, "comboBox_audioCodeRate")->currentIndex(), storedBits);
    QCOMPARE(page.audioSamplingRateCode(), rateCode);
    QCOMPARE(page.audioCodeRateCode(), bitsCode);
    QVERIFY(page.useDecodeMaxSize());
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_videoDecodeQuality"))->isVisibleTo(&page),
             customVisible);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label_videoDecodeQuality"))->isVisibleTo(&page),
             customVisible);
}

void TestTranscodePage::qualityAndAudioListsFollowTheMode()
{
    DecodeOperatorWidget page;
    QComboBox *video = combo(page, "comboBox_videoDecodeMode");
    QComboBox *quality = combo(page, "comboBox_videoDecodeQuality");
    // Choosing HAP rebuilds the quality list with three HAP entries and selects the recommended
    // one at index 1.
    video->setCurrentIndex(2);
    QCOMPARE(comboTexts(quality),
             (QStringList{QStringLiteral("透明通道HAP"), QStringLiteral("普通HAP(推荐)"), QStringLiteral("HAP-Q")}));
    QCOMPARE(quality->currentIndex(), 1);
    quality->setCurrentIndex(2);
    video->setCurrentIndex(0);
    // Every rebuild selects the default entry again.
    QCOMPARE(comboTexts(quality), (QStringList{QStringLiteral("质量优先"), QStringLiteral("流畅优先(推荐)"),
                                              QStringLiteral("自定义")}));
    // The rebuild after leaving HAP-Q for H.264 selects index 1 again and stores it, dropping the
    // earlier choice of 2.
    QCOMPARE(quality->currentIndex(), 1);
    QCOMPARE(store()->value(QStringLiteral("videoTranscoderQuality")).toInt(), 1);
    video->setCurrentIndex(3);
    QCOMPARE(comboTexts(quality), QStringList{QStringLiteral("默认")});
    video->setCurrentIndex(4);
    QCOMPARE(quality->count(), 0);
    // With no video the quality list is empty, and the page reports -1.
    QCOMPARE(page.videoQuality(), -1);

    QComboBox *audio = combo(page, "comboBox_audioDecodeMode");
    QComboBox *rate = combo(page, "comboBox_audioSamplingRate");
    QComboBox *bits = combo(page, "comboBox_audioCodeRate");
    audio->setCurrentIndex(1);
    QCOMPARE(comboTexts(rate),
             (QStringList{QStringLiteral("不改变(推荐)"), QStringLiteral("48KHz"), QStringLiteral("44.1KHz")}));
    QCOMPARE(comboTexts(bits), (QStringList{QStringLiteral("320Kpbs(推荐)"), QStringLiteral("256Kpbs")}));
    // For MP3 the default code rate is the first entry. For PCM below, 1024Kpbs comes first, so
    // the same recommended entry sits at index 1.
    QCOMPARE(bits->currentIndex(), 0);
    audio->setCurrentIndex(2);
    QCOMPARE(comboTexts(rate), (QStringList{QStringLiteral("不改变(推荐)"), QStringLiteral("96KHz"),
                                           QStringLiteral("48KHz"), QStringLiteral("44.1KHz")}));
    QCOMPARE(comboTexts(bits), (QStringList{QStringLiteral("1024Kpbs"), QStringLiteral("320Kpbs(推荐)"),
                                           QStringLiteral("256Kpbs")}));
    QCOMPARE(bits->currentIndex(), 1);
    audio->setCurrentIndex(4);
    // No audio empties both lists.
    QCOMPARE(rate->count(), 0);
    QCOMPARE(bits->count(), 0);
}

void TestTranscodePage::sizeEntriesStoreTheirSide()
{
    DecodeOperatorWidget page;
    auto *width = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_decodeMaxWidth"));
    auto *height = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_decodeMaxHeight"));
    auto *limit = page.findChild<QCheckBox *>(QStringLiteral("checkBox_useDecodeMaxSize"));
    // Checking the box turns on both entries, which are disabled by default.
    limit->setChecked(true);
    QVERIFY(width->isEnabled());
    width->setText(QStringLiteral("1280"));
    // Each entry writes only its own side. The height keeps the 1080 seeded by init, and an
    // emptied height is stored as 0.
    QCOMPARE(store()->value(QStringLiteral("decodeMaxSize")).toSize(), QSize(1280, 1080));
    height->setText(QString());
    QCOMPARE(store()->value(QStringLiteral("decodeMaxSize")).toSize(), QSize(1280, 0));
    height->setText(QStringLiteral("720"));
    QCOMPARE(store()->value(QStringLiteral("decodeMaxSize")).toSize(), QSize(1280, 720));
    // Only digits are accepted.
    width->setFocus();
    width->selectAll();
    // The typed text replaces the selection, and the letter is refused, so only "12" is left.
    QTest::keyClicks(width, QStringLiteral("12a"));
    QCOMPARE(width->text(), QStringLiteral("12"));
    limit->setChecked(false);
    QVERIFY(!width->isEnabled());
    // Unchecking disables the entries again and stores false at once.
    QCOMPARE(store()->value(QStringLiteral("useDecoeMaxSize")).toBool(), false);
}

void TestTranscodePage::startRefusals_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("text");
    // Each row names a setup scenario and the text of the error box the start button must raise.
    QTest::newRow("empty output folder") << QStringLiteral("noFolder") << QStringLiteral("转码路径不允许为空");
    QTest::newRow("folder cannot be made") << QStringLiteral("blocked") << QStringLiteral("输出路径不存在");
    QTest::newRow("empty list") << QStringLiteral("noRows") << QStringLiteral("转码文件列表为空");
    QTest::newRow("every output exists") << QStringLiteral("allDone") << QStringLiteral("不存在需要转码的文件");
}

void TestTranscodePage::startRefusals()
{
    QFETCH(QString, scenario);
    QFETCH(QString, text);
    const QString a = clip(QStringLiteral("refuse/a.mp4"));

    DecodeOperatorWidget page;
    auto *folder = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_desDirPath"));
    if (scenario != QLatin1String("noRows"))
        page.addUrls({QUrl::fromLocalFile(a)});
    if (scenario == QLatin1String("noFolder")) {
        folder->clear();
    } else if (scenario == QLatin1String("blocked")) {
        // A plain file stands in the way, so a folder beneath it can't be made.
        const QString file = m_outDir + QStringLiteral("_file");
        QVERIFY(writeText(file, "x"));
        folder->setText(file + QStringLiteral("/sub"));
    } else if (scenario == QLatin1String("allDone")) {
        // The only listed file already has its output for the seeded options, so nothing is left
        // to do.
        QVERIFY(writeText(DecodeThread::outputFilePath(a, m_outDir, QString(), 0, 1, 0), "done"));
    }

    const QJsonObject countersBefore = LuRegisterLoginManager::instance()->transCodeStatistics();
    QSignalSpy begun(DecodeOperator::instance()->pool, &DecdeThreadPool::decodeBeginSignal);
    // Set up before the click, so the error box raised during the click is answered with Ok and
    // its title and text are kept.
    ModalAnswerer answer(ModalAnswerer::clickButton(QMessageBox::Ok));
    page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    QVERIFY(answer.answered());
    QCOMPARE(answer.modalTitle(), QStringLiteral("错误"));
    QCOMPARE(answer.modalText(), text);
    // Gives a start that might have been queued time to emit decodeBeginSignal before the spy is
    // counted.
    QTest::qWait(150);
    QCOMPARE(begun.count(), 0);
    QVERIFY(!DecodeOperator::instance()->pool->isRunning());
    // A refused start leaves the usage counters exactly as they were.
    QCOMPARE(LuRegisterLoginManager::instance()->transCodeStatistics(), countersBefore);
    if (scenario == QLatin1String("noRows"))
        QVERIFY(QFileInfo(m_outDir).isDir());   // the folder was made before the list was checked
}

void TestTranscodePage::batchRunsPendingFilesAndCounts()
{
    QStringList sources;
    // The durations run from 1.5 s for f1 to 3.5 s for f5, in steps of 0.5 s.
    for (int i = 1; i <= 5; ++i)
        sources << clip(QStringLiteral("five/f%1.mp4").arg(i), true, true, 1.0 + 0.5 * i);
    // The outputs of f2 and f4 exist already.
    QVERIFY(writeText(DecodeThread::outputFilePath(sources.at(1), m_outDir, QStringLiteral("five"), 0, 1, 0), "x"));
    QVERIFY(writeText(DecodeThread::outputFilePath(sources.at(3), m_outDir, QStringLiteral("five"), 0, 1, 0), "x"));

    DecodeOperatorWidget page;
    page.addUrls({QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/five"))});
    QCOMPARE(page.listedFiles().size(), 5);
    const QList<SrcFileData> pending = page.pendingFiles();
    QCOMPARE(pending.size(), 3);
    QCOMPARE(pending.at(0).strSrcFilePath, sources.at(0));
    QCOMPARE(pending.at(1).strSrcFilePath, sources.at(2));
    QCOMPARE(pending.at(2).strSrcFilePath, sources.at(4));

    const QJsonObject before = LuRegisterLoginManager::instance()->transCodeStatistics();
    DecdeThreadPool *pool = DecodeOperator::instance()->pool;
    QSignalSpy begun(pool, &DecdeThreadPool::decodeBeginSignal);
    QSignalSpy ended(pool, &DecdeThreadPool::decodeEndSignal);
    QSignalSpy started(pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();

    // The batch holds the three pending files with their probed durations.
    qint64 expectedTotal = 0;
    for (const SrcFileData &file : pending)
        expectedTotal += DecdeThreadPool::fileSeconds(file.strSrcFilePath);
    // The total is checked straight after click() returns, so the batch and its total must be set
    // up before any event runs.
    QCOMPARE(pool->totalSeconds(), expectedTotal);

    // Waits up to 60 s for the one end signal. Its first argument must be 0.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    QCOMPARE(begun.count(), 1);
    QCOMPARE(ended.first().first().toInt(), 0);
    QStringList startedFiles;
    for (const QList<QVariant> &args : qAsConst(started))
        startedFiles << args.at(1).toString();
    QCOMPARE(startedFiles, (QStringList{sources.at(0), sources.at(2), sources.at(4)}));

    QTreeWidget *list = fileList(page);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(4), QStringLiteral("转码成功"));
    QVERIFY(QFileInfo(DecodeThread::outputFilePath(sources.at(0), m_outDir, QStringLiteral("five"), 0, 1, 0))
                .size() > 100);

    // Usage counters: in memory and in "info.assist".
    const QJsonObject after = countersOnDisk();
    QCOMPARE(after, LuRegisterLoginManager::instance()->transCodeStatistics());
    // The file count rises by 3, one per encoded file, while the H.264 and AAC counters each rise
    // by 1 for the whole batch.
    QCOMPARE(after.value(QStringLiteral("TransFileNum")).toInt(),
             before.value(QStringLiteral("TransFileNum")).toInt() + 3);
    QCOMPARE(after.value(QStringLiteral("H.264")).toInt(), before.value(QStringLiteral("H.264")).toInt() + 1);
    QCOMPARE(after.value(QStringLiteral("AAC")).toInt(), before.value(QStringLiteral("AAC")).toInt() + 1);
    // The counter must be saved as a JSON number, not as a string.
    QVERIFY(after.value(QStringLiteral("TransFileNum")).isDouble());

    // A second start finds nothing left to do.
    ModalAnswerer answer(ModalAnswerer::clickButton(QMessageBox::Ok));
    page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    // Every output now exists, so a second start is refused.
    QCOMPARE(answer.modalText(), QStringLiteral("不存在需要转码的文件"));
}

void TestTranscodePage::copyCountsTwice()
{
    const QString a = clip(QStringLiteral("copy/a.mp4"));
    // A non-numeric stored value counts as 0.
    QJsonObject seeded = LuRegisterLoginManager::instance()->transCodeStatistics();
    seeded.insert(QStringLiteral("COPY"), QStringLiteral("many"));
    // Seeded through the manager so both its memory and the page see the non-numeric COPY value.
    LuRegisterLoginManager::instance()->setTransCodeStatistics(seeded);
    const int files = seeded.value(QStringLiteral("TransFileNum")).toInt();

    DecodeOperatorWidget page;
    // Row 3 is copy in both the video and audio lists.
    combo(page, "comboBox_videoDecodeMode")->setCurrentIndex(3);
    combo(page, "comboBox_audioDecodeMode")->setCurrentIndex(3);
    page.addUrls({QUrl::fromLocalFile(a)});
    QSignalSpy ended(DecodeOperator::instance()->pool, &DecdeThreadPool::decodeEndSignal);
    page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QCOMPARE(ended.first().first().toInt(), 0);

    const QJsonObject after = countersOnDisk();
    // From 0 for "many", one batch with both streams copied adds one per stream: 0 + 1 + 1 = 2.
    // The file count rises by only 1.
    QCOMPARE(after.value(QStringLiteral("COPY")).toDouble(), 2.0);
    QCOMPARE(after.value(QStringLiteral("TransFileNum")).toInt(), files + 1);
    QCOMPARE(fileList(page)->topLevelItem(0)->text(4), QStringLiteral("转码成功"));
}

void TestTranscodePage::collidingOutputsQueuedOnce()
{
    const QString mp4 = clip(QStringLiteral("clash/clip.mp4"));
    const QString mov = clip(QStringLiteral("clash/clip.mov"));
    const QString other = clip(QStringLiteral("clash/other.mp4"));
    DecodeOperatorWidget page;
    // clip.mp4 and clip.mov map to one output name, as checked at 962. All three files are still
    // listed, so the clash is found only at start.
    page.addUrls({QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/clash"))});
    QCOMPARE(page.listedFiles().size(), 3);
    const int files = LuRegisterLoginManager::instance()->transCodeStatistics()
                          .value(QStringLiteral("TransFileNum")).toInt();

    DecdeThreadPool *pool = DecodeOperator::instance()->pool;
    QSignalSpy started(pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy ended(pool, &DecdeThreadPool::decodeEndSignal);
    // The clash raises a notice box during the click. The answerer closes it, and the batch then
    // goes ahead.
    ModalAnswerer answer(ModalAnswerer::clickButton(QMessageBox::Ok));
    page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    QVERIFY(answer.answered());
    QCOMPARE(answer.modalTitle(), QStringLiteral("提示"));
    // The folder lists clip.mov before clip.mp4: the first one is kept.
    QCOMPARE(page.listedFiles().first().strSrcFilePath, mov);
    // The notice names only the dropped clip.mp4.
    QVERIFY(answer.modalText().contains(mp4));
    QVERIFY(!answer.modalText().contains(mov));
    QVERIFY(!answer.modalText().contains(other));

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QCOMPARE(ended.first().first().toInt(), 0);
    // Only clip.mov and other.mp4 are queued, and the file count rises by 2.
    QCOMPARE(started.count(), 2);
    QCOMPARE(countersOnDisk().value(QStringLiteral("TransFileNum")).toInt(), files + 2);
    // The one output is whole: it probes with the source's duration.
    const QString output = DecodeThread::outputFilePath(mov, m_outDir, QStringLiteral("clash"), 0, 1, 0);
    QCOMPARE(output, DecodeThread::outputFilePath(mp4, m_outDir, QStringLiteral("clash"), 0, 1, 0));
    // Both durations are cut to 500 ms buckets and must share one. For example, 1000 ms and 1040
    // ms both give 2, while an output cut short would give a smaller bucket.
    QCOMPARE(MediaFileMetaProbe::instance()->durationMs(output) / 500,
             MediaFileMetaProbe::instance()->durationMs(mov) / 500);
}

// QApplication is passed because these tests build widgets, menus and message boxes.
LUMARET_MEDIA_TEST_MAIN(QApplication, TestTranscodePage)
#include "tst_transcodepage.moc"
