/*
 * Drives the thumbnail grid and its actions. setResources refills the list widget in one pass,
 * while insertResourcesById queues resources in mPending, and insertSlice (run at once, then from
 * the zero-interval single-shot timer) puts each at its lower_bound row so mResources and the list
 * rows stay in id order. mItemMap maps ids to tiles for rename updates and for skipping tiles
 * already shown. sortById sorts at once or sets mSortPending for the next timer turn. Menus,
 * Delete keys and drops go to the Explorer and FolderSelector instances, and exports go through
 * the FileSystem worker, whose signals drive the progress dialog and gather failures for a report.
 */
#include "medialib/browser/resourceview.h"

#include "medialib/browser/filesystem.h"
#include "medialib/browser/progressbardialog.h"
#include "medialib/browser/resourceitemstyledelegate.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceviewitem.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/icommon.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourceselector.h"
#include "medialib/store/setting.h"
#include "platform/showinfolder/showinfolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// A sort code as Setting stores it, with its menu text; onActSort writes the code it finds in the
// action's data.
struct SortEntry
{
    int code;
    const char *text;
};

// Codes run 0 to 6. createBlankMenu checks the entry whose code equals the stored sort type, and 0
// is the code the panel treats as unsorted, the only case in which it inserts tiles in place.
const SortEntry kSortEntries[] = {
    {0, QT_TRANSLATE_NOOP("ResourceView", "不排列")},
    {1, QT_TRANSLATE_NOOP("ResourceView", "文件大小（大->小）")},
    {2, QT_TRANSLATE_NOOP("ResourceView", "文件大小（小->大）")},
    {3, QT_TRANSLATE_NOOP("ResourceView", "文件名称（大->小）")},
    {4, QT_TRANSLATE_NOOP("ResourceView", "文件名称（小->大）")},
    {5, QT_TRANSLATE_NOOP("ResourceView", "添加日期（大->小）")},
    {6, QT_TRANSLATE_NOOP("ResourceView", "添加日期（小->大）")},
};

// Asks whether the already stored files of an import are to be replaced;
// closing the box counts as "no".
bool askReplaceDuplicates(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, ResourceView::tr("询问"),
                    ResourceView::tr("存在重复添加，是否覆盖所有?"), QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(ResourceView::tr("是"), QMessageBox::YesRole);
    box.addButton(ResourceView::tr("否"), QMessageBox::NoRole);
    // Yes is the default button, so pressing Enter replaces the stored files.
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

// The list widget, delegate, timer and progress dialog are children of this view and go with it;
// the FileSystem gets no parent, which is why the destructor deletes it.
ResourceView::ResourceView(QWidget *parent)
    : QWidget(parent)
    , mListWidget(new ResourceListWidget(this))
    , mDelegate(new ResourceItemStyleDelegate(this))
    , mInsertTimer(new QTimer(this))
    , mFileSystem(nullptr)
    , mProgressBarDialog(nullptr)
{
    // Zero interval and single shot: each start queues one insertSlice for the next event-loop
    // turn, and starting it again while it runs only restarts it, so turns never pile up.
    mInsertTimer->setSingleShot(true);
    mInsertTimer->setInterval(0);
    connect(mInsertTimer, &QTimer::timeout, this, &ResourceView::insertSlice);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mListWidget);

    mListWidget->setItemDelegate(mDelegate);
    mListWidget->setResizeMode(QListView::Adjust);
    mListWidget->setViewMode(QListView::IconMode);
    // After the icon mode, which would turn the viewport's drops on again:
    // drops fall through to this view.
    mListWidget->setMovement(QListView::Static);
    mListWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mListWidget->setDragEnabled(true);
    // Every tile has the delegate's size: the list lays out without asking
    // each item.
    mListWidget->setUniformItemSizes(true);
    setAcceptDrops(true);

    // Every selection change is published to the ResourceSelector singleton, which other pages
    // read.
    connect(mListWidget, &QListWidget::itemSelectionChanged, this,
            &ResourceView::onItemSelectionChanged);
    connect(mListWidget, &ResourceListWidget::itemMenuSignal, this, &ResourceView::onItemMenuSignal);
    connect(mListWidget, &ResourceListWidget::blackMenuSignal, this,
            &ResourceView::onBlackMenuSignal);
    connect(mListWidget, &QListWidget::itemDoubleClicked, this, &ResourceView::onItemDoubleClicked);
    // A rename anywhere in the store reaches the matching tile through mItemMap, without a refill.
    connect(Explorer::instance(), &IExplorer::resourceNameChanged, this,
            &ResourceView::onResNameChanged);

    mFileSystem = new FileSystem;
    mProgressBarDialog = new ProgressBarDialog(this);
    mProgressBarDialog->setWindowTitle(tr("文件导出"));
    mProgressBarDialog->setFixedWidth(300);
    // The worker's five signals carry one export: begin opens the progress dialog, changed
    // advances it, each failed copy adds to mExportFailures, and finished closes the dialog and
    // schedules the report.
    connect(mFileSystem, &FileSystem::fileCopyed, this, &ResourceView::onFileSystemFileCopyed);
    connect(mFileSystem, &FileSystem::fileCopyError, this, &ResourceView::onFileSystemFileCopyError);
    connect(mFileSystem, &FileSystem::processBegin, this, &ResourceView::onFileSystemProcessBegin);
    connect(mFileSystem, &FileSystem::processChanged, this,
            &ResourceView::onFileSystemProcessProcessing);
    connect(mFileSystem, &FileSystem::processFinished, this,
            &ResourceView::onFileSystemProcessFinished);
}

ResourceView::~ResourceView()
{
    // Stops a running export between blocks and waits for the worker thread;
    // the signals still queued for this view die with it.
    delete mFileSystem;
}

void ResourceView::setResources(IResourcePtrList list)
{
    // Queued insertions and a queued sort are dropped first, so a later timer turn cannot add
    // stale resources to the new list or resort it.
    mSortPending = false;
    mPending.clear();
    mInsertTimer->stop();
    // Updates stay off while clearing and adding, so the grid repaints once instead of once per
    // tile.
    mListWidget->setUpdatesEnabled(false);
    mListWidget->clear();
    mItemMap.clear();
    mResources = list;
    for (const IResourcePtr &resource : qAsConst(mResources)) {
        // A null resource gets no tile.
        if (!resource)
            continue;
        auto *item = new ResourceViewItem(resource);
        item->setData(ResourcePathRole, resource->path());
        mListWidget->addItem(item);
        mItemMap.insert(resource->id(), item);
    }
    mListWidget->setUpdatesEnabled(true);
}

namespace {

// Compares ids as QString does, unit by unit; ResourceViewItem::operator< orders tiles the same
// way, so rows and mResources agree after sortItems.
bool idLess(const IResourcePtr &a, const IResourcePtr &b)
{
    return a->id() < b->id();
}

// The longest a slice of insertions holds the event loop, in ms.
constexpr qint64 kInsertSliceMs = 8;
// Up to this many tiles are put in id order at once (well under a
// millisecond); a larger grid is sorted in an event-loop turn of its own.
constexpr int kSortAtOnceTiles = 2000;

} // namespace

void ResourceView::insertResourcesById(const IResourcePtrList &list)
{
    // Nulls are dropped here. While a sort is queued, the resources only wait: the timer turn
    // sorts first and then inserts. Otherwise the first slice runs synchronously.
    for (const IResourcePtr &resource : list) {
        if (resource)
            mPending.append(resource);
    }
    if (!mSortPending && !mPending.isEmpty())
        insertSlice();
}

void ResourceView::insertSlice()
{
    // The sort must come before any insertion, because insertion finds rows with lower_bound,
    // which needs mResources in id order.
    if (mSortPending) {
        // A turn of its own: the sort of a large grid is the longest step.
        sortTilesById();
        if (!mPending.isEmpty())
            mInsertTimer->start();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    // At least one resource goes in per slice, even on a slow clock; after that the slice stops at
    // 8 ms or at mSliceLimit. For example, with a limit of 100 and 250 pending, it takes three
    // slices or more.
    while (done < mPending.size() && (done == 0 || clock.elapsed() < kInsertSliceMs)
           && (mSliceLimit <= 0 || done < mSliceLimit)) {
        const IResourcePtr resource = mPending.at(done++);
        const QString id = resource->id();
        // Skips ids already shown, including ones inserted earlier in the same slice.
        if (mItemMap.contains(id))
            continue;
        // The row in mResources is also the list row. For example, with ids a, c and e shown, d
        // lands before e at row 2 in both.
        const auto at = std::lower_bound(mResources.begin(), mResources.end(), resource, idLess);
        const int row = int(at - mResources.begin());
        mResources.insert(row, resource);
        auto *item = new ResourceViewItem(resource);
        item->setData(ResourcePathRole, resource->path());
        mListWidget->insertItem(row, item);
        mItemMap.insert(id, item);
    }
    // The handled prefix is removed in one step rather than element by element.
    mPending.erase(mPending.begin(), mPending.begin() + done);
    if (!mPending.isEmpty())
        mInsertTimer->start();
}

void ResourceView::sortById()
{
    // For example, 2000 tiles are sorted at once, while 2001 wait for a timer turn of their own;
    // meanwhile insertResourcesById only queues.
    if (mListWidget->count() > kSortAtOnceTiles) {
        mSortPending = true;
        mInsertTimer->start();
        return;
    }
    sortTilesById();
}

void ResourceView::sortTilesById()
{
    mSortPending = false;
    // The items compare by their resources' ids (ResourceViewItem); the list
    // of resources follows the sorted items.
    mListWidget->sortItems();
    // mResources is rebuilt from the sorted rows. Every row was added as a ResourceViewItem by
    // setResources or insertSlice, which is what the static_cast relies on.
    IResourcePtrList sorted;
    sorted.reserve(mListWidget->count());
    for (int row = 0; row < mListWidget->count(); ++row)
        sorted.append(static_cast<ResourceViewItem *>(mListWidget->item(row))->resource());
    mResources = sorted;
}

void ResourceView::resetViewState()
{
    if (QItemSelectionModel *selection = mListWidget->selectionModel()) {
        // With the selection model's signals blocked, the list emits no itemSelectionChanged, so
        // ResourceSelector keeps its old selection. That is why the viewport is repainted by hand.
        const QSignalBlocker blocker(selection);
        selection->clear();
    }
    mListWidget->viewport()->update();
    mListWidget->scrollToTop();
}

void ResourceView::setScale(double scale)
{
    mDelegate->setScale(scale);
    // The same resources again: a running refresh goes on with them.
    const IResourcePtrList pending = mPending;
    const bool sortPending = mSortPending;
    // Rebuilds every tile from mResources after the delegate has taken the new scale.
    setResources(mResources);
    mPending = pending;
    mSortPending = sortPending;
    if (mSortPending || !mPending.isEmpty())
        mInsertTimer->start();
}

void ResourceView::clear()
{
    // Queued work stops before the list empties, so no later turn adds tiles to the cleared grid.
    mSortPending = false;
    mPending.clear();
    mInsertTimer->stop();
    mListWidget->clear();
}

IResourcePtrList ResourceView::selectedResources() const
{
    IResourcePtrList list;
    const QList<QListWidgetItem *> items = mListWidget->selectedItems();
    for (QListWidgetItem *item : items) {
        // Items that are not ResourceViewItem, and tiles without a resource, are skipped. The
        // order is that of selectedItems.
        auto *resourceItem = dynamic_cast<ResourceViewItem *>(item);
        if (resourceItem && resourceItem->resource())
            list.append(resourceItem->resource());
    }
    return list;
}

QStringList ResourceView::selectedPaths() const
{
    return mListWidget->selectedPaths();
}

int ResourceView::lastFolderType() const
{
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    // -1 means no folder is selected or the last one is null; callers compare the result against
    // folder-type ranges.
    if (folders.isEmpty() || !folders.last())
        return -1;
    return folders.last()->type();
}

void ResourceView::onItemSelectionChanged()
{
    ResourceSelector::instance()->setSelectedResources(selectedResources());
}

void ResourceView::onItemDoubleClicked(QListWidgetItem *)
{
    // The selection decides, not the clicked item: the first selected path is opened.
    onActDefaultAppOpen();
}

void ResourceView::onResNameChanged(IResourcePtr res, QString)
{
    if (!res)
        return;
    // Only tiles still in mItemMap are updated; setResource refreshes the text and the name role.
    auto *item = dynamic_cast<ResourceViewItem *>(mItemMap.value(res->id(), nullptr));
    if (item)
        item->setResource(res);
}

QMenu *ResourceView::createItemMenu()
{
    const int type = lastFolderType();
    // No menu outside the range from ordinary folder to dustbin. The open actions need a
    // selection, while rename, copy and export are always listed.
    if (type < FolderTypeOrdinary || type > FolderTypeDustbin)
        return nullptr;
    auto *menu = new QMenu;
    if (!mListWidget->selectedItems().isEmpty()) {
        menu->addAction(tr("用默认应用打开"), this, &ResourceView::onActDefaultAppOpen);
        menu->addAction(tr("在文件夹中打开"), this, &ResourceView::onActOpenFilePath);
    }
    menu->addAction(tr("重命名"), this, &ResourceView::onActResRename);
    menu->addAction(tr("复制"), this, &ResourceView::onActCopyResToClicpboard);
    menu->addAction(tr("导出"), this, &ResourceView::onActResExport);
    // The dustbin offers restore and permanent deletion. Other folders offer the move to the
    // dustbin, and ordinary folders also offer removal from the folder.
    if (type == FolderTypeDustbin) {
        menu->addAction(tr("还原"), this, &ResourceView::onActResMoveFromDustbin);
        menu->addAction(tr("永久删除"), this, &ResourceView::onActResDel);
    } else {
        if (type == FolderTypeOrdinary)
            menu->addAction(tr("移除文件夹"), this, &ResourceView::onActResTake);
        menu->addAction(tr("删除"), this, &ResourceView::onActResMoveToDustbin);
    }
    return menu;
}

QMenu *ResourceView::createBlankMenu()
{
    auto *menu = new QMenu;
    QMenu *view = menu->addMenu(tr("查看"));
    const struct
    {
        const char *text;
        double scale;
        void (ResourceView::*slot)();
    } sizes[] = {{QT_TR_NOOP("大图标"), 2.0, &ResourceView::onActBigIcon},
                 {QT_TR_NOOP("中图标"), 1.0, &ResourceView::onActMiddleIcon},
                 {QT_TR_NOOP("小图标"), 0.5, &ResourceView::onActSmallIcon}};
    for (const auto &size : sizes) {
        QAction *action = view->addAction(tr(size.text), this, size.slot);
        action->setCheckable(true);
        // Exact comparison works because the three scales are exact in binary and setScale stores
        // them as given; any other scale checks no entry.
        action->setChecked(mDelegate->scale() == size.scale);
    }
    QMenu *arrange = menu->addMenu(tr("排列"));
    const int current = Setting::instance()->sortType(0);
    for (const SortEntry &entry : kSortEntries) {
        QAction *action = arrange->addAction(tr(entry.text), this, &ResourceView::onActSort);
        // The sort code travels in the action's data to onActSort, which reads it back through
        // sender().
        action->setData(entry.code);
        action->setCheckable(true);
        action->setChecked(entry.code == current);
    }
    return menu;
}

void ResourceView::onItemMenuSignal(QContextMenuEvent *event, QListWidgetItem *)
{
    // The menu is created on each request, runs modally in exec and is deleted afterwards; a null
    // menu means nothing opens.
    QMenu *menu = createItemMenu();
    if (!menu)
        return;
    menu->exec(event->globalPos());
    delete menu;
}

void ResourceView::onBlackMenuSignal(QContextMenuEvent *event)
{
    QMenu *menu = createBlankMenu();
    menu->exec(event->globalPos());
    delete menu;
}

void ResourceView::onActDefaultAppOpen()
{
    const QStringList paths = selectedPaths();
    // Only the first selected path is used, and an empty path is ignored.
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(paths.first()));
}

void ResourceView::onActOpenFilePath()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    showInFolder(paths.first());
}

void ResourceView::onActResRename()
{
    // The selection is read before the dialog opens. The dialog starts empty, and on OK every
    // selected resource gets the same name.
    const IResourcePtrList resources = selectedResources();
    QInputDialog dialog;
    dialog.setWindowTitle(tr("修改名称"));
    dialog.setLabelText(tr("名称"));
    dialog.setOkButtonText(tr("确定"));
    dialog.setCancelButtonText(tr("取消"));
    dialog.setTextValue(QString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.textValue();
    for (const IResourcePtr &resource : resources)
        resource->setName(name);
}

void ResourceView::onActCopyResToClicpboard()
{
    QList<QUrl> urls;
    for (const QString &path : selectedPaths())
        urls.append(QUrl::fromLocalFile(path));
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    // The clipboard takes ownership of the mime data, as QClipboard::setMimeData does.
    QApplication::clipboard()->setMimeData(mime);
}

void ResourceView::onActResTake()
{
    removeSelectionFromOrdinaryFolders();
}

void ResourceView::removeSelectionFromOrdinaryFolders()
{
    const QStringList paths = selectedPaths();
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    QString error;
    // The selection's paths are removed from each selected ordinary folder; other folder types are
    // passed over.
    for (const IFolderPtr &folder : folders) {
        if (folder && folder->type() == FolderTypeOrdinary)
            Explorer::instance()->removeResourcesFromFolder(paths, folder->id(), error);
    }
}

void ResourceView::onActResMoveToDustbin()
{
    QString error;
    Explorer::instance()->moveResourcesToDustbin(selectedPaths(), error);
}

void ResourceView::onActResMoveFromDustbin()
{
    QString error;
    Explorer::instance()->restoreResourcesFromDustbin(selectedPaths(), error);
}

void ResourceView::onActResDel()
{
    // The paths are taken before the box opens. Only the OK button goes on, so closing the box
    // counts as cancel.
    const QStringList paths = selectedPaths();
    QMessageBox box(QMessageBox::Question, tr("询问"), tr("是否永久删除资源"), QMessageBox::NoButton,
                    this);
    QPushButton *ok = box.addButton(tr("确定"), QMessageBox::AcceptRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() != ok)
        return;
    QString error;
    Explorer::instance()->removeResources(paths, error);
}

void ResourceView::onActBigIcon()
{
    setScale(2.0);
}

void ResourceView::onActMiddleIcon()
{
    setScale(1.0);
}

void ResourceView::onActSmallIcon()
{
    setScale(0.5);
}

void ResourceView::onActSort()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // Only the setting changes here; the panel listens for sortTypeChanged and searches again,
    // which reorders the grid.
    Setting::instance()->setSortType(action->data().toInt());
}

void ResourceView::onActResExport()
{
    // A second export is ignored while the worker is busy.
    if (mFileSystem->isBusy())
        return;
    const QStringList paths = selectedPaths();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("导出路径选择"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // The map is keyed by source path, so duplicate selections collapse. For example, a path
    // ending in x.png exported to a folder D maps to D, the native separator, then x.png. Two
    // sources with the same file name map to the same destination.
    QMap<QString, QString> map;
    for (const QString &path : paths) {
        map.insert(path, QStringLiteral("%1%2%3").arg(folder, QDir::separator(),
                                                      QFileInfo(path).fileName()));
    }
    // Failures from an earlier export are cleared before the worker starts.
    mExportFailures.clear();
    mFileSystem->copyFiles(map, false);
}

void ResourceView::onFileSystemFileCopyed(QString, QString)
{
    qDebug() << "文件拷贝成功";
}

void ResourceView::onFileSystemFileCopyError(QString sSrcFilePath, QString sDesFilePath)
{
    qDebug() << "文件拷贝失败";
    // The worker reports no cause; the files tell it while the request is
    // fresh (a failed copy leaves no file under the destination name).
    QString reason;
    // The missing source is checked first, so a source that is gone is reported as missing even if
    // a file with the destination name exists.
    if (!QFileInfo::exists(sSrcFilePath))
        reason = tr("源文件不存在");
    else if (QFileInfo::exists(sDesFilePath))
        reason = tr("目标文件夹中已有同名文件");
    else
        reason = tr("拷贝失败");
    mExportFailures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(sSrcFilePath),
                                                          reason));
}

void ResourceView::onFileSystemProcessBegin(int max)
{
    qDebug() << "开始操作文件: " << max;
    mProgressBarDialog->setMaximum(max);
    // exec blocks in the dialog's own event loop; the worker's progress and finished signals are
    // handled inside it until finished rejects the dialog.
    mProgressBarDialog->exec();
}

void ResourceView::onFileSystemProcessProcessing(int n)
{
    qDebug() << "完成操作文件: " << n;
    mProgressBarDialog->setValue(n);
}

void ResourceView::onFileSystemProcessFinished(int max)
{
    qDebug() << "一共操作文件数量: " << max;
    mProgressBarDialog->setValue(max);
    // reject ends the exec started in onFileSystemProcessBegin.
    mProgressBarDialog->reject();
    if (!mExportFailures.isEmpty()) {
        // After the progress dialog's own event loop has ended.
        QTimer::singleShot(0, this, &ResourceView::showExportReport);
    }
}

void ResourceView::showExportReport()
{
    if (mExportFailures.isEmpty())
        return;
    // The list is copied and cleared before the box's event loop starts, so a second call finds it
    // empty and shows nothing.
    const QStringList failures = mExportFailures;
    mExportFailures.clear();
    QMessageBox box(QMessageBox::Information, tr("提示"),
                    tr("以下文件未导出:") + QLatin1Char('\n') + failures.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this);
    box.exec();
}

void ResourceView::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag is accepted so drops always reach dropEvent, which does the filtering.
    event->accept();
}

void ResourceView::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void ResourceView::dropEvent(QDropEvent *event)
{
    // Tiles dragged inside the program are not imported again.
    if (event->source())
        return;
    importDroppedMimeData(event->mimeData(), this);
}

void ResourceView::importDroppedMimeData(const QMimeData *mime, QWidget *dialogParent)
{
    if (!mime || !mime->hasUrls())
        return;
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        // A non-local URL gives an empty path and is skipped. A file is taken as it is; anything
        // else is handed to ICommon::getFileList.
        const QString local = QDir::toNativeSeparators(url.toLocalFile());
        if (local.isEmpty())
            continue;
        if (QFileInfo(local).isFile())
            paths.append(local);
        else
            paths.append(ICommon::getFileList(local));
    }
    if (paths.isEmpty())
        return;
    IExplorer *explorer = Explorer::instance();
    // The question is asked only when some dropped paths are already stored. Removing them before
    // addResources lets them be added again.
    const QStringList stored = explorer->storedResourcePaths(paths);
    QString error;
    if (!stored.isEmpty() && askReplaceDuplicates(dialogParent))
        explorer->removeResources(stored, error);
    const IResourcePtrList added = explorer->addResources(paths, error);
    QStringList addedPaths;
    // Only the resources addResources returns are put into the selected ordinary folders.
    for (const IResourcePtr &resource : added)
        addedPaths.append(resource->path());
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    for (const IFolderPtr &folder : folders) {
        if (folder && folder->type() == FolderTypeOrdinary)
            explorer->addResourcesToFolder(addedPaths, folder->id(), error);
    }
}

void ResourceView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        // The keypad flag is stripped, so keypad Delete behaves like the main Delete key. Plain
        // Delete moves to the dustbin, or in the dustbin asks for permanent deletion; Shift+Delete
        // removes from ordinary folders; other modifiers do nothing.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier) {
            const int type = lastFolderType();
            if (type >= FolderTypeOrdinary && type <= FolderTypeUnclassified)
                onActResMoveToDustbin();
            else if (type == FolderTypeDustbin)
                onActResDel();
        } else if (modifiers == Qt::ShiftModifier) {
            removeSelectionFromOrdinaryFolders();
        }
    }
    // The event always goes on to the base class as well.
    QWidget::keyPressEvent(event);
}
