// The property panel on a generated library: the tab and page chosen for
// each selection, the values of one resource, labels added by name and shown
// by identifier, chips that follow the store, the multi-selection page with
// the labels all selected resources share, renames, and the folder page.
// Rebuilds that run inside a chip's own click delete the old chips later.

#include "browserfixture.h"

#include "medialib/browser/classificationmanagerview.h"
#include "medialib/browser/classificationtreeitem.h"
#include "medialib/browser/editlabel.h"
#include "medialib/browser/folderpropertywidget.h"
#include "medialib/browser/labelwidget.h"
#include "medialib/browser/lableselectorwidget.h"
#include "medialib/browser/propertypanel.h"
#include "medialib/browser/resourcelistpropertywidget.h"
#include "medialib/browser/resourcemissingproperty.h"
#include "medialib/browser/resourcepropertywidget.h"
#include "medialib/store/explorer.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourceselector.h"
#include "src/lumaretresources.h"
#include "tests/support/testmain.h"
#include "tests/support/textfit.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Returns the store singleton that every test reads and changes, so labels, folders and names
// persist between test functions until cleanup removes them.
IExplorer *explorer()
{
    return Explorer::instance();
}

// Drives the panel through the shared selection singleton rather than calling the panel directly,
// so each test goes through the same signal path as the program; an empty list clears the
// selection.
void selectResources(const IResourcePtrList &resources)
{
    ResourceSelector::instance()->setSelectedResources(resources);
}

// Reads the visible text of each chip in the order the page keeps them, so comparisons against a
// list also check the order.
QStringList chipNames(const QList<LabelWidget *> &chips)
{
    QStringList names;
    for (const LabelWidget *chip : chips)
        names.append(chip->textLabel()->text());
    return names;
}

// Takes each chip's id from the label object the chip holds, not from its text, so tests can match
// chips to stored labels even when two labels could share a name.
QStringList chipIds(const QList<LabelWidget *> &chips)
{
    QStringList ids;
    for (const LabelWidget *chip : chips)
        ids.append(chip->label()->id());
    return ids;
}

// Runs the store's label search with the resource path as the value and keeps each returned
// label's id in the order returned; a resource without labels gives an empty list.
QStringList labelIdsOf(const QString &path)
{
    QStringList ids;
    for (const ILabelPtr &label : explorer()->searchLabels({2}, QVariant(path)))
        ids.append(label->id());
    return ids;
}

// Counts the labels returned by the search with an empty string whose name equals the given text
// exactly, so case and surrounding spaces matter: " 夜景 " and "夜景" count separately. A result of 1
// proves that no duplicate was created.
int librarylabelsNamed(const QString &name)
{
    int count = 0;
    for (const ILabelPtr &label : explorer()->searchLabels({3}, QVariant(QString())))
        count += label->name() == name ? 1 : 0;
    return count;
}

// Chips replaced during a rebuild are deleted later, so tests call this to run those pending
// deletions right away and then check through QPointer that the old chip objects are gone.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// setText alone sends no key events, so the Return click is what makes the edit emit returnPressed
// and editingFinished, which the page reacts to. Focus is set first so that the key reaches a
// focused edit, as it would for a user.
void typeAndReturn(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Replaces the edit's text the way a user does: select all, then one key
// event per character (Backspace for an empty text).
void typeByKeys(QLineEdit *edit, const QString &text)
{
    // Select all first, so the typed characters replace the old text instead of being added to it;
    // for an empty target, the Backspace erases the selection. Unlike setText, typing sets the
    // edit's modified flag, as a user's typing does.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Writes a file of exactly size bytes: all 'x', with the first bytes overwritten by a PDF header
// that is cut down for very small sizes. For size 0 the array is empty, qMin gives 0, nothing is
// replaced, and writing 0 bytes still compares equal to 0, so an empty file counts as success. For
// 1048576 the file holds the 9 header bytes followed by 1048567 'x' bytes.
bool writeBytes(const QString &path, qint64 size)
{
    QFile file(path);
    // A file that cannot be opened reports failure, so initTestCase stops at its QVERIFY instead
    // of adding a resource that does not exist.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes(int(size), 'x');
    bytes.replace(0, qMin<int>(9, bytes.size()), QByteArray("%PDF-1.4\n").left(bytes.size()));
    return file.write(bytes) == size;
}

} // namespace

// One library is built for the whole class in initTestCase; init and cleanup give each test
// function a fresh panel and a library with no labels, but the added resources and their folders
// are shared by all tests.
class TestMedialibBrowserProperty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void constructionShowsFolderTabAndPlaceholder();
    void tabsFollowTheSelections();
    void singleResourceValues_data();
    void singleResourceValues();
    void addLabelByName();
    void chipDeleteRemovesTheLabelAndDefersDeletion();
    void chipsFollowStoreSignals();
    void multiSelectionSharesLabels();
    void multiSelectionAddsAndRemovesForAll();
    void renameThroughTheNameEdit();
    void resourcePageSubscribesOnce();
    void chipAreaOpensTheSelector();
    void folderPage();
    void folderPageWithoutFolder();
    void folderPageKeepsARenameMadeInTheTree();
    void textsStayChineseInEnglish();
    void pathBoxShowsTheWholePath_data();
    void pathBoxShowsTheWholePath();

private:
    // Looks a generated resource up by file name, so tests do not depend on the order in which the
    // store returned the resources.
    IResourcePtr resource(const QString &name) const;

    // Holds the library and the generated media for the whole run; the directory is removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    // Filled once, in the order of the paths list; its size also gives the expected count of the
    // all-resources folder.
    IResourcePtrList m_resources;
    // Created in init and reset in cleanup, so every test starts with a new panel; the tree test
    // resets it early to use a panel of its own.
    std::unique_ptr<PropertyPanel> m_panel;
};

void TestMedialibBrowserProperty::initTestCase()
{
    BrowserFixture::setApplicationNames();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    // The trailing slash lets file names be appended straight onto this path below.
    const QString media = m_dir.filePath(QStringLiteral("media/"));
    QVERIFY(BrowserFixture::writePng(media + "big.png", 1920, 1080, Qt::darkCyan, 40));
    QVERIFY(BrowserFixture::writePng(media + "small.png", 100, 50, Qt::red));
    QVERIFY(BrowserFixture::writePng(media + "Upper.PNG", 30, 20, Qt::blue));
    for (const char *name : {"a.png", "b.png", "c.png"})
        QVERIFY(BrowserFixture::writePng(media + name, 16, 16, Qt::green));
    // 1048576 bytes is exactly one mebibyte and 1572864 is one and a half, which gives the "1 M"
    // and "1.5 M" rows in singleResourceValues_data.
    QVERIFY(writeBytes(media + "mebi.pdf", 1048576));
    QVERIFY(writeBytes(media + "half.pdf", 1572864));
    // A zero-byte file checks the size text for an empty resource ("0 M").
    QVERIFY(writeBytes(media + "empty.pdf", 0));
    QStringList paths;
    for (const char *name : {"big.png", "small.png", "Upper.PNG", "a.png", "b.png", "c.png",
                             "mebi.pdf", "half.pdf", "empty.pdf"})
        paths.append(media + name);
    // Every path must come back as one resource; the QCOMPARE below fails if the store skipped any
    // file, for example one it did not accept.
    m_resources = BrowserFixture::add(paths);
    QCOMPARE(m_resources.size(), paths.size());
}

IResourcePtr TestMedialibBrowserProperty::resource(const QString &name) const
{
    for (const IResourcePtr &res : m_resources) {
        // The comparison is case-sensitive, so "Upper.PNG" is found only by that exact spelling.
        if (QFileInfo(res->path()).fileName() == name)
            return res;
    }
    // A null pointer means the name was not generated; singleResourceValues checks for this before
    // using the result.
    return IResourcePtr();
}

void TestMedialibBrowserProperty::init()
{
    // Clear both selections before the panel exists, so the new panel does not start from a state
    // left over by the previous test.
    selectResources({});
    BrowserFixture::selectFolder(IFolderPtr());
    m_panel = std::make_unique<PropertyPanel>(nullptr);
    // The fixed size matters: several checks depend on layout, such as the 240-pixel pages and the
    // height of the path box.
    m_panel->resize(300, 600);
    m_panel->show();
    // Waiting for the window to be exposed makes the geometry real before any test reads a width
    // or a height.
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

void TestMedialibBrowserProperty::cleanup()
{
    // Destroy the panel first, then run the pending deletions, so chips that were scheduled for
    // later deletion during the test are deleted before the store is cleaned.
    m_panel.reset();
    flushDeferredDeletes();
    // Every label goes, so each case starts without any.
    QString error;
    // Labels are removed by name through the store, and the final count of 0 guards the assumption
    // of the next test that no label exists at start.
    for (const ILabelPtr &label : explorer()->searchLabels({3}, QVariant(QString())))
        explorer()->removeLabels(label->name(), error);
    QCOMPARE(explorer()->searchLabels({3}, QVariant(QString())).size(), 0);
}

void TestMedialibBrowserProperty::constructionShowsFolderTabAndPlaceholder()
{
    QTabWidget *tabs = m_panel->tabWidget();
    // The panel always has exactly two tabs, folder first, and the index getters have to agree
    // with that order.
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("文件夹属性"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("资源属性"));
    QCOMPARE(m_panel->folderTabIndex(), 0);
    QCOMPARE(m_panel->resourceTabIndex(), 1);
    QCOMPARE(tabs->currentIndex(), m_panel->folderTabIndex());
    // With nothing selected, only the placeholder page is visible; both resource pages stay hidden
    // until a selection arrives.
    QVERIFY(!m_panel->resourceMissingProperty()->isHidden());
    QVERIFY(m_panel->resourcePropertyWidget()->isHidden());
    QVERIFY(m_panel->resourceListPropertyWidget()->isHidden());
    QCOMPARE(m_panel->resourceMissingProperty()->width(), 240);
    QVERIFY(m_panel->resourceMissingProperty()->findChild<QLabel *>()->text()
            == QStringLiteral("点击文件查看"));
}

void TestMedialibBrowserProperty::tabsFollowTheSelections()
{
    QTabWidget *tabs = m_panel->tabWidget();
    const IResourcePtr big = resource("big.png");
    selectResources({big});
    // Selecting one resource switches to the resource tab and shows the single-resource page,
    // which holds the same resource (compared by id).
    QCOMPARE(tabs->currentIndex(), m_panel->resourceTabIndex());
    QVERIFY(!m_panel->resourcePropertyWidget()->isHidden());
    QVERIFY(m_panel->resourceMissingProperty()->isHidden());
    QCOMPARE(m_panel->resourcePropertyWidget()->resource()->id(), big->id());

    BrowserFixture::selectFolder(BrowserFixture::allFolder());
    // A folder selection switches back to the folder tab without touching what the resource tab
    // shows.
    QCOMPARE(tabs->currentIndex(), m_panel->folderTabIndex());
    // The resource page stays as it was on its tab.
    QVERIFY(!m_panel->resourcePropertyWidget()->isHidden());

    // No resource: the placeholder, and the tab stays.
    selectResources({});
    // Clearing the resources swaps in the placeholder but leaves the current tab on the folder
    // tab.
    QCOMPARE(tabs->currentIndex(), m_panel->folderTabIndex());
    QVERIFY(!m_panel->resourceMissingProperty()->isHidden());
    QVERIFY(m_panel->resourcePropertyWidget()->isHidden());

    selectResources({resource("a.png"), resource("b.png")});
    // Two or more resources switch to the resource tab and show the list page, with the other two
    // resource pages hidden.
    QCOMPARE(tabs->currentIndex(), m_panel->resourceTabIndex());
    QVERIFY(!m_panel->resourceListPropertyWidget()->isHidden());
    QVERIFY(m_panel->resourcePropertyWidget()->isHidden());
    QVERIFY(m_panel->resourceMissingProperty()->isHidden());

    // An empty folder selection keeps the folder page's folder and the tab.
    const IFolderPtr all = m_panel->folderPropertyWidget()->folder();
    QVERIFY(all);
    BrowserFixture::selectFolder(IFolderPtr());
    // A null folder is ignored: the page keeps its last folder and the tab does not move to the
    // folder tab.
    QCOMPARE(tabs->currentIndex(), m_panel->resourceTabIndex());
    QCOMPARE(m_panel->folderPropertyWidget()->folder(), all);
    QVERIFY(!m_panel->folderPropertyWidget()->isHidden());
}

void TestMedialibBrowserProperty::singleResourceValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dimensions");
    // PNG sizes depend on the encoder, so those rows leave size empty and the test works out the
    // text from the file's real size.
    QTest::addColumn<QString>("size"); // empty: from the file's size
    QTest::addColumn<QString>("type");
    QTest::newRow("full HD picture") << "big.png" << "1920 x 1080" << "" << "png";
    QTest::newRow("small picture") << "small.png" << "100 x 50" << "" << "png";
    // The type is the suffix exactly as written in the file name, with no change of case.
    QTest::newRow("suffix as written") << "Upper.PNG" << "30 x 20" << "" << "PNG";
    // The PDFs are not images, so the page shows 0 x 0 for them.
    QTest::newRow("one mebibyte") << "mebi.pdf" << "0 x 0" << "1 M" << "pdf";
    QTest::newRow("one and a half") << "half.pdf" << "0 x 0" << "1.5 M" << "pdf";
    QTest::newRow("no bytes") << "empty.pdf" << "0 x 0" << "0 M" << "pdf";
}

void TestMedialibBrowserProperty::singleResourceValues()
{
    QFETCH(QString, name);
    QFETCH(QString, dimensions);
    QFETCH(QString, size);
    QFETCH(QString, type);
    const IResourcePtr res = resource(name);
    QVERIFY(res);
    selectResources({res});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    QCOMPARE(page->nameLineEdit()->text(), name);
    QCOMPARE(page->resolutionLabel()->text(), dimensions);
    if (size.isEmpty()) {
        // Bytes divided by 1048576 and formatted with up to six significant digits, plus " M". A
        // 524288-byte file, for example, would give "0.5 M".
        const double mebi = double(QFileInfo(res->path()).size()) / 1048576.0;
        size = QString::number(mebi, 'g', 6) + QStringLiteral(" M");
        // This checks that the PNG's size is not a whole number of mebibytes, so the row really
        // tests fractional text and not the whole-number case covered by the PDF rows.
        QVERIFY(size.contains(QLatin1Char('.')) || size.contains(QLatin1Char('e')));
    }
    QCOMPARE(page->sizeLabel()->text(), size);
    QCOMPARE(page->typeLabel()->text(), type);
    // The date is compared with the resource's own add date in a fixed format, and the regular
    // expression below also fixes the shape, so a change of locale cannot pass unnoticed.
    QCOMPARE(page->dateLabel()->text(),
             res->addDate().toString(QStringLiteral("yyyy/MM/dd hh:mm")));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$"))
                .match(page->dateLabel()->text())
                .hasMatch());
    QCOMPARE(page->pathTextEdit()->toPlainText(), res->path());
    QVERIFY(page->pathTextEdit()->isReadOnly());
    // The path box is never shorter than 30 pixels; pathBoxShowsTheWholePath checks when it grows
    // beyond that.
    QVERIFY(page->pathTextEdit()->height() >= 30);
    // No label yet: the hint sits in the chip area.
    QVERIFY(page->chips().isEmpty());
    // The hint is a separate object that exists only while there are no chips; it is looked up by
    // object name, which the check below pins.
    QVERIFY(page->addLabelTip());
    QCOMPARE(page->addLabelTip()->text(), QStringLiteral("添加标签"));
    QCOMPARE(page->addLabelTip()->objectName(), QStringLiteral("mAddLabelTip"));
    QCOMPARE(page->addLabelLineEdit()->placeholderText(), QStringLiteral("添加标签"));
    QCOMPARE(page->labelContainerFrame()->objectName(), QStringLiteral("labelContainerFrame"));
    QCOMPARE(page->labelContainerFrame()->minimumHeight(), 50);
}

void TestMedialibBrowserProperty::addLabelByName()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    selectResources({a});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    typeAndReturn(page->addLabelLineEdit(), QStringLiteral("live"));
    // A successful add clears the edit, ready for the next name.
    QCOMPARE(page->addLabelLineEdit()->text(), QString());
    QCOMPARE(chipNames(page->chips()), QStringList{QStringLiteral("live")});
    QCOMPARE(librarylabelsNamed(QStringLiteral("live")), 1);
    // Once a chip exists the hint is gone, and the getter returns null.
    QVERIFY(!page->addLabelTip());
    // The chip carries the stored label, by identifier.
    QCOMPARE(chipIds(page->chips()), labelIdsOf(a->path()));

    // The same name on another resource relates it to the existing label.
    selectResources({b});
    // Adding an existing name to b relates b to the same label: the count of labels named "live"
    // stays 1 and both resources report the same id.
    typeAndReturn(page->addLabelLineEdit(), QStringLiteral("live"));
    QCOMPARE(librarylabelsNamed(QStringLiteral("live")), 1);
    QCOMPARE(labelIdsOf(b->path()), labelIdsOf(a->path()));
    QCOMPARE(chipIds(page->chips()), labelIdsOf(a->path()));

    // Text is taken as typed; an empty text does nothing.
    typeAndReturn(page->addLabelLineEdit(), QStringLiteral(" 夜景 "));
    // Leading and trailing spaces are kept, both in the chip text and in the stored label name.
    QCOMPARE(chipNames(page->chips()),
             (QStringList{QStringLiteral("live"), QStringLiteral(" 夜景 ")}));
    QCOMPARE(librarylabelsNamed(QStringLiteral(" 夜景 ")), 1);
    // The spy is created only now, so the empty-text attempt is the only thing it can record.
    QSignalSpy added(explorer(), &IExplorer::labelAdd);
    typeAndReturn(page->addLabelLineEdit(), QString());
    QCOMPARE(added.count(), 0);
    QCOMPARE(page->chips().size(), 2);
}

void TestMedialibBrowserProperty::chipDeleteRemovesTheLabelAndDefersDeletion()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    QString error;
    // Labels are created in the store first; addResourceLabel then relates each resource to a
    // label by name.
    for (const char *name : {"solo", "shared"})
        explorer()->addLabel(QString::fromUtf8(name), error);
    explorer()->addResourceLabel(a->path(), QStringLiteral("solo"), error);
    explorer()->addResourceLabel(a->path(), QStringLiteral("shared"), error);
    explorer()->addResourceLabel(b->path(), QStringLiteral("shared"), error);
    selectResources({a});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    // Chips appear in the order the relations were added, which is why index 0 is "solo" below.
    QCOMPARE(chipNames(page->chips()), (QStringList{"solo", "shared"}));

    // The click rebuilds the page from inside the chip's own button; the old
    // chip leaves the view at once and is deleted once control is back in
    // the event loop.
    QPointer<LabelWidget> solo = page->chips().at(0);
    QTest::mouseClick(solo->delButton(), Qt::LeftButton);
    // The chip object still exists right after the click because its deletion was deferred; only
    // the flush below runs it.
    QVERIFY(solo);
    QVERIFY(solo->isHidden());
    // The page is already rebuilt without "solo", even though the old chip object is still alive.
    QCOMPARE(chipNames(page->chips()), QStringList{"shared"});
    flushDeferredDeletes();
    QVERIFY(!solo);
    // No resource keeps "solo": the label is gone from the library.
    QCOMPARE(librarylabelsNamed(QStringLiteral("solo")), 0);

    // "shared" stays in the library for b.
    QPointer<LabelWidget> shared = page->chips().at(0);
    QTest::mouseClick(shared->delButton(), Qt::LeftButton);
    QVERIFY(shared);
    flushDeferredDeletes();
    QVERIFY(!shared);
    QVERIFY(page->chips().isEmpty());
    QVERIFY(page->addLabelTip());
    // Removing a relation deletes the label only when no resource keeps it; b still holds
    // "shared", so the label stays.
    QCOMPARE(librarylabelsNamed(QStringLiteral("shared")), 1);
    QCOMPARE(labelIdsOf(a->path()), QStringList());
    QCOMPARE(labelIdsOf(b->path()).size(), 1);
}

void TestMedialibBrowserProperty::chipsFollowStoreSignals()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    QString error;
    // The label exists in the library but is related to nothing, so a starts with no chips.
    explorer()->addLabel(QStringLiteral("outside"), error);
    selectResources({a});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    QVERIFY(page->chips().isEmpty());

    // Changes made elsewhere reach the shown page through the store.
    explorer()->addResourcesLabel({a->path()}, QStringLiteral("outside"), error);
    // A relation added straight through the store appears on the shown page with no new selection.
    QCOMPARE(chipNames(page->chips()), QStringList{"outside"});
    explorer()->removeResourcesLabel({a->path()}, QStringLiteral("outside"), error);
    QVERIFY(page->chips().isEmpty());
    QVERIFY(page->addLabelTip());

    // The multi-selection page follows while it is shown, and while hidden.
    selectResources({a, b});
    ResourceListPropertyWidget *multi = m_panel->resourceListPropertyWidget();
    explorer()->addResourcesLabel({a->path()}, QStringLiteral("outside"), error);
    // The list page shows only labels that all selected resources share; only a holds "outside" so
    // far, so there is no chip.
    QVERIFY(multi->chips().isEmpty());
    explorer()->addResourcesLabel({b->path()}, QStringLiteral("outside"), error);
    // With b related as well, both share the label and it appears.
    QCOMPARE(chipNames(multi->chips()), QStringList{"outside"});
    selectResources({});
    QVERIFY(multi->isHidden());
    explorer()->removeResourcesLabel({b->path()}, QStringLiteral("outside"), error);
    // The hidden list page still reacts to the store: removing b's relation empties its chips.
    QVERIFY(multi->chips().isEmpty());
}

void TestMedialibBrowserProperty::multiSelectionSharesLabels()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    const IResourcePtr c = resource("c.png");
    QString error;
    for (const char *name : {"both", "onlyA", "all3"})
        explorer()->addLabel(QString::fromUtf8(name), error);
    explorer()->addResourcesLabel({a->path(), b->path()}, QStringLiteral("both"), error);
    explorer()->addResourcesLabel({a->path()}, QStringLiteral("onlyA"), error);
    // The relations give a and b "both", a alone "onlyA", and all three "all3", so each selection
    // below has a known shared set.
    explorer()->addResourcesLabel({a->path(), b->path(), c->path()}, QStringLiteral("all3"),
                                  error);

    selectResources({a, b});
    ResourceListPropertyWidget *multi = m_panel->resourceListPropertyWidget();
    QCOMPARE(multi->countLabel()->text(), QStringLiteral("选中资源:2个"));
    QStringList names = chipNames(multi->chips());
    // Sorted because the test fixes which labels are shared, not their order.
    names.sort();
    QCOMPARE(names, (QStringList{"all3", "both"}));
    // The list page has the same fixed width as the placeholder page.
    QCOMPARE(multi->width(), 240);

    selectResources({a, b, c});
    QCOMPARE(multi->countLabel()->text(), QStringLiteral("选中资源:3个"));
    // Adding c leaves only "all3", the one label all three resources hold.
    QCOMPARE(chipNames(multi->chips()), QStringList{"all3"});
    // The chip's label is the stored one.
    QVERIFY(labelIdsOf(c->path()).contains(multi->chips().first()->label()->id()));

    // Nothing in common: the hint.
    selectResources({c, resource("small.png")});
    QVERIFY(multi->chips().isEmpty());
    QVERIFY(multi->addLabelTip());
    QCOMPARE(multi->addLabelTip()->text(), QStringLiteral("添加标签"));
}

void TestMedialibBrowserProperty::multiSelectionAddsAndRemovesForAll()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    selectResources({a, b});
    ResourceListPropertyWidget *multi = m_panel->resourceListPropertyWidget();
    // A name added on the list page is related to every selected resource, which the matching ids
    // for a and b below confirm.
    typeAndReturn(multi->addLabelLineEdit(), QStringLiteral("group"));
    QCOMPARE(multi->addLabelLineEdit()->text(), QString());
    QCOMPARE(chipNames(multi->chips()), QStringList{"group"});
    QCOMPARE(librarylabelsNamed(QStringLiteral("group")), 1);
    QCOMPARE(labelIdsOf(a->path()), labelIdsOf(b->path()));
    QCOMPARE(labelIdsOf(a->path()).size(), 1);

    // The chip is deleted later: every removal below rebuilds the page.
    QPointer<LabelWidget> chip = multi->chips().first();
    QTest::mouseClick(chip->delButton(), Qt::LeftButton);
    QVERIFY(chip);
    flushDeferredDeletes();
    QVERIFY(!chip);
    QVERIFY(labelIdsOf(a->path()).isEmpty());
    QVERIFY(labelIdsOf(b->path()).isEmpty());
    // With neither resource holding it, the label is removed from the library.
    QCOMPARE(librarylabelsNamed(QStringLiteral("group")), 0);
    QVERIFY(multi->chips().isEmpty());
}

void TestMedialibBrowserProperty::renameThroughTheNameEdit()
{
    const IResourcePtr c = resource("c.png");
    selectResources({c});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    // The spy counts every name change the store announces, including the one made directly on the
    // resource object below.
    QSignalSpy renamed(explorer(), &IExplorer::resourceNameChanged);

    typeAndReturn(page->nameLineEdit(), QStringLiteral("夜景 01"));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(explorer()->resourceByPath(c->path())->name(), QStringLiteral("夜景 01"));
    // The page now holds the announced object.
    QCOMPARE(page->resource()->name(), QStringLiteral("夜景 01"));

    // Unchanged: nothing is sent.
    emit page->nameLineEdit()->editingFinished();
    QCOMPARE(renamed.count(), 1);

    // Empty names are stored too.
    typeAndReturn(page->nameLineEdit(), QString());
    // An empty name is written like any other, and the store keeps the empty string.
    QCOMPARE(renamed.count(), 2);
    QCOMPARE(explorer()->resourceByPath(c->path())->name(), QString());

    // A rename made elsewhere shows in the edit.
    explorer()->resourceByPath(c->path())->setName(QStringLiteral("c.png"));
    QCOMPARE(page->nameLineEdit()->text(), QStringLiteral("c.png"));
    QCOMPARE(renamed.count(), 3);
}

void TestMedialibBrowserProperty::resourcePageSubscribesOnce()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    QString error;
    explorer()->addLabel(QStringLiteral("base"), error);
    explorer()->addResourcesLabel({a->path()}, QStringLiteral("base"), error);

    // Show the resource page many times, and the whole panel once more.
    for (int i = 0; i < 4; ++i) {
        selectResources({a});
        selectResources({a, b});
    }
    m_panel->hide();
    m_panel->show();
    selectResources({a});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    QCOMPARE(chipNames(page->chips()), QStringList{"base"});
    // Flush before counting, so only chips from the latest rebuild are left in the frame.
    flushDeferredDeletes();
    const auto chipObjects = [page] {
        return page->labelContainerFrame()->findChildren<LabelWidget *>().size();
    };
    // One live chip object for the one label "base".
    QCOMPARE(chipObjects(), 1);

    // One label through the edit: the store announces the new relation twice,
    // so the page rebuilds twice (two chips each), not once per earlier show.
    typeAndReturn(page->addLabelLineEdit(), QStringLiteral("once"));
    QCOMPARE(chipNames(page->chips()), (QStringList{"base", "once"}));
    // Before the flush: the 1 old chip plus 2 rebuilds of 2 chips each gives 1 + 2 * 2 = 5
    // objects; repeated subscriptions would add 2 for every extra rebuild.
    QCOMPARE(chipObjects(), 1 + 2 * 2);
    flushDeferredDeletes();
    // After the deferred deletions only the chips of the last rebuild remain: "base" and "once".
    QCOMPARE(chipObjects(), 2);
}

void TestMedialibBrowserProperty::chipAreaOpensTheSelector()
{
    const IResourcePtr a = resource("a.png");
    const IResourcePtr b = resource("b.png");
    QString error;
    explorer()->addLabel(QStringLiteral("chip"), error);
    explorer()->addResourcesLabel({a->path()}, QStringLiteral("chip"), error);
    selectResources({a});
    ResourcePropertyWidget *page = m_panel->resourcePropertyWidget();
    // The selector is created lazily; no selector exists before the first press on the chip area.
    QVERIFY(!page->labelSelector());

    // A press on the chip's delete button is the button's own.
    QTest::mouseClick(page->chips().first()->delButton(), Qt::LeftButton);
    // The delete click removes the label without opening the selector, so the press does not reach
    // the chip area.
    QVERIFY(!page->labelSelector());
    QVERIFY(page->chips().isEmpty());

    // A press on the hint reaches the chip area and opens the selector, a
    // window of its own, with the page's resource.
    QTest::mousePress(page->addLabelTip(), Qt::LeftButton);
    LableSelectorWidget *selector = page->labelSelector();
    QVERIFY(selector);
    QVERIFY(selector->isVisible());
    QVERIFY(selector->isWindow());
    // A parentless top-level window, so it does not sit inside the panel's layout.
    QVERIFY(!selector->parentWidget());
    QCOMPARE(selector->resources().size(), 1);
    QCOMPARE(selector->resources().first()->id(), a->id());
    selector->close();

    // The multi-selection page hands over its whole list, to its own window;
    // the resource page's window is reused with the new resource.
    selectResources({a, b});
    ResourceListPropertyWidget *multi = m_panel->resourceListPropertyWidget();
    // A right-button press on the list page's frame opens its selector too.
    QTest::mousePress(multi->labelContainerFrame(), Qt::RightButton);
    QVERIFY(multi->labelSelector());
    QVERIFY(multi->labelSelector() != selector);
    QCOMPARE(multi->labelSelector()->resources().size(), 2);
    selectResources({b});
    // The page's selector is kept after close and reused; the next press only swaps its resources.
    QTest::mousePress(page->labelContainerFrame(), Qt::LeftButton);
    QCOMPARE(page->labelSelector(), selector);
    QCOMPARE(selector->resources().first()->id(), b->id());
}

void TestMedialibBrowserProperty::folderPage()
{
    FolderPropertyWidget *page = m_panel->folderPropertyWidget();
    const IFolderPtr all = BrowserFixture::allFolder();
    BrowserFixture::selectFolder(all);
    // The built-in all-resources folder shows its fixed name, and both fields are read-only.
    QCOMPARE(page->nameLineEdit()->text(), QStringLiteral("所有"));
    QVERIFY(page->nameLineEdit()->isReadOnly());
    QVERIFY(page->countLineEdit()->isReadOnly());
    // It holds every generated resource, so the count equals m_resources.size(), which is 9 here.
    QCOMPARE(page->countLineEdit()->text(), QString::number(m_resources.size()));

    // A fixed folder: leaving the edit writes nothing.
    QSignalSpy folderRenamed(explorer(), &IExplorer::folderNameChanged);
    emit page->nameLineEdit()->editingFinished();
    QCOMPARE(folderRenamed.count(), 0);

    // The empty dustbin shows 0.
    BrowserFixture::selectFolder(BrowserFixture::dustbinFolder());
    // Nothing has been moved to the dustbin in these tests, so its count is 0.
    QCOMPARE(page->countLineEdit()->text(), QStringLiteral("0"));
    QVERIFY(page->nameLineEdit()->isReadOnly());

    QString error;
    const IFolderPtr mine = explorer()->addFolder(QStringLiteral("文件夹"), FolderTypeOrdinary,
                                                  error);
    QVERIFY(mine);
    explorer()->addResourcesToFolder({resource("a.png")->path()}, mine->id(), error);
    BrowserFixture::selectFolder(mine);
    // Selecting a folder always switches to the folder tab.
    QCOMPARE(m_panel->tabWidget()->currentIndex(), m_panel->folderTabIndex());
    QCOMPARE(page->countLineEdit()->text(), QStringLiteral("1"));
    // An ordinary folder, unlike the built-in ones, allows renaming through the page.
    QVERIFY(!page->nameLineEdit()->isReadOnly());
    page->nameLineEdit()->setFocus();
    // Typed by keys, so the edit is modified just as user input would make it.
    typeByKeys(page->nameLineEdit(), QStringLiteral("演出"));
    QTest::keyClick(page->nameLineEdit(), Qt::Key_Return);
    QCOMPARE(folderRenamed.count(), 1);
    QCOMPARE(explorer()->folderById(mine->id())->name(), QStringLiteral("演出"));
    // A second editingFinished without new typing writes nothing; the count stays at 1.
    emit page->nameLineEdit()->editingFinished();
    QCOMPARE(folderRenamed.count(), 1);

    // The page does not follow the store: the count stays until the next
    // folder selection.
    explorer()->addResourcesToFolder({resource("b.png")->path()}, mine->id(), error);
    // The store changed but the page still shows 1 until the folder is selected again.
    QCOMPARE(page->countLineEdit()->text(), QStringLiteral("1"));
    BrowserFixture::selectFolder(all);
    // Selecting another folder and then this one rereads the count, which is now 2.
    BrowserFixture::selectFolder(mine);
    QCOMPARE(page->countLineEdit()->text(), QStringLiteral("2"));
    // The folder is removed so that later tests do not see it in the store.
    explorer()->removeFolder(mine->id(), error);
}

void TestMedialibBrowserProperty::folderPageWithoutFolder()
{
    // A page that was never given a folder, created outside the panel.
    FolderPropertyWidget page;
    QSignalSpy folderRenamed(explorer(), &IExplorer::folderNameChanged);
    page.nameLineEdit()->setText(QStringLiteral("x"));
    emit page.nameLineEdit()->editingFinished();
    // With no folder, refresh leaves the typed name as it is and the count empty, and no rename is
    // announced.
    page.refresh();
    QCOMPARE(folderRenamed.count(), 0);
    QCOMPARE(page.nameLineEdit()->text(), QStringLiteral("x"));
    QCOMPARE(page.countLineEdit()->text(), QString());
}

void TestMedialibBrowserProperty::folderPageKeepsARenameMadeInTheTree()
{
    // The tree and the panel side by side in one active window, so that
    // clicks and Tab move the focus as they do in the program.
    m_panel.reset();
    QString error;
    const IFolderPtr mine = explorer()->addFolder(QStringLiteral("文件夹"), FolderTypeOrdinary,
                                                  error);
    QVERIFY(mine);
    QWidget window;
    // The layout parents the tree and the panel to the window, which deletes them when it goes out
    // of scope.
    auto *layout = new QHBoxLayout(&window);
    auto *tree = new ClassificationManagerView;
    auto *panel = new PropertyPanel(nullptr);
    layout->addWidget(tree);
    layout->addWidget(panel);
    window.resize(700, 500);
    window.show();
    window.activateWindow();
    // An active window is needed so that clicks and Tab really move the keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The folder items exist only once the folder branch is expanded.
    tree->folderManagerItem()->setExpanded(true);
    ClassificationTreeItemFolder *item = tree->folderManagerItem()->folderItem(mine->id());
    QVERIFY(item);
    EditLabel *label = item->itemWidget()->nameLabel();
    FolderPropertyWidget *page = panel->folderPropertyWidget();
    QLineEdit *name = page->nameLineEdit();
    QSignalSpy renamed(explorer(), &IExplorer::folderNameChanged);

    // The first click of the double click selects the folder, so the page
    // shows its name; the double click opens the in-place edit.
    QTest::mouseClick(label, Qt::LeftButton);
    // The ternary avoids calling through a null folder, so a missing selection fails the
    // comparison instead of crashing.
    QCOMPARE(page->folder() ? page->folder()->id() : QString(), mine->id());
    QCOMPARE(name->text(), QStringLiteral("文件夹"));
    QTest::mouseDClick(label, Qt::LeftButton);
    QLineEdit *inPlace = label->lineEdit();
    QVERIFY(inPlace);
    typeByKeys(inPlace, QStringLiteral("Stage"));
    QTest::keyClick(inPlace, Qt::Key_Return);
    // Return closes the in-place edit, and the getter returns null again.
    QVERIFY(!label->lineEdit());
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(explorer()->folderById(mine->id())->name(), QStringLiteral("Stage"));

    // Into the page's name field and out again with Tab, nothing typed:
    // nothing is written, the rename stays.
    QTest::mouseClick(name, Qt::LeftButton);
    // The click gives the page's name field focus; the Tab below takes it away, which ends
    // editing.
    QVERIFY(name->hasFocus());
    QTest::keyClick(name, Qt::Key_Tab);
    QVERIFY(!name->hasFocus());
    // Leaving without typing must not write the page's old name over the rename made in the tree;
    // the count stays at 1.
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(explorer()->folderById(mine->id())->name(), QStringLiteral("Stage"));
    QCOMPARE(label->text(), QStringLiteral("Stage"));

    // A name the user types there is written, once, on Tab.
    QTest::mouseClick(name, Qt::LeftButton);
    typeByKeys(name, QStringLiteral("夜场"));
    QTest::keyClick(name, Qt::Key_Tab);
    QCOMPARE(renamed.count(), 2);
    QCOMPARE(explorer()->folderById(mine->id())->name(), QStringLiteral("夜场"));
    // The tree label follows a rename made through the page.
    QCOMPARE(label->text(), QStringLiteral("夜场"));
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_Tab);
    // A focus round trip after the rename writes nothing more.
    QCOMPARE(renamed.count(), 2);
    explorer()->removeFolder(mine->id(), error);
}

void TestMedialibBrowserProperty::textsStayChineseInEnglish()
{
    lumaretInitResources();
    QTranslator english;
    // The translation file comes from the program's compiled resources, which lumaretInitResources
    // registers first.
    QVERIFY(english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
    // One known translation proves that the file loaded and really translates.
    QCOMPARE(english.translate("SystemSettingsWidget", "确定"), QStringLiteral("Ok"));
    const QList<QPair<const char *, QStringList>> texts{
        {"PropertyPanel", {"文件夹属性", "资源属性"}},
        {"FolderPropertyWidget", {"名称:", "资源数量:"}},
        {"ResourcePropertyWidget", {"添加标签", "基本信息", "尺寸", "大小", "类型", "添加日期", "路径"}},
        {"ResourceListPropertyWidget", {"添加标签", "选中资源:", "个"}},
        {"ResourceMissingProperty", {"点击文件查看"}},
        {"LableSelectorWidget", {"添加标签", "创建或搜索标签", "存在标签"}}};
    for (const auto &context : texts) {
        for (const QString &text : context.second)
            QCOMPARE(english.translate(context.first, text.toUtf8().constData()), QString());
    }
    // A panel built while the translator is installed still shows the source text in its tab.
    QVERIFY(QCoreApplication::installTranslator(&english));
    PropertyPanel panel(nullptr);
    QCOMPARE(panel.tabWidget()->tabText(0), QStringLiteral("文件夹属性"));
    // The translator is removed before the local variable dies, so the application is not left
    // holding a pointer to it.
    QVERIFY(QCoreApplication::removeTranslator(&english));
}

void TestMedialibBrowserProperty::pathBoxShowsTheWholePath_data()
{
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("wide panel: one line in 30 pixels") << 1600 << true;
    QTest::newRow("narrow panel: the box grows") << 300 << false;
}

void TestMedialibBrowserProperty::pathBoxShowsTheWholePath()
{
    QFETCH(int, panelWidth);
    QFETCH(bool, oneLine);
    // The width is set before the selection, so the path box is laid out for this width.
    m_panel->resize(panelWidth, 600);
    selectResources({resource("big.png")});
    // A short wait lets the pending layout finish before the height is read.
    QTest::qWait(20);
    QTextEdit *box = m_panel->resourcePropertyWidget()->pathTextEdit();
    if (oneLine)
        QVERIFY2(box->height() == 30, qPrintable(QStringLiteral("%1 high, %2 wide: %3").arg(box->height()).arg(box->width()).arg(box->toPlainText())));
    else
        QVERIFY2(box->height() > 30, qPrintable(QString::number(box->height())));
    // The texts that cutTexts returns for the panel must be empty, otherwise they are listed one
    // per line in the failure message.
    const QStringList cuts = cutTexts(m_panel.get());
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserProperty)
#include "tst_medialib_browser_property.moc"
