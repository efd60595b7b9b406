/*
 * fitClientToScreen computes where a framed window fits inside the screen's free area. A keeper
 * object filters events of both the widget and its native window to keep the widget in that area.
 * It refits on show, and after that only when the frame margins differ from those of the last fit,
 * so a window the user drags out is left where it is. Each widget gets one keeper, a named child;
 * a later call finds it and refits at once.
 */
#include "app/widgets/windowfit.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect fitClientToScreen(const QRect &client, const QMargins &frame, const QRect &available)
{
    // An invalid rectangle, such as an empty one, is returned unchanged.
    if (!available.isValid() || !client.isValid())
        return client;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // The room is at least 1 by 1, so the size never drops to zero or below on a screen smaller
    // than the frame.
    const QSize room(qMax(1, available.width() - frameWidth), qMax(1, available.height() - frameHeight));
    const QSize size = client.size().boundedTo(room);
    // The frame's top-left corner, pulled in so the whole frame fits; when it
    // cannot, the title bar stays on the screen.
    const int outerWidth = size.width() + frameWidth;
    const int outerHeight = size.height() + frameHeight;
    // Example: the free area is 0 to 1919 wide, the frame is 8 on each side, and the client starts
    // at 1800 and is 400 wide. The outer width is 416, and min(1792, 1920 - 416) is 1504, so the
    // client lands at 1512. The outer qMax is applied last, so the left edge wins over the right.
    const int left = qMax(available.left(), qMin(client.left() - frame.left(), available.right() + 1 - outerWidth));
    const int top = qMax(available.top(), qMin(client.top() - frame.top(), available.bottom() + 1 - outerHeight));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

namespace {

class FrameOnScreenKeeper : public QObject
{
public:
    explicit FrameOnScreenKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        // There may be no native window before the first show; the Show event calls watchHandle
        // again, and until then fit returns at once.
        watchHandle();
        fit(true);
    }

    void fitNow() { fit(true); }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == m_window) {
            if (event->type() == QEvent::Show) {
                watchHandle();
                fit(true);
            } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
                fit(false);
            }
        } else if (object == m_handle && event->type() == QEvent::Expose) {
            fit(false);
        }
        return false;
    }

private:
    void watchHandle()
    {
        QWindow *handle = m_window->windowHandle();
        // A new handle replaces the old one, and the filter moves with it, so only one native
        // window is watched.
        if (!handle || handle == m_handle)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        m_handle->installEventFilter(this);
    }

    // On show, and when the frame changed since the last fit.
    void fit(bool shown)
    {
        // m_fitting stops the Move and Resize events caused by this function's own setGeometry
        // from fitting again.
        if (m_fitting || !m_window->isVisible() || !m_handle)
            return;
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        const QMargins frame = m_handle->frameMargins();
        // Later events refit only when the margins have changed, which is what leaves moves by the
        // user alone.
        if (!shown && m_fitted && frame == m_frame)
            return;
        QScreen *screen = m_handle->screen();
        if (!screen)
            return;
        // The window is marked as fitted before the comparison, so a window that already fits also
        // counts as done.
        m_fitted = true;
        m_frame = frame;
        const QRect client = m_window->geometry();
        const QRect fitted = fitClientToScreen(client, frame, screen->availableGeometry());
        if (fitted == client)
            return;
        m_fitting = true;
        m_window->setGeometry(fitted);
        m_fitting = false;
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QMargins m_frame;
    bool m_fitted = false;
    bool m_fitting = false;
};

} // namespace

void keepFrameOnScreen(QWidget *window)
{
    static const QString name = QStringLiteral("frameOnScreenKeeper");
    // Only direct children are searched, by name; the cast relies on the object with this name
    // being a keeper.
    if (QObject *keeper = window->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        static_cast<FrameOnScreenKeeper *>(keeper)->fitNow();
    else
        (new FrameOnScreenKeeper(window))->setObjectName(name);
}
