// Imports a folder of generated small pictures into a fresh library through
// the media-library frame (the folder menu's import step), and measures how
// long the event loop was held at most while it ran: a 5 ms timer notes the
// gaps between its runs. A reference import of as many other pictures goes
// straight to the store without any view. Prints one JSON line.
// Usage: medialib-import-bench <work folder> [count]

#include "medialib/browser/classificationmanagerpanel.h"
#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/importresourceprogressbar.h"
#include "medialib/browser/mrmsystem.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/icommon.h"
#include "medialib/store/setting.h"
#include "src/lumaretresources.h"
#include "transcode/core/vipsinit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool writePictures(const QString &folder, int count, int seed)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        QImage image(96, 64, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37 + seed) % 360, 160, 200));
        QPainter painter(&image);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        if (!image.save(QStringLiteral("%1/pic%2.png").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                        "PNG"))
            return false;
    }
    return true;
}

// Gaps between runs of a fast timer: how long the event loop was held.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_gaps.clear();
        m_ends.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double maxMs() const
    {
        return m_gaps.empty() ? 0 : *std::max_element(m_gaps.begin(), m_gaps.end());
    }
    double percentileMs(double p) const
    {
        if (m_gaps.empty())
            return 0;
        std::vector<double> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[size_t(p * double(sorted.size() - 1))];
    }
    size_t samples() const { return m_gaps.size(); }
    // When the longest gap ended, in ms from the start.
    double maxEndMs() const
    {
        if (m_gaps.empty())
            return 0;
        const size_t at = size_t(std::max_element(m_gaps.begin(), m_gaps.end()) - m_gaps.begin());
        return m_ends[at];
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_gaps.push_back(double(now - m_last) / 1e6);
        m_ends.push_back(double(now) / 1e6);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_gaps;
    std::vector<double> m_ends;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
    lumaretInitResources();
    lumaretInitVips(argv[0]);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: medialib-import-bench <work folder> [count]\n");
        return 2;
    }
    const QDir work(args.at(1));
    const int count = args.size() > 2 ? args.at(2).toInt() : 1000;
    const QString media = work.filePath(QStringLiteral("media"));
    const QString reference = work.filePath(QStringLiteral("reference"));
    if (!writePictures(media, count, 0) || !writePictures(reference, count, 180)) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }

    IExplorer *explorer = Explorer::instance();
    QString error;
    // Reference: the store alone, in a library of its own.
    QDir().mkpath(work.filePath(QStringLiteral("reflib")));
    Setting::instance()->createLibrary(work.filePath(QStringLiteral("reflib")), QStringLiteral("Ref"));
    if (!explorer->createDb(Setting::instance()->resourceDbPath(), error)) {
        std::fprintf(stderr, "reference library: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    const int referenceRows = explorer->addResources(ICommon::getFileList(reference), error).size();
    const double referenceMs = double(clock.nsecsElapsed()) / 1e6;

    QDir().mkpath(work.filePath(QStringLiteral("lib")));
    Setting::instance()->createLibrary(work.filePath(QStringLiteral("lib")), QStringLiteral("Bench"));
    if (!explorer->createDb(Setting::instance()->resourceDbPath(), error)) {
        std::fprintf(stderr, "library: %s\n", qPrintable(error));
        return 1;
    }
    MRMSystem frame;
    frame.resize(1280, 720);
    frame.show();
    ImportResourceProgressBar *bar = frame.importProgressBar();
    int barValues = 0;
    int lastValue = -1;
    QObject::connect(explorer, &IExplorer::resourceAdding, &frame, [&](qulonglong) {
        if (bar->progressBar()->value() != lastValue) {
            lastValue = bar->progressBar()->value();
            ++barValues;
        }
    });

    StallMeter meter;
    double importMs = 0;
    QTimer::singleShot(50, &frame, [&] {
        meter.start();
        clock.restart();
        frame.classificationManagerPanel()->importPaths(ICommon::getFileList(media));
        importMs = double(clock.nsecsElapsed()) / 1e6;
        // Let the deferred work after the import (counts, first paint) run
        // under the meter too.
        QTimer::singleShot(300, &app, [&] {
            meter.stop();
            app.quit();
        });
    });
    app.exec();

    ResourceView *grid = frame.resourceViewPanel()->resourceView();
    const int rows = explorer->allResources().size();
    const QString treeCount =
        frame.classificationManagerPanel()->view()->allItem()->itemWidget()->countLabel()->text();
    QJsonObject result{{"files", count},
                       {"rows", rows},
                       {"gridItems", grid->listWidget()->count()},
                       {"treeCount", treeCount},
                       {"importMs", importMs},
                       {"referenceRows", referenceRows},
                       {"referenceMs", referenceMs},
                       {"maxStallMs", meter.maxMs()},
                       {"maxStallEndMs", meter.maxEndMs()},
                       {"p99StallMs", meter.percentileMs(0.99)},
                       {"medianStallMs", meter.percentileMs(0.5)},
                       {"loopSamples", int(meter.samples())},
                       {"barValues", barValues},
                       {"barHidden", !bar->isVisible()}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return rows == count ? 0 : 1;
}
