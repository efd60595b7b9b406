/*
 * Drives the LED-wall calculator page the way a user would: it finds child widgets by object name,
 * sets inputs, presses pushButton_2 and reads back the computed text fields. The static helpers
 * carry each test. child and text fetch widgets, treeLabels reads the card list, and
 * exposeAndPaint shows the page and repaints the card plan. usage reads the "LedCal" object from
 * the statistics file, and pressExpectingBox answers the modal size message. initTestCase must run
 * first: it switches QStandardPaths to test mode and deletes the statistics file, so the counters
 * start empty. Most expected values follow from 128 px cabinets, 0.5 m wide, on the default 12 x 5
 * m P3.91 wall.
 */
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "calculators/ui/decodeshowsendcardplan.h"
#include "calculators/ui/devicesettings.h"
#include "calculators/ui/screencalculationwidget.h"
#include "tests/support/modalanswerer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

class TstScreenCalculationWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultsAfterConstruction();
    void pageCalculation_data();
    void pageCalculation();
    void badInputKeepsResults_data();
    void badInputKeepsResults();
    void customSizeLimits_data();
    void customSizeLimits();
    void largestCustomWall();
    void largeAveragePower();
    void zeroColumnsGiveNoCards();
    void powerAndCardLimitFields();
    void usageCounters();
    void savedScreensRoundTrip();
    void deviceSettingsChangeHardware();
    void planPixelsAndPaletteWrap();

private:
    // qFatal ends the whole run rather than one test, so a renamed widget stops everything and
    // prints the missing name.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("missing %s", name);
        return c;
    }
    static QString text(QWidget *w, const char *name) { return child<QLineEdit>(w, name)->text(); }
    // Returns the column-0 text of every top-level item in treeWidget, such as "卡1:12X10". The
    // tests read it after the plan has been painted or recalculated.
    static QStringList treeLabels(QWidget *w)
    {
        QStringList out;
        QTreeWidget *tree = child<QTreeWidget>(w, "treeWidget");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    }
    static void exposeAndPaint(ScreenCalculationWidget &page)
    {
        // Gives the plan widget a real area to split. The repaint then paints it synchronously, so
        // the tree and the card field reflect the plan before the caller reads them.
        page.resize(1200, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.findChild<DecodeShowSendCardPlan *>()->repaint();
    }
    static QJsonObject usage()
    {
        // A missing or unreadable file yields an empty object, so before/after comparisons also
        // work on a fresh run.
        QFile f(LuRegisterLoginManager::usageStatisticsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("LedCal")).toObject();
    }
    // Presses a button that opens the size message and answers it.
    static bool pressExpectingBox(QPushButton *button)
    {
        // Armed before the click, so it is ready to answer the message that the click opens.
        ModalAnswerer answer(ModalAnswerer::clickButton(QMessageBox::Ok));
        button->click();
        // Any other modal text, or no modal at all, returns false.
        return answer.answered() && answer.modalText() == QStringLiteral("输入尺寸不规范，计算会有错误。");
    }
};

void TstScreenCalculationWidget::initTestCase()
{
    // Test mode redirects the standard locations, so the statistics path points away from the
    // user's real data for the whole run.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(LuRegisterLoginManager::usageStatisticsPath());
}

void TstScreenCalculationWidget::defaultsAfterConstruction()
{
    const QJsonObject before = usage();
    ScreenCalculationWidget page;
    // The defaults trace as 12 x 5 m = 60 m², and 24 x 10 cabinets = 240. Pixels are 24 x 128 =
    // 3072 by 10 x 128 = 1280, which gives 3932160 points.
    QCOMPARE(text(&page, "lineEdit_area"), QStringLiteral("60"));
    QCOMPARE(text(&page, "lineEdit_blocks_w"), QStringLiteral("24"));
    QCOMPARE(text(&page, "lineEdit_blocks_h"), QStringLiteral("10"));
    QCOMPARE(text(&page, "lineEdit_blocks_total"), QStringLiteral("240"));
    QCOMPARE(text(&page, "lineEdit_pts_w"), QStringLiteral("3072"));
    QCOMPARE(text(&page, "lineEdit_pts_h"), QStringLiteral("1280"));
    QCOMPARE(text(&page, "lineEdit_pts_total"), QStringLiteral("3932160"));
    QCOMPARE(text(&page, "lineEdit_power"), QStringLiteral("24"));
    QCOMPARE(text(&page, "lineEdit_16"), QStringLiteral("36"));
    // 3932160 points over a card capacity of 2359296 is about 1.67, so 2 cards are needed. Each
    // card then covers half of the 24 columns, hence the 12X10 labels.
    QCOMPARE(text(&page, "lineEdit_card"), QStringLiteral("2"));
    QCOMPARE(text(&page, "lineEdit_17"), QStringLiteral("78"));
    QCOMPARE(text(&page, "lineEdit_19"), QStringLiteral("78"));
    QCOMPARE(text(&page, "lineEdit_20"), QStringLiteral("624"));
    QCOMPARE(text(&page, "lineEdit_21"), QStringLiteral("156"));
    // Each figure is the card capacity over a limit field, truncated: 2359296 / 2560 = 921.6 gives
    // 921, and 2359296 / 1280 = 1843.2 gives 1843. powerAndCardLimitFields shows the same rule
    // with other limits.
    QCOMPARE(text(&page, "lineEdit_SendHei"), QStringLiteral("921"));
    QCOMPARE(text(&page, "lineEdit_SendWid"), QStringLiteral("1843"));
    QCOMPARE(child<QComboBox>(&page, "comboBox_type")->currentText(), QStringLiteral("P3.91"));
    QVERIFY(child<QLineEdit>(&page, "lineEdit_17")->isHidden());
    exposeAndPaint(page);
    QCOMPARE(treeLabels(&page), (QStringList{"卡1:12X10", "卡2:12X10"}));
    QCOMPARE(usage(), before); // construction does not count
}

void TstScreenCalculationWidget::pageCalculation_data()
{
    // Each row gives the combo indices, the wall size in metres, whether the size message must
    // appear, and the expected cabinet, point and card totals plus the tree labels.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("w");
    QTest::addColumn<QString>("h");
    QTest::addColumn<bool>("box_shown");
    QTest::addColumn<QString>("cabinets");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QStringList>("labels");
    // The second cabinet type halves the cabinet count to 24 x 5 = 120, but the point total stays
    // the same.
    QTest::newRow("50x100") << 2 << 1 << 0 << "12" << "5" << false << "120" << "3932160" << "2"
                            << QStringList{"卡1:12X5", "卡2:12X5"};
    // The second card type needs exactly 3 cards: 3932160 / 1310720 = 3. The 24 columns split into
    // 3 x 8.
    QTest::newRow("130万") << 2 << 0 << 1 << "12" << "5" << false << "240" << "3932160" << "3"
                           << QStringList{"卡1:8X10", "卡2:8X10", "卡3:8X10"};
    // By points alone this needs 3 cards, since 6773760 / 2359296 is about 2.87. The row expects
    // the 4 that the plan lays out.
    QTest::newRow("P2.976 plan count wins") << 5 << 0 << 0 << "12" << "5" << false << "240" << "6773760"
        << "4" << QStringList{"卡1:12X5", "卡2:12X5", "卡3:12X5", "卡4:12X5"};
    // 12.3 / 0.5 = 24.6 columns, which becomes 25. That gives 250 cabinets and 25 x 128 x 1280 =
    // 4096000 points, and the cards split 13 + 12 columns. Because the width is not a whole number
    // of cabinets, the size message appears.
    QTest::newRow("12.3 uneven") << 2 << 0 << 0 << "12.3" << "5" << true << "250" << "4096000" << "2"
                                 << QStringList{"卡1:13X10", "卡2:12X10"};
    // An empty label list means only the totals are checked. The cards column is then never read.
    QTest::newRow("P2.84 150x150") << 0 << 0 << 0 << "150" << "150" << false << "90000"
                                   << "2787840000" << QString() << QStringList();
}

void TstScreenCalculationWidget::pageCalculation()
{
    QFETCH(int, type);
    QFETCH(int, box);
    QFETCH(int, card);
    QFETCH(QString, w);
    QFETCH(QString, h);
    QFETCH(bool, box_shown);
    ScreenCalculationWidget page;
    child<QComboBox>(&page, "comboBox_type")->setCurrentIndex(type);
    child<QComboBox>(&page, "comboBox_boxtype")->setCurrentIndex(box);
    child<QComboBox>(&page, "comboBox_SelFS")->setCurrentIndex(card);
    child<QLineEdit>(&page, "lineEdit_w")->setText(w);
    child<QLineEdit>(&page, "lineEdit_h")->setText(h);
    QPushButton *calc = child<QPushButton>(&page, "pushButton_2");
    if (box_shown)
        QVERIFY(pressExpectingBox(calc));
    else
        calc->click();
    QTEST(text(&page, "lineEdit_blocks_total"), "cabinets");
    QTEST(text(&page, "lineEdit_pts_total"), "points");
    QFETCH(QStringList, labels);
    // Rows without labels skip painting, which keeps the huge 150 x 150 wall from being laid out.
    if (labels.isEmpty())
        return;
    exposeAndPaint(page);
    QTEST(text(&page, "lineEdit_card"), "cards");
    QCOMPARE(treeLabels(&page), labels);
}

void TstScreenCalculationWidget::badInputKeepsResults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty custom capacity") << "lineEdit_custom_SelFS" << "";
    QTest::newRow("custom pitch 0") << "lineEdit_custom_pixelSpacing" << "0";
    QTest::newRow("custom cabinet 0") << "lineEdit_custom_boxType_x" << "0";
    QTest::newRow("custom height 0") << "lineEdit_custom_screen_h" << "0";
}

void TstScreenCalculationWidget::badInputKeepsResults()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    ScreenCalculationWidget page;
    // 240 custom cabinets of 127 x 127 px give 240 x 127 x 127 = 3870960 points.
    child<QComboBox>(&page, "comboBox_type")->setCurrentIndex(6); // custom: 127 px cabinets
    QCOMPARE(text(&page, "lineEdit_pts_total"), QStringLiteral("3870960"));
    child<QLineEdit>(&page, qPrintable(field))->setText(value);
    // The bad value only triggers the message. The earlier point and card results must stay as
    // they were.
    QVERIFY(pressExpectingBox(child<QPushButton>(&page, "pushButton_2")));
    QCOMPARE(text(&page, "lineEdit_pts_total"), QStringLiteral("3870960"));
    QCOMPARE(text(&page, "lineEdit_card"), QStringLiteral("2"));
}

// The custom type's sizes: beyond 1000 m (the built-in fields' limit) and
// below zero get the size message like a zero does, and nothing changes.
void TstScreenCalculationWidget::customSizeLimits_data()
{
    QTest::addColumn<QString>("w");
    QTest::addColumn<QString>("h");
    QTest::newRow("1e9 x 1e9") << "1e9" << "1e9";
    QTest::newRow("1e7 wide") << "1e7" << "5";
    QTest::newRow("10000 high") << "12" << "10000";
    QTest::newRow("1000.5 wide") << "1000.5" << "5";
    QTest::newRow("negative width") << "-12" << "5";
    QTest::newRow("negative height") << "12" << "-5";
}

void TstScreenCalculationWidget::customSizeLimits()
{
    QFETCH(QString, w);
    QFETCH(QString, h);
    ScreenCalculationWidget page;
    exposeAndPaint(page);
    child<QComboBox>(&page, "comboBox_type")->setCurrentIndex(6);
    // These are snapshot before the edit and compared afterwards, so any field the rejected
    // calculation touched would show up.
    const QStringList fields{"lineEdit_blocks_total", "lineEdit_pts_total", "lineEdit_power", "lineEdit_16",
                             "lineEdit_card", "lineEdit_custom_screen_area"};
    QStringList before;
    for (const QString &f : fields)
        before << text(&page, qPrintable(f));
    child<QLineEdit>(&page, "lineEdit_custom_screen_w")->setText(w);
    child<QLineEdit>(&page, "lineEdit_custom_screen_h")->setText(h);
    QVERIFY(pressExpectingBox(child<QPushButton>(&page, "pushButton_2")));
    page.findChild<DecodeShowSendCardPlan *>()->repaint();
    QStringList after;
    for (const QString &f : fields)
        after << text(&page, qPrintable(f));
    QCOMPARE(after, before);
    // The plan still holds the previous two cards after the repaint.
    QCOMPARE(treeLabels(&page).size(), 2);
}

// The largest custom wall with tiny cabinets and a card per cabinet answers at
// once: its card count shows in full, the plan is split once and too large
// to list, and paints and resizes do not split it again.
void TstScreenCalculationWidget::largestCustomWall()
{
    ScreenCalculationWidget page;
    exposeAndPaint(page);
    child<QComboBox>(&page, "comboBox_type")->setCurrentIndex(6);
    child<QLineEdit>(&page, "lineEdit_custom_screen_w")->setText(QStringLiteral("1000"));
    child<QLineEdit>(&page, "lineEdit_custom_screen_h")->setText(QStringLiteral("1000"));
    child<QLineEdit>(&page, "lineEdit_custom_boxType_x")->setText(QStringLiteral("1"));
    child<QLineEdit>(&page, "lineEdit_custom_boxType_y")->setText(QStringLiteral("1"));
    child<QLineEdit>(&page, "lineEdit_custom_SelFS")->setText(QStringLiteral("4"));
    // At 1 cm per cabinet side, 1000 m gives 100000 x 100000 = 1e10 cabinets. At 4 px each that is
    // 4e10 points, and a capacity of 4 puts one card on each cabinet. All three values are beyond
    // the 32-bit int range.
    child<QPushButton>(&page, "pushButton_2")->click(); // 2 x 2 px cabinets: no message
    QCOMPARE(text(&page, "lineEdit_blocks_total"), QStringLiteral("10000000000"));
    QCOMPARE(text(&page, "lineEdit_pts_total"), QStringLiteral("40000000000"));
    QCOMPARE(text(&page, "lineEdit_card"), QStringLiteral("10000000000"));
    auto *plan = page.findChild<DecodeShowSendCardPlan *>();
    QVERIFY(plan->split().cardCount > LedCalc::MaxPlanCards);
    // The unlisted plan leaves the tree empty, which is checked at the end. The repaints and the
    // resize in between must not change the card field.
    QVERIFY(!plan->split().listed());
    plan->repaint();
    page.resize(1000, 700);
    plan->repaint();
    QCOMPARE(text(&page, "lineEdit_card"), QStringLiteral("10000000000"));
    QVERIFY(treeLabels(&page).isEmpty());
}

// A large average power shows its value instead of 0.
void TstScreenCalculationWidget::largeAveragePower()
{
    ScreenCalculationWidget page;
    auto *avg = child<QDoubleSpinBox>(&page, "doubleSpinBox_AVGPower");
    avg->setValue(1e20);
    // The expected text is built the same way as the page value: the area times the average power,
    // narrowed to float, then rounded half up. This pins the exact digits.
    QCOMPARE(text(&page, "lineEdit_16"), QString::number(std::trunc(double(float(60 * 1e20)) + 0.5), 'f', 0));
    // More than 19 digits shows the value is not capped at the 64-bit integer range.
    QVERIFY(text(&page, "lineEdit_16").size() > 19);
    child<QPushButton>(&page, "pushButton_2")->click();
    QCOMPARE(text(&page, "lineEdit_16"), QString::number(std::trunc(double(float(60 * 1e20)) + 0.5), 'f', 0));
    avg->setValue(1e24);
    // This is 60 x 1e24 after narrowing to float, which prints as these 26 digits.
    QCOMPARE(text(&page, "lineEdit_16"), QStringLiteral("59999999677984166698287104"));
}

void TstScreenCalculationWidget::zeroColumnsGiveNoCards()
{
    ScreenCalculationWidget page;
    exposeAndPaint(page);
    // 0.2 m is under one 0.5 m cabinet, so there are zero columns. The message appears, no cards
    // are counted and the tree is empty.
    child<QLineEdit>(&page, "lineEdit_w")->setText(QStringLiteral("0.2"));
    QVERIFY(pressExpectingBox(child<QPushButton>(&page, "pushButton_2")));
    page.findChild<DecodeShowSendCardPlan *>()->repaint();
    QCOMPARE(text(&page, "lineEdit_blocks_w"), QStringLiteral("0"));
    QCOMPARE(text(&page, "lineEdit_card"), QStringLiteral("0"));
    QVERIFY(treeLabels(&page).isEmpty());
}

void TstScreenCalculationWidget::powerAndCardLimitFields()
{
    ScreenCalculationWidget page;
    const QString cards = text(&page, "lineEdit_power");
    // With the area at 60 m², 60 x 1.0 = 60. The card field must not change with power.
    child<QDoubleSpinBox>(&page, "doubleSpinBox_AVGPower")->setValue(1.0);
    QCOMPARE(text(&page, "lineEdit_16"), QStringLiteral("60"));
    QCOMPARE(text(&page, "lineEdit_power"), cards);
    child<QSpinBox>(&page, "spinBox_MaxWid")->setValue(3000);
    QCOMPARE(text(&page, "lineEdit_SendHei"), QStringLiteral("786"));
    child<QSpinBox>(&page, "spinBox_MaxHei")->setValue(1000);
    QCOMPARE(text(&page, "lineEdit_SendWid"), QStringLiteral("2359"));
    child<QSpinBox>(&page, "spinBox_screensperpower")->setValue(7);
    // 240 cabinets at 7 per unit is about 34.3, rounded up to 35.
    QCOMPARE(text(&page, "lineEdit_power"), QStringLiteral("35"));
}

void TstScreenCalculationWidget::usageCounters()
{
    QFile::remove(LuRegisterLoginManager::usageStatisticsPath());
    // Clears the in-memory statistics as well, so the file written by the clicks holds only these
    // three counts.
    LuRegisterLoginManager::instance()->setLedCalStatistics(QJsonObject());
    ScreenCalculationWidget page;
    for (int i = 0; i < 3; ++i)
        child<QPushButton>(&page, "pushButton_2")->click();
    const QJsonObject stats = usage();
    // Each press adds one to the type, the cabinet size and the card capacity keys, and appends
    // one wid/hei entry to BoxSize.
    QCOMPARE(stats.value("P3.91").toInt(), 3);
    QCOMPARE(stats.value(QStringLiteral("箱体类型:128x128")).toInt(), 3);
    QCOMPARE(stats.value(QStringLiteral("发送卡点数:2359296")).toInt(), 3);
    const QJsonArray sizes = stats.value("BoxSize").toArray();
    QCOMPARE(sizes.size(), 3);
    for (const QJsonValue &v : sizes) {
        QCOMPARE(v.toObject().value("wid").toDouble(), 12.0);
        QCOMPARE(v.toObject().value("hei").toDouble(), 5.0);
    }
}

void TstScreenCalculationWidget::savedScreensRoundTrip()
{
    ScreenCalculationWidget page;
    QListWidget *list = child<QListWidget>(&page, "listWidget_scrnames");
    QComboBox *type = child<QComboBox>(&page, "comboBox_type");
    // A built-in wall and a custom one with a fractional cabinet.
    child<QPushButton>(&page, "pushButton_save")->click();
    // The saved name joins the type text and the wall size in metres.
    QCOMPARE(list->item(0)->text(), QStringLiteral("P3.91屏12X5"));
    type->setCurrentIndex(6);
    child<QLineEdit>(&page, "lineEdit_custom_boxType_x")->setText(QStringLiteral("62.5"));
    child<QLineEdit>(&page, "lineEdit_custom_screen_w")->setText(QStringLiteral("10"));
    child<QPushButton>(&page, "pushButton_2")->click();
    const QString customPoints = text(&page, "lineEdit_pts_total");
    child<QPushButton>(&page, "pushButton_save")->click();
    QCOMPARE(list->count(), 2);

    // Change everything, then restore each.
    type->setCurrentIndex(0);
    child<QLineEdit>(&page, "lineEdit_w")->setText(QStringLiteral("20"));
    child<QLineEdit>(&page, "lineEdit_custom_boxType_x")->setText(QStringLiteral("50"));
    child<QPushButton>(&page, "pushButton_2")->click();

    // Selecting a saved row restores its type and fields, then recalculates, so the points match
    // those taken before the edits.
    list->setCurrentRow(1);
    QCOMPARE(type->currentIndex(), 6);
    QCOMPARE(text(&page, "lineEdit_custom_boxType_x"), QStringLiteral("62.5"));
    QCOMPARE(text(&page, "lineEdit_pts_total"), customPoints); // recalculated after restoring
    list->setCurrentRow(0);
    QCOMPARE(type->currentText(), QStringLiteral("P3.91"));
    QCOMPARE(text(&page, "lineEdit_w"), QStringLiteral("12"));
    QCOMPARE(text(&page, "lineEdit_pts_total"), QStringLiteral("3932160"));

    list->setCurrentRow(1);
    // Deletes the currently selected row, leaving one entry.
    child<QPushButton>(&page, "pushButton_del")->click();
    QCOMPARE(list->count(), 1);
}

void TstScreenCalculationWidget::deviceSettingsChangeHardware()
{
    ScreenCalculationWidget page;
    QPushButton *settings = child<QPushButton>(&page, "pushButton");
    // The answer runs on the dialog: it sets the backrack field to 120, picks radioButton_4 and
    // presses the dialog's pushButton.
    ModalAnswerer answer([](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("lineEdit_backrack"))->setText(QStringLiteral("120"));
        modal->findChild<QRadioButton *>(QStringLiteral("radioButton_4"))->setChecked(true);
        modal->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    });
    settings->click();
    QVERIFY(answer.answered());
    // The choices are stored in the shared DecodeOperator instance and reflected in the page's
    // labels and hardware fields.
    QCOMPARE(DecodeOperator::instance()->devParas1(), QStringLiteral("120"));
    QCOMPARE(DecodeOperator::instance()->devParas2(), QStringLiteral("小发送卡(130w)"));
    QCOMPARE(child<QLabel>(&page, "label_33")->text(), QStringLiteral("120CM背架："));
    QCOMPARE(child<QLabel>(&page, "label_34")->text(), QStringLiteral("小发送卡(130w)："));
    QCOMPARE(text(&page, "lineEdit_17"), QStringLiteral("52"));
    QCOMPARE(text(&page, "lineEdit_19"), QStringLiteral("52"));
    QCOMPARE(text(&page, "lineEdit_20"), QStringLiteral("416"));
    QCOMPARE(text(&page, "lineEdit_21"), QStringLiteral("104"));

    // The dialog shows the stored values; a rejected dialog changes nothing.
    DeviceSettings dialog;
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_backrack"))->text(), QStringLiteral("120"));
    QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_4"))->isChecked());
}

void TstScreenCalculationWidget::planPixelsAndPaletteWrap()
{
    DecodeShowSendCardPlan plan;
    // Counts every sendCardNumChanged emission over all the setPlan calls below.
    QSignalSpy counts(&plan, &DecodeShowSendCardPlan::sendCardNumChanged);
    plan.resize(2400, 1000);
    // The default wall: 3072 x 1280 points, capacity 2359296, limits 2560 x 1280, 24 x 10 cabinets
    // of 128 px.
    plan.setPlan(3072, 1280, 2359296, 2560, 1280, 24, 10, QSize(128, 128));
    QImage image = plan.grab().toImage();
    QCOMPARE(counts.count(), 1);
    QCOMPARE(image.pixelColor(1150, 950), QColor("#110FBA"));
    QCOMPARE(image.pixelColor(2350, 950), QColor("#0665FE"));
    // The pixel 50 px left of the sampled fill is darker, which shows the grid line between
    // cabinets.
    QVERIFY(qGray(image.pixel(1100, 950)) < qGray(image.pixel(1150, 950))); // grid line

    plan.resize(6000, 3000);
    // A capacity of 1310720 on 60 x 30 cabinets gives 24 cards. Card 22's fill matching the first
    // card's colour shows the palette wraps around.
    plan.setPlan(0, 0, 1310720, 2560, 1280, 60, 30, QSize(128, 128));
    image = plan.grab().toImage();
    QCOMPARE(plan.cardCount(), 24);
    QCOMPARE(plan.cardLabels().at(21).left(4), QStringLiteral("卡22:"));
    QCOMPARE(image.pixelColor(4750, 2950), QColor("#110FBA"));

    // A card narrower than a cabinet: background only, no report.
    const int before = counts.count();
    // A 100 px limit is narrower than a 128 px cabinet, so no card fits. The plan paints
    // background only and emits nothing.
    plan.setPlan(0, 0, 2359296, 100, 1280, 24, 10, QSize(128, 128));
    image = plan.grab().toImage();
    QCOMPARE(counts.count(), before);
    QCOMPARE(image.pixelColor(3000, 1500), QColor(215, 215, 215));

    // A large wall paints without a canvas per cabinet.
    plan.resize(800, 600);
    // A 2000 x 2000 wall in a small widget must still finish painting and give cards.
    plan.setPlan(0, 0, 2359296, 2560, 1280, 2000, 2000, QSize(128, 128));
    plan.grab();
    QVERIFY(plan.cardCount() > 0);
}

QTEST_MAIN(TstScreenCalculationWidget)
#include "tst_screencalculationwidget.moc"
