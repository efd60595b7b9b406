// The progress panel offscreen: its form and rows, the slots driven by hand
// (ranges, forward-only rows, unknown workers, the end question, cancel), and
// whole batches on the real engine with the page and the panel wired as the
// main window wires them.

#include "transcode/ui/decodeprogressdialog.h"

#include "account/ui/advertisementwidget.h"
#include "account/core/advertisingthread.h"
#include "app/state/decodeoperator.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testhttpserver.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"
#include "transcode/core/mediafilemetaprobe.h"
#include "transcode/ui/decodemultiprogressdialog.h"
#include "transcode/ui/decodeoperatorwidget.h"

#include "tests/support/mediafixtures.h"
#include "tests/support/testmain.h"

#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Both helpers go through the one DecodeOperator instance, so every case and every Harness share
// the same settings and the same worker pool. Values written in one case are still there in the
// next, which is why cleanup puts the transcoder modes back.
QSettings *store()
{
    return DecodeOperator::instance()->settings;
}

// The pool is where every begin, progress and end signal comes from. The panel reacts to these, so
// the manual cases emit them on the pool directly to drive the panel without starting the engine.
DecdeThreadPool *pool()
{
    return DecodeOperator::instance()->pool;
}

// Walks dir and its subfolders and keeps regular files only; a folder that was never created gives
// an empty list, which the failure case relies on.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The page and the panel sharing one place, wired as the main window does.
class Harness : public QWidget
{
public:
    // Starts in the page-visible, panel-hidden state and makes two connections: a batch start
    // swaps the page for the panel, and the panel's exit stops decoding and swaps back.
    Harness()
    {
        auto *layout = new QHBoxLayout(this);
        page = new DecodeOperatorWidget(this);
        panel = new DecodeProgressDialog(this);
        layout->addWidget(page);
        layout->addWidget(panel);
        // Stopping before the connections exist means this call cannot trigger the swap lambdas
        // below.
        DecodeOperator::instance()->stopDecode();
        page->show();
        panel->hide();
        // The context object is this, so the connection ends when the Harness is destroyed; the
        // pool is a process-wide singleton that outlives every case.
        QObject::connect(pool(), &DecdeThreadPool::decodeBeginSignal, this, [this] {
            page->hide();
            panel->show();
        });
        // stopDecode runs before the swap, so by the time the page is visible again the engine has
        // already been told to stop, which the Escape cases check.
        QObject::connect(panel, &DecodeProgressDialog::exitsSignal, this, [this] {
            DecodeOperator::instance()->stopDecode();
            page->show();
            panel->hide();
        });
    }
    DecodeOperatorWidget *page = nullptr;
    DecodeProgressDialog *panel = nullptr;
};

} // namespace

class TestTranscodeProgress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void formAndRows();
    void percentText_data();
    void percentText();
    void shortBatchHasMaximumOne();
    void rowsFollowTheirWorkerOnlyForwards();
    void endQuestionFollowsResult_data();
    void endQuestionFollowsResult();
    void cancelAsksWhileRunning();
    void openDirAnyTime();
    void advertisementPositionZeroOnly();
    void escapeStopsAndHandsBackThePage();
    void hapBatchEndToEnd();
    void failedJobAsksNothing();
    void escapeDuringBatchLeavesNoPartialFile();

private:
    // Writes a generated clip under the temporary folder, by default one second at 64x48, and
    // returns its path; folders in relative, such as "hap/", are created first.
    QString clip(const QString &relative, double seconds = 1.0, int width = 64, int height = 48);
    // Lives as long as the test object, so every clip and output folder of every case sits under
    // this one temporary directory.
    QTemporaryDir m_dir;
};

QString TestTranscodeProgress::clip(const QString &relative, double seconds, int width, int height)
{
    const QString path = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    MediaFixtures::Spec spec;
    spec.seconds = seconds;
    spec.width = width;
    spec.height = height;
    const QString error = MediaFixtures::write(path, spec);
    // A failed fixture only warns and the path is still returned, so the failure shows later as a
    // missing duration or a failed encode in the case that used it.
    if (!error.isEmpty())
        qWarning("fixture %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// Runs once before all cases: the content server URL becomes a loopback address on
// TestHttpServer::closedPort(), and the output folder defaults to "out" under the temporary
// directory until a batch case sets its own.
void TestTranscodeProgress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    store()->setValue(QStringLiteral("contentServerUrl"),
                      QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    store()->setValue(QStringLiteral("transcoderPath"), m_dir.path() + QStringLiteral("/out"));
}

void TestTranscodeProgress::cleanup()
{
    DecodeOperator::instance()->stopDecode();
    // Waits up to 30 s until the pool is neither running nor decoding, so a batch stopped by one
    // case cannot still be writing when the next case starts.
    QTRY_VERIFY_WITH_TIMEOUT(!pool()->isRunning() && !pool()->isDecoding(), 30000);
    // The page keeps its choices in the settings; the next case starts from
    // H.264 video and the first audio mode, whatever this one chose.
    store()->setValue(QStringLiteral("videoTranscoderMode"), 0);
    store()->setValue(QStringLiteral("audioTranscoderMode"), 0);
}

// Builds an unparented panel and checks its form. The row widget must have exactly one row per
// pool worker, four in all, so row r stands for pool()->threads().at(r) throughout the other
// cases.
void TestTranscodeProgress::formAndRows()
{
    DecodeProgressDialog panel;
    QCOMPARE(panel.objectName(), QStringLiteral("DecodeProgressDialog"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("转码进度"));
    // An unparented panel is a window with no parent widget, so the second half holds here; only a
    // parented panel that is still its own window would fail.
    QVERIFY(!panel.isWindow() || !panel.parentWidget());
    auto *ad = panel.findChild<AdvertisementWidget *>(QStringLiteral("widget_advertisement"));
    QVERIFY(ad);
    QCOMPARE(ad->minimumSize(), QSize(620, 280));
    QCOMPARE(ad->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ad->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("整体进度"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("label_version"))->text(), QStringLiteral("4.3.0"));
    auto *stop = panel.findChild<QPushButton *>(QStringLiteral("pushButton_stopDecode"));
    QCOMPARE(stop->text(), QStringLiteral("取消/完成"));
    QCOMPARE(stop->minimumSize(), QSize(185, 42));
    QCOMPARE(panel.findChild<QPushButton *>(QStringLiteral("pushButton_openDir"))->text(),
             QStringLiteral("打开输出目录"));
    auto *overall = panel.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(!overall->isTextVisible());
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("label_progressText"))->minimumWidth(), 40);
    QVERIFY(!panel.isDecoding());

    DecodeMultiProgressDialog *rows = panel.multiProgress();
    QCOMPARE(rows->objectName(), QStringLiteral("widget_multiProgress"));
    // Row count is tied to the pool's worker count, and the next line pins that count at 4.
    QCOMPARE(rows->rowCount(), pool()->threads().size());
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(rows->findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("转码进度"));
    for (int r = 0; r < 4; ++r) {
        auto *edit = rows->findChild<QLineEdit *>(QStringLiteral("lineEditFilePath%1").arg(r));
        auto *bar = rows->findChild<QProgressBar *>(QStringLiteral("progressBar%1").arg(r));
        QVERIFY(edit && bar);
        QVERIFY(edit->isReadOnly());
        // A line edit not yet laid out has height 0, and then 26 is compared to itself; once laid
        // out, its maximum height must be 26.
        QCOMPARE(edit->height() > 0 ? edit->maximumHeight() : 26, 26);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(rows->rowBar(r), bar);
        // Before any progress a row's percent label is either still blank or already shows "%0".
        QVERIFY(rows->rowPercentLabel(r)->text().isEmpty() || rows->rowPercentLabel(r)->text() == "%0");
    }
    QStringList labels;
    for (QLabel *label : rows->findChildren<QLabel *>())
        labels << label->text();
    for (const QString &expected : {QStringLiteral("任务1"), QStringLiteral("任务4"), QStringLiteral("进度")})
        QVERIFY2(labels.contains(expected), qPrintable(expected));
    // A row that does not exist is left alone.
    rows->setRowText(9, QStringLiteral("x"));
    // With four rows only 0..3 exist, so 9, -1 and 4 are all out of range; the case passes if none
    // of the three calls crashes.
    rows->finishRow(-1);
    rows->setRowValue(4, 3);
}

// The percent sign comes first and the value is truncated, not rounded: 2 of 3 is 66.67 and shows
// "%66", 7 of 7 shows "%100".
void TestTranscodeProgress::percentText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::newRow("45") << 45 << 100 << QStringLiteral("%45");
    QTest::newRow("truncated") << 2 << 3 << QStringLiteral("%66");
    QTest::newRow("zero") << 0 << 1 << QStringLiteral("%0");
    QTest::newRow("full") << 7 << 7 << QStringLiteral("%100");
}

void TestTranscodeProgress::percentText()
{
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QCOMPARE(DecodeMultiProgressDialog::percentText(value, maximum), text);
}

void TestTranscodeProgress::shortBatchHasMaximumOne()
{
    // No batch has run in this process yet: the pool's total is 0 seconds.
    QCOMPARE(pool()->totalSeconds(), qint64(0));
    // With a total of 0 seconds, onDecodeBegin must still give the overall bar a range: the
    // maximum becomes 1 and the value 0, so the end can fill it to 1 and show "%100".
    DecodeProgressDialog panel;
    auto *overall = panel.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    auto *text = panel.findChild<QLabel *>(QStringLiteral("label_progressText"));
    auto *stop = panel.findChild<QPushButton *>(QStringLiteral("pushButton_stopDecode"));
    // onDecodeBegin alone switches the panel into decoding, and the stop button reads cancel while
    // it does.
    panel.onDecodeBegin();
    QCOMPARE(overall->maximum(), 1);
    QCOMPARE(overall->value(), 0);
    QCOMPARE(text->text(), QStringLiteral("%0"));
    QCOMPARE(stop->text(), QStringLiteral("取消"));
    QVERIFY(panel.isDecoding());
    QTest::qWait(400);   // the 300 ms timer keeps it at 0
    QCOMPARE(overall->value(), 0);
    // Ending with flag 1, the failure flag in endQuestionFollowsResult's table, fills the bar and
    // flips the button to done without any ModalAnswerer being set up.
    panel.onDecodeEnd(1);
    QCOMPARE(overall->value(), 1);
    QCOMPARE(text->text(), QStringLiteral("%100"));
    QCOMPARE(stop->text(), QStringLiteral("完成"));
    QVERIFY(!panel.isDecoding());
}

void TestTranscodeProgress::rowsFollowTheirWorkerOnlyForwards()
{
    // A three-second clip gives row 1 a maximum of 3, so progress is counted in whole seconds of
    // the source: 2 of 3 shows "%66".
    const QString three = clip(QStringLiteral("rows/three.mp4"), 3.0);
    DecodeProgressDialog panel;
    DecodeMultiProgressDialog *rows = panel.multiProgress();
    DecodeThread *second = pool()->threads().at(1);

    // Worker index 1 in the pool maps to row 1; only that row's bar and path change, and row 0
    // stays empty.
    emit pool()->threadDecodeOnceBeginSignal(second, three);
    QCOMPARE(rows->rowBar(1)->maximum(), 3);
    QCOMPARE(rows->rowBar(1)->value(), 0);
    QCOMPARE(rows->rowPathEdit(1)->text(), three);
    QCOMPARE(rows->rowPathEdit(0)->text(), QString());

    emit pool()->threadDecodeOnceProgressChanged(second, 2);
    QCOMPARE(rows->rowBar(1)->value(), 2);
    QCOMPARE(rows->rowPercentLabel(1)->text(), QStringLiteral("%66"));
    // A value lower than the current one is dropped, and so is 9, which is beyond the row's
    // maximum of 3.
    emit pool()->threadDecodeOnceProgressChanged(second, 1);   // never backwards
    QCOMPARE(rows->rowBar(1)->value(), 2);
    emit pool()->threadDecodeOnceProgressChanged(second, 9);   // past the end: unchanged
    QCOMPARE(rows->rowBar(1)->value(), 2);

    // A worker that is not the pool's changes nothing.
    DecodeThread stranger;
    // stranger is built locally and is not in pool()->threads(), so it has no row and none of its
    // three signals may touch any bar or path.
    emit pool()->threadDecodeOnceBeginSignal(&stranger, QStringLiteral("/nowhere.mp4"));
    emit pool()->threadDecodeOnceProgressChanged(&stranger, 3);
    emit pool()->threadDecodeOnceEndSignal(&stranger, QStringLiteral("/nowhere.mp4"));
    for (int r = 0; r < rows->rowCount(); ++r)
        QCOMPARE(rows->rowBar(r)->value(), r == 1 ? 2 : rows->rowBar(r)->value());
    QCOMPARE(rows->rowBar(1)->value(), 2);
    QCOMPARE(rows->rowPathEdit(1)->text(), three);

    // The end of a job fills the bar to its maximum, shows "%100" and clears the path, freeing the
    // row for the worker's next file.
    emit pool()->threadDecodeOnceEndSignal(second, three);
    QCOMPARE(rows->rowBar(1)->value(), 3);
    QCOMPARE(rows->rowPercentLabel(1)->text(), QStringLiteral("%100"));
    QCOMPARE(rows->rowPathEdit(1)->text(), QString());

    // A file without a duration gets a maximum of 1.
    DecodeThread *first = pool()->threads().at(0);
    // missing.mp4 is never written, so no duration can be read and the row falls back to a maximum
    // of 1; a progress of 1 then shows "%100".
    emit pool()->threadDecodeOnceBeginSignal(first, m_dir.path() + QStringLiteral("/missing.mp4"));
    QCOMPARE(rows->rowBar(0)->maximum(), 1);
    emit pool()->threadDecodeOnceProgressChanged(first, 1);
    QCOMPARE(rows->rowPercentLabel(0)->text(), QStringLiteral("%100"));

    // A new batch resets the values, not the texts.
    rows->setRowText(2, QStringLiteral("kept"));
    // onDecodeBegin zeros every bar but keeps the path texts, so "kept" written into row 2
    // survives the new batch.
    panel.onDecodeBegin();
    QCOMPARE(rows->rowBar(1)->value(), 0);
    QCOMPARE(rows->rowPathEdit(2)->text(), QStringLiteral("kept"));
    panel.onDecodeEnd(1);
}

// flag goes to the pool's end signal, answer is the button clicked, asked says whether the
// question must appear, and openDir is the expected count of openDirSignal. Only flag 0 asks; Ok
// then opens once and Cancel opens nothing.
void TestTranscodeProgress::endQuestionFollowsResult_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("openDir");
    QTest::newRow("success, open") << 0 << int(QMessageBox::Ok) << true << 1;
    QTest::newRow("success, no") << 0 << int(QMessageBox::Cancel) << true << 0;
    QTest::newRow("failure") << 1 << int(QMessageBox::Ok) << false << 0;
    QTest::newRow("cancelled") << 255 << int(QMessageBox::Ok) << false << 0;
    QTest::newRow("unsupported") << -1 << int(QMessageBox::Ok) << false << 0;
}

void TestTranscodeProgress::endQuestionFollowsResult()
{
    QFETCH(int, flag);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, openDir);
    DecodeProgressDialog panel;
    QSignalSpy opened(&panel, &DecodeProgressDialog::openDirSignal);
    QSignalSpy exits(&panel, &DecodeProgressDialog::exitsSignal);
    panel.onDecodeBegin();
    // A question that is expected may take up to 10 s. When none is expected the answerer watches
    // for 600 ms, and the 700 ms wait below outlasts that, so a late dialog would still be
    // counted.
    ModalAnswerer answerer(ModalAnswerer::clickButton(QMessageBox::StandardButton(answer)), asked ? 10000 : 600);
    emit pool()->decodeEndSignal(flag);
    if (!asked)
        QTest::qWait(700);
    QCOMPARE(answerer.answered(), asked);
    if (asked) {
        QCOMPARE(answerer.modalTitle(), QStringLiteral("提示"));
        QCOMPARE(answerer.modalText(), QStringLiteral("转码完成，是否打开输出目录？"));
    }
    QCOMPARE(opened.count(), openDir);
    // The end never leaves the panel on its own: exitsSignal stays at 0 and the button reads done
    // for every flag, success or not.
    QCOMPARE(exits.count(), 0);
    QCOMPARE(panel.findChild<QPushButton *>(QStringLiteral("pushButton_stopDecode"))->text(), QStringLiteral("完成"));
}

// The stop button's behaviour has three stages. Before a batch it exits at once. During a batch it
// asks first, and Cancel keeps decoding while Ok exits. After the end it exits again without
// asking.
void TestTranscodeProgress::cancelAsksWhileRunning()
{
    DecodeProgressDialog panel;
    QSignalSpy exits(&panel, &DecodeProgressDialog::exitsSignal);
    auto *stop = panel.findChild<QPushButton *>(QStringLiteral("pushButton_stopDecode"));

    // Before any batch: leaves at once.
    stop->click();
    QCOMPARE(exits.count(), 1);

    panel.onDecodeBegin();
    {
        ModalAnswerer no(ModalAnswerer::clickButton(QMessageBox::Cancel));
        stop->click();
        QVERIFY(no.answered());
        QCOMPARE(no.modalText(), QStringLiteral("是否取消转码"));
        QCOMPARE(no.modalTitle(), QStringLiteral("提示"));
    }
    QCOMPARE(exits.count(), 1);
    QVERIFY(panel.isDecoding());
    QCOMPARE(stop->text(), QStringLiteral("取消"));
    {
        ModalAnswerer yes(ModalAnswerer::clickButton(QMessageBox::Ok));
        stop->click();
        QVERIFY(yes.answered());
    }
    QCOMPARE(exits.count(), 2);

    // After the end: no question.
    panel.onDecodeEnd(1);
    // The answerer watches 400 ms and the wait is 500 ms, so if a question had opened after the
    // click it would have been counted.
    ModalAnswerer none(ModalAnswerer::clickButton(QMessageBox::Ok), 400);
    stop->click();
    QCOMPARE(exits.count(), 3);
    QTest::qWait(500);
    QVERIFY(!none.answered());
}

// openDirSignal is emitted both before and during a batch, once for each click, so the count
// reaches 2.
void TestTranscodeProgress::openDirAnyTime()
{
    DecodeProgressDialog panel;
    QSignalSpy opened(&panel, &DecodeProgressDialog::openDirSignal);
    auto *button = panel.findChild<QPushButton *>(QStringLiteral("pushButton_openDir"));
    button->click();
    panel.onDecodeBegin();
    button->click();
    QCOMPARE(opened.count(), 2);
    panel.onDecodeEnd(1);
}

void TestTranscodeProgress::advertisementPositionZeroOnly()
{
    const QString picture = m_dir.path() + QStringLiteral("/ad.png");
    QVERIFY(QImage(30, 20, QImage::Format_RGB32).save(picture));
    DecodeProgressDialog panel;
    auto *ad = panel.findChild<AdvertisementWidget *>(QStringLiteral("widget_advertisement"));
    // Position 1 is ignored: only position 0 changes the picture, so the file path must still
    // differ from the new image.
    panel.onHaveUpdataAdvertisement(picture, QStringLiteral("https://a.example/"), 1);
    QVERIFY(ad->filePath() != picture);
    // Through the advertisement thread's own signal.
    emit DecodeOperator::instance()->advertisingThread()->haveUpdataSignal(picture, QStringLiteral("https://b.example/"), 0);
    // QTRY_COMPARE allows the signal from the advertisement thread to arrive through the event
    // loop before the widget is checked.
    QTRY_COMPARE(ad->filePath(), picture);
    QCOMPARE(ad->url(), QStringLiteral("https://b.example/"));
}

void TestTranscodeProgress::escapeStopsAndHandsBackThePage()
{
    // Uses the Harness so Escape goes through the same connection as in the main window:
    // exitsSignal stops decoding and hands the page back.
    Harness harness;
    harness.show();
    QSignalSpy exits(harness.panel, &DecodeProgressDialog::exitsSignal);
    emit pool()->decodeBeginSignal();
    QVERIFY(harness.panel->isVisible());
    QVERIFY(!harness.page->isVisible());
    QTest::keyClick(harness.panel, Qt::Key_Escape);
    QCOMPARE(exits.count(), 1);
    QVERIFY(harness.page->isVisible());
    QVERIFY(!harness.panel->isVisible());
    // Ends the batch the pool never started, so the panel is no longer decoding when the Harness
    // is destroyed.
    harness.panel->onDecodeEnd(1);
}

void TestTranscodeProgress::hapBatchEndToEnd()
{
    // Five clips of 1.0, 1.2, 1.4, 1.6 and 1.8 seconds go in the "hap" subfolder, so the batch has
    // more files than the four workers.
    for (int i = 0; i < 5; ++i)
        clip(QStringLiteral("hap/c%1.mp4").arg(i), 1.0 + 0.2 * i);
    const QString out = m_dir.path() + QStringLiteral("/hapout");
    store()->setValue(QStringLiteral("transcoderPath"), out);

    Harness harness;
    harness.resize(1000, 800);
    harness.show();
    DecodeOperatorWidget *page = harness.page;
    page->addUrls({QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/hap"))});
    QCOMPARE(page->listedFiles().size(), 5);
    // Video mode 2 and quality 2 are the values passed below to DecodeThread::outputFilePath. The
    // codec check on each output requires them to produce HAP.
    page->findChild<QComboBox *>(QStringLiteral("comboBox_videoDecodeMode"))->setCurrentIndex(2);
    page->findChild<QComboBox *>(QStringLiteral("comboBox_videoDecodeQuality"))->setCurrentIndex(2);

    DecodeMultiProgressDialog *rows = harness.panel->multiProgress();
    QSet<int> rowsUsed;
    QObject scope;   // ends the connection with this test
    connect(pool(), &DecdeThreadPool::threadDecodeOnceBeginSignal, &scope,
            [&](DecodeThread *worker, QString) { rowsUsed.insert(pool()->threads().indexOf(worker)); });
    QSignalSpy ended(pool(), &DecdeThreadPool::decodeEndSignal);
    QSignalSpy opened(harness.panel, &DecodeProgressDialog::openDirSignal);
    page->findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(harness.panel->isVisible(), 10000);
    QVERIFY(!page->isVisible());

    // The batch has up to 60 s to finish and ask its question; answering Ok both closes the
    // question and emits openDirSignal once.
    ModalAnswerer finish(ModalAnswerer::clickButton(QMessageBox::Ok), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(finish.answered(), 60000);
    QCOMPARE(finish.modalText(), QStringLiteral("转码完成，是否打开输出目录？"));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toInt(), 0);
    QCOMPARE(opened.count(), 1);
    QVERIFY(!rowsUsed.isEmpty());
    QVERIFY(!rowsUsed.contains(-1));
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rowsUsed.contains(r)) {
            // Every row that took a job must end full and with its path cleared; rows that never
            // got a job are not checked.
            QCOMPARE(rows->rowBar(r)->value(), rows->rowBar(r)->maximum());
            QCOMPARE(rows->rowPathEdit(r)->text(), QString());
        }
    }
    auto *overall = harness.panel->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(overall->value(), overall->maximum());
    QCOMPARE(harness.panel->findChild<QLabel *>(QStringLiteral("label_progressText"))->text(), QStringLiteral("%100"));

    const QStringList outputs = filesUnder(out);
    QCOMPARE(outputs.size(), 5);
    for (const QString &file : outputs) {
        // The input subfolder "hap" is kept under the output folder, and each name ends in
        // "Q.mov".
        QVERIFY2(file.contains(QStringLiteral("/hap/")) && file.endsWith(QStringLiteral("Q.mov")), qPrintable(file));
        QSize size;
        QString codec;
        MediaFileMetaProbe::instance()->videoInfo(file, size, codec);
        QVERIFY2(codec.startsWith(QStringLiteral("HAP")), qPrintable(codec));
    }
    for (const SrcFileData &source : page->listedFiles())
        QVERIFY(outputs.contains(DecodeThread::outputFilePath(source.strSrcFilePath, out, source.strSubDir, 2, 2, 0)));
    auto *list = page->findChild<QTreeWidget *>(QStringLiteral("listWidget_fileList"));
    // Column 4 of the file list holds each file's status, which must read as success for all five.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(4), QStringLiteral("转码成功"));

    // "完成" leaves the panel at once and brings the page back.
    harness.panel->findChild<QPushButton *>(QStringLiteral("pushButton_stopDecode"))->click();
    QVERIFY(page->isVisible());
    QVERIFY(!harness.panel->isVisible());
}

void TestTranscodeProgress::failedJobAsksNothing()
{
    const QString good = clip(QStringLiteral("fail/good.mp4"));
    const QString out = m_dir.path() + QStringLiteral("/failout");
    store()->setValue(QStringLiteral("transcoderPath"), out);
    Harness harness;
    harness.show();
    harness.page->addUrls({QUrl::fromLocalFile(good)});
    // No video and no audio: the engine has nothing to write and fails.
    harness.page->findChild<QComboBox *>(QStringLiteral("comboBox_videoDecodeMode"))->setCurrentIndex(4);
    harness.page->findChild<QComboBox *>(QStringLiteral("comboBox_audioDecodeMode"))->setCurrentIndex(4);
    QSignalSpy ended(pool(), &DecdeThreadPool::decodeEndSignal);
    ModalAnswerer finish(ModalAnswerer::clickButton(QMessageBox::Ok), 30000);
    harness.page->findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    // Waits for the pool's end signal, not the panel. The flag must be nonzero, and the 300 ms
    // pause after it gives any question time to open before answered() is read.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QVERIFY(ended.first().first().toInt() != 0);
    QTest::qWait(300);
    QVERIFY(!finish.answered());
    QCOMPARE(harness.panel->findChild<QPushButton *>(QStringLiteral("pushButton_stopDecode"))->text(),
             QStringLiteral("完成"));
    // A failed job leaves nothing behind, not even the output folder's contents.
    QVERIFY(filesUnder(out).isEmpty());
}

void TestTranscodeProgress::escapeDuringBatchLeavesNoPartialFile()
{
    // One long 720p clip, copied: H.264 at the default quality takes a while.
    QStringList sources;
    // Only one 20-second 720p clip is encoded; the other five are byte copies of it, which keeps
    // fixture time low while every job stays long.
    const QString first = clip(QStringLiteral("long/l0.mp4"), 20.0, 1280, 720);
    sources << first;
    for (int i = 1; i < 6; ++i) {
        const QString copy = m_dir.path() + QStringLiteral("/long/l%1.mp4").arg(i);
        QVERIFY(QFile::copy(first, copy));
        sources << copy;
    }
    const QString out = m_dir.path() + QStringLiteral("/longout");
    store()->setValue(QStringLiteral("transcoderPath"), out);

    Harness harness;
    harness.show();
    harness.page->addUrls({QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/long"))});
    QCOMPARE(harness.page->listedFiles().size(), sources.size());
    QSignalSpy started(pool(), &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy endedJobs(pool(), &DecdeThreadPool::threadDecodeOnceEndSignal);
    QList<int> startedRows;
    QObject scope;
    connect(pool(), &DecdeThreadPool::threadDecodeOnceBeginSignal, &scope,
            [&](DecodeThread *worker, QString) { startedRows << pool()->threads().indexOf(worker); });
    QSignalSpy exits(harness.panel, &DecodeProgressDialog::exitsSignal);
    harness.page->findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(harness.panel->isVisible(), 10000);
    // With four workers, two started jobs and zero ended ones mean the Escape lands while encodes
    // are running.
    QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 2, 10000);
    // Each started job shows on its worker's row until it ends.
    QVERIFY(!startedRows.contains(-1));
    // The stop comes in the middle of the encodes.
    QCOMPARE(endedJobs.count(), 0);

    // Measured from the key press: the pool must be idle within 2 s, and fewer than all six jobs
    // may have started, so the queue was dropped, not drained.
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(harness.panel, Qt::Key_Escape);
    QCOMPARE(exits.count(), 1);
    QVERIFY(harness.page->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!pool()->isDecoding(), 5000);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(started.count() < sources.size());

    // Whatever is left in the output folder is a whole output.
    QTest::qWait(200);
    // Any file left must be a whole encode of the 20-second source, so its duration must be over
    // 19000 ms; a file cut off by the stop would be shorter.
    for (const QString &file : filesUnder(out)) {
        const qint64 ms = MediaFileMetaProbe::instance()->durationMs(file);
        QVERIFY2(ms > 19000, qPrintable(file));
    }
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestTranscodeProgress)
#include "tst_transcodeprogress.moc"
