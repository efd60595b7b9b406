/*
 * Declares the folder relation manager, a RelationManager whose other column is folderId. It adds
 * many resource ids to one folder at once, removes one relation by id, lists relations by folder,
 * and searches a folder's resources by name.
 */
#pragma once

#include "medialib/store/iresfolderrelationmanager.h"
#include "medialib/store/relationmanager.h"
#include "medialib/store/resfolderrelation.h"

class ResFolderRelationManager
    : public RelationManager<IResFolderRelationManager, ResFolderRelation, IResFolderRelationPtr>
{
    Q_OBJECT
public:
    ResFolderRelationManager();

    IResFolderRelationPtrList addRelations(const QStringList &resIds, const QString &folderId,
                                           QString &error) override;
    bool removeRelation(const QString &relationId, QString &error) override;
    IResFolderRelationPtrList relationsByFolderId(const QString &folderId) override;
    IResourcePtrList folderResourcesNameContains(const QString &folderId, const QString &text,
                                                 QString &error) override;
    IResourcePtrList folderResourcesNameStartsWith(const QString &folderId, const QString &text,
                                                   QString &error) override;

private:
    /* Both public name searches land here; startsWith chooses a prefix match over a match anywhere
       in the name. */
    IResourcePtrList folderResourcesNameLike(const QString &folderId, const QString &text,
                                             bool startsWith, QString &error);
};
