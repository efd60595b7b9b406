#pragma once

#include "testchart/core/drawtestchart.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <optional>

// Renders test charts on a thread of its own, newest request first: a new
// render request makes the render under way stop at its next cabinet row and
// drops any older request still waiting, so only the latest settings are
// ever delivered. Each chart comes with a copy scaled smoothly to fit the
// size given (as the preview shows it), so the receiver scales nothing.
class TestChartRenderThread : public QThread
{
    Q_OBJECT
public:
    explicit TestChartRenderThread(QObject *parent = nullptr);
    ~TestChartRenderThread() override; // stops the work under way and waits for the thread

    // Renders a copy of the settings and scales the chart to fit `fit`;
    // returns the request's number, given back by rendered().
    quint64 requestRender(const TestChartSettings &settings, const QSize &fit);
    // Marks every render asked for so far as stale at once (the one under
    // way stops at its next cabinet row; none of them is delivered).
    quint64 supersede();
    // Scales a chart already delivered to fit anew (after a resize); waits
    // behind a render that is asked for.
    void requestFit(quint64 id, const QImage &chart, const QSize &fit);

    // The fitted size of a chart in a widget of size `area`, and where it
    // stands in it: as large as fits, centred.
    static QSize fittedSize(const QSize &chart, const QSize &area);
    static QPoint fittedOffset(const QSize &chart, const QSize &area);

signals:
    // A render request completed (emitted on this thread; receivers in
    // other threads get it queued). chart is null for a chart that cannot
    // be rendered (zero or too large a size).
    void rendered(quint64 id, const QImage &chart, const QImage &fitted);
    // A fit request completed.
    void fitted(quint64 id, const QImage &fitted);

protected:
    void run() override;

private:
    struct RenderJob
    {
        quint64 id = 0;
        TestChartSettings settings;
        QSize fit;
    };
    struct FitJob
    {
        quint64 id = 0;
        QImage chart;
        QSize fit;
    };

    QMutex m_mutex;
    QWaitCondition m_wake;
    std::optional<RenderJob> m_render; // newest render request not yet started
    std::optional<FitJob> m_fit;
    bool m_quit = false;
    std::atomic<quint64> m_latest{0};  // number of the newest render request
    QImage m_buffer;                   // the last chart, painted over when nobody else holds it
};
