/*
 * Qt Test suite that checks the store's entity classes (resources, labels, folders and the two
 * relation kinds) on their own and against a fresh SQLite library per test. init makes a temporary
 * directory, points the thumbnail setting at a folder inside it, opens the default connection and
 * creates every table; cleanup closes the connection and deletes the directory, so no test sees
 * another's rows or files. Tests either use entities standalone or store a row through
 * storeResource, change the entity, and then read the table back with StoreFixture::rows while a
 * HubRecorder collects the announcements as text. The last test checks that the pointer typedefs
 * are registered metatypes that can cross threads through a queued connection.
 */
#include "storefixture.h"

#include "medialib/store/folder.h"
#include "medialib/store/foldermanager.h"
#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/label.h"
#include "medialib/store/labelmanager.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resfolderrelation.h"
#include "medialib/store/reslabelrelation.h"
#include "medialib/store/resource.h"
#include "medialib/store/setting.h"
#include "medialib/store/sqlitecommand.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using StoreFixture::rows;

namespace {

// Matches a braced UUID in lower-case hex, 8-4-4-4-12 digits; used to check the form of the id a
// new Resource generates.
const QRegularExpression kUuid(
    QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));

} // namespace

class TestMedialibEntities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typeFromSuffix_data();
    void typeFromSuffix();
    void newResourceFromPath();
    void mapRoundTrip();
    void fromMapWithoutIdChangesNothing();
    void audioResourceMap();
    void thumbnailPath_data();
    void thumbnailPath();
    void thumbnailNamesKeepPathsApart_data();
    void thumbnailNamesKeepPathsApart();
    void thumbnailLoadsFromDisk();
    void resourceRenameWritesThroughAndAnnouncesSnapshot();
    void equalValuesRunNoStatement();
    void failedWriteKeepsValueAndIsSilent();
    void dustbinFlagWritesThrough();
    void hostileNameIsStoredLiterally();
    void labelRenameNeedsTable();
    void folderRenameAndSnapshot();
    void relationsRoundTrip();
    void pointerTypesAreRegistered();

private:
    // Owned by the test: made anew in init and deleted in cleanup, which removes the database and
    // every file written under it.
    QTemporaryDir *m_dir = nullptr;
    QString m_db;
    // Thumbnail folder inside m_dir; init also writes it to the resourceThumbnailFolder setting.
    QString m_thumbs;
    IResourcePtr storeResource(const QString &path);
};

void TestMedialibEntities::initTestCase()
{
    StoreFixture::setApplicationNames();
}

void TestMedialibEntities::init()
{
    // Each test, and each data row of a data-driven test, gets its own directory because QtTest
    // runs init and cleanup around every row.
    m_dir = new QTemporaryDir;
    m_db = m_dir->filePath(QStringLiteral("lib.db"));
    m_thumbs = m_dir->filePath(QStringLiteral("thumbnail"));
    QDir().mkpath(m_thumbs);
    // Set before anything computes a thumbnail path, because thumbnailPath reads this setting at
    // each call rather than at construction.
    Setting::instance()->setValue("resourceThumbnailFolder", m_thumbs);
    QString error;
    // On failure QVERIFY2 returns from init with the error text, and the test body does not run.
    QVERIFY2(StoreFixture::openDefault(m_db, error), qPrintable(error));
    QVERIFY2(StoreFixture::createAllTables(error), qPrintable(error));
}

void TestMedialibEntities::cleanup()
{
    // The connection is closed before the directory goes, so the database file is no longer held
    // open when it is deleted.
    StoreFixture::closeDefault();
    delete m_dir;
    m_dir = nullptr;
}

// Builds a Resource from the path, inserts its toMap row into the resourceMananger table through
// the SqliteCommand singleton and hands ownership to the returned shared pointer. A failed insert
// only logs a warning, so the test goes on and fails at its own row checks instead.
IResourcePtr TestMedialibEntities::storeResource(const QString &path)
{
    Resource *resource = new Resource(path);
    QString error;
    if (!SqliteCommand::instance()->insert("resourceMananger", resource->toMap(), error))
        qWarning() << error;
    return IResourcePtr(resource);
}

// Expected integers are resource kinds; rows with the same number share a kind. The suffix is
// compared without case and only the last one counts: "archive.mp4.zip" has suffix zip and gives
// 0, while "archive.tar.mp4" gives the same kind as "Intro.MP4". No suffix, or an empty one after
// a trailing dot, also gives 0.
void TestMedialibEntities::typeFromSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("upper-case video") << "Intro.MP4" << 2;
    QTest::newRow("mid is video") << "a.mid" << 2;
    QTest::newRow("dat is video") << "VIDEO.DAT" << 2;
    QTest::newRow("webm") << "a.webm" << 2;
    QTest::newRow("flac is audio") << "a.flac" << 3;
    QTest::newRow("m4a") << "a.M4a" << 3;
    QTest::newRow("gif is nothing") << "a.gif" << 0;
    QTest::newRow("tga image") << "a.tga" << 4;
    QTest::newRow("jpeg image") << "a.JPEG" << 4;
    QTest::newRow("pptx") << "deck.pptx" << 5;
    QTest::newRow("pdf") << "doc.pdf" << 6;
    QTest::newRow("docx") << "doc.docx" << 7;
    QTest::newRow("csv") << "a.csv" << 8;
    QTest::newRow("no suffix") << "a" << 0;
    QTest::newRow("trailing dot") << "a." << 0;
    QTest::newRow("last suffix counts") << "archive.mp4.zip" << 0;
    QTest::newRow("double suffix") << "archive.tar.mp4" << 2;
}

void TestMedialibEntities::typeFromSuffix()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    // No file exists at these paths, so only the suffix decides; newResourceFromPath shows that an
    // existing directory wins over the suffix.
    QCOMPARE(Resource::typeFromSuffix(m_dir->filePath(name)), type);
}

void TestMedialibEntities::newResourceFromPath()
{
    // A directory whose name ends in a video suffix: typeFromSuffix looks at the file system first
    // and reports a directory.
    QVERIFY(QDir().mkpath(m_dir->filePath("clips.mp4")));
    QCOMPARE(Resource::typeFromSuffix(m_dir->filePath("clips.mp4")), int(ResourceTypeDirectory));

    const QString path = m_dir->filePath("media/Intro.MP4");
    // 1000 bytes with one non-zero byte; the feature code and size are read from this file when
    // the Resource is constructed.
    QByteArray bytes(1000, '\0');
    bytes[250] = 'A';
    QVERIFY(StoreFixture::writeFile(path, bytes));
    Resource resource(path);
    QCOMPARE(resource.type(), int(ResourceTypeVideo));
    QCOMPARE(resource.name(), QStringLiteral("Intro.MP4"));
    QCOMPARE(resource.suffix(), QStringLiteral("MP4"));
    QCOMPARE(resource.path(), path);
    // A freshly built resource is neither available nor deleted and has no resolution or add date;
    // those come only from a stored row.
    QCOMPARE(resource.isAvailable(), false);
    QCOMPARE(resource.isDelete(), false);
    QCOMPARE(resource.resolution(), QSize());
    QVERIFY(!resource.addDate().isValid());
    QCOMPARE(resource.featureCode(), QStringLiteral("1000_6500000"));
    QCOMPARE(resource.fileSize(), qint64(1000));
    QVERIFY2(kUuid.match(resource.id()).hasMatch(), qPrintable(resource.id()));
    // The id is generated at each construction, so two resources for the same path never share
    // one.
    QVERIFY(Resource(path).id() != resource.id());

    // No file at this path: the feature code stays empty and the size is 0 rather than the
    // construction failing.
    Resource missing(m_dir->filePath("gone.mp3"));
    QVERIFY(missing.featureCode().isEmpty());
    QCOMPARE(missing.fileSize(), qint64(0));
}

void TestMedialibEntities::mapRoundTrip()
{
    const QString path = m_dir->filePath("a/song.mp3");
    QVERIFY(StoreFixture::writeFile(path, "12345"));
    // Keys are the resourceMananger column names as the store spells them, including
    // "resouceFeatureCode".
    QVariantMap row{{"resourceId", "{id}"},
                    {"resourcePath", path},
                    {"resourceName", "shown name"},
                    {"resouceFeatureCode", "5_1"},
                    {"resourceAddDate", "2023-05-06T07:08:09.010"},
                    {"resourceSize", "999"},
                    {"resourceResolutionWidth", "1920"},
                    {"resourceResolutionHeight", "1080"},
                    {"isDelete", "1"}};
    Resource resource;
    // With a resourceId present, fromMap takes id, name, resolution, flag and date from the row,
    // while the kind comes from the suffix of resourcePath (mp3 gives audio), not from a column.
    resource.fromMap(row);
    QCOMPARE(resource.id(), QStringLiteral("{id}"));
    QCOMPARE(resource.type(), int(ResourceTypeAudio));
    QCOMPARE(resource.name(), QStringLiteral("shown name"));
    QCOMPARE(resource.resolution(), QSize(1920, 1080));
    QCOMPARE(resource.isDelete(), true);
    QCOMPARE(resource.addDate(), QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 10)));
    const QVariantMap back = resource.toMap();
    // toMap yields exactly the keys fromMap reads, so a row read and written back keeps the same
    // column set.
    QCOMPARE(back.keys(), row.keys());
    for (const QString &key : row.keys()) {
        if (key == "resourceSize" || key == "isDelete")
            continue;
        QCOMPARE(back.value(key).toString(), row.value(key).toString());
    }
    // isDelete read from the text "1" is written back as a bool, not as the original string.
    QCOMPARE(back.value("isDelete"), QVariant(true));
    // The size always comes from the disk, never from the row.
    QCOMPARE(back.value("resourceSize").toULongLong(), 5ULL);

    // NULL and "0" read as not deleted.
    row["isDelete"] = QVariant(QVariant::String);
    // A null string for isDelete must clear the flag set by the previous fromMap call.
    resource.fromMap(row);
    QCOMPARE(resource.isDelete(), false);
}

void TestMedialibEntities::fromMapWithoutIdChangesNothing()
{
    // Constructed from a path that does not exist, so kind and name come from the path text alone.
    Resource resource(m_dir->filePath("x.pdf"));
    const QString id = resource.id();
    // Without a resourceId key the whole map is ignored: path, name and kind stay as constructed.
    resource.fromMap({{"resourcePath", "/other/y.mp4"}, {"resourceName", "y"}});
    QCOMPARE(resource.id(), id);
    QCOMPARE(resource.type(), int(ResourceTypePdf));
    QCOMPARE(resource.name(), QStringLiteral("x.pdf"));

    Label label("tag");
    // Labels and folders follow the same rule with their own id keys: a map without the id changes
    // nothing.
    label.fromMap({{"labelName", "other"}});
    QCOMPARE(label.name(), QStringLiteral("tag"));
    Folder folder(2);
    folder.fromMap({{"folderName", "other"}});
    QVERIFY(folder.name().isEmpty());
}

void TestMedialibEntities::audioResourceMap()
{
    // Audio has no picture size, so toMap writes -1 for both resolution columns.
    const QString path = m_dir->filePath("a.wav");
    QVERIFY(StoreFixture::writeFile(path, QByteArray(77, 'x')));
    Resource resource(path);
    QVariantMap map = resource.toMap();
    QCOMPARE(map.value("resourceResolutionWidth").toInt(), -1);
    QCOMPARE(map.value("resourceResolutionHeight").toInt(), -1);
    QCOMPARE(map.value("resourceSize").toULongLong(), 77ULL);
    // The size is read from disk at each toMap call: 77 while the file exists, 0 once it is
    // removed.
    QVERIFY(QFile::remove(path));
    QCOMPARE(resource.toMap().value("resourceSize").toULongLong(), 0ULL);
}

// Thumbnail names are the source path up to the first dot of the file name, with '/' and '\\'
// turned into '_', followed by "thumbnail.png": "/home/u/m/clip.final.mp4" gives
// "_home_u_m_clipthumbnail.png". Files differing only after that dot therefore share one
// thumbnail, and case is kept.
void TestMedialibEntities::thumbnailPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("linux path") << "/home/u/m/clip.mp4" << "_home_u_m_clipthumbnail.png";
    QTest::newRow("other suffix, same name") << "/home/u/m/clip.mov"
                                             << "_home_u_m_clipthumbnail.png";
    QTest::newRow("up to the first dot") << "/home/u/m/clip.final.mp4"
                                         << "_home_u_m_clipthumbnail.png";
    QTest::newRow("backslashes as separators") << "/m\\n\\o.mp4" << "_m_n_othumbnail.png";
    QTest::newRow("root file") << "/clip.mp4" << "_clipthumbnail.png";
    QTest::newRow("case kept") << "/m/Clip.MP4" << "_m_Clipthumbnail.png";
}

void TestMedialibEntities::thumbnailPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    Resource resource(path);
    // thumbnailPath joins the current thumbnail folder, a '/', and the derived name.
    QCOMPARE(resource.thumbnailPath(), m_thumbs + QLatin1Char('/') + name);
    // The folder is the current library's, read at the call.
    Setting::instance()->setValue("resourceThumbnailFolder", "/other/thumbs");
    QCOMPARE(resource.thumbnailPath(), QStringLiteral("/other/thumbs/") + name);
    Setting::instance()->setValue("resourceThumbnailFolder", m_thumbs);
}

// Each row lists source paths and whether they must all map to one thumbnail name; otherwise every
// path needs a name of its own. Rows cover paths that a plain separator-to-underscore swap would
// merge, such as "/col/a_b/x.png" against "/col/a/b_x.png", and a 240-byte folder that pushes the
// whole path past a file-name limit.
void TestMedialibEntities::thumbnailNamesKeepPathsApart_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("shared");
    // 8 Chinese characters of 3 bytes each, ten times: a folder name of 240
    // bytes, a path of about 290.
    const QString longFolder =
        QStringLiteral("/home/u/") + QStringLiteral("舞台灯光视频素材").repeated(10);
    QTest::newRow("separator against underscore")
        << QStringList{"/col/a_b/x.png", "/col/a/b_x.png", "/col/a/b/x.png", "/col_a/b/x.png",
                       "/col/a__b/x.png"}
        << false;
    QTest::newRow("colon") << QStringList{"/x:y/z.mp4", "/xy/z.mp4", "/x/y:z.mp4"} << false;
    QTest::newRow("siblings in a folder with '_'")
        << QStringList{"/c/a_b/x.png", "/c/a_b/x.jpg", "/c/a_b/x.final.mov"} << true;
    QTest::newRow("siblings of a long path")
        << QStringList{longFolder + "/片段.mp4", longFolder + "/片段.png"} << true;
    QTest::newRow("long paths apart at the start")
        << QStringList{"/a" + longFolder + "/片段.mp4", "/b" + longFolder + "/片段.mp4",
                       longFolder + "/片段一.mp4", longFolder + "_/片段.mp4"}
        << false;
    QTest::newRow("long path against its flat twin")
        << QStringList{longFolder + "/a/b.mp4", longFolder + "/a_b.mp4"} << false;
}

void TestMedialibEntities::thumbnailNamesKeepPathsApart()
{
    QFETCH(QStringList, paths);
    QFETCH(bool, shared);
    QSet<QString> names;
    for (const QString &path : qAsConst(paths)) {
        // The static form takes the thumbnail folder as an argument instead of reading the
        // setting.
        const QString file = Resource::thumbnailPathFor(path, m_thumbs);
        // The name must lie directly in the thumbnail folder, so no separator from the source path
        // survives in it.
        QCOMPARE(QFileInfo(file).path(), m_thumbs);
        QCOMPARE(Resource::thumbnailPathFor(path, m_thumbs), file); // found again alike
        const QString name = QFileInfo(file).fileName();
        QVERIFY2(name.endsWith(QLatin1String("thumbnail.png")), qPrintable(name));
        // 255 bytes is the usual limit for one name on Linux file systems; the long-path rows only
        // pass if the name is shortened, yet still keeps different paths apart.
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        // The file system takes the name.
        QFile out(file);
        QVERIFY2(out.open(QIODevice::WriteOnly), qPrintable(out.errorString()));
        out.close();
        // Collected as a set so that names shared by several paths count once.
        names.insert(name);
    }
    // Shared rows must collapse to one name; every other row needs one name per path.
    QCOMPARE(names.size(), shared ? 1 : paths.size());
}

void TestMedialibEntities::thumbnailLoadsFromDisk()
{
    Resource resource(m_dir->filePath("m/clip.mp4"));
    // No thumbnail file yet, so the pixmap is null rather than an error.
    QVERIFY(resource.thumbnail().isNull());
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Saved at the resource's own thumbnailPath, which lies in m_thumbs made by init.
    QVERIFY(picture.save(resource.thumbnailPath()));
    const QPixmap loaded = resource.thumbnail();
    QCOMPARE(loaded.size(), QSize(16, 8));
    // Loaded anew on every call.
    picture = QImage(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(resource.thumbnailPath()));
    QCOMPARE(resource.thumbnail().size(), QSize(4, 4));
}

// Two stored rows, so the check can show that only the renamed row changes. Ordering by
// resourceName puts "Renamed" before "other.mp4" because SQLite's default BINARY collation sorts
// upper-case letters before lower-case.
void TestMedialibEntities::resourceRenameWritesThroughAndAnnouncesSnapshot()
{
    const QString path = m_dir->filePath("m/clip.mp4");
    QVERIFY(StoreFixture::writeFile(path, "data"));
    IResourcePtr resource = storeResource(path);
    IResourcePtr other = storeResource(m_dir->filePath("m/other.mp4"));
    HubRecorder hub;
    resource->setName("Renamed");
    QCOMPARE(hub.events, QStringList{"resourceNameChanged " + resource->id() + " Renamed"});
    QCOMPARE(resource->name(), QStringLiteral("Renamed"));
    // The announced resource is a snapshot: a separate object carrying the same id, the new name
    // and the same path.
    const IResourcePtr announced = hub.lastResources.value(0);
    QVERIFY(announced);
    QVERIFY(announced.data() != resource.data());
    QCOMPARE(announced->id(), resource->id());
    QCOMPARE(announced->name(), QStringLiteral("Renamed"));
    QCOMPARE(announced->path(), path);
    const QList<QVariantMap> stored =
        rows(m_db, "select resourceId, resourceName from resourceMananger order by resourceName");
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).value("resourceName").toString(), QStringLiteral("Renamed"));
    QCOMPARE(stored.at(0).value("resourceId").toString(), resource->id());
    QCOMPARE(stored.at(1).value("resourceName").toString(), QStringLiteral("other.mp4"));
    // Only keeps the second row's owner named; its row is what the query reads back as the second
    // entry.
    Q_UNUSED(other)
}

// Setters compare with the value the object holds and, when equal, run no statement and announce
// nothing.
void TestMedialibEntities::equalValuesRunNoStatement()
{
    IResourcePtr resource = storeResource(m_dir->filePath("m/clip.mp4"));
    // Change the row behind the object's back: a statement run for an equal
    // value would write the object's value over it.
    QVERIFY(StoreFixture::exec(m_db, "update resourceMananger set resourceName = 'behind', "
                                     "isDelete = 'x'"));
    HubRecorder hub;
    resource->setName(resource->name());
    resource->setDelete(false);
    QVERIFY(hub.events.isEmpty());
    const QVariantMap row = rows(m_db, "select * from resourceMananger").value(0);
    QCOMPARE(row.value("resourceName").toString(), QStringLiteral("behind"));
    QCOMPARE(row.value("isDelete").toString(), QStringLiteral("x"));

    LabelManager labels;
    QString error;
    ILabelPtr label = labels.addLabel("tag", error);
    // A temporary FolderManager is enough; the returned pointer is used after it is destroyed.
    IFolderPtr folder = FolderManager().addFolder("box", 0, error);
    QVERIFY(StoreFixture::exec(m_db, "update labelManager set labelName = 'behind'"));
    QVERIFY(StoreFixture::exec(m_db, "update folderManager set folderName = 'behind'"));
    hub.clear();
    label->setName("tag");
    folder->setName("box");
    QVERIFY(hub.events.isEmpty());
    QCOMPARE(rows(m_db, "select labelName from labelManager").value(0).value("labelName"),
             QVariant("behind"));
    QCOMPARE(rows(m_db, "select folderName from folderManager").value(0).value("folderName"),
             QVariant("behind"));
}

// Dropping the table makes every write fail. The setters then keep the old value and announce
// nothing, so the object and the announcements change only when the statement succeeds.
void TestMedialibEntities::failedWriteKeepsValueAndIsSilent()
{
    IResourcePtr resource = storeResource(m_dir->filePath("m/clip.mp4"));
    QVERIFY(StoreFixture::exec(m_db, "drop table resourceMananger"));
    HubRecorder hub;
    resource->setName("new");
    resource->setDelete(true);
    QCOMPARE(resource->name(), QStringLiteral("clip.mp4"));
    QCOMPARE(resource->isDelete(), false);
    QVERIFY(hub.events.isEmpty());
}

// The flag is stored as the text "1" or "0" in isDelete.
void TestMedialibEntities::dustbinFlagWritesThrough()
{
    IResourcePtr resource = storeResource(m_dir->filePath("m/clip.mp4"));
    HubRecorder hub;
    resource->setDelete(true);
    QCOMPARE(rows(m_db, "select isDelete from resourceMananger").value(0).value("isDelete"),
             QVariant("1"));
    // Setting true again is an equal value, so no statement and no third event; only the two real
    // changes are announced.
    resource->setDelete(true);
    resource->setDelete(false);
    QCOMPARE(rows(m_db, "select isDelete from resourceMananger").value(0).value("isDelete"),
             QVariant("0"));
    QCOMPARE(hub.events, (QStringList{"resourceDeleteStateChanged " + resource->id() + " 1",
                                      "resourceDeleteStateChanged " + resource->id() + " 0"}));
    // The last snapshot carries the final state, false.
    QCOMPARE(hub.lastResources.value(0)->isDelete(), false);
}

// A name made of quotes, a comma and an assignment fragment must reach the column as plain text:
// the target row keeps its path, and the other row keeps both its name and its path.
void TestMedialibEntities::hostileNameIsStoredLiterally()
{
    IResourcePtr resource = storeResource(m_dir->filePath("m/clip.mp4"));
    IResourcePtr bystander = storeResource(m_dir->filePath("m/keep.mp4"));
    const QString hostile = QStringLiteral("x', resourcePath = 'pwned', resourceName = '%1 \"q\"");
    resource->setName(hostile);
    const QList<QVariantMap> stored =
        rows(m_db, "select resourceId, resourcePath, resourceName from resourceMananger");
    QCOMPARE(stored.size(), 2);
    for (const QVariantMap &row : stored) {
        if (row.value("resourceId").toString() == resource->id()) {
            QCOMPARE(row.value("resourceName").toString(), hostile);
            QCOMPARE(row.value("resourcePath").toString(), resource->path());
        } else {
            QCOMPARE(row.value("resourceName").toString(), QStringLiteral("keep.mp4"));
            QCOMPARE(row.value("resourcePath").toString(), bystander->path());
        }
    }
}

// Only a label handed out by LabelManager can write its row; a label built directly ignores
// setName even when given a stored id, and so does the snapshot a rename announces.
void TestMedialibEntities::labelRenameNeedsTable()
{
    LabelManager labels;
    QString error;
    ILabelPtr stored = labels.addLabel("tag", error);
    QVERIFY(stored);
    HubRecorder hub;

    // A label made outside the label manager does not know its table.
    Label loose("tag");
    loose.fromMap({{"labelId", stored->id()}, {"labelName", "tag"}});
    loose.setName("changed");
    QCOMPARE(loose.name(), QStringLiteral("tag"));
    QVERIFY(hub.events.isEmpty());

    // The managed label updates its row, changes its name and announces once with its id and the
    // new name.
    stored->setName("renamed");
    QCOMPARE(hub.events, QStringList{"labelNameChanged " + stored->id() + " renamed"});
    QCOMPARE(rows(m_db, "select labelName from labelManager").value(0).value("labelName"),
             QVariant("renamed"));
    // The announced snapshot is another object and has no table either.
    ILabelPtr snapshot = hub.lastLabels.value(0);
    QVERIFY(snapshot.data() != stored.data());
    QCOMPARE(snapshot->id(), stored->id());
    hub.clear();
    snapshot->setName("again");
    QVERIFY(hub.events.isEmpty());
    QCOMPARE(snapshot->name(), QStringLiteral("renamed"));
}

// createFolder builds a folder without storing it, so folderCount stays 0 after the rename.
void TestMedialibEntities::folderRenameAndSnapshot()
{
    FolderManager folders;
    HubRecorder hub;
    // A view has no row; the statement still runs, so the rename counts.
    IFolderPtr view = folders.createFolder("所有", FolderTypeAll);
    view->setName("All");
    QCOMPARE(view->name(), QStringLiteral("All"));
    QCOMPARE(hub.events, QStringList{"folderNameChanged " + view->id() + " All"});
    QCOMPARE(hub.lastFolders.value(0)->type(), int(FolderTypeAll));
    QCOMPARE(folders.folderCount(), 0);

    QString error;
    // addFolder returns the folder with the requested type, but the type is not kept in the row.
    IFolderPtr stored = folders.addFolder("box", FolderTypeDustbin, error);
    QCOMPARE(stored->type(), int(FolderTypeDustbin));
    hub.clear();
    stored->setName("crate");
    QCOMPARE(hub.events, QStringList{"folderNameChanged " + stored->id() + " crate"});
    // As with resources, the announcement carries a separate snapshot object.
    QVERIFY(hub.lastFolders.value(0).data() != stored.data());
    QCOMPARE(rows(m_db, "select folderName from folderManager").value(0).value("folderName"),
             QVariant("crate"));
    // Read back, every folder is an ordinary one.
    QCOMPARE(folders.folderById(stored->id())->type(), int(FolderTypeOrdinary));
}

// Both relation kinds map to and from exactly three keys; a map without relationId is ignored, so
// resId keeps "{res}".
void TestMedialibEntities::relationsRoundTrip()
{
    ResLabelRelation label;
    label.fromMap({{"relationId", "{r}"}, {"resId", "{res}"}, {"labelId", "{l}"}});
    QCOMPARE(label.toMap(),
             (QVariantMap{{"relationId", "{r}"}, {"resId", "{res}"}, {"labelId", "{l}"}}));
    label.fromMap({{"resId", "other"}});
    QCOMPARE(label.resId(), QStringLiteral("{res}"));

    ResFolderRelation folder;
    folder.fromMap({{"relationId", "{r}"}, {"resId", "{res}"}, {"folderId", "{f}"}});
    QCOMPARE(folder.toMap(),
             (QVariantMap{{"relationId", "{r}"}, {"resId", "{res}"}, {"folderId", "{f}"}}));
    QCOMPARE(folder.folderId(), QStringLiteral("{f}"));
}

// Lives in the worker thread and records the list it received and the thread its slot ran in.
class ListReceiver : public QObject
{
    Q_OBJECT
public:
    IResourcePtrList received;
    QThread *thread = nullptr;
public slots:
    void take(IResourcePtrList list)
    {
        received = list;
        thread = QThread::currentThread();
    }
};

// Only declares the signal; moc generates its body.
class ListSender : public QObject
{
    Q_OBJECT
signals:
    void send(IResourcePtrList list);
};

void TestMedialibEntities::pointerTypesAreRegistered()
{
    // Calling the instance is what the test relies on to register the pointer typedefs; the names
    // must be known to QMetaType afterwards.
    GlobalSignalManager::instance();
    for (const char *name : {"IResourcePtr", "IResourcePtrList", "ILabelPtr", "ILabelPtrList",
                             "IFolderPtr", "IFolderPtrList", "IResLabelRelationPtr",
                             "IResLabelRelationPtrList", "IResFolderRelationPtr",
                             "IResFolderRelationPtrList"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);

    // A queued connection by signature carries the list to another thread.
    QThread worker;
    ListReceiver receiver;
    receiver.moveToThread(&worker);
    worker.start();
    ListSender sender;
    // A queued connection made from signature strings finds the argument type by name and must
    // copy it into an event, so it needs IResourcePtrList registered.
    QVERIFY(connect(&sender, SIGNAL(send(IResourcePtrList)), &receiver,
                    SLOT(take(IResourcePtrList)), Qt::QueuedConnection));
    IResourcePtr resource(new Resource(m_dir->filePath("q.mp4")));
    emit sender.send(IResourcePtrList{resource});
    // QTRY_COMPARE runs the event loop until the slot has run in the worker, or fails after its
    // default timeout.
    QTRY_COMPARE(receiver.thread, &worker);
    // The list is copied, but the resource inside is the same object, since only the shared
    // pointer is copied.
    QCOMPARE(receiver.received.value(0).data(), resource.data());
    worker.quit();
    worker.wait();
    // Releases the receiver's copy of the pointer once the worker thread has stopped.
    receiver.received.clear();

    const QVariant carried = QVariant::fromValue(IFolderPtrList{});
    // The QVariant reports the typedef name under which the type was registered.
    QCOMPARE(carried.typeName(), "IFolderPtrList");
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT classes are
// declared in this source file.
QTEST_MAIN(TestMedialibEntities)
#include "tst_medialib_entities.moc"
