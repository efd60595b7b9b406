#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/iresource.h"

#include <QTreeWidget>
#include <QWidget>

class ClassificationTreeItemFolder;
class ClassificationTreeItemFolderManager;
class QMenu;
class QTimer;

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
    // Whether counts are still to be redone after a change.
    bool isRecounting() const { return mRecountStep >= 0; }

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
    // Counts are redone after the operation that changed them, however many
    // store signals it sends: one item per event-loop turn, so that a large
    // library never holds the window for all its counts at once. A change
    // during a running recount starts it over, so every item ends with a
    // count taken after the last change.
    void scheduleRecount();
    void recountNext();
    QList<ClassificationTreeItemFolder *> selectedFolderItems() const;
    QStringList dustbinPaths() const;

    ClassificationManagerTreeWidget *mTree;
    ClassificationTreeItemFolderManager *mFolderManagerItem;
    ClassificationTreeItemFolder *mAllItem;
    ClassificationTreeItemFolder *mUnclassifiedItem;
    ClassificationTreeItemFolder *mDustbinItem;
    // The next item of the running recount: 0 to 2 the fixed items, then the
    // user folders in mRecountFolders; -1 when none runs.
    int mRecountStep = -1;
    QStringList mRecountFolders;
    QTimer *mRecountTimer;
};
