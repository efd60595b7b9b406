// Timings for bench/testchart.sh. Two modes:
//   lumaret_bench_testchart WIDTH HEIGHT ROWS COLUMNS [RUNS]
//     a full render of a chart, a repaint of the preview from its fitted
//     picture, and a plain fill of a picture of the same size (already
//     allocated) as the reference;
//   lumaret_bench_testchart --page WIDTH HEIGHT ROWS COLUMNS [RUNS]
//     the test-chart page, shown offscreen, set to that grid through its
//     spin boxes: the longest event-loop stall (a 2 ms heartbeat on the GUI
//     thread) from the edit until the new chart is on display, against the
//     idle page; an edit made while a render runs restarts it.
// Prints "name milliseconds" lines, medians of the runs.

#include "src/lumaretresources.h"
#include "testchart/core/drawtestchart.h"
#include "testchart/ui/decodetestchart.h"
#include "testchart/ui/priviewwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double medianOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double medianMs(int runs, const std::function<void()> &job)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        job();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return medianOf(ms);
}

// Ticks every 2 ms on the GUI thread; the longest gap between ticks is the
// longest stall of the event loop.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Runs the event loop until the preview shows a new chart (or 120 s pass).
bool waitForChart(PriviewWidget *preview)
{
    QEventLoop loop;
    QObject::connect(preview, &PriviewWidget::chartShown, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

int pageMode(const QStringList &args)
{
    const int width = args.at(2).toInt();
    const int height = args.at(3).toInt();
    const int rows = args.at(4).toInt();
    const int columns = args.at(5).toInt();
    const int runs = args.size() > 6 ? qMax(1, args.at(6).toInt()) : 5;

    DecodeTestChart page;
    page.resize(1280, 820);
    page.show();
    auto *preview = page.findChild<PriviewWidget *>(QStringLiteral("widget_Priview"));
    auto *pixWidth = page.findChild<QSpinBox *>(QStringLiteral("spinBox_PixWidth"));
    auto *pixHeight = page.findChild<QSpinBox *>(QStringLiteral("spinBox_PixHeight"));
    auto *rowBox = page.findChild<QSpinBox *>(QStringLiteral("spinBox_Column")); // "行": rows
    auto *columnBox = page.findChild<QSpinBox *>(QStringLiteral("spinBox_Row"));
    if (!preview || !pixWidth || !pixHeight || !rowBox || !columnBox) {
        std::fprintf(stderr, "page controls missing\n");
        return 1;
    }
    waitForChart(preview); // the page's first chart
    pixWidth->setValue(width);
    pixHeight->setValue(height);
    rowBox->setValue(rows);
    columnBox->setValue(columns);
    if (!waitForChart(preview)) {
        std::fprintf(stderr, "no chart\n");
        return 1;
    }

    Heartbeat beat;
    beat.start();
    QEventLoop idle;
    QTimer::singleShot(500, &idle, &QEventLoop::quit);
    idle.exec();
    const double idleStall = beat.stop();

    // An edit of the grid: from the edit until the chart is shown.
    std::vector<double> stalls, totals, restartStalls, restartTotals;
    for (int i = 0; i < runs; ++i) {
        beat.start();
        QElapsedTimer total;
        total.start();
        rowBox->setValue(i % 2 ? rows : rows - 1);
        if (!waitForChart(preview))
            return 1;
        totals.push_back(total.nsecsElapsed() / 1e6);
        stalls.push_back(beat.stop());
    }
    // An edit, and another one while that chart renders: the second wins.
    for (int i = 0; i < runs; ++i) {
        beat.start();
        QElapsedTimer total;
        total.start();
        columnBox->setValue(columns - 1);
        QEventLoop mid;
        QTimer::singleShot(PriviewWidget::MergeDelayMs + 150, &mid, &QEventLoop::quit);
        mid.exec();
        columnBox->setValue(columns);
        if (!waitForChart(preview))
            return 1;
        restartTotals.push_back(total.nsecsElapsed() / 1e6);
        restartStalls.push_back(beat.stop());
        if (preview->pixmap.isNull() || drawTestChart::instance()->columns != columns)
            return 1;
    }
    std::printf("idle_stall %.2f\nedit_stall %.2f\nedit_total %.2f\nrestart_stall %.2f\nrestart_total %.2f\n",
                idleStall, *std::max_element(stalls.begin(), stalls.end()), medianOf(totals),
                *std::max_element(restartStalls.begin(), restartStalls.end()), medianOf(restartTotals));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == QLatin1String("--page"))
        return pageMode(args);
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s [--page] WIDTH HEIGHT ROWS COLUMNS [RUNS]\n", argv[0]);
        return 1;
    }
    const int runs = args.size() > 5 ? qMax(1, args.at(5).toInt()) : 7;
    drawTestChart *chart = drawTestChart::instance();
    chart->width = args.at(1).toInt();
    chart->height = args.at(2).toInt();
    chart->rows = args.at(3).toInt();
    chart->columns = args.at(4).toInt();

    QImage plain(chart->width, chart->height, QImage::Format_ARGB32_Premultiplied);
    plain.fill(QColor(0, 0, 0));
    const double fill = medianMs(runs, [&] { plain.fill(QColor(0, 0, 0)); });
    plain = QImage();
    // The first render allocates the picture; later ones paint into it.
    const double coldRender = medianMs(1, [&] { chart->render(); });
    const double render = medianMs(runs, [&] { chart->render(); });
    // Processor time of one render: what a render costs on an idle machine,
    // whatever else the machine runs.
    const std::clock_t cpuStart = std::clock();
    chart->render();
    const double renderCpu = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    if (chart->image().isNull()) {
        std::fprintf(stderr, "chart not rendered\n");
        return 1;
    }

    PriviewWidget preview;
    preview.resize(1400, 800);
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    preview.renderNow();
    if (!waitForChart(&preview)) {
        std::fprintf(stderr, "preview not rendered\n");
        return 1;
    }
    const quint64 renders = chart->renderCount();
    const double firstPaint = medianMs(1, [&] { preview.render(&target); });
    const double repaint = medianMs(runs, [&] { preview.render(&target); });
    if (chart->renderCount() != renders) {
        std::fprintf(stderr, "a repaint rendered the chart again\n");
        return 1;
    }
    std::printf("fill %.2f\ncold_render %.2f\nrender %.2f\nrender_cpu %.2f\nfirst_paint %.2f\nrepaint %.2f\n", fill,
                coldRender, render, renderCpu, firstPaint, repaint);
    return 0;
}
