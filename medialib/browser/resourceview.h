#pragma once

#include "medialib/store/iresource.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class FileSystem;
class ProgressBarDialog;
class QContextMenuEvent;
class QListWidgetItem;
class QMenu;
class QMimeData;
class ResourceItemStyleDelegate;
class ResourceListWidget;

// The thumbnail grid of the media library: shows the resources the panel
// hands it, publishes its selection, offers the resource and blank-space
// menus and the Delete keys, drags resources out, imports files dropped from
// other programs and exports resources through its file worker.
class ResourceView : public QWidget
{
    Q_OBJECT
public:
    explicit ResourceView(QWidget *parent = nullptr);
    ~ResourceView() override;

    void setResources(IResourcePtrList list);
    IResourcePtrList resources() const { return mResources; }
    void setScale(double scale);
    void clear();

    ResourceListWidget *listWidget() const { return mListWidget; }
    ResourceItemStyleDelegate *delegate() const { return mDelegate; }
    FileSystem *fileSystem() const { return mFileSystem; }
    ProgressBarDialog *progressBarDialog() const { return mProgressBarDialog; }

    // The menus as they would open now (null when none applies); the caller
    // owns them.
    QMenu *createItemMenu();
    QMenu *createBlankMenu();

    // The import of files and folders dropped from other programs, shared
    // with the drop-target page.
    static void importDroppedMimeData(const QMimeData *mime, QWidget *dialogParent);

public slots:
    void onItemSelectionChanged();
    void onItemDoubleClicked(QListWidgetItem *item);
    void onResNameChanged(IResourcePtr res, QString sName);
    void onItemMenuSignal(QContextMenuEvent *event, QListWidgetItem *item);
    void onBlackMenuSignal(QContextMenuEvent *event);
    void onActDefaultAppOpen();
    void onActOpenFilePath();
    void onActResRename();
    void onActCopyResToClicpboard();
    void onActResExport();
    void onActResTake();
    void onActResMoveToDustbin();
    void onActResMoveFromDustbin();
    void onActResDel();
    void onActBigIcon();
    void onActMiddleIcon();
    void onActSmallIcon();
    void onActSort();
    void onFileSystemFileCopyed(QString sSrcFilePath, QString sDesFilePath);
    void onFileSystemFileCopyError(QString sSrcFilePath, QString sDesFilePath);
    void onFileSystemProcessBegin(int max);
    void onFileSystemProcessProcessing(int n);
    void onFileSystemProcessFinished(int max);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList selectedPaths() const;
    IResourcePtrList selectedResources() const;
    int lastFolderType() const;
    void removeSelectionFromOrdinaryFolders();
    void showExportReport();

    ResourceListWidget *mListWidget;
    ResourceItemStyleDelegate *mDelegate;
    QMap<QString, QListWidgetItem *> mItemMap;
    IResourcePtrList mResources;
    FileSystem *mFileSystem;
    ProgressBarDialog *mProgressBarDialog;
    // Files of the running export that were not copied, with the reason.
    QStringList mExportFailures;
};
