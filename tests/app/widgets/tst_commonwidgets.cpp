/*
 * Tests three shared widgets. The tree widget's press and double-click signals must fire only
 * after the standard item-view handling has run. Each extended tool button must emit its own
 * signal and no other. The button row and the settings dialog must keep their designed layouts.
 * Tree tests drive the widget with synthetic mouse events sent straight to the viewport through
 * sendToViewport, and they read results back through selectedTexts. initTestCase calls
 * lumaretInitResources once before any test, and the icon checks then load ":/" paths.
 */
#include "app/widgets/laextendedbuttonlistwidget.h"
#include "app/widgets/lasettingdialog.h"
#include "app/widgets/latreewidget.h"
#include "src/lumaretresources.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

void sendToViewport(LATreeWidget *tree, QEvent::Type type, const QPoint &pos)
{
    // A press or double click reports the left button as held, while a release reports no button
    // held, as a real mouse would.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The global position is mapped from the viewport, so a press at (10, 20) carries the screen
    // point of that viewport pixel. sendEvent delivers synchronously, so every handler has run by
    // the time this returns.
    QMouseEvent event(type, pos, tree->viewport()->mapToGlobal(pos), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &event);
}

QStringList selectedTexts(const QTreeWidget *tree)
{
    QStringList texts;
    // The text comes from column 0, in the order selectedItems returns.
    for (const QTreeWidgetItem *item : tree->selectedItems())
        texts.append(item->text(0));
    return texts;
}

// A tree of three top-level items with "a" selected and current.
std::unique_ptr<LATreeWidget> makeTree()
{
    auto tree = std::make_unique<LATreeWidget>();
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const char *text : {"a", "b", "c"})
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QString::fromLatin1(text))));
    tree->resize(300, 300);
    // Showing the tree gives visualItemRect real geometry for the tests to aim at.
    tree->show();
    tree->setCurrentItem(tree->topLevelItem(0));
    return tree;
}

} // namespace

class TestCommonWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void treePressSignalAfterStandardHandling_data();
    void treePressSignalAfterStandardHandling();
    void treeDoubleClickEmitsBoth();

    void extendedButtons_data();
    void extendedButtons();
    void extendedButtonsForm();

    void settingDialogForm();
};

void TestCommonWidgets::initTestCase()
{
    lumaretInitResources();
}

void TestCommonWidgets::treePressSignalAfterStandardHandling_data()
{
    // The expected list is the selection after the press, so the empty-area row checks that "a"
    // stays selected.
    QTest::addColumn<int>("row"); // -1: empty area below the items
    QTest::addColumn<QStringList>("selectedAfter");

    QTest::newRow("item b") << 1 << QStringList{QStringLiteral("b")};
    QTest::newRow("item c") << 2 << QStringList{QStringLiteral("c")};
    QTest::newRow("empty area") << -1 << QStringList{QStringLiteral("a")};
}

void TestCommonWidgets::treePressSignalAfterStandardHandling()
{
    QFETCH(int, row);
    QFETCH(QStringList, selectedAfter);

    auto tree = makeTree();
    QCOMPARE(selectedTexts(tree.get()), QStringList{QStringLiteral("a")});

    const QPoint pos = row >= 0 ? tree->visualItemRect(tree->topLevelItem(row)).center()
                                : QPoint(20, tree->viewport()->height() - 10);
    if (row < 0)
        QVERIFY(!tree->itemAt(pos));

    int emitted = 0;
    QStringList seenSelection;
    QPoint seenPos;
    Qt::MouseButton seenButton = Qt::NoButton;
    // A direct connection runs the lambda inside the press handling. seenSelection therefore
    // records the selection at the moment of emission, and it can equal selectedAfter only if the
    // standard handling ran first.
    connect(tree.get(), &LATreeWidget::MousePressSignal, this,
            [&](QMouseEvent *event) {
                ++emitted;
                seenSelection = selectedTexts(tree.get());
                seenPos = event->pos();
                seenButton = event->button();
            },
            Qt::DirectConnection);

    sendToViewport(tree.get(), QEvent::MouseButtonPress, pos);

    QCOMPARE(emitted, 1);
    QCOMPARE(seenPos, pos);
    QCOMPARE(seenButton, Qt::LeftButton);
    // The receiver already saw the selection the press produced.
    QCOMPARE(seenSelection, selectedAfter);
    QCOMPARE(selectedTexts(tree.get()), selectedAfter);
    // The release ends the press so the tree is not left holding a button.
    sendToViewport(tree.get(), QEvent::MouseButtonRelease, pos);
}

void TestCommonWidgets::treeDoubleClickEmitsBoth()
{
    auto tree = makeTree();
    QTreeWidgetItem *item = tree->topLevelItem(1);
    const QPoint pos = tree->visualItemRect(item).center();

    QStringList order;
    connect(tree.get(), &LATreeWidget::MousePressSignal, this,
            [&](QMouseEvent *event) {
                // The event type is logged as a number so that press and double-click entries
                // differ in the order list.
                order.append(QStringLiteral("press:%1").arg(int(event->type())));
            });
    connect(tree.get(), &LATreeWidget::MouseDClickedSignal, this,
            [&](QMouseEvent *event) {
                order.append(QStringLiteral("double:%1").arg(int(event->type())));
            });
    connect(tree.get(), &QTreeWidget::itemDoubleClicked, this,
            [&](QTreeWidgetItem *clicked) { order.append(QStringLiteral("item:") + clicked->text(0)); });

    // What the window system delivers for a double click.
    sendToViewport(tree.get(), QEvent::MouseButtonPress, pos);
    // The first release and the trailing release add nothing to the expected list, so neither
    // signal fires on a release.
    sendToViewport(tree.get(), QEvent::MouseButtonRelease, pos);
    // Only this event counts as the double click: the expected order holds a single press entry
    // and a single double entry.
    sendToViewport(tree.get(), QEvent::MouseButtonDblClick, pos);
    sendToViewport(tree.get(), QEvent::MouseButtonRelease, pos);

    // The standard handling (itemDoubleClicked) comes before the signal.
    const QStringList expected{QStringLiteral("press:%1").arg(int(QEvent::MouseButtonPress)),
                               QStringLiteral("item:b"),
                               QStringLiteral("double:%1").arg(int(QEvent::MouseButtonDblClick))};
    QCOMPARE(order, expected);
}

void TestCommonWidgets::extendedButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("icon");

    QTest::newRow("setting") << QStringLiteral("toolButton_setting")
                             << QByteArray(SIGNAL(settingSignal()))
                             << QStringLiteral(":/src/Icons/setting.png");
    QTest::newRow("rx2") << QStringLiteral("toolButton_rx2") << QByteArray(SIGNAL(openRx2()))
                         << QStringLiteral(":/src/Icons/Rx2Ico.png");
    QTest::newRow("tz1") << QStringLiteral("toolButton_tz1") << QByteArray(SIGNAL(openTz1()))
                         << QStringLiteral(":/src/Icons/Tz1Ico.png");
    QTest::newRow("rx3") << QStringLiteral("toolButton_rx3") << QByteArray(SIGNAL(openRx3()))
                         << QStringLiteral(":/src/Icons/Rx3Ico.png");
    QTest::newRow("tz2") << QStringLiteral("toolButton_tz2") << QByteArray(SIGNAL(openTz2()))
                         << QStringLiteral(":/src/Icons/Tz3Ico.png");
}

void TestCommonWidgets::extendedButtons()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    QFETCH(QString, icon);

    LAExtendedButtonListWidget row;
    row.show();
    auto *toolButton = row.findChild<QToolButton *>(button);
    QVERIFY(toolButton);
    // The buttons start hidden even though the row itself is shown.
    QVERIFY(toolButton->isHidden());
    QVERIFY(!toolButton->isVisible());
    QVERIFY(toolButton->text().isEmpty());

    // The button draws its icon from the resources, on #ceeaff while pressed.
    QVERIFY(toolButton->styleSheet().contains(icon));
    QVERIFY(toolButton->styleSheet().contains(QLatin1String("#ceeaff")));
    QVERIFY(toolButton->styleSheet().contains(QLatin1String("transparent")));
    // A null pixmap here would mean the resource path in the style sheet does not load.
    QVERIFY(!QPixmap(icon).isNull());

    // All five signals are spied on, so one click proves that only its own signal fired, exactly
    // once.
    const QList<QByteArray> all{SIGNAL(settingSignal()), SIGNAL(openRx2()), SIGNAL(openTz1()),
                                SIGNAL(openRx3()), SIGNAL(openTz2())};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QByteArray &s : all)
        spies.push_back(std::make_unique<QSignalSpy>(&row, s.constData()));

    toolButton->click();

    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(spies[size_t(i)]->count(), all[i] == signal ? 1 : 0);
}

void TestCommonWidgets::extendedButtonsForm()
{
    LAExtendedButtonListWidget row;
    // The form's fixed size is 517 x 30.
    QCOMPARE(row.size(), QSize(517, 30));

    auto *products = row.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    QVERIFY(products);
    QCOMPARE(products->spacing(), 17);
    QStringList order;
    for (int i = 0; i < products->count(); ++i)
        order.append(products->itemAt(i)->widget()->objectName());
    QCOMPARE(order, (QStringList{QStringLiteral("toolButton_rx2"), QStringLiteral("toolButton_tz1"),
                                 QStringLiteral("toolButton_rx3"), QStringLiteral("toolButton_tz2")}));

    auto *outer = row.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_2"));
    QVERIFY(outer);
    QCOMPARE(outer->count(), 3);
    QCOMPARE(outer->itemAt(0)->widget()->objectName(), QStringLiteral("toolButton_setting"));
    QVERIFY(outer->itemAt(1)->spacerItem());
    // The spacer between the setting button and the product layout takes all the stretch, pushing
    // the products to the far end.
    QCOMPARE(outer->stretch(1), 1);
    // The third item is the product layout itself, nested inside the outer one.
    QCOMPARE(outer->itemAt(2)->layout(), products);
}

void TestCommonWidgets::settingDialogForm()
{
    LASettingDialog dialog;
    // The title and size are the form's defaults, which nothing in the dialog overrides.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("LASettingDialog"));
    QCOMPARE(dialog.size(), QSize(400, 300));

    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("tab"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("皮肤"));

    auto *skins = tabs->widget(0)->findChild<QListWidget *>(QStringLiteral("listWidget_Skin"));
    QVERIFY(skins);
    // The skin list starts empty.
    QCOMPARE(skins->count(), 0);
}

// QTEST_MAIN builds a full application, which widgets need, unlike the GUI-less main of the
// settings test.
QTEST_MAIN(TestCommonWidgets)
#include "tst_commonwidgets.moc"
