// Imports a folder of generated small pictures into a library through the
// media-library frame (the folder menu's import step), and measures how long
// the event loop was held at most while it ran: a 5 ms timer notes the gaps
// between its runs. The library may hold rows already, written straight
// through SQLite in one transaction. A reference import of as many other
// pictures goes straight to the store without any view. Prints one JSON line.
//
// The second form imports the given files one by one through the store and
// gives each file's time, read from the progress announcements; beside it
// the reference: for pictures the whole picture read and scaled to the
// thumbnail's width, as Qt alone does it; for videos the probe alone.
//
// With --folder the import goes into a user folder made and shown (selected)
// before it, so the store relates the new resources to it afterwards.
//
// Usage: medialib-import-bench [--folder] <work folder> [count] [rows already there]
//        medialib-import-bench --files <work folder> <file>...

#include "tests/medialib/browser/browserfixture.h"

#include "medialib/browser/classificationmanagerpanel.h"
#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/importresourceprogressbar.h"
#include "medialib/browser/mrmsystem.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewitem.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/icommon.h"
#include "medialib/store/iresfolderrelationmanager.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcedecodemedia.h"
#include "medialib/store/setting.h"
#include "medialib/store/storeheap.h"
#include "src/lumaretresources.h"
#include "transcode/core/vipsinit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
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
    // The longest gap that ended up to (before) or after a moment, in ms.
    double maxMs(double moment, bool before) const
    {
        double longest = 0;
        for (size_t i = 0; i < m_gaps.size(); ++i) {
            if ((m_ends[i] <= moment) == before)
                longest = std::max(longest, m_gaps[i]);
        }
        return longest;
    }
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    double percentileMs(double p) const
    {
        if (m_gaps.empty())
            return 0;
        std::vector<double> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[size_t(p * double(sorted.size() - 1))];
    }
    size_t samples() const { return m_gaps.size(); }
    // The longest gaps as [length, end] pairs in ms, longest first.
    QJsonArray longest(int count) const
    {
        std::vector<size_t> order(m_gaps.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return m_gaps[a] > m_gaps[b]; });
        QJsonArray result;
        for (size_t i = 0; i < order.size() && int(i) < count; ++i)
            result.append(QJsonArray{m_gaps[order[i]], m_ends[order[i]]});
        return result;
    }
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Per-file import times of files through the store, and the reference.
int perFile(const QDir &work, const QStringList &files)
{
    IExplorer *explorer = Explorer::instance();
    QString error;
    QDir().mkpath(work.filePath(QStringLiteral("filelib")));
    Setting::instance()->createLibrary(work.filePath(QStringLiteral("filelib")),
                                       QStringLiteral("Files"));
    if (!explorer->createDb(Setting::instance()->resourceDbPath(), error)) {
        std::fprintf(stderr, "library: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer clock;
    std::vector<double> marks;
    QObject::connect(explorer, &IExplorer::resourceAdding, explorer,
                     [&](qulonglong) { marks.push_back(double(clock.nsecsElapsed()) / 1e6); });
    clock.start();
    const int stored = explorer->addResources(files, error).size();
    std::vector<double> times;
    for (size_t i = 0; i < marks.size(); ++i)
        times.push_back(marks[i] - (i ? marks[i - 1] : 0.0));

    std::vector<double> references;
    for (const QString &file : files) {
        clock.restart();
        if (Resource::typeFromSuffixOnly(file) == ResourceTypeVideo) {
            ResourceDecodeMedia::instance()->DecodeVideoInfo(file.toUtf8().constData());
        } else {
            QImageReader reader(file);
            const QImage image = reader.read().scaledToWidth(400, Qt::SmoothTransformation);
            if (image.isNull())
                return 1;
        }
        references.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    QJsonArray each;
    for (double t : times)
        each.append(t);
    const QJsonObject result{{"files", int(files.size())},
                             {"stored", stored},
                             {"medianMs", median(times)},
                             {"maxMs", times.empty() ? 0 : *std::max_element(times.begin(), times.end())},
                             {"referenceMedianMs", median(references)},
                             {"times", each}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return stored == files.size() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The heap set up as the program sets it up.
    StoreHeap::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
    lumaretInitResources();
    lumaretInitVips(argv[0]);
    QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--files"))
        return perFile(QDir(args.at(2)), args.mid(3));
    const bool intoFolder = args.size() > 1 && args.at(1) == QLatin1String("--folder");
    if (intoFolder)
        args.removeAt(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: medialib-import-bench [--folder] <work folder> [count] [rows]\n"
                             "       medialib-import-bench --files <work folder> <file>...\n");
        return 2;
    }
    const QDir work(args.at(1));
    const int count = args.size() > 2 ? args.at(2).toInt() : 1000;
    const int existing = args.size() > 3 ? args.at(3).toInt() : 0;
    const QString media = work.filePath(QStringLiteral("media"));
    const QString reference = work.filePath(QStringLiteral("reference"));
    if (!writePictures(media, count, 0) || (existing == 0 && !writePictures(reference, count, 180))) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }

    IExplorer *explorer = Explorer::instance();
    QString error;
    QElapsedTimer clock;
    int referenceRows = 0;
    double referenceMs = 0;
    // Reference: the store alone, in an empty library of its own (only with
    // an empty library under test, where the two compare).
    if (existing == 0) {
        QDir().mkpath(work.filePath(QStringLiteral("reflib")));
        Setting::instance()->createLibrary(work.filePath(QStringLiteral("reflib")),
                                           QStringLiteral("Ref"));
        if (!explorer->createDb(Setting::instance()->resourceDbPath(), error)) {
            std::fprintf(stderr, "reference library: %s\n", qPrintable(error));
            return 1;
        }
        clock.start();
        referenceRows = explorer->addResources(ICommon::getFileList(reference), error).size();
        referenceMs = double(clock.nsecsElapsed()) / 1e6;
    }

    QDir().mkpath(work.filePath(QStringLiteral("lib")));
    Setting::instance()->createLibrary(work.filePath(QStringLiteral("lib")), QStringLiteral("Bench"));
    if (!explorer->createDb(Setting::instance()->resourceDbPath(), error)) {
        std::fprintf(stderr, "library: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer fillClock;
    fillClock.start();
    if (!BrowserFixture::prefill(existing)) {
        std::fprintf(stderr, "cannot fill the library\n");
        return 1;
    }
    const double fillMs = double(fillClock.nsecsElapsed()) / 1e6;
    IFolderPtr userFolder;
    if (intoFolder) {
        userFolder = explorer->addFolder(QStringLiteral("导入"), FolderTypeOrdinary, error);
        if (!userFolder) {
            std::fprintf(stderr, "cannot make the folder: %s\n", qPrintable(error));
            return 1;
        }
    }
    MRMSystem frame;
    frame.resize(1280, 720);
    frame.show();
    if (userFolder)
        BrowserFixture::selectFolder(userFolder);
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
    double refreshMs = 0;
    // The event processing after the last stored resource: the gaps up to it
    // are the import's own slices, the ones after it include the refresh of
    // the grid and the tree that the new resources bring.
    double lastAddingMs = 0;
    QObject::connect(explorer, &IExplorer::resourceAdding, &frame,
                     [&](qulonglong) { lastAddingMs = meter.nowMs(); });
    // The step that relates the new resources to the shown user folder,
    // with the views taking the relations in: from the end of the views'
    // handling of the new resources to the end of that of the relations.
    double relateFromMs = 0;
    double relateMs = 0;
    QObject::connect(explorer, &IExplorer::resourceAdd, &frame,
                     [&](IResourcePtrList) { relateFromMs = meter.nowMs(); });
    QObject::connect(explorer, &IExplorer::resFolderRelationAdd, &frame,
                     [&](IResFolderRelationPtrList) { relateMs = meter.nowMs() - relateFromMs; });
    QTimer::singleShot(50, &frame, [&] {
        meter.start();
        clock.start();
        frame.classificationManagerPanel()->importPaths(ICommon::getFileList(media));
        importMs = double(clock.nsecsElapsed()) / 1e6;
        // Let the deferred work after the import (the grid and the tree
        // taking in the new resources, counts, first paint) run under the
        // meter too: until the views are done, and 300 ms more.
        auto *poll = new QTimer(&frame);
        QObject::connect(poll, &QTimer::timeout, &frame, [&, poll] {
            if (frame.resourceViewPanel()->resourceView()->isInserting()
                || frame.classificationManagerPanel()->view()->isRecounting())
                return;
            poll->stop();
            refreshMs = double(clock.nsecsElapsed()) / 1e6 - importMs;
            QTimer::singleShot(300, &app, [&] {
                meter.stop();
                app.quit();
            });
        });
        poll->start(5);
    });
    app.exec();

    ResourceView *grid = frame.resourceViewPanel()->resourceView();
    const int rows = explorer->allResources().size() - existing;
    // What the user sees after the refresh must be what a search of the
    // library gives: the grid in the search's order, the count of "所有".
    const IFolderPtrList shownFolders = FolderSelector::instance()->selectedFolders();
    IResourcePtrList searched;
    for (const IFolderPtr &folder : shownFolders) {
        searched += explorer->searchResources(
            folder, Setting::instance()->searchTypeList({1, 0, 2}),
            QVariant(frame.resourceViewPanel()->searchLineEdit()->text()),
            Setting::instance()->sortType(0));
    }
    bool gridMatches = searched.size() == grid->listWidget()->count();
    for (int i = 0; gridMatches && i < searched.size(); ++i) {
        const auto *tile = static_cast<ResourceViewItem *>(grid->listWidget()->item(i));
        gridMatches = tile->resource()->id() == searched.at(i)->id();
    }
    const QString treeCount =
        frame.classificationManagerPanel()->view()->allItem()->itemWidget()->countLabel()->text();
    // Into a user folder: every new resource is related to it once.
    const int related =
        userFolder ? explorer->resFolderRelationManager()->relationsByFolderId(userFolder->id()).size()
                   : 0;
    const bool relatedOk = !userFolder || related == count;
    QJsonObject result{{"files", count},
                       {"existing", existing},
                       {"folder", intoFolder},
                       {"related", related},
                       {"relateMs", relateMs},
                       {"fillMs", fillMs},
                       {"rows", rows},
                       {"gridItems", grid->listWidget()->count()},
                       {"treeCount", treeCount},
                       {"gridMatchesSearch", gridMatches},
                       {"importMs", importMs},
                       {"refreshMs", refreshMs},
                       {"referenceRows", referenceRows},
                       {"referenceMs", referenceMs},
                       {"maxStallMs", meter.maxMs()},
                       {"maxStallEndMs", meter.maxEndMs()},
                       {"importStallMs", meter.maxMs(lastAddingMs + 1.0, true)},
                       {"refreshStallMs", meter.maxMs(lastAddingMs + 1.0, false)},
                       {"p99StallMs", meter.percentileMs(0.99)},
                       {"medianStallMs", meter.percentileMs(0.5)},
                       {"loopSamples", int(meter.samples())},
                       {"longestStalls", meter.longest(5)},
                       {"barValues", barValues},
                       {"barHidden", !bar->isVisible()}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return rows == count && gridMatches && relatedOk ? 0 : 1;
}
