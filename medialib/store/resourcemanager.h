#pragma once

#include "medialib/store/iresourcemanager.h"
#include "medialib/store/sqlcolumn.h"

#include <QList>
#include <QSet>
#include <QVariantMap>

class ResourceManager : public IResourceManager
{
    Q_OBJECT
public:
    ResourceManager();

    IResourcePtrList addResources(const QStringList &paths, QString &error) override;
    void cancelAddResources() override;
    bool removeResources(const QStringList &paths, QString &error) override;
    bool moveResourcesToDustbin(const QStringList &paths, QString &error) override;
    bool restoreResourcesFromDustbin(const QStringList &paths, QString &error) override;
    int resourceCount() override;
    IResourcePtrList allResources() override;
    IResourcePtr resourceByPath(const QString &path) override;
    IResourcePtr resourceAt(int row) override;
    IResourcePtr resourceById(const QString &resourceId) override;
    IResourcePtrList resourcesNameContains(const QString &text, QString &error) override;
    IResourcePtrList resourcesNameStartsWith(const QString &text, QString &error) override;
    bool createTableIfMissing(QString &error) override;
    bool addMissingColumns(QString &error) override;

    // One path of an import (the path is normalised already); null when the
    // path is dropped.
    IResourcePtr addResource(const QString &path, QString &error);
    // Deletes the row of a stored path and its thumbnail file when no other
    // stored resource uses that file; null when the path is not stored or the
    // delete fails. Announces nothing.
    IResourcePtr removeResource(const QString &path, QString &error);

    // The paths among paths (normalised) that are stored, in their order;
    // one read of the table for the whole list.
    QStringList storedPathsAmong(const QStringList &paths) override;

    QString tableName() const;
    QList<SqlColumn> columns() const;

    // When the thumbnail file of path is not usable but the file of the
    // name earlier versions gave it is, and no other stored resource maps to
    // that name, copies that file to file (the thumbnail's name now); true
    // when it did.
    static bool adoptEarlierThumbnail(const QString &path, const QString &file);

    // A resource built from a row (an empty row gives an empty resource).
    static IResourcePtr resourceFromRow(const QVariantMap &row);

private:
    // Steps 2 to 8 of one path of an import, for a path not stored yet.
    IResourcePtr storeResource(const QString &path, QString &error);
    // Makes the thumbnail of a stored path again when its file is missing,
    // empty or cut short.
    void repairThumbnail(const QString &path);
    // The stored paths among paths (normalised); false (error set) when
    // the table cannot be read.
    bool readStoredPaths(const QStringList &paths, QSet<QString> &stored, QString &error);
    // Deletes the rows of path among rows (read before, with their rowid)
    // and its thumbnail unless another of rows still maps to it.
    IResourcePtr removeRows(const QString &path, QList<QVariantMap> &rows, QString &error);
    IResourcePtrList resourcesFromRows(const QList<QVariantMap> &rows);
    IResourcePtrList resourcesNameLike(const QString &text, bool startsWith, QString &error);
    bool setDeleteFlags(const QStringList &paths, bool isDelete, IResourcePtrList &found);

    QString m_table;
    QList<SqlColumn> m_columns;
    bool m_addRunning = false;
    bool m_cancelAdd = false;
};
