// The label chip, the checkable row, the label selector window and the flow
// layout: listing checked labels first, searching and creating, toggling a
// label on every kept resource, following the store only while shown, a
// resource deleted while its window is open, rows and buttons deleted only
// after their own press, and the flow layout's line breaks.

#include "browserfixture.h"

#include "medialib/browser/labelcheckwidget.h"
#include "medialib/browser/labelwidget.h"
#include "medialib/browser/lableselectorwidget.h"
#include "medialib/browser/meiziflowlayout.h"
#include "medialib/store/explorer.h"
#include "tests/support/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Every helper and test case reaches the store through this one accessor, so they all read and
// change the same library.
IExplorer *explorer()
{
    return Explorer::instance();
}

// Destroys every object already scheduled with deleteLater. The tests call it before checking that
// a QPointer has gone null, which is how they prove a row or button was deleted later rather than
// during its own press.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Uses the same {3}-with-empty-text query that cleanup uses to remove labels. It returns the first
// label whose name matches exactly, or a null ILabelPtr when none does.
ILabelPtr storedLabel(const QString &name)
{
    for (const ILabelPtr &label : explorer()->searchLabels({3}, QVariant(QString()))) {
        if (label->name() == name)
            return label;
    }
    return ILabelPtr();
}

// Sorts the names so comparisons do not depend on the order the store returns the labels of the
// resource at path.
QStringList labelNamesOf(const QString &path)
{
    QStringList names;
    for (const ILabelPtr &label : explorer()->searchLabels({2}, QVariant(path)))
        names.append(label->name());
    names.sort();
    return names;
}

// The rows as "name" or "name*" (checked), in layout order.
QStringList rowTexts(const LableSelectorWidget &selector)
{
    QStringList texts;
    for (const LabelCheckWidget *row : selector.rows())
        texts.append(row->text() + (row->isChecked() ? QStringLiteral("*") : QString()));
    return texts;
}

// Matches on the row's label name rather than its displayed text. It returns nullptr when no row
// carries that name, and callers pass the result straight to QTest::mousePress.
LabelCheckWidget *rowNamed(const LableSelectorWidget &selector, const QString &name)
{
    for (LabelCheckWidget *row : selector.rows()) {
        if (row->label()->name() == name)
            return row;
    }
    return nullptr;
}

// Records mouse presses that reach it.
class PressRecorder : public QWidget
{
public:
    // Stays 0 as long as every press is accepted by a child. A press the child ignores would
    // propagate up here.
    int presses = 0;

protected:
    // Only counts presses and does not call the base handler.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

// All cases share the one library built in initTestCase. Resources persist from case to case,
// while cleanup removes every label, so each case starts with no labels.
class TestMedialibBrowserLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void chipShowsItsLabelAndReportsTheButton();
    void rowReportsPressesAndKeepsThem();
    void rowStyleProperty();
    void emptyLibraryLeavesTheWindowEmpty();
    void listsCheckedFirstThenByIdentifier();
    void searchShowsMatchesOrTheCreateButton();
    void createButtonMakesACheckedLabel();
    void togglingChangesEveryKeptResource();
    void followsTheStoreOnlyWhileShown();
    void resourceDeletedMeanwhileIsSkipped();
    void flowLayoutLines_data();
    void flowLayoutLines();
    void flowLayoutSpacingFromTheSurroundings();
    void flowLayoutMinimumSize();

private:
    // Holds both the library and its media files for the lifetime of the test object, so the
    // library outlives every case.
    QTemporaryDir m_dir;
    // The three resources in the order BrowserFixture::add returned them; cases refer to them by
    // index.
    IResourcePtrList m_resources;
};

// Creates the library, writes three 8×8 yellow PNGs under media/, and adds them to the library.
// Any failure stops the whole run before any case starts.
void TestMedialibBrowserLabels::initTestCase()
{
    BrowserFixture::setApplicationNames();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    QStringList paths;
    for (const char *name : {"one.png", "two.png", "three.png"}) {
        paths.append(m_dir.filePath(QStringLiteral("media/") + name));
        QVERIFY(BrowserFixture::writePng(paths.last(), 8, 8, Qt::yellow));
    }
    m_resources = BrowserFixture::add(paths); // one, three, two
    QCOMPARE(m_resources.size(), 3);
}

// Flushes deferred deletes first, so widgets the case scheduled for deletion are gone before the
// labels change. It then removes each label by name and ignores errors.
void TestMedialibBrowserLabels::cleanup()
{
    flushDeferredDeletes();
    QString error;
    for (const ILabelPtr &label : explorer()->searchLabels({3}, QVariant(QString())))
        explorer()->removeLabels(label->name(), error);
}

// A chip starts with a null label. setLabel shows the name, and only a click on the delete button
// emits delButtonClicked; a click on the text label does not.
void TestMedialibBrowserLabels::chipShowsItsLabelAndReportsTheButton()
{
    QString error;
    explorer()->addLabel(QStringLiteral("舞台"), error);
    LabelWidget chip;
    QVERIFY(!chip.label());
    chip.setLabel(storedLabel(QStringLiteral("舞台")));
    QCOMPARE(chip.textLabel()->text(), QStringLiteral("舞台"));
    QCOMPARE(chip.delButton()->objectName(), QStringLiteral("mDelButton"));
    QVERIFY(chip.findChild<QFrame *>(QStringLiteral("mBackgroundFrame")));
    QSignalSpy clicked(&chip, &LabelWidget::delButtonClicked);
    chip.show();
    QTest::mouseClick(chip.delButton(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // Only the button reports.
    QTest::mouseClick(chip.textLabel(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// The row is a child of a PressRecorder, so any press the row ignored would be counted by the
// parent.
void TestMedialibBrowserLabels::rowReportsPressesAndKeepsThem()
{
    PressRecorder parent;
    auto *row = new LabelCheckWidget(&parent);
    QSignalSpy pressed(row, &LabelCheckWidget::mousePressedSignal);
    parent.show();
    // Left, right and middle presses each emit mousePressedSignal, so the row does not filter by
    // button.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mousePress(row, button);
    QCOMPARE(pressed.count(), 3);
    QCOMPARE(parent.presses, 0);
    // The row itself does not toggle.
    QVERIFY(!row->isChecked());
}

// The row mirrors its checked state into a "customCheck" property on its three named parts. Going
// false, true, false checks both directions of the change.
void TestMedialibBrowserLabels::rowStyleProperty()
{
    QString error;
    explorer()->addLabel(QStringLiteral("灯光"), error);
    LabelCheckWidget row;
    row.setLabel(storedLabel(QStringLiteral("灯光")));
    QCOMPARE(row.text(), QStringLiteral("灯光"));
    const QStringList parts{QStringLiteral("panelFrame"), QStringLiteral("iconLabel"),
                            QStringLiteral("textLabel")};
    for (bool checked : {false, true, false}) {
        row.setChecked(checked);
        QCOMPARE(row.isChecked(), checked);
        for (const QString &part : parts) {
            QWidget *widget = row.findChild<QWidget *>(part);
            QVERIFY2(widget, qPrintable(part));
            // Comparing through toString accepts either a string or a bool property, since a bool
            // QVariant converts to "true" or "false".
            QCOMPARE(widget->property("customCheck").toString(),
                     checked ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }
}

// Cleanup has left the library with no labels. The window's fixed texts and its 500×350 size are
// already set at construction.
void TestMedialibBrowserLabels::emptyLibraryLeavesTheWindowEmpty()
{
    LableSelectorWidget selector;
    QCOMPARE(selector.windowTitle(), QStringLiteral("添加标签"));
    QCOMPARE(selector.size(), QSize(500, 350));
    QCOMPARE(selector.searchLineEdit()->placeholderText(), QStringLiteral("创建或搜索标签"));
    QVERIFY(selector.findChild<QLabel *>() != nullptr);
    // With no labels to list and no search text, setResources produces neither rows nor a create
    // button.
    selector.setResources(m_resources);
    QVERIFY(selector.rows().isEmpty());
    QVERIFY(!selector.createButton());
}

void TestMedialibBrowserLabels::listsCheckedFirstThenByIdentifier()
{
    QString error;
    const QStringList names{"red", "green", "blue", "cyan", "magenta"};
    for (const QString &name : names)
        explorer()->addLabel(name, error);
    // Resource 0 carries blue, resource 1 carries magenta and resource 2 carries red. Only
    // resources 0 and 1 are kept, so red counts as unchecked.
    explorer()->addResourcesLabel({m_resources.at(0)->path()}, QStringLiteral("blue"), error);
    explorer()->addResourcesLabel({m_resources.at(1)->path()}, QStringLiteral("magenta"), error);
    explorer()->addResourcesLabel({m_resources.at(2)->path()}, QStringLiteral("red"), error);

    // Expected: the labels of the two kept resources, then the rest, each
    // group by ascending identifier.
    QList<ILabelPtr> labels = explorer()->searchLabels({3}, QVariant(QString()));
    // The expected order is computed from the stored identifiers because their order is not
    // assumed. If the ids ascend in creation order, the expected list is blue*, magenta*, red,
    // green, cyan.
    std::sort(labels.begin(), labels.end(),
              [](const ILabelPtr &a, const ILabelPtr &b) { return a->id() < b->id(); });
    QStringList checked;
    QStringList unchecked;
    for (const ILabelPtr &label : labels) {
        if (label->name() == QLatin1String("blue") || label->name() == QLatin1String("magenta"))
            checked.append(label->name() + QStringLiteral("*"));
        else
            unchecked.append(label->name());
    }

    LableSelectorWidget selector;
    selector.setResources({m_resources.at(0), m_resources.at(1)});
    QCOMPARE(rowTexts(selector), checked + unchecked);
    // The layout holds the rows in that order.
    auto *layout = selector.findChild<MeiziFlowLayout *>();
    QVERIFY(layout);
    // Five items means the layout holds exactly the five label rows and nothing else, such as a
    // create button.
    QCOMPARE(layout->count(), names.size());
    for (int i = 0; i < layout->count(); ++i)
        QCOMPARE(layout->itemAt(i)->widget(), selector.rows().at(i));
}

void TestMedialibBrowserLabels::searchShowsMatchesOrTheCreateButton()
{
    QString error;
    for (const char *name : {"live show", "livestream", "rehearsal"})
        explorer()->addLabel(QString::fromUtf8(name), error);
    // Three labels, two of which contain "live"; one resource is kept.
    LableSelectorWidget selector;
    selector.setResources({m_resources.at(0)});
    selector.show();
    QTest::keyClicks(selector.searchLineEdit(), QStringLiteral("live"));
    QStringList texts = rowTexts(selector);
    // Sorted because the test does not fix the order among the matches.
    texts.sort();
    QCOMPARE(texts, (QStringList{"live show", "livestream"}));
    QVERIFY(!selector.createButton());

    // A text no label contains: only the create button, untranslated.
    selector.searchLineEdit()->clear();
    QTest::keyClicks(selector.searchLineEdit(), QStringLiteral("new1"));
    QVERIFY(selector.rows().isEmpty());
    QVERIFY(selector.createButton());
    QCOMPARE(selector.createButton()->text(), QStringLiteral("创建\"new1\"标签"));

    // A programmatic text is no edit: nothing is searched.
    QPointer<QPushButton> button = selector.createButton();
    // "rehe" would match "rehearsal", but setText is no edit, so the same create button remains.
    selector.searchLineEdit()->setText(QStringLiteral("rehe"));
    QCOMPARE(selector.createButton(), button.data());
    // Emptying the field by typing lists every label.
    selector.searchLineEdit()->selectAll();
    QTest::keyClick(selector.searchLineEdit(), Qt::Key_Backspace);
    QCOMPARE(selector.rows().size(), 3);
    QVERIFY(!selector.createButton());
    // The button is gone from the selector after the backspace but still alive until deferred
    // deletes run.
    flushDeferredDeletes();
    QVERIFY(!button);
}

void TestMedialibBrowserLabels::createButtonMakesACheckedLabel()
{
    LableSelectorWidget selector;
    selector.setResources({m_resources.at(0), m_resources.at(1)});
    selector.show();
    // Waits until the window is exposed so the click reaches a visible button.
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QTest::keyClicks(selector.searchLineEdit(), QStringLiteral("new1"));
    QPointer<QPushButton> button = selector.createButton();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The rebuild ran inside the button's click: it is only deleted later.
    QVERIFY(button);
    QVERIFY(button->isHidden());
    QVERIFY(!selector.createButton());
    // The new label is listed checked, and the typed text stays in the field.
    QCOMPARE(rowTexts(selector), QStringList{"new1*"});
    QCOMPARE(selector.searchLineEdit()->text(), QStringLiteral("new1"));
    QCOMPARE(labelNamesOf(m_resources.at(0)->path()), QStringList{"new1"});
    QCOMPARE(labelNamesOf(m_resources.at(1)->path()), QStringList{"new1"});
    // Only the two kept resources receive the label; the third resource stays without labels.
    QCOMPARE(labelNamesOf(m_resources.at(2)->path()), QStringList());
    flushDeferredDeletes();
    QVERIFY(!button);
}

void TestMedialibBrowserLabels::togglingChangesEveryKeptResource()
{
    QString error;
    explorer()->addLabel(QStringLiteral("half"), error);
    // Only resource 0 carries "half". With resources 0 and 1 kept, the row is still listed as
    // checked.
    explorer()->addResourcesLabel({m_resources.at(0)->path()}, QStringLiteral("half"), error);
    LableSelectorWidget selector;
    selector.setResources({m_resources.at(0), m_resources.at(1)});
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QCOMPARE(rowTexts(selector), QStringList{"half*"});

    // Carried by one of the two: the checked row removes it from both, and
    // the label stays in the library.
    QPointer<LabelCheckWidget> row = rowNamed(selector, QStringLiteral("half"));
    // Pressing the row rebuilds the list during the row's own press. The old row is therefore only
    // hidden here and is deleted at the next flush.
    QTest::mousePress(row, Qt::LeftButton);
    QVERIFY(row);
    QVERIFY(row->isHidden());
    QCOMPARE(rowTexts(selector), QStringList{"half"});
    QCOMPARE(labelNamesOf(m_resources.at(0)->path()), QStringList());
    QCOMPARE(labelNamesOf(m_resources.at(1)->path()), QStringList());
    // Unchecking removes only the relations; the label itself stays in the library.
    QVERIFY(storedLabel(QStringLiteral("half")));
    flushDeferredDeletes();
    QVERIFY(!row);

    // An unchecked row adds the label to both.
    QTest::mousePress(rowNamed(selector, QStringLiteral("half")), Qt::LeftButton);
    QCOMPARE(rowTexts(selector), QStringList{"half*"});
    QCOMPARE(labelNamesOf(m_resources.at(0)->path()), QStringList{"half"});
    QCOMPARE(labelNamesOf(m_resources.at(1)->path()), QStringList{"half"});
}

void TestMedialibBrowserLabels::followsTheStoreOnlyWhileShown()
{
    QString error;
    explorer()->addLabel(QStringLiteral("outside"), error);
    LableSelectorWidget selector;
    // Resource 2 is kept but does not yet carry "outside", so the row starts unchecked.
    selector.setResources({m_resources.at(2)});
    QCOMPARE(rowTexts(selector), QStringList{"outside"});

    // Hidden: no rebuild.
    explorer()->addResourcesLabel({m_resources.at(2)->path()}, QStringLiteral("outside"), error);
    QCOMPARE(rowTexts(selector), QStringList{"outside"});

    // Shown (twice: one subscription): a change rebuilds once per announcement.
    selector.show();
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QPointer<LabelCheckWidget> before = selector.rows().first();
    explorer()->removeResourcesLabel({m_resources.at(2)->path()}, QStringLiteral("outside"),
                                     error);
    QCOMPARE(rowTexts(selector), QStringList{"outside"});
    QVERIFY(selector.rows().first() != before.data());
    // Two rows exist: the replaced one waiting for deferred deletion and its replacement. A second
    // rebuild from a duplicate subscription would leave three.
    QCOMPARE(selector.findChildren<LabelCheckWidget *>().size(), 2);

    // Closed: no rebuild; the search text survives reopening.
    QTest::keyClicks(selector.searchLineEdit(), QStringLiteral("out"));
    selector.close();
    flushDeferredDeletes();
    QPointer<LabelCheckWidget> closedRow = selector.rows().first();
    explorer()->addResourcesLabel({m_resources.at(2)->path()}, QStringLiteral("outside"), error);
    QCOMPARE(selector.rows().first(), closedRow.data());
    // The store now links the label to resource 2, but the closed window still shows the row
    // unchecked.
    QVERIFY(!closedRow->isChecked());
    // Setting the resources again and showing the window brings the rows up to date, while the
    // typed filter "out" stays.
    selector.setResources({m_resources.at(2)});
    selector.show();
    QCOMPARE(selector.searchLineEdit()->text(), QStringLiteral("out"));
    QCOMPARE(rowTexts(selector), QStringList{"outside*"});
}

void TestMedialibBrowserLabels::resourceDeletedMeanwhileIsSkipped()
{
    // A resource of its own, so the others stay for the remaining cases.
    const QString path = m_dir.filePath(QStringLiteral("media/gone.png"));
    QVERIFY(BrowserFixture::writePng(path, 8, 8, Qt::gray));
    const IResourcePtrList added = BrowserFixture::add({path});
    QCOMPARE(added.size(), 1);
    const IResourcePtr gone = added.first();
    const IResourcePtr kept = m_resources.at(0);

    QString error;
    explorer()->addLabel(QStringLiteral("tag"), error);
    LableSelectorWidget selector;
    selector.setResources({gone, kept});
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    // The resource is removed after the window was opened, so the selector still holds it.
    QVERIFY(explorer()->removeResources({path}, error));
    QVERIFY(!explorer()->resourceByPath(path));

    // The spy starts after the removal, so it counts only the announcements caused by the press.
    QSignalSpy relationsAdded(explorer(), &IExplorer::resLabelRelationAdd);
    QTest::mousePress(rowNamed(selector, QStringLiteral("tag")), Qt::LeftButton);
    QCOMPARE(labelNamesOf(kept->path()), QStringList{"tag"});
    QCOMPARE(relationsAdded.count(), 1);
    // The first argument of the single emission, read as a relation list. It holds one relation,
    // for the kept resource only.
    const auto relations = relationsAdded.first().first().value<IResLabelRelationPtrList>();
    QCOMPARE(relations.size(), 1);
    QCOMPARE(relations.first()->resId(), kept->id());
    QCOMPARE(rowTexts(selector), QStringList{"tag*"});

    // And back: only the stored resource had it.
    QTest::mousePress(rowNamed(selector, QStringLiteral("tag")), Qt::LeftButton);
    QCOMPARE(labelNamesOf(kept->path()), QStringList());
    QCOMPARE(rowTexts(selector), QStringList{"tag"});
}

void TestMedialibBrowserLabels::flowLayoutLines_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("width");  // of the layout's rectangle
    QTest::addColumn<int>("margin");
    QTest::addColumn<QList<int>>("lines"); // line of each item
    QTest::addColumn<QList<int>>("xs");    // x of each item
    QTest::newRow("two lines") << QList<int>{40, 50, 60} << 100 << 0 << QList<int>{0, 0, 1}
                               << QList<int>{0, 46, 0};
    QTest::newRow("one line") << QList<int>{20, 20, 20} << 100 << 0 << QList<int>{0, 0, 0}
                              << QList<int>{0, 26, 52};
    // The last pixel column is 99: an item ending exactly there still wraps.
    QTest::newRow("ends at the edge") << QList<int>{47, 47} << 100 << 0 << QList<int>{0, 1}
                                      << QList<int>{0, 0};
    QTest::newRow("first too wide stays") << QList<int>{150, 10} << 100 << 0
                                          << QList<int>{0, 1} << QList<int>{0, 0};
    // Margins of 5 leave the columns 5..94. 50 would start at 5+40+6=51 and end at 101, so it
    // wraps back to x 5.
    QTest::newRow("margins shrink the width") << QList<int>{40, 50} << 100 << 5
                                              << QList<int>{0, 1} << QList<int>{5, 5};
    QTest::newRow("three lines") << QList<int>{60, 60, 60} << 100 << 0 << QList<int>{0, 1, 2}
                                 << QList<int>{0, 0, 0};
}

void TestMedialibBrowserLabels::flowLayoutLines()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, width);
    QFETCH(int, margin);
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, xs);
    // Every item is 20 high with a 6-pixel gap. Each line therefore advances y by 26 from the top
    // margin.
    const int itemHeight = 20;
    const int gap = 6;
    QWidget host;
    auto *layout = new MeiziFlowLayout(&host, margin, gap, gap);
    QList<QWidget *> items;
    for (int w : widths) {
        auto *item = new QWidget(&host);
        item->setFixedSize(w, itemHeight);
        layout->addWidget(item);
        items.append(item);
    }
    QCOMPARE(layout->horizontalSpacing(), gap);
    QCOMPARE(layout->verticalSpacing(), gap);
    const int lineCount = lines.last() + 1;
    // For "two lines" with margin 0, this gives 0+2×20+1×6+0 = 46.
    const int needed = margin + lineCount * itemHeight + (lineCount - 1) * gap + margin;
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->heightForWidth(width), needed);
    // A rectangle of zero height is enough here; the call returns the same height that
    // heightForWidth reports.
    QCOMPARE(layout->doLayout(QRect(0, 0, width, 0), true), needed);

    layout->setGeometry(QRect(0, 0, width, needed));
    for (int i = 0; i < items.size(); ++i) {
        const QRect geometry = items.at(i)->geometry();
        QCOMPARE(geometry.x(), xs.at(i));
        // For the third item of "two lines", y is 0+1×(20+6) = 26.
        QCOMPARE(geometry.y(), margin + lines.at(i) * (itemHeight + gap));
        QCOMPARE(geometry.size(), QSize(widths.at(i), itemHeight));
    }
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    QCOMPARE(layout->count(), widths.size());
    // Out-of-range indexes on both sides return null rather than failing, and takeAt does the
    // same.
    QVERIFY(!layout->itemAt(widths.size()));
    QVERIFY(!layout->itemAt(-1));
    QVERIFY(!layout->takeAt(widths.size()));
}

void TestMedialibBrowserLabels::flowLayoutSpacingFromTheSurroundings()
{
    // No parent: nothing to ask.
    MeiziFlowLayout loose(nullptr, 0, -1, -1);
    QCOMPARE(loose.horizontalSpacing(), -1);
    QCOMPARE(loose.verticalSpacing(), -1);

    // A parent widget answers with its style's layout spacing.
    QWidget host;
    auto *layout = new MeiziFlowLayout(&host, -1, -1, -1);
    // With a parent widget, a -1 spacing falls back to the parent's style metrics for layout
    // spacing.
    QCOMPARE(layout->horizontalSpacing(),
             host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
    QCOMPARE(layout->verticalSpacing(),
             host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));

    // A parent layout answers with its spacing.
    QWidget outerHost;
    auto *outer = new QVBoxLayout(&outerHost);
    outer->setSpacing(11);
    // The inner layout has no parent until addLayout makes the vertical layout its parent.
    // Horizontal then follows the outer spacing of 11, while the explicit vertical 3 is kept.
    auto *inner = new MeiziFlowLayout(nullptr, 0, -1, 3);
    outer->addLayout(inner);
    QCOMPARE(inner->horizontalSpacing(), 11);
    QCOMPARE(inner->verticalSpacing(), 3);
}

void TestMedialibBrowserLabels::flowLayoutMinimumSize()
{
    QWidget host;
    // Margins of 4 on each side add 8 to both dimensions.
    auto *layout = new MeiziFlowLayout(&host, 4, 6, 6);
    for (const QSize &size : {QSize(30, 40), QSize(70, 10), QSize(50, 25)}) {
        auto *item = new QWidget(&host);
        item->setMinimumSize(size);
        item->setMaximumSize(size);
        layout->addWidget(item);
    }
    // The minimum size uses the widest item (70) and the tallest item (40) plus the margins, not
    // the sums, giving 78×48.
    QCOMPARE(layout->minimumSize(), QSize(70 + 8, 40 + 8));
    QCOMPARE(layout->sizeHint(), layout->minimumSize());
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserLabels)
#include "tst_medialib_browser_labels.moc"
