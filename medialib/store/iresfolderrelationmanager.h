/*
 * Declares the abstract manager of resource-to-folder rows. It adds relations for several
 * resources to one folder in one call and removes them one at a time by relation id. It looks them
 * up by position, relation, resource or folder, and searches the resources of a folder by name.
 */
#pragma once

#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/iresource.h"

#include <QObject>
#include <QStringList>

// The rows of "resFolderRelationManager"; each pair is kept once.
class IResFolderRelationManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One folder and many resource ids per call; the result is a list of relations, not a single
    // one.
    virtual IResFolderRelationPtrList addRelations(const QStringList &resIds,
                                                   const QString &folderId, QString &error) = 0;
    virtual bool removeRelation(const QString &relationId, QString &error) = 0;
    virtual int relationCount() = 0;
    virtual IResFolderRelationPtr relationAt(int row) = 0;
    virtual IResFolderRelationPtr relationById(const QString &relationId) = 0;
    virtual IResFolderRelationPtrList relationsByResId(const QString &resId) = 0;
    virtual IResFolderRelationPtrList relationsByFolderId(const QString &folderId) = 0;
    virtual IResFolderRelationPtrList allRelations() = 0;
    // Unlike the lookups above, these two return resources rather than relations and report
    // failures through the error text.
    virtual IResourcePtrList folderResourcesNameContains(const QString &folderId,
                                                         const QString &text, QString &error) = 0;
    virtual IResourcePtrList folderResourcesNameStartsWith(const QString &folderId,
                                                           const QString &text,
                                                           QString &error) = 0;
    virtual bool createTableIfMissing(QString &error) = 0;
};
