#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QEvent;
class QHoverEvent;
class QMouseEvent;
class QRubberBand;
class QWidget;

class WidgetData;

// Settings shared by one FramelessHelper and all the widgets it handles.
class FramelessHelperPrivate : public QObject
{
    Q_OBJECT
public:
    explicit FramelessHelperPrivate(QObject *parent = nullptr);

    QHash<QWidget *, WidgetData *> widgetData;
    bool widgetMovable = true;
    bool widgetResizable = true;
    bool rubberBandOnResize = false;
    bool rubberBandOnMove = false;
};

// Which edges and corners of a frame rectangle a cursor position lies on.
class CursorPosCalculator : public QObject
{
    Q_OBJECT
public:
    explicit CursorPosCalculator(QObject *parent = nullptr);

    void clear();
    void recalculate(const QPoint &globalPos, const QRect &frameRect);

    bool anyEdge = false;
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    bool topLeft = false;
    bool bottomLeft = false;
    bool topRight = false;
    bool bottomRight = false;
};

// Per-widget state of a FramelessHelper: the press, the hover cursor and the
// window flags to put back when the widget is released.
class WidgetData : public QObject
{
    Q_OBJECT
public:
    WidgetData(FramelessHelperPrivate *owner, QWidget *widget);
    ~WidgetData() override;

    // The registered widget; null once it has been destroyed.
    QWidget *widget() const;
    void syncRubberBand();
    void handleEvent(QEvent *event);

    // Called once the widget has started its destruction: from then on it is
    // never touched again, not even to restore its flags.
    void forgetWidget();

private:
    void onMousePress(QMouseEvent *event);
    void onMouseRelease(QMouseEvent *event);
    void onMouseMove(QMouseEvent *event);
    void onLeave(QEvent *event);
    void onHoverMove(QHoverEvent *event);

    void updateCursorShape(const QPoint &globalPos);
    void resizeWidget(const QPoint &globalPos);
    void moveWidget(const QPoint &globalPos);

    FramelessHelperPrivate *m_owner;
    QRubberBand *m_rubberBand = nullptr;
    QPointer<QWidget> m_widget;
    QPoint m_dragOffset;
    CursorPosCalculator m_pressCalc;
    CursorPosCalculator m_hoverCalc;
    bool m_leftPressed = false;
    bool m_cursorChanged = false;
    bool m_pressedInTitle = false;
    Qt::WindowFlags m_savedFlags;
};

// Lets the user move a frameless top-level widget by its title strip and
// resize it by its border. Works as an event filter only; every event still
// reaches the widget.
class FramelessHelper : public QObject
{
    Q_OBJECT
public:
    explicit FramelessHelper(QObject *parent = nullptr);
    ~FramelessHelper() override;

    void activateOn(QWidget *widget);
    void releaseWidget(QWidget *widget);

    void setWidgetMovable(bool movable);
    void setWidgetResizable(bool resizable);
    void setRubberBandOnMove(bool movable);
    void setRubberBandOnResize(bool resizable);
    // Both values are shared by every helper in the process; 0 is ignored.
    void setBorderWidth(unsigned int width);
    void setTitleHeight(unsigned int height);

    bool isWidgetMovable() const;
    bool isWidgetResizable() const;
    bool isRubberBandOnMove() const;
    bool isRubberBandOnResize() const;
    unsigned int borderWidth() const;
    unsigned int titleHeight() const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private slots:
    void onWidgetDestroyed(QObject *object);

private:
    FramelessHelperPrivate *d;
};
