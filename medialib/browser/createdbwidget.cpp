/*
 * Builds a dialog asking for a library name and a folder, with a browse button that fills the
 * folder field. OK checks the inputs through LibrarySwitch and takes a snapshot of the current
 * library. It then has the settings create the new library and the store create its database. If
 * the database fails, the snapshot is restored and a warning shown. Only success closes the dialog
 * with accept. OK does nothing while ImportState reports an import running.
 */
#include "medialib/browser/createdbwidget.h"

#include "medialib/browser/importstate.h"
#include "medialib/browser/libraryswitch.h"
#include "medialib/store/explorer.h"
#include "medialib/store/setting.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// The child widgets are made in the initializer list with this dialog as parent, so the dialog
// deletes them.
CreateDbWidget::CreateDbWidget(QWidget *parent)
    : QDialog(parent)
    , mNameEdit(new QLineEdit(this))
    , mFolderEdit(new QLineEdit(this))
    , mBrowseButton(new QToolButton(this))
    , mOkButton(new QPushButton(tr("确定"), this))
    , mCancelButton(new QPushButton(tr("取消"), this))
{
    setWindowTitle(tr("创建资源库"));
    setMinimumWidth(420);
    mBrowseButton->setText(tr("浏览"));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("资源库名称:"), this));
    nameRow->addWidget(mNameEdit);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("资源库路径:"), this));
    folderRow->addWidget(mFolderEdit);
    folderRow->addWidget(mBrowseButton);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonRow->addWidget(mOkButton);
    buttonRow->addWidget(mCancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(folderRow);
    layout->addLayout(buttonRow);
    // The trailing expanding spacer keeps the three rows at the top when the dialog is taller than
    // they need.
    layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    connect(mOkButton, &QPushButton::clicked, this, &CreateDbWidget::onOk);
    connect(mCancelButton, &QPushButton::clicked, this, &CreateDbWidget::onCancel);
    connect(mBrowseButton, &QToolButton::clicked, this, &CreateDbWidget::onBrowse);
}

void CreateDbWidget::onOk()
{
    // Returns without a message: OK stays clickable but has no effect until ImportState::end
    // brings the depth back to zero.
    if (ImportState::running())
        return;
    const QString name = mNameEdit->text();
    const QString folder = mFolderEdit->text();
    // An empty string means the inputs are usable. Any other text becomes the warning and the
    // dialog stays open.
    const QString problem = LibrarySwitch::createInputProblem(name, folder);
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, tr("提示"), problem, QMessageBox::Ok);
        return;
    }
    // Taken before createLibrary changes the settings, so a failed database creation can put back
    // the library that was active before.
    const LibrarySwitch::Snapshot previous = LibrarySwitch::take();
    ISettings *settings = Setting::instance();
    // cleanPath normalises the folder before it is stored, e.g. "/data//lib/" becomes "/data/lib".
    settings->createLibrary(QDir::cleanPath(folder), name);
    QString error;
    // The database path is read after createLibrary, so it is the new library's path.
    if (!Explorer::instance()->createDb(settings->resourceDbPath(), error)) {
        LibrarySwitch::restore(previous);
        QMessageBox::warning(this, tr("提示"), tr("创建资源库失败: %1").arg(error), QMessageBox::Ok);
        return;
    }
    accept();
}

void CreateDbWidget::onCancel()
{
    reject();
}

void CreateDbWidget::onBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("选择资源库路径"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means the folder picker was cancelled; the typed folder is kept.
    if (!folder.isEmpty())
        mFolderEdit->setText(folder);
}
