// Drives the media-library tab of the main window as a new user would, on
// the settings the caller provides (a fresh XDG_CONFIG_HOME): sign in, create
// a library, import a folder of generated pictures and a clip with the bar,
// classify by dropping tiles on a folder, label, move to the dustbin and
// restore, export. Saves a window grab after each step into the output
// folder and prints one line per check; exits 1 when a check failed.
// Usage: medialib-page <work folder> <output folder> [zh|en]

#include "app/shell/appmain.h"
#include "app/shell/decodetool.h"
#include "app/state/decodeoperator.h"
#include "medialib/browser/classificationmanagerpanel.h"
#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/createdbwidget.h"
#include "medialib/browser/importresourceprogressbar.h"
#include "medialib/browser/mrmsystem.h"
#include "medialib/browser/mrmsystempanel.h"
#include "medialib/browser/propertypanel.h"
#include "medialib/browser/resourcepropertywidget.h"
#include "medialib/browser/resourcedragdata.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewitem.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/browser/searchtypelabel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/setting.h"
#include "medialib/store/storeheap.h"
#include "src/lumaretresources.h"
#include "tests/medialib/store/medialibmedia.h"
#include "tests/support/modalanswerer.h"
#include "transcode/core/vipsinit.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <cstdio>

namespace {

// Types an absolute path into a Qt file dialog and accepts it, without
// waiting for the dialog's listing of the folder.
void typePath(QFileDialog *dialog, const QString &path)
{
    // A folder sets both the dialog's directory and its name text. A file sets the directory to
    // its parent and the text to its file name.
    const QFileInfo info(path);
    dialog->setDirectory(info.isDir() ? path : info.absolutePath());
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(info.isDir() ? path : info.fileName());
    // Ends the dialog as accepted, so the code that opened it reads the typed path as the choice.
    static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
}

// Each failed check adds one. main prints the total and exits 1 when it is non-zero.
int g_failures = 0;

void check(bool good, const char *what)
{
    // The status word is padded to the same width as "FAIL", so the descriptions line up.
    std::printf("%s %s\n", good ? "ok  " : "FAIL", what);
    if (!good)
        ++g_failures;
}

// qWait keeps processing events while it waits, so queued signals, timers and repaints run before
// the next step reads the widgets.
void settle(int ms = 150)
{
    QTest::qWait(ms);
}

QString g_out;
QWidget *g_window = nullptr;

// Grabs the main window unless a widget is given, such as a dialog in its own window, and writes
// name.png into the output folder. It settles first so pending repaints land.
void shot(const QString &name, QWidget *widget = nullptr)
{
    settle();
    (widget ? widget : g_window)->grab().save(QDir(g_out).filePath(name + QStringLiteral(".png")));
}

bool writePicture(const QString &path, int index)
{
    QImage image(640, 360, QImage::Format_RGB32);
    // The hue moves 47 degrees per index, so neighbouring pictures differ. Index 8 gives
    // (8*47)%360 = 16.
    const QColor base = QColor::fromHsv((index * 47) % 360, 170, 210);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(220));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(96);
    painter.setFont(font);
    // The number is 1-based: index 0 shows "1".
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index + 1));
    painter.end();
    return image.save(path, "PNG");
}

// Builds the answer ModalAnswerer gives: a file dialog receives the folder and is accepted, and
// any other modal is closed so the run never waits on it.
ModalAnswerer::Action chooseFolder(const QString &folder)
{
    return [folder](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            typePath(dialog, folder);
        } else {
            modal->close();
        }
    };
}

// Reads each row's stored path. Rows past the end are skipped, so the list can be shorter than
// rows.
QStringList pathsOfRows(ResourceView *grid, const QList<int> &rows)
{
    QStringList paths;
    for (int row : rows) {
        if (QListWidgetItem *item = grid->listWidget()->item(row))
            paths.append(item->data(ResourcePathRole).toString());
    }
    return paths;
}

// Replaces the selection rather than adding to it. Missing rows are skipped.
void selectRows(ResourceView *grid, const QList<int> &rows)
{
    grid->listWidget()->clearSelection();
    for (int row : rows) {
        if (QListWidgetItem *item = grid->listWidget()->item(row))
            item->setSelected(true);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The heap set up as the program sets it up.
    StoreHeap::prepare();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The work and output folders are required; the language is optional.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: medialib-page <work folder> <output folder> [zh|en]\n");
        return 2;
    }
    DecodeOperator *state = DecodeOperator::instance(); // the program's names
    lumaretInitResources();
    lumaretInitVips(argv[0]);
    const QDir work(args.at(1));
    g_out = args.at(2);
    QDir().mkpath(g_out);
    QTranslator own;
    QTranslator qt;
    // Any third argument but "en", including none, gives language 0. It is set before
    // setUpTranslations, which loads the catalogues.
    state->setLanguage(args.value(3) == QLatin1String("en") ? 1 : 0);
    setUpTranslations(own, qt);
    app.setStyleSheet(joinedStyleSheet());

    DecodeTool window;
    g_window = &window;
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    auto *page = window.findChild<MRMSystemPanel *>();
    // Nothing below can run without the tab widget and the page, so the run stops with 1 right
    // after the check.
    check(tabs && page, "the main window holds the media-library page");
    if (!tabs || !page)
        return 1;
    // Makes the tab holding the page current. The visibility checks below need the page's widgets
    // on the shown tab.
    tabs->setCurrentIndex(tabs->indexOf(window.findChild<QWidget *>(QStringLiteral("tab_meizi"))));
    // A fixed size and origin give every grab the same dimensions.
    window.resize(1280, 768);
    window.move(0, 0);
    window.show();
    check(QTest::qWaitForWindowExposed(&window), "the window is shown");
    check(page->loginPage()->isVisible(), "signed out: the sign-in prompt");
    shot(QStringLiteral("01-signed-out"));

    // Setting the login state directly moves the page from the sign-in prompt to the create
    // button.
    state->setLoginState(true);
    check(page->createDbButton() && page->createDbButton()->isVisible(),
          "signed in, no library: the create button");
    shot(QStringLiteral("02-no-library"));

    const QString libraryFolder = work.filePath(QStringLiteral("libraries"));
    QDir().mkpath(libraryFolder);
    {
        // The answerer exists only for this block, so it handles the dialog the click opens and no
        // modal after it.
        ModalAnswerer dialog([&](QWidget *modal) {
            auto *create = qobject_cast<CreateDbWidget *>(modal);
            // Any other modal is closed so the click can return.
            if (!create)
                {
            modal->close();
            return;
        }
            create->nameEdit()->setText(QStringLiteral("演出"));
            create->folderEdit()->setText(libraryFolder);
            // The dialog is grabbed by itself, before OK, because a window grab does not include a
            // separate top-level dialog.
            shot(QStringLiteral("03-create-dialog"), create);
            create->okButton()->click();
        });
        // The click opens the create dialog. The answerer fills it in and confirms it before the
        // click returns.
        QTest::mouseClick(page->createDbButton(), Qt::LeftButton);
    }
    MRMSystem *frame = page->mrmSystem();
    // Both the frame and a database file at the path the settings now name must exist.
    check(frame && QFileInfo(Setting::instance()->resourceDbPath()).isFile(),
          "the library was created and the frame shown");
    if (!frame)
        return 1;
    shot(QStringLiteral("04-empty-library"));

    // Media: 30 pictures and a clip in a folder with a subfolder.
    const QString media = work.filePath(QStringLiteral("素材"));
    // The clip sits in a subfolder. 30 pictures plus that clip make the 31 tiles the import checks
    // expect.
    QDir().mkpath(media + QStringLiteral("/视频"));
    for (int i = 0; i < 30; ++i)
        writePicture(QStringLiteral("%1/画面%2.png").arg(media).arg(i + 1, 2, 10, QLatin1Char('0')), i);
    const QString clipError = MedialibMedia::writeVideo(media + QStringLiteral("/视频/开场.mp4"), 640,
                                                        360, 2.0, MedialibMedia::paintDetailed);
    check(clipError.isEmpty(), "the clip was written");

    ClassificationManagerPanel *left = frame->classificationManagerPanel();
    ImportResourceProgressBar *bar = frame->importProgressBar();
    bool barSeen = false;
    int barShots = 0;
    // barSeen records whether the bar was ever visible while resources were being added. The grab
    // is taken only the first time 12 is reported, because barShots++ == 0 holds once.
    QObject::connect(Explorer::instance(), &IExplorer::resourceAdding, frame, [&](qulonglong n) {
        barSeen = barSeen || bar->isVisible();
        if (n == 12 && barShots++ == 0)
            shot(QStringLiteral("05-importing"));
    });
    {
        ModalAnswerer chooser(chooseFolder(media));
        // Opens the folder dialog, which the chooser answers with the media folder; the import
        // then starts.
        left->onActAddResByFolder();
        check(chooser.answered(), "the folder dialog was answered");
    }
    ResourceView *grid = frame->resourceViewPanel()->resourceView();
    // A longer wait lets the import finish and the bar hide before the checks.
    settle(400);
    check(barSeen && !bar->isVisible(), "the bar showed during the import and is gone");
    check(grid->listWidget()->count() == 31, "31 tiles after the import");
    ClassificationManagerView *tree = left->view();
    // The count label of the "all" item must agree with the 31 tiles in the grid.
    check(tree->allItem()->itemWidget()->countLabel()->text() == QStringLiteral("31"),
          "\"所有\" counts 31");
    shot(QStringLiteral("06-imported"));

    // Classify: a new folder, renamed, and six tiles dropped on it.
    QTest::mouseClick(tree->folderManagerItem()->headerWidget()->addButton(), Qt::LeftButton);
    // The new folder is taken as the first child. Expanding the parent gives it a visible rect to
    // drop on.
    tree->folderManagerItem()->setExpanded(true);
    // static_cast checks nothing about the type; only a missing child is caught below.
    auto *folderItem = static_cast<ClassificationTreeItemFolder *>(tree->folderManagerItem()->child(0));
    check(folderItem, "a folder was added");
    if (!folderItem)
        return 1;
    // The folder is renamed through its model object, not through the tree's editor.
    folderItem->folder()->setName(QStringLiteral("开场素材"));
    const QList<int> classified{0, 1, 2, 3, 4, 5};
    selectRows(grid, classified);
    // The paths are read before the drop, while rows 0–5 still show the tiles being classified.
    const QStringList classifiedPaths = pathsOfRows(grid, classified);
    {
        // Builds the mime data a drag from the grid carries. unique_ptr frees it after the
        // synthetic events, which only borrow it.
        std::unique_ptr<QMimeData> mime(ResourceDragData::createMimeData(classifiedPaths));
        const QPoint at = tree->tree()->visualItemRect(folderItem).center();
        QWidget *viewport = tree->tree()->viewport();
        // Enter and move come before the drop, as in a real drag, so the tree can accept the
        // action and highlight the target.
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // Grabbed while the target is highlighted, before the drop clears it.
        shot(QStringLiteral("07-drop-target"));
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }
    settle();
    check(folderItem->itemWidget()->countLabel()->text() == QStringLiteral("6"),
          "the folder counts the 6 dropped tiles");
    // 31 tiles minus the 6 classified leaves 25 unclassified.
    check(tree->unclassifiedItem()->itemWidget()->countLabel()->text() == QStringLiteral("25"),
          "\"未分类\" counts 25");
    // Making the folder current filters the grid to its contents.
    tree->tree()->setCurrentItem(folderItem);
    settle();
    check(grid->listWidget()->count() == 6, "the folder shows its 6 tiles");
    selectRows(grid, {0, 2, 4});
    shot(QStringLiteral("08-folder"));

    // Label two resources on the property page, then find them by the label
    // alone.
    ResourcePropertyWidget *properties = frame->propertyPanel()->resourcePropertyWidget();
    // Each pass selects a single row so the property page shows that resource, then enters the
    // label there and submits it with Return.
    for (int row : {0, 1}) {
        selectRows(grid, {row});
        settle();
        QLineEdit *labelEdit = properties->addLabelLineEdit();
        labelEdit->setFocus();
        QTest::keyClicks(labelEdit, QString());
        // The label is inserted whole rather than typed key by key. Return then submits it.
        labelEdit->insert(QStringLiteral("片头"));
        QTest::keyClick(labelEdit, Qt::Key_Return);
        settle();
    }
    // The store is queried directly with the second row's path. One result shows the label was
    // stored for that resource.
    check(Explorer::instance()->searchLabels({2}, pathsOfRows(grid, {1})).size() == 1,
          "the label was added on the property page");
    shot(QStringLiteral("09-label"));
    // Back to "all", so the search runs over all 31 resources.
    tree->tree()->setCurrentItem(tree->allItem());
    ResourceViewPanel *centre = frame->resourceViewPanel();
    // Turns off any of the two toggles that are on, so the search matches by label alone.
    for (int code : {0, 1}) {
        if (SearchTypeLabel *toggle = centre->searchTypeLabel(code); toggle && toggle->isChecked())
            QTest::mouseClick(toggle, Qt::LeftButton);
    }
    centre->searchLineEdit()->setText(QStringLiteral("片头"));
    settle();
    check(grid->listWidget()->count() == 2, "the label search finds the 2 labelled resources");
    shot(QStringLiteral("10-label-search"));
    // A toggle does not search again; clearing the text afterwards does.
    for (int code : {0, 1}) {
        // Turns the toggles back on. Because a toggle does not search again, clearing the text
        // afterwards is what brings back the full list.
        if (SearchTypeLabel *toggle = centre->searchTypeLabel(code); toggle && !toggle->isChecked())
            QTest::mouseClick(toggle, Qt::LeftButton);
    }
    centre->searchLineEdit()->clear();

    // Dustbin: three tiles deleted, shown in the dustbin, restored.
    settle();
    selectRows(grid, {10, 11, 12});
    const QStringList binned = pathsOfRows(grid, {10, 11, 12});
    check(grid->listWidget()->selectedItems().size() == 3, "three tiles selected for the dustbin");
    // The Delete key goes to the focused list, which sends the selected tiles to the dustbin.
    grid->listWidget()->setFocus();
    QTest::keyClick(grid->listWidget(), Qt::Key_Delete);
    settle();
    check(tree->dustbinItem()->itemWidget()->countLabel()->text() == QStringLiteral("3"),
          "the dustbin counts 3");
    tree->tree()->setCurrentItem(tree->dustbinItem());
    settle();
    check(grid->listWidget()->count() == 3, "the dustbin shows 3 tiles");
    shot(QStringLiteral("11-dustbin"));
    // Restores everything in the dustbin, not only the current selection.
    tree->onActTrashFolderRestore();
    settle();
    // An empty dustbin shows no count at all rather than "0".
    check(tree->dustbinItem()->itemWidget()->countLabel()->text().isEmpty(), "the dustbin is empty again");
    shot(QStringLiteral("12-dustbin-empty"));
    tree->tree()->setCurrentItem(tree->allItem());
    settle();
    check(grid->listWidget()->count() == 31, "all 31 tiles are back");

    // Export three tiles.
    const QString exportFolder = work.filePath(QStringLiteral("export"));
    QDir().mkpath(exportFolder);
    selectRows(grid, {0, 1, 2});
    const QStringList exported = pathsOfRows(grid, {0, 1, 2});
    {
        ModalAnswerer chooser(chooseFolder(exportFolder));
        // The chooser answers the folder dialog the export opens. Copying can still be running
        // when the call returns, so the folder is polled below.
        grid->onActResExport();
    }
    bool copied = false;
    // Polls up to 100 times at 50 ms, about 5 s, until the folder holds as many files as were
    // exported.
    for (int i = 0; i < 100 && !copied; ++i) {
        settle(50);
        copied = QDir(exportFolder).entryList(QDir::Files).size() == exported.size();
    }
    check(copied, "the three exported files are in the export folder");
    selectRows(grid, {0, 7, 14});
    shot(QStringLiteral("13-library"));

    std::printf("%d failed\n", g_failures);
    // The exit status follows the failure count, so a caller can act on it without parsing the
    // output.
    return g_failures == 0 ? 0 : 1;
}
