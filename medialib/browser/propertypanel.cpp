/*
 * Shows the properties of the store's selection in two tabs, folder first and resource second. The
 * resource tab stacks three pages of which at most one is visible: one resource, a placeholder for
 * no resource, and a list for several. Every change starts by hiding the pages, so a new selection
 * never leaves an old page behind. A non-empty selection switches to its tab. The constructor runs
 * both show paths with null to set the empty state.
 */
#include "medialib/browser/propertypanel.h"

#include "medialib/browser/folderpropertywidget.h"
#include "medialib/browser/resourcelistpropertywidget.h"
#include "medialib/browser/resourcemissingproperty.h"
#include "medialib/browser/resourcepropertywidget.h"
#include "medialib/store/explorer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTabWidget>

PropertyPanel::PropertyPanel(QWidget *parent)
    : QWidget(parent)
    , mResourcePropertyWidget(nullptr)
    , mResourceMissingProperty(nullptr)
    , mResourceListPropertyWidget(nullptr)
    , mFolderPropertyWidget(nullptr)
    , mTabWidget(new QTabWidget(this))
    , mResourceTabFrame(new QFrame)
    , mFolderTabFrame(new QFrame)
{
    mResourcePropertyWidget = new ResourcePropertyWidget(mResourceTabFrame);
    mResourceMissingProperty = new ResourceMissingProperty(mResourceTabFrame);
    mResourceListPropertyWidget = new ResourceListPropertyWidget(mResourceTabFrame);
    auto *resourceLayout = new QHBoxLayout(mResourceTabFrame);
    resourceLayout->setContentsMargins(0, 0, 0, 0);
    resourceLayout->addWidget(mResourcePropertyWidget);
    resourceLayout->addWidget(mResourceMissingProperty);
    resourceLayout->addWidget(mResourceListPropertyWidget);

    mFolderPropertyWidget = new FolderPropertyWidget(mFolderTabFrame);
    auto *folderLayout = new QHBoxLayout(mFolderTabFrame);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(mFolderPropertyWidget);

    // The indices are kept so selections can raise their tab without searching the tab widget.
    mFolderTabIndex = mTabWidget->addTab(mFolderTabFrame, tr("文件夹属性"));
    mResourceTabIndex = mTabWidget->addTab(mResourceTabFrame, tr("资源属性"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(mTabWidget);

    IExplorer *explorer = Explorer::instance();
    connect(explorer, &IExplorer::resSelectChanged, this, &PropertyPanel::onResSelectChanged);
    connect(explorer, &IExplorer::folderSelectChanged, this,
            &PropertyPanel::onFolderSelectChanged);
    // The starting state shows the placeholder and the folder page without a folder, and switches
    // no tab.
    showResource(IResourcePtr());
    showFolder(IFolderPtr());
}

void PropertyPanel::onResSelectChanged(IResourcePtrList resList)
{
    if (resList.isEmpty())
        showResource(IResourcePtr());
    else if (resList.size() == 1)
        showResource(resList.first());
    else
        showResources(resList);
}

void PropertyPanel::onFolderSelectChanged(IFolderPtrList folderList)
{
    // With several folders selected, the last one in the list is shown.
    showFolder(folderList.isEmpty() ? IFolderPtr() : folderList.last());
}

void PropertyPanel::hideResourcePages()
{
    mResourcePropertyWidget->hide();
    mResourceMissingProperty->hide();
    mResourceListPropertyWidget->hide();
}

void PropertyPanel::showResource(IResourcePtr res)
{
    hideResourcePages();
    // No resource shows the placeholder and leaves the current tab as it is.
    if (!res) {
        mResourceMissingProperty->show();
        return;
    }
    mResourcePropertyWidget->setResource(res);
    mResourcePropertyWidget->show();
    mTabWidget->setCurrentIndex(mResourceTabIndex);
}

void PropertyPanel::showResources(IResourcePtrList resList)
{
    hideResourcePages();
    // Zero or one resource leaves all three pages hidden; onResSelectChanged sends those cases to
    // showResource, so only direct callers reach this.
    if (resList.size() <= 1)
        return;
    mResourceListPropertyWidget->setResources(resList);
    mResourceListPropertyWidget->show();
    mTabWidget->setCurrentIndex(mResourceTabIndex);
}

void PropertyPanel::showFolder(IFolderPtr folder)
{
    // A null folder skips setFolder, so the page shows again with whatever folder it last had and
    // the tab does not change.
    mFolderPropertyWidget->hide();
    if (folder)
        mFolderPropertyWidget->setFolder(folder);
    mFolderPropertyWidget->show();
    if (folder)
        mTabWidget->setCurrentIndex(mFolderTabIndex);
}
