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
class QTimer;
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

    // Adds resources to a grid whose resources are in id order (the order of
    // a search without sorting), each at its place in that order; resources
    // shown already are left out. The first slice goes in at once, the rest
    // a slice per event-loop turn, each slice at most a few milliseconds of
    // work (and at most the slice limit of resources). The next setResources
    // drops what is still to come.
    void insertResourcesById(const IResourcePtrList &list);
    // Puts the shown resources in id order: at once for a small grid, in the
    // next event-loop turn (a turn of its own, before any insertion) for a
    // large one.
    void sortById();
    // Unselects every tile and scrolls to the top, as a refill does, without
    // announcing a new resource selection (a refill does not either).
    void resetViewState();
    // The most resources one slice inserts (0: no limit but the time).
    void setSliceLimit(int limit) { mSliceLimit = limit; }
    // Whether a sort or resources handed to insertResourcesById are still to
    // come.
    bool isInserting() const { return mSortPending || !mPending.isEmpty(); }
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
    void insertSlice();
    void sortTilesById();

    ResourceListWidget *mListWidget;
    ResourceItemStyleDelegate *mDelegate;
    QMap<QString, QListWidgetItem *> mItemMap;
    IResourcePtrList mResources;
    // Resources still to be inserted, and the timer of the next slice.
    IResourcePtrList mPending;
    bool mSortPending = false;
    int mSliceLimit = 0;
    QTimer *mInsertTimer;
    FileSystem *mFileSystem;
    ProgressBarDialog *mProgressBarDialog;
    // Files of the running export that were not copied, with the reason.
    QStringList mExportFailures;
};
