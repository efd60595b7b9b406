/*
 * Declares the abstract facade that the media-library page uses for databases, resources, labels,
 * folders and their relations. Its operations are pure virtual slots, so they can also be called
 * through Qt's meta-object system. Its signals match IGlobalSignalManager's one for one, with the
 * same parameters and with Added and Removed shortened to Add and Remove. dbReplace is the one
 * extra signal, and the hub has no counterpart to it.
 */
#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/ilabel.h"
#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/ireslabelrelation.h"
#include "medialib/store/iresource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// Only pointers to these managers appear here, so declaring them by name is enough.
class IResourceManager;
class ILabelManager;
class IResLabelRelationManager;
class IFolderManager;
class IResFolderRelationManager;

// The one door of the media-library page into the store. Resources are named
// by path, labels by name (except labelById) and folders by id. Operations
// that can fail on the database write the driver's text into error and never
// clear it. Every signal is emitted inside the operation that caused it.
class IExplorer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual bool createDb(const QString &dbPath, QString &error) = 0;
    virtual bool openDb(const QString &dbPath, QString &error) = 0;
    virtual bool isDbOpen() = 0;
    virtual IResourcePtrList addResources(const QStringList &paths, QString &error) = 0;
    // Asks a running addResources to stop before its next path; what was
    // stored stays. Nothing when no import runs.
    virtual void cancelAddResources() = 0;
    // The paths among paths that are stored (normalised, in their order),
    // found with one read of the resource table for the whole list.
    virtual QStringList storedResourcePaths(const QStringList &paths) = 0;
    virtual bool removeResources(const QStringList &paths, QString &error) = 0;
    // Moving to the dustbin and restoring from it are separate operations from removeResources.
    // IFolder's dustbin view exists only in memory.
    virtual bool moveResourcesToDustbin(const QStringList &paths, QString &error) = 0;
    virtual bool restoreResourcesFromDustbin(const QStringList &paths, QString &error) = 0;
    virtual IResourcePtr resourceById(const QString &resourceId) = 0;
    virtual IResourcePtr resourceByPath(const QString &path) = 0;
    virtual IResourcePtrList allResources() = 0;
    // searchResources takes a list of search types and searchResourcesByType a single one. Both
    // take a free-form param and an int sortType, and folder may be any IFolder, either a stored
    // folder or a view.
    virtual IResourcePtrList searchResources(IFolderPtr folder, QList<int> searchTypes,
                                             const QVariant &param, int sortType) = 0;
    virtual IResourcePtrList searchResourcesByType(IFolderPtr folder, int searchType,
                                                   const QVariant &param, int sortType) = 0;
    virtual bool addLabel(const QString &name, QString &error) = 0;
    virtual bool removeLabels(const QString &name, QString &error) = 0;
    virtual ILabelPtr labelById(const QString &labelId) = 0;
    virtual ILabelPtrList allLabels() = 0;
    virtual ILabelPtrList searchLabels(QList<int> searchTypes, const QVariant &param) = 0;
    // Each relation operation has a single-resource form and a list form; the list forms apply one
    // label name or folder id to all the paths.
    virtual bool addResourceLabel(const QString &resourcePath, const QString &labelName,
                                  QString &error) = 0;
    virtual bool removeResourceLabel(const QString &resourcePath, const QString &labelName,
                                     QString &error) = 0;
    virtual bool addResourcesLabel(const QStringList &resourcePaths, const QString &labelName,
                                   QString &error) = 0;
    virtual bool removeResourcesLabel(const QStringList &resourcePaths, const QString &labelName,
                                      QString &error) = 0;
    // These have the same signatures as IFolderManager's addFolder and createFolder. There,
    // createFolder gives an unstored folder with a fresh id, and addFolder reports failure through
    // error.
    virtual IFolderPtr addFolder(const QString &name, int folderType, QString &error) = 0;
    virtual IFolderPtr createFolder(const QString &name, int folderType) = 0;
    virtual bool removeFolder(const QString &folderId, QString &error) = 0;
    virtual IFolderPtr folderById(const QString &folderId) = 0;
    virtual IFolderPtrList allFolders() = 0;
    virtual IFolderPtrList searchFolders(QList<int> searchTypes, const QVariant &param) = 0;
    virtual bool addResourcesToFolder(const QStringList &resourcePaths, const QString &folderId,
                                      QString &error) = 0;
    virtual bool removeResourcesFromFolder(const QStringList &resourcePaths,
                                           const QString &folderId, QString &error) = 0;
    virtual IResourceManager *resourceManager() = 0;
    virtual ILabelManager *labelManager() = 0;
    virtual IResLabelRelationManager *resLabelRelationManager() = 0;
    virtual IFolderManager *folderManager() = 0;
    // IFolderManager offers operations this facade lacks: row access by position, a count, lookup
    // by name and table creation.
    virtual IResFolderRelationManager *resFolderRelationManager() = 0;

signals:
    // This is the only signal here that takes no arguments.
    void dbReplace();
    // The list signals can carry several items in one emission, so a receiver handles a multi-item
    // operation once.
    void resourceAdd(IResourcePtrList resList);
    void resourceRemove(IResourcePtrList resList);
    void resourceNameChanged(IResourcePtr res, QString sName);
    void resourceAvailableChanged(IResourcePtr res, bool available);
    void resourceDeleteStateChanged(IResourcePtr res, bool b);
    void resourceToDustbin(IResourcePtrList resList);
    void resourceFromDustbin(IResourcePtrList resList);
    void labelAdd(ILabelPtrList labelList);
    void labelRemove(ILabelPtrList labelList);
    void labelNameChanged(ILabelPtr label, QString sName);
    void resLabelRelationAdd(IResLabelRelationPtrList relationList);
    void resLabelRelationRemove(IResLabelRelationPtrList relationList);
    void folderAdd(IFolderPtrList folderList);
    void folderRemove(IFolderPtrList folderList);
    void folderNameChanged(IFolderPtr folder, QString sName);
    void resFolderRelationAdd(IResFolderRelationPtrList relationList);
    void resFolderRelationRemove(IResFolderRelationPtrList relationList);
    void resSelectChanged(IResourcePtrList resList);
    void folderSelectChanged(IFolderPtrList folderList);
    // The three import-progress signals carry a qulonglong count rather than a list of resources.
    void resourceAddBegin(qulonglong resCount);
    void resourceAdding(qulonglong resCount);
    void resourceAddFinished(qulonglong resCount);
};
