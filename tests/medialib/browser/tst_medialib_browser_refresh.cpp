// What the grid and the folder tree show once they have taken in an import
// through the media-library frame: for every kind of shown folder, search
// types, search text and sort order, exactly what a new search and new counts
// give. The grid applies the new resources a slice per event-loop turn (here
// one resource per slice); a search, a second import or another library during
// that ends with the newest result, and closing the frame then is harmless.

#include "browserfixture.h"

#include "medialib/browser/classificationmanagerpanel.h"
#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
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
#include "medialib/store/setting.h"
#include "src/lumaretresources.h"
#include "tests/support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Names of the resources there before the import and of those it brings:
// some match the texts of the table ("pic1" anywhere, "pic" at the start,
// ASCII letters in any case).
const QStringList kExistingNames{"pic01.png", "e1.png",   "apic3.png", "red1.png", "PIC15.png",
                                 "e2.png",    "pic2.png", "x.png",     "y.png",    "中文.png"};
const QStringList kImportedNames{"pic10.png", "pic2b.png", "apic1.png",
                                 "new.png",   "PIC12.png", "标签.png"};

enum class Shown { All, Unclassified, Dustbin, UserFolder };

// A new empty library in its own folder under parent.
bool newLibrary(const QString &folder, QString &error)
{
    return QDir().mkpath(folder) && BrowserFixture::createLibrary(folder, error);
}

QStringList ids(const IResourcePtrList &list)
{
    QStringList result;
    for (const IResourcePtr &resource : list)
        result.append(resource->id());
    return result;
}

// The pairs of a list of folder relations as "resource>folder" texts.
QStringList pairs(const IResFolderRelationPtrList &list)
{
    QStringList result;
    for (const IResFolderRelationPtr &relation : list)
        result.append(relation->resId() + QLatin1Char('>') + relation->folderId());
    return result;
}

} // namespace

class TestMedialibBrowserRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void afterImportAsAfterASearch_data();
    void afterImportAsAfterASearch();
    void newestWinsDuringTheRefresh_data();
    void newestWinsDuringTheRefresh();
    void closingDuringTheRefresh();
    void refreshHoldsTheLoopBriefly();
    void importRelatesToSelectedFolders_data();
    void importRelatesToSelectedFolders();
    void relatingHoldsTheLoopBriefly();

private:
    // A new library in a folder of its own with the existing resources: a
    // user folder holding the first four, "red" on the first five, the
    // last two in the dustbin. Gives the folder to show.
    IFolderPtr prepareLibrary(Shown shown);
    QStringList importNew(const QString &tag, const QStringList &names);
    // A new library as prepareLibrary makes it with "所有" shown by the
    // default search, and an import through the frame: true when it has
    // returned and the grid is still taking its resources in (one per slice).
    bool importWhileShowingAll(const QString &tag);
    bool waitForViews();
    // Imports paths through the frame while folder is shown and gives the
    // longest time the event loop was held, in ms, until the grid and the
    // tree have taken the import in and shown is true (negative when they
    // never do).
    double longestHoldDuringImport(const IFolderPtr &folder, const QStringList &paths,
                                   const std::function<bool()> &shown = [] { return true; });
    // The grid against a new search of the selected folders, the tree's
    // counts against the all-resources searches of their folders.
    void verifyAsASearch();

    QTemporaryDir m_dir;
    std::unique_ptr<MRMSystem> m_frame;
    IFolderPtr m_userFolder;
    int m_library = 0;
};

void TestMedialibBrowserRefresh::initTestCase()
{
    BrowserFixture::setApplicationNames();
    lumaretInitResources();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(newLibrary(m_dir.filePath(QStringLiteral("first")), error),
             qPrintable(error));
    m_frame = std::make_unique<MRMSystem>();
    m_frame->resize(1200, 700);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void TestMedialibBrowserRefresh::cleanupTestCase()
{
    Setting::instance()->setSortType(0);
    Setting::instance()->setSearchTypeList({1, 0, 2});
    m_frame.reset();
}

IFolderPtr TestMedialibBrowserRefresh::prepareLibrary(Shown shown)
{
    const QString folder = m_dir.filePath(QStringLiteral("lib%1").arg(++m_library));
    QString error;
    if (!newLibrary(folder, error))
        return IFolderPtr();
    QStringList paths;
    for (const QString &name : kExistingNames) {
        const QString path = folder + QStringLiteral("/media/") + name;
        if (!BrowserFixture::writePng(path, 24, 16, Qt::darkCyan))
            return IFolderPtr();
        paths.append(path);
    }
    IExplorer *explorer = Explorer::instance();
    if (BrowserFixture::add(paths).size() != paths.size())
        return IFolderPtr();
    m_userFolder = explorer->addFolder(QStringLiteral("文件夹"), FolderTypeOrdinary, error);
    if (!m_userFolder)
        return IFolderPtr();
    explorer->addResourcesToFolder(paths.mid(0, 4), m_userFolder->id(), error);
    explorer->addLabel(QStringLiteral("red"), error);
    explorer->addResourcesLabel(paths.mid(0, 5), QStringLiteral("red"), error);
    explorer->moveResourcesToDustbin(paths.mid(paths.size() - 2), error);
    switch (shown) {
    case Shown::All:
        return BrowserFixture::allFolder();
    case Shown::Unclassified:
        return BrowserFixture::unclassifiedFolder();
    case Shown::Dustbin:
        return BrowserFixture::dustbinFolder();
    case Shown::UserFolder:
        return m_userFolder;
    }
    return IFolderPtr();
}

QStringList TestMedialibBrowserRefresh::importNew(const QString &tag, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        const QString path =
            m_dir.filePath(QStringLiteral("lib%1/%2/").arg(m_library).arg(tag)) + name;
        if (!BrowserFixture::writePng(path, 24, 16, Qt::darkYellow))
            return QStringList();
        paths.append(path);
    }
    m_frame->classificationManagerPanel()->importPaths(paths);
    return paths;
}

bool TestMedialibBrowserRefresh::importWhileShowingAll(const QString &tag)
{
    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    panel->searchLineEdit()->clear();
    Setting::instance()->setSearchTypeList({1, 0, 2});
    Setting::instance()->setSortType(0);
    const IFolderPtr all = prepareLibrary(Shown::All);
    if (!all)
        return false;
    BrowserFixture::selectFolder(all);
    if (!waitForViews())
        return false;
    panel->resourceView()->setSliceLimit(1);
    return importNew(tag, kImportedNames).size() == kImportedNames.size()
           && panel->resourceView()->isInserting();
}

bool TestMedialibBrowserRefresh::waitForViews()
{
    return QTest::qWaitFor(
        [this] {
            return !m_frame->resourceViewPanel()->resourceView()->isInserting()
                   && !m_frame->classificationManagerPanel()->view()->isRecounting();
        },
        10000);
}

void TestMedialibBrowserRefresh::verifyAsASearch()
{
    IExplorer *explorer = Explorer::instance();
    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    IResourcePtrList searched;
    for (const IFolderPtr &folder : FolderSelector::instance()->selectedFolders()) {
        searched += explorer->searchResources(folder, Setting::instance()->searchTypeList({1, 0, 2}),
                                              QVariant(panel->searchLineEdit()->text()),
                                              Setting::instance()->sortType(0));
    }
    QCOMPARE(ids(panel->resourceView()->resources()), ids(searched));
    QStringList tiles;
    const ResourceListWidget *list = panel->resourceView()->listWidget();
    for (int row = 0; row < list->count(); ++row)
        tiles.append(static_cast<ResourceViewItem *>(list->item(row))->resource()->id());
    QCOMPARE(tiles, ids(searched));

    ClassificationManagerView *tree = m_frame->classificationManagerPanel()->view();
    QList<ClassificationTreeItemFolder *> items{tree->allItem(), tree->unclassifiedItem(),
                                                tree->dustbinItem()};
    items += tree->folderManagerItem()->folderItems();
    for (ClassificationTreeItemFolder *item : qAsConst(items)) {
        const int count =
            explorer->searchResources(item->folder(), {5}, QVariant(QString()), 0).size();
        QCOMPARE(item->itemWidget()->countLabel()->text(),
                 count == 0 ? QString() : QString::number(count));
    }
}

void TestMedialibBrowserRefresh::afterImportAsAfterASearch_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sortType");
    // Whether the grid shows a search (the text searched again) rather than
    // the folder's listing (what selecting a folder shows).
    QTest::addColumn<bool>("searched");
    // Types stored after the grid was filled, as a toggle click does.
    QTest::addColumn<QList<int>>("typesAfter");
    QTest::addColumn<bool>("sliced");

    const QList<int> all{1, 0, 2};
    const QList<int> same;
    const int a = int(Shown::All);
    const int u = int(Shown::Unclassified);
    const int f = int(Shown::UserFolder);
    const QString none;
    // The last column: whether the grid takes in the import a slice at a
    // time (several imported resources join an unsorted search or listing)
    // rather than by a new search or in one go.
    QTest::newRow("empty library") << false << a << all << none << 0 << false << same << true;
    QTest::newRow("listing of all") << true << a << all << none << 0 << false << same << true;
    QTest::newRow("search of all") << true << a << all << none << 0 << true << same << true;
    QTest::newRow("unclassified") << true << u << all << none << 0 << true << same << true;
    QTest::newRow("unclassified listing") << true << u << all << none << 0 << false << same << true;
    QTest::newRow("user folder listing") << true << f << all << none << 0 << false << same << true;
    QTest::newRow("user folder search")
        << true << f << QList<int>{0} << QStringLiteral("pic") << 0 << true << same << true;
    QTest::newRow("dustbin") << true << int(Shown::Dustbin) << all << none << 0 << false << same
                             << false;
    QTest::newRow("keyword") << true << a << QList<int>{0} << QStringLiteral("pic1") << 0 << true
                             << same << true;
    QTest::newRow("name beginning")
        << true << a << QList<int>{1} << QStringLiteral("pic") << 0 << true << same << true;
    QTest::newRow("label") << true << a << QList<int>{2} << QStringLiteral("red") << 0 << true
                           << same << false;
    QTest::newRow("three types, text")
        << true << a << all << QStringLiteral("p") << 0 << true << same << true;
    QTest::newRow("label type only, listing")
        << true << a << QList<int>{2} << none << 0 << false << same << false;
    QTest::newRow("no types") << true << a << QList<int>() << QStringLiteral("pic") << 0 << true
                              << same << false;
    QTest::newRow("types toggled after the search")
        << true << a << QList<int>{0} << none << 0 << true << QList<int>{2} << false;
    for (int sort = 1; sort <= 6; ++sort) {
        QTest::addRow("sort %d", sort) << true << a << all << none << sort << false << same << false;
        QTest::addRow("sort %d, keyword", sort)
            << true << a << QList<int>{0} << QStringLiteral("pic") << sort << true << same << false;
    }
}

void TestMedialibBrowserRefresh::afterImportAsAfterASearch()
{
    QFETCH(bool, existing);
    QFETCH(int, shown);
    QFETCH(QList<int>, types);
    QFETCH(QString, text);
    QFETCH(int, sortType);
    QFETCH(bool, searched);
    QFETCH(QList<int>, typesAfter);
    QFETCH(bool, sliced);

    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    panel->searchLineEdit()->clear();
    IFolderPtr folder;
    if (existing) {
        folder = prepareLibrary(Shown(shown));
    } else {
        QString error;
        QVERIFY2(newLibrary(m_dir.filePath(QStringLiteral("lib%1").arg(++m_library)), error),
                 qPrintable(error));
        folder = BrowserFixture::allFolder();
    }
    QVERIFY(folder);
    Setting::instance()->setSearchTypeList(types);
    Setting::instance()->setSortType(sortType);
    BrowserFixture::selectFolder(folder);
    if (searched) {
        if (text.isEmpty())
            panel->refresh();
        else
            panel->searchLineEdit()->setText(text);
    }
    if (!typesAfter.isEmpty())
        Setting::instance()->setSearchTypeList(typesAfter);
    QVERIFY(waitForViews());
    panel->resourceView()->setSliceLimit(1);

    QCOMPARE(importNew(QStringLiteral("new"), kImportedNames).size(), kImportedNames.size());
    QCOMPARE(panel->resourceView()->isInserting(), sliced);
    QVERIFY(waitForViews());
    panel->resourceView()->setSliceLimit(0);
    verifyAsASearch();
}

void TestMedialibBrowserRefresh::newestWinsDuringTheRefresh_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("text typed") << QStringLiteral("text");
    QTest::newRow("second import") << QStringLiteral("import");
    QTest::newRow("sort chosen") << QStringLiteral("sort");
    QTest::newRow("folder removed") << QStringLiteral("folder");
    // Not a new result: the same resources at another size, and the import
    // goes on coming in.
    QTest::newRow("tile size changed") << QStringLiteral("scale");
}

void TestMedialibBrowserRefresh::newestWinsDuringTheRefresh()
{
    QFETCH(QString, then);
    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    ResourceView *grid = panel->resourceView();
    // The import has returned; the grid is still taking in its resources
    // and the tree still counting.
    QVERIFY(importWhileShowingAll(QStringLiteral("first")));
    QVERIFY(m_frame->classificationManagerPanel()->view()->isRecounting());
    if (then == QLatin1String("text")) {
        panel->searchLineEdit()->setText(QStringLiteral("pic"));
        QVERIFY(!grid->isInserting());
    } else if (then == QLatin1String("import")) {
        QCOMPARE(importNew(QStringLiteral("second"), {"pic99.png", "b.png", "PIC0.png"}).size(), 3);
    } else if (then == QLatin1String("sort")) {
        Setting::instance()->setSortType(4);
        QVERIFY(!grid->isInserting());
    } else if (then == QLatin1String("scale")) {
        grid->setScale(2.0);
        QVERIFY(grid->isInserting());
    } else {
        QString error;
        QVERIFY(Explorer::instance()->removeFolder(m_userFolder->id(), error));
    }
    QVERIFY(waitForViews());
    grid->setSliceLimit(0);
    verifyAsASearch();
    Setting::instance()->setSortType(0);
    grid->setScale(1.0);
}

void TestMedialibBrowserRefresh::closingDuringTheRefresh()
{
    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    QVERIFY(importWhileShowingAll(QStringLiteral("new")));

    // Another library while the grid takes in the import: it shows the new
    // library, and nothing of the old one comes in afterwards.
    QString error;
    QVERIFY2(newLibrary(m_dir.filePath(QStringLiteral("replacement")), error), qPrintable(error));
    QVERIFY(waitForViews());
    QCOMPARE(panel->resourceView()->listWidget()->count(), 0);
    verifyAsASearch();

    // The frame closed and deleted in the middle of a refresh.
    QVERIFY(importWhileShowingAll(QStringLiteral("last")));
    QPointer<ResourceView> grid = panel->resourceView();
    m_frame->close();
    m_frame.reset();
    QVERIFY(grid.isNull());
    QTest::qWait(50);
    // The store goes on without the views.
    QVERIFY(Explorer::instance()->moveResourcesToDustbin(
        {Explorer::instance()->allResources().first()->path()}, error));
}

// Importing a few pictures into a library of 20,000 resources shown in the
// grid: from the start of the import until the grid and the tree show them,
// the event loop is never held for half as long as one search of the
// library takes (measured in the same test); searching everything again and
// recounting every folder in one go holds it for longer than that search.
void TestMedialibBrowserRefresh::refreshHoldsTheLoopBriefly()
{
    constexpr int kRows = 20000;
    if (!m_frame) {
        m_frame = std::make_unique<MRMSystem>();
        m_frame->resize(1200, 700);
        m_frame->show();
    }
    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    panel->searchLineEdit()->clear();
    Setting::instance()->setSearchTypeList({1, 0, 2});
    Setting::instance()->setSortType(0);
    QString error;
    QVERIFY2(newLibrary(m_dir.filePath(QStringLiteral("large")), error), qPrintable(error));
    QVERIFY(BrowserFixture::prefill(kRows));
    const IFolderPtr all = BrowserFixture::allFolder();
    BrowserFixture::selectFolder(all);
    QTest::qWait(50);

    QList<qint64> searches;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        const int found = Explorer::instance()
                              ->searchResources(all, {1, 0, 2}, QVariant(QString()), 0)
                              .size();
        searches.append(clock.nsecsElapsed());
        QCOMPARE(found, kRows);
    }
    std::sort(searches.begin(), searches.end());
    const double referenceMs = double(searches.at(1)) / 1e6;

    QLabel *allCount = m_frame->classificationManagerPanel()->view()->allItem()->itemWidget()->countLabel();
    QListWidget *tiles = panel->resourceView()->listWidget();
    // A shared machine can hold the loop now and then by itself: the best
    // of three imports counts.
    double longestMs = 0;
    int imported = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths.append(m_dir.filePath(QStringLiteral("large/media/new%1-%2.png").arg(attempt).arg(i)));
            QVERIFY(BrowserFixture::writePng(paths.last(), 24, 16, Qt::darkMagenta));
        }
        imported += paths.size();
        const QString expectedCount = QString::number(kRows + imported);
        longestMs = longestHoldDuringImport(all, paths, [&] {
            return tiles->count() == kRows + imported && allCount->text() == expectedCount;
        });
        QVERIFY(longestMs >= 0);
        QCOMPARE(tiles->count(), kRows + imported);
        QCOMPARE(allCount->text(), expectedCount);
        qInfo("event loop held %.1f ms at most; one search %.1f ms", longestMs, referenceMs);
        if (longestMs < referenceMs / 2)
            break;
    }
    QVERIFY2(longestMs < referenceMs / 2,
             qPrintable(QStringLiteral("event loop held %1 ms at most; one search %2 ms")
                            .arg(longestMs, 0, 'f', 1)
                            .arg(referenceMs, 0, 'f', 1)));
}

void TestMedialibBrowserRefresh::importRelatesToSelectedFolders_data()
{
    // The shown folders ("all" is "所有", "user" a folder holding four of the
    // resources there before, "empty" a new user folder), whether the import
    // list holds paths stored already (two of them in "user"), repeats
    // paths, and takes its files from a folder tree on disk.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("storedPaths");
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<bool>("tree");
    // Whether the first new resource is removed again while the import runs
    // (its progress announcement may run the event loop).
    QTest::addColumn<bool>("removedDuring");
    const QStringList user{QStringLiteral("user")};
    QTest::newRow("empty folder") << QStringList{"empty"} << false << false << false << false;
    QTest::newRow("folder holding some of the paths") << user << true << false << false << false;
    QTest::newRow("duplicates in the import list") << user << false << true << false << false;
    QTest::newRow("nested folder on disk") << user << false << false << true << false;
    QTest::newRow("two user folders and all")
        << QStringList{"all", "user", "empty"} << true << true << false << false;
    QTest::newRow("only stored paths") << user << true << false << false << false;
    QTest::newRow("new resource removed during the import")
        << QStringList{"user", "empty"} << false << false << false << true;
}

void TestMedialibBrowserRefresh::importRelatesToSelectedFolders()
{
    QFETCH(QStringList, shown);
    QFETCH(bool, storedPaths);
    QFETCH(bool, repeats);
    QFETCH(bool, tree);
    QFETCH(bool, removedDuring);

    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    panel->searchLineEdit()->clear();
    Setting::instance()->setSearchTypeList({1, 0, 2});
    Setting::instance()->setSortType(0);
    QVERIFY(prepareLibrary(Shown::UserFolder));
    IExplorer *explorer = Explorer::instance();
    QString error;
    const IFolderPtr empty = explorer->addFolder(QStringLiteral("空"), FolderTypeOrdinary, error);
    QVERIFY(empty);
    IFolderPtrList selected;
    for (const QString &name : qAsConst(shown))
        selected.append(name == QLatin1String("all")    ? BrowserFixture::allFolder()
                        : name == QLatin1String("user") ? m_userFolder
                                                        : empty);
    FolderSelector::instance()->setSelectedFolders(selected);
    QVERIFY(waitForViews());

    const QString library = m_dir.filePath(QStringLiteral("lib%1/").arg(m_library));
    QStringList paths;
    if (storedPaths) {
        for (int i : {0, 5, 1})
            paths.append(library + QStringLiteral("media/") + kExistingNames.at(i));
    }
    const bool onlyStored = QTest::currentDataTag() == QLatin1String("only stored paths");
    QStringList fresh;
    for (int i = 0; !onlyStored && i < kImportedNames.size(); ++i) {
        const QString sub = tree ? QStringLiteral("a/") + QStringLiteral("b/").repeated(i % 3) : QString();
        fresh.append(library + QStringLiteral("new/") + sub + kImportedNames.at(i));
        QVERIFY(BrowserFixture::writePng(fresh.last(), 24, 16, Qt::darkGreen));
    }
    paths += tree ? ICommon::getFileList(library + QStringLiteral("new")) : fresh;
    if (repeats) {
        paths.insert(2, paths.at(0));
        paths.append(paths.at(1));
        paths.append(paths.at(0));
    }

    // What the import announces, and the relations there before it.
    QStringList events;
    QStringList announcedIds;
    QObject context;
    connect(explorer, &IExplorer::resourceAdd, &context, [&](IResourcePtrList list) {
        events.append(QStringLiteral("resourceAdd ") + ids(list).join(QLatin1Char(',')));
    });
    connect(explorer, &IExplorer::resFolderRelationAdd, &context,
            [&](IResFolderRelationPtrList list) {
                events.append(QStringLiteral("resFolderRelationAdd ")
                              + pairs(list).join(QLatin1Char(',')));
                for (const IResFolderRelationPtr &relation : list)
                    announcedIds.append(relation->relationId());
            });
    connect(explorer, &IExplorer::resourceAddFinished, &context, [&](qulonglong count) {
        events.append(QStringLiteral("resourceAddFinished %1").arg(count));
    });
    QString removed;
    if (removedDuring) {
        connect(explorer, &IExplorer::resourceAdding, &context, [&](qulonglong count) {
            QString removeError;
            if (count == 2 && explorer->removeResources({fresh.first()}, removeError))
                removed = fresh.first();
        });
    }
    IResFolderRelationManager *relations = explorer->resFolderRelationManager();
    const IResFolderRelationPtrList before = relations->allRelations();

    const IResourcePtrList added = explorer->addResources(paths, error);
    QCOMPARE(removed.isEmpty(), !removedDuring);

    // Every new file stored once, in list order; each shown user folder
    // gets the new resources it does not hold yet, announced together after
    // the resources themselves, in the order the folders are selected.
    QStringList expectedPaths;
    for (const QString &path : qAsConst(paths)) {
        if (fresh.contains(path) && !expectedPaths.contains(path))
            expectedPaths.append(path);
    }
    QStringList addedPaths;
    for (const IResourcePtr &resource : added)
        addedPaths.append(resource->path());
    QCOMPARE(addedPaths, expectedPaths);
    QStringList expected;
    if (!added.isEmpty())
        expected.append(QStringLiteral("resourceAdd ") + ids(added).join(QLatin1Char(',')));
    QStringList expectedPairs = pairs(before);
    for (const IFolderPtr &folder : qAsConst(selected)) {
        if (folder->type() != FolderTypeOrdinary)
            continue;
        QStringList made;
        for (const IResourcePtr &resource : added) {
            if (resource->path() == removed)
                continue;
            const QString pair = resource->id() + QLatin1Char('>') + folder->id();
            if (!expectedPairs.contains(pair)) {
                expectedPairs.append(pair);
                made.append(pair);
            }
        }
        if (!made.isEmpty())
            expected.append(QStringLiteral("resFolderRelationAdd ") + made.join(QLatin1Char(',')));
    }
    expected.append(QStringLiteral("resourceAddFinished %1").arg(added.size()));
    QCOMPARE(events, expected);

    // The table: each pair once, the rows there before untouched, the new
    // rows exactly the announced ones.
    const IResFolderRelationPtrList after = relations->allRelations();
    QStringList afterPairs = pairs(after);
    afterPairs.sort();
    expectedPairs.sort();
    QCOMPARE(afterPairs, expectedPairs);
    QStringList newIds;
    QStringList beforeIds;
    for (const IResFolderRelationPtr &relation : before)
        beforeIds.append(relation->relationId());
    for (const IResFolderRelationPtr &relation : after) {
        if (!beforeIds.contains(relation->relationId()))
            newIds.append(relation->relationId());
    }
    newIds.sort();
    announcedIds.sort();
    QCOMPARE(newIds, announcedIds);

    // The grid and the tree's counts as a new search gives them.
    QVERIFY(waitForViews());
    verifyAsASearch();
}

double TestMedialibBrowserRefresh::longestHoldDuringImport(const IFolderPtr &folder,
                                                           const QStringList &paths,
                                                           const std::function<bool()> &shown)
{
    BrowserFixture::selectFolder(folder);
    if (!waitForViews())
        return -1;
    QTest::qWait(50);
    ResourceView *grid = m_frame->resourceViewPanel()->resourceView();
    ClassificationManagerView *tree = m_frame->classificationManagerPanel()->view();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    bool imported = false;
    bool done = false;
    QEventLoop loop;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QObject::connect(&meter, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
        if (imported && !grid->isInserting() && !tree->isRecounting() && shown()) {
            done = true;
            loop.quit();
        }
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        meter.start();
        m_frame->classificationManagerPanel()->importPaths(paths);
        imported = true;
    });
    loop.exec();
    meter.stop();
    return done ? double(longest) / 1e6 : -1;
}

void TestMedialibBrowserRefresh::relatingHoldsTheLoopBriefly()
{
    // A library large enough that looking each new resource up again by its
    // path (a whole-table read each) would hold the loop far longer than
    // anything else the import does.
    constexpr int kRows = 20000;
    constexpr int kPictures = 200;
    ResourceViewPanel *panel = m_frame->resourceViewPanel();
    panel->searchLineEdit()->clear();
    Setting::instance()->setSearchTypeList({1, 0, 2});
    Setting::instance()->setSortType(0);
    QString error;
    const QString library = m_dir.filePath(QStringLiteral("relating"));
    QVERIFY2(newLibrary(library, error), qPrintable(error));
    QVERIFY(BrowserFixture::prefill(kRows));
    const IFolderPtr folder =
        Explorer::instance()->addFolder(QStringLiteral("导入"), FolderTypeOrdinary, error);
    QVERIFY(folder);
    // A shared machine can hold the loop now and then by itself (a slow
    // disk sync, a busy processor): the best of three attempts counts, each
    // an import with "所有" shown (the reference, where nothing is related
    // afterwards) and one into the folder.
    double referenceMs = 0;
    double relatedMs = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QStringList reference;
        QStringList related;
        for (int i = 0; i < kPictures; ++i) {
            reference.append(library + QStringLiteral("/shown%1/all%2.png").arg(attempt).arg(i));
            related.append(library + QStringLiteral("/into%1/folder%2.png").arg(attempt).arg(i));
            QVERIFY(BrowserFixture::writePng(reference.last(), 24, 16, Qt::darkBlue));
            QVERIFY(BrowserFixture::writePng(related.last(), 24, 16, Qt::darkRed));
        }
        referenceMs = longestHoldDuringImport(BrowserFixture::allFolder(), reference);
        QVERIFY(referenceMs >= 0);
        relatedMs = longestHoldDuringImport(folder, related);
        QVERIFY(relatedMs >= 0);
        QCOMPARE(Explorer::instance()
                     ->resFolderRelationManager()
                     ->relationsByFolderId(folder->id())
                     .size(),
                 kPictures * (attempt + 1));
        QCOMPARE(panel->resourceView()->listWidget()->count(), kPictures * (attempt + 1));
        qInfo("event loop held %.1f ms at most into a user folder; %.1f ms with all shown",
              relatedMs, referenceMs);
        if (relatedMs < 3 * referenceMs + 50)
            break;
    }
    QVERIFY2(relatedMs < 3 * referenceMs + 50,
             qPrintable(QStringLiteral("event loop held %1 ms at most importing into a user "
                                       "folder; %2 ms with \"所有\" shown")
                            .arg(relatedMs, 0, 'f', 1)
                            .arg(referenceMs, 0, 'f', 1)));
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserRefresh)
#include "tst_medialib_browser_refresh.moc"
