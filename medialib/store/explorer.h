/*
 * Declares the single facade through which the media store is reached. It implements IExplorer by
 * holding one manager for each stored kind and one database connection. The stored kinds are
 * resources, labels, folders, and the relations of resources to labels and to folders. Searches
 * and sorts are not coded in the facade but picked from maps of strategy objects keyed by an int
 * type, such as the FolderSearchProcess subclasses, which are handed the managers and a QVariant
 * parameter. Calls that can fail take a QString error out-parameter beside their result, and three
 * private slots take entity lists so the facade can follow additions and removals.
 */
#pragma once

#include "medialib/store/iexplorer.h"

#include <QMap>
#include <QSqlDatabase>

// The strategies are held only by pointer here, so forward declarations are enough.
class ResourceSearchProcess;
class LabelSearchProcess;
class FolderSearchProcess;
class ResourceSortProcess;

class Explorer : public IExplorer
{
    Q_OBJECT
public:
    // The one facade, made on first use (GUI thread) and never deleted. It
    // uses Qt's default database connection and starts with it closed.
    static Explorer *instance();

    bool createDb(const QString &dbPath, QString &error) override;
    bool openDb(const QString &dbPath, QString &error) override;
    bool isDbOpen() override;
    IResourcePtrList addResources(const QStringList &paths, QString &error) override;
    void cancelAddResources() override;
    QStringList storedResourcePaths(const QStringList &paths) override;
    bool removeResources(const QStringList &paths, QString &error) override;
    bool moveResourcesToDustbin(const QStringList &paths, QString &error) override;
    bool restoreResourcesFromDustbin(const QStringList &paths, QString &error) override;
    IResourcePtr resourceById(const QString &resourceId) override;
    IResourcePtr resourceByPath(const QString &path) override;
    IResourcePtrList allResources() override;
    IResourcePtrList searchResources(IFolderPtr folder, QList<int> searchTypes,
                                     const QVariant &param, int sortType) override;
    IResourcePtrList searchResourcesByType(IFolderPtr folder, int searchType,
                                           const QVariant &param, int sortType) override;
    bool addLabel(const QString &name, QString &error) override;
    bool removeLabels(const QString &name, QString &error) override;
    ILabelPtr labelById(const QString &labelId) override;
    ILabelPtrList allLabels() override;
    ILabelPtrList searchLabels(QList<int> searchTypes, const QVariant &param) override;
    bool addResourceLabel(const QString &resourcePath, const QString &labelName,
                          QString &error) override;
    bool removeResourceLabel(const QString &resourcePath, const QString &labelName,
                             QString &error) override;
    bool addResourcesLabel(const QStringList &resourcePaths, const QString &labelName,
                           QString &error) override;
    bool removeResourcesLabel(const QStringList &resourcePaths, const QString &labelName,
                              QString &error) override;
    IFolderPtr addFolder(const QString &name, int folderType, QString &error) override;
    IFolderPtr createFolder(const QString &name, int folderType) override;
    bool removeFolder(const QString &folderId, QString &error) override;
    IFolderPtr folderById(const QString &folderId) override;
    IFolderPtrList allFolders() override;
    IFolderPtrList searchFolders(QList<int> searchTypes, const QVariant &param) override;
    bool addResourcesToFolder(const QStringList &resourcePaths, const QString &folderId,
                              QString &error) override;
    bool removeResourcesFromFolder(const QStringList &resourcePaths, const QString &folderId,
                                   QString &error) override;
    IResourceManager *resourceManager() override;
    ILabelManager *labelManager() override;
    IResLabelRelationManager *resLabelRelationManager() override;
    IFolderManager *folderManager() override;
    IResFolderRelationManager *resFolderRelationManager() override;

private slots:
    // The parameters are pointer list types that GlobalSignalManager registers as meta types, so
    // these slots can also receive queued signals.
    void onResourceAdd(IResourcePtrList resList);
    void onResourceRemove(IResourcePtrList resList);
    void onLabelRemove(ILabelPtrList labelList);

private:
    Explorer();

    IResourcePtrList runResourceSearch(const IFolderPtr &folder, int searchType,
                                       const QVariant &param);
    IResourcePtrList runSort(const IResourcePtrList &list, int sortType);
    // The ids of the relations of resourceId to labels named labelName.
    QStringList labelRelationIds(const QString &resourceId, const QString &labelName);
    // Whether folderId names a folder that has a row.
    bool isStoredFolder(const QString &folderId);

    // The five managers, one per kind: resources, labels, the resource-label relations, folders
    // and the resource-folder relations.
    IResourceManager *m_resourceManager;
    ILabelManager *m_labelManager;
    IResLabelRelationManager *m_resLabelRelationManager;
    IFolderManager *m_folderManager;
    IResFolderRelationManager *m_resFolderRelationManager;
    QSqlDatabase m_db;
    // Strategy objects keyed by the int search or sort type callers pass; the FolderSearchProcess
    // header lists folder types 0 to 2.
    QMap<int, ResourceSearchProcess *> m_resourceSearches;
    QMap<int, LabelSearchProcess *> m_labelSearches;
    QMap<int, FolderSearchProcess *> m_folderSearches;
    QMap<int, ResourceSortProcess *> m_sorts;
};
