// Media library browser timings for bench/medialib-browser.sh: a generated
// library of N resources with a thumbnail each, the resource panel on the
// offscreen platform, and per step the median of several runs next to the
// plain store query of the same rows (the reference).
//
//   lumaret_bench_browser <work folder> [count] [runs]
//
// Prints one JSON object per line.

#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewitem.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/setting.h"
#include "medialib/store/storeheap.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Characters are picked from this string by index for the generated names, so part of the library
// has names in non-Latin script next to ASCII ones.
const QString kChinese = QStringLiteral("第张章李王赵钱孙周吴郑集片段素材舞台灯光视频");

void emitLine(const QJsonObject &object)
{
    // Each result is one compact JSON line, flushed at once so a script reading the pipe sees it
    // without waiting for the program to exit.
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

long statusKb(const char *field)
{
    // Reads a figure from the Linux /proc/self/status file and returns -1 when the file or the
    // field is missing.
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The field includes its colon, for example VmRSS:. The first word after it is the number,
        // and the kB unit is dropped.
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double medianMs(int runs, const std::function<void()> &step)
{
    // Gives the median time in milliseconds. With an even count the upper middle value is taken,
    // so 14 runs give index 7. runs must be positive, or the list is empty.
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QString nameOf(int i)
{
    // Five name shapes in turn. i = 0 gives a character, 0 and a suffix; i = 1 gives clip1.mp4; i
    // = 2 gives IMG_15838.mp4; i = 3 gives two characters; i = 4 gives 4.mp4.
    switch (i % 5) {
    case 0:
        return kChinese.at(i % kChinese.size()) + QString::number(i % 97) + QStringLiteral("集.mp4");
    case 1:
        return QStringLiteral("clip%1.mp4").arg(i);
    case 2:
        return QStringLiteral("IMG_%1.mp4").arg(i * 7919 % 100000);
    case 3:
        return QString(kChinese.at((i / 3) % kChinese.size())) + kChinese.at((i / 7) % kChinese.size())
               + QStringLiteral(".mp4");
    default:
        return QStringLiteral("%1.mp4").arg(i);
    }
}

// Rows straight into the store's tables in one transaction (an import of
// ten thousand files would take minutes), a small media file and a
// thumbnail file per row where the store looks for them.
bool generate(const QString &work, int count, IFolderPtr &folder)
{
    // Creates the library folder and its database, then one ordinary folder that half of the
    // resources will join.
    Setting::instance()->createLibrary(work, QStringLiteral("Bench"));
    QString error;
    if (!Explorer::instance()->createDb(Setting::instance()->resourceDbPath(), error))
        return false;
    folder = Explorer::instance()->addFolder(QStringLiteral("half"), FolderTypeOrdinary, error);
    const QString media = work + QStringLiteral("/media");
    QDir().mkpath(media);
    // One PNG is encoded once and then copied for each resource.
    QImage thumbnail(400, 225, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    const QString thumbnailTemplate = work + QStringLiteral("/template.png");
    thumbnail.save(thumbnailTemplate, "PNG");
    const QString thumbnails = Setting::instance()->resourceThumbnailFolder();

    QSqlDatabase db = QSqlDatabase::database();
    // All rows share one transaction, and the result of the commit is the result of the function.
    db.transaction();
    QSqlQuery insert(db);
    // Each row takes nine positional values in the table's column order, and the binds below must
    // follow that order.
    insert.prepare(QStringLiteral("insert into resourceMananger values(?,?,?,?,?,?,?,?,?)"));
    QSqlQuery relate(db);
    relate.prepare(QStringLiteral("insert into resFolderRelationManager values(?,?,?)"));
    const QDateTime base = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < count; ++i) {
        const QString id = QUuid::createUuid().toString();
        const QString path = media + QStringLiteral("/f%1.mp4").arg(i);
        QFile file(path);
        // File sizes cycle through 0 to 99999 bytes, so row 3 is 111 bytes; the same figure is
        // stored as text in the size column.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(i * 37 % 100000))
            return false;
        file.close();
        // The thumbnail is copied to the path that Resource::thumbnailPathFor gives for this media
        // file in the store's thumbnail folder.
        QFile::copy(thumbnailTemplate, Resource::thumbnailPathFor(path, thumbnails));
        insert.addBindValue(id);
        insert.addBindValue(path);
        insert.addBindValue(nameOf(i));
        insert.addBindValue(QString());
        // The times spread over about 28 hours from a base 30 days back, so sorting by date meets
        // many different values.
        insert.addBindValue(base.addSecs(i * 13 % 100003));
        insert.addBindValue(QString::number(i * 37 % 100000));
        insert.addBindValue(QStringLiteral("1920"));
        insert.addBindValue(QStringLiteral("1080"));
        insert.addBindValue(QStringLiteral("0"));
        if (!insert.exec())
            return false;
        // Only even rows join the ordinary folder, so it holds half of the library, for example
        // 5000 of 10000.
        if (i % 2 == 0) {
            relate.addBindValue(QUuid::createUuid().toString());
            relate.addBindValue(id);
            relate.addBindValue(folder->id());
            if (!relate.exec())
                return false;
        }
    }
    return db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // The heap set up as the program sets it up.
    StoreHeap::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lumaret_bench_browser <work folder> [count] [runs]\n");
        return 2;
    }
    const QString work = args.at(1);
    // The defaults are 10000 resources and 7 runs; an argument that is not a number converts to 0.
    const int count = args.size() > 2 ? args.at(2).toInt() : 10000;
    const int runs = args.size() > 3 ? args.at(3).toInt() : 7;
    IFolderPtr half;
    if (!generate(work, count, half)) {
        std::fprintf(stderr, "could not generate the library\n");
        return 1;
    }
    IExplorer *explorer = Explorer::instance();
    // The all-resources folder is created here, after generation, and the view starts on the half
    // folder.
    IFolderPtr all = explorer->createFolder(QStringLiteral("所有"), FolderTypeAll);
    IFolderSelector *selector = FolderSelector::instance();
    selector->setSelectedFolders({half});

    // This is the resident size before the panel exists, to compare with the figure taken once the
    // grid is filled.
    const long rssBefore = statusKb("VmRSS:");
    ResourceViewPanel panel;
    panel.resize(1280, 800);
    panel.show();
    // One pass of the event loop lets the shown panel lay itself out before any timing.
    QCoreApplication::processEvents();
    ResourceView *view = panel.resourceView();

    // A switch between the two folders, until the visible tiles are painted.
    bool toAll = true;
    auto switchFolder = [&] {
        selector->setSelectedFolders({toAll ? all : half});
        toAll = !toAll;
        // grab paints the viewport into a pixmap, so each timed step includes painting the visible
        // tiles.
        view->listWidget()->viewport()->grab();
    };
    // The reference switches between the same two folders with a direct store query and no
    // painting.
    auto queryFolder = [&] {
        explorer->searchResourcesByType(toAll ? all : half, 5, QString(), 0);
        toAll = !toAll;
    };
    // One untimed switch comes first; it also leaves toAll pointing at the other folder.
    switchFolder();
    const double switchMs = medianMs(runs, switchFolder);
    // queryFolder goes on switching from wherever switchFolder left toAll.
    const double switchRefMs = medianMs(runs, queryFolder);

    // One keystroke in the search field (default toggles), over the whole
    // library, until painted; the reference is the store's search.
    selector->setSelectedFolders({all});
    QLineEdit *line = panel.searchLineEdit();
    const QStringList texts{QStringLiteral("c"), QStringLiteral("cl"), QStringLiteral("cli"),
                            QStringLiteral("clip"), QStringLiteral("clip1")};
    int next = 0;
    auto keystroke = [&] {
        // The texts cycle through c, cl, cli, clip and clip1, so every step changes the text and
        // the filter runs again; twice the runs are timed.
        line->setText(texts.at(next++ % texts.size()));
        view->listWidget()->viewport()->grab();
    };
    auto querySearch = [&] {
        explorer->searchResources(all, {1, 0, 2}, texts.at(next++ % texts.size()), 0);
    };
    // The field is cleared first, so the first keystroke is a real change.
    line->clear();
    const double keyMs = medianMs(runs * 2, keystroke);
    // The index is reset, so the store search goes through the same texts in the same order.
    next = 0;
    const double keyRefMs = medianMs(runs * 2, querySearch);

    line->clear();
    // Switching away and back reloads the all-resources grid with an empty search before memory is
    // read.
    selector->setSelectedFolders({half});
    selector->setSelectedFolders({all});
    view->listWidget()->viewport()->grab();
    const long rssGrid = statusKb("VmRSS:");
    // VmHWM is the peak resident size of the process so far, which covers every step above.
    const long hwm = statusKb("VmHWM:");

    QJsonObject result;
    result[QStringLiteral("resources")] = count;
    result[QStringLiteral("gridItems")] = view->listWidget()->count();
    result[QStringLiteral("folderSwitchMs")] = switchMs;
    result[QStringLiteral("folderSwitchStoreMs")] = switchRefMs;
    result[QStringLiteral("keystrokeMs")] = keyMs;
    result[QStringLiteral("keystrokeStoreMs")] = keyRefMs;
    result[QStringLiteral("rssBeforePanelKb")] = qint64(rssBefore);
    result[QStringLiteral("rssWithGridKb")] = qint64(rssGrid);
    result[QStringLiteral("peakRssKb")] = qint64(hwm);
    // This is the count that ResourceViewItem keeps over the whole run.
    result[QStringLiteral("thumbnailLoads")] = ResourceViewItem::thumbnailLoads();
    emitLine(result);
    return 0;
}
