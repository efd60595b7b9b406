// The folder tree on a generated library: the fixed items, counts that follow
// the store, folders added, renamed (menu and in place) and deleted, resource
// drops on folders and the dustbin with the drop target cleared when the drag
// leaves it, and emptying and restoring the dustbin.

#include "browserfixture.h"

#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/editlabel.h"
#include "medialib/browser/resourcedragdata.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "src/lumaretresources.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A null menu gives an empty list, so comparing it with the expected labels fails cleanly.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    if (menu) {
        for (QAction *action : menu->actions())
            texts.append(action->text());
    }
    return texts;
}

} // namespace

// Every slot shares one view and one library, and QtTest runs the slots in declaration order, so
// state carries over. m_paths is filled by countsFollowTheStore, and the first user folder made
// there is reused, renamed and emptied by the later tests.
class TestMedialibBrowserTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fixedItemsOfAnEmptyLibrary();
    void countsFollowTheStore();
    void dropOnFolderAndDustbin();
    void dropTargetClearedWhenTheDragMovesOn_data();
    void dropTargetClearedWhenTheDragMovesOn();
    void dustbinShownIsNoTarget();
    void itemMenus();
    void renameFromTheMenu();
    void renameInPlace();
    void deleteKey();
    void emptyDustbinAsks_data();
    void emptyDustbinAsks();
    void restoreDustbin();

private:
    QString count(ClassificationTreeItemFolder *item) const;
    ClassificationTreeItemFolder *addUserFolder();
    void dragMove(ClassificationTreeItemFolder *item, const QStringList &paths);
    void dragMoveTo(QTreeWidgetItem *item, const QStringList &paths);
    void drop(QTreeWidgetItem *item, const QStringList &paths);
    QPoint centreOf(QTreeWidgetItem *item) const;

    QTemporaryDir m_dir;
    std::unique_ptr<ClassificationManagerView> m_view;
    QStringList m_paths;
    // Owns the mime data of the latest synthetic drag or drop. It stays alive after the helper
    // returns, until the next drag replaces it.
    std::unique_ptr<QMimeData> m_mime;
};

// The view is shown and exposed so visualItemRect gives real geometry for the synthetic drag
// events.
void TestMedialibBrowserTree::initTestCase()
{
    BrowserFixture::setApplicationNames();
    lumaretInitResources();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    m_view = std::make_unique<ClassificationManagerView>();
    m_view->resize(320, 500);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// Runs before each test. It puts the current item back on 所有, since several checks, such as the
// dustbin not being a target while shown, depend on which item is current.
void TestMedialibBrowserTree::init()
{
    m_view->tree()->setCurrentItem(m_view->allItem());
    QCoreApplication::processEvents();
}

// processEvents delivers the queued store change, then the call waits up to 5000 ms for the
// recount to end. On timeout it returns a sentence that matches no expected count, so the
// comparison fails with a readable message. An item with no resources shows empty text, which the
// tests compare with QString().
QString TestMedialibBrowserTree::count(ClassificationTreeItemFolder *item) const
{
    // Counts are redone after the change, one item per event-loop turn.
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor([this] { return !m_view->isRecounting(); }, 5000))
        return QStringLiteral("(the recount did not end)");
    return item->itemWidget()->countLabel()->text();
}

// Clicks the header's add button and requires exactly one new child, otherwise it returns null.
// The new item is read at the old count: with one folder, before is 1 and the new one is child(1).
// The item is expanded so its children have visual rectangles for drops.
ClassificationTreeItemFolder *TestMedialibBrowserTree::addUserFolder()
{
    ClassificationTreeItemFolderManager *folders = m_view->folderManagerItem();
    const int before = folders->childCount();
    QTest::mouseClick(folders->headerWidget()->addButton(), Qt::LeftButton);
    if (folders->childCount() != before + 1)
        return nullptr;
    folders->setExpanded(true);
    return static_cast<ClassificationTreeItemFolder *>(folders->child(before));
}

// The centre is in viewport coordinates, which is why the drag events are sent to the viewport.
QPoint TestMedialibBrowserTree::centreOf(QTreeWidgetItem *item) const
{
    return m_view->tree()->visualItemRect(item).center();
}

// Sends an enter and then a move at the same point, as a real drag would. The tests read the drop
// target after these two events.
void TestMedialibBrowserTree::dragMoveTo(QTreeWidgetItem *item, const QStringList &paths)
{
    m_mime.reset(ResourceDragData::createMimeData(paths));
    QWidget *viewport = m_view->tree()->viewport();
    QDragEnterEvent enter(centreOf(item), Qt::CopyAction, m_mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(centreOf(item), Qt::CopyAction, m_mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

void TestMedialibBrowserTree::dragMove(ClassificationTreeItemFolder *item, const QStringList &paths)
{
    dragMoveTo(item, paths);
}

// processEvents runs after the drop so that queued store work lands before the counts are read.
void TestMedialibBrowserTree::drop(QTreeWidgetItem *item, const QStringList &paths)
{
    m_mime.reset(ResourceDragData::createMimeData(paths));
    QDropEvent event(centreOf(item), Qt::CopyAction, m_mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->tree()->viewport(), &event);
    QCoreApplication::processEvents();
}

void TestMedialibBrowserTree::fixedItemsOfAnEmptyLibrary()
{
    struct Expected
    {
        ClassificationTreeItemFolder *item;
        const char *name;
        int type;
        const char *icon;
    } const expected[] = {{m_view->allItem(), "所有", FolderTypeAll, "all"},
                          {m_view->unclassifiedItem(), "未分类", FolderTypeUnclassified, "unclassified"},
                          {m_view->dustbinItem(), "垃圾箱", FolderTypeDustbin, "trash"}};
    QTreeWidget *tree = m_view->tree();
    // The three fixed items must be the first top-level items, in this order, and none of them
    // shows a count on an empty library.
    for (int i = 0; i < 3; ++i) {
        const Expected &e = expected[i];
        QCOMPARE(tree->topLevelItem(i), static_cast<QTreeWidgetItem *>(e.item));
        ClassificationWidgetFolder *widget = e.item->itemWidget();
        QCOMPARE(widget->objectName(), QStringLiteral("itemWidget"));
        QCOMPARE(widget->nameLabel()->text(), QString::fromUtf8(e.name));
        QCOMPARE(e.item->folder()->type(), e.type);
        QCOMPARE(widget->iconLabel()->property("iconType").toString(), QLatin1String(e.icon));
        QCOMPARE(count(e.item), QString());
    }
    // The fourth item is the folder manager. It cannot be selected and starts collapsed with no
    // children.
    QTreeWidgetItem *folders = tree->topLevelItem(3);
    QCOMPARE(folders, static_cast<QTreeWidgetItem *>(m_view->folderManagerItem()));
    QVERIFY(!(folders->flags() & Qt::ItemIsSelectable));
    QVERIFY(!folders->isExpanded());
    QCOMPARE(folders->childCount(), 0);
    QVERIFY(tree->isHeaderHidden());
    // Because init made 所有 current, the selector reports exactly that one folder.
    const IFolderPtrList selected = FolderSelector::instance()->selectedFolders();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->id(), m_view->allItem()->folder()->id());
}

void TestMedialibBrowserTree::countsFollowTheStore()
{
    const QString media = m_dir.filePath(QStringLiteral("media/"));
    for (int i = 0; i < 4; ++i) {
        m_paths.append(media + QStringLiteral("r%1.png").arg(i));
        QVERIFY(BrowserFixture::writePng(m_paths.last(), 20, 20, Qt::cyan));
    }
    // Traced counts: after adding four, 所有 shows 4 and 未分类 shows 4. Putting r0 and r1 in the first
    // folder leaves 未分类 at 2. Sending r3 to the dustbin drops 所有 to 3 and 未分类 to 1, with the
    // dustbin at 1.
    QCOMPARE(BrowserFixture::add(m_paths).size(), 4);
    QCOMPARE(count(m_view->allItem()), QStringLiteral("4"));
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("4"));
    QCOMPARE(count(m_view->dustbinItem()), QString());

    ClassificationTreeItemFolder *first = addUserFolder();
    QVERIFY(first);
    ClassificationTreeItemFolder *second = addUserFolder();
    QVERIFY(second);
    // Both new folders get the same default name, yet their ids differ, so names may repeat.
    QCOMPARE(first->itemWidget()->nameLabel()->text(), QStringLiteral("文件夹"));
    QCOMPARE(second->itemWidget()->nameLabel()->text(), QStringLiteral("文件夹"));
    QCOMPARE(first->itemWidget()->iconLabel()->property("iconType").toString(), QStringLiteral("common"));
    QVERIFY(first->folder()->id() != second->folder()->id());

    QString error;
    IExplorer *explorer = Explorer::instance();
    QVERIFY(explorer->addResourcesToFolder(m_paths.mid(0, 2), first->folder()->id(), error));
    QCOMPARE(count(first), QStringLiteral("2"));
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("2"));
    QVERIFY(explorer->moveResourcesToDustbin({m_paths.at(3)}, error));
    QCOMPARE(count(m_view->allItem()), QStringLiteral("3"));
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("1"));
    QCOMPARE(count(m_view->dustbinItem()), QStringLiteral("1"));
    QVERIFY(explorer->restoreResourcesFromDustbin({m_paths.at(3)}, error));
    QVERIFY(explorer->removeResourcesFromFolder(m_paths.mid(0, 2), first->folder()->id(), error));
    QCOMPARE(count(first), QString());
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("4"));

    // Deleting a folder gives its resources back to "未分类".
    QVERIFY(explorer->addResourcesToFolder(m_paths.mid(0, 1), second->folder()->id(), error));
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("3"));
    QVERIFY(explorer->removeFolder(second->folder()->id(), error));
    QCOMPARE(m_view->folderManagerItem()->childCount(), 1);
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("4"));
}

void TestMedialibBrowserTree::dropOnFolderAndDustbin()
{
    // The first child is the folder made in countsFollowTheStore; the second one was deleted
    // there.
    auto *folder = static_cast<ClassificationTreeItemFolder *>(m_view->folderManagerItem()->child(0));
    QVERIFY(folder);
    dragMove(folder, m_paths.mid(0, 2));
    QCOMPARE(m_view->tree()->dropTarget(), folder);
    QVERIFY(folder->isDrop());
    // The drop state is also exposed as the string property isDrop, "true" while hovered and
    // "false" afterwards.
    QCOMPARE(folder->itemWidget()->property("isDrop").toString(), QStringLiteral("true"));
    drop(folder, m_paths.mid(0, 2));
    QVERIFY(!m_view->tree()->dropTarget());
    QCOMPARE(folder->itemWidget()->property("isDrop").toString(), QStringLiteral("false"));
    QCOMPARE(count(folder), QStringLiteral("2"));
    QCOMPARE(count(m_view->unclassifiedItem()), QStringLiteral("2"));

    // Selecting the folder lists them.
    m_view->tree()->setCurrentItem(folder);
    const IFolderPtrList selected = FolderSelector::instance()->selectedFolders();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->id(), folder->folder()->id());
    m_view->tree()->setCurrentItem(m_view->allItem());

    // After r2 goes to the dustbin, 所有 drops from 4 to 3. r2 is restored afterwards so later tests
    // start with four visible resources.
    dragMove(m_view->dustbinItem(), {m_paths.at(2)});
    QCOMPARE(m_view->tree()->dropTarget(), m_view->dustbinItem());
    drop(m_view->dustbinItem(), {m_paths.at(2)});
    QCOMPARE(count(m_view->dustbinItem()), QStringLiteral("1"));
    QCOMPARE(count(m_view->allItem()), QStringLiteral("3"));
    QString error;
    QVERIFY(Explorer::instance()->restoreResourcesFromDustbin({m_paths.at(2)}, error));

    // A drop from another program carries no resource data: nothing moves.
    dragMove(folder, {});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(m_paths.at(3))});
    QDropEvent event(centreOf(folder), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->tree()->viewport(), &event);
    QCOMPARE(count(folder), QStringLiteral("2"));
}

void TestMedialibBrowserTree::dropTargetClearedWhenTheDragMovesOn_data()
{
    QTest::addColumn<int>("via"); // 0 over "所有", 1 over the folders item, 2 leaving the tree
    QTest::newRow("over all") << 0;
    QTest::newRow("over folders item") << 1;
    QTest::newRow("left the tree") << 2;
}

// Each row first marks the dustbin as the target, then moves the drag on: over 所有, over the
// folders item, or out of the tree. The dustbin must lose its mark, and a later drop on 所有 must
// put nothing in the dustbin, checked both by count and in the store.
void TestMedialibBrowserTree::dropTargetClearedWhenTheDragMovesOn()
{
    QFETCH(int, via);
    const QString path = m_paths.at(3);
    dragMove(m_view->dustbinItem(), {path});
    QVERIFY(m_view->dustbinItem()->isDrop());
    if (via == 0) {
        dragMoveTo(m_view->allItem(), {path});
    } else if (via == 1) {
        dragMoveTo(m_view->folderManagerItem(), {path});
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_view->tree()->viewport(), &leave);
    }
    QVERIFY(!m_view->tree()->dropTarget());
    QVERIFY(!m_view->dustbinItem()->isDrop());
    QCOMPARE(m_view->dustbinItem()->itemWidget()->property("isDrop").toString(),
             QStringLiteral("false"));
    drop(m_view->allItem(), {path});
    QCOMPARE(count(m_view->dustbinItem()), QString());
    QVERIFY(Explorer::instance()->searchResourcesByType(BrowserFixture::dustbinFolder(), 5,
                                                        QString(), 0)
                .isEmpty());
}

// With the dustbin as the current item, hovering it sets no target, and a drop leaves its count at
// 1 (only r3). r3 is restored afterwards.
void TestMedialibBrowserTree::dustbinShownIsNoTarget()
{
    QString error;
    QVERIFY(Explorer::instance()->moveResourcesToDustbin({m_paths.at(3)}, error));
    m_view->tree()->setCurrentItem(m_view->dustbinItem());
    dragMove(m_view->dustbinItem(), {m_paths.at(2)});
    QVERIFY(!m_view->tree()->dropTarget());
    drop(m_view->dustbinItem(), {m_paths.at(2)});
    QCOMPARE(count(m_view->dustbinItem()), QStringLiteral("1"));
    QVERIFY(Explorer::instance()->restoreResourcesFromDustbin({m_paths.at(3)}, error));
}

// The caller owns each menu. Later tests trigger actions by index, so the order matters: index 0
// is rename for a folder, and index 1 is restore for the dustbin. The fixed items and the folders
// item get no menu.
void TestMedialibBrowserTree::itemMenus()
{
    auto *folder = static_cast<ClassificationTreeItemFolder *>(m_view->folderManagerItem()->child(0));
    std::unique_ptr<QMenu> user(m_view->createItemMenu(folder));
    QCOMPARE(actionTexts(user.get()), (QStringList{QStringLiteral("重命名"), QStringLiteral("删除")}));
    std::unique_ptr<QMenu> dustbin(m_view->createItemMenu(m_view->dustbinItem()));
    QCOMPARE(actionTexts(dustbin.get()), (QStringList{QStringLiteral("清空"), QStringLiteral("还原")}));
    QVERIFY(!m_view->createItemMenu(m_view->allItem()));
    QVERIFY(!m_view->createItemMenu(m_view->unclassifiedItem()));
    QVERIFY(!m_view->createItemMenu(m_view->folderManagerItem()));
}

void TestMedialibBrowserTree::renameFromTheMenu()
{
    auto *folder = static_cast<ClassificationTreeItemFolder *>(m_view->folderManagerItem()->child(0));
    m_view->tree()->setCurrentItem(folder);
    // Any modal other than the input dialog is closed so the run does not block. The dialog must
    // open empty, not prefilled with the current name.
    ModalAnswerer answer([](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog)
            {
            modal->close();
            return;
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("修改名称"));
        QCOMPARE(dialog->labelText(), QStringLiteral("名称"));
        QCOMPARE(dialog->okButtonText(), QStringLiteral("确定"));
        QCOMPARE(dialog->textValue(), QString());
        dialog->setTextValue(QStringLiteral("演出素材"));
        static_cast<QDialog *>(dialog)->accept();
    });
    std::unique_ptr<QMenu> menu(m_view->createItemMenu(folder));
    menu->actions().at(0)->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(folder->itemWidget()->nameLabel()->text(), QStringLiteral("演出素材"));
    QCOMPARE(Explorer::instance()->folderById(folder->folder()->id())->name(),
             QStringLiteral("演出素材"));

    // Cancelled: nothing changes.
    ModalAnswerer cancel(ModalAnswerer::reject());
    m_view->onActFolderRename();
    QVERIFY(cancel.answered());
    QCOMPARE(Explorer::instance()->folderById(folder->folder()->id())->name(),
             QStringLiteral("演出素材"));
}

void TestMedialibBrowserTree::renameInPlace()
{
    auto *folder = static_cast<ClassificationTreeItemFolder *>(m_view->folderManagerItem()->child(0));
    EditLabel *label = folder->itemWidget()->nameLabel();
    QSignalSpy renamed(Explorer::instance(), &IExplorer::folderNameChanged);

    // Unchanged text: nothing reaches the store.
    QTest::mouseDClick(label, Qt::LeftButton);
    QLineEdit *edit = label->lineEdit();
    QVERIFY(edit);
    QCOMPARE(edit->objectName(), QStringLiteral("lineEdit"));
    QCOMPARE(edit->maxLength(), 24);
    QCOMPARE(edit->text(), QStringLiteral("演出素材"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!label->lineEdit());
    QCOMPARE(renamed.count(), 0);

    QTest::mouseDClick(label, Qt::LeftButton);
    edit = label->lineEdit();
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Live"));
    QTest::keyClick(edit, Qt::Key_Escape); // does not cancel
    QCOMPARE(label->lineEdit(), edit);
    // Enter commits the new text: exactly one signal, and the label and the store both read Live.
    QTest::keyClick(edit, Qt::Key_Enter);
    QVERIFY(!label->lineEdit());
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(label->text(), QStringLiteral("Live"));
    QCOMPARE(Explorer::instance()->folderById(folder->folder()->id())->name(), QStringLiteral("Live"));
}

void TestMedialibBrowserTree::deleteKey()
{
    QString error;
    // The folder is added through the store only; the tree must still create an item for it.
    const IFolderPtr extra = Explorer::instance()->addFolder(QStringLiteral("extra"), 0, error);
    QVERIFY(extra);
    const int before = m_view->folderManagerItem()->childCount();

    // "所有" selected: nothing goes.
    m_view->tree()->setCurrentItem(m_view->allItem());
    QTest::keyClick(m_view->tree(), Qt::Key_Delete);
    QCOMPARE(m_view->folderManagerItem()->childCount(), before);

    ClassificationTreeItemFolder *item = m_view->folderManagerItem()->folderItem(extra->id());
    QVERIFY(item);
    m_view->tree()->setCurrentItem(item);
    // Shift+Delete on the folder's item removes it from the tree and the store. For a folder that
    // no longer exists, folderById gives an object with an empty id, and the selection must not
    // keep the removed folder.
    QTest::keyClick(m_view->tree(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(m_view->folderManagerItem()->childCount(), before - 1);
    QVERIFY(!m_view->folderManagerItem()->folderItem(extra->id()));
    QVERIFY(Explorer::instance()->folderById(extra->id())->id().isEmpty());
    QVERIFY(FolderSelector::instance()->selectedFolders().isEmpty()
            || FolderSelector::instance()->selectedFolders().first()->id() != extra->id());
}

void TestMedialibBrowserTree::emptyDustbinAsks_data()
{
    // The rows run in order, cancel and then ok. The cancel row restores the resource; the ok row
    // deletes it from the library.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("cancel") << QStringLiteral("取消") << false;
    QTest::newRow("ok") << QStringLiteral("确定") << true;
}

void TestMedialibBrowserTree::emptyDustbinAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    QString error;
    const QString path = m_paths.at(3);
    // Adds the resource back if an earlier row deleted it, so each row starts from the same state.
    if (!Explorer::instance()->resourceByPath(path))
        QCOMPARE(BrowserFixture::add({path}).size(), 1);
    QVERIFY(Explorer::instance()->moveResourcesToDustbin({path}, error));
    QCOMPARE(count(m_view->dustbinItem()), QStringLiteral("1"));

    ModalAnswerer question(ModalAnswerer::clickText(answer));
    m_view->onActTrashFolderClear();
    QVERIFY(question.answered());
    QCOMPARE(question.modalTitle(), QStringLiteral("询问"));
    QCOMPARE(question.modalText(), QStringLiteral("是否永久删除资源"));
    QCOMPARE(!Explorer::instance()->resourceByPath(path), removed);
    QCOMPARE(count(m_view->dustbinItem()), removed ? QString() : QStringLiteral("1"));
    // Emptying the dustbin removes the resource from the library, but the file stays on disk.
    QVERIFY(QFileInfo::exists(path));
    if (!removed)
        QVERIFY(Explorer::instance()->restoreResourcesFromDustbin({path}, error));
}

void TestMedialibBrowserTree::restoreDustbin()
{
    QString error;
    // r3 was deleted for good by the ok row, so only r0 and r1 are in the dustbin. Restoring them
    // puts them back in their folder, which shows 2 again.
    QVERIFY(Explorer::instance()->moveResourcesToDustbin(m_paths.mid(0, 2), error));
    QCOMPARE(count(m_view->dustbinItem()), QStringLiteral("2"));
    std::unique_ptr<QMenu> menu(m_view->createItemMenu(m_view->dustbinItem()));
    menu->actions().at(1)->trigger();
    QCOMPARE(count(m_view->dustbinItem()), QString());
    auto *folder = static_cast<ClassificationTreeItemFolder *>(m_view->folderManagerItem()->child(0));
    QCOMPARE(count(folder), QStringLiteral("2"));
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserTree)
#include "tst_medialib_browser_tree.moc"
