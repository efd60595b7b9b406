/*
 * Exercises the main window directly: what its construction starts and loads, its tabs and size,
 * the title's tie to the login state, the swap between the transcode page and the progress panel,
 * the close question with the stored geometry, maximising, and the skin switch between the
 * standard frame and the window's own title bar. All tests share one DecodeOperator instance and
 * its settings; several write a setting before building a window because the constructor reads it.
 * Modal boxes are answered by ModalAnswerer objects made before the call that opens the box.
 */
#include "app/shell/decodetool.h"
#include "ui_decodetool.h"

#include "app/shell/appmain.h"
#include "app/state/decodeoperator.h"
#include "midi/core/midiservice.h"
#include "macro/core/lutelnetmanager.h"
#include "tests/support/loadedlibraries.h"
#include "tests/support/modalanswerer.h"
#include "src/lumaretresources.h"
#include "transcode/ui/decodeoperatorwidget.h"
#include "transcode/ui/decodeprogressdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

// Records the URLs the window asks the desktop to open, so nothing is launched.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every URL received, in arrival order.
    QList<QUrl> urls;
public slots:
    // Called by QDesktopServices::openUrl through the handler registered for a scheme, in place of
    // the desktop.
    void openUrl(const QUrl &url) { urls << url; }
};

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    static QStringList tabTitles(QTabWidget *tabs)
    {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }

private slots:
    void initTestCase()
    {
        lumaretInitResources();
        // Creates the shared state once, before any window, so its settings object exists for
        // every test.
        DecodeOperator::instance();
    }

    void styleSheetsJoinInNameOrderIgnoringCase()
    {
        QString expected;
        // Name order with case ignored: "MacroCode" comes before "MRMSystem" because 'a' sorts
        // before 'r', while a case-sensitive order would put 'R' first.
        for (const char *name : {"MacroCode", "MRMSystem", "RegisterLogin", "Star"}) {
            QFile file(QStringLiteral(":/src/qss/%1.qss").arg(QLatin1String(name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            const QString text = QString::fromUtf8(file.readAll());
            // An empty file would let the comparison pass without showing that any sheet was read.
            QVERIFY(!text.isEmpty());
            expected += text;
        }
        QCOMPARE(joinedStyleSheet(), expected);
    }

    void constructionStartsServicesAndShowsTwelveTabs()
    {
        DecodeOperator::instance()->settings->setValue("dialogSize", QSize(800, 600));
        DecodeTool window;
        QVERIFY(window.isVisible());
        // Construction registers this window with the MIDI service as the object it notifies.
        QCOMPARE(MIDIService::instance()->notificationWindow(), static_cast<QObject *>(&window));
        QVERIFY(LuTelnetManager::instance()->isInitialised());
        // The web engine comes with the macro page's sharing view, when that
        // is first shown; the window loads none of it, nor sets up its GL.
        QVERIFY(!isLibraryLoaded("libQt5WebEngine"));
        // No global share context means nothing has set up shared OpenGL yet.
        QVERIFY(!QOpenGLContext::globalShareContext());
#ifdef LUMARET_LAZY_MEDIA_LIBS
        // Nor the media libraries: they come with the first transcode, probe
        // or thumbnail.
        for (const char *library : {"libavformat", "libavcodec", "libavfilter", "libavdevice", "libswscale", "libvips"})
            QVERIFY2(!isLibraryLoaded(library), library);
#endif

        QTabWidget *tabs = window.form()->tabWidget;
        QCOMPARE(tabTitles(tabs), QStringList({"转码优化", "测试图", "网络测试", "LED屏计算", "开窗计算", "投影融合",
                                               "EDID指南", "安全防护", "功率电源线计算", "宏编辑", "媒资管理", "关于/登录"}));
        QCOMPARE(tabs->currentIndex(), 0);
        // 1280 x 768, or the free screen area where that is smaller (the
        // offscreen screen is 800 x 600), but never below the least size.
        QCOMPARE(window.size(), QSize(1280, 768)
                                    .boundedTo(window.screen()->availableGeometry().size())
                                    .expandedTo(window.minimumSizeHint()));
        // The size hint stays 1280 x 768 even where the actual size was clipped to the screen.
        QCOMPARE(window.sizeHint(), QSize(1280, 768));

        // Pages taken off the bar stay alive.
        for (QWidget *page : {static_cast<QWidget *>(window.form()->widgetMIDI), static_cast<QWidget *>(window.form()->widget_9),
                              static_cast<QWidget *>(window.form()->frame), static_cast<QWidget *>(window.form()->widget_8),
                              static_cast<QWidget *>(window.form()->frame_2)}) {
            QVERIFY(page);
            // Their parents are not pages of the tab widget, so indexOf gives -1 while the page
            // objects themselves still exist.
            QCOMPARE(tabs->indexOf(page->parentWidget()), -1);
        }
        QCOMPARE(window.form()->frame_powerCordCalculation->frameShape(), QFrame::StyledPanel);

        // Standard frame: the own title bar is hidden.
        QVERIFY(window.form()->frame_titile->isHidden());
        QVERIFY(window.findChild<QWidget *>("toolButton_close")->isHidden());

        // No push button anywhere is a default button: Return in a field must
        // not click something elsewhere in this dialog window.
        for (QPushButton *button : window.findChildren<QPushButton *>()) {
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
            QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
        }
    }

    void titleFollowsLoginState()
    {
        DecodeOperator *state = DecodeOperator::instance();
        // The account data is set before the window is built; the signed-in title takes the user
        // name from it.
        state->setAccounter(QJsonObject{{"userName", "abc"}, {"company", "ACME"}});
        state->setLoginState(false);
        DecodeTool window;
        QCOMPARE(window.windowTitle(), QStringLiteral("LumaretLumadesk 4.3.0 (未登录)"));
        // The title changes with each login change, without building the window again.
        state->setLoginState(true);
        QCOMPARE(window.windowTitle(), QStringLiteral("LumaretLumadesk 4.3.0  abc 专属"));
        state->setLoginState(false);
        QCOMPARE(window.windowTitle(), QStringLiteral("LumaretLumadesk 4.3.0 (未登录)"));
    }

    void batchDisplaySwapsPages()
    {
        UrlRecorder recorder;
        // Every file URL now goes to the recorder; the handler is unset at the end, before the
        // recorder is destroyed.
        QDesktopServices::setUrlHandler("file", &recorder, "openUrl");
        DecodeTool window;
        QVERIFY(window.transcodePage()->isVisible());
        QVERIFY(!window.progressPanel()->isVisible());
        // Called directly, so the pages swap without any transcode running.
        window.onDecodeBegin();
        QVERIFY(!window.transcodePage()->isVisible());
        QVERIFY(window.progressPanel()->isVisible());

        // Escape on the panel stops the batch and gives the place back.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window.progressPanel(), &escape);
        QVERIFY(window.transcodePage()->isVisible());
        QVERIFY(!window.progressPanel()->isVisible());

        window.onDecodeBegin();
        // Exit-and-open gives the page back and opens the transcode page's output folder once, as
        // a local file URL.
        emit window.progressPanel()->exitsAndOpenDirSignal();
        QVERIFY(window.transcodePage()->isVisible());
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls.at(0), QUrl::fromLocalFile(window.transcodePage()->desDirPath()));
        // Open-only adds a second URL; the page check above is not repeated.
        emit window.progressPanel()->openDirSignal();
        QCOMPARE(recorder.urls.size(), 2);
        QDesktopServices::unsetUrlHandler("file");
    }

    void closeAsksOnceAndStoresGeometry()
    {
        QSettings *settings = DecodeOperator::instance()->settings;
        // Both keys are removed so the values checked below can only come from this close attempt.
        settings->remove("dialogSize");
        settings->remove("dialogIsMax");
        DecodeTool window;
        window.resize(1000, 700);

        ModalAnswerer cancel(ModalAnswerer::clickButton(QMessageBox::Cancel));
        // Cancel keeps the window and close() returns false, yet the geometry and the
        // not-maximised state are stored all the same.
        QVERIFY(!window.close());
        QVERIFY(cancel.answered());
        QCOMPARE(cancel.modalTitle(), QStringLiteral("提示"));
        QCOMPARE(cancel.modalText(), QStringLiteral("是否关闭程序"));
        QVERIFY(window.isVisible());
        QCOMPARE(settings->value("dialogSize").toSize(), QSize(1000, 700));
        QCOMPARE(settings->value("dialogIsMax").toBool(), false);

        // The second request closes without a question.
        ModalAnswerer none(ModalAnswerer::clickButton(QMessageBox::Cancel), 300);
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QTest::qWait(350);
        QVERIFY(!none.answered());
    }

    void escapeGoesThroughTheCloseQuestion()
    {
        DecodeTool window;
        ModalAnswerer cancel(ModalAnswerer::clickButton(QMessageBox::Cancel));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape sent to the window takes the same road as close(): the question comes and Cancel
        // keeps the window.
        QApplication::sendEvent(&window, &escape);
        QVERIFY(cancel.answered());
        QVERIFY(window.isVisible());

        ModalAnswerer ok(ModalAnswerer::clickButton(QMessageBox::Ok));
        // A fresh window, so the first window's answered question cannot let this close skip the
        // box.
        DecodeTool second;
        QVERIFY(second.close());
        QVERIFY(ok.answered());
        QVERIFY(!second.isVisible());
    }

    void doubleClickOnTitleTogglesMaximised()
    {
        DecodeTool window;
        QVERIFY(!window.isMaximized());
        // The event is sent straight to the title frame, so it arrives even though that frame is
        // hidden with the standard frame.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.form()->frame_titile, &dbl);
        // QTRY, since the maximised state may be reported only after the window system has acted.
        QTRY_VERIFY(window.isMaximized());
        QApplication::sendEvent(window.form()->frame_titile, &dbl);
        QTRY_VERIFY(!window.isMaximized());
    }

    void storedMaximisedStateIsRestored()
    {
        // Set before construction and reset at once, so the stored true reaches only this window
        // and no later test.
        DecodeOperator::instance()->settings->setValue("dialogIsMax", true);
        DecodeTool window;
        DecodeOperator::instance()->settings->setValue("dialogIsMax", false);
        const QSize screen = window.screen()->availableGeometry().size();
        const QSize least = window.minimumSizeHint();
        if (least.width() > screen.width() || least.height() > screen.height())
            QSKIP("the screen (offscreen: 800 x 600) is smaller than the window can be made: no maximising");
        QVERIFY(window.isMaximized());
    }

    void edidStepButtonsOpenThePictureDialog()
    {
        DecodeTool window;
        QPushButton *buttons[] = {window.form()->pushButton, window.form()->pushButton_2, window.form()->pushButton_3};
        for (QPushButton *button : buttons) {
            QVERIFY(!button->icon().isNull());
            // A fresh answerer per button, so each click must open its own dialog; reject closes
            // it.
            ModalAnswerer close(ModalAnswerer::reject());
            button->click();
            QVERIFY(close.answered());
            QCOMPARE(close.modalClass(), QStringLiteral("DecodeShowEDIDImage"));
            QCOMPARE(close.modalTitle(), QStringLiteral("管理EDID"));
        }
    }

    void skinSwitchesTheOwnTitleBar()
    {
        // The skin is looked for next to the executable; the test writes one there and removes it
        // at the end.
        const QString skin = QCoreApplication::applicationDirPath() + "/lumaretPCTool.qss";
        QFile file(skin);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QFrame#frame_titile { background: #123456; }");
        file.close();
        const QString before = qApp->styleSheet();

        DecodeOperator *state = DecodeOperator::instance();
        // An empty skin path to start from; the first onSetting picks up the file next to the
        // executable.
        state->setSkinQssFilePath(QString());
        DecodeTool window;
        window.onSetting();
        QCOMPARE(state->skinQssFilePath(), skin);
        // Changing window flags hides a Qt widget, so the visibility check below confirms the
        // window was shown again.
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!window.form()->frame_titile->isHidden());
        // The skin's text replaces the whole application style sheet, the joined sheets included.
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QFrame#frame_titile { background: #123456; }"));
        QVERIFY(window.isVisible());

        // A second call switches back to the standard frame and hides the own title bar again.
        window.onSetting();
        QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(window.form()->frame_titile->isHidden());
        QVERIFY(window.isVisible());

        QFile::remove(skin);
        // Restores the joined sheets so later tests see the look they started with.
        qApp->setStyleSheet(before);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
