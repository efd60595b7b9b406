// The main window with the window manager's frame lies inside the screen's
// free area: the placement rule on a table of screens and frames, and the
// real window on a 1280 x 768 virtual display, framed by a window manager
// when one is installed (openbox, or the one LUMARET_TEST_WM names).

#include "app/shell/decodetool.h"
#include "app/state/decodeoperator.h"
#include "app/widgets/windowfit.h"
#include "src/lumaretresources.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>

namespace {

// Formats a rectangle as 'x,y WxH', for example '1,19 1278x748', for the failure message and the
// log line.
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Starts the window manager on the test's display, when there is one.
class WindowManager
{
public:
    // Takes LUMARET_TEST_WM first, then openbox from PATH. With neither, or when the process does
    // not start within 5 s, running() stays false and the window is tested unframed. --sm-disable
    // is passed only when the program name ends in openbox.
    WindowManager()
    {
        QString program = qEnvironmentVariable("LUMARET_TEST_WM");
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty())
            return;
        m_process.setProgram(program);
        if (program.endsWith(QLatin1String("openbox")))
            m_process.setArguments({QStringLiteral("--sm-disable")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        // It takes the screen over a moment after it started.
        QTest::qWait(1500);
        // Checked after the wait, so a manager that exits straight after starting counts as not
        // running.
        m_running = m_process.state() == QProcess::Running;
    }
    // Asks the manager to stop, kills it if it has not stopped after 3 s, then waits again so that
    // it does not outlive the test.
    ~WindowManager()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool running() const { return m_running; }

private:
    QProcess m_process;
    bool m_running = false;
};

} // namespace

// Registers QMargins so it can be used as a QTest data column.
Q_DECLARE_METATYPE(QMargins)

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    // Worked rows: 'panel at the top' gives a room of 1366-8 by 738-26, so the height shrinks to
    // 712. The frame's right edge at 100+1280+4 passes 1366, so x moves to 1366-4-1280 = 82, and y
    // becomes 30+22 = 52. 'Off the bottom right' moves the client to 1920-2-800 = 1118 and
    // 1080-2-600 = 478. An invalid area returns the client unchanged.
    void fitRule_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect window(0, 0, 1280, 768);
        QTest::newRow("large screen, no frame") << window << QMargins() << QRect(0, 0, 1920, 1080) << window;
        QTest::newRow("large screen, framed")
            << QRect(1, 19, 1280, 768) << QMargins(1, 19, 1, 1) << QRect(0, 0, 1920, 1080) << QRect(1, 19, 1280, 768);
        QTest::newRow("exact screen, no frame") << window << QMargins() << QRect(0, 0, 1280, 768) << window;
        QTest::newRow("exact screen, framed")
            << QRect(1, 19, 1280, 768) << QMargins(1, 19, 1, 1) << QRect(0, 0, 1280, 768) << QRect(1, 19, 1278, 748);
        QTest::newRow("exact screen, framed, placed at the origin")
            << window << QMargins(1, 19, 1, 1) << QRect(0, 0, 1280, 768) << QRect(1, 19, 1278, 748);
        QTest::newRow("panel at the bottom")
            << QRect(0, 24, 1280, 768) << QMargins(0, 24, 0, 0) << QRect(0, 0, 1280, 740) << QRect(0, 24, 1280, 716);
        QTest::newRow("panel at the top, wide screen")
            << QRect(100, 100, 1280, 768) << QMargins(4, 22, 4, 4) << QRect(0, 30, 1366, 738)
            << QRect(82, 52, 1280, 712);
        QTest::newRow("off the left edge")
            << QRect(-200, 50, 800, 600) << QMargins(2, 20, 2, 2) << QRect(0, 0, 1920, 1080) << QRect(2, 50, 800, 600);
        QTest::newRow("off the bottom right")
            << QRect(1500, 900, 800, 600) << QMargins(2, 20, 2, 2) << QRect(0, 0, 1920, 1080)
            << QRect(1118, 478, 800, 600);
        QTest::newRow("second screen")
            << QRect(1920, 20, 1280, 1024) << QMargins(0, 20, 0, 0) << QRect(1920, 0, 1280, 1024)
            << QRect(1920, 20, 1280, 1004);
        QTest::newRow("small screen") << QRect(1, 19, 1280, 768) << QMargins(1, 19, 1, 1) << QRect(0, 0, 800, 600)
                                      << QRect(1, 19, 798, 580);
        QTest::newRow("no screen area") << window << QMargins(1, 19, 1, 1) << QRect() << window;
    }

    // Besides the exact rectangle, this checks the general rule that the fitted client plus its
    // frame lies inside the free area. The check is skipped when the area is invalid, because then
    // nothing is moved.
    void fitRule()
    {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect fitted = fitClientToScreen(client, frame, available);
        QCOMPARE(fitted, expected);
        if (available.isValid())
            QVERIFY(available.contains(fitted.marginsAdded(frame)));
    }

    // Needs a real X11 window, because frame margins and frame geometry come from the display
    // server.
    void mainWindowStaysOnScreen()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real window (run under xvfb-run)");
        WindowManager manager;
        if (!manager.running())
            qInfo("no window manager: the window is not framed");
        lumaretInitResources();
        DecodeOperator::instance();

        DecodeTool window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWindow *handle = window.windowHandle();
        QVERIFY(handle);
        // Frame margins appear only once the manager has framed the window, so the test waits for
        // them before measuring anything.
        if (manager.running())
            QTRY_VERIFY_WITH_TIMEOUT(!handle->frameMargins().isNull(), 5000);
        const QRect available = handle->screen()->availableGeometry();
        // Polled, because the manager may move the window after it is first exposed.
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(window.frameGeometry()),
                                  qPrintable(rectText(window.frameGeometry()) + QStringLiteral(" in ")
                                             + rectText(available)),
                                  5000);
        // Made smaller only as far as the screen asks.
        const QMargins frame = handle->frameMargins();
        qInfo("frame %s, client %s, free area %s", qPrintable(rectText(window.frameGeometry())),
              qPrintable(rectText(window.geometry())), qPrintable(rectText(available)));
        // The room is the free area less the frame. The window keeps 1280 x 768 in each dimension
        // that fits and shrinks only the others; for example, a 1280 x 768 area with 1,19,1,1
        // margins gives 1278 x 748.
        const QSize room(available.width() - frame.left() - frame.right(),
                         available.height() - frame.top() - frame.bottom());
        QCOMPARE(window.size(), QSize(1280, 768).boundedTo(room));
    }
};

// Needs a full QApplication, because DecodeTool is a widget.
QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
