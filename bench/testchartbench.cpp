// Timings for bench/testchart.sh: a full render of a chart, a repaint of the
// preview from its cached picture, and a plain fill of a picture of the same
// size (already allocated) as the reference. Prints "name milliseconds" lines, medians of the runs.
// Usage: lumaret_bench_testchart WIDTH HEIGHT ROWS COLUMNS [RUNS]

#include "src/lumaretresources.h"
#include "testchart/core/drawtestchart.h"
#include "testchart/ui/priviewwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()> &job)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        job();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT ROWS COLUMNS [RUNS]\n", argv[0]);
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
    if (chart->image().isNull()) {
        std::fprintf(stderr, "chart not rendered\n");
        return 1;
    }

    PriviewWidget preview;
    preview.resize(1400, 800);
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    preview.renderNow();
    const quint64 renders = chart->renderCount();
    const double firstPaint = medianMs(1, [&] { preview.render(&target); });
    const double repaint = medianMs(runs, [&] { preview.render(&target); });
    if (chart->renderCount() != renders) {
        std::fprintf(stderr, "a repaint rendered the chart again\n");
        return 1;
    }
    std::printf("fill %.2f\ncold_render %.2f\nrender %.2f\nfirst_paint %.2f\nrepaint %.2f\n", fill, coldRender, render, firstPaint, repaint);
    return 0;
}
