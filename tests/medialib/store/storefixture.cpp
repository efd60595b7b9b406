/*
 * Helpers for the media-library store tests. Qt's default SQLite connection is opened through the
 * library's own command layer, and the five tables are created through their managers. Separate
 * short-lived connections read or alter the database file so tests can see what was really stored.
 * HubRecorder subscribes to every signal of the global change hub singleton and turns each into a
 * line of text. It also keeps the objects of the last announcement of each kind for identity
 * checks. closeDefault only closes the default connection, so a later openDefault finds and reuses
 * it.
 */
#include "storefixture.h"

#include "medialib/store/foldermanager.h"
#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/labelmanager.h"
#include "medialib/store/resfolderrelationmanager.h"
#include "medialib/store/reslabelrelationmanager.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/sqlitecommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace StoreFixture {

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
}

bool openDefault(const QString &dbPath, QString &error)
{
    // An existing default connection is fetched without opening it, so every open goes through
    // SqliteCommand. Only the first call registers the QSQLITE driver under the default name.
    QSqlDatabase db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
                          ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    return SqliteCommand::openDatabase(db, dbPath, false, error);
}

bool createAllTables(QString &error)
{
    ResourceManager resources;
    LabelManager labels;
    ResLabelRelationManager labelRelations;
    FolderManager folders;
    ResFolderRelationManager folderRelations;
    // The && chain stops at the first failing manager and leaves that manager's message in error;
    // the tables after it are then not created.
    return resources.createTableIfMissing(error) && labels.createTableIfMissing(error)
           && labelRelations.createTableIfMissing(error) && folders.createTableIfMissing(error)
           && folderRelations.createTableIfMissing(error);
}

void closeDefault()
{
    if (QSqlDatabase::contains(QSqlDatabase::defaultConnection))
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
}

namespace {

template <typename Work>
auto withConnection(const QString &dbPath, Work work) -> decltype(work(QSqlDatabase()))
{
    // A fresh UUID in the name keeps this connection apart from the default one and from any other
    // check connection that is still registered.
    const QString name = QStringLiteral("check-") + QUuid::createUuid().toString();
    // When the file does not open, work never runs and the caller gets this value-initialised
    // result: an empty list for rows and false for exec.
    decltype(work(QSqlDatabase())) result{};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open())
            result = work(db);
        // The inner scope destroys db before removeDatabase. Qt warns that the connection is still
        // in use if a handle to it is alive at removal.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

QList<QVariantMap> rows(const QString &dbPath, const QString &statement)
{
    return withConnection(dbPath, [&](QSqlDatabase db) {
        QList<QVariantMap> result;
        QSqlQuery query(db);
        // A failed statement is logged and gives an empty list, the same as a query with no rows,
        // so callers cannot tell the two apart.
        if (!query.exec(statement)) {
            qWarning() << "check query failed:" << statement << query.lastError().text();
            return result;
        }
        while (query.next()) {
            QVariantMap row;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), query.value(i));
            result.append(row);
        }
        return result;
    });
}

bool exec(const QString &dbPath, const QString &statement)
{
    // Returns false both when the statement fails, with a warning, and when the file cannot be
    // opened, silently.
    return withConnection(dbPath, [&](QSqlDatabase db) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            qWarning() << "fixture statement failed:" << statement << query.lastError().text();
            return false;
        }
        return true;
    });
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The mkpath result is not checked; a parent that could not be made shows up as the open
    // failure below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An empty array writes zero bytes and still counts as success.
    return file.write(bytes) == bytes.size();
}

} // namespace StoreFixture

using StoreFixture::ids;
using StoreFixture::relationIds;

HubRecorder::HubRecorder(QObject *parent)
    : QObject(parent)
{
    IGlobalSignalManager *hub = GlobalSignalManager::instance();
    auto add = [this](const QString &name, const QString &args) {
        events.append(name + QLatin1Char(' ') + args);
    };
    // this is the context object of every connection, so they all end when the recorder is
    // destroyed. The [=] lambdas capture this, so the assignments in them write the recorder's own
    // members.
    connect(hub, &IGlobalSignalManager::resourceAdded, this, [=](IResourcePtrList l) {
        lastResources = l;
        add(QStringLiteral("resourceAdded"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::resourceRemoved, this, [=](IResourcePtrList l) {
        lastResources = l;
        add(QStringLiteral("resourceRemoved"), ids(l));
    });
    // Signals that carry a single object store it as a one-element list and log its id, a space
    // and the new name.
    connect(hub, &IGlobalSignalManager::resourceNameChanged, this, [=](IResourcePtr r, QString n) {
        lastResources = IResourcePtrList{r};
        add(QStringLiteral("resourceNameChanged"), r->id() + QLatin1Char(' ') + n);
    });
    // Availability changes are logged with the flag as 0 or 1 but leave lastResources as it was.
    connect(hub, &IGlobalSignalManager::resourceAvailableChanged, this,
            [=](IResourcePtr r, bool b) {
                add(QStringLiteral("resourceAvailableChanged"),
                    r->id() + QLatin1Char(' ') + QString::number(b));
            });
    connect(hub, &IGlobalSignalManager::resourceDeleteStateChanged, this,
            [=](IResourcePtr r, bool b) {
                lastResources = IResourcePtrList{r};
                add(QStringLiteral("resourceDeleteStateChanged"),
                    r->id() + QLatin1Char(' ') + QString::number(b));
            });
    connect(hub, &IGlobalSignalManager::resourceToDustbin, this, [=](IResourcePtrList l) {
        lastResources = l;
        add(QStringLiteral("resourceToDustbin"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::resourceFromDustbin, this, [=](IResourcePtrList l) {
        lastResources = l;
        add(QStringLiteral("resourceFromDustbin"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::labelAdded, this, [=](ILabelPtrList l) {
        lastLabels = l;
        add(QStringLiteral("labelAdded"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::labelRemoved, this, [=](ILabelPtrList l) {
        lastLabels = l;
        add(QStringLiteral("labelRemoved"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::labelNameChanged, this, [=](ILabelPtr l, QString n) {
        lastLabels = ILabelPtrList{l};
        add(QStringLiteral("labelNameChanged"), l->id() + QLatin1Char(' ') + n);
    });
    connect(hub, &IGlobalSignalManager::resLabelRelationAdded, this,
            [=](IResLabelRelationPtrList l) {
                lastLabelRelations = l;
                add(QStringLiteral("resLabelRelationAdded"), relationIds(l));
            });
    connect(hub, &IGlobalSignalManager::resLabelRelationRemoved, this,
            [=](IResLabelRelationPtrList l) {
                lastLabelRelations = l;
                add(QStringLiteral("resLabelRelationRemoved"), relationIds(l));
            });
    connect(hub, &IGlobalSignalManager::folderAdded, this, [=](IFolderPtrList l) {
        lastFolders = l;
        add(QStringLiteral("folderAdded"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::folderRemoved, this, [=](IFolderPtrList l) {
        lastFolders = l;
        add(QStringLiteral("folderRemoved"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::folderNameChanged, this, [=](IFolderPtr f, QString n) {
        lastFolders = IFolderPtrList{f};
        add(QStringLiteral("folderNameChanged"), f->id() + QLatin1Char(' ') + n);
    });
    connect(hub, &IGlobalSignalManager::resFolderRelationAdded, this,
            [=](IResFolderRelationPtrList l) {
                lastFolderRelations = l;
                add(QStringLiteral("resFolderRelationAdded"), relationIds(l));
            });
    connect(hub, &IGlobalSignalManager::resFolderRelationRemoved, this,
            [=](IResFolderRelationPtrList l) {
                lastFolderRelations = l;
                add(QStringLiteral("resFolderRelationRemoved"), relationIds(l));
            });
    connect(hub, &IGlobalSignalManager::resSelectChanged, this, [=](IResourcePtrList l) {
        lastResources = l;
        add(QStringLiteral("resSelectChanged"), ids(l));
    });
    connect(hub, &IGlobalSignalManager::folderSelectChanged, this, [=](IFolderPtrList l) {
        lastFolders = l;
        add(QStringLiteral("folderSelectChanged"), ids(l));
    });
    // The three import progress signals carry only a count and leave every last list untouched.
    connect(hub, &IGlobalSignalManager::resourceAddBegin, this,
            [=](qulonglong n) { add(QStringLiteral("resourceAddBegin"), QString::number(n)); });
    connect(hub, &IGlobalSignalManager::resourceAdding, this,
            [=](qulonglong n) { add(QStringLiteral("resourceAdding"), QString::number(n)); });
    connect(hub, &IGlobalSignalManager::resourceAddFinished, this,
            [=](qulonglong n) { add(QStringLiteral("resourceAddFinished"), QString::number(n)); });
}

// Empties the log and all five last lists, so a test can start recording after its setup steps.
void HubRecorder::clear()
{
    events.clear();
    lastResources.clear();
    lastLabels.clear();
    lastFolders.clear();
    lastLabelRelations.clear();
    lastFolderRelations.clear();
}
