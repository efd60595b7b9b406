/*
 * Three folder search strategies. Each reads its key from the QVariant parameter, ignores the
 * managers it does not need, and asks the folder or relation manager for matches.
 */
#include "medialib/store/foldersearchprocess.h"

#include "medialib/store/ifoldermanager.h"
#include "medialib/store/iresfolderrelationmanager.h"

IFolderPtrList FolderSearchProcessFolderId::searchFolders(IResourceManager *,
                                                          IFolderManager *folders,
                                                          IResFolderRelationManager *,
                                                          const QVariant &param)
{
    // A null QVariant converts to an empty string here and so finds nothing.
    const QString id = param.toString();
    if (id.isEmpty())
        return IFolderPtrList();
    return IFolderPtrList{folders->folderById(id)};
}

IFolderPtrList FolderSearchProcessResId::searchFolders(IResourceManager *,
                                                       IFolderManager *folders,
                                                       IResFolderRelationManager *relations,
                                                       const QVariant &param)
{
    IFolderPtrList found;
    const QString resId = param.toString();
    if (resId.isEmpty())
        return found;
    // A folder related to the resource more than once appears once per relation, since nothing
    // removes duplicates.
    const IResFolderRelationPtrList related = relations->relationsByResId(resId);
    for (const IResFolderRelationPtr &relation : related) {
        // Relations without a folder id are skipped rather than turned into an empty folder.
        if (relation->folderId().isEmpty())
            continue;
        found.append(folders->folderById(relation->folderId()));
    }
    return found;
}

IFolderPtrList FolderSearchProcessAll::searchFolders(IResourceManager *, IFolderManager *folders,
                                                     IResFolderRelationManager *,
                                                     const QVariant &)
{
    // param is ignored, and the order is whatever the folder manager gives.
    return folders->allFolders();
}
