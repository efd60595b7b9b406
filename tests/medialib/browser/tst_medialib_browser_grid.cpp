// The resource grid on a generated library: tile geometry and painting, the
// drag and clipboard bytes, the menus by folder type, the Delete keys, the
// drop import with its duplicate question, renaming, opening, and the lazy
// thumbnails.

#include "browserfixture.h"

#include "medialib/browser/resourcedragdata.h"
#include "medialib/browser/resourceitemstyledelegate.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewitem.h"
#include "medialib/store/explorer.h"
#include "medialib/store/medialibtypes.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testmain.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QDropEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Receives the URLs the grid hands to the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every URL the grid opens, in order; init() clears it before each test.
    QList<QUrl> urls;
public slots:
    // The slot is named open because initTestCase registers it under that name as the handler for
    // the file scheme.
    void open(const QUrl &url) { urls.append(url); }
};

class TestMedialibBrowserGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void fitSize_data();
    void fitSize();
    void tileSizes_data();
    void tileSizes();
    void paintsSelectionAndCentredImage();
    void dragBytes();
    void dragDecodingIsBounded_data();
    void dragDecodingIsBounded();
    void selectionDragAndClipboard();
    void menusByFolderType_data();
    void menusByFolderType();
    void deleteKeys();
    void dropImportAndDuplicateQuestion();
    void renameAllSelected();
    void opensWithUrlsOfTheFile();
    void thumbnailsLoadLazily();

private:
    QString media(const QString &name) const { return m_dir.filePath(QStringLiteral("media/") + name); }
    void showAll();

    QTemporaryDir m_dir;
    std::unique_ptr<ResourceView> m_view;
    IFolderPtr m_folder;
    UrlRecorder m_recorder;
};

void TestMedialibBrowserGrid::initTestCase()
{
    // Without a session bus, opening a file's folder falls back to the default application, so the
    // recorder captures it.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    BrowserFixture::setApplicationNames();
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    QStringList paths;
    // Names with '#', '%' and '?' check that paths come back unchanged through URLs and drag
    // bytes.
    for (const QString &name : {QStringLiteral("one.png"), QStringLiteral("two #2.png"),
                                QStringLiteral("three 100%.png"), QStringLiteral("four?.png")}) {
        QVERIFY(BrowserFixture::writePng(media(name), 400, 225, Qt::red));
        paths.append(media(name));
    }
    QCOMPARE(BrowserFixture::add(paths).size(), 4);
    // An ordinary folder holding two of the four pictures. The delete and drop tests count on that
    // content.
    m_folder = Explorer::instance()->addFolder(QStringLiteral("mine"), FolderTypeOrdinary, error);
    QVERIFY(Explorer::instance()->addResourcesToFolder({media("one.png"), media("two #2.png")},
                                                       m_folder->id(), error));
    // File URLs that the desktop services would open go to the recorder instead, so no external
    // program starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "open");
    // One view is shared by every test. Tests that change its scale, size or names set them back.
    m_view = std::make_unique<ResourceView>();
    m_view->resize(800, 500);
    m_view->show();
}

void TestMedialibBrowserGrid::cleanupTestCase()
{
    // The handler is removed before the view goes, so no later call reaches the recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_view.reset();
}

void TestMedialibBrowserGrid::init()
{
    m_recorder.urls.clear();
    // Each test starts from the full list of the all folder.
    showAll();
}

void TestMedialibBrowserGrid::showAll()
{
    IFolderPtr all = BrowserFixture::allFolder();
    BrowserFixture::selectFolder(all);
    m_view->setResources(Explorer::instance()->searchResourcesByType(all, 5, QString(), 4));
}

void TestMedialibBrowserGrid::fitSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("drawn");
    // 400 x 225 into 190 x 104: the height fills the area, and the width becomes 186, below 190.
    QTest::newRow("worked example") << QSize(400, 225) << QSize(190, 104) << QSize(186, 104);
    // A picture smaller than the area is drawn at its own size.
    QTest::newRow("fits, never enlarged") << QSize(100, 50) << QSize(190, 104) << QSize(100, 50);
    QTest::newRow("exactly the area") << QSize(190, 104) << QSize(190, 104) << QSize(190, 104);
    // 100 x 400 into 190 x 104: the height limits, so the width is 100 * 104 / 400 = 26.
    QTest::newRow("tall") << QSize(100, 400) << QSize(190, 104) << QSize(26, 104);
    QTest::newRow("small tiles") << QSize(400, 225) << QSize(94, 50) << QSize(90, 50);
    // A 60 x 12000 picture's thumbnail, and the same turned: never a side of
    // no pixels.
    QTest::newRow("very tall") << QSize(400, 80000) << QSize(190, 104) << QSize(1, 104);
    QTest::newRow("very wide") << QSize(80000, 400) << QSize(190, 104) << QSize(190, 1);
    QTest::newRow("very tall, short picture") << QSize(2, 80) << QSize(190, 20) << QSize(1, 20);
    QTest::newRow("tall, one pixel wide") << QSize(1, 500) << QSize(190, 104) << QSize(1, 104);
}

void TestMedialibBrowserGrid::fitSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, drawn);
    QCOMPARE(ResourceItemStyleDelegate::fitSize(picture, area), drawn);
}

void TestMedialibBrowserGrid::tileSizes_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<int>("imageAreaHeight");
    // The image area is inset 2 pixels from the left, top and right. At scale 1.0 the 194 x 150
    // tile gives 194 - 4 = 190 x 104 from (2, 2).
    QTest::newRow("large") << 2.0 << QSize(386, 298) << 212;
    QTest::newRow("medium") << 1.0 << QSize(194, 150) << 104;
    QTest::newRow("small") << 0.5 << QSize(98, 76) << 50;
}

void TestMedialibBrowserGrid::tileSizes()
{
    QFETCH(double, scale);
    QFETCH(QSize, hint);
    QFETCH(int, imageAreaHeight);
    ResourceItemStyleDelegate delegate;
    delegate.setScale(scale);
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), hint);
    const QRect area = delegate.imageArea(QRect(QPoint(0, 0), hint));
    QCOMPARE(area, QRect(2, 2, hint.width() - 4, imageAreaHeight));

    // The view entries of the blank-space menu set the scale and keep the
    // order while dropping the selection.
    const QStringList before = BrowserFixture::gridNames(m_view.get());
    m_view->listWidget()->item(0)->setSelected(true);
    std::unique_ptr<QMenu> menu(m_view->createBlankMenu());
    // The first entry of the blank-space menu is a submenu ordered for scales 2.0, 1.0 and 0.5,
    // which the index picks by this row's scale.
    QMenu *view = menu->actions().at(0)->menu();
    const int entry = scale == 2.0 ? 0 : scale == 1.0 ? 1 : 2;
    view->actions().at(entry)->trigger();
    QCOMPARE(m_view->delegate()->scale(), scale);
    QCOMPARE(BrowserFixture::gridNames(m_view.get()), before);
    QVERIFY(m_view->listWidget()->selectedItems().isEmpty());
    // The list lays out its tiles at the delegate's new hint.
    QCOMPARE(m_view->listWidget()->visualItemRect(m_view->listWidget()->item(0)).size(), hint);
    // Restores the shared view to scale 1.0 for the later tests.
    m_view->setScale(1.0);
}

void TestMedialibBrowserGrid::paintsSelectionAndCentredImage()
{
    QStandardItemModel model(1, 1);
    QPixmap picture(400, 225);
    picture.fill(Qt::red);
    model.setData(model.index(0, 0), picture, ResourceThumbnailRole);
    model.setData(model.index(0, 0), QStringLiteral("name"), ResourceNameRole);
    ResourceItemStyleDelegate delegate;
    QImage canvas(194, 150, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 194, 150);
    // In the selected state the whole tile is filled with the selection colour, and the picture is
    // drawn over it.
    option.state = QStyle::State_Selected;
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::NoPen);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // Area 190 x 104 at (2, 2); the picture is drawn 186 x 104, 2 pixels in.
    QCOMPARE(QColor(canvas.pixel(1, 140)), QColor(0, 128, 255));
    QCOMPARE(QColor(canvas.pixel(3, 50)), QColor(0, 128, 255));
    QCOMPARE(QColor(canvas.pixel(4, 50)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(189, 50)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(190, 50)), QColor(0, 128, 255));
    QCOMPARE(QColor(canvas.pixel(100, 2)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(100, 105)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(100, 106)), QColor(0, 128, 255));

    // Not selected: no fill.
    canvas.fill(Qt::white);
    option.state = QStyle::State_None;
    {
        QPainter painter(&canvas);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // Without selection, the pixel outside the image area keeps the canvas colour.
    QCOMPARE(QColor(canvas.pixel(1, 140)), QColor(Qt::white));
}

void TestMedialibBrowserGrid::dragBytes()
{
    QCOMPARE(ResourceDragData::encodePaths({QStringLiteral("abc")}).toHex(),
             QByteArray("00000001000000060061006200630"
                        "0")
                 .left(28));
    // A non-ASCII name, an apostrophe, '#' and '%' must survive encodePaths and decodePaths
    // unchanged.
    const QStringList three{QStringLiteral("/a/x.png"), QStringLiteral("/b/标签.png"),
                            QStringLiteral("/c/it's #1 100%.png")};
    const QByteArray bytes = ResourceDragData::encodePaths(three);
    QCOMPARE(bytes.left(4), QByteArray::fromHex("00000003"));
    QCOMPARE(ResourceDragData::decodePaths(bytes), three);

    std::unique_ptr<QMimeData> mime(ResourceDragData::createMimeData(three));
    // The custom format carries the encoded bytes, while the URL list holds only the first path.
    QCOMPARE(mime->data(QStringLiteral("resListItemData")), bytes);
    QCOMPARE(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(three.first())});
    std::unique_ptr<QMimeData> hashed(ResourceDragData::createMimeData({three.last()}));
    // A path with '#' and '%' comes back unchanged through QUrl::fromLocalFile and toLocalFile.
    QCOMPARE(hashed->urls().first().toLocalFile(), three.last());
    // An empty path list yields no mime data at all.
    QVERIFY(!ResourceDragData::createMimeData({}));
}

void TestMedialibBrowserGrid::dragDecodingIsBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // Each row carries the fault its name states, and every one must decode to an empty list. The
    // last row is one byte above kMaxBytes.
    QTest::newRow("negative count") << QByteArray::fromHex("ffffffff");
    QTest::newRow("count beyond the bytes") << QByteArray::fromHex("7fffffff00000000");
    QTest::newRow("truncated path") << QByteArray::fromHex("0000000100000006006100");
    QTest::newRow("odd length") << QByteArray::fromHex("00000001000000030061");
    QTest::newRow("huge length") << QByteArray::fromHex("00000001fffffff0");
    QTest::newRow("over the limit") << QByteArray(ResourceDragData::kMaxBytes + 1, '\0');
}

void TestMedialibBrowserGrid::dragDecodingIsBounded()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(ResourceDragData::decodePaths(bytes), QStringList());
}

void TestMedialibBrowserGrid::selectionDragAndClipboard()
{
    // The tiles are picked out of grid order. The drag's order is not fixed by the test, so the
    // paths are compared as sets.
    const QStringList picked{media("two #2.png"), media("one.png"), media("four?.png")};
    BrowserFixture::selectPaths(m_view.get(), picked);
    std::unique_ptr<QMimeData> mime(m_view->listWidget()->createDragMimeData());
    QVERIFY(mime);
    const QStringList dragged =
        ResourceDragData::decodePaths(mime->data(QStringLiteral("resListItemData")));
    QCOMPARE(dragged.size(), 3);
    QCOMPARE(QSet<QString>(dragged.cbegin(), dragged.cend()),
             QSet<QString>(picked.cbegin(), picked.cend()));
    // The drag's only URL is the first decoded path.
    QCOMPARE(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(dragged.first())});

    m_view->onActCopyResToClicpboard();
    const QList<QUrl> copied = QApplication::clipboard()->mimeData()->urls();
    QCOMPARE(copied.size(), 3);
    // The clipboard holds all three file URLs, in the same order as the drag bytes.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(copied.at(i).toLocalFile(), dragged.at(i));

    m_view->listWidget()->clearSelection();
    // With nothing selected there is nothing to drag, and no mime data is made.
    QVERIFY(!m_view->listWidget()->createDragMimeData());
}

void TestMedialibBrowserGrid::menusByFolderType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("entries");
    // type 0 stands for the test's own ordinary folder, 1 to 3 create folders of those type
    // values, and -1 selects no folder.
    QTest::newRow("ordinary") << 0 << true
                              << QStringList{"用默认应用打开", "在文件夹中打开", "重命名", "复制",
                                             "导出", "移除文件夹", "删除"};
    QTest::newRow("all") << 1 << true
                         << QStringList{"用默认应用打开", "在文件夹中打开", "重命名", "复制",
                                        "导出", "删除"};
    // Without a selection the two open entries are left out.
    QTest::newRow("unclassified, nothing selected")
        << 2 << false << QStringList{"重命名", "复制", "导出", "删除"};
    QTest::newRow("dustbin") << 3 << true
                             << QStringList{"用默认应用打开", "在文件夹中打开", "重命名", "复制",
                                            "导出", "还原", "永久删除"};
    // With no folder, createItemMenu gives no menu, so the list of texts stays empty.
    QTest::newRow("no folder") << -1 << true << QStringList();
}

void TestMedialibBrowserGrid::menusByFolderType()
{
    QFETCH(int, type);
    QFETCH(bool, selected);
    QFETCH(QStringList, entries);
    if (selected)
        BrowserFixture::selectPaths(m_view.get(), {media("one.png")});
    BrowserFixture::selectFolder(type == 0 ? m_folder
                                 : type < 0 ? IFolderPtr()
                                            : Explorer::instance()->createFolder("v", type));
    // createItemMenu may return null; the unique_ptr owns the menu either way.
    std::unique_ptr<QMenu> menu(m_view->createItemMenu());
    QStringList texts;
    if (menu) {
        for (QAction *action : menu->actions())
            texts.append(action->text());
    }
    QCOMPARE(texts, entries);
}

void TestMedialibBrowserGrid::deleteKeys()
{
    IExplorer *explorer = Explorer::instance();
    // Both counts ask the store each time, not the grid.
    auto dustbinCount = [explorer] {
        return explorer->searchResourcesByType(BrowserFixture::dustbinFolder(), 5, QString(), 0)
            .size();
    };
    auto folderCount = [explorer, this] {
        return explorer->searchResourcesByType(m_folder, 5, QString(), 0).size();
    };
    // Ctrl or Alt with Delete, and Shift+Delete without an ordinary folder,
    // do nothing.
    BrowserFixture::selectPaths(m_view.get(), {media("one.png")});
    QTest::keyClick(m_view->listWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(m_view->listWidget(), Qt::Key_Delete, Qt::AltModifier);
    QTest::keyClick(m_view->listWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    // None of the three presses in the all view moved anything: the dustbin is empty, and the
    // folder still holds its two resources.
    QCOMPARE(dustbinCount(), 0);
    QCOMPARE(folderCount(), 2);

    // Shift+Delete in the ordinary folder takes the resource out of it.
    BrowserFixture::selectFolder(m_folder);
    // The grid is filled from the folder itself before the key press.
    m_view->setResources(explorer->searchResourcesByType(m_folder, 5, QString(), 0));
    BrowserFixture::selectPaths(m_view.get(), {media("one.png")});
    QTest::keyClick(m_view->listWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    // The resource leaves the folder only, so 2 becomes 1; one.png is put back straight after.
    QCOMPARE(folderCount(), 1);
    QString error;
    QVERIFY(explorer->addResourcesToFolder({media("one.png")}, m_folder->id(), error));

    // Plain Delete in the all view: to the dustbin without a question.
    showAll();
    BrowserFixture::selectPaths(m_view.get(), {media("one.png"), media("four?.png")});
    QTest::keyClick(m_view->listWidget(), Qt::Key_Delete);
    // Two selected tiles give two dustbin entries, and no question was answered.
    QCOMPARE(dustbinCount(), 2);

    // Delete in the dustbin asks; "取消" keeps, "确定" forgets the entries.
    IFolderPtr dustbin = BrowserFixture::dustbinFolder();
    BrowserFixture::selectFolder(dustbin);
    m_view->setResources(explorer->searchResourcesByType(dustbin, 5, QString(), 0));
    BrowserFixture::selectPaths(m_view.get(), {media("one.png")});
    // Keeps the clickText factory under a short name for the two answers below.
    const auto press = &ModalAnswerer::clickText;
    {
        ModalAnswerer answer(press(QStringLiteral("取消")));
        QTest::keyClick(m_view->listWidget(), Qt::Key_Delete);
        QVERIFY(answer.answered());
        QCOMPARE(answer.modalText(), QStringLiteral("是否永久删除资源"));
        QCOMPARE(answer.modalTitle(), QStringLiteral("询问"));
    }
    // Cancelling leaves both dustbin entries.
    QCOMPARE(dustbinCount(), 2);
    {
        ModalAnswerer answer(press(QStringLiteral("确定")));
        QTest::keyClick(m_view->listWidget(), Qt::Key_Delete);
        QVERIFY(answer.answered());
    }
    // Confirming removes one.png from the library only: the store no longer knows the path, but
    // the file stays on disk.
    QCOMPARE(dustbinCount(), 1);
    QVERIFY(!explorer->resourceByPath(media("one.png")));
    QVERIFY(QFileInfo::exists(media("one.png")));

    // Restore through the dustbin menu entry, and put one.png back.
    m_view->setResources(explorer->searchResourcesByType(dustbin, 5, QString(), 0));
    BrowserFixture::selectPaths(m_view.get(), {media("four?.png")});
    // Restoring four?.png empties the dustbin. one.png is then added again and put back in the
    // folder, so it once more holds one.png and two #2.png.
    m_view->onActResMoveFromDustbin();
    QCOMPARE(dustbinCount(), 0);
    QCOMPARE(BrowserFixture::add({media("one.png")}).size(), 1);
    QVERIFY(explorer->addResourcesToFolder({media("one.png")}, m_folder->id(), error));
}

void TestMedialibBrowserGrid::dropImportAndDuplicateQuestion()
{
    IExplorer *explorer = Explorer::instance();
    const QString dropped = m_dir.filePath(QStringLiteral("dropped"));
    QVERIFY(BrowserFixture::writePng(dropped + QStringLiteral("/a.png"), 20, 20, Qt::blue));
    QVERIFY(BrowserFixture::writePng(dropped + QStringLiteral("/sub/b.png"), 20, 20, Qt::blue));
    auto drop = [](QWidget *target, const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        // The application hands a drop to the widget that took the drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // A folder from another program: every file below it, related to the
    // selected ordinary folder.
    BrowserFixture::selectFolder(m_folder);
    // A local folder and a web URL are dropped. The folder's files, the subfolder's included, are
    // added and related to the selected folder, which goes from 2 to 4 resources.
    drop(m_view.get(), {QUrl::fromLocalFile(dropped), QUrl(QStringLiteral("https://x.test/a"))});
    IResourcePtr a = explorer->resourceByPath(dropped + QStringLiteral("/a.png"));
    QVERIFY(a);
    QVERIFY(explorer->resourceByPath(dropped + QStringLiteral("/sub/b.png")));
    QCOMPARE(explorer->searchResourcesByType(m_folder, 5, QString(), 0).size(), 4);

    // Dropping a stored file asks once; "否" keeps the stored resource.
    const QString id = a->id();
    {
        // Rejecting the single question keeps the resource with its old id.
        ModalAnswerer answer(ModalAnswerer::reject());
        drop(m_view.get(), {QUrl::fromLocalFile(dropped + QStringLiteral("/a.png"))});
        QVERIFY(answer.answered());
        QCOMPARE(answer.modalText(), QStringLiteral("存在重复添加，是否覆盖所有?"));
    }
    QCOMPARE(explorer->resourceByPath(dropped + QStringLiteral("/a.png"))->id(), id);
    {
        ModalAnswerer answer(ModalAnswerer::clickText(QStringLiteral("是")));
        drop(m_view.get(), {QUrl::fromLocalFile(dropped + QStringLiteral("/a.png"))});
        QVERIFY(answer.answered());
    }
    // Accepting replaces the resource: the same path gets a new id, and the file stays in place.
    QVERIFY(explorer->resourceByPath(dropped + QStringLiteral("/a.png"))->id() != id);
    QVERIFY(QFileInfo::exists(dropped + QStringLiteral("/a.png")));

    QString error;
    // Removes both dropped resources from the library, so later counts are unaffected.
    explorer->removeResources({dropped + QStringLiteral("/a.png"),
                               dropped + QStringLiteral("/sub/b.png")},
                              error);
}

void TestMedialibBrowserGrid::renameAllSelected()
{
    BrowserFixture::selectPaths(m_view.get(), {media("three 100%.png"), media("four?.png")});
    // One text is applied to every selected tile. '%1' stays literal in the stored names and is
    // not filled in per file.
    ModalAnswerer answer([](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog)
            return;
        dialog->setTextValue(QStringLiteral("%1 renamed"));
        dialog->accept();
    });
    m_view->onActResRename();
    QVERIFY(answer.answered());
    QCOMPARE(answer.modalTitle(), QStringLiteral("修改名称"));
    IExplorer *explorer = Explorer::instance();
    QCOMPARE(explorer->resourceByPath(media("three 100%.png"))->name(), QStringLiteral("%1 renamed"));
    QCOMPARE(explorer->resourceByPath(media("four?.png"))->name(), QStringLiteral("%1 renamed"));
    // The grid refreshed the two tiles itself, in place.
    QCOMPARE(BrowserFixture::gridNames(m_view.get()).count(QStringLiteral("%1 renamed")), 2);
    // Restores the original names on the stored resources.
    explorer->resourceByPath(media("three 100%.png"))->setName(QStringLiteral("three 100%.png"));
    explorer->resourceByPath(media("four?.png"))->setName(QStringLiteral("four?.png"));
}

void TestMedialibBrowserGrid::opensWithUrlsOfTheFile()
{
    BrowserFixture::selectPaths(m_view.get(), {media("two #2.png")});
    // The '#' in the name must survive into the URL: the recorder gets back the same local path.
    m_view->onActDefaultAppOpen();
    QCOMPARE(m_recorder.urls.size(), 1);
    QCOMPARE(m_recorder.urls.first().toLocalFile(), media("two #2.png"));

    // A double click opens the selection too.
    QListWidgetItem *item = m_view->listWidget()->selectedItems().first();
    // Emitting the signal directly opens the selection, just as a real double click does.
    emit m_view->listWidget()->itemDoubleClicked(item);
    QCOMPARE(m_recorder.urls.size(), 2);

    // Without a session bus the folder is opened with the default application.
    m_view->onActOpenFilePath();
    QCOMPARE(m_recorder.urls.size(), 3);
    QCOMPARE(m_recorder.urls.last(), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("media"))));
}

void TestMedialibBrowserGrid::thumbnailsLoadLazily()
{
    // Forty more resources; only the visible tiles read their pictures.
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("many/m%1.png").arg(i));
        QVERIFY(BrowserFixture::writePng(path, 400, 225, Qt::green));
        paths.append(path);
    }
    QCOMPARE(BrowserFixture::add(paths).size(), 40);
    // Clearing the pixmap cache makes visible tiles read their pictures again, so thumbnailLoads
    // counts real reads.
    QPixmapCache::clear();
    // A small view shows only a few of the tiles.
    m_view->resize(420, 170);
    const qint64 before = ResourceViewItem::thumbnailLoads();
    // Filling the grid reads no pictures; only painting does.
    showAll();
    QCOMPARE(ResourceViewItem::thumbnailLoads(), before);
    // grab() paints the view off screen. That reads between 1 and 9 pictures for the visible
    // tiles, far fewer than the 40 just added.
    m_view->grab();
    const qint64 painted = ResourceViewItem::thumbnailLoads() - before;
    QVERIFY2(painted > 0 && painted < 10, qPrintable(QString::number(painted)));
    // Painting again reads nothing more.
    m_view->grab();
    // A second paint reads nothing, because the pictures are kept after the first read.
    QCOMPARE(ResourceViewItem::thumbnailLoads() - before, painted);
    // A tile's picture is the stored thumbnail.
    const QPixmap first =
        m_view->listWidget()->item(0)->data(ResourceThumbnailRole).value<QPixmap>();
    QVERIFY(!first.isNull());
    // Restores the view size the other tests expect.
    m_view->resize(800, 500);
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserGrid)
#include "tst_medialib_browser_grid.moc"
