#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/iresource.h"

#include <QTreeWidget>
#include <QWidget>

class ClassificationTreeItemFolder;
class ClassificationTreeItemFolderManager;
class QMenu;

// The folder tree: emits itemMenuSignal for a context menu over an item and
// takes resource drops on a user folder or on the dustbin.
class ClassificationManagerTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ClassificationManagerTreeWidget(QWidget *parent = nullptr);

    ClassificationTreeItemFolder *dropTarget() const { return mDropTarget; }
    void setDropTarget(ClassificationTreeItemFolder *item);

signals:
    void itemMenuSignal(QContextMenuEvent *event, QTreeWidgetItem *item);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ClassificationTreeItemFolder *mDropTarget = nullptr;
};

// The left column's folder tree: "所有", "未分类", "垃圾箱" and the folders
// item with the user folders. Selecting an item selects its folder in the
// store; every count follows the store's signals.
class ClassificationManagerView : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationManagerView(QWidget *parent = nullptr);

    void loadFolders();

    ClassificationManagerTreeWidget *tree() const { return mTree; }
    ClassificationTreeItemFolderManager *folderManagerItem() const { return mFolderManagerItem; }
    ClassificationTreeItemFolder *allItem() const { return mAllItem; }
    ClassificationTreeItemFolder *unclassifiedItem() const { return mUnclassifiedItem; }
    ClassificationTreeItemFolder *dustbinItem() const { return mDustbinItem; }

    // The context menu of an item as it would open now (null for none); the
    // caller owns it.
    QMenu *createItemMenu(QTreeWidgetItem *item);

public slots:
    void onAddFolderButtonClick();
    void onFolderAdd(IFolderPtrList folder);
    void onFolderRemove(IFolderPtrList folder);
    void onFolderNameChanged(IFolderPtr folder, QString sName);
    void onResourceToDustbin(IResourcePtrList resList);
    void onResourceFromDustbin(IResourcePtrList resList);
    void onResourceAdd(IResourcePtrList resList);
    void onResourceRemove(IResourcePtrList resList);
    void onResFolderRelationAdd(IResFolderRelationPtrList relationList);
    void onResFolderRelationRemove(IResFolderRelationPtrList relationList);
    void onItemSelectionChanged();
    void onItemMenuPopup(QContextMenuEvent *event, QTreeWidgetItem *item);
    void onActFolderRename();
    void onActFolderDel();
    void onActTrashFolderClear();
    void onActTrashFolderRestore();
    void onDbReplace();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Counts are redone once per event-loop turn however many store signals
    // a single operation sends.
    void scheduleRecount();
    void recount();
    QList<ClassificationTreeItemFolder *> selectedFolderItems() const;
    QStringList dustbinPaths() const;

    ClassificationManagerTreeWidget *mTree;
    ClassificationTreeItemFolderManager *mFolderManagerItem;
    ClassificationTreeItemFolder *mAllItem;
    ClassificationTreeItemFolder *mUnclassifiedItem;
    ClassificationTreeItemFolder *mDustbinItem;
    bool mRecountPending = false;
};
