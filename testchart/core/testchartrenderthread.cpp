/*
 * Renders charts on a worker thread that holds at most one pending render job and one pending fit
 * job under m_mutex. Each request overwrites the pending job of its kind and wakes the loop in
 * run(), which takes a waiting render before a waiting fit. A render's number is checked against
 * m_latest before painting, between cabinet rows, and after scaling, so a render that has been
 * superseded is dropped without a signal. The last delivered chart stays in m_buffer, and its
 * memory is handed to the next render once no receiver still shares it.
 */
#include "testchart/core/testchartrenderthread.h"

#include <QMutexLocker>

namespace {

// A null chart or an empty area gives a null image. Otherwise fittedSize() has already kept the
// chart's proportions, so IgnoreAspectRatio only forces that exact box.
QImage fitImage(const QImage &chart, const QSize &fit)
{
    if (chart.isNull() || fit.isEmpty())
        return QImage();
    return chart.scaled(TestChartRenderThread::fittedSize(chart.size(), fit), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

TestChartRenderThread::TestChartRenderThread(QObject *parent)
    : QThread(parent)
{
}

TestChartRenderThread::~TestChartRenderThread()
{
    {
        QMutexLocker lock(&m_mutex);
        // Dropping the pending jobs and setting m_quit under the lock makes run() return at its
        // next wait. Bumping m_latest makes stale() true for a render under way, so wait() does
        // not block until that whole chart is painted.
        m_quit = true;
        m_render.reset();
        m_fit.reset();
    }
    m_latest.fetch_add(1);
    m_wake.wakeAll();
    wait();
}

QSize TestChartRenderThread::fittedSize(const QSize &chart, const QSize &area)
{
    if (chart.isEmpty() || area.isEmpty())
        return QSize();
    // Example: a 1920 x 1080 chart in an 800 x 600 area gives s = min(0.4167, 0.5556) = 0.4167 and
    // a box of 800 x 450, which keeps 1920 x 1080 at 800 x 450.
    const double s = qMin(double(area.width()) / chart.width(), double(area.height()) / chart.height());
    // The chart keeps its proportions within the area's width and the
    // truncated fitted height, as a smooth QImage::scaled() to that box gives.
    return chart.scaled(QSize(area.width(), int(chart.height() * s)), Qt::KeepAspectRatio);
}

QPoint TestChartRenderThread::fittedOffset(const QSize &chart, const QSize &area)
{
    if (chart.isEmpty() || area.isEmpty())
        return QPoint();
    const double s = qMin(double(area.width()) / chart.width(), double(area.height()) / chart.height());
    // Same example: the x offset is (800 - 800) / 2 = 0 and the y offset is (600 - 450) / 2 = 75,
    // so the chart stands centred vertically.
    return QPoint(int((area.width() - chart.width() * s) * 0.5), int((area.height() - chart.height() * s) * 0.5));
}

quint64 TestChartRenderThread::supersede()
{
    return m_latest.fetch_add(1) + 1;
}

quint64 TestChartRenderThread::requestRender(const TestChartSettings &settings, const QSize &fit)
{
    // The number is taken before the job is stored, so a render already under way turns stale at
    // once, and run() drops it at its next row check.
    const quint64 id = supersede();
    {
        QMutexLocker lock(&m_mutex);
        m_render = RenderJob{id, settings, fit};
    }
    if (!isRunning())
        start();
    m_wake.wakeAll();
    return id;
}

void TestChartRenderThread::requestFit(quint64 id, const QImage &chart, const QSize &fit)
{
    {
        QMutexLocker lock(&m_mutex);
        m_fit = FitJob{id, chart, fit};
    }
    if (!isRunning())
        start();
    m_wake.wakeAll();
}

void TestChartRenderThread::run()
{
    for (;;) {
        std::optional<RenderJob> render;
        std::optional<FitJob> fit;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_quit && !m_render && !m_fit)
                m_wake.wait(&m_mutex);
            if (m_quit)
                return;
            // A waiting render is taken before a waiting fit, so a fit queues behind any render
            // that has been asked for.
            if (m_render)
                render.swap(m_render);
            else
                fit.swap(m_fit);
        }
        if (fit) {
            const QImage fitted = fitImage(fit->chart, fit->fit);
            fit->chart = QImage();
            emit this->fitted(fit->id, fitted);
            continue;
        }
        const quint64 id = render->id;
        // A render counts as stale as soon as any later request or supersede() has moved m_latest
        // past its number.
        const std::function<bool()> stale = [this, id] { return m_latest.load() != id; };
        if (stale())
            continue;
        drawTestChart chart(render->settings);
        // Paint over the last chart when nobody holds it any more.
        if (m_buffer.isDetached())
            chart.chartPixmap.swap(m_buffer);
        // Clearing m_buffer drops this thread's share of the old chart for the span of the render.
        m_buffer = QImage();
        if (!chart.render(stale) || stale())
            continue;
        const QImage image = chart.image();
        const QImage fitted = fitImage(image, render->fit);
        if (stale())
            continue;
        // Keeping a share of the chart here lets its memory be reused once the receivers let it
        // go.
        m_buffer = image;
        emit rendered(id, image, fitted);
    }
}
