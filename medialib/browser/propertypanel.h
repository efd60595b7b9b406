#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/iresource.h"

#include <QWidget>

class FolderPropertyWidget;
class QFrame;
class QTabWidget;
class ResourceListPropertyWidget;
class ResourceMissingProperty;
class ResourcePropertyWidget;

// The right-hand column of the media library: a folder tab with the selected
// folder's page and a resource tab with the page of one resource, of a
// multi-selection, or the placeholder. It learns the selection only from the
// store's selection signals and switches to the tab of whatever was selected
// last.
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PropertyPanel(QWidget *parent = nullptr);

    QTabWidget *tabWidget() const { return mTabWidget; }
    int resourceTabIndex() const { return mResourceTabIndex; }
    int folderTabIndex() const { return mFolderTabIndex; }
    ResourcePropertyWidget *resourcePropertyWidget() const { return mResourcePropertyWidget; }
    ResourceMissingProperty *resourceMissingProperty() const { return mResourceMissingProperty; }
    ResourceListPropertyWidget *resourceListPropertyWidget() const
    {
        return mResourceListPropertyWidget;
    }
    FolderPropertyWidget *folderPropertyWidget() const { return mFolderPropertyWidget; }

private slots:
    void onResSelectChanged(IResourcePtrList resList);
    void onFolderSelectChanged(IFolderPtrList folderList);

private:
    void showResource(IResourcePtr res);
    void showResources(IResourcePtrList resList);
    void showFolder(IFolderPtr folder);
    void hideResourcePages();

    ResourcePropertyWidget *mResourcePropertyWidget;
    ResourceMissingProperty *mResourceMissingProperty;
    ResourceListPropertyWidget *mResourceListPropertyWidget;
    FolderPropertyWidget *mFolderPropertyWidget;
    QTabWidget *mTabWidget;
    QFrame *mResourceTabFrame;
    QFrame *mFolderTabFrame;
    int mResourceTabIndex = -1;
    int mFolderTabIndex = -1;
};
