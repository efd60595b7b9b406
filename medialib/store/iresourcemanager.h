#pragma once

#include "medialib/store/iresource.h"

#include <QObject>
#include <QStringList>

// The rows of "resourceMananger". Paths are compared as stored (normalised).
class IResourceManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual IResourcePtrList addResources(const QStringList &paths, QString &error) = 0;
    virtual void cancelAddResources() = 0;
    virtual QStringList storedPathsAmong(const QStringList &paths) = 0;
    virtual bool removeResources(const QStringList &paths, QString &error) = 0;
    virtual bool moveResourcesToDustbin(const QStringList &paths, QString &error) = 0;
    virtual bool restoreResourcesFromDustbin(const QStringList &paths, QString &error) = 0;
    virtual int resourceCount() = 0;
    virtual IResourcePtrList allResources() = 0;
    // Null when no row holds the path.
    virtual IResourcePtr resourceByPath(const QString &path) = 0;
    // Never null: a position or id that no row holds gives an empty resource.
    virtual IResourcePtr resourceAt(int row) = 0;
    virtual IResourcePtr resourceById(const QString &resourceId) = 0;
    virtual IResourcePtrList resourcesNameContains(const QString &text, QString &error) = 0;
    virtual IResourcePtrList resourcesNameStartsWith(const QString &text, QString &error) = 0;
    virtual bool createTableIfMissing(QString &error) = 0;
    virtual bool addMissingColumns(QString &error) = 0;
};
