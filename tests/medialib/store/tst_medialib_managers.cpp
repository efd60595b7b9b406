/*
 * Qt Test suite that drives the media library's store managers (resources, labels, folders and
 * their label and folder relations) against a fresh SQLite library for each test. It checks both
 * the rows they write and the events a HubRecorder collects. init creates a temporary library,
 * opens the default connection and builds the tables before constructing the five managers.
 * cleanup deletes the managers before closing the connection and removing the directory, so each
 * test starts from empty tables. Fixture rows are written straight through SqliteCommand by
 * storeResource, and assertions read rows back with StoreFixture::rows.
 */
#include "storefixture.h"

#include "medialib/store/foldermanager.h"
#include "medialib/store/icommon.h"
#include "medialib/store/labelmanager.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resfolderrelationmanager.h"
#include "medialib/store/reslabelrelationmanager.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/setting.h"
#include "medialib/store/sqlitecommand.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using StoreFixture::rows;

namespace {

// Matches a braced, lowercase, hyphenated 8-4-4-4-12 hex UUID; tests use it to check the shape of
// newly made ids.
const QRegularExpression kUuid(
    QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));

// Collects name() from any list of pointer-like items and sorts it, so comparisons ignore the
// order of the query's rows. The expected lists in hostileSearchText_data are therefore written in
// sorted order, e.g. "%x" before "100%" and "ABC" before "abc".
template <typename List>
QStringList namesOf(const List &list)
{
    QStringList names;
    for (const auto &item : list)
        names.append(item->name());
    names.sort();
    return names;
}

// Unlike namesOf, keeps list order, because event strings such as "resourceAdded [...]" are
// compared in the order the manager returned them.
template <typename List>
QStringList idsOf(const List &list)
{
    QStringList ids;
    for (const auto &item : list)
        ids.append(item->id());
    return ids;
}

// Builds the string from an explicit byte count so embedded NUL characters survive; a plain C
// string would stop at the first one. For example, nul("a\0b", 3) has length 3.
QString nul(const char *text, int size)
{
    return QString::fromUtf8(text, size);
}

} // namespace

class TestMedialibManagers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importAnnouncesInOrder();
    void importOfNothingNew();
    void removingUnstoredResourceIsSkipped();
    void removingResourceKeepsMediaAndRelations();
    void sharedThumbnails_data();
    void sharedThumbnails();
    void removingSeveralAtOnce();
    void dustbinMoves();
    void lookupsNeverNull();
    void resourceByPathIsExact();
    void hostileSearchText_data();
    void hostileSearchText();
    void searchTextCannotChangeTheStatement();
    void labelsAddAndRemove();
    void labelRelationPairsAreUnique();
    void folderRelationPairsAreUnique();
    void folderRelationsWhenAnInsertFails_data();
    void folderRelationsWhenAnInsertFails();
    void removeRelationsAnnouncesOnlyRemoved();
    void foldersAddCreateRemove();
    void hostileIdsInRelationLookups();

private:
    // Created in init and deleted in cleanup; deletion removes the directory holding the database
    // and thumbnails.
    QTemporaryDir *m_dir = nullptr;
    QString m_db;
    QString m_thumbs;
    ResourceManager *m_resources = nullptr;
    LabelManager *m_labels = nullptr;
    ResLabelRelationManager *m_labelRelations = nullptr;
    FolderManager *m_folders = nullptr;
    ResFolderRelationManager *m_folderRelations = nullptr;

    // Absolute path under the temporary directory's media subfolder; no file is created.
    QString media(const QString &name) const { return m_dir->filePath("media/" + name); }
    QString storeResource(const QString &path, const QString &name = QString());
    // Thumbnail path Resource assigns to a media path within this library's thumbnail folder.
    // Distinct media paths can map to the same file, which the sharing tests rely on.
    QString thumbnailOf(const QString &path) const
    {
        return Resource::thumbnailPathFor(path, m_thumbs);
    }
};

void TestMedialibManagers::initTestCase()
{
    StoreFixture::setApplicationNames();
}

void TestMedialibManagers::init()
{
    // Order is kept: the library exists before its database path and thumbnail folder are read,
    // and the connection and tables are ready before the managers are constructed.
    m_dir = new QTemporaryDir;
    Setting::instance()->createLibrary(m_dir->path(), "Show");
    m_db = Setting::instance()->resourceDbPath();
    m_thumbs = Setting::instance()->resourceThumbnailFolder();
    QVERIFY(QFileInfo(m_thumbs).isDir());
    QString error;
    QVERIFY2(StoreFixture::openDefault(m_db, error), qPrintable(error));
    QVERIFY2(StoreFixture::createAllTables(error), qPrintable(error));
    m_resources = new ResourceManager;
    m_labels = new LabelManager;
    m_labelRelations = new ResLabelRelationManager;
    m_folders = new FolderManager;
    m_folderRelations = new ResFolderRelationManager;
}

void TestMedialibManagers::cleanup()
{
    // Teardown runs in reverse of init. m_dir is reset so a pointer to the deleted directory is
    // never left behind.
    delete m_resources;
    delete m_labels;
    delete m_labelRelations;
    delete m_folders;
    delete m_folderRelations;
    StoreFixture::closeDefault();
    delete m_dir;
    m_dir = nullptr;
}

// Inserts a resource row directly into the table without the manager, so no events fire and the
// file need not exist. Only a null name is skipped; an empty but non-null name is still written
// over resourceName. Returns the new id, or an empty string when the insert fails, which callers
// check with isEmpty.
QString TestMedialibManagers::storeResource(const QString &path, const QString &name)
{
    Resource resource(path);
    QVariantMap row = resource.toMap();
    row.insert("resourceAddDate", QDateTime::currentDateTime());
    if (!name.isNull())
        row.insert("resourceName", name);
    QString error;
    if (!SqliteCommand::instance()->insert("resourceMananger", row, error)) {
        qWarning() << "fixture insert failed" << error;
        return QString();
    }
    return resource.id();
}

void TestMedialibManagers::importAnnouncesInOrder()
{
    QVERIFY(StoreFixture::writeFile(media("song.mp3"), QByteArray(1234, 'a')));
    QVERIFY(StoreFixture::writeFile(media("deck.pdf"), "pdf"));
    QVERIFY(StoreFixture::writeFile(media("notes.xyz"), "x"));
    QVERIFY(QDir().mkpath(media("folder.mp4")));
    HubRecorder hub;
    // Preset so the test can show that the call overwrote error rather than leaving it alone.
    QString error = QStringLiteral("earlier");
    // Five inputs: two regular files, song.mp3 again spelled with a doubled slash and a backslash,
    // a file with an unknown suffix, and a directory named like a video. Only song.mp3 and
    // deck.pdf are expected among the added, yet resourceAddBegin still reports all 5.
    const QStringList paths{media("song.mp3"), media("deck.pdf"),
                            m_dir->path() + "//media\\song.mp3", media("notes.xyz"),
                            media("folder.mp4")};
    const IResourcePtrList added = m_resources->addResources(paths, error);
    QCOMPARE(added.size(), 2);
    // resourceAdding counts up once per added resource, and resourceAdded carries the ids in the
    // same order as the returned list.
    QCOMPARE(hub.events, (QStringList{"resourceAddBegin 5", "resourceAdding 1",
                                      "resourceAdding 2",
                                      "resourceAdded [" + idsOf(added).join(',') + "]",
                                      "resourceAddFinished 2"}));
    // The directory's empty row was refused by the database.
    QVERIFY(error != QStringLiteral("earlier") && !error.isEmpty());

    const QList<QVariantMap> stored =
        rows(m_db, "select * from resourceMananger order by resourceName desc");
    QCOMPARE(stored.size(), 2);
    const QVariantMap song = stored.at(0);
    QCOMPARE(song.value("resourceId").toString(), added.at(0)->id());
    QVERIFY(kUuid.match(song.value("resourceId").toString()).hasMatch());
    QCOMPARE(song.value("resourcePath").toString(), media("song.mp3"));
    QCOMPARE(song.value("resourceName").toString(), QStringLiteral("song.mp3"));
    // The size is the byte count written above, 1234, and the resolution columns hold 0 for this
    // file.
    QCOMPARE(song.value("resourceSize").toString(), QStringLiteral("1234"));
    QCOMPARE(song.value("resourceResolutionWidth").toString(), QStringLiteral("0"));
    QCOMPARE(song.value("resourceResolutionHeight").toString(), QStringLiteral("0"));
    QCOMPARE(song.value("isDelete").toString(), QStringLiteral("0"));
    // The date is stored as ISO-8601 text with millisecond precision and no zone suffix.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                .match(song.value("resourceAddDate").toString())
                .hasMatch());
    QString code;
    // The feature code is recomputed from the same file and must equal the stored column.
    ICommon::getFileFeatureCode(media("song.mp3"), code);
    QCOMPARE(song.value("resouceFeatureCode").toString(), code);
    // The returned objects carry the values of their rows.
    QCOMPARE(added.at(0)->resolution(), QSize(0, 0));
    QVERIFY(added.at(0)->addDate().isValid());
}

void TestMedialibManagers::importOfNothingNew()
{
    QVERIFY(StoreFixture::writeFile(media("song.mp3"), "a"));
    QString error;
    QCOMPARE(m_resources->addResources({media("song.mp3")}, error).size(), 1);
    HubRecorder hub;
    // Both copies of an already stored path add nothing, but the begin and finished events still
    // fire with counts 2 and 0. An empty list then fires them with 0 and 0.
    QVERIFY(m_resources->addResources({media("song.mp3"), media("song.mp3")}, error).isEmpty());
    QVERIFY(m_resources->addResources({}, error).isEmpty());
    QCOMPARE(hub.events, (QStringList{"resourceAddBegin 2", "resourceAddFinished 0",
                                      "resourceAddBegin 0", "resourceAddFinished 0"}));
    // One row remains, so neither duplicate was inserted.
    QCOMPARE(m_resources->resourceCount(), 1);
}

void TestMedialibManagers::removingUnstoredResourceIsSkipped()
{
    const QString stored = media("clip.mp4");
    storeResource(stored);
    // An unstored path whose thumbnail name is the stored one's.
    const QString unstored = media("clip.mov");
    // This file is also the unstored path's thumbnail. Removal must leave it, because no stored
    // row is removed.
    QVERIFY(StoreFixture::writeFile(thumbnailOf(stored), "png"));
    HubRecorder hub;
    QString error = QStringLiteral("untouched");
    // None of the listed paths is stored, so removeResources returns false, emits nothing and
    // leaves error unchanged.
    QVERIFY(!m_resources->removeResources({unstored, media("other.mp4")}, error));
    QVERIFY(hub.events.isEmpty());
    QCOMPARE(error, QStringLiteral("untouched"));
    QVERIFY(QFileInfo::exists(thumbnailOf(stored)));
    QCOMPARE(rows(m_db, "select count(*) as n from resourceMananger").value(0).value("n").toInt(),
             1);
}

void TestMedialibManagers::removingResourceKeepsMediaAndRelations()
{
    const QString path = media("clip.mp4");
    QVERIFY(StoreFixture::writeFile(path, "video"));
    const QString id = storeResource(path);
    const QString keep = storeResource(media("keep.mp4"));
    QVERIFY(StoreFixture::writeFile(thumbnailOf(path), "png"));
    QVERIFY(StoreFixture::writeFile(thumbnailOf(media("keep.mp4")), "png"));
    QString error;
    // The relation targets are plain strings with no matching label or folder rows.
    QVERIFY(m_labelRelations->addRelation(id, "{label}", error));
    QVERIFY(!m_folderRelations->addRelations({id}, "{folder}", error).isEmpty());

    HubRecorder hub;
    // Removing deletes only the row and that resource's thumbnail. The media file stays, and so
    // does keep.mp4's thumbnail.
    QVERIFY(m_resources->removeResources({path}, error));
    QCOMPARE(hub.events, QStringList{"resourceRemoved [" + id + "]"});
    // The announced resource still carries its path after its row is gone.
    QCOMPARE(hub.lastResources.value(0)->path(), path);
    const QList<QVariantMap> left = rows(m_db, "select resourceId from resourceMananger");
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().value("resourceId").toString(), keep);
    QVERIFY(!QFileInfo::exists(thumbnailOf(path)));
    QVERIFY(QFileInfo::exists(thumbnailOf(media("keep.mp4"))));
    QVERIFY(QFileInfo::exists(path));
    // The manager leaves the relations to the facade's cascade.
    QCOMPARE(rows(m_db, "select * from resLabelRelationMananger").size(), 1);
    QCOMPARE(rows(m_db, "select * from resFolderRelationManager").size(), 1);
}

void TestMedialibManagers::sharedThumbnails_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("single"); // through removeResource, one path at a time
    // Every case both ways: a list read in one pass, and one path on its own.
    struct Row
    {
        const char *name;
        QString first;
        QString second;
        bool shared;
    };
    QList<Row> rows;
    // Appends an empty Row and returns an Adder holding a reference to rows.last(). Each Adder is
    // used only within its own statement, before the next append can move the list's elements.
    auto newRow = [&rows](const char *name) {
        rows.append(Row{name, QString(), QString(), false});
        struct Adder
        {
            Row &row;
            // Counts strings: the first fills first, and any later one fills second.
            int at = 0;
            Adder &operator<<(const QString &text)
            {
                (at++ == 0 ? row.first : row.second) = text;
                return *this;
            }
            // Without this overload a string literal would convert to bool, a standard conversion
            // preferred over the user-defined one to QString, and set shared instead of a path.
            Adder &operator<<(const char *text) { return *this << QString::fromUtf8(text); }
            Adder &operator<<(bool shared)
            {
                row.shared = shared;
                return *this;
            }
        };
        return Adder{rows.last()};
    };
    // Per the rows here, names that agree up to their first dot share a thumbnail: clip.mp4,
    // clip.mov and clip.final.mp4 all map together.
    newRow("same name, other suffix") << "m/clip.mp4" << "m/clip.mov" << true;
    newRow("agree up to the first dot") << "m/clip.mp4" << "m/clip.final.mp4" << true;
    // Paths whose flattened names would agree keep apart; siblings of such
    // paths, and of paths too long for a flattened name, still share.
    newRow("underscore against separator") << "x/a_b/c.mp4" << "x/a/b_c.mp4" << false;
    newRow("colon dropped") << "m/a:b/c.mp4" << "m/ab/c.mp4" << false;
    newRow("underscore folder, same name") << "x/a_b/c.mp4" << "x/a_b/c.mov" << true;
    newRow("colon folder, same name") << "m/a:b/c.mp4" << "m/a:b/c.final.mov" << true;
    // "素材" repeated 40 times gives an 80-character folder name.
    newRow("long path, same name")
        << QStringLiteral("素材").repeated(40) + "/c.mp4" << QStringLiteral("素材").repeated(40) + "/c.mov"
        << true;
    newRow("long path, other name")
        << QStringLiteral("素材").repeated(40) + "/c.mp4" << QStringLiteral("素材").repeated(40) + "/d.mp4"
        << false;
    newRow("unclean stored path") << "m/clip.mp4" << "m/./clip.mov" << true;
    newRow("quote and percent in the folder")
        << "it's 100%_x/clip.mp4" << "it's 100%_x/clip.mov" << true;
    newRow("other name") << "m/clip.mp4" << "m/other.mp4" << false;
    newRow("longer name") << "m/clip.mp4" << "m/clipper.mp4" << false;
    newRow("letter case differs") << "m/Clip.mp4" << "m/clip.mp4" << false;
    newRow("same name, other folder") << "m/clip.mp4" << "n/clip.mp4" << false;
    // Characters that are wildcards or escapes in a LIKE pattern, and the
    // ways a stored path can flatten unlike its text.
    newRow("underscore is not any character") << "x/a_b/c.mp4" << "x/aXb/c.mp4" << false;
    newRow("percent is not any text") << "m/50%.mp4" << "m/50abc.mp4" << false;
    newRow("percent kept literally") << "m/50%.mp4" << "m/50%.mov" << true;
    newRow("escape character in the name") << "m/a/b/c.mp4" << "m/a_b_c.mov" << false;
    newRow("escape character, same name") << "m/a_b_c.mp4" << "m/a_b_c.mov" << true;
    newRow("backslash stored") << "m/clip.mp4" << "m\\clip.mov" << true;
    newRow("doubled separator stored") << "m/clip.mp4" << "m//clip.mov" << true;
    newRow("hidden file has no base name") << "m/.a.mp4" << "m/.b.mov" << true;
    newRow("quote in the name") << "m/it's.mp4" << "m/it's.mov" << true;
    newRow("chinese names") << QString::fromUtf8("素材/第1集.mp4")
                                   << QString::fromUtf8("素材/第1集.mov") << true;
    newRow("chinese names differ") << QString::fromUtf8("素材/第1集.mp4")
                                          << QString::fromUtf8("素材/第2集.mp4") << false;
    // Each case is registered twice, the second with ", one by one" appended and single set, so
    // both removal paths meet the same expectations.
    for (const Row &row : qAsConst(rows)) {
        QTest::newRow(row.name) << row.first << row.second << row.shared << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, one by one").arg(row.name)))
            << row.first << row.second << row.shared << true;
    }
}

void TestMedialibManagers::sharedThumbnails()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, shared);
    QFETCH(bool, single);
    const QString a = m_dir->path() + '/' + first;
    const QString b = m_dir->path() + '/' + second;
    // Before any removal, checks that the two paths map to the same thumbnail exactly when shared
    // says so.
    QCOMPARE(thumbnailOf(a) == thumbnailOf(b), shared);
    QVERIFY(!storeResource(a).isEmpty());
    QVERIFY(!storeResource(b).isEmpty());
    QVERIFY(StoreFixture::writeFile(thumbnailOf(a), "a"));
    QVERIFY(StoreFixture::writeFile(thumbnailOf(b), "b"));

    QString error;
    // single routes through removeResource, whose result isNull when nothing was removed;
    // otherwise removeResources gets a one-path list.
    auto remove = [&](const QString &path) {
        return single ? !m_resources->removeResource(path, error).isNull()
                      : m_resources->removeResources({path}, error);
    };
    // A shared thumbnail survives a's removal because b's row still maps to it; an unshared one
    // goes with a.
    QVERIFY(remove(a));
    QCOMPARE(QFileInfo::exists(thumbnailOf(a)), shared);
    QVERIFY(QFileInfo::exists(thumbnailOf(b)));
    QCOMPARE(StoreFixture::rows(m_db, "select * from resourceMananger").size(), 1);
    // The last owner takes the file with it.
    QVERIFY(remove(b));
    QVERIFY(!QFileInfo::exists(thumbnailOf(a)));
    QVERIFY(!QFileInfo::exists(thumbnailOf(b)));
}

void TestMedialibManagers::removingSeveralAtOnce()
{
    // Within one list each path sees the table as the earlier ones left it:
    // a shared thumbnail goes with the last of its owners, a path given twice
    // is removed once, and an unshared one goes at once.
    const QString a = media("pair.one.mp4");
    const QString b = media("pair.two.mov");
    const QString c = media("alone.mp4");
    const QString kept = media("pair.three.pdf");
    // a, b and kept all have the base name pair, so per the sharing rule they share one thumbnail,
    // while c has its own.
    for (const QString &path : {a, b, c, kept}) {
        QVERIFY(!storeResource(path).isEmpty());
        QVERIFY(StoreFixture::writeFile(thumbnailOf(path), "png"));
    }
    HubRecorder hub;
    QString error;
    // a is listed twice and never.mp4 is not stored. The single event lists a, c and b once each,
    // in list order, and kept still owns the pair's thumbnail, so that file survives.
    QVERIFY(m_resources->removeResources({a, c, a, media("never.mp4"), b}, error));
    QCOMPARE(hub.events.size(), 1);
    QCOMPARE(hub.lastResources.size(), 3);
    QCOMPARE(hub.lastResources.at(0)->path(), a);
    QCOMPARE(hub.lastResources.at(1)->path(), c);
    QCOMPARE(hub.lastResources.at(2)->path(), b);
    QVERIFY(QFileInfo::exists(thumbnailOf(kept)));
    QVERIFY(!QFileInfo::exists(thumbnailOf(c)));
    QCOMPARE(StoreFixture::rows(m_db, "select resourcePath from resourceMananger"),
             (QList<QVariantMap>{QVariantMap{{"resourcePath", kept}}}));
    // kept is the last owner, so its removal deletes the shared thumbnail. A second removal finds
    // no row and returns false.
    QVERIFY(m_resources->removeResources({kept}, error));
    QVERIFY(!QFileInfo::exists(thumbnailOf(kept)));
    QVERIFY(!m_resources->removeResources({kept}, error));
}

void TestMedialibManagers::dustbinMoves()
{
    const QString a = storeResource(media("a.mp4"));
    const QString b = storeResource(media("b.mp4"));
    HubRecorder hub;
    QString error;
    // none.mp4 is not stored and is skipped. Each found resource gets its own state-change event,
    // then one resourceToDustbin event lists all of them.
    QVERIFY(m_resources->moveResourcesToDustbin({media("a.mp4"), media("none.mp4"), media("b.mp4")},
                                                error));
    QCOMPARE(hub.events, (QStringList{"resourceDeleteStateChanged " + a + " 1",
                                      "resourceDeleteStateChanged " + b + " 1",
                                      "resourceToDustbin [" + a + "," + b + "]"}));
    // Binned rows hold the text '1' in isDelete.
    QCOMPARE(rows(m_db, "select resourceId from resourceMananger where isDelete = '1'").size(), 2);

    // Already in the dustbin: no state change, but still announced as found.
    hub.clear();
    QVERIFY(m_resources->moveResourcesToDustbin({media("a.mp4")}, error));
    QCOMPARE(hub.events, QStringList{"resourceToDustbin [" + a + "]"});

    hub.clear();
    // Restoring a sets its flag back to '0' and leaves b binned, as the loop below checks row by
    // row.
    QVERIFY(m_resources->restoreResourcesFromDustbin({media("a.mp4")}, error));
    QCOMPARE(hub.events, (QStringList{"resourceDeleteStateChanged " + a + " 0",
                                      "resourceFromDustbin [" + a + "]"}));
    const QList<QVariantMap> flags =
        rows(m_db, "select resourceId, isDelete from resourceMananger order by resourceId");
    for (const QVariantMap &row : flags)
        QCOMPARE(row.value("isDelete").toString(),
                 row.value("resourceId").toString() == a ? QStringLiteral("0")
                                                         : QStringLiteral("1"));

    hub.clear();
    // When nothing is found, either call returns false and emits nothing; this includes an empty
    // list.
    QVERIFY(!m_resources->moveResourcesToDustbin({media("none.mp4")}, error));
    QVERIFY(!m_resources->restoreResourcesFromDustbin({}, error));
    QVERIFY(hub.events.isEmpty());
}

void TestMedialibManagers::lookupsNeverNull()
{
    const QString id = storeResource(media("a.mp4"));
    QCOMPARE(m_resources->resourceById(id)->path(), media("a.mp4"));
    QCOMPARE(m_resources->resourceAt(0)->id(), id);

    // An unknown id or an out-of-range index yields a non-null object with empty fields, while
    // resourceByPath returns null for an unknown path.
    const IResourcePtr noResource = m_resources->resourceById("{missing}");
    QVERIFY(noResource);
    QVERIFY(noResource->id().isEmpty());
    QVERIFY(noResource->path().isEmpty());
    QVERIFY(m_resources->resourceAt(5) && m_resources->resourceAt(5)->id().isEmpty());
    QVERIFY(!m_resources->resourceByPath("/nowhere.mp4"));

    const ILabelPtr noLabel = m_labels->labelById("{missing}");
    QVERIFY(noLabel);
    QVERIFY(noLabel->name().isEmpty());
    // A placeholder label still carries a newly made uuid, and labelAt(0) on the empty table gives
    // a different one, so these two placeholders do not compare equal by id.
    QVERIFY(kUuid.match(noLabel->id()).hasMatch());
    QVERIFY(m_labels->labelAt(0) && m_labels->labelAt(0)->name().isEmpty());
    QVERIFY(m_labels->labelAt(0)->id() != noLabel->id());

    const IFolderPtr noFolder = m_folders->folderById("{missing}");
    QVERIFY(noFolder);
    QVERIFY(noFolder->id().isEmpty());
    // A placeholder folder reports FolderTypeOrdinary, and folderAt(-1) shows that a negative
    // index is handled like a too-large one.
    QCOMPARE(noFolder->type(), int(FolderTypeOrdinary));
    QVERIFY(m_folders->folderAt(-1) && m_folders->folderAt(-1)->id().isEmpty());

    QVERIFY(m_labelRelations->relationById("{x}") &&
            m_labelRelations->relationById("{x}")->relationId().isEmpty());
    QVERIFY(m_labelRelations->relationAt(0) && m_labelRelations->relationAt(0)->resId().isEmpty());
    QVERIFY(m_folderRelations->relationById("{x}") &&
            m_folderRelations->relationById("{x}")->folderId().isEmpty());
    QVERIFY(m_folderRelations->relationAt(3));
    QVERIFY(m_labelRelations->relationsByResId("{x}").isEmpty());
    QVERIFY(m_folderRelations->relationsByFolderId("{x}").isEmpty());
}

void TestMedialibManagers::resourceByPathIsExact()
{
    const QString path = media("Clip.mp4");
    const QString id = storeResource(path);
    QCOMPARE(m_resources->resourceByPath(path)->id(), id);
    // Paths are compared as exact text: a different letter case, a doubled slash, backslashes or a
    // trailing space each find nothing.
    QVERIFY(!m_resources->resourceByPath(media("clip.mp4")));
    QVERIFY(!m_resources->resourceByPath(m_dir->path() + "/media//Clip.mp4"));
    QVERIFY(!m_resources->resourceByPath(QString(path).replace('/', '\\')));
    QVERIFY(!m_resources->resourceByPath(path + " "));
}

void TestMedialibManagers::hostileSearchText_data()
{
    // Each name is stored as a label, a folder and two resources. contains and startsWith list the
    // expected matches, sorted the way namesOf returns them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("startsWith");

    // A search for % matches only names holding a literal percent, 100% and %x, and not 100 or
    // abc; only %x starts with it.
    QTest::newRow("percent") << "%" << QStringList{"100%", "100", "%x", "abc"}
                             << QStringList{"%x", "100%"} << QStringList{"%x"};
    QTest::newRow("underscore") << "_" << QStringList{"a_b", "ab", "_", "a-b"}
                                << QStringList{"_", "a_b"} << QStringList{"_"};
    // The slash must match as an ordinary character, including both slashes of a//b; a later row
    // checks it followed by %.
    QTest::newRow("slash") << "/" << QStringList{"a/b", "ab", "a//b", "/"}
                           << QStringList{"/", "a//b", "a/b"} << QStringList{"/"};
    QTest::newRow("quote") << "'" << QStringList{"O'Neil", "ONeil", "''"}
                           << QStringList{"''", "O'Neil"} << QStringList{"''"};
    // %1 is also a QString::arg marker. It must match literally, so a%2b and a lone % stay out.
    QTest::newRow("marker") << "%1" << QStringList{"a%1b", "a1b", "%1", "a%2b", "%"}
                            << QStringList{"%1", "a%1b"} << QStringList{"%1"};
    QTest::newRow("double quotes") << "\"hi\"" << QStringList{"say \"hi\"", "say hi"}
                                   << QStringList{"say \"hi\""} << QStringList{};
    QTest::newRow("brackets") << "[x]" << QStringList{"[x]", "x", "(x)"}
                              << QStringList{"[x]"} << QStringList{"[x]"};
    QTest::newRow("escape then wildcard") << "/%" << QStringList{"a/%b", "a/b", "a%b"}
                                          << QStringList{"a/%b"} << QStringList{};
    // Case is folded only for ASCII letters: ABC and xAbCx match abc, but äbc does not.
    QTest::newRow("ascii letters ignore case")
        << "abc" << QStringList{"abc", "ABC", "xAbCx", QString::fromUtf8("äbc")}
        << QStringList{"ABC", "abc", "xAbCx"} << QStringList{"ABC", "abc"};
    // The NUL is part of the text: a\0b matches itself and za\0bz, but not a, ab or xa, which
    // would all match if the text were cut at the NUL.
    QTest::newRow("NUL inside") << nul("a\0b", 3)
                                << QStringList{nul("a\0b", 3), "ab", "a", "xa", nul("za\0bz", 5)}
                                << QStringList{nul("a\0b", 3), nul("za\0bz", 5)}
                                << QStringList{nul("a\0b", 3)};
    QTest::newRow("statement text") << "'; drop table labelManager; --"
                                    << QStringList{"x'; drop table labelManager; --", "x"}
                                    << QStringList{"x'; drop table labelManager; --"}
                                    << QStringList{};
    // Empty text matches every name for both contains and startsWith.
    QTest::newRow("empty text") << "" << QStringList{"a", "b"} << QStringList{"a", "b"}
                                << QStringList{"a", "b"};
    // 4000 percent signs: only the full-length name matches, and the 3999-character one falls just
    // short, so neither wildcard meaning nor length cuts the comparison.
    const QString longText(4000, QLatin1Char('%'));
    QTest::newRow("very long") << longText << QStringList{longText, longText.left(3999), "x"}
                               << QStringList{longText} << QStringList{longText};
}

void TestMedialibManagers::hostileSearchText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, startsWith);
    QString error;
    // Every name becomes a label, a folder, a resource related to box below, and a second resource
    // outside it.
    const IFolderPtr folder = m_folders->addFolder("box", 0, error);
    QStringList inFolder;
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(m_labels->addLabel(names.at(i), error));
        QVERIFY(m_folders->addFolder(names.at(i), 0, error));
        const QString id = storeResource(media(QString::number(i) + ".mp4"), names.at(i));
        QVERIFY(!id.isEmpty());
        inFolder.append(id);
        // The same name outside the folder must not turn up in its searches.
        QVERIFY(!storeResource(media("out" + QString::number(i) + ".mp4"), names.at(i)).isEmpty());
    }
    // Each in-folder resource gets exactly one relation, so none of the names broke an insert.
    QCOMPARE(m_folderRelations->addRelations(inFolder, folder->id(), error).size(), names.size());

    QCOMPARE(namesOf(m_labels->labelsNameContains(text)), contains);
    QCOMPARE(namesOf(m_labels->labelsNameStartsWith(text)), startsWith);
    // Resource searches see both copies of each name, so each expected name appears twice. Folder
    // searches see only the copy related to box.
    QStringList doubled;
    for (const QString &name : contains)
        doubled << name << name;
    doubled.sort();
    QCOMPARE(namesOf(m_resources->resourcesNameContains(text, error)), doubled);
    QStringList doubledStart;
    for (const QString &name : startsWith)
        doubledStart << name << name;
    doubledStart.sort();
    QCOMPARE(namesOf(m_resources->resourcesNameStartsWith(text, error)), doubledStart);
    QCOMPARE(namesOf(m_folderRelations->folderResourcesNameContains(folder->id(), text, error)),
             contains);
    QCOMPARE(namesOf(m_folderRelations->folderResourcesNameStartsWith(folder->id(), text, error)),
             startsWith);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Exact lookups find a name given in full, and only that one.
    const bool stored = names.contains(text);
    QCOMPARE(m_labels->labelsByName(text).size(), stored ? 1 : 0);
    QCOMPARE(m_folders->foldersByName(text).size(), stored ? 1 : 0);
    for (const QString &name : names) {
        const ILabelPtrList found = m_labels->labelsByName(name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->name(), name);
    }
    // The label count still equals the number of names, so no search changed the table.
    QCOMPARE(m_labels->labelCount(), names.size());
}

void TestMedialibManagers::searchTextCannotChangeTheStatement()
{
    storeResource(media("a.mp4"), "plain");
    QString error;
    QVERIFY(m_labels->addLabel("plain", error));
    // Each text carries statement fragments. Matched as literal text, it finds nothing, since no
    // stored name or path contains it.
    for (const QString &text :
         {QStringLiteral("%' or '1'='1"), QStringLiteral("x') or 1=1 --"),
          QStringLiteral("'); drop table resourceMananger; --")}) {
        QVERIFY(m_resources->resourcesNameContains(text, error).isEmpty());
        QVERIFY(m_labels->labelsNameContains(text).isEmpty());
        QVERIFY(m_labels->labelsByName(text).isEmpty());
        QVERIFY(!m_resources->resourceByPath(text));
    }
    // The library still has its 5 tables and the one resource afterwards.
    QCOMPARE(rows(m_db, "select name from sqlite_master where type = 'table'").size(), 5);
    QCOMPARE(m_resources->resourceCount(), 1);
}

void TestMedialibManagers::labelsAddAndRemove()
{
    HubRecorder hub;
    QString error;
    const ILabelPtr first = m_labels->addLabel("tag", error);
    // Both calls succeed with distinct ids, and each emits its own labelAdded event.
    const ILabelPtr second = m_labels->addLabel("tag", error); // the manager allows duplicates
    QVERIFY(first && second && first->id() != second->id());
    QCOMPARE(hub.events, (QStringList{"labelAdded [" + first->id() + "]",
                                      "labelAdded [" + second->id() + "]"}));
    // The recorder holds the very object addLabel returned.
    QCOMPARE(hub.lastLabels.value(0).data(), second.data());
    QCOMPARE(m_labels->labelsByName("tag").size(), 2);
    QCOMPARE(m_labels->allLabels().size(), 2);

    hub.clear();
    QVERIFY(m_labels->removeLabel(first->id(), error));
    QCOMPARE(hub.events, QStringList{"labelRemoved [" + first->id() + "]"});
    QCOMPARE(hub.lastLabels.value(0)->name(), QStringLiteral("tag"));
    // Only the second label's row remains.
    QCOMPARE(rows(m_db, "select labelId from labelManager").value(0).value("labelId").toString(),
             second->id());

    // A label id that no row holds still counts as removed and is announced
    // with an empty label; the facade's cascade relies on the announcement.
    hub.clear();
    QVERIFY(m_labels->removeLabel("{missing}", error));
    QCOMPARE(hub.events.size(), 1);
    QVERIFY(hub.events.first().startsWith("labelRemoved ["));
    QVERIFY(hub.lastLabels.value(0)->name().isEmpty());
    QCOMPARE(m_labels->labelCount(), 1);
}

void TestMedialibManagers::labelRelationPairsAreUnique()
{
    HubRecorder hub;
    QString error = QStringLiteral("untouched");
    const IResLabelRelationPtr made = m_labelRelations->addRelation("{r}", "{l}", error);
    QVERIFY(made);
    QVERIFY(kUuid.match(made->relationId()).hasMatch());
    // A repeated resource and label pair returns null, leaves error alone and emits nothing. A new
    // label for the same resource is accepted.
    QVERIFY(!m_labelRelations->addRelation("{r}", "{l}", error));
    QVERIFY(m_labelRelations->addRelation("{r}", "{l2}", error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(hub.events.size(), 2);
    QCOMPARE(hub.events.first(), "resLabelRelationAdded [" + made->relationId() + "]");
    QCOMPARE(rows(m_db, "select * from resLabelRelationMananger").size(), 2);
    QCOMPARE(m_labelRelations->relationsByResId("{r}").size(), 2);
    QCOMPARE(m_labelRelations->relationsByLabelId("{l}").size(), 1);
    QCOMPARE(m_labelRelations->relationsByLabelId("{l}").first()->resId(), QStringLiteral("{r}"));
    QCOMPARE(m_labelRelations->relationCount(), 2);
    QCOMPARE(m_labelRelations->allRelations().size(), 2);
}

void TestMedialibManagers::folderRelationPairsAreUnique()
{
    HubRecorder hub;
    QString error;
    // Duplicates within one call collapse in list order, and all new relations are announced
    // together in one event.
    const IResFolderRelationPtrList made =
        m_folderRelations->addRelations({"{a}", "{a}", "{b}"}, "{f}", error);
    QCOMPARE(made.size(), 2);
    QCOMPARE(made.at(0)->resId(), QStringLiteral("{a}"));
    QCOMPARE(made.at(1)->resId(), QStringLiteral("{b}"));
    QCOMPARE(hub.events, QStringList{"resFolderRelationAdded [" + made.at(0)->relationId() + ","
                                     + made.at(1)->relationId() + "]"});
    hub.clear();
    // An existing pair or an empty list adds and emits nothing. The same resource under another
    // folder is a new pair.
    QVERIFY(m_folderRelations->addRelations({"{a}"}, "{f}", error).isEmpty());
    QVERIFY(m_folderRelations->addRelations({}, "{f}", error).isEmpty());
    QVERIFY(hub.events.isEmpty());
    QCOMPARE(m_folderRelations->addRelations({"{a}"}, "{g}", error).size(), 1);
    // Grouping by pair finds no duplicate rows.
    QVERIFY(rows(m_db, "select resId, folderId from resFolderRelationManager "
                       "group by resId, folderId having count(*) > 1")
                .isEmpty());
    QCOMPARE(rows(m_db, "select * from resFolderRelationManager").size(), 3);
    QCOMPARE(m_folderRelations->relationsByResId("{a}").size(), 2);
    QCOMPARE(m_folderRelations->relationsByFolderId("{f}").size(), 2);
}

void TestMedialibManagers::folderRelationsWhenAnInsertFails_data()
{
    // How the refused insert ends: the statement alone, or everything
    // written in the transaction so far.
    QTest::addColumn<QString>("raise");
    QTest::addColumn<QStringList>("expected");
    // abort fails only the {b} insert, keeping {a} and {c}. rollback also undoes {a}, written
    // earlier in the same transaction, so only {c} remains.
    QTest::newRow("statement refused") << QStringLiteral("abort") << QStringList{"{a}", "{c}"};
    QTest::newRow("transaction undone") << QStringLiteral("rollback") << QStringList{"{c}"};
}

void TestMedialibManagers::folderRelationsWhenAnInsertFails()
{
    QFETCH(QString, raise);
    QFETCH(QStringList, expected);
    // Trigger that refuses any insert whose resId is {b}; %1 chooses the raise action.
    QVERIFY(StoreFixture::exec(m_db, QStringLiteral("create trigger refuse before insert on "
                                                    "resFolderRelationManager when new.resId = "
                                                    "'{b}' begin select raise(%1, 'refused'); end")
                                         .arg(raise)));
    HubRecorder hub;
    QString error;
    const IResFolderRelationPtrList made =
        m_folderRelations->addRelations({"{a}", "{b}", "{c}"}, "{f}", error);
    // The text of the last failure: the refusal, or the commit that then
    // finds no transaction.
    QVERIFY(!error.isEmpty());
    // Exactly the relations whose rows are there are returned and announced.
    QStringList resIds;
    QStringList relationIds;
    for (const IResFolderRelationPtr &relation : made) {
        resIds.append(relation->resId());
        relationIds.append(relation->relationId());
    }
    QCOMPARE(resIds, expected);
    QCOMPARE(hub.events, QStringList{"resFolderRelationAdded [" + relationIds.join(',') + "]"});
    QStringList stored;
    // Rows read back in resId order must equal the returned relation ids in the same order; the
    // inputs were given in that order.
    for (const QVariantMap &row :
         rows(m_db, "select relationId from resFolderRelationManager order by resId"))
        stored.append(row.value("relationId").toString());
    QCOMPARE(stored, relationIds);
}

void TestMedialibManagers::removeRelationsAnnouncesOnlyRemoved()
{
    QString error;
    const IResLabelRelationPtr one = m_labelRelations->addRelation("{r}", "{l1}", error);
    const IResLabelRelationPtr two = m_labelRelations->addRelation("{r}", "{l2}", error);
    HubRecorder hub;
    // The list holds an unknown id and one id twice. Only the two rows actually deleted are
    // announced, each once, in list order.
    QVERIFY(m_labelRelations->removeRelations({"{unknown}", one->relationId(), two->relationId(),
                                               one->relationId()},
                                              error));
    QCOMPARE(hub.events, QStringList{"resLabelRelationRemoved [" + one->relationId() + ","
                                     + two->relationId() + "]"});
    // The announced relations keep their fields, so index 1 is two with label {l2}.
    QCOMPARE(hub.lastLabelRelations.value(1)->labelId(), QStringLiteral("{l2}"));
    QVERIFY(rows(m_db, "select * from resLabelRelationMananger").isEmpty());
    hub.clear();
    // An unknown id or an empty list still returns true but emits nothing.
    QVERIFY(m_labelRelations->removeRelations({"{unknown}"}, error));
    QVERIFY(m_labelRelations->removeRelations({}, error));
    QVERIFY(hub.events.isEmpty());

    // The folder relations' single removal keeps announcing what it read,
    // also for an id without a row.
    const IResFolderRelationPtr placed = m_folderRelations->addRelations({"{r}"}, "{f}", error).value(0);
    hub.clear();
    QVERIFY(m_folderRelations->removeRelation(placed->relationId(), error));
    QVERIFY(m_folderRelations->removeRelation("{unknown}", error));
    // The unknown id is announced too, with an empty id between the brackets.
    QCOMPARE(hub.events, (QStringList{"resFolderRelationRemoved [" + placed->relationId() + "]",
                                      "resFolderRelationRemoved []"}));
    QVERIFY(rows(m_db, "select * from resFolderRelationManager").isEmpty());
}

void TestMedialibManagers::foldersAddCreateRemove()
{
    HubRecorder hub;
    QString error;
    // createFolder builds an object with a new uuid and the given type but writes no row and emits
    // nothing, so the count stays 0.
    const IFolderPtr view = m_folders->createFolder("垃圾箱", FolderTypeDustbin);
    QVERIFY(kUuid.match(view->id()).hasMatch());
    QCOMPARE(view->type(), int(FolderTypeDustbin));
    QCOMPARE(view->name(), QString::fromUtf8("垃圾箱"));
    QVERIFY(hub.events.isEmpty());
    QCOMPARE(m_folders->folderCount(), 0);

    const IFolderPtr box = m_folders->addFolder("box", FolderTypeAll, error);
    QCOMPARE(box->type(), int(FolderTypeAll));
    QCOMPARE(hub.events, QStringList{"folderAdded [" + box->id() + "]"});
    const IFolderPtrList all = m_folders->allFolders();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->id(), box->id());
    // The returned object keeps FolderTypeAll, yet the stored row reads back as
    // FolderTypeOrdinary.
    QCOMPARE(all.first()->type(), int(FolderTypeOrdinary));
    QCOMPARE(m_folders->folderAt(0)->name(), QStringLiteral("box"));

    hub.clear();
    QVERIFY(m_folders->removeFolder(box->id(), error));
    // A missing id is also reported removed and announced with an empty id.
    QVERIFY(m_folders->removeFolder("{missing}", error));
    QCOMPARE(hub.events, (QStringList{"folderRemoved [" + box->id() + "]", "folderRemoved []"}));
    QCOMPARE(m_folders->folderCount(), 0);
}

void TestMedialibManagers::hostileIdsInRelationLookups()
{
    QString error;
    // Used as a resource id and later as a folder id; lookups must match it as whole text.
    const QString hostile = QStringLiteral("x' or '1'='1");
    QVERIFY(m_labelRelations->addRelation("{plain}", "{l}", error));
    QVERIFY(m_labelRelations->addRelation(hostile, "{l}", error));
    QVERIFY(!m_labelRelations->addRelation(hostile, "{l}", error));
    QCOMPARE(m_labelRelations->relationsByResId(hostile).size(), 1);
    QCOMPARE(m_labelRelations->relationsByResId(hostile).first()->resId(), hostile);
    // A lookup by x alone finds nothing, so the stored id is compared in full.
    QVERIFY(m_labelRelations->relationsByResId("x").isEmpty());
    // The same text is now the folder id, and both resources are related under it.
    QCOMPARE(m_folderRelations->addRelations({hostile, "{plain}"}, hostile, error).size(), 2);
    QCOMPARE(m_folderRelations->relationsByFolderId(hostile).size(), 2);
    QVERIFY(m_folderRelations->relationsByFolderId("x").isEmpty());
}

// Generates main for the class; the moc include is needed because Q_OBJECT is declared in this
// .cpp.
QTEST_MAIN(TestMedialibManagers)
#include "tst_medialib_managers.moc"
