/*
 * Shows the library's folders as a tree and keeps it in step with the store: three fixed items for
 * all, unclassified and dustbin, then a folders item whose children are the user folders loaded
 * from Explorer. Explorer's folder signals add, remove or rename child rows at once, while
 * resource and relation signals only schedule a recount that refreshes one item per timer tick.
 * The selection is written to FolderSelector, which the drag code reads back to tell whether the
 * dustbin is the shown folder. The tree tracks one highlighted drop target, and any code that
 * deletes folder rows clears it first when it points to one of them.
 */
#include "medialib/browser/classificationmanagerview.h"

#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/importstate.h"
#include "medialib/browser/resourcedragdata.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/setting.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace {

// True only when the first selected folder exists and is the dustbin; an empty selection or a null
// first entry gives false.
bool shownFolderIsDustbin()
{
    const IFolderPtrList selected = FolderSelector::instance()->selectedFolders();
    return !selected.isEmpty() && selected.first() && selected.first()->type() == FolderTypeDustbin;
}

} // namespace

ClassificationManagerTreeWidget::ClassificationManagerTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
}

// Keeps at most one item flagged: the previous target is unflagged before the new one is flagged.
// Setting the same item again returns early, so moving the mouse within one row causes no restyle.
void ClassificationManagerTreeWidget::setDropTarget(ClassificationTreeItemFolder *item)
{
    if (mDropTarget == item)
        return;
    if (mDropTarget)
        mDropTarget->setDrop(false);
    mDropTarget = item;
    if (mDropTarget)
        mDropTarget->setDrop(true);
}

// Only a press over an item raises the signal; a press on empty space opens no menu.
void ClassificationManagerTreeWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (QTreeWidgetItem *item = itemAt(event->pos()))
        emit itemMenuSignal(event, item);
}

// Every drag is accepted on entry so that move events keep arriving; whether a drop can land is
// decided per position in dragMoveEvent.
void ClassificationManagerTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    event->accept();
}

void ClassificationManagerTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Only the droppable item under the cursor is the target: passing over
    // it and dropping elsewhere must not act on it.
    ClassificationTreeItemFolder *candidate = nullptr;
    // Ordinary folders always take drops; the dustbin takes them only while it is not the shown
    // folder. The all and unclassified items never qualify.
    if (auto *item = dynamic_cast<ClassificationTreeItemFolder *>(itemAt(event->pos()))) {
        const IFolderPtr folder = item->folder();
        if (folder
            && (folder->type() == FolderTypeOrdinary
                || (folder->type() == FolderTypeDustbin && !shownFolderIsDustbin())))
            candidate = item;
    }
    setDropTarget(candidate);
    // Accepted even with no candidate; dropEvent then finds no target and does nothing.
    event->accept();
}

void ClassificationManagerTreeWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Clears the highlight when the drag leaves the tree, so a later drop cannot land on a row the
    // cursor has left.
    setDropTarget(nullptr);
    QTreeWidget::dragLeaveEvent(event);
}

void ClassificationManagerTreeWidget::dropEvent(QDropEvent *event)
{
    // The drop goes to the highlighted target, not to the row under the drop point; with no
    // target, nothing happens.
    ClassificationTreeItemFolder *target = mDropTarget;
    if (!target)
        return;
    // Cleared before the remaining checks, so the highlight disappears even when the drop is
    // refused.
    setDropTarget(nullptr);
    // The store is not changed while an import runs.
    if (ImportState::running())
        return;
    const IFolderPtr folder = target->folder();
    if (!folder)
        return;
    const QMimeData *mime = event->mimeData();
    // Paths are read only from the resource mime type; a drag without mime data gives an empty
    // list.
    const QStringList paths =
        mime ? ResourceDragData::decodePaths(mime->data(QLatin1String(ResourceDragData::kMimeType)))
             : QStringList();
    QString error;
    // Ordinary folders gain the resources; the dustbin case checks the shown folder again at drop
    // time before moving them there.
    if (folder->type() == FolderTypeOrdinary)
        Explorer::instance()->addResourcesToFolder(paths, folder->id(), error);
    else if (folder->type() == FolderTypeDustbin && !shownFolderIsDustbin())
        Explorer::instance()->moveResourcesToDustbin(paths, error);
}

ClassificationManagerView::ClassificationManagerView(QWidget *parent)
    : QWidget(parent)
    , mTree(new ClassificationManagerTreeWidget(this))
    , mRecountTimer(new QTimer(this))
{
    // Single-shot with a zero interval: start() queues recountNext for the next event-loop turn,
    // and another start() before it fires restarts that same pending timeout, so a burst of store
    // signals leads to a single recount.
    mRecountTimer->setSingleShot(true);
    mRecountTimer->setInterval(0);
    connect(mRecountTimer, &QTimer::timeout, this, &ClassificationManagerView::recountNext);
    mTree->setHeaderHidden(true);
    mTree->setColumnCount(1);
    mTree->setAcceptDrops(true);
    mTree->setIndentation(12);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 22, 0);
    layout->addWidget(mTree);

    // Created in this order, which is their order in the tree; each holds a folder made by
    // Explorer's createFolder for its type.
    IExplorer *explorer = Explorer::instance();
    mAllItem = new ClassificationTreeItemFolder(mTree);
    mAllItem->setFolder(explorer->createFolder(tr("所有"), FolderTypeAll));
    mUnclassifiedItem = new ClassificationTreeItemFolder(mTree);
    mUnclassifiedItem->setFolder(explorer->createFolder(tr("未分类"), FolderTypeUnclassified));
    mDustbinItem = new ClassificationTreeItemFolder(mTree);
    mDustbinItem->setFolder(explorer->createFolder(tr("垃圾箱"), FolderTypeDustbin));

    mFolderManagerItem = new ClassificationTreeItemFolderManager(mTree);
    connect(mFolderManagerItem->headerWidget(), &ClassificationWidgetFolderManager::addButtonClicked,
            this, &ClassificationManagerView::onAddFolderButtonClick);
    // The folders item only groups user folders: it cannot be selected, so it never reaches
    // FolderSelector, and it starts collapsed.
    mFolderManagerItem->setFlags(mFolderManagerItem->flags() & ~Qt::ItemIsSelectable);
    mFolderManagerItem->setExpanded(false);

    // Folder signals edit the rows directly; resource and relation signals only change counts and
    // go through scheduleRecount.
    connect(explorer, &IExplorer::folderAdd, this, &ClassificationManagerView::onFolderAdd);
    connect(explorer, &IExplorer::folderRemove, this, &ClassificationManagerView::onFolderRemove);
    connect(explorer, &IExplorer::folderNameChanged, this,
            &ClassificationManagerView::onFolderNameChanged);
    connect(explorer, &IExplorer::resourceToDustbin, this,
            &ClassificationManagerView::onResourceToDustbin);
    connect(explorer, &IExplorer::resourceFromDustbin, this,
            &ClassificationManagerView::onResourceFromDustbin);
    connect(explorer, &IExplorer::resourceAdd, this, &ClassificationManagerView::onResourceAdd);
    connect(explorer, &IExplorer::resourceRemove, this,
            &ClassificationManagerView::onResourceRemove);
    connect(explorer, &IExplorer::resFolderRelationAdd, this,
            &ClassificationManagerView::onResFolderRelationAdd);
    connect(explorer, &IExplorer::resFolderRelationRemove, this,
            &ClassificationManagerView::onResFolderRelationRemove);
    connect(explorer, &IExplorer::dbReplace, this, &ClassificationManagerView::onDbReplace);
    connect(mTree, &QTreeWidget::itemSelectionChanged, this,
            &ClassificationManagerView::onItemSelectionChanged);
    connect(mTree, &ClassificationManagerTreeWidget::itemMenuSignal, this,
            &ClassificationManagerView::onItemMenuPopup);

    // Runs after the fixed items exist, so loadFolders also refreshes their counts.
    loadFolders();
    mTree->setCurrentItem(mAllItem);
}

void ClassificationManagerView::loadFolders()
{
    // clear() deletes every child row, so a drop target among them is released first; otherwise
    // mDropTarget would point to a deleted item and the next setDropTarget would touch it.
    if (auto *target = mTree->dropTarget(); target && target->parent() == mFolderManagerItem)
        mTree->setDropTarget(nullptr);
    mFolderManagerItem->clear();
    const IFolderPtrList folders =
        Explorer::instance()->searchFolders(QList<int>{2}, QVariant());
    for (const IFolderPtr &folder : folders)
        mFolderManagerItem->addFolder(folder);
    // The fixed items keep their folder objects; only their rows are refreshed, which rereads the
    // counts after a database replace.
    mAllItem->refresh();
    mUnclassifiedItem->refresh();
    mDustbinItem->refresh();
}

void ClassificationManagerView::onAddFolderButtonClick()
{
    QString error;
    // Only asks Explorer to add the folder; the row itself is added by onFolderAdd when Explorer
    // emits folderAdd.
    Explorer::instance()->addFolder(tr("文件夹"), FolderTypeOrdinary, error);
}

// addFolder ignores null entries and ids already shown, so repeated notices for one folder still
// give a single row.
void ClassificationManagerView::onFolderAdd(IFolderPtrList folder)
{
    for (const IFolderPtr &one : folder)
        mFolderManagerItem->addFolder(one);
}

void ClassificationManagerView::onFolderRemove(IFolderPtrList folder)
{
    for (const IFolderPtr &one : folder) {
        if (!one)
            continue;
        // As in loadFolders: the row is about to be deleted, so it stops being the drop target
        // first.
        ClassificationTreeItemFolder *item = mFolderManagerItem->folderItem(one->id());
        if (item && item == mTree->dropTarget())
            mTree->setDropTarget(nullptr);
        mFolderManagerItem->removeFolder(one);
    }
}

void ClassificationManagerView::onFolderNameChanged(IFolderPtr folder, QString sName)
{
    if (!folder)
        return;
    // Only user folders are looked up, so an id from a fixed item or an unknown id changes
    // nothing.
    ClassificationTreeItemFolder *item = mFolderManagerItem->folderItem(folder->id());
    if (!item || !item->folder())
        return;
    // The tree's own folder object for that id is renamed, then setFolder rereads name and count
    // into the row.
    const IFolderPtr own = item->folder();
    own->setName(sName);
    item->setFolder(own);
}

void ClassificationManagerView::onResourceToDustbin(IResourcePtrList resList)
{
    // An empty list changes no count and schedules nothing.
    if (!resList.isEmpty())
        scheduleRecount();
}

void ClassificationManagerView::onResourceFromDustbin(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        scheduleRecount();
}

void ClassificationManagerView::onResourceAdd(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        scheduleRecount();
}

void ClassificationManagerView::onResourceRemove(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        scheduleRecount();
}

void ClassificationManagerView::onResFolderRelationAdd(IResFolderRelationPtrList relationList)
{
    // Relation changes schedule a recount even for an empty list.
    Q_UNUSED(relationList)
    scheduleRecount();
}

void ClassificationManagerView::onResFolderRelationRemove(IResFolderRelationPtrList relationList)
{
    Q_UNUSED(relationList)
    scheduleRecount();
}

void ClassificationManagerView::scheduleRecount()
{
    // Resets rather than extends: the step goes back to 0 and the folder snapshot is dropped, so a
    // change during a pass is followed by a full pass over every item.
    mRecountStep = 0;
    mRecountFolders.clear();
    mRecountTimer->start();
}

// Each call refreshes one item and restarts the timer for the next. Step 0 also snapshots the user
// folder ids; step n from 3 on refreshes the folder at index n - 3. With two user folders, steps 0
// to 4 run; after step 4 mRecountStep is 5, and 5 - 3 = 2 is not below 2, so the pass ends at -1.
void ClassificationManagerView::recountNext()
{
    // A timeout arriving after the pass ended does nothing.
    if (mRecountStep < 0)
        return;
    const int step = mRecountStep++;
    if (step == 0) {
        // The user folders as they are when the recount starts; a folder
        // removed since is skipped, one added since was counted as it came.
        for (ClassificationTreeItemFolder *item : mFolderManagerItem->folderItems()) {
            if (item->folder())
                mRecountFolders.append(item->folder()->id());
        }
        mAllItem->refresh();
    } else if (step == 1) {
        mUnclassifiedItem->refresh();
    } else if (step == 2) {
        mDustbinItem->refresh();
    } else if (step - 3 < mRecountFolders.size()) {
        // A folder removed since the snapshot has no row and is skipped.
        if (ClassificationTreeItemFolder *item =
                mFolderManagerItem->folderItem(mRecountFolders.at(step - 3)))
            item->refresh();
    }
    // While the step is below 3 the left side is negative, so the three fixed items always run,
    // even with no user folders.
    if (mRecountStep - 3 < mRecountFolders.size()) {
        mRecountTimer->start();
    } else {
        mRecountStep = -1;
        mRecountFolders.clear();
    }
}

QList<ClassificationTreeItemFolder *> ClassificationManagerView::selectedFolderItems() const
{
    QList<ClassificationTreeItemFolder *> items;
    for (QTreeWidgetItem *item : mTree->selectedItems()) {
        // Keeps only folder rows, leaving out any other kind of item.
        if (auto *folderItem = dynamic_cast<ClassificationTreeItemFolder *>(item))
            items.append(folderItem);
    }
    return items;
}

void ClassificationManagerView::onItemSelectionChanged()
{
    IFolderPtrList folders;
    for (ClassificationTreeItemFolder *item : selectedFolderItems()) {
        if (item->folder())
            folders.append(item->folder());
    }
    // Rows without a folder are left out; an empty selection is passed on as an empty list.
    FolderSelector::instance()->setSelectedFolders(folders);
}

// User folders get rename and delete, the dustbin gets clear and restore, and every other kind
// gets null. The menu has no parent, and its actions work on the current selection rather than on
// the clicked item.
QMenu *ClassificationManagerView::createItemMenu(QTreeWidgetItem *item)
{
    auto *folderItem = dynamic_cast<ClassificationTreeItemFolder *>(item);
    if (!folderItem || !folderItem->folder())
        return nullptr;
    const int type = folderItem->folder()->type();
    QMenu *menu = nullptr;
    if (type == FolderTypeOrdinary) {
        menu = new QMenu;
        menu->addAction(tr("重命名"), this, &ClassificationManagerView::onActFolderRename);
        menu->addAction(tr("删除"), this, &ClassificationManagerView::onActFolderDel);
    } else if (type == FolderTypeDustbin) {
        menu = new QMenu;
        menu->addAction(tr("清空"), this, &ClassificationManagerView::onActTrashFolderClear);
        menu->addAction(tr("还原"), this, &ClassificationManagerView::onActTrashFolderRestore);
    }
    return menu;
}

void ClassificationManagerView::onItemMenuPopup(QContextMenuEvent *event, QTreeWidgetItem *item)
{
    QMenu *menu = createItemMenu(item);
    if (!menu)
        return;
    // exec blocks until the menu closes, so any chosen action has already run when the menu is
    // deleted.
    menu->exec(event->globalPos());
    delete menu;
}

void ClassificationManagerView::onActFolderRename()
{
    // The dialog starts empty; the accepted text becomes the name of every selected user folder.
    QInputDialog dialog;
    dialog.setWindowTitle(tr("修改名称"));
    dialog.setLabelText(tr("名称"));
    dialog.setOkButtonText(tr("确定"));
    dialog.setCancelButtonText(tr("取消"));
    dialog.setTextValue(QString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.textValue();
    for (ClassificationTreeItemFolder *item : selectedFolderItems()) {
        if (item->folder() && item->folder()->type() == FolderTypeOrdinary)
            item->folder()->setName(text);
    }
}

void ClassificationManagerView::onActFolderDel()
{
    if (ImportState::running())
        return;
    // Ids are collected before any removal, because removeFolder can lead through folderRemove to
    // onFolderRemove deleting rows while the selection would still be walked.
    QStringList ids;
    for (ClassificationTreeItemFolder *item : selectedFolderItems()) {
        if (item->folder() && item->folder()->type() == FolderTypeOrdinary)
            ids.append(item->folder()->id());
    }
    QString error;
    for (const QString &id : qAsConst(ids))
        Explorer::instance()->removeFolder(id, error);
}

QStringList ClassificationManagerView::dustbinPaths() const
{
    QStringList paths;
    // The resources currently in the dustbin, in the sort order taken from the settings.
    const IResourcePtrList list = Explorer::instance()->searchResourcesByType(
        mDustbinItem->folder(), 5, QVariant(QString()), Setting::instance()->sortType(0));
    for (const IResourcePtr &resource : list)
        paths.append(resource->path());
    return paths;
}

void ClassificationManagerView::onActTrashFolderClear()
{
    if (ImportState::running())
        return;
    // Paths are read before asking, so the delete covers what the dustbin held when the action was
    // chosen; an empty dustbin asks nothing.
    const QStringList paths = dustbinPaths();
    if (paths.isEmpty())
        return;
    // The same question as a permanent delete from the grid: the entries go
    // with their labels and folder relations and cannot be restored.
    QMessageBox box(QMessageBox::Question, tr("询问"), tr("是否永久删除资源"), QMessageBox::NoButton,
                    this);
    QPushButton *ok = box.addButton(tr("确定"), QMessageBox::AcceptRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.exec();
    // An import may have started while the box was open, so the running check is made again once
    // it closes.
    if (box.clickedButton() != ok || ImportState::running())
        return;
    QString error;
    Explorer::instance()->removeResources(paths, error);
}

void ClassificationManagerView::onActTrashFolderRestore()
{
    const QStringList paths = dustbinPaths();
    // With an empty dustbin nothing is called.
    if (paths.isEmpty())
        return;
    QString error;
    Explorer::instance()->restoreResourcesFromDustbin(paths, error);
}

void ClassificationManagerView::onDbReplace()
{
    // A replaced database means new user folders, so their rows are rebuilt and the fixed counts
    // reread.
    loadFolders();
}

void ClassificationManagerView::keyPressEvent(QKeyEvent *event)
{
    // Delete removes the selected user folders the same way as the menu action; the key is always
    // passed on to QWidget afterwards.
    if (event->key() == Qt::Key_Delete && !ImportState::running()) {
        QStringList ids;
        for (ClassificationTreeItemFolder *item : selectedFolderItems()) {
            if (item->folder() && item->folder()->type() == FolderTypeOrdinary)
                ids.append(item->folder()->id());
        }
        QString error;
        for (const QString &id : qAsConst(ids))
            Explorer::instance()->removeFolder(id, error);
    }
    QWidget::keyPressEvent(event);
}
