// The calculator pages driven through their widgets by object name: the
// window-resolution page (modes, output count, validators), the blend page
// (its validator while typing, outputs that stand when an input is cleared),
// the power-cord page (table, density choices, the button as the only
// trigger), the arc form and the calculator switcher.

#include "calculators/ui/fieldcalculationwidget.h"
#include "calculators/ui/powercordcalculationwidget.h"
#include "calculators/ui/screenblendcalc.h"
#include "calculators/ui/screenrescalc.h"
#include "calculators/ui/screenwidget.h"
#include "src/lumaretresources.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>
#include <QFrame>
#include <QGroupBox>
#include <QValidator>
#include <QtTest>

namespace {

// Looks a child up by object name; the type defaults to QLineEdit because most fields checked are
// line edits.
template <typename T = QLineEdit>
T *child(QWidget *page, const char *name)
{
    T *w = page->findChild<T *>(QLatin1String(name));
    // A missing or renamed child stops the whole run with its name, instead of a crash on a null
    // pointer further on.
    if (!w)
        qFatal("no child %s", name);
    return w;
}

QString text(QWidget *page, const char *name) { return child(page, name)->text(); }

// Replaces a field's text the way typing a whole new value does.
void type(QWidget *page, const char *name, const QString &value)
{
    QLineEdit *e = child(page, name);
    // Selecting all first makes the typed keys replace the old text, each key passing the field's
    // validator as real typing does.
    e->selectAll();
    QTest::keyClicks(e, value);
    // keyClicks with an empty string sends no key and leaves the selection in place; Backspace
    // then deletes it so the field ends empty.
    if (value.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
}

} // namespace

class TestCalculatorPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { lumaretInitResources(); }

    // ---- window resolution ----
    void windowStartsWithoutCalculating()
    {
        ScreenResCalc page;
        // 1038 is the form's own text: the defaults calculate to 1036 (see windowEdits), so this
        // shows that construction does not calculate.
        QCOMPARE(text(&page, "lineEdit_9"), QStringLiteral("1038"));
        QCOMPARE(text(&page, "lineEdit_10"), QStringLiteral("1080"));
        QCOMPARE(child<QComboBox>(&page, "comboBox_2")->currentText(), QStringLiteral("1"));
        QCOMPARE(text(&page, "lineEdit_3"), QStringLiteral("5760"));
        // The result fields are disabled and serve only as outputs.
        QVERIFY(!child(&page, "lineEdit_9")->isEnabled());
        QVERIFY(child<QRadioButton>(&page, "radioButton")->isChecked());
    }

    void windowEdits_data()
    {
        QTest::addColumn<QStringList>("edits"); // name=value, typed in order
        QTest::addColumn<QString>("resW");
        QTest::addColumn<QString>("resH");
        // Retyping the default height is enough to trigger the calculation, which turns 1038 into
        // 1036.
        QTest::newRow("any change, defaults") << QStringList{"lineEdit_4=1080"} << "1036" << "1080";
        QTest::newRow("window 5x4") << QStringList{"lineEdit_7=5"} << "1152" << "1080";
        QTest::newRow("4K, 12x5, 6x5")
            << QStringList{"lineEdit_3=3840", "lineEdit_4=2160", "lineEdit_5=12", "lineEdit_6=5", "lineEdit_7=6",
                           "lineEdit_8=5"}
            << "1920" << "2160";
        QTest::newRow("empty window width") << QStringList{"lineEdit_7="} << "0" << "1080";
        // An empty screen width gives 0, as windowResolution does for a screen axis of 0.
        QTest::newRow("empty screen width") << QStringList{"lineEdit_5="} << "0" << "1080";
    }
    void windowEdits()
    {
        QFETCH(QStringList, edits);
        ScreenResCalc page;
        for (const QString &e : edits)
            type(&page, e.section('=', 0, 0).toLatin1().constData(), e.section('=', 1));
        QTEST(text(&page, "lineEdit_9"), "resW");
        QTEST(text(&page, "lineEdit_10"), "resH");
    }

    void windowOutputCount()
    {
        ScreenResCalc page;
        auto *combo = child<QComboBox>(&page, "comboBox_2");
        combo->setCurrentText("10");
        // The output width follows the combo: 10 × 1920 = 19200, then 3 × 1920 = 5760.
        QCOMPARE(text(&page, "lineEdit_3"), QStringLiteral("19200"));
        combo->setCurrentText("3");
        QCOMPARE(text(&page, "lineEdit_3"), QStringLiteral("5760"));
        type(&page, "lineEdit_4", "720");
        // Editing the output height leaves the chosen count and the output width alone.
        QCOMPARE(combo->currentText(), QStringLiteral("3"));
        QCOMPARE(text(&page, "lineEdit_3"), QStringLiteral("5760"));
    }

    void windowPointToPoint_data()
    {
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("outW");
        // The expected index is the count minus one: 25 × 4 gives 3 outputs, index 2, and 3 × 1920
        // = 5760.
        QTest::newRow("25x4") << "25" << "4" << 2 << "5760";
        QTest::newRow("40x4") << "40" << "4" << 4 << "9600";
        QTest::newRow("4x4, at least one") << "4" << "4" << 0 << "1920";
        QTest::newRow("100x4, at most ten") << "100" << "4" << 9 << "19200";
    }
    void windowPointToPoint()
    {
        QFETCH(QString, w);
        QFETCH(QString, h);
        ScreenResCalc page;
        child<QComboBox>(&page, "comboBox_2")->setCurrentIndex(7); // away from every expected index
        type(&page, "lineEdit_5", w);
        type(&page, "lineEdit_6", h);
        // Results are read only after this click, so the combo must have moved from index 7 to the
        // count for the screen size.
        QTest::mouseClick(child<QToolButton>(&page, "toolButton"), Qt::LeftButton);
        QTEST(child<QComboBox>(&page, "comboBox_2")->currentIndex(), "index");
        QTEST(text(&page, "lineEdit_3"), "outW");
    }

    void windowPixelMode()
    {
        ScreenResCalc page;
        page.show();
        QTest::mouseClick(child<QRadioButton>(&page, "radioButton_2"), Qt::LeftButton);
        // Switching to pixels rewrites the window width to 5 and recalculates: 5760 × 5 / 25 =
        // 1152.
        QCOMPARE(text(&page, "lineEdit_7"), QStringLiteral("5"));
        QCOMPARE(text(&page, "lineEdit_9"), QStringLiteral("1152"));
        QCOMPARE(text(&page, "lineEdit_10"), QStringLiteral("1080"));
        QCOMPARE(child<QLabel>(&page, "label_screen")->text(), QStringLiteral("大屏像素："));
        QCOMPARE(child<QLabel>(&page, "label_window")->text(), QStringLiteral("开窗像素："));
        QCOMPARE(child<QLabel>(&page, "label_unit_7")->text(), QStringLiteral("像素"));
        // Whole pixels only now: a decimal point is refused while typing.
        type(&page, "lineEdit_7", "10.5");
        // The '.' keystroke is refused and the following "5" is taken, so "10.5" ends as "105".
        QCOMPARE(text(&page, "lineEdit_7"), QStringLiteral("105"));

        type(&page, "lineEdit_5", "3072");
        type(&page, "lineEdit_6", "1280");
        type(&page, "lineEdit_7", "1024");
        type(&page, "lineEdit_8", "640");
        // Same figures as the core "pixels" row: 5760 × 1024 / 3072 = 1920 and 1080 × 640 / 1280 =
        // 540.
        QCOMPARE(text(&page, "lineEdit_9"), QStringLiteral("1920"));
        QCOMPARE(text(&page, "lineEdit_10"), QStringLiteral("540"));

        // Back to metres: texts stay, decimals are accepted again.
        QTest::mouseClick(child<QRadioButton>(&page, "radioButton"), Qt::LeftButton);
        QCOMPARE(text(&page, "lineEdit_7"), QStringLiteral("1024"));
        QCOMPARE(child<QLabel>(&page, "label_unit_7")->text(), QStringLiteral("米"));
        type(&page, "lineEdit_7", "4.5");
        QCOMPARE(text(&page, "lineEdit_7"), QStringLiteral("4.5"));
        // One validator per field: switching does not pile them up.
        QCOMPARE(child(&page, "lineEdit_7")->findChildren<QValidator *>().size(), 1);
    }

    // ---- projector blend ----
    void blendStartsCalculated()
    {
        ScreenBlendCalc page;
        // Unlike the window page, the blend page shows computed outputs as soon as it is built.
        QCOMPARE(text(&page, "lineEdit_1"), QStringLiteral("4500"));
        QCOMPARE(text(&page, "lineEdit_2"), QStringLiteral("1200"));
        QCOMPARE(text(&page, "lineEdit_3"), QStringLiteral("6.4"));
        QCOMPARE(text(&page, "lineEdit_4"), QStringLiteral("4.0"));
        QCOMPARE(text(&page, "lineEdit_5"), QStringLiteral("3"));
        QCOMPARE(text(&page, "lineEdit"), QStringLiteral("2.1"));
        QCOMPARE(text(&page, "lineEdit_6"), QStringLiteral("32.8"));
        // All seven outputs are disabled and serve only to be read.
        for (const char *out : {"lineEdit", "lineEdit_1", "lineEdit_2", "lineEdit_3", "lineEdit_4", "lineEdit_5",
                                "lineEdit_6"})
            QVERIFY(!child(&page, out)->isEnabled());
    }

    // The table's rules: 8 horizontal ones between the rows and 5 vertical
    // ones from the top rule to the bottom rule, at both sides of the table
    // and between its columns, all drawn and sunken.
    void blendTableRules()
    {
        ScreenBlendCalc page;
        page.show();
        // The geometry checks below need the laid-out positions, so the test waits until the
        // window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QGroupBox *group = child<QGroupBox>(&page, "groupBox");
        QList<QFrame *> horizontal, vertical;
        // The rules are named "line", then "line_1" to "line_12"; the first eight are collected as
        // horizontal and the last five as vertical, which the shape checks below then confirm.
        for (int n = 0; n <= 12; ++n) {
            const QByteArray name = n ? "line_" + QByteArray::number(n) : QByteArray("line");
            QFrame *line = child<QFrame>(&page, name.constData());
            QVERIFY2(line->isVisible(), name.constData());
            QCOMPARE(line->frameShadow(), QFrame::Sunken);
            // Frame geometry is in the parent's coordinates, so this also requires every rule to
            // lie within the group box.
            QVERIFY2(group->rect().contains(line->geometry()), name.constData());
            (n < 8 ? horizontal : vertical) << line;
        }
        // Top and bottom are the centre lines of the first and last horizontal rules; each
        // vertical rule must start and end within 3 pixels of them.
        const int top = horizontal.first()->geometry().center().y();
        const int bottom = horizontal.last()->geometry().center().y();
        int previousX = -1;
        for (QFrame *line : vertical) {
            QCOMPARE(line->frameShape(), QFrame::VLine);
            QVERIFY(line->width() < line->height());
            // Each spans the table, top rule to bottom rule.
            QVERIFY(qAbs(line->geometry().top() - top) <= 3);
            QVERIFY(qAbs(line->geometry().bottom() - bottom) <= 3);
            QVERIFY(line->x() > previousX); // left to right, none on another
            previousX = line->x();
        }
        for (QFrame *line : horizontal) {
            QCOMPARE(line->frameShape(), QFrame::HLine);
            // Each reaches from the left vertical rule to the right one.
            QVERIFY(line->geometry().left() <= vertical.first()->geometry().center().x());
            QVERIFY(line->geometry().right() >= vertical.last()->geometry().center().x());
        }
        // The title column lies between the first two vertical rules, the
        // values right of them: the rules part the columns.
        QLineEdit *first = child(&page, "lineEdit_screen_w");
        QLineEdit *second = child(&page, "lineEdit_screen_h");
        // The field's x in the group box's coordinates, comparable with the rules' geometry.
        const auto inGroup = [group](QWidget *w) { return w->mapTo(group, QPoint(0, 0)).x(); };
        // Screen width sits between vertical rules 1 and 2, screen height between 3 and 4, so the
        // titles lie left of rule 1.
        QVERIFY(inGroup(first) > vertical.at(1)->x() && inGroup(first) + first->width() <= vertical.at(2)->x());
        QVERIFY(inGroup(second) > vertical.at(3)->x() && inGroup(second) + second->width() <= vertical.at(4)->x());
    }

    void blendEdits_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("outputs"); // lineEdit_1.._6, then lineEdit
        // Outputs are compared as displayed text, so formatting such as "5.0" is part of the
        // expectation.
        QTest::newRow("20x5, 1920x1080")
            << QStringList{"lineEdit_screen_w=20", "lineEdit_screen_h=5", "lineEdit_projector_res_h=1080"}
            << QStringList{"4320", "1080", "8.9", "5.0", "3", "37.5", "3.3"};
        QTest::newRow("narrow 4x15") << QStringList{"lineEdit_screen_w=4", "lineEdit_screen_h=15"}
                                     << QStringList{"1920", "7200", "4.0", "2.5", "8", "28.6", "1.1"};
        // One projector gives 0.0 in both of the last two outputs.
        QTest::newRow("one projector 16x10") << QStringList{"lineEdit_screen_w=16", "lineEdit_screen_h=10"}
                                             << QStringList{"1920", "1200", "16.0", "10.0", "1", "0.0", "0.0"};
        // Cleared inputs leave the last outputs (30x4) standing.
        QTest::newRow("cleared input") << QStringList{"lineEdit_screen_w=30", "lineEdit_screen_h="}
                                       << QStringList{"9000", "1200", "6.4", "4.0", "6", "26.2", "1.7"};
        // Width 10 is calculated first; clearing a projector field afterwards leaves those
        // outputs, as in the row above.
        QTest::newRow("cleared projector") << QStringList{"lineEdit_screen_w=10", "lineEdit_projector_res_w="}
                                           << QStringList{"3000", "1200", "6.4", "4.0", "2", "43.8", "2.8"};
    }
    void blendEdits()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, outputs);
        ScreenBlendCalc page;
        for (const QString &e : edits)
            type(&page, e.section('=', 0, 0).toLatin1().constData(), e.section('=', 1));
        const char *names[] = {"lineEdit_1", "lineEdit_2", "lineEdit_3", "lineEdit_4",
                               "lineEdit_5", "lineEdit_6", "lineEdit"};
        QStringList got;
        for (const char *n : names)
            got << text(&page, n);
        QCOMPARE(got, outputs);
    }

    void blendScreenFieldWhileTyping_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("pasted"); // one insertion instead of key by key
        QTest::addColumn<QString>("shown");
        QTest::newRow("9999.9") << "9999.9" << false << "9999.9";
        // Key by key each intermediate text must be accepted: "1000" is, "10000" is not, so the
        // last key is dropped.
        QTest::newRow("10000 refused at the last 0") << "10000" << false << "1000";
        // Only one decimal digit is accepted.
        QTest::newRow("second decimal refused") << "1.25" << false << "1.2";
        // A lone "0", "." or "1e" is no acceptable value, so these cannot be
        // typed key by key; pasted whole they are taken.
        QTest::newRow("0.8 typed") << "0.8" << false << "8";
        QTest::newRow(".8 pasted") << ".8" << true << ".8";
        QTest::newRow("0.8 pasted") << "0.8" << true << "0.8";
        QTest::newRow("1e3 pasted") << "1e3" << true << "1e3";
        // The whole insertion is refused, leaving the field as clear() left it, empty.
        QTest::newRow("0.5 pasted") << "0.5" << true << "";
    }
    void blendScreenFieldWhileTyping()
    {
        QFETCH(QString, keys);
        QFETCH(bool, pasted);
        ScreenBlendCalc page;
        QLineEdit *e = child(&page, "lineEdit_screen_w");
        if (pasted) {
            e->clear();
            // insert hands the validator the complete text in one step.
            e->insert(keys);
        } else {
            type(&page, "lineEdit_screen_w", keys);
        }
        QTEST(e->text(), "shown");
    }

    // ---- power cord ----
    void powerTable()
    {
        PowerCordCalculationWidget page;
        // 22 rows, header included, as in the compiled table checked in tst_powercordcalc.
        QCOMPARE(page.cableTableWidget->rowCount(), 22);
        QCOMPARE(page.cableTableWidget->columnCount(), 5);
        // Both headers are hidden, so the table's first row serves as the visible heading.
        QVERIFY(page.cableTableWidget->horizontalHeader()->isHidden());
        QVERIFY(page.cableTableWidget->verticalHeader()->isHidden());
        QCOMPARE(page.cableTableWidget->columnWidth(4), 250);
        QCOMPARE(page.cableTableWidget->item(0, 0)->text(), QStringLiteral("电缆型号mm²"));
        QCOMPARE(page.cableTableWidget->item(1, 4)->text(), QStringLiteral("4.53"));
        QStringList densities;
        for (int i = 0; i < page.densityComboBox->count(); ++i)
            densities << page.densityComboBox->itemText(i);
        // The combo lists the table's densities in cableDensities order; the first, "6", is
        // preselected.
        QCOMPARE(densities, QStringList({"6", "5", "4", "3.5", "3", "2.5", "2.3", "2.2", "2", "1.8", "1.6", "1.5",
                                         "1.4", "1.3"}));
        QCOMPARE(page.densityComboBox->currentText(), QStringLiteral("6"));
        QVERIFY(page.twoPhaseRadioButton->isChecked());
        // The outputs are read-only rather than disabled as on the window and blend pages.
        QVERIFY(page.currentLineEdit->isReadOnly());
        QVERIFY(page.sectionLineEdit->isReadOnly());
    }

    void powerCalc_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("threePhase");
        QTest::addColumn<QString>("density");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("section");
        QTest::newRow("10 two-phase 6") << "10" << false << "6" << "45.4545" << "7.57576";
        QTest::newRow("10 three-phase 6") << "10" << true << "6" << "19.8613" << "3.31021";
        QTest::newRow("100 three-phase 2.5") << "100" << true << "2.5" << "198.613" << "79.4451";
        QTest::newRow("50 two-phase 4") << "50" << false << "4" << "227.273" << "56.8182";
        QTest::newRow("empty power") << "" << true << "1.3" << "0" << "0";
        // Text with no number gives 0 for both outputs, like an empty field.
        QTest::newRow("no number") << "abc" << false << "6" << "0" << "0";
    }
    void powerCalc()
    {
        QFETCH(QString, power);
        QFETCH(bool, threePhase);
        QFETCH(QString, density);
        PowerCordCalculationWidget page;
        page.show();
        // The page is new, so keyClicks into the empty field leaves exactly the row's text.
        QTest::keyClicks(page.powerLineEdit, power);
        QTest::mouseClick(threePhase ? page.threePhaseRadioButton : page.twoPhaseRadioButton, Qt::LeftButton);
        page.densityComboBox->setCurrentText(density);
        // Guards the row: if the density were missing from the list, the combo would keep another
        // value and the row would test that one instead.
        QCOMPARE(page.densityComboBox->currentText(), density);
        // Nothing is calculated before the button.
        QVERIFY(page.currentLineEdit->text().isEmpty());
        QTest::mouseClick(page.calToolButton, Qt::LeftButton);
        // The figures match the powerCordCalc rows in the core test, shown with six significant
        // digits.
        QTEST(page.currentLineEdit->text(), "current");
        QTEST(page.sectionLineEdit->text(), "section");
    }

    void powerOnlyButtonRecalculates()
    {
        PowerCordCalculationWidget page;
        page.show();
        QTest::keyClicks(page.powerLineEdit, "10");
        QTest::mouseClick(page.calToolButton, Qt::LeftButton);
        QCOMPARE(page.currentLineEdit->text(), QStringLiteral("45.4545"));
        // Appending "0" makes the power 100; with three-phase and 2.5 this is the "100 three-phase
        // 2.5" case.
        QTest::keyClicks(page.powerLineEdit, "0");
        QTest::mouseClick(page.threePhaseRadioButton, Qt::LeftButton);
        page.densityComboBox->setCurrentText("2.5");
        // Changes to power, phase and density do not recalculate; the old results stand until the
        // button.
        QCOMPARE(page.currentLineEdit->text(), QStringLiteral("45.4545"));
        QCOMPARE(page.sectionLineEdit->text(), QStringLiteral("7.57576"));
        QTest::mouseClick(page.calToolButton, Qt::LeftButton);
        QCOMPARE(page.currentLineEdit->text(), QStringLiteral("198.613"));
        QCOMPARE(page.sectionLineEdit->text(), QStringLiteral("79.4451"));
    }

    // ---- arc form and switcher ----
    void arcFormIsStatic()
    {
        FieldCalculationWidget form;
        auto *list = child<QListWidget>(&form, "listWidget");
        // Ten formulas, numbered 1 to 10 in their texts.
        QCOMPARE(list->count(), 10);
        QCOMPARE(list->item(0)->text(), QStringLiteral("1.已知半径R和角度n，求弧长L."));
        QCOMPARE(list->item(9)->text(), QStringLiteral("10.已知高度AD和顶角A,求底边BC."));
        list->setCurrentRow(4);
        type(&form, "lineEdit_para1", "90");
        type(&form, "lineEdit_para2", "2");
        // label_2 keeps item 0's text without its "1." prefix although row 4 is current, and
        // label_11 stays "0.0" after typing: the form reacts to neither the selection nor the
        // inputs.
        QCOMPARE(child<QLabel>(&form, "label_2")->text(), QStringLiteral("已知半径R和角度n，求弧长L."));
        QCOMPARE(child<QLabel>(&form, "label_4")->text(), QStringLiteral("L=n*3.14*r/180"));
        QCOMPARE(child<QLabel>(&form, "label_11")->text(), QStringLiteral("0.0"));
        QCOMPARE(child<QLabel>(&form, "label_para1")->text(), QStringLiteral("L"));
    }

    void switcher()
    {
        ScreenWidget sw;
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QWidget *led = child<QWidget>(&sw, "widget_screencalc");
        QWidget *window = child<QWidget>(&sw, "widget_blend");
        // Names and contents are crossed: "widget_blend" holds the window-resolution page and
        // "widget_res" the blend page; the locals are named by what they hold, and the casts pin
        // that down.
        QWidget *blend = child<QWidget>(&sw, "widget_res");
        QVERIFY(qobject_cast<ScreenResCalc *>(window));
        QVERIFY(qobject_cast<ScreenBlendCalc *>(blend));
        auto shown = [&] { return QList<bool>{led->isVisible(), window->isVisible(), blend->isVisible()}; };
        // At the start only the first calculator is visible.
        QCOMPARE(shown(), QList<bool>({true, false, false}));
        QTest::mouseClick(child<QRadioButton>(&sw, "radioButton_2"), Qt::LeftButton);
        QCOMPARE(shown(), QList<bool>({false, true, false}));
        QTest::mouseClick(child<QRadioButton>(&sw, "radioButton_3"), Qt::LeftButton);
        QCOMPARE(shown(), QList<bool>({false, false, true}));
        // Clicking the checked button again keeps the same page instead of toggling it off.
        QTest::mouseClick(child<QRadioButton>(&sw, "radioButton_3"), Qt::LeftButton);
        QCOMPARE(shown(), QList<bool>({false, false, true}));
        QTest::mouseClick(child<QRadioButton>(&sw, "radioButton"), Qt::LeftButton);
        QCOMPARE(shown(), QList<bool>({true, false, false}));
        // Hidden calculators keep their state.
        QCOMPARE(text(window, "lineEdit_3"), QStringLiteral("5760"));
    }

    // The English edition: titles, and the texts the pixel mode switches to.
    void english()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        // Installed before any page in the block is built, so each is created with its English
        // texts.
        QCoreApplication::installTranslator(&translator);
        {
            ScreenResCalc window;
            QCOMPARE(child<QGroupBox>(&window, "groupBox")->title(), QStringLiteral("Window resolution calculate"));
            // After the switch to pixels the labels take their translated pixel-mode texts.
            QTest::mouseClick(child<QRadioButton>(&window, "radioButton_2"), Qt::LeftButton);
            QCOMPARE(child<QLabel>(&window, "label_screen")->text(), QStringLiteral("Screen pixel:"));
            QCOMPARE(child<QLabel>(&window, "label_unit_5")->text(), QStringLiteral("Pixel"));
            ScreenBlendCalc blend;
            QCOMPARE(child<QGroupBox>(&blend, "groupBox")->title(),
                     QStringLiteral("Projection fusion calculation (only for 1xN level fusion)"));
            ScreenWidget sw;
            QCOMPARE(child<QRadioButton>(&sw, "radioButton_3")->text(),
                     QStringLiteral("Projection splcing fusion calculate"));
            FieldCalculationWidget form;
            QCOMPARE(child<QLabel>(&form, "label_5")->text(), QStringLiteral("sketch map:"));
            // The power-cord page has no English texts.
            PowerCordCalculationWidget power;
            QCOMPARE(power.calToolButton->text(), QStringLiteral("计算"));
        }
        QCoreApplication::removeTranslator(&translator);
    }
};

// QTEST_MAIN is used because these tests build widgets, which need an application object.
QTEST_MAIN(TestCalculatorPages)
#include "tst_calculatorpages.moc"
