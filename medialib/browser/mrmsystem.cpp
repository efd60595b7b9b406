/*
 * Builds the three-column splitter and runs the import mode around the store's add signals.
 * resourceAddBegin swaps the resource view for the progress bar, marks ImportState as running and
 * installs an application-wide event filter. resourceAddFinished, or the destructor, undoes all
 * three through endImport. mImporting pairs each begin with exactly one end. While the mode is on,
 * the filter swallows user input aimed inside this frame except on the bar, and the import entry
 * points check ImportState both before and after their file dialogs.
 */
#include "medialib/browser/mrmsystem.h"

#include "medialib/browser/classificationmanagerpanel.h"
#include "medialib/browser/importresourceprogressbar.h"
#include "medialib/browser/importstate.h"
#include "medialib/browser/propertypanel.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/icommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QSplitter>

MRMSystem::MRMSystem(QWidget *parent)
    : QFrame(parent)
{
    setWindowTitle(tr("媒体资源管理"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Order matters: the folder tree selects "所有" while it is built, and
    // the resource and property panels must already listen.
    auto *centre = new QFrame(this);
    mResourceViewPanel = new ResourceViewPanel(this);
    mImportProgressBar = new ImportResourceProgressBar(this);
    mPropertyPanel = new PropertyPanel(this);
    mClassificationPanel = new ClassificationManagerPanel(this);

    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(mResourceViewPanel);
    centreLayout->addWidget(mImportProgressBar);

    mSplitter = new QSplitter(this);
    mSplitter->setHandleWidth(4);
    mSplitter->addWidget(mClassificationPanel);
    mSplitter->addWidget(centre);
    mSplitter->addWidget(mPropertyPanel);
    // Only the centre column takes extra width, and the collapsible loop stops the handles from
    // squeezing any column to nothing.
    mSplitter->setStretchFactor(0, 0);
    mSplitter->setStretchFactor(1, 1);
    mSplitter->setStretchFactor(2, 0);
    for (int i = 0; i < 3; ++i)
        mSplitter->setCollapsible(i, false);
    layout->addWidget(mSplitter);

    IExplorer *explorer = Explorer::instance();
    connect(explorer, &IExplorer::dbReplace, this, &MRMSystem::onDbReplace);
    connect(explorer, &IExplorer::resourceAddBegin, this, &MRMSystem::onResourceAddBegin);
    connect(explorer, &IExplorer::resourceAddFinished, this, &MRMSystem::onResourceAddFinished);
    connect(explorer, &IExplorer::resourceAdding, this, &MRMSystem::onResourceAdding);
    // Cancel goes straight from the bar to the store; the frame learns the import ended only
    // through resourceAddFinished.
    connect(mImportProgressBar, &ImportResourceProgressBar::cancelRequested, explorer,
            &IExplorer::cancelAddResources);

    // The bar stays hidden until the first resourceAddBegin.
    mImportProgressBar->hide();
}

MRMSystem::~MRMSystem()
{
    // An import still running when the frame is destroyed would otherwise leave the application
    // filter pointing at a dead object and ImportState marked as running.
    endImport();
}

void MRMSystem::onNewDb()
{
    mClassificationPanel->onActNewDb();
}

void MRMSystem::onOpenDb()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("选择库"), QString(), tr("资源库文件 (*.db)"));
    // The existence check also drops a file removed after it was picked.
    if (!path.isEmpty() && QFile::exists(path))
        mClassificationPanel->openLibrary(path);
}

void MRMSystem::onAddResourceByFile()
{
    if (ImportState::running())
        return;
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("选择资源文件"));
    // Checked again because an import can start while the modal dialog's event loop runs. The
    // error text is not looked at.
    if (paths.isEmpty() || ImportState::running())
        return;
    QString error;
    Explorer::instance()->addResources(paths, error);
}

void MRMSystem::onAddResourceByFolder()
{
    if (ImportState::running())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("选择文件夹"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty() || ImportState::running())
        return;
    QString error;
    // The folder is expanded into a file list first; the store receives only files.
    Explorer::instance()->addResources(ICommon::getFileList(folder), error);
}

void MRMSystem::onDbReplace()
{
    mResourceViewPanel->refresh();
}

void MRMSystem::onResourceAddBegin(qulonglong resCount)
{
    // A second begin without a finished only resets the bar, so ImportState::begin and the filter
    // are installed once per import.
    if (!mImporting) {
        mImporting = true;
        ImportState::begin();
        qApp->installEventFilter(this);
    }
    mImportProgressBar->reset();
    // resCount is narrowed to int for the bar.
    mImportProgressBar->setMaximum(int(resCount));
    mImportProgressBar->setValue(0);
    mResourceViewPanel->hide();
    mImportProgressBar->show();
}

void MRMSystem::onResourceAdding(qulonglong resCount)
{
    // Running pending events here lets the bar repaint and take a cancel click; the event filter
    // keeps other input in the frame from acting meanwhile.
    QCoreApplication::processEvents();
    mImportProgressBar->setValue(int(resCount));
}

void MRMSystem::onResourceAddFinished(qulonglong resCount)
{
    Q_UNUSED(resCount)
    endImport();
    mResourceViewPanel->show();
    mImportProgressBar->hide();
}

void MRMSystem::endImport()
{
    if (!mImporting)
        return;
    mImporting = false;
    ImportState::end();
    qApp->removeEventFilter(this);
}

bool MRMSystem::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse, key, shortcut, context-menu and drag events are considered; paint and all other
    // events pass.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return QFrame::eventFilter(watched, event);
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // Input for non-widgets or widgets outside this frame, such as other windows and dialogs,
    // passes unchanged.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QFrame::eventFilter(watched, event);
    // The bar and its children keep their input, so cancel stays reachable.
    if (widget == mImportProgressBar || mImportProgressBar->isAncestorOf(widget))
        return QFrame::eventFilter(watched, event);
    // Returning true drops the event before it reaches the widget.
    return true;
}
