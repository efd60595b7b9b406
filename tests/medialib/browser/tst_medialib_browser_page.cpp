// The media-library page on fresh settings: the sign-in gate, creating a
// library from the page (and the inputs the dialog refuses), the library
// menu with its recent list, opening libraries (the name check and the way
// back after a failed open), the duplicate question of an import, and the
// import bar with its cancel and the actions it holds off meanwhile.

#include "browserfixture.h"

#include "app/state/decodeoperator.h"
#include "medialib/browser/classificationmanagerpanel.h"
#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/createdbwidget.h"
#include "medialib/browser/editlabel.h"
#include "medialib/browser/importresourceprogressbar.h"
#include "medialib/browser/mrmsystem.h"
#include "medialib/browser/mrmsystempanel.h"
#include "medialib/browser/propertypanel.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/setting.h"
#include "src/lumaretresources.h"
#include "tests/medialib/store/medialibmedia.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Types an absolute path into a Qt file dialog and accepts it, without
// waiting for the dialog's listing of the folder.
void typePath(QFileDialog *dialog, const QString &path)
{
    // A directory path is opened as the dialog's folder itself; a file path opens its parent
    // folder and names the file, e.g. /t/menu/chosen.png opens /t/menu and types chosen.png.
    const QFileInfo info(path);
    dialog->setDirectory(info.isDir() ? path : info.absolutePath());
    // The name edit is found by its object name; when no such child exists, only the folder is
    // set.
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(info.isDir() ? path : info.fileName());
    // done() ends the dialog as accepted at once, without going through accept() and the checks it
    // would make against the folder listing.
    static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
}

// Flattens a menu for comparison: each separator becomes "-" and every other action its text, in
// menu order.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Returns the menu of the first action that has one and whose text equals title exactly, or
// nullptr when none does.
QMenu *subMenu(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Registers the library in the settings first, so that resourceDbPath() names its database, then
// creates that database; only the creation result is returned and the error text is dropped.
bool makeLibrary(const QString &folder, const QString &name)
{
    Setting::instance()->createLibrary(folder, name);
    QString error;
    return Explorer::instance()->createDb(Setting::instance()->resourceDbPath(), error);
}

QString dbPathOf(const QString &folder, const QString &name)
{
    // Builds the database path of a library: folder /t/libs with name A gives
    // /t/libs/A.zezuvidiz/A.db.
    return QDir(folder).filePath(name + QStringLiteral(".zezuvidiz/") + name + QStringLiteral(".db"));
}

} // namespace

class TestMedialibBrowserPage : public QObject
{
    Q_OBJECT

private slots:
    // The slots run in declaration order and share state: the first test creates the page and the
    // Show library that every later test uses and returns to.
    void initTestCase();
    void signInGateAndCreateFromThePage();
    void createDialogRefuses_data();
    void createDialogRefuses();
    void failedCreateKeepsDialogAndLibrary();
    void libraryMenuAndRecentList();
    void openRefusesForeignDatabase();
    void failedOpenReturnsToPreviousLibrary();
    void fileMenu();
    void duplicateQuestion_data();
    void duplicateQuestion();
    void importFolderShowsBar();
    void importHoldsOffActionsAndCancels();
    void textsStayChineseInEnglish();

private:
    // Parent of every folder and library the tests create; it lives for the whole run.
    QTemporaryDir m_dir;
    // The page under test, made in the first test and kept until this object goes.
    std::unique_ptr<MRMSystemPanel> m_page;
    // Database path of the Show library made from the page, the library that later tests expect to
    // be current.
    QString m_showDb;
};

void TestMedialibBrowserPage::initTestCase()
{
    BrowserFixture::setApplicationNames();
    lumaretInitResources();
    QVERIFY(m_dir.isValid());
}

void TestMedialibBrowserPage::signInGateAndCreateFromThePage()
{
    DecodeOperator *state = DecodeOperator::instance();
    // Signs out before the page is built, so the page starts on the sign-in page.
    state->setLoginState(false);
    // Fresh settings name no library, which is why the page has no library frame yet.
    QVERIFY(Setting::instance()->resourceDbPath().isEmpty());
    m_page = std::make_unique<MRMSystemPanel>();
    m_page->resize(1200, 700);
    m_page->show();
    QVERIFY(m_page->loginPage()->isVisible());
    QVERIFY(!m_page->contentPage()->isVisible());
    QVERIFY(!m_page->mrmSystem());

    // The sign-in button runs the sign-in dialog modally; its result is not
    // what shows the library.
    ModalAnswerer login(ModalAnswerer::reject());
    // The answerer is built before the click so that it is ready when the modal opens during it;
    // it rejects the dialog.
    QTest::mouseClick(m_page->loginButton(), Qt::LeftButton);
    QVERIFY(login.answered());
    QCOMPARE(login.modalClass(), QStringLiteral("LuLoginDlg"));
    // A rejected sign-in leaves the gate in place.
    QVERIFY(m_page->loginPage()->isVisible());

    // The login state alone swaps the pages; the checks that follow do not wait for events.
    state->setLoginState(true);
    QVERIFY(!m_page->loginPage()->isVisible());
    QVERIFY(m_page->contentPage()->isVisible());
    QPushButton *create = m_page->createDbButton();
    QVERIFY(create);
    QCOMPARE(create->text(), QStringLiteral("创建资源库"));

    // The folder is made first because the dialog refuses a folder that does not exist, as the
    // missing-folder row shows.
    const QString folder = m_dir.filePath(QStringLiteral("show"));
    QVERIFY(QDir().mkpath(folder));
    // Any other modal that opens is closed so the click cannot hang; the create dialog is filled
    // in and confirmed.
    ModalAnswerer dialog([folder](QWidget *modal) {
        auto *widget = qobject_cast<CreateDbWidget *>(modal);
        if (!widget)
            {
            modal->close();
            return;
        }
        QCOMPARE(widget->windowTitle(), QStringLiteral("创建资源库"));
        widget->nameEdit()->setText(QStringLiteral("Show"));
        widget->folderEdit()->setText(folder);
        widget->okButton()->click();
    });
    QTest::mouseClick(create, Qt::LeftButton);
    QVERIFY(dialog.answered());
    QCOMPARE(dialog.modalClass(), QStringLiteral("CreateDbWidget"));

    // With folder .../show and name Show, this is .../show/Show.zezuvidiz/Show.db.
    m_showDb = dbPathOf(folder, QStringLiteral("Show"));
    QVERIFY(QFileInfo(m_showDb).isFile());
    // A thumbnail folder is made beside the database.
    QVERIFY(QFileInfo(QFileInfo(m_showDb).absolutePath() + QStringLiteral("/thumbnail")).isDir());
    QCOMPARE(Setting::instance()->resourceDbPath(), m_showDb);
    // The new library heads the recent list.
    QCOMPARE(Setting::instance()->recentlyDbPathList().value(0), m_showDb);
    QVERIFY(m_page->mrmSystem());
    // Once a library is open, the create button is gone.
    QVERIFY(!m_page->createDbButton());
    // Visibility is polled here, unlike the page checks before it.
    QTRY_VERIFY(m_page->mrmSystem()->isVisible());
    // A new library starts with exactly one selected folder, the all-resources one.
    const IFolderPtrList selected = FolderSelector::instance()->selectedFolders();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->type(), int(FolderTypeAll));
    QCOMPARE(m_page->mrmSystem()->windowTitle(), QStringLiteral("媒体资源管理"));
    // Folders, resources (or the bar), properties.
    QSplitter *splitter = m_page->mrmSystem()->splitter();
    // Three panes with a 4-pixel handle, and none of them may be collapsed.
    QCOMPARE(splitter->count(), 3);
    QCOMPARE(splitter->handleWidth(), 4);
    QCOMPARE(splitter->widget(0), static_cast<QWidget *>(m_page->mrmSystem()->classificationManagerPanel()));
    QVERIFY(splitter->widget(1)->isAncestorOf(m_page->mrmSystem()->resourceViewPanel()));
    QVERIFY(splitter->widget(1)->isAncestorOf(m_page->mrmSystem()->importProgressBar()));
    QCOMPARE(splitter->widget(2), static_cast<QWidget *>(m_page->mrmSystem()->propertyPanel()));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!splitter->isCollapsible(i));

    // Signing out hides the library but keeps it open; signing in shows the
    // same frame again.
    MRMSystem *frame = m_page->mrmSystem();
    // Signing out keeps the store open, so signing in again reuses the same frame rather than
    // building another.
    state->setLoginState(false);
    QVERIFY(m_page->loginPage()->isVisible());
    QVERIFY(Explorer::instance()->isDbOpen());
    state->setLoginState(true);
    QCOMPARE(m_page->mrmSystem(), frame);
    QVERIFY(frame->isVisible());
}

void TestMedialibBrowserPage::createDialogRefuses_data()
{
    // Each row pairs a name with a folder, one of them bad: the first six vary the name with a
    // valid folder, and the last three keep the name Ok and vary the folder.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // relative to the test folder, "<abs>" for itself
    QTest::newRow("empty name") << QString() << QStringLiteral("<abs>");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("<abs>");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("<abs>");
    QTest::newRow("colon") << QStringLiteral("a:b") << QStringLiteral("<abs>");
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("<abs>");
    // A hidden folder made for this name would show in the listing check at the end.
    QTest::newRow("leading dot") << QStringLiteral(".hidden") << QStringLiteral("<abs>");
    // An empty QString has no <abs> to replace, so the folder stays empty.
    QTest::newRow("empty folder") << QStringLiteral("Ok") << QString();
    // "rel" contains no <abs>, so it stays a relative path even though the target holds a rel
    // folder.
    QTest::newRow("relative folder") << QStringLiteral("Ok") << QStringLiteral("rel");
    QTest::newRow("missing folder") << QStringLiteral("Ok") << QStringLiteral("<abs>/missing");
}

void TestMedialibBrowserPage::createDialogRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    // Each row gets its own empty target, so the listing check at the end sees only what this row
    // left.
    QTemporaryDir target;
    // The rel folder is the only entry the target is expected to hold.
    QVERIFY(QDir().mkpath(target.filePath(QStringLiteral("rel"))));
    folder.replace(QStringLiteral("<abs>"), target.path());
    // The current library and the recent list are saved to show that the refusal changed neither.
    const QString before = Setting::instance()->resourceDbPath();
    const QStringList recent = Setting::instance()->recentlyDbPathList();

    CreateDbWidget dialog;
    dialog.show();
    dialog.nameEdit()->setText(name);
    dialog.folderEdit()->setText(folder);
    // The refusal comes up as a message box, answered with OK.
    ModalAnswerer warning(ModalAnswerer::clickButton(QMessageBox::Ok));
    dialog.okButton()->click();
    QVERIFY(warning.answered());
    QCOMPARE(warning.modalTitle(), QStringLiteral("提示"));
    QVERIFY(dialog.isVisible());
    // The dialog stays open and was never accepted, so the input can still be corrected.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(Setting::instance()->resourceDbPath(), before);
    QCOMPARE(Setting::instance()->recentlyDbPathList(), recent);
    // Hidden entries are listed too, so a leftover folder such as .hidden would fail the check.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("rel")});
    QVERIFY(QDir(target.filePath(QStringLiteral("rel"))).isEmpty());
}

void TestMedialibBrowserPage::failedCreateKeepsDialogAndLibrary()
{
    // The database path is taken by a folder: the store cannot make it.
    const QString folder = m_dir.filePath(QStringLiteral("bad"));
    // mkpath makes Bad.db a directory, so no database file can be created at that path.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Bad.zezuvidiz/Bad.db")));
    const QStringList recent = Setting::instance()->recentlyDbPathList();
    const IResourcePtrList before = Explorer::instance()->allResources();

    CreateDbWidget dialog;
    dialog.show();
    dialog.nameEdit()->setText(QStringLiteral("Bad"));
    dialog.folderEdit()->setText(folder);
    ModalAnswerer warning(ModalAnswerer::clickButton(QMessageBox::Ok));
    dialog.okButton()->click();
    QVERIFY(warning.answered());
    // The message must carry the prefix and, by the next check, some detail after it.
    QVERIFY2(warning.modalText().startsWith(QStringLiteral("创建资源库失败: ")),
             qPrintable(warning.modalText()));
    QVERIFY(warning.modalText().size() > QStringLiteral("创建资源库失败: ").size());
    QVERIFY(dialog.isVisible());
    // The settings and the store are back on the library of the page.
    QCOMPARE(Setting::instance()->resourceDbPath(), m_showDb);
    QCOMPARE(Setting::instance()->recentlyDbPathList(), recent);
    QVERIFY(Explorer::instance()->isDbOpen());
    QString error;
    // A folder is added and then removed to show that the reopened store takes writes; the last
    // folder the search returns is taken as the one just added.
    QVERIFY(Explorer::instance()->addFolder(QStringLiteral("probe"), 0, error));
    QVERIFY(Explorer::instance()->removeFolder(
        Explorer::instance()->searchFolders({2}, QVariant()).last()->id(), error));
    // The failed attempt lost no resources.
    QCOMPARE(Explorer::instance()->allResources().size(), before.size());
}

void TestMedialibBrowserPage::libraryMenuAndRecentList()
{
    ClassificationManagerPanel *panel = m_page->mrmSystem()->classificationManagerPanel();
    QCOMPARE(panel->dbButton()->objectName(), QStringLiteral("mDbPushButton"));
    QCOMPARE(panel->dbButton()->text(), QStringLiteral("资源库"));
    QCOMPARE(panel->fileButton()->objectName(), QStringLiteral("mFilePushButton"));
    QCOMPARE(panel->fileButton()->text(), QStringLiteral("文件"));

    // Two more libraries: A holds a folder, B is empty.
    const QString libs = m_dir.filePath(QStringLiteral("libs"));
    // makeLibrary switches the current library each time, so the folder goes into A and B ends up
    // current.
    QVERIFY(QDir().mkpath(libs));
    QVERIFY(makeLibrary(libs, QStringLiteral("A")));
    QString error;
    QVERIFY(Explorer::instance()->addFolder(QStringLiteral("only in A"), 0, error));
    QVERIFY(makeLibrary(libs, QStringLiteral("B")));
    ClassificationManagerView *view = panel->view();
    // The tree shows B, which has no folders.
    QCOMPARE(view->folderManagerItem()->childCount(), 0);

    // The caller owns the menu the panel returns.
    std::unique_ptr<QMenu> menu(panel->createDbMenu());
    QCOMPARE(menu->objectName(), QStringLiteral("ClassificationManagerPanelMenu"));
    QCOMPARE(actionTexts(menu.get()), (QStringList{QStringLiteral("新建库"), QStringLiteral("-"),
                                                   QStringLiteral("打开"), QStringLiteral("-"),
                                                   QStringLiteral("打开最近编辑的库")}));
    QMenu *recent = subMenu(menu.get(), QStringLiteral("打开最近编辑的库"));
    QVERIFY(recent);
    QCOMPARE(recent->objectName(), QStringLiteral("ClassificationManagerPanelMenu"));
    const QString a = dbPathOf(libs, QStringLiteral("A"));
    const QString b = dbPathOf(libs, QStringLiteral("B"));
    // Newest first, each entry followed by a separator: B, A, then Show.
    QCOMPARE(actionTexts(recent), (QStringList{b, QStringLiteral("-"), a, QStringLiteral("-"),
                                               m_showDb, QStringLiteral("-")}));

    // Reopening A from the list: registered first, the tree reloads A's
    // folders with nothing selected among them.
    QAction *entryA = recent->actions().at(2);
    // Index 2 is A, the second entry, because separators take the odd indexes.
    entryA->trigger();
    QCOMPARE(Setting::instance()->resourceDbPath(), a);
    // Opening A moves it to the front, ahead of B.
    QCOMPARE(Setting::instance()->recentlyDbPathList().mid(0, 2), (QStringList{a, b}));
    QCOMPARE(view->folderManagerItem()->childCount(), 1);
    auto *child = static_cast<ClassificationTreeItemFolder *>(view->folderManagerItem()->child(0));
    QCOMPARE(child->folder()->name(), QStringLiteral("only in A"));

    // A vanished entry does nothing and stays in the list.
    QVERIFY(QFile::rename(b, b + QStringLiteral(".gone")));
    std::unique_ptr<QMenu> again(panel->createDbMenu());
    QMenu *recentAgain = subMenu(again.get(), QStringLiteral("打开最近编辑的库"));
    // The list is now A, B, Show, so index 2 is B.
    QAction *entryB = recentAgain->actions().at(2);
    QCOMPARE(entryB->text(), b);
    // Opening the missing entry leaves A current and keeps B listed.
    entryB->trigger();
    QCOMPARE(Setting::instance()->resourceDbPath(), a);
    QVERIFY(Setting::instance()->recentlyDbPathList().contains(b));
    // The file is put back for the later tests that use the libs folder.
    QVERIFY(QFile::rename(b + QStringLiteral(".gone"), b));

    // A library name with a dot keeps its whole name.
    QVERIFY(makeLibrary(libs, QStringLiteral("a.b")));
    const QString dotted = dbPathOf(libs, QStringLiteral("a.b"));
    // A is opened first, so opening the dotted library is a real switch.
    panel->openLibrary(a);
    QCOMPARE(Setting::instance()->resourceDbPath(), a);
    panel->openLibrary(dotted);
    QCOMPARE(Setting::instance()->resourceDbPath(), dotted);
    // Nothing is made under the part of the name before the dot, so the name is not cut there.
    QVERIFY(!QFileInfo::exists(dbPathOf(libs, QStringLiteral("a"))));
    QVERIFY(!QFileInfo::exists(libs + QStringLiteral("/a.zezuvidiz")));

    // Back on Show, which the later tests expect.
    panel->openLibrary(m_showDb);
    QCOMPARE(Setting::instance()->resourceDbPath(), m_showDb);
}

void TestMedialibBrowserPage::openRefusesForeignDatabase()
{
    ClassificationManagerPanel *panel = m_page->mrmSystem()->classificationManagerPanel();
    // A copy of a library database that is not in a library folder of its
    // own name: refused, nothing made beside it, the current library stays.
    const QString x = m_dir.filePath(QStringLiteral("x"));
    QVERIFY(QDir().mkpath(x));
    const QString other = x + QStringLiteral("/other.db");
    // The copy is a valid database, but it lies in x and not in a folder named other.zezuvidiz.
    QVERIFY(QFile::copy(m_showDb, other));
    const QStringList recent = Setting::instance()->recentlyDbPathList();
    // The refusal comes up as a message box, answered with OK.
    ModalAnswerer warning(ModalAnswerer::clickButton(QMessageBox::Ok));
    panel->openLibrary(other);
    QVERIFY(warning.answered());
    QCOMPARE(warning.modalTitle(), QStringLiteral("错误"));
    QCOMPARE(warning.modalText(), QStringLiteral("打开工程错误"));
    QCOMPARE(Setting::instance()->resourceDbPath(), m_showDb);
    QCOMPARE(Setting::instance()->recentlyDbPathList(), recent);
    // No library folder named after the file appears in the test folder or beside the file.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("other.zezuvidiz"))));
    QVERIFY(!QFileInfo::exists(x + QStringLiteral("/other.zezuvidiz")));
}

void TestMedialibBrowserPage::failedOpenReturnsToPreviousLibrary()
{
    ClassificationManagerPanel *panel = m_page->mrmSystem()->classificationManagerPanel();
    QString error;
    const QString media = m_dir.filePath(QStringLiteral("kept/k.png"));
    // A resource stored in Show lets the checks afterwards see that Show came back with its
    // content.
    QVERIFY(BrowserFixture::writePng(media, 40, 30, Qt::red));
    QCOMPARE(BrowserFixture::add({media}).size(), 1);

    // Right folder names, but not a database.
    const QString broken = m_dir.filePath(QStringLiteral("broken/Junk.zezuvidiz/Junk.db"));
    QVERIFY(QDir().mkpath(QFileInfo(broken).absolutePath()));
    QFile junk(broken);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    const QStringList recent = Setting::instance()->recentlyDbPathList();

    ModalAnswerer warning(ModalAnswerer::clickButton(QMessageBox::Ok));
    panel->openLibrary(broken);
    QVERIFY(warning.answered());
    QCOMPARE(warning.modalTitle(), QStringLiteral("错误"));
    // Unlike the foreign case, this message has a detail after the prefix.
    QVERIFY2(warning.modalText().startsWith(QStringLiteral("打开工程错误: ")),
             qPrintable(warning.modalText()));
    QCOMPARE(Setting::instance()->resourceDbPath(), m_showDb);
    QCOMPARE(Setting::instance()->recentlyDbPathList(), recent);
    // After the failed open, the store is Show again, still holding the resource, and the grid
    // lists it.
    QVERIFY(Explorer::instance()->isDbOpen());
    QVERIFY(Explorer::instance()->resourceByPath(media));
    ResourceView *grid = m_page->mrmSystem()->resourceViewPanel()->resourceView();
    QVERIFY(BrowserFixture::gridNames(grid).contains(QStringLiteral("k.png")));
}

void TestMedialibBrowserPage::fileMenu()
{
    ClassificationManagerPanel *panel = m_page->mrmSystem()->classificationManagerPanel();
    std::unique_ptr<QMenu> menu(panel->createFileMenu());
    QCOMPARE(menu->objectName(), QStringLiteral("ClassificationManagerPanelMenu"));
    // Two import entries with a separator between them.
    QCOMPARE(actionTexts(menu.get()), (QStringList{QStringLiteral("导入媒体资源"),
                                                   QStringLiteral("-"),
                                                   QStringLiteral("导入文件夹")}));

    // "导入媒体资源" through the file dialog.
    const QString path = m_dir.filePath(QStringLiteral("menu/chosen.png"));
    QVERIFY(BrowserFixture::writePng(path, 20, 20, Qt::blue));
    // Other modals are closed so the trigger cannot hang; the file dialog gets the path typed in.
    ModalAnswerer chooser([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            {
            modal->close();
            return;
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("选择资源文件"));
        typePath(dialog, path);
    });
    // The first action imports chosen files, so the picked file ends up stored.
    menu->actions().at(0)->trigger();
    QVERIFY(chooser.answered());
    QVERIFY(Explorer::instance()->resourceByPath(path));
}

void TestMedialibBrowserPage::duplicateQuestion_data()
{
    // Each row gives the text of the button to click and whether the stored resource should be
    // replaced.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("no") << QStringLiteral("否") << false;
    QTest::newRow("yes") << QStringLiteral("是") << true;
}

void TestMedialibBrowserPage::duplicateQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    ClassificationManagerPanel *panel = m_page->mrmSystem()->classificationManagerPanel();
    IExplorer *explorer = Explorer::instance();
    QString error;
    // The row's data tag names the folder, dup_no or dup_yes, so the rows do not share files.
    const QString folder = m_dir.filePath(QStringLiteral("dup_") + QString::fromLatin1(QTest::currentDataTag()));
    const QStringList paths{folder + QStringLiteral("/one.png"), folder + QStringLiteral("/two.png"),
                            folder + QStringLiteral("/three.png")};
    for (const QString &path : paths)
        QVERIFY(BrowserFixture::writePng(path, 24, 24, Qt::green));
    // Only the first file is stored beforehand, then placed in a folder and labelled, so replacing
    // it can be told apart from keeping it.
    QCOMPARE(BrowserFixture::add({paths.at(0)}).size(), 1);
    const IResourcePtr stored = explorer->resourceByPath(paths.at(0));
    const IFolderPtr classified = explorer->addFolder(QStringLiteral("dup"), 0, error);
    QVERIFY(explorer->addResourcesToFolder({paths.at(0)}, classified->id(), error));
    QVERIFY(explorer->addLabel(QStringLiteral("keep"), error));
    explorer->addResourceLabel(paths.at(0), QStringLiteral("keep"), error);

    // Clicks the button whose text is the row's answer.
    ModalAnswerer question(ModalAnswerer::clickText(answer));
    // One of the three paths is already stored, which raises the question.
    panel->importPaths(paths);
    QVERIFY(question.answered());
    QCOMPARE(question.modalTitle(), QStringLiteral("询问"));
    QCOMPARE(question.modalText(), QStringLiteral("存在重复添加，是否覆盖所有?"));
    // Either answer imports the two new files and leaves the first path stored.
    for (const QString &path : paths)
        QVERIFY(explorer->resourceByPath(path));
    const IResourcePtr after = explorer->resourceByPath(paths.at(0));
    // A replaced resource gets a new id and loses its label and folder membership; a kept one
    // keeps all three.
    QCOMPARE(after->id() != stored->id(), replaced);
    QCOMPARE(explorer->searchLabels({2}, paths.at(0)).size(), replaced ? 0 : 1);
    QCOMPARE(explorer->searchResources(classified, {5}, QString(), 0).size(), replaced ? 0 : 1);
    // Replacing changes only the store; the file on disk remains.
    QVERIFY(QFileInfo::exists(paths.at(0)));

    // No stored path among them: no question.
    const QString fresh = folder + QStringLiteral("/fresh.png");
    QVERIFY(BrowserFixture::writePng(fresh, 24, 24, Qt::green));
    // This answerer must stay unused; the wait below gives any question time to appear.
    ModalAnswerer none(ModalAnswerer::reject(), 300);
    panel->importPaths({fresh});
    QTest::qWait(350);
    QVERIFY(!none.answered());
    QVERIFY(explorer->resourceByPath(fresh));
}

void TestMedialibBrowserPage::importFolderShowsBar()
{
    MRMSystem *frame = m_page->mrmSystem();
    ClassificationManagerPanel *panel = frame->classificationManagerPanel();
    ImportResourceProgressBar *bar = frame->importProgressBar();
    ResourceViewPanel *resources = frame->resourceViewPanel();
    // %v and %m are QProgressBar's value and maximum, so the bar reads, for example, (2/5).
    QCOMPARE(bar->progressBar()->format(), QStringLiteral("正在导入文件 (%v/%m)"));
    QVERIFY(!bar->isVisible());

    const QString folder = m_dir.filePath(QStringLiteral("import"));
    // Five files: three PNGs (one in a subfolder), a generated video and a text file.
    QVERIFY(BrowserFixture::writePng(folder + QStringLiteral("/wide.png"), 1920, 1080, Qt::darkCyan));
    QVERIFY(BrowserFixture::writePng(folder + QStringLiteral("/small.png"), 100, 50, Qt::yellow));
    QVERIFY(BrowserFixture::writePng(folder + QStringLiteral("/sub/deep.png"), 64, 64, Qt::magenta));
    const QString clip = folder + QStringLiteral("/clip.mp4");
    const QString made = MedialibMedia::writeVideo(clip, 160, 90, 1.0, MedialibMedia::paintDetailed);
    // writeVideo returns an error text, which is empty on success.
    QVERIFY2(made.isEmpty(), qPrintable(made));
    QFile text(folder + QStringLiteral("/notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not media");
    text.close();

    // Filled on each resourceAdding signal to capture the bar and the resource panel in the middle
    // of the import.
    QList<int> values;
    QList<bool> barShown;
    QList<bool> panelShown;
    qulonglong maximum = 0;
    IExplorer *explorer = Explorer::instance();
    // The begin signal carries the number of files found, kept to check the bar's maximum.
    auto begin = connect(explorer, &IExplorer::resourceAddBegin, this,
                         [&](qulonglong n) { maximum = n; });
    auto adding = connect(explorer, &IExplorer::resourceAdding, this, [&](qulonglong) {
        values.append(bar->progressBar()->value());
        barShown.append(bar->isVisible());
        panelShown.append(resources->isVisible());
    });
    ModalAnswerer chooser([folder](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            {
            modal->close();
            return;
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("选择文件夹"));
        typePath(dialog, folder);
    });
    // A cancel asked for while no import runs does not stop the next one.
    explorer->cancelAddResources();
    // The import runs within this call: all the signals have arrived by the time the connections
    // are cut.
    panel->onActAddResByFolder();
    disconnect(begin);
    disconnect(adding);
    QVERIFY(chooser.answered());

    // Five files below the folder, four of them media: the bar went up to
    // the stored count, which stays below the maximum, and is hidden now.
    QCOMPARE(maximum, qulonglong(5));
    QCOMPARE(values.size(), 4);
    QCOMPARE(barShown, (QList<bool>{true, true, true, true}));
    // The bar shows in place of the resource panel while the import runs, and the panel comes back
    // afterwards.
    QCOMPARE(panelShown, (QList<bool>{false, false, false, false}));
    QCOMPARE(values, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(bar->progressBar()->value(), 4);
    QCOMPARE(bar->progressBar()->maximum(), 5);
    QVERIFY(!bar->isVisible());
    QVERIFY(resources->isVisible());
    // Every media file, the nested one too, is stored with a thumbnail, and the text file is not
    // stored.
    for (const QString &name : {QStringLiteral("wide.png"), QStringLiteral("small.png"),
                                QStringLiteral("sub/deep.png"), QStringLiteral("clip.mp4")}) {
        const IResourcePtr resource = explorer->resourceByPath(folder + QLatin1Char('/') + name);
        QVERIFY2(resource, qPrintable(name));
        QVERIFY2(!resource->thumbnail().isNull(), qPrintable(name));
    }
    QVERIFY(!explorer->resourceByPath(folder + QStringLiteral("/notes.txt")));
    ClassificationManagerView *view = panel->view();
    // The all-items count label must match what the grid lists; it is polled because it may update
    // later.
    QTRY_COMPARE(view->allItem()->itemWidget()->countLabel()->text(),
                 QString::number(BrowserFixture::gridNames(resources->resourceView()).size()));
}

void TestMedialibBrowserPage::importHoldsOffActionsAndCancels()
{
    MRMSystem *frame = m_page->mrmSystem();
    ClassificationManagerPanel *panel = frame->classificationManagerPanel();
    ImportResourceProgressBar *bar = frame->importProgressBar();
    IExplorer *explorer = Explorer::instance();
    const QString folder = m_dir.filePath(QStringLiteral("cancel"));
    QStringList paths;
    // Eight files, so a cancel at the third leaves some of them unimported.
    for (int i = 0; i < 8; ++i) {
        paths.append(folder + QStringLiteral("/p%1.png").arg(i));
        QVERIFY(BrowserFixture::writePng(paths.last(), 30, 30, Qt::gray));
    }
    // A file outside the folder, which the held-off import would add.
    const QString nested = m_dir.filePath(QStringLiteral("cancel_nested.png"));
    QVERIFY(BrowserFixture::writePng(nested, 30, 30, Qt::gray));
    const QString libs = m_dir.filePath(QStringLiteral("libs"));
    // Library A from the library menu test, the target of the held-off open.
    const QString a = dbPathOf(libs, QStringLiteral("A"));

    int begins = 0;
    // Folder count before the import, to show that the add button made no folder.
    int folderCount = explorer->searchFolders({2}, QVariant()).size();
    auto begin = connect(explorer, &IExplorer::resourceAddBegin, this, [&](qulonglong) { ++begins; });
    auto adding = connect(explorer, &IExplorer::resourceAdding, this, [&](qulonglong n) {
        // At the first file, every held-off path is tried while the import runs, both as direct
        // calls and as clicks.
        if (n == 1) {
            // Everything that would open, create, import or delete waits
            // for the import: called directly and through the input.
            panel->importPaths({nested});
            panel->openLibrary(a);
            frame->onAddResourceByFile();
            QTest::mouseClick(panel->dbButton(), Qt::LeftButton);
            QTest::mouseClick(panel->view()->folderManagerItem()->headerWidget()->addButton(),
                              Qt::LeftButton);
        } else if (n == 3) {
            // At the third file, the bar's cancel is clicked.
            QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        }
    });
    panel->importPaths(paths);
    disconnect(begin);
    disconnect(adding);

    // Only one import began, so the nested import never started.
    QCOMPARE(begins, 1);
    QVERIFY(!explorer->resourceByPath(nested));
    // The open of A and the folder add were held off as well.
    QCOMPARE(Setting::instance()->resourceDbPath(), m_showDb);
    QCOMPARE(explorer->searchFolders({2}, QVariant()).size(), folderCount);
    // Cancelled after the third file: those stay, complete with thumbnails.
    int stored = 0;
    for (const QString &path : paths) {
        if (const IResourcePtr resource = explorer->resourceByPath(path)) {
            ++stored;
            QVERIFY(!resource->thumbnail().isNull());
        }
    }
    // The cancel at the third file lets that file finish, so three are stored, each with a
    // thumbnail.
    QCOMPARE(stored, 3);
    QVERIFY(!bar->isVisible());

    // Afterwards everything works again, and the bar's cancel is ready.
    QVERIFY(bar->cancelButton()->isEnabled() || !bar->isVisible());
    // A new import after the cancel runs and stores the file.
    panel->importPaths({nested});
    QVERIFY(explorer->resourceByPath(nested));
    QVERIFY(bar->cancelButton()->isEnabled());
}

void TestMedialibBrowserPage::textsStayChineseInEnglish()
{
    // The English catalogue lists the page's texts untranslated.
    QTranslator english;
    // Loaded from the application's resources, registered in initTestCase.
    QVERIFY(english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
    // Installed before the widgets are built, so they set their texts while it is active; removing
    // it afterwards does not change texts already set.
    QCoreApplication::installTranslator(&english);
    CreateDbWidget dialog;
    ImportResourceProgressBar bar(nullptr);
    ClassificationManagerPanel panel;
    std::unique_ptr<QMenu> menu(panel.createDbMenu());
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("创建资源库"));
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("确定"));
    QCOMPARE(bar.progressBar()->format(), QStringLiteral("正在导入文件 (%v/%m)"));
    QCOMPARE(panel.dbButton()->text(), QStringLiteral("资源库"));
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("新建库"));
    // The all item's name is checked as well.
    QCOMPARE(panel.view()->allItem()->itemWidget()->nameLabel()->text(), QStringLiteral("所有"));
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserPage)
#include "tst_medialib_browser_page.moc"
