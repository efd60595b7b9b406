/*
 * Builds the rows of the folder tree: each folder item places a ClassificationWidgetFolder in its
 * single column, and the folders item keeps its user-folder children in a map by id. Setting a
 * folder or the drop flag on an item calls refresh, which hands the folder to the row widget to
 * reread name, count and icon kind, then sets the isDrop property that styling reads. A rename
 * made in the row's edit label is written back to the folder.
 */
#include "medialib/browser/classificationtreeitem.h"

#include "medialib/browser/editlabel.h"
#include "medialib/store/resourcecount.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Dynamic properties used in style sheet selectors take effect only after the widget is unpolished
// and polished again, so every property change here is followed by this.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Gives the iconType property value; 1, 2 and 3 have their own names, and every other type falls
// back to "common".
const char *iconTypeOf(int folderType)
{
    switch (folderType) {
    case 1:
        return "all";
    case 2:
        return "unclassified";
    case 3:
        return "trash";
    default:
        return "common";
    }
}

} // namespace

ClassificationWidgetFolder::ClassificationWidgetFolder(QWidget *parent)
    : QFrame(parent)
    , mIconLabel(new QLabel(this))
    , mNameLabel(new EditLabel(this))
    , mCountLabel(new QLabel(this))
{
    mIconLabel->setObjectName(QStringLiteral("folderIconLabel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(mIconLabel);
    layout->addWidget(mNameLabel);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(mCountLabel);
    connect(mNameLabel, &EditLabel::customTextChanged, this,
            &ClassificationWidgetFolder::onTextLabelChanged);
}

void ClassificationWidgetFolder::setFolder(IFolderPtr folder)
{
    mFolder = folder;
    updateView();
}

void ClassificationWidgetFolder::updateView()
{
    // Without a folder the labels keep whatever they showed before.
    if (!mFolder)
        return;
    mNameLabel->setText(mFolder->name());
    mNameLabel->setToolTip(mFolder->name());
    // The length of the folder's all-resources search, counted by the
    // database instead of reading every resource.
    const int count = ResourceCount::inFolder(mFolder);
    // A count of zero shows an empty label instead of 0.
    mCountLabel->setText(count == 0 ? QString() : QString::number(count));
    mIconLabel->setProperty("iconType", QString::fromLatin1(iconTypeOf(mFolder->type())));
    repolish(mIconLabel);
}

void ClassificationWidgetFolder::onTextLabelChanged(QString sText)
{
    // An edit in the name label goes straight to the folder; with no folder it is dropped.
    if (mFolder)
        mFolder->setName(sText);
}

ClassificationWidgetFolderManager::ClassificationWidgetFolderManager(QWidget *parent)
    : QFrame(parent)
    , mInnerFrame(new QFrame(this))
    , mTitleLabel(new QLabel(tr("文件夹"), mInnerFrame))
    , mSpareLabel1(new QLabel(mInnerFrame))
    , mSpareLabel2(new QLabel(mInnerFrame))
    , mAddButton(new QToolButton(this))
{
    mAddButton->setObjectName(QStringLiteral("addToolButton"));
    mAddButton->setToolTip(tr("新建文件夹"));
    auto *inner = new QHBoxLayout(mInnerFrame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(mTitleLabel);
    inner->addWidget(mSpareLabel1);
    inner->addWidget(mSpareLabel2);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(mInnerFrame);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(mAddButton);
    connect(mAddButton, &QToolButton::clicked, this,
            &ClassificationWidgetFolderManager::onAddToolButtonClicked);
}

void ClassificationWidgetFolderManager::onAddToolButtonClicked()
{
    // Forwards the click as addButtonClicked, which the view connects to folder creation.
    emit addButtonClicked();
}

ClassificationTreeItemFolder::ClassificationTreeItemFolder(QTreeWidget *tree)
    : QTreeWidgetItem(tree)
    , mTree(tree)
{
    createWidget();
}

ClassificationTreeItemFolder::ClassificationTreeItemFolder(QTreeWidgetItem *parent,
                                                           QTreeWidget *tree)
    : QTreeWidgetItem(parent)
    , mTree(tree)
{
    createWidget();
}

void ClassificationTreeItemFolder::createWidget()
{
    // Made without a parent; setItemWidget hands it to the tree. This needs mTree, which is set in
    // both constructors before createWidget runs.
    mItemWidget = new ClassificationWidgetFolder;
    mItemWidget->setObjectName(QStringLiteral("itemWidget"));
    mTree->setItemWidget(this, 0, mItemWidget);
}

void ClassificationTreeItemFolder::setFolder(IFolderPtr folder)
{
    mFolder = folder;
    refresh();
}

void ClassificationTreeItemFolder::setDrop(bool drop)
{
    // An unchanged flag returns early; otherwise refresh runs, which also queries the count again.
    if (mDrop == drop)
        return;
    mDrop = drop;
    refresh();
}

void ClassificationTreeItemFolder::refresh()
{
    mItemWidget->setFolder(mFolder);
    // Stored as the strings "true" or "false" for style sheet selectors.
    mItemWidget->setProperty("isDrop", mDrop ? QStringLiteral("true") : QStringLiteral("false"));
    repolish(mItemWidget);
}

ClassificationTreeItemFolderManager::ClassificationTreeItemFolderManager(QTreeWidget *tree)
    : QTreeWidgetItem(tree)
    , mTree(tree)
{
    mHeaderWidget = new ClassificationWidgetFolderManager;
    mTree->setItemWidget(this, 0, mHeaderWidget);
}

void ClassificationTreeItemFolderManager::addFolder(IFolderPtr folder)
{
    // Null folders and ids already present are ignored, so each id has at most one child row.
    if (!folder || mFolderItems.contains(folder->id()))
        return;
    auto *item = new ClassificationTreeItemFolder(this, mTree);
    item->setFolder(folder);
    mFolderItems.insert(folder->id(), item);
}

void ClassificationTreeItemFolderManager::removeFolder(IFolderPtr folder)
{
    if (!folder)
        return;
    // take removes the id and returns its row, or null for an unknown id, which delete ignores;
    // deleting a tree item also detaches it from its parent.
    delete mFolderItems.take(folder->id());
}

void ClassificationTreeItemFolderManager::updateFolder(IFolderPtr folder)
{
    if (!folder)
        return;
    // Only replaces the folder of an existing row; it never adds one.
    if (ClassificationTreeItemFolder *item = mFolderItems.value(folder->id(), nullptr))
        item->setFolder(folder);
}

void ClassificationTreeItemFolderManager::clear()
{
    // The map is emptied before the deletes so it never holds pointers to deleted rows.
    const QList<ClassificationTreeItemFolder *> items = mFolderItems.values();
    mFolderItems.clear();
    qDeleteAll(items);
}
