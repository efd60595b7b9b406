#include "app/widgets/framelesshelper.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRubberBand>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// The frameless test window: 300 x 200 at (100, 100), at least 100 x 80.
// Without a window-manager frame its frame geometry is its geometry.
const QRect kStartGeometry(100, 100, 300, 200);

// Records every event that reaches the widget itself.
class RecordingWidget : public QWidget
{
public:
    QHash<int, int> seen;

protected:
    bool event(QEvent *event) override
    {
        ++seen[event->type()];
        return QWidget::event(event);
    }
};

void setUpWindow(QWidget *w)
{
    w->setWindowFlags(Qt::FramelessWindowHint);
    w->setMinimumSize(100, 80);
    w->setGeometry(kStartGeometry);
    w->show();
}

std::unique_ptr<RecordingWidget> makeWindow()
{
    auto w = std::make_unique<RecordingWidget>();
    setUpWindow(w.get());
    return w;
}

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &globalPos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint local = globalPos - w->geometry().topLeft();
    QMouseEvent event(type, local, local, globalPos, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void press(QWidget *w, const QPoint &globalPos, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseButtonPress, globalPos, button, button);
}

void moveTo(QWidget *w, const QPoint &globalPos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseMove, globalPos, Qt::NoButton, buttons);
}

void release(QWidget *w, const QPoint &globalPos, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseButtonRelease, globalPos, button, Qt::NoButton);
}

void hover(QWidget *w, const QPoint &localPos)
{
    QHoverEvent event(QEvent::HoverMove, localPos, localPos);
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// The cursor shape the window shows; once a window's own cursor is unset it
// shows the arrow.
int cursorShape(const QWidget *w)
{
    return int(w->cursor().shape());
}

const int kArrow = int(Qt::ArrowCursor);

QList<QRubberBand *> rubberBands()
{
    QList<QRubberBand *> bands;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *band = qobject_cast<QRubberBand *>(w))
            bands.append(band);
    }
    return bands;
}

QStringList g_messages;

void collectMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages.append(text);
}

} // namespace

class TestFramelessHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void dragFromPress_data();
    void dragFromPress();
    void shrinkAndInvertedResize_data();
    void shrinkAndInvertedResize();
    void titleDragRestoresMaximisedWindow();
    void hoverCursor_data();
    void hoverCursor();
    void cursorResetAndSuppression();
    void rightButtonNeitherStartsNorEnds();
    void sharedBorderAndTitle();
    void rubberBandMoveAndResize();
    void eventsReachTheWidget();
    void childrenUnderTitleStrip();
    void releaseRestoresWidget();
    void widgetDeletedBeforeHelper();
    void helperDeletedBeforeWidget();
    void helperOwnedByRegisteredDialog();
};

void TestFramelessHelper::init()
{
    // Border width and title height are process-wide; start every test from
    // the defaults.
    FramelessHelper reset;
    reset.setBorderWidth(5);
    reset.setTitleHeight(30);
}

void TestFramelessHelper::dragFromPress_data()
{
    QTest::addColumn<QPoint>("pressLocal");
    QTest::addColumn<QPoint>("moveBy");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QRect>("expected");

    // Edges of the start frame: left 100, top 100, right 399, bottom 299;
    // the border is 5 pixels wide, the title strip 30 pixels high.
    QTest::newRow("(3,3): top-left corner resize")
        << QPoint(3, 3) << QPoint(-20, -10) << true << true << QRect(83, 93, 317, 207);
    QTest::newRow("(6,6): title strip moves")
        << QPoint(6, 6) << QPoint(40, 25) << true << true << QRect(140, 125, 300, 200);
    QTest::newRow("(6,40): below the title, off the border: nothing")
        << QPoint(6, 40) << QPoint(40, 25) << true << true << kStartGeometry;
    QTest::newRow("title strip on the top border resizes")
        << QPoint(150, 2) << QPoint(7, -30) << true << true << QRect(100, 72, 300, 228);
    QTest::newRow("title strip on the left border resizes")
        << QPoint(2, 10) << QPoint(-30, 9) << true << true << QRect(72, 100, 328, 200);
    QTest::newRow("bottom-left corner")
        << QPoint(2, 197) << QPoint(-10, 20) << true << true << QRect(92, 100, 308, 218);
    QTest::newRow("top-right corner")
        << QPoint(297, 2) << QPoint(15, -5) << true << true << QRect(100, 97, 313, 203);
    QTest::newRow("bottom-right corner")
        << QPoint(297, 197) << QPoint(13, 7) << true << true << QRect(100, 100, 311, 205);
    QTest::newRow("left edge")
        << QPoint(2, 100) << QPoint(30, 50) << true << true << QRect(132, 100, 268, 200);
    QTest::newRow("right edge")
        << QPoint(298, 100) << QPoint(-50, 9) << true << true << QRect(100, 100, 249, 200);
    QTest::newRow("bottom edge")
        << QPoint(150, 198) << QPoint(33, 40) << true << true << QRect(100, 100, 300, 239);
    QTest::newRow("not resizable: corner inside the title strip moves")
        << QPoint(3, 3) << QPoint(-20, -10) << true << false << QRect(80, 90, 300, 200);
    QTest::newRow("not resizable: bottom edge does nothing")
        << QPoint(150, 198) << QPoint(33, 40) << true << false << kStartGeometry;
    QTest::newRow("not movable: title strip does nothing")
        << QPoint(150, 15) << QPoint(40, 25) << false << true << kStartGeometry;
    QTest::newRow("not movable: border still resizes")
        << QPoint(298, 100) << QPoint(-50, 9) << false << true << QRect(100, 100, 249, 200);
}

void TestFramelessHelper::dragFromPress()
{
    QFETCH(QPoint, pressLocal);
    QFETCH(QPoint, moveBy);
    QFETCH(bool, movable);
    QFETCH(bool, resizable);
    QFETCH(QRect, expected);

    auto w = makeWindow();
    QCOMPARE(w->frameGeometry(), kStartGeometry);
    FramelessHelper helper;
    helper.activateOn(w.get());
    helper.setWidgetMovable(movable);
    helper.setWidgetResizable(resizable);

    const QPoint pressGlobal = kStartGeometry.topLeft() + pressLocal;
    press(w.get(), pressGlobal);
    // Reach the target in two steps: the second step must build on the
    // press, not on the intermediate position.
    moveTo(w.get(), pressGlobal + moveBy / 2);
    moveTo(w.get(), pressGlobal + moveBy);
    QCOMPARE(w->geometry(), expected);

    // The release ends the drag: moving on changes nothing.
    release(w.get(), pressGlobal + moveBy);
    moveTo(w.get(), pressGlobal + moveBy + QPoint(25, 25), Qt::NoButton);
    QCOMPARE(w->geometry(), expected);
}

void TestFramelessHelper::shrinkAndInvertedResize_data()
{
    QTest::addColumn<QPoint>("pressLocal");
    QTest::addColumn<QPoint>("moveToGlobal");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("right edge below the minimum width: right edge goes back")
        << QPoint(298, 100) << QPoint(150, 150) << kStartGeometry;
    QTest::newRow("left edge below the minimum width: right edge stays")
        << QPoint(2, 100) << QPoint(350, 150) << kStartGeometry;
    QTest::newRow("bottom-right: width too small, height still follows")
        << QPoint(297, 197) << QPoint(150, 350) << QRect(100, 100, 300, 251);
    QTest::newRow("top-left: height too small, width still follows")
        << QPoint(3, 3) << QPoint(80, 260) << QRect(80, 100, 320, 200);
    QTest::newRow("bottom-right dragged across the left edge: nothing")
        << QPoint(297, 197) << QPoint(50, 350) << kStartGeometry;
}

void TestFramelessHelper::shrinkAndInvertedResize()
{
    QFETCH(QPoint, pressLocal);
    QFETCH(QPoint, moveToGlobal);
    QFETCH(QRect, expected);

    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());

    press(w.get(), kStartGeometry.topLeft() + pressLocal);
    moveTo(w.get(), moveToGlobal);
    QCOMPARE(w->geometry(), expected);
    release(w.get(), moveToGlobal);
}

void TestFramelessHelper::titleDragRestoresMaximisedWindow()
{
    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());

    w->showMaximized();
    QCoreApplication::processEvents();
    if (!w->isMaximized() || w->geometry() == kStartGeometry)
        QSKIP("this platform plugin does not maximise windows");
    const QRect maximised = w->frameGeometry();

    // Grab the title 50 pixels right of and 10 below the maximised corner.
    const QPoint grab = maximised.topLeft() + QPoint(50, 10);
    press(w.get(), grab);
    QVERIFY(w->isMaximized());
    moveTo(w.get(), QPoint(300, 200));
    QVERIFY(!w->isMaximized());
    // The platform hands the restored size back through the event queue.
    QCoreApplication::processEvents();
    QCOMPARE(w->size(), kStartGeometry.size());
    QCOMPARE(w->pos(), QPoint(250, 190));
    release(w.get(), QPoint(300, 200));
}

void TestFramelessHelper::hoverCursor_data()
{
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<int>("shape");

    QTest::newRow("top-left") << QPoint(2, 2) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right") << QPoint(297, 197) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPoint(297, 2) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << QPoint(2, 197) << int(Qt::SizeBDiagCursor);
    QTest::newRow("left") << QPoint(2, 100) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(298, 100) << int(Qt::SizeHorCursor);
    QTest::newRow("top") << QPoint(150, 2) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << QPoint(150, 198) << int(Qt::SizeVerCursor);
    QTest::newRow("inside, title strip") << QPoint(150, 15) << kArrow;
    QTest::newRow("inside") << QPoint(150, 100) << kArrow;
}

void TestFramelessHelper::hoverCursor()
{
    QFETCH(QPoint, local);
    QFETCH(int, shape);

    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());
    const QPoint centre(150, 100);

    // Start from a resize cursor so that leaving the border is visible too.
    hover(w.get(), QPoint(2, 100));
    QCOMPARE(cursorShape(w.get()), int(Qt::SizeHorCursor));

    hover(w.get(), local);
    QCOMPARE(cursorShape(w.get()), shape);

    // Mouse moves without a button (mouse tracking) update it the same way.
    hover(w.get(), centre);
    QCOMPARE(cursorShape(w.get()), kArrow);
    moveTo(w.get(), kStartGeometry.topLeft() + local, Qt::NoButton);
    QCOMPARE(cursorShape(w.get()), shape);
}

void TestFramelessHelper::cursorResetAndSuppression()
{
    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());

    // Leaving the widget drops the resize cursor...
    hover(w.get(), QPoint(2, 2));
    QCOMPARE(cursorShape(w.get()), int(Qt::SizeFDiagCursor));
    leave(w.get());
    QCOMPARE(cursorShape(w.get()), kArrow);

    // ...but not in the middle of a resize.
    hover(w.get(), QPoint(2, 2));
    press(w.get(), kStartGeometry.topLeft() + QPoint(2, 2));
    leave(w.get());
    QCOMPARE(cursorShape(w.get()), int(Qt::SizeFDiagCursor));
    release(w.get(), kStartGeometry.topLeft() + QPoint(2, 2));
    leave(w.get());

    // A widget that may not be resized shows no resize cursor.
    helper.setWidgetResizable(false);
    hover(w.get(), QPoint(2, 2));
    QCOMPARE(cursorShape(w.get()), kArrow);
    helper.setWidgetResizable(true);

    // Neither does a maximised one; a cursor set before is taken away.
    hover(w.get(), QPoint(298, 100));
    QCOMPARE(cursorShape(w.get()), int(Qt::SizeHorCursor));
    w->showMaximized();
    QCoreApplication::processEvents();
    if (!w->isMaximized())
        QSKIP("this platform plugin does not maximise windows");
    hover(w.get(), QPoint(2, 2));
    QCOMPARE(cursorShape(w.get()), kArrow);
    hover(w.get(), QPoint(w->width() / 2, 2));
    QCOMPARE(cursorShape(w.get()), kArrow);
}

void TestFramelessHelper::rightButtonNeitherStartsNorEnds()
{
    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());

    // A right press on the corner or in the title strip starts nothing.
    for (const QPoint local : {QPoint(3, 3), QPoint(150, 15)}) {
        const QPoint global = kStartGeometry.topLeft() + local;
        press(w.get(), global, Qt::RightButton);
        moveTo(w.get(), global + QPoint(30, 30), Qt::RightButton);
        release(w.get(), global + QPoint(30, 30), Qt::RightButton);
        QCOMPARE(w->geometry(), kStartGeometry);
    }

    // A right release in the middle of a title drag does not end it.
    const QPoint grab = kStartGeometry.topLeft() + QPoint(150, 15);
    press(w.get(), grab);
    moveTo(w.get(), grab + QPoint(10, 10));
    release(w.get(), grab + QPoint(10, 10), Qt::RightButton);
    moveTo(w.get(), grab + QPoint(20, 30));
    QCOMPARE(w->pos(), kStartGeometry.topLeft() + QPoint(20, 30));
    release(w.get(), grab + QPoint(20, 30));
}

void TestFramelessHelper::sharedBorderAndTitle()
{
    FramelessHelper first;
    FramelessHelper second;
    QVERIFY(first.isWidgetMovable());
    QVERIFY(first.isWidgetResizable());
    QVERIFY(!first.isRubberBandOnMove());
    QVERIFY(!first.isRubberBandOnResize());
    QCOMPARE(second.borderWidth(), 5u);
    QCOMPARE(second.titleHeight(), 30u);

    first.setTitleHeight(50);
    first.setBorderWidth(8);
    first.setTitleHeight(0);
    first.setBorderWidth(0);
    second.setTitleHeight(0);
    second.setBorderWidth(0);
    QCOMPARE(first.titleHeight(), 50u);
    QCOMPARE(first.borderWidth(), 8u);
    QCOMPARE(second.titleHeight(), 50u);
    QCOMPARE(second.borderWidth(), 8u);

    // The widget handled by the second helper uses the values set through
    // the first one: (10, 40) now lies in the title strip, (7, 100) on the
    // left border.
    auto w = makeWindow();
    second.activateOn(w.get());
    const QPoint inTitle = kStartGeometry.topLeft() + QPoint(10, 40);
    press(w.get(), inTitle);
    moveTo(w.get(), inTitle + QPoint(10, 5));
    release(w.get(), inTitle + QPoint(10, 5));
    QCOMPARE(w->geometry(), kStartGeometry.translated(10, 5));

    const QRect moved = w->geometry();
    const QPoint onBorder = moved.topLeft() + QPoint(7, 100);
    press(w.get(), onBorder);
    moveTo(w.get(), onBorder + QPoint(-20, 0));
    release(w.get(), onBorder + QPoint(-20, 0));
    QCOMPARE(w->geometry(), QRect(moved.left() - 13, moved.top(), 313, 200));
}

void TestFramelessHelper::rubberBandMoveAndResize()
{
    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());
    QVERIFY(rubberBands().isEmpty());

    helper.setRubberBandOnMove(true);
    QCOMPARE(rubberBands().size(), 1);
    QPointer<QRubberBand> band = rubberBands().first();
    QCOMPARE(band->shape(), QRubberBand::Rectangle);
    // The offscreen platform draws a frame around tool tip windows, which a
    // real rubber band does not have; take it away so that the band's frame
    // and its geometry agree as they do on screen.
    band->setWindowFlags(band->windowFlags() | Qt::FramelessWindowHint);

    // Moving drags the band; the window follows on release.
    const QPoint grab = kStartGeometry.topLeft() + QPoint(150, 15);
    press(w.get(), grab);
    QVERIFY(band->isVisible());
    moveTo(w.get(), grab + QPoint(40, 30));
    QCOMPARE(w->geometry(), kStartGeometry);
    QCOMPARE(band->pos(), kStartGeometry.topLeft() + QPoint(40, 30));
    release(w.get(), grab + QPoint(40, 30));
    QVERIFY(!band->isVisible());
    QCOMPARE(w->geometry(), kStartGeometry.translated(40, 30));

    // With only the move flag, a resize still works on the window itself.
    const QRect start = w->geometry();
    const QPoint edge = start.topLeft() + QPoint(298, 100);
    press(w.get(), edge);
    QVERIFY(!band->isVisible());
    moveTo(w.get(), edge + QPoint(-50, 0));
    QCOMPARE(w->geometry(), QRect(start.topLeft(), QSize(249, 200)));
    release(w.get(), edge + QPoint(-50, 0));

    // Resizing through the band: the window keeps its size until release.
    helper.setRubberBandOnResize(true);
    helper.setRubberBandOnMove(false);
    QVERIFY(!band.isNull()); // still needed for resizing
    const QRect before = w->geometry();
    const QPoint corner = before.bottomRight() - QPoint(1, 1);
    press(w.get(), corner);
    QVERIFY(band->isVisible());
    moveTo(w.get(), corner + QPoint(20, 10));
    QCOMPARE(w->geometry(), before);
    release(w.get(), corner + QPoint(20, 10));
    QCOMPARE(w->geometry(), QRect(before.topLeft(), before.size() + QSize(19, 9)));

    // Dropping both flags deletes the band.
    helper.setRubberBandOnResize(false);
    QVERIFY(band.isNull());
    QVERIFY(rubberBands().isEmpty());
}

void TestFramelessHelper::eventsReachTheWidget()
{
    auto w = makeWindow();
    FramelessHelper helper;
    helper.activateOn(w.get());
    QVERIFY(w->testAttribute(Qt::WA_MouseTracking));
    QVERIFY(w->testAttribute(Qt::WA_Hover));

    // The helper acts on each event, and still every one reaches the widget.
    w->seen.clear();
    hover(w.get(), QPoint(2, 2));
    QCOMPARE(cursorShape(w.get()), int(Qt::SizeFDiagCursor));
    QCOMPARE(w->seen.value(QEvent::HoverMove), 1);

    leave(w.get());
    QCOMPARE(cursorShape(w.get()), kArrow);
    QCOMPARE(w->seen.value(QEvent::Leave), 1);

    const QPoint grab = kStartGeometry.topLeft() + QPoint(150, 15);
    press(w.get(), grab);
    QCOMPARE(w->seen.value(QEvent::MouseButtonPress), 1);

    moveTo(w.get(), grab + QPoint(5, 5));
    QCOMPARE(w->pos(), kStartGeometry.topLeft() + QPoint(5, 5));
    QCOMPARE(w->seen.value(QEvent::MouseMove), 1);

    release(w.get(), grab + QPoint(5, 5));
    QCOMPARE(w->seen.value(QEvent::MouseButtonRelease), 1);
}

void TestFramelessHelper::childrenUnderTitleStrip()
{
    auto w = makeWindow();
    auto *button = new QPushButton(QStringLiteral("b"), w.get());
    button->setGeometry(40, 5, 80, 20);
    auto *label = new QLabel(QStringLiteral("title"), w.get());
    label->setGeometry(150, 5, 100, 20);
    button->show();
    label->show();
    FramelessHelper helper;
    helper.activateOn(w.get());
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QWindow *window = w->windowHandle();
    QVERIFY(window);

    // A click on the button in the title strip reaches the button and moves
    // nothing.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, button->geometry().center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(w->geometry(), kStartGeometry);

    // A label ignores the mouse; the drag arrives at the window, which moves.
    const QPoint onLabel = label->geometry().center();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onLabel);
    QTest::mouseMove(window, onLabel + QPoint(30, 20));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, onLabel);
    QCOMPARE(w->pos(), kStartGeometry.topLeft() + QPoint(30, 20));
}

void TestFramelessHelper::releaseRestoresWidget()
{
    auto w = makeWindow();
    w->hide();
    w->setWindowFlags(Qt::Tool);
    const Qt::WindowFlags registered = w->windowFlags();

    FramelessHelper helper;
    helper.activateOn(w.get());
    helper.activateOn(w.get()); // a second registration is ignored
    QVERIFY(w->testAttribute(Qt::WA_MouseTracking));
    QVERIFY(w->testAttribute(Qt::WA_Hover));
    QCOMPARE(w->windowFlags(), registered); // registration keeps the flags

    // The owner switches to its own title bar after registering.
    w->setWindowFlags(Qt::FramelessWindowHint);
    w->setGeometry(kStartGeometry);
    w->show();

    helper.releaseWidget(w.get());
    QCOMPARE(w->windowFlags(), registered);
    QVERIFY(!w->testAttribute(Qt::WA_MouseTracking));
    QVERIFY(!w->testAttribute(Qt::WA_Hover));

    // Released means released: the event filter is gone as well.
    w->setWindowFlags(Qt::FramelessWindowHint);
    w->setGeometry(kStartGeometry);
    w->show();
    const QPoint grab = kStartGeometry.topLeft() + QPoint(150, 15);
    press(w.get(), grab);
    moveTo(w.get(), grab + QPoint(30, 30));
    release(w.get(), grab + QPoint(30, 30));
    QCOMPARE(w->geometry(), kStartGeometry);

    // Releasing twice, or a widget never registered, does nothing.
    const Qt::WindowFlags ownTitleBar = w->windowFlags();
    helper.releaseWidget(w.get());
    QCOMPARE(w->windowFlags(), ownTitleBar);
    QWidget stranger;
    stranger.setWindowFlags(Qt::FramelessWindowHint);
    const Qt::WindowFlags strangerFlags = stranger.windowFlags();
    helper.releaseWidget(&stranger);
    QCOMPARE(stranger.windowFlags(), strangerFlags);

    // The helper's destructor restores like a release does.
    auto other = std::make_unique<FramelessHelper>();
    other->activateOn(w.get());
    w->setWindowFlags(Qt::Tool);
    other.reset();
    QCOMPARE(w->windowFlags(), ownTitleBar);
    QVERIFY(!w->testAttribute(Qt::WA_Hover));
}

void TestFramelessHelper::widgetDeletedBeforeHelper()
{
    // Deleting the helper after its widget must not touch the dead widget.
    {
        auto helper = std::make_unique<FramelessHelper>();
        auto w = makeWindow();
        helper->activateOn(w.get());
        w->setWindowFlags(Qt::Tool);
        w.reset();

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        helper.reset();
        qInstallMessageHandler(previous);
        QCOMPARE(g_messages, QStringList());
    }

    // A new widget at the address of a deleted one registers afresh. Both are
    // built in the same storage so that the address is surely the same.
    FramelessHelper helper;
    alignas(RecordingWidget) unsigned char storage[sizeof(RecordingWidget)];
    auto *first = new (storage) RecordingWidget;
    setUpWindow(first);
    helper.activateOn(first);
    first->~RecordingWidget();

    auto *second = new (storage) RecordingWidget;
    QCOMPARE(static_cast<void *>(second), static_cast<void *>(storage));
    setUpWindow(second);
    const Qt::WindowFlags registered = second->windowFlags();
    helper.activateOn(second);
    QVERIFY(second->testAttribute(Qt::WA_Hover));
    const QPoint grab = kStartGeometry.topLeft() + QPoint(150, 15);
    press(second, grab);
    moveTo(second, grab + QPoint(12, 8));
    release(second, grab + QPoint(12, 8));
    QCOMPARE(second->pos(), kStartGeometry.topLeft() + QPoint(12, 8));

    second->setWindowFlags(Qt::Tool);
    helper.releaseWidget(second);
    QCOMPARE(second->windowFlags(), registered);
    second->~RecordingWidget();
}

void TestFramelessHelper::helperDeletedBeforeWidget()
{
    auto w = makeWindow();
    const Qt::WindowFlags registered = w->windowFlags();
    auto helper = std::make_unique<FramelessHelper>();
    helper->activateOn(w.get());
    w->setWindowFlags(Qt::Tool);
    helper.reset();

    QCOMPARE(w->windowFlags(), registered);
    QVERIFY(!w->testAttribute(Qt::WA_MouseTracking));
    QVERIFY(!w->testAttribute(Qt::WA_Hover));

    // The widget no longer carries a filter of the deleted helper.
    w->setGeometry(kStartGeometry);
    w->show();
    const QPoint grab = kStartGeometry.topLeft() + QPoint(150, 15);
    press(w.get(), grab);
    moveTo(w.get(), grab + QPoint(30, 30));
    release(w.get(), grab + QPoint(30, 30));
    QCOMPARE(w->geometry(), kStartGeometry);
    w.reset();
}

// The main window's arrangement: a dialog owns the helper that handles it,
// then switches to its own title bar. Deleting the dialog deletes the helper
// in the middle of the dialog's destruction; the half-destroyed window must
// not be given its old flags back.
class TitleBarDialog : public QDialog
{
public:
    TitleBarDialog()
    {
        auto *helper = new FramelessHelper(this);
        helper->activateOn(this);
        helper->setTitleHeight(40);
        setWindowFlags(Qt::FramelessWindowHint);
    }
};

void TestFramelessHelper::helperOwnedByRegisteredDialog()
{
    // Reads the dialog's state from the last event a widget receives, at the
    // very end of its destruction, after its children are gone.
    struct Watcher : QObject {
        bool sawDestroy = false;
        Qt::WindowFlags flagsAtEnd;
        bool hoverAtEnd = false;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::Destroy) {
                auto *widget = static_cast<QWidget *>(object);
                sawDestroy = true;
                flagsAtEnd = widget->windowFlags();
                hoverAtEnd = widget->testAttribute(Qt::WA_Hover);
            }
            return false;
        }
    };

    auto *dialog = new TitleBarDialog;
    dialog->setGeometry(kStartGeometry);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *helper = dialog->findChild<FramelessHelper *>();
    QVERIFY(helper);
    QPointer<FramelessHelper> helperAlive(helper);
    const Qt::WindowFlags ownTitleBar = dialog->windowFlags();

    Watcher watcher;
    dialog->installEventFilter(&watcher);

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    delete dialog;
    qInstallMessageHandler(previous);

    QVERIFY(helperAlive.isNull());
    QCOMPARE(g_messages, QStringList());
    QVERIFY(watcher.sawDestroy);
    QCOMPARE(watcher.flagsAtEnd, ownTitleBar);
    QVERIFY(watcher.hoverAtEnd);
}

QTEST_MAIN(TestFramelessHelper)
#include "tst_framelesshelper.moc"
