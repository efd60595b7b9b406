/*
 * Lets a window be moved by dragging its title strip and resized by dragging its border, by
 * event-filtering the registered widgets. FramelessHelper keeps one WidgetData per widget and
 * passes mouse and hover events to it. WidgetData uses CursorPosCalculator to sort the cursor into
 * edges and corners: once on hover to pick the cursor shape, and once at the press to choose what
 * a drag does. The movable, resizable and rubber-band options sit in FramelessHelperPrivate and
 * are shared by all of one helper's widgets. The border width and title height are shared across
 * the whole process. With a rubber band on, a drag moves the band, and the widget takes the band's
 * geometry at release.
 */
#include "app/widgets/framelesshelper.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

namespace {

// One border width and one title height for the whole process: every helper
// reads and writes the same values.
unsigned int g_borderWidth = 5;
// Both setters ignore zero, so these values stay positive.
unsigned int g_titleHeight = 30;

} // namespace

// ---------------------------------------------------------------------------
// FramelessHelperPrivate

FramelessHelperPrivate::FramelessHelperPrivate(QObject *parent)
    : QObject(parent)
{
}

// ---------------------------------------------------------------------------
// CursorPosCalculator

CursorPosCalculator::CursorPosCalculator(QObject *parent)
    : QObject(parent)
{
}

void CursorPosCalculator::clear()
{
    // Release calls this, so no edge state from one press carries over to the next.
    anyEdge = false;
    left = false;
    right = false;
    top = false;
    bottom = false;
    topLeft = false;
    bottomLeft = false;
    topRight = false;
    bottomRight = false;
}

void CursorPosCalculator::recalculate(const QPoint &globalPos, const QRect &frameRect)
{
    const int x = globalPos.x();
    const int y = globalPos.y();
    const int border = static_cast<int>(g_borderWidth);

    const int frameX = frameRect.x();
    const int frameY = frameRect.y();
    const int frameWidth = frameRect.width();
    const int frameHeight = frameRect.height();

    // Each strip is border + 1 pixels wide, with both ends included, measured from frame x to x +
    // width. Example: frame x 100, width 400, border 5. Left holds for x 100..105 and right holds
    // for x 495..500.
    left = x >= frameX && x <= frameX + border;
    right = x >= frameX + frameWidth - border && x <= frameX + frameWidth;
    top = y >= frameY && y <= frameY + border;
    bottom = y >= frameY + frameHeight - border && y <= frameY + frameHeight;

    // A corner point also sets both of its edge flags. For that reason every user of these flags
    // tests the corners first.
    topLeft = top && left;
    bottomLeft = bottom && left;
    topRight = top && right;
    bottomRight = bottom && right;

    anyEdge = left || right || top || bottom;
}

// ---------------------------------------------------------------------------
// WidgetData

WidgetData::WidgetData(FramelessHelperPrivate *owner, QWidget *widget)
    : m_owner(owner)
    , m_widget(widget)
{
    m_savedFlags = widget->windowFlags();
    // Mouse tracking sends MouseMove with no button held, and WA_Hover sends HoverMove. Both
    // events update the resize cursor.
    widget->setAttribute(Qt::WA_MouseTracking);
    widget->setAttribute(Qt::WA_Hover);
    // Creates a band at once when the owner's options already call for one.
    syncRubberBand();
}

WidgetData::~WidgetData()
{
    // After forgetWidget the widget is null and is left alone. Otherwise its flags and attributes
    // are put back.
    if (m_widget) {
        m_widget->setAttribute(Qt::WA_MouseTracking, false);
        m_widget->setWindowFlags(m_savedFlags);
        m_widget->setAttribute(Qt::WA_Hover, false);
    }
    // The band is made without a parent, so it is deleted here.
    delete m_rubberBand;
}

QWidget *WidgetData::widget() const
{
    return m_widget;
}

void WidgetData::forgetWidget()
{
    m_widget = nullptr;
}

void WidgetData::syncRubberBand()
{
    // A band exists while either rubber-band option is on, and is dropped once both are off.
    if (m_owner->rubberBandOnMove || m_owner->rubberBandOnResize) {
        if (!m_rubberBand)
            m_rubberBand = new QRubberBand(QRubberBand::Rectangle);
    } else {
        delete m_rubberBand;
        m_rubberBand = nullptr;
    }
}

void WidgetData::handleEvent(QEvent *event)
{
    if (!m_widget)
        return;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        onMousePress(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        onMouseRelease(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        onMouseMove(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::Leave:
        onLeave(event);
        break;
    case QEvent::HoverMove:
        onHoverMove(static_cast<QHoverEvent *>(event));
        break;
    default:
        break;
    }
}

void WidgetData::onMousePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;

    m_leftPressed = true;
    // The title test uses the widget-local y, so the title strip is the widget's top g_titleHeight
    // pixels. A press there that also lies on an edge resizes, because onMouseMove tests resizing
    // first.
    m_pressedInTitle = event->pos().y() < static_cast<int>(g_titleHeight);

    const QRect frame = m_widget->frameGeometry();
    m_pressCalc.recalculate(event->globalPos(), frame);
    // The offset from the frame's corner keeps the grabbed point under the cursor while the window
    // moves.
    m_dragOffset = event->globalPos() - frame.topLeft();

    if (!m_rubberBand)
        return;
    // The band is shown only when it stands in for the action this press starts.
    const bool bandForResize = m_pressCalc.anyEdge && m_owner->rubberBandOnResize;
    const bool bandForMove = !m_pressCalc.anyEdge && m_owner->rubberBandOnMove;
    if (bandForResize || bandForMove) {
        m_rubberBand->setGeometry(frame);
        m_rubberBand->show();
    }
}

void WidgetData::onMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;

    m_leftPressed = false;
    m_pressedInTitle = false;
    m_pressCalc.clear();

    // The widget gets the band's geometry only here, once, at release.
    if (m_rubberBand && m_rubberBand->isVisible()) {
        m_rubberBand->hide();
        m_widget->setGeometry(m_rubberBand->geometry());
    }
}

void WidgetData::onMouseMove(QMouseEvent *event)
{
    const QPoint globalPos = event->globalPos();

    // While the button is held, the cursor shape stays as it was at the press.
    if (m_leftPressed) {
        if (m_owner->widgetResizable && m_pressCalc.anyEdge) {
            resizeWidget(globalPos);
        } else if (m_owner->widgetMovable && m_pressedInTitle) {
            // A maximized or full-screen window is restored first, so the move works on a
            // normal-sized window.
            if (m_widget->isMaximized() || m_widget->isFullScreen())
                m_widget->showNormal();
            moveWidget(globalPos);
        }
        return;
    }

    if (m_owner->widgetResizable)
        updateCursorShape(globalPos);
}

void WidgetData::onLeave(QEvent *)
{
    if (!m_leftPressed)
        m_widget->unsetCursor();
}

void WidgetData::onHoverMove(QHoverEvent *event)
{
    if (m_owner->widgetResizable)
        updateCursorShape(m_widget->mapToGlobal(event->pos()));
}

void WidgetData::updateCursorShape(const QPoint &globalPos)
{
    // A maximized or full-screen window shows no resize cursor.
    if (m_widget->isFullScreen() || m_widget->isMaximized()) {
        if (m_cursorChanged)
            m_widget->unsetCursor();
        return;
    }

    m_hoverCalc.recalculate(globalPos, m_widget->frameGeometry());

    // Corners are tested before edges, since a corner also sets its two edge flags.
    if (m_hoverCalc.topLeft || m_hoverCalc.bottomRight) {
        m_widget->setCursor(Qt::SizeFDiagCursor);
        m_cursorChanged = true;
    } else if (m_hoverCalc.topRight || m_hoverCalc.bottomLeft) {
        m_widget->setCursor(Qt::SizeBDiagCursor);
        m_cursorChanged = true;
    } else if (m_hoverCalc.left || m_hoverCalc.right) {
        m_widget->setCursor(Qt::SizeHorCursor);
        m_cursorChanged = true;
    } else if (m_hoverCalc.top || m_hoverCalc.bottom) {
        m_widget->setCursor(Qt::SizeVerCursor);
        m_cursorChanged = true;
    } else if (m_cursorChanged) {
        m_widget->unsetCursor();
        m_cursorChanged = false;
    }
}

void WidgetData::resizeWidget(const QPoint &globalPos)
{
    const bool useBand = m_owner->rubberBandOnResize && m_rubberBand;
    // During a band resize the widget has not changed yet, so the band's last geometry is the
    // base.
    const QRect original = useBand ? m_rubberBand->frameGeometry() : m_widget->frameGeometry();

    int left = original.left();
    int top = original.top();
    int right = original.right();
    int bottom = original.bottom();
    const int minWidth = m_widget->minimumWidth();
    const int minHeight = m_widget->minimumHeight();

    const int x = globalPos.x();
    const int y = globalPos.y();
    if (m_pressCalc.topLeft) {
        left = x;
        top = y;
    } else if (m_pressCalc.bottomLeft) {
        left = x;
        bottom = y;
    } else if (m_pressCalc.topRight) {
        top = y;
        right = x;
    } else if (m_pressCalc.bottomRight) {
        bottom = y;
        right = x;
    } else if (m_pressCalc.left) {
        left = x;
    } else if (m_pressCalc.right) {
        right = x;
    } else if (m_pressCalc.top) {
        top = y;
    } else if (m_pressCalc.bottom) {
        bottom = y;
    }

    QRect target(QPoint(left, top), QPoint(right, bottom));
    // The target becomes invalid when an edge is dragged past the opposite one. That move is
    // ignored.
    if (!target.isValid())
        return;

    // Too small: the edge that was not dragged stays, the dragged one goes
    // back to where it started.
    if (target.width() < minWidth) {
        // Example: original left 100 and right 499, minimum width 300. Dragging the left edge to
        // 250 gives width 250. The left edge moved, so it goes back to 100.
        if (target.left() == original.left())
            target.setRight(original.right());
        else
            target.setLeft(original.left());
    }
    if (target.height() < minHeight) {
        if (target.top() == original.top())
            target.setBottom(original.bottom());
        else
            target.setTop(original.top());
    }

    if (useBand)
        m_rubberBand->setGeometry(target);
    else
        m_widget->setGeometry(target);
}

void WidgetData::moveWidget(const QPoint &globalPos)
{
    const QPoint target = globalPos - m_dragOffset;
    if (m_owner->rubberBandOnMove && m_rubberBand)
        m_rubberBand->move(target);
    else
        m_widget->move(target);
}

// ---------------------------------------------------------------------------
// FramelessHelper

FramelessHelper::FramelessHelper(QObject *parent)
    : QObject(parent)
    , d(new FramelessHelperPrivate)
{
}

FramelessHelper::~FramelessHelper()
{
    // The map is emptied before any entry is deleted, so an event or destroyed signal that arrives
    // during cleanup finds no entry.
    const QList<WidgetData *> all = d->widgetData.values();
    d->widgetData.clear();
    for (WidgetData *data : all) {
        if (QWidget *widget = data->widget())
            widget->removeEventFilter(this);
        delete data;
    }
    // d was made without a parent, so it is deleted here.
    delete d;
}

void FramelessHelper::activateOn(QWidget *widget)
{
    // A widget that is already registered is ignored, so it never gets a second entry or filter.
    if (!widget || d->widgetData.contains(widget))
        return;

    d->widgetData.insert(widget, new WidgetData(d, widget));
    widget->installEventFilter(this);
    // A widget's destructor announces itself before it deletes its children,
    // a helper parented to the widget among them. From then on the widget
    // must not be touched: giving a half-destroyed window its old flags back
    // would rebuild its native window on the way out.
    connect(widget, &QObject::destroyed, this, &FramelessHelper::onWidgetDestroyed);
}

void FramelessHelper::releaseWidget(QWidget *widget)
{
    WidgetData *data = d->widgetData.take(widget);
    if (!data)
        return;

    widget->removeEventFilter(this);
    // Once released, the widget's later destruction does not reach this helper.
    disconnect(widget, &QObject::destroyed, this, &FramelessHelper::onWidgetDestroyed);
    delete data;
}

void FramelessHelper::onWidgetDestroyed(QObject *object)
{
    // The widget is on its way out: drop its entry without restoring anything,
    // so that neither this helper's destruction nor a new widget created at
    // the same address ever meets the stale entry.
    for (auto it = d->widgetData.begin(); it != d->widgetData.end(); ++it) {
        // The key is compared as a QObject pointer, so object is never cast down to QWidget while
        // it is being destroyed.
        if (static_cast<QObject *>(it.key()) == object) {
            WidgetData *data = it.value();
            d->widgetData.erase(it);
            // Forgetting the widget stops the WidgetData destructor from restoring flags on the
            // dying window.
            data->forgetWidget();
            delete data;
            return;
        }
    }
}

void FramelessHelper::setWidgetMovable(bool movable)
{
    d->widgetMovable = movable;
}

void FramelessHelper::setWidgetResizable(bool resizable)
{
    d->widgetResizable = resizable;
}

void FramelessHelper::setRubberBandOnMove(bool movable)
{
    d->rubberBandOnMove = movable;
    // Registered widgets gain or drop their band at once.
    for (WidgetData *data : qAsConst(d->widgetData))
        data->syncRubberBand();
}

void FramelessHelper::setRubberBandOnResize(bool resizable)
{
    d->rubberBandOnResize = resizable;
    for (WidgetData *data : qAsConst(d->widgetData))
        data->syncRubberBand();
}

void FramelessHelper::setBorderWidth(unsigned int width)
{
    if (width > 0)
        g_borderWidth = width;
}

void FramelessHelper::setTitleHeight(unsigned int height)
{
    if (height > 0)
        g_titleHeight = height;
}

bool FramelessHelper::isWidgetMovable() const
{
    return d->widgetMovable;
}

bool FramelessHelper::isWidgetResizable() const
{
    return d->widgetResizable;
}

bool FramelessHelper::isRubberBandOnMove() const
{
    return d->rubberBandOnMove;
}

bool FramelessHelper::isRubberBandOnResize() const
{
    return d->rubberBandOnResize;
}

unsigned int FramelessHelper::borderWidth() const
{
    return g_borderWidth;
}

unsigned int FramelessHelper::titleHeight() const
{
    return g_titleHeight;
}

bool FramelessHelper::eventFilter(QObject *object, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::HoverMove:
        // Only widgets with an entry are handled. Other watched objects pass through unchanged.
        if (object->isWidgetType()) {
            const auto it = d->widgetData.constFind(static_cast<QWidget *>(object));
            if (it != d->widgetData.constEnd())
                it.value()->handleEvent(event);
        }
        break;
    default:
        break;
    }
    // The event is always passed on, so the widget still receives every mouse and hover event.
    return QObject::eventFilter(object, event);
}
