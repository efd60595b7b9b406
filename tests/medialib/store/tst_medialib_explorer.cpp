// The facade: opening and creating libraries, and the order of its
// announcements per operation, recorded as text.

#include "explorerrecorder.h"
#include "storefixture.h"

#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/ilabelmanager.h"
#include "medialib/store/ireslabelrelationmanager.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/setting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using StoreFixture::rows;

// Tests the Explorer facade: each test gets a new library made through Setting in a fresh
// temporary directory, and an ExplorerRecorder writes the facade's signals down as "name
// arguments" text. The media files live in one directory for the whole class, so each test imports
// files under its own names.
class TestMedialibExplorer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createDbOnMissingFolderFails();
    void openDbNeverMakesAFile();
    void openDbAddsMissingColumns();
    void openDbRefusesAFileWithoutResourceTable();
    void importRelatesToSelectedOrdinaryFolders();
    void labelAnnouncements();
    void labelOperationsSkipPathsThatAreNotStored();
    void folderAnnouncements();
    void addResourcesToFolderRefusesAFolderWithoutRow();
    void removeResourcesCascades();
    void dustbinAnnouncements();
    void resourceByPathNormalises();
    void orphanLabelRelationsAreSkipped();
    void rowsTakeTheirKindFromTheSuffix();

private:
    // Absolute path of a media file; nothing is created on disk here.
    QString pathOf(const QString &name) const { return m_media.filePath(name); }
    IResourcePtrList importFiles(const QStringList &names);
    int count(const QString &statement) const;

    // Made once and kept across tests; only the database is new per test.
    QTemporaryDir m_media;
    QTemporaryDir *m_libraryDir = nullptr;
    QString m_db;
    // The Explorer singleton; not owned, and it stays open between tests.
    Explorer *m_explorer = nullptr;
    // Owned: made before createDb in init so it records the "dbReplace" event, and deleted in
    // cleanup.
    ExplorerRecorder *m_recorder = nullptr;
};

void TestMedialibExplorer::initTestCase()
{
    StoreFixture::setApplicationNames();
    QVERIFY(m_media.isValid());
    m_explorer = Explorer::instance();
    // No library has been opened before the first test.
    QVERIFY(!m_explorer->isDbOpen());
    QCOMPARE(Explorer::instance(), m_explorer);
}

void TestMedialibExplorer::init()
{
    m_libraryDir = new QTemporaryDir;
    QVERIFY(m_libraryDir->isValid());
    // createLibrary sets up the library that resourceDbPath then reports the database file for.
    Setting::instance()->createLibrary(m_libraryDir->path(), QStringLiteral("Show"));
    m_db = Setting::instance()->resourceDbPath();
    QString error;
    m_recorder = new ExplorerRecorder(m_explorer);
    QVERIFY2(m_explorer->createDb(m_db, error), qPrintable(error));
    QCOMPARE(m_recorder->events, QStringList{"dbReplace "});
    QVERIFY(m_explorer->isDbOpen());
    m_recorder->clear();
    // Clears the folder selection so imports in the test are not related to folders selected by an
    // earlier test.
    FolderSelector::instance()->setSelectedFolders(IFolderPtrList());
    // Cleared again so anything the selection change emits is not counted by the test.
    m_recorder->clear();
}

void TestMedialibExplorer::cleanup()
{
    // The Explorer keeps its database open; the next init replaces it through createDb.
    delete m_recorder;
    m_recorder = nullptr;
    delete m_libraryDir;
    m_libraryDir = nullptr;
}

// Returns the first column of the first row as int, or -1 when no row comes back, so a failing
// statement cannot pass as a count of 0.
int TestMedialibExplorer::count(const QString &statement) const
{
    const QList<QVariantMap> result = rows(m_db, statement);
    return result.isEmpty() ? -1 : result.first().first().toInt();
}

// Writes each file with content that names it, then imports all the paths in one addResources
// call; the error text is ignored. A name given twice rewrites the same file and passes its path
// twice.
IResourcePtrList TestMedialibExplorer::importFiles(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        StoreFixture::writeFile(pathOf(name), "bytes of " + name.toUtf8());
        paths.append(pathOf(name));
    }
    QString error;
    return m_explorer->addResources(paths, error);
}

// The directory does not exist, so createDb fails with an error message; it also leaves no
// database open, though init had opened one, and announces nothing.
void TestMedialibExplorer::createDbOnMissingFolderFails()
{
    QString error;
    QVERIFY(!m_explorer->createDb(m_libraryDir->filePath(QStringLiteral("no/such/dir/x.db")),
                                  error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!m_explorer->isDbOpen());
    QVERIFY(m_recorder->events.isEmpty());
}

// openDb only opens an existing file and never creates one, unlike createDb.
void TestMedialibExplorer::openDbNeverMakesAFile()
{
    const QString missing = m_libraryDir->filePath(QStringLiteral("missing.db"));
    QString error;
    QVERIFY(!m_explorer->openDb(missing, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!m_explorer->isDbOpen());
    QVERIFY(m_recorder->events.isEmpty());
}

// An older schema without the isDelete column, holding one row.
void TestMedialibExplorer::openDbAddsMissingColumns()
{
    const QString old = m_libraryDir->filePath(QStringLiteral("old.db"));
    QVERIFY(StoreFixture::exec(old, QStringLiteral(
        "create table resourceMananger(resourceId varchar[128] primary key,resourcePath "
        "varchar[128],resourceName varchar[128],resouceFeatureCode varchar[128],resourceAddDate "
        "varchar[128],resourceSize varchar[128],resourceResolutionWidth varchar[128],"
        "resourceResolutionHeight varchar[128])")));
    QVERIFY(StoreFixture::exec(old, QStringLiteral(
        "insert into resourceMananger(resourceId,resourcePath,resourceName) "
        "values('{old-1}','/m/a.mp4','a.mp4')")));
    QString error;
    // Opening adds the missing column, and the old row, with no isDelete value, still shows in a
    // search of the all-view.
    QVERIFY2(m_explorer->openDb(old, error), qPrintable(error));
    QCOMPARE(m_recorder->events, QStringList{"dbReplace "});
    bool hasColumn = false;
    for (const QVariantMap &row : rows(old, QStringLiteral("pragma table_info(resourceMananger)")))
        hasColumn |= row.value(QStringLiteral("name")).toString() == QLatin1String("isDelete");
    QVERIFY(hasColumn);
    const IResourcePtrList all = m_explorer->searchResourcesByType(
        m_explorer->createFolder(QStringLiteral("all"), FolderTypeAll), 5, QVariant(), 0);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->id(), QStringLiteral("{old-1}"));
}

// A database without the resource table is refused, with an error and no event.
void TestMedialibExplorer::openDbRefusesAFileWithoutResourceTable()
{
    const QString other = m_libraryDir->filePath(QStringLiteral("other.db"));
    QVERIFY(StoreFixture::exec(other, QStringLiteral("create table something(x)")));
    QString error;
    QVERIFY(!m_explorer->openDb(other, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(m_recorder->events.isEmpty());
}

// The selection holds a, the all-view and b; only stored ordinary folders get relations, and c is
// not selected.
void TestMedialibExplorer::importRelatesToSelectedOrdinaryFolders()
{
    QString error;
    const IFolderPtr a = m_explorer->addFolder(QStringLiteral("A"), FolderTypeOrdinary, error);
    const IFolderPtr b = m_explorer->addFolder(QStringLiteral("B"), FolderTypeOrdinary, error);
    const IFolderPtr c = m_explorer->addFolder(QStringLiteral("C"), FolderTypeOrdinary, error);
    const IFolderPtr all = m_explorer->createFolder(QStringLiteral("all"), FolderTypeAll);
    FolderSelector::instance()->setSelectedFolders({a, all, b});
    m_recorder->clear();

    // Of four paths, "three.xyz" is not imported and the second "one.pdf" is a duplicate, so two
    // resources are added. Begin carries the path count 4 and finish the added count 2, with one
    // resourceAdding per added resource. Each selected folder gets one relation event holding both
    // resources, hence 2 × 2 = 4 relations, a's first, then b's.
    const IResourcePtrList added = importFiles({"one.pdf", "two.mp3", "three.xyz", "one.pdf"});
    QCOMPARE(added.size(), 2);
    QCOMPARE(m_recorder->names(),
             (QStringList{"resourceAddBegin", "resourceAdding", "resourceAdding", "resourceAdd",
                          "resFolderRelationAdd", "resFolderRelationAdd",
                          "resourceAddFinished"}));
    QCOMPARE(m_recorder->events.first(), QStringLiteral("resourceAddBegin 4"));
    QCOMPARE(m_recorder->events.last(), QStringLiteral("resourceAddFinished 2"));
    QCOMPARE(m_recorder->events.at(3),
             QStringLiteral("resourceAdd [%1,%2]").arg(added[0]->id(), added[1]->id()));
    QCOMPARE(m_recorder->folderRelations.size(), 4);
    QCOMPARE(m_recorder->folderRelations[0]->folderId(), a->id());
    QCOMPARE(m_recorder->folderRelations[2]->folderId(), b->id());
    QCOMPARE(count(QStringLiteral("select count(*) from resFolderRelationManager where folderId = '%1'")
                       .arg(c->id())),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from resFolderRelationManager")), 4);

    // Empty list and all-duplicates: begin and finish only.
    m_recorder->clear();
    QString ignored;
    QVERIFY(m_explorer->addResources(QStringList(), ignored).isEmpty());
    // one.pdf is already stored, so the second import adds nothing and still brackets the attempt
    // with begin 1 and finish 0.
    QVERIFY(importFiles({"one.pdf"}).isEmpty());
    QCOMPARE(m_recorder->events,
             (QStringList{"resourceAddBegin 0", "resourceAddFinished 0", "resourceAddBegin 1",
                          "resourceAddFinished 0"}));
}

void TestMedialibExplorer::labelAnnouncements()
{
    QString error;
    importFiles({"l1.pdf", "l2.pdf"});
    m_recorder->clear();
    QVERIFY(m_explorer->addLabel(QStringLiteral("red"), error));
    QCOMPARE(m_recorder->names(), QStringList{"labelAdd"});
    // Adding an existing name still returns true but announces nothing, as the unchanged names
    // list shows.
    QVERIFY(m_explorer->addLabel(QStringLiteral("red"), error));
    QCOMPARE(m_recorder->names(), QStringList{"labelAdd"});
    QCOMPARE(m_explorer->allLabels().size(), 1);

    // A name no label has: nothing related.
    m_recorder->clear();
    // Returns true even though no label has that name.
    QVERIFY(m_explorer->addResourceLabel(pathOf("l1.pdf"), QStringLiteral("blue"), error));
    QVERIFY(m_recorder->events.isEmpty());

    // One new relation reaches the page twice, each time alone.
    QVERIFY(m_explorer->addResourceLabel(pathOf("l1.pdf"), QStringLiteral("red"), error));
    QCOMPARE(m_recorder->names(), (QStringList{"resLabelRelationAdd", "resLabelRelationAdd"}));
    QCOMPARE(m_recorder->events[0], m_recorder->events[1]);
    QCOMPARE(m_recorder->labelRelations.size(), 2);
    // The existing pair is skipped silently.
    m_recorder->clear();
    QVERIFY(m_explorer->addResourceLabel(pathOf("l1.pdf"), QStringLiteral("red"), error));
    QVERIFY(m_recorder->events.isEmpty());

    // The list form announces each new relation once.
    QVERIFY(m_explorer->addResourcesLabel({pathOf("l1.pdf"), pathOf("l2.pdf")},
                                          QStringLiteral("red"), error));
    QCOMPARE(m_recorder->names(), QStringList{"resLabelRelationAdd"});

    // Removing from several paths keeps the label.
    m_recorder->clear();
    QVERIFY(m_explorer->removeResourcesLabel({pathOf("l2.pdf")}, QStringLiteral("red"), error));
    QCOMPARE(m_recorder->names(), QStringList{"resLabelRelationRemove"});
    QCOMPARE(m_explorer->allLabels().size(), 1);

    // Removing the last carrier's relation removes the label too.
    m_recorder->clear();
    QVERIFY(m_explorer->removeResourceLabel(pathOf("l1.pdf"), QStringLiteral("red"), error));
    QCOMPARE(m_recorder->names(), (QStringList{"resLabelRelationRemove", "labelRemove"}));
    QVERIFY(m_explorer->allLabels().isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger")), 0);

    // removeLabels runs the cascade: relations first, then the label.
    QVERIFY(m_explorer->addLabel(QStringLiteral("green"), error));
    m_explorer->addResourcesLabel({pathOf("l1.pdf"), pathOf("l2.pdf")}, QStringLiteral("green"),
                                  error);
    m_recorder->clear();
    QVERIFY(m_explorer->removeLabels(QStringLiteral("green"), error));
    QCOMPARE(m_recorder->names(), (QStringList{"resLabelRelationRemove", "labelRemove"}));
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger")), 0);
}

// A path that was never imported makes all four label calls return true while changing nothing; in
// particular no relation with an empty resId is written.
void TestMedialibExplorer::labelOperationsSkipPathsThatAreNotStored()
{
    QString error;
    importFiles({"s1.pdf"});
    QVERIFY(m_explorer->addLabel(QStringLiteral("red"), error));
    m_explorer->addResourceLabel(pathOf("s1.pdf"), QStringLiteral("red"), error);
    m_recorder->clear();
    const QString stranger = pathOf("never-imported.pdf");
    QVERIFY(m_explorer->addResourceLabel(stranger, QStringLiteral("red"), error));
    QVERIFY(m_explorer->addResourcesLabel({stranger}, QStringLiteral("red"), error));
    QVERIFY(m_explorer->removeResourceLabel(stranger, QStringLiteral("red"), error));
    QVERIFY(m_explorer->removeResourcesLabel({stranger}, QStringLiteral("red"), error));
    QVERIFY(m_recorder->events.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger where resId = ''")),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger")), 1);
    QCOMPARE(m_explorer->allLabels().size(), 1);

    // The label operations match the stored path text exactly.
    QVERIFY(m_explorer->removeResourceLabel(pathOf("s1.pdf").replace('/', "//"),
                                            QStringLiteral("red"), error));
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger")), 1);
}

void TestMedialibExplorer::folderAnnouncements()
{
    QString error;
    importFiles({"f1.pdf", "f2.pdf", "f3.pdf"});
    m_recorder->clear();
    const IFolderPtr folder = m_explorer->addFolder(QStringLiteral("F"), FolderTypeOrdinary, error);
    QVERIFY(folder);
    QCOMPARE(m_recorder->names(), QStringList{"folderAdd"});
    // createFolder makes a typed view without storing it, so allFolders still holds only F.
    const IFolderPtr made = m_explorer->createFolder(QStringLiteral("view"), FolderTypeDustbin);
    QCOMPARE(made->type(), int(FolderTypeDustbin));
    QCOMPARE(m_explorer->allFolders().size(), 1);

    m_recorder->clear();
    // The unknown path is skipped; the three stored ones go into one announcement.
    QVERIFY(m_explorer->addResourcesToFolder({pathOf("f1.pdf"), pathOf("f2.pdf"),
                                              pathOf("unknown.pdf"), pathOf("f3.pdf")},
                                             folder->id(), error));
    QCOMPARE(m_recorder->names(), QStringList{"resFolderRelationAdd"});
    QCOMPARE(m_recorder->folderRelations.size(), 3);

    // Removing from the folder: each relation alone, then all together.
    m_recorder->clear();
    // Two relations removed: one event for each, then one event with both, so four relations in
    // three events.
    QVERIFY(m_explorer->removeResourcesFromFolder({pathOf("f1.pdf"), pathOf("f2.pdf")},
                                                  folder->id(), error));
    QCOMPARE(m_recorder->names(), (QStringList{"resFolderRelationRemove", "resFolderRelationRemove",
                                               "resFolderRelationRemove"}));
    QCOMPARE(m_recorder->folderRelations.size(), 4);
    // Resources not in the folder: one empty announcement.
    m_recorder->clear();
    QVERIFY(m_explorer->removeResourcesFromFolder({pathOf("f1.pdf"), pathOf("unknown.pdf")},
                                                  folder->id(), error));
    QCOMPARE(m_recorder->events, QStringList{"resFolderRelationRemove []"});

    // Removing the folder: the folder first, then one per relation.
    m_explorer->addResourcesToFolder({pathOf("f1.pdf")}, folder->id(), error);
    m_recorder->clear();
    QVERIFY(m_explorer->removeFolder(folder->id(), error));
    QCOMPARE(m_recorder->names(), (QStringList{"folderRemove", "resFolderRelationRemove",
                                               "resFolderRelationRemove"}));
    QCOMPARE(count(QStringLiteral("select count(*) from resFolderRelationManager")), 0);
    // An id that is not stored is still announced, with an empty folder.
    m_recorder->clear();
    // Returns true and announces even though no folder has that id.
    QVERIFY(m_explorer->removeFolder(QStringLiteral("{gone}"), error));
    QCOMPARE(m_recorder->events, QStringList{"folderRemove []"}.replaceInStrings("[]", "[]"));
}

// A folder id with no row, or an empty id, returns true but relates nothing and announces nothing.
void TestMedialibExplorer::addResourcesToFolderRefusesAFolderWithoutRow()
{
    QString error;
    importFiles({"n1.pdf"});
    m_recorder->clear();
    QVERIFY(m_explorer->addResourcesToFolder({pathOf("n1.pdf")}, QStringLiteral("{no-row}"),
                                             error));
    QVERIFY(m_explorer->addResourcesToFolder({pathOf("n1.pdf")}, QString(), error));
    QVERIFY(m_recorder->events.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from resFolderRelationManager")), 0);
    // The resource stays unclassified.
    const IResourcePtrList unclassified = m_explorer->searchResourcesByType(
        m_explorer->createFolder(QStringLiteral("u"), FolderTypeUnclassified), 5, QVariant(), 0);
    QCOMPARE(unclassified.size(), 1);
}

// r1 carries labels a and b and sits in folders 1 and 2; keep.pdf carries a and sits in 1; r2 has
// no relations.
void TestMedialibExplorer::removeResourcesCascades()
{
    QString error;
    const IResourcePtrList added = importFiles({"r1.pdf", "r2.pdf", "keep.pdf"});
    QCOMPARE(added.size(), 3);
    const IFolderPtr f1 = m_explorer->addFolder(QStringLiteral("1"), FolderTypeOrdinary, error);
    const IFolderPtr f2 = m_explorer->addFolder(QStringLiteral("2"), FolderTypeOrdinary, error);
    m_explorer->addResourcesToFolder({pathOf("r1.pdf"), pathOf("keep.pdf")}, f1->id(), error);
    m_explorer->addResourcesToFolder({pathOf("r1.pdf")}, f2->id(), error);
    m_explorer->addLabel(QStringLiteral("a"), error);
    m_explorer->addLabel(QStringLiteral("b"), error);
    m_explorer->addResourcesLabel({pathOf("r1.pdf"), pathOf("keep.pdf")}, QStringLiteral("a"), error);
    m_explorer->addResourcesLabel({pathOf("r1.pdf")}, QStringLiteral("b"), error);
    m_recorder->clear();

    // never.pdf is skipped. The events are one label-relation removal, one folder-relation removal
    // per folder, then one resourceRemove listing r1 and r2. keep.pdf keeps its two relations, and
    // the files on disk stay.
    QVERIFY(m_explorer->removeResources({pathOf("r1.pdf"), pathOf("r2.pdf"), pathOf("never.pdf")},
                                        error));
    QCOMPARE(m_recorder->names(),
             (QStringList{"resLabelRelationRemove", "resFolderRelationRemove",
                          "resFolderRelationRemove", "resourceRemove"}));
    QCOMPARE(m_recorder->events.last(),
             QStringLiteral("resourceRemove [%1,%2]").arg(added[0]->id(), added[1]->id()));
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger where resId = '%1'")
                       .arg(added[0]->id())),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from resFolderRelationManager where resId = '%1'")
                       .arg(added[0]->id())),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from resFolderRelationManager")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from resLabelRelationMananger")), 1);
    QVERIFY(QFileInfo::exists(pathOf("r1.pdf")));

    // Only paths that are stored: nothing to remove, nothing announced.
    m_recorder->clear();
    // No stored path in the list: returns false and announces nothing.
    QVERIFY(!m_explorer->removeResources({pathOf("never.pdf")}, error));
    QVERIFY(m_recorder->events.isEmpty());
}

void TestMedialibExplorer::dustbinAnnouncements()
{
    QString error;
    const IResourcePtrList added = importFiles({"d1.pdf", "d2.pdf"});
    m_recorder->clear();
    // Each stored resource gets its own delete-state event, then one dustbin event lists both; the
    // unknown zz.pdf is skipped.
    QVERIFY(m_explorer->moveResourcesToDustbin({pathOf("d1.pdf"), pathOf("zz.pdf"), pathOf("d2.pdf")},
                                               error));
    QCOMPARE(m_recorder->events,
             (QStringList{QStringLiteral("resourceDeleteStateChanged %1 1").arg(added[0]->id()),
                          QStringLiteral("resourceDeleteStateChanged %1 1").arg(added[1]->id()),
                          QStringLiteral("resourceToDustbin [%1,%2]")
                              .arg(added[0]->id(), added[1]->id())}));
    QCOMPARE(count(QStringLiteral("select count(*) from resourceMananger where isDelete = '1'")), 2);
    const IFolderPtr dustbin = m_explorer->createFolder(QStringLiteral("d"), FolderTypeDustbin);
    QCOMPARE(m_explorer->searchResourcesByType(dustbin, 5, QVariant(), 0).size(), 2);

    m_recorder->clear();
    QVERIFY(m_explorer->restoreResourcesFromDustbin({pathOf("d2.pdf")}, error));
    QCOMPARE(m_recorder->names(),
             (QStringList{"resourceDeleteStateChanged", "resourceFromDustbin"}));
    QCOMPARE(count(QStringLiteral("select count(*) from resourceMananger where isDelete = '0'")), 1);
    // Only unknown paths: returns false.
    QVERIFY(!m_explorer->moveResourcesToDustbin({pathOf("zz.pdf")}, error));
}

// resourceByPath finds the stored resource through doubled slashes and backslashes, but compares
// case as written, so "P.pdf" is not found.
void TestMedialibExplorer::resourceByPathNormalises()
{
    importFiles({"p.pdf"});
    const QString stored = pathOf("p.pdf");
    QVERIFY(m_explorer->resourceByPath(stored));
    QString doubled = stored;
    doubled.replace('/', QStringLiteral("//"));
    QVERIFY(m_explorer->resourceByPath(doubled));
    QString backslashes = stored;
    backslashes.replace('/', '\\');
    QVERIFY(m_explorer->resourceByPath(backslashes));
    QVERIFY(!m_explorer->resourceByPath(pathOf("P.pdf")));
    // By id: never null.
    const IResourcePtr unknown = m_explorer->resourceById(QStringLiteral("{none}"));
    QVERIFY(unknown);
    QVERIFY(unknown->id().isEmpty());
    // Only this test's import is counted, because each test has a new database even though the
    // media directory is shared.
    QCOMPARE(m_explorer->allResources().size(), 1);
}

void TestMedialibExplorer::orphanLabelRelationsAreSkipped()
{
    QString error;
    importFiles({"o.pdf"});
    m_explorer->addLabel(QStringLiteral("kept"), error);
    m_explorer->addLabel(QStringLiteral("lost"), error);
    m_explorer->addResourcesLabel({pathOf("o.pdf")}, QStringLiteral("kept"), error);
    m_explorer->addResourcesLabel({pathOf("o.pdf")}, QStringLiteral("lost"), error);
    // The label row goes behind the store's back (an interrupted cascade).
    QVERIFY(StoreFixture::exec(m_db, QStringLiteral("delete from labelManager where labelName = 'lost'")));
    // The relation to the deleted label is dropped from the result; only the label whose row
    // exists is returned.
    const ILabelPtrList labels = m_explorer->searchLabels({2}, pathOf("o.pdf"));
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->name(), QStringLiteral("kept"));
}

void TestMedialibExplorer::rowsTakeTheirKindFromTheSuffix()
{
    // Reading rows never asks the file system: a stored file that has since
    // become a folder of the same name keeps its kind.
    importFiles({"moved.mp4.pdf", "clip.MP4"});
    QVERIFY(QFile::remove(pathOf("clip.MP4")));
    QVERIFY(QDir().mkpath(pathOf("clip.MP4")));
    const IResourcePtr clip = m_explorer->resourceByPath(pathOf("clip.MP4"));
    QVERIFY(clip);
    QCOMPARE(clip->type(), int(ResourceTypeVideo));
    QCOMPARE(m_explorer->resourceByPath(pathOf("moved.mp4.pdf"))->type(), int(ResourceTypePdf));
    // Removes the folder so the shared media directory does not keep it.
    QVERIFY(QDir(pathOf("clip.MP4")).removeRecursively());
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestMedialibExplorer)
#include "tst_medialib_explorer.moc"
