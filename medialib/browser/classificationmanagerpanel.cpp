/*
 * A row of two buttons above the classification view: one pops up a library menu (new, open,
 * recent), the other an import menu (files or folder). Menus are built fresh on each click and
 * deleted after they close. Opening a library splits its path, points the settings at it and opens
 * the database, returning to the earlier library if the open fails. Imports ask once whether
 * stored duplicates should be replaced, then add all chosen paths. The steps that create, open or
 * import return early while ImportState reports an import running.
 */
#include "medialib/browser/classificationmanagerpanel.h"

#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/createdbwidget.h"
#include "medialib/browser/importstate.h"
#include "medialib/browser/libraryswitch.h"
#include "medialib/store/explorer.h"
#include "medialib/store/icommon.h"
#include "medialib/store/setting.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ClassificationManagerPanel::ClassificationManagerPanel(QWidget *parent)
    : QWidget(parent)
    , mView(new ClassificationManagerView(this))
    , mDbButton(new QToolButton(this))
    , mFileButton(new QToolButton(this))
{
    mDbButton->setObjectName(QStringLiteral("mDbPushButton"));
    mDbButton->setText(tr("资源库"));
    mFileButton->setObjectName(QStringLiteral("mFilePushButton"));
    mFileButton->setText(tr("文件"));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(mDbButton);
    buttonRow->addWidget(mFileButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttonRow);
    layout->addWidget(mView);

    connect(mDbButton, &QToolButton::clicked, this,
            &ClassificationManagerPanel::onDbPushButtonClicked);
    connect(mFileButton, &QToolButton::clicked, this,
            &ClassificationManagerPanel::onFilePushButtonClicked);
}

QMenu *ClassificationManagerPanel::createDbMenu()
{
    // No parent: runMenu deletes the menu once exec returns, and the menu's actions and their
    // connections go with it.
    auto *menu = new QMenu;
    menu->setObjectName(QStringLiteral("ClassificationManagerPanelMenu"));
    menu->addAction(tr("新建库"), this, &ClassificationManagerPanel::onActNewDb);
    menu->addSeparator();
    menu->addAction(tr("打开"), this, &ClassificationManagerPanel::onActOpenDb);
    menu->addSeparator();
    QMenu *recent = menu->addMenu(tr("打开最近编辑的库"));
    recent->setObjectName(QStringLiteral("ClassificationManagerPanelMenu"));
    // Each recent path becomes an action whose data holds the path unchanged; only the shown text
    // is escaped, so "a&b.db" is passed as "a&&b.db".
    const QStringList paths = Setting::instance()->recentlyDbPathList();
    for (const QString &path : paths) {
        // Plain text: a path may hold "&", which would turn into a shortcut.
        QAction *action = recent->addAction(QString());
        action->setText(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(path);
        connect(action, &QAction::triggered, this, &ClassificationManagerPanel::onActRecentlyOpenDb);
        recent->addSeparator();
    }
    return menu;
}

QMenu *ClassificationManagerPanel::createFileMenu()
{
    auto *menu = new QMenu;
    menu->setObjectName(QStringLiteral("ClassificationManagerPanelMenu"));
    menu->addAction(tr("导入媒体资源"), this, &ClassificationManagerPanel::onActAddResByFilelist);
    menu->addSeparator();
    menu->addAction(tr("导入文件夹"), this, &ClassificationManagerPanel::onActAddResByFolder);
    return menu;
}

void ClassificationManagerPanel::runMenu(QMenu *menu, QToolButton *button)
{
    // Opens below the button's bottom-left corner and blocks until the menu closes; a chosen
    // action's slot runs inside exec, before the delete.
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    delete menu;
}

void ClassificationManagerPanel::onDbPushButtonClicked()
{
    if (ImportState::running())
        return;
    runMenu(createDbMenu(), mDbButton);
}

void ClassificationManagerPanel::onFilePushButtonClicked()
{
    if (ImportState::running())
        return;
    runMenu(createFileMenu(), mFileButton);
}

void ClassificationManagerPanel::onActNewDb()
{
    if (ImportState::running())
        return;
    // Runs modally, and nothing here reads its result.
    CreateDbWidget dialog;
    dialog.exec();
}

void ClassificationManagerPanel::onActOpenDb()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("打开其他资源库"), QString(),
                                                      tr("资源库文件 (*.db)"));
    // Cancel gives an empty path; a path that no longer exists is ignored without a message.
    if (!path.isEmpty() && QFile::exists(path))
        openLibrary(path);
}

void ClassificationManagerPanel::onActRecentlyOpenDb()
{
    // The path travels in the action's data, so one slot serves every recent entry. Called
    // directly, sender() is null and nothing happens.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    if (!path.isEmpty() && QFile::exists(path))
        openLibrary(path);
}

void ClassificationManagerPanel::openLibrary(const QString &path)
{
    if (ImportState::running())
        return;
    QString parentFolder;
    QString name;
    // The parent folder and name both come from the path; a path that cannot be split is reported
    // before anything is changed.
    if (!LibrarySwitch::splitLibraryDbPath(path, parentFolder, name)) {
        QMessageBox::warning(this, tr("错误"), tr("打开工程错误"), QMessageBox::Ok);
        return;
    }
    // The current library is saved before the settings move to the new one, so a failed open can
    // restore it; on success the snapshot is simply dropped.
    const LibrarySwitch::Snapshot previous = LibrarySwitch::take();
    Setting::instance()->createLibrary(parentFolder, name);
    QString error;
    if (Explorer::instance()->openDb(path, error))
        return;
    LibrarySwitch::restore(previous);
    QMessageBox::warning(this, tr("错误"), tr("打开工程错误: %1").arg(error), QMessageBox::Ok);
}

void ClassificationManagerPanel::onActAddResByFilelist()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("选择资源文件"), QString(), QString());
    if (!paths.isEmpty())
        importPaths(paths);
}

void ClassificationManagerPanel::onActAddResByFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("选择文件夹"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        importPaths(ICommon::getFileList(folder));
}

void ClassificationManagerPanel::importPaths(const QStringList &paths)
{
    if (ImportState::running())
        return;
    IExplorer *explorer = Explorer::instance();
    // These are the paths the explorer reports as already stored; when it reports none, no
    // question is asked.
    const QStringList duplicates = explorer->storedResourcePaths(paths);
    QString error;
    if (!duplicates.isEmpty()) {
        QMessageBox box(QMessageBox::Question, tr("询问"), tr("存在重复添加，是否覆盖所有?"),
                        QMessageBox::NoButton, this);
        QPushButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        // The question runs an event loop; an import may have started there.
        if (ImportState::running())
            return;
        // "是" removes the duplicates first, so they are added again below. "否", or closing the
        // box, keeps them, and the add below still gets every path.
        if (box.clickedButton() == yes)
            explorer->removeResources(duplicates, error);
    }
    explorer->addResources(paths, error);
}
