#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class TestChartRenderThread;

// The chart preview. Charts render on a thread of their own, once per change
// (changes arriving close together are merged by a short timer); a change
// during a render stops it and the newest settings render instead. The
// preview keeps showing its last picture until the new one is ready; exposes
// and resizes only draw the picture already fitted to the widget.
class PriviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PriviewWidget(QWidget *parent = nullptr);
    ~PriviewWidget() override;

    // Renders afresh from the current parameters (on the calling thread, so
    // the file always holds the whole current chart) and writes the picture
    // to path, in the format of its suffix. Reports success and failure in a box.
    bool savePixmap(const QString &path);

    // Asks for a new render after the merge delay; a render under way is
    // stale at once.
    void requestRender();
    // Starts the render of the current parameters now (it arrives later).
    void renderNow();
    // True while a render asked for has not arrived.
    bool isRendering() const { return m_pending != 0 || m_renderTimer.isActive(); }

    // The full-size chart of the last render (null while a newer one renders:
    // the preview then shows its fitted copy).
    QImage pixmap;

    static constexpr int MergeDelayMs = 120;

signals:
    // A newly rendered chart is on display.
    void chartShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onRendered(quint64 id, const QImage &chart, const QImage &fitted);
    void onFitted(quint64 id, const QImage &fitted);

    QTimer m_renderTimer;
    TestChartRenderThread *m_thread = nullptr;
    quint64 m_pending = 0;  // request whose chart is awaited, 0 for none
    quint64 m_shownId = 0;  // request whose chart is on display
    QSize m_chartSize;      // full size of the chart on display
    QImage m_scaled;        // the chart on display, fitted to m_scaledFor
    QSize m_scaledFor;
    QSize m_fitAsked;       // widget size a fit was asked for
    bool m_started = false;
};
