#pragma once

#include "medialib/store/ifolder.h"

#include <QFrame>
#include <QMap>
#include <QTreeWidgetItem>

class EditLabel;
class QLabel;
class QToolButton;

// The row widget of a folder item: kind icon, in-place editable name and the
// number of resources in the folder (empty for none).
class ClassificationWidgetFolder : public QFrame
{
    Q_OBJECT
public:
    explicit ClassificationWidgetFolder(QWidget *parent = nullptr);

    void setFolder(IFolderPtr folder);
    IFolderPtr folder() const { return mFolder; }
    void updateView();

    QLabel *iconLabel() const { return mIconLabel; }
    EditLabel *nameLabel() const { return mNameLabel; }
    QLabel *countLabel() const { return mCountLabel; }

public slots:
    void onTextLabelChanged(QString sText);

private:
    QLabel *mIconLabel;
    EditLabel *mNameLabel;
    QLabel *mCountLabel;
    IFolderPtr mFolder;
};

// The row widget of the folders item: the title and the add button.
class ClassificationWidgetFolderManager : public QFrame
{
    Q_OBJECT
public:
    explicit ClassificationWidgetFolderManager(QWidget *parent = nullptr);

    QToolButton *addButton() const { return mAddButton; }

signals:
    void addButtonClicked();

public slots:
    void onAddToolButtonClicked();

private:
    QFrame *mInnerFrame;
    QLabel *mTitleLabel;
    QLabel *mSpareLabel1;
    QLabel *mSpareLabel2;
    QToolButton *mAddButton;
};

// One folder in the tree; its widget is owned by the tree.
class ClassificationTreeItemFolder : public QTreeWidgetItem
{
public:
    explicit ClassificationTreeItemFolder(QTreeWidget *tree);
    ClassificationTreeItemFolder(QTreeWidgetItem *parent, QTreeWidget *tree);

    void setFolder(IFolderPtr folder);
    IFolderPtr folder() const { return mFolder; }
    void setDrop(bool drop);
    bool isDrop() const { return mDrop; }
    ClassificationWidgetFolder *itemWidget() const { return mItemWidget; }
    void refresh();

private:
    void createWidget();

    QTreeWidget *mTree;
    ClassificationWidgetFolder *mItemWidget = nullptr;
    IFolderPtr mFolder;
    bool mDrop = false;
};

// The folders item; its children are the user folders, found by id.
class ClassificationTreeItemFolderManager : public QTreeWidgetItem
{
public:
    explicit ClassificationTreeItemFolderManager(QTreeWidget *tree);

    void addFolder(IFolderPtr folder);
    void removeFolder(IFolderPtr folder);
    void updateFolder(IFolderPtr folder);
    void clear();
    ClassificationWidgetFolderManager *headerWidget() const { return mHeaderWidget; }
    ClassificationTreeItemFolder *folderItem(const QString &folderId) const
    {
        return mFolderItems.value(folderId, nullptr);
    }
    QList<ClassificationTreeItemFolder *> folderItems() const { return mFolderItems.values(); }

private:
    QTreeWidget *mTree;
    ClassificationWidgetFolderManager *mHeaderWidget = nullptr;
    QMap<QString, ClassificationTreeItemFolder *> mFolderItems;
};
