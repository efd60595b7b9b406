#pragma once

#include "medialib/store/ifolder.h"

#include <QVariant>

class IResourceManager;
class IFolderManager;
class IResFolderRelationManager;

// Folder searches, chosen by FolderSearchType (0 by folder id, 1 the folders
// of a resource id, 2 all).
class FolderSearchProcess
{
public:
    virtual ~FolderSearchProcess() = default;
    virtual IFolderPtrList searchFolders(IResourceManager *resources, IFolderManager *folders,
                                         IResFolderRelationManager *relations,
                                         const QVariant &param) = 0;
};

// The folder with that id (an id no row holds gives one empty folder); an
// empty id finds nothing.
class FolderSearchProcessFolderId : public FolderSearchProcess
{
public:
    IFolderPtrList searchFolders(IResourceManager *resources, IFolderManager *folders,
                                 IResFolderRelationManager *relations,
                                 const QVariant &param) override;
};

// The folders the resource with that id is related to, in relation order.
class FolderSearchProcessResId : public FolderSearchProcess
{
public:
    IFolderPtrList searchFolders(IResourceManager *resources, IFolderManager *folders,
                                 IResFolderRelationManager *relations,
                                 const QVariant &param) override;
};

class FolderSearchProcessAll : public FolderSearchProcess
{
public:
    IFolderPtrList searchFolders(IResourceManager *resources, IFolderManager *folders,
                                 IResFolderRelationManager *relations,
                                 const QVariant &param) override;
};
