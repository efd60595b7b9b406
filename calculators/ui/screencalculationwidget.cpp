/*
 * Builds the LED-wall calculator page. It has saved screens on the left; the type, size,
 * card-limit and results form in the middle, with a send-card plan and its tree; and a product
 * data sheet on the right. Every input change ends in onEditingFinished. That method gathers the
 * form into a LedCalc::Input, runs LedCalc::calculate, writes the results and hands the wall to
 * the plan widget, whose signals then update the card count and the tree. The sheet is fed from
 * the built-in and user catalogues grouped by maker, and picking a product can switch the screen
 * type. m_constructed keeps the construction-time calculation out of the usage statistics, and
 * m_restoring stops per-field recalculation while a saved screen is restored.
 */
#include "calculators/ui/screencalculationwidget.h"

#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "calculators/core/decodeleddata.h"
#include "calculators/ui/decodeledimport.h"
#include "calculators/ui/decodeshowsendcardplan.h"
#include "calculators/ui/devicesettings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Result fields are made read-only, which still allows their text to be selected and copied.
QLineEdit *field(QWidget *parent, const char *name, const QString &text = QString(),
                 bool readOnly = false)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

// Six significant digits in 'g' form, with trailing zeros dropped: 12.0 shows as 12 and 3.910 as
// 3.91.
QString gText(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

ScreenCalculationWidget::ScreenCalculationWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    pushButton->hide();
    toolButton_Import->hide();
    // Filled before the lists are connected: filling runs neither slot.
    loadProductData();
    fillMakers();
    // Initial texts for the two derived card dimensions. They stay until the first change of a max
    // spin box.
    lineEdit_SendHei->setText(QStringLiteral("921"));
    lineEdit_SendWid->setText(QStringLiteral("1843"));

    // The calculate button and every input change lead to onEditingFinished. Only the type and
    // box-type handlers skip it while m_restoring is set.
    connect(pushButton_2, &QPushButton::clicked, this, &ScreenCalculationWidget::onEditingFinished);
    connect(comboBox_type, &QComboBox::currentTextChanged, this, &ScreenCalculationWidget::onTypeChanged);
    connect(comboBox_boxtype, &QComboBox::currentTextChanged, this,
            &ScreenCalculationWidget::onBoxtypeChanged);
    connect(spinBox_screensperpower, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ScreenCalculationWidget::onSpinboxChange);
    connect(doubleSpinBox_AVGPower, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ScreenCalculationWidget::onAvePowerSpinboxChange);
    connect(spinBox_MaxWid, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ScreenCalculationWidget::onSpinboxMaxWidChange);
    connect(spinBox_MaxHei, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ScreenCalculationWidget::onSpinboxMaxHeiChange);
    connect(lineEdit_custom_pixelSpacing, &QLineEdit::editingFinished, this,
            &ScreenCalculationWidget::onLineEdit_custom_pixelSpacingEditFinished);
    connect(lineEdit_custom_boxType_x, &QLineEdit::editingFinished, this,
            &ScreenCalculationWidget::onLineEdit_custom_boxTypeEditFinished);
    connect(lineEdit_custom_boxType_y, &QLineEdit::editingFinished, this,
            &ScreenCalculationWidget::onLineEdit_custom_boxTypeEditFinished);
    // Moving the selection to a saved screen restores its inputs.
    connect(listWidget_scrnames, &QListWidget::currentItemChanged, this,
            &ScreenCalculationWidget::onListChange);
    connect(pushButton_save, &QPushButton::clicked, this, &ScreenCalculationWidget::AddScreen);
    connect(pushButton_del, &QPushButton::clicked, this, &ScreenCalculationWidget::DelScreen);
    connect(pushButton, &QPushButton::clicked, this, &ScreenCalculationWidget::DeviceSetting);
    connect(toolButton_Import, &QToolButton::clicked, this, &ScreenCalculationWidget::ImportData);
    connect(comboBox_corp, &QComboBox::currentTextChanged, this, &ScreenCalculationWidget::onCurrentTextChanged);
    connect(comboBox_products, &QComboBox::currentTextChanged, this, &ScreenCalculationWidget::onProductChanged);
    // The plan widget's signals feed the card count field and the tree.
    connect(m_plan, &DecodeShowSendCardPlan::sendCardNumChanged, this,
            &ScreenCalculationWidget::OnSendCardChanged);
    connect(m_plan, &DecodeShowSendCardPlan::sendCardInfosChanged, this,
            &ScreenCalculationWidget::OnSendCardInfosChanged);

    // Maps a product name, as shown in comboBox_products, to the screen type it selects.
    // onProductChanged looks names up here, and a name that is not listed leaves the type alone.
    m_productTypes = {{QStringLiteral("W3.91"), QStringLiteral("P3.91")},
                      {QStringLiteral("W2.61"), QStringLiteral("P2.84")},
                      {QStringLiteral("LR Pro 3.9"), QStringLiteral("P3.91")},
                      {QStringLiteral("LR Pro 4.8"), QStringLiteral("P4.81")},
                      {QStringLiteral("D-391"), QStringLiteral("P3.91")},
                      {QStringLiteral("A-391"), QStringLiteral("P3.91")},
                      {QStringLiteral("D-480"), QStringLiteral("P4.81")},
                      {QStringLiteral("A-291"), QStringLiteral("P2.976")}};

    // One validator serves both template size fields: 0 to 1000 with one decimal. Standard
    // notation refuses exponent forms.
    auto *sizeValidator = new QDoubleValidator(0, 1000, 1, this);
    sizeValidator->setNotation(QDoubleValidator::StandardNotation);
    lineEdit_w->setValidator(sizeValidator);
    lineEdit_h->setValidator(sizeValidator);

    // Switching to index 2 fires onTypeChanged, which recalculates. The explicit call after it
    // ensures a calculation even if the text did not change. m_constructed is still false, so
    // neither call is counted in the statistics.
    comboBox_type->setCurrentIndex(2);
    onEditingFinished();
    // Hiding happens after the first calculation, which has already filled these fields.
    for (QWidget *w : qAsConst(m_hiddenRows))
        w->hide();
    // From here on, every calculation is recorded by countUsage.
    m_constructed = true;
}

void ScreenCalculationWidget::buildForm()
{
    // Three columns with stretch 1, 5 and 3: saved screens, calculator, product sheet.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Saved screens.
    auto *left = new QVBoxLayout;
    pushButton_save = new QPushButton(tr("保存屏幕"), this);
    pushButton_save->setObjectName(QStringLiteral("pushButton_save"));
    pushButton_del = new QPushButton(tr("删除屏幕"), this);
    pushButton_del->setObjectName(QStringLiteral("pushButton_del"));
    listWidget_scrnames = new QListWidget(this);
    listWidget_scrnames->setObjectName(QStringLiteral("listWidget_scrnames"));
    left->addWidget(pushButton_save);
    left->addWidget(pushButton_del);
    left->addWidget(listWidget_scrnames, 1);
    outer->addLayout(left, 1);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(4);
    outer->addLayout(middle, 5);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(tr("屏幕类型："), this));
    comboBox_type = new QComboBox(this);
    comboBox_type->setObjectName(QStringLiteral("comboBox_type"));
    comboBox_type->addItems(LedCalc::builtinTypes());
    comboBox_type->addItem(tr("自定义"));
    typeRow->addWidget(comboBox_type);
    typeRow->addStretch(1);
    pushButton = new QPushButton(tr("设备配置"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    typeRow->addWidget(pushButton);
    toolButton_Import = new QToolButton(this);
    toolButton_Import->setObjectName(QStringLiteral("toolButton_Import"));
    toolButton_Import->setText(tr("内部录入"));
    typeRow->addWidget(toolButton_Import);
    middle->addLayout(typeRow);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Page 0 is the custom form and page 1 the template form. onTypeChanged chooses between them
    // by the custom type's text, and the template page starts current.
    stackedWidget->setMinimumSize(800, 120);
    middle->addWidget(stackedWidget);

    // Page 0: custom type.
    auto *pageCustom = new QWidget;
    pageCustom->setObjectName(QStringLiteral("page_custom"));
    auto *gc = new QGridLayout(pageCustom);
    gc->addWidget(new QLabel(tr("像素点间距(毫米)："), pageCustom), 0, 0);
    lineEdit_custom_pixelSpacing = field(pageCustom, "lineEdit_custom_pixelSpacing", QStringLiteral("3.91"));
    gc->addWidget(lineEdit_custom_pixelSpacing, 0, 1);
    gc->addWidget(new QLabel(tr("屏幕尺寸(米)："), pageCustom), 1, 0);
    gc->addWidget(new QLabel(tr("宽"), pageCustom), 1, 1);
    lineEdit_custom_screen_w = field(pageCustom, "lineEdit_custom_screen_w", QStringLiteral("12"));
    gc->addWidget(lineEdit_custom_screen_w, 1, 2);
    gc->addWidget(new QLabel(tr("高"), pageCustom), 1, 3);
    lineEdit_custom_screen_h = field(pageCustom, "lineEdit_custom_screen_h", QStringLiteral("5"));
    gc->addWidget(lineEdit_custom_screen_h, 1, 4);
    gc->addWidget(new QLabel(tr("共"), pageCustom), 1, 5);
    lineEdit_custom_screen_area = field(pageCustom, "lineEdit_custom_screen_area", QStringLiteral("60"));
    // The area fields are disabled outputs; showArea writes them.
    lineEdit_custom_screen_area->setEnabled(false);
    gc->addWidget(lineEdit_custom_screen_area, 1, 6);
    gc->addWidget(new QLabel(tr("平方米"), pageCustom), 1, 7);
    gc->addWidget(new QLabel(tr("发送卡："), pageCustom), 2, 0);
    // The custom send-card capacity is a point count typed as an integer. sendCardCapacity treats
    // a non-positive or unparsable value as 0.
    lineEdit_custom_SelFS = field(pageCustom, "lineEdit_custom_SelFS", QStringLiteral("2359296"));
    gc->addWidget(lineEdit_custom_SelFS, 2, 1, 1, 2);
    gc->addWidget(new QLabel(tr("点"), pageCustom), 2, 3);
    gc->addWidget(new QLabel(tr("箱体类型："), pageCustom), 3, 0);
    lineEdit_custom_boxType_x = field(pageCustom, "lineEdit_custom_boxType_x", QStringLiteral("50"));
    gc->addWidget(lineEdit_custom_boxType_x, 3, 1);
    gc->addWidget(new QLabel(QStringLiteral("X"), pageCustom), 3, 2);
    lineEdit_custom_boxType_y = field(pageCustom, "lineEdit_custom_boxType_y", QStringLiteral("50"));
    gc->addWidget(lineEdit_custom_boxType_y, 3, 3);
    stackedWidget->addWidget(pageCustom);

    // Page 1: built-in types.
    auto *pageTemplate = new QWidget;
    pageTemplate->setObjectName(QStringLiteral("page_template"));
    auto *gt = new QGridLayout(pageTemplate);
    gt->addWidget(new QLabel(tr("箱体类型(厘米)："), pageTemplate), 0, 0);
    comboBox_boxtype = new QComboBox(pageTemplate);
    comboBox_boxtype->setObjectName(QStringLiteral("comboBox_boxtype"));
    // Box types are written as width x height in centimetres with a lowercase x, the form that
    // cabinetSize splits on.
    comboBox_boxtype->addItems({QStringLiteral("50x50"), QStringLiteral("50x100")});
    gt->addWidget(comboBox_boxtype, 0, 1, 1, 2);
    gt->addWidget(new QLabel(tr("屏幕尺寸(米)："), pageTemplate), 1, 0);
    gt->addWidget(new QLabel(tr("宽"), pageTemplate), 1, 1);
    lineEdit_w = field(pageTemplate, "lineEdit_w", QStringLiteral("12"));
    gt->addWidget(lineEdit_w, 1, 2);
    gt->addWidget(new QLabel(tr("高"), pageTemplate), 1, 3);
    lineEdit_h = field(pageTemplate, "lineEdit_h", QStringLiteral("5"));
    gt->addWidget(lineEdit_h, 1, 4);
    gt->addWidget(new QLabel(tr("共"), pageTemplate), 1, 5);
    lineEdit_area = field(pageTemplate, "lineEdit_area");
    lineEdit_area->setEnabled(false);
    gt->addWidget(lineEdit_area, 1, 6);
    gt->addWidget(new QLabel(tr("平方米"), pageTemplate), 1, 7);
    gt->addWidget(new QLabel(tr("选择发送卡："), pageTemplate), 2, 0);
    comboBox_SelFS = new QComboBox(pageTemplate);
    comboBox_SelFS->setObjectName(QStringLiteral("comboBox_SelFS"));
    // Item order matters: sendCardCapacity maps index 0 to the big card and any other index to the
    // small one.
    comboBox_SelFS->addItems({tr("230万点"), tr("130万点")});
    gt->addWidget(comboBox_SelFS, 2, 1, 1, 2);
    stackedWidget->addWidget(pageTemplate);
    stackedWidget->setCurrentIndex(1);

    // Card limits.
    auto *limits = new QGridLayout;
    limits->addWidget(new QLabel(tr("最大宽度(像素)"), this), 0, 0);
    spinBox_MaxWid = new QSpinBox(this);
    spinBox_MaxWid->setObjectName(QStringLiteral("spinBox_MaxWid"));
    // Both limits start at 1, so the divisions in onSpinboxMaxWidChange and onSpinboxMaxHeiChange
    // see no zero from the spin boxes.
    spinBox_MaxWid->setRange(1, 1000000000);
    spinBox_MaxWid->setValue(2560);
    limits->addWidget(spinBox_MaxWid, 0, 1);
    limits->addWidget(new QLabel(tr("对应高度(像素)"), this), 0, 2);
    lineEdit_SendHei = field(this, "lineEdit_SendHei");
    lineEdit_SendHei->setEnabled(false);
    limits->addWidget(lineEdit_SendHei, 0, 3);
    limits->addWidget(new QLabel(tr("最大高度(像素)"), this), 1, 0);
    spinBox_MaxHei = new QSpinBox(this);
    spinBox_MaxHei->setObjectName(QStringLiteral("spinBox_MaxHei"));
    spinBox_MaxHei->setRange(1, 1000000000);
    spinBox_MaxHei->setValue(1280);
    limits->addWidget(spinBox_MaxHei, 1, 1);
    limits->addWidget(new QLabel(tr("对应宽度(像素)"), this), 1, 2);
    lineEdit_SendWid = field(this, "lineEdit_SendWid");
    lineEdit_SendWid->setEnabled(false);
    limits->addWidget(lineEdit_SendWid, 1, 3);
    middle->addLayout(limits);

    pushButton_2 = new QPushButton(tr("计算"), this);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    pushButton_2->setMinimumSize(100, 40);
    middle->addWidget(pushButton_2, 0, Qt::AlignLeft);

    // Results.
    auto *group = new QGroupBox(tr("相关设备"), this);
    auto *gr = new QGridLayout(group);
    // The label is returned, so the captions that are later renamed or hidden can be kept.
    auto addLabel = [group, gr](const QString &text, int row, int col) {
        auto *l = new QLabel(text, group);
        gr->addWidget(l, row, col);
        return l;
    };
    addLabel(tr("箱体个数："), 0, 0);
    lineEdit_blocks_w = field(group, "lineEdit_blocks_w", QString(), true);
    gr->addWidget(lineEdit_blocks_w, 0, 1);
    addLabel(QStringLiteral("X"), 0, 2);
    lineEdit_blocks_h = field(group, "lineEdit_blocks_h", QString(), true);
    gr->addWidget(lineEdit_blocks_h, 0, 3);
    addLabel(tr("共"), 0, 4);
    lineEdit_blocks_total = field(group, "lineEdit_blocks_total", QString(), true);
    gr->addWidget(lineEdit_blocks_total, 0, 5);
    addLabel(tr("块"), 0, 6);
    addLabel(tr("分辨率："), 1, 0);
    lineEdit_pts_w = field(group, "lineEdit_pts_w", QString(), true);
    gr->addWidget(lineEdit_pts_w, 1, 1);
    addLabel(QStringLiteral("X"), 1, 2);
    lineEdit_pts_h = field(group, "lineEdit_pts_h", QString(), true);
    gr->addWidget(lineEdit_pts_h, 1, 3);
    addLabel(tr("共"), 1, 4);
    lineEdit_pts_total = field(group, "lineEdit_pts_total", QString(), true);
    gr->addWidget(lineEdit_pts_total, 1, 5);
    addLabel(tr("点"), 1, 6);
    addLabel(tr("主电源："), 2, 0);
    lineEdit_power = field(group, "lineEdit_power", QString(), true);
    gr->addWidget(lineEdit_power, 2, 1);
    addLabel(tr("条"), 2, 2);
    spinBox_screensperpower = new QSpinBox(group);
    spinBox_screensperpower->setObjectName(QStringLiteral("spinBox_screensperpower"));
    spinBox_screensperpower->setRange(1, 99);
    spinBox_screensperpower->setValue(10);
    spinBox_screensperpower->setPrefix(tr("一根长电源带"));
    spinBox_screensperpower->setSuffix(tr("块屏"));
    gr->addWidget(spinBox_screensperpower, 2, 3, 1, 3);
    addLabel(tr("最大功率："), 3, 0);
    lineEdit_16 = field(group, "lineEdit_16", QString(), true);
    gr->addWidget(lineEdit_16, 3, 1);
    addLabel(tr("千瓦"), 3, 2);
    doubleSpinBox_AVGPower = new QDoubleSpinBox(group);
    doubleSpinBox_AVGPower->setObjectName(QStringLiteral("doubleSpinBox_AVGPower"));
    doubleSpinBox_AVGPower->setRange(0, 1e24);
    doubleSpinBox_AVGPower->setDecimals(2);
    doubleSpinBox_AVGPower->setSingleStep(0.1);
    doubleSpinBox_AVGPower->setValue(0.6);
    gr->addWidget(doubleSpinBox_AVGPower, 3, 3);
    addLabel(tr("（千瓦/平方米）"), 3, 4);
    // DeviceSetting may replace this caption with the configured card text.
    label_34 = addLabel(tr("发送卡(按点对点计算)："), 4, 0);
    label_34->setObjectName(QStringLiteral("label_34"));
    lineEdit_card = field(group, "lineEdit_card", QString(), true);
    gr->addWidget(lineEdit_card, 4, 1);
    addLabel(tr("个"), 4, 2);
    // Room for the counts of large walls (ten-digit point totals) however
    // long the translated captions are.
    for (QLineEdit *e : {lineEdit_blocks_w, lineEdit_pts_w, lineEdit_power, lineEdit_16, lineEdit_card})
        e->setMinimumWidth(70);
    for (QLineEdit *e : {lineEdit_blocks_total, lineEdit_pts_total})
        e->setMinimumWidth(100);

    // Mounting hardware and network cable rows, kept hidden.
    struct Row { const char *label; const char *name; const char *unit; };
    // QT_TR_NOOP only marks the texts for extraction; tr() is applied when each label is created.
    const Row rows[] = {{QT_TR_NOOP("75CM背架："), "lineEdit_17", QT_TR_NOOP("片")},
                        {QT_TR_NOOP("连接片："), "lineEdit_19", QT_TR_NOOP("片")},
                        {QT_TR_NOOP("短螺丝："), "lineEdit_20", QT_TR_NOOP("颗")},
                        {QT_TR_NOOP("长螺丝："), "lineEdit_21", QT_TR_NOOP("对")}};
    // fields[i] points at the member that rows[i] describes, so the two arrays must stay in the
    // same order.
    QLineEdit **fields[] = {&lineEdit_17, &lineEdit_19, &lineEdit_20, &lineEdit_21};
    for (int i = 0; i < 4; ++i) {
        QLabel *l = addLabel(tr(rows[i].label), 5 + i, 0);
        // The first row's caption becomes label_33: input() passes its text to the calculation and
        // DeviceSetting rewrites it.
        if (i == 0) {
            label_33 = l;
            l->setObjectName(QStringLiteral("label_33"));
        }
        *fields[i] = field(group, rows[i].name, QString(), true);
        gr->addWidget(*fields[i], 5 + i, 1);
        // Caption, field and unit of each row go into m_hiddenRows, which the constructor hides
        // after the first calculation.
        m_hiddenRows << l << *fields[i] << addLabel(tr(rows[i].unit), 5 + i, 2);
    }
    lineEdit_cables = field(group, "lineEdit_cables", QString(), true);
    gr->addWidget(lineEdit_cables, 9, 1);
    // The network cable row gets the same treatment, with an extra trailing caption.
    m_hiddenRows << addLabel(tr("主网线："), 9, 0) << lineEdit_cables
                 << addLabel(tr("条（不含回路）"), 9, 2) << addLabel(tr("最小值"), 9, 3);
    middle->addWidget(group);

    auto *planRow = new QHBoxLayout;
    treeWidget = new QTreeWidget(this);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setColumnCount(1);
    treeWidget->header()->hide();
    // onEditingFinished gives the plan widget the wall. It reports back through sendCardNumChanged
    // and sendCardInfosChanged.
    m_plan = new DecodeShowSendCardPlan(this);
    m_plan->setObjectName(QStringLiteral("widget_plan"));
    m_plan->setMinimumSize(200, 100);
    treeWidget->setMinimumHeight(100);
    planRow->addWidget(treeWidget, 1);
    planRow->addWidget(m_plan, 4);
    middle->addLayout(planRow, 1);

    auto *note = new QLabel(tr("*本计算公式数据仅供参考,如有误差本公司不承担任何责任"), this);
    note->setStyleSheet(QStringLiteral("color:rgb(255, 0, 0)"));
    middle->addWidget(note);

    // The sheet takes the room beside the calculator without raising the
    // page's minimum width (the main window stays resizable below 1280).
    QWidget *products = buildProductGroup();
    QSizePolicy policy = products->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    products->setSizePolicy(policy);
    outer->addWidget(products, 3);
}

QWidget *ScreenCalculationWidget::buildProductGroup()
{
    auto *group = new QGroupBox(tr("屏幕参数"), this);
    group->setObjectName(QStringLiteral("groupBox_product"));
    auto *v = new QVBoxLayout(group);
    v->setContentsMargins(6, 6, 6, 6);
    auto *makerCaption = new QLabel(tr("请选择厂家"), group);
    makerCaption->setObjectName(QStringLiteral("label_66"));
    v->addWidget(makerCaption);
    comboBox_corp = new QComboBox(group);
    comboBox_corp->setObjectName(QStringLiteral("comboBox_corp"));
    // Index 0 is a placeholder that no maker uses. ImportData keeps it and removes only the maker
    // entries after it.
    comboBox_corp->addItem(tr("请选择"));
    v->addWidget(comboBox_corp);
    auto *productCaption = new QLabel(tr("请选择产品"), group);
    productCaption->setObjectName(QStringLiteral("label_67"));
    v->addWidget(productCaption);
    comboBox_products = new QComboBox(group);
    comboBox_products->setObjectName(QStringLiteral("comboBox_products"));
    v->addWidget(comboBox_products);

    // Data sheet: caption and the form's initial value of each row.
    static const char *const rows[16][2] = {
        {QT_TR_NOOP("像素点间距(mm)："), "3.91mm"},
        {QT_TR_NOOP("像素密度(点/平方米)："), "65536"},
        {QT_TR_NOOP("LED灯管："), "2020"},
        {QT_TR_NOOP("面板分辨率："), "128x128"},
        {QT_TR_NOOP("可视角度："), "H:110/V:10"},
        {QT_TR_NOOP("整屏亮度(nits)："), "1000"},
        {QT_TR_NOOP("扫描方式："), "1/16"},
        {QT_TR_NOOP("灰度等级："), "65536"},
        {QT_TR_NOOP("刷新频率(Hz)："), "1920"},
        {QT_TR_NOOP("模组尺寸(mm)："), "250x250x17"},
        {QT_TR_NOOP("箱体尺寸(mm)："), "500x500x88"},
        {QT_TR_NOOP("箱体类型："), nullptr}, // the material, translated below
        {QT_TR_NOOP("箱体重量(Kg)"), "7"},
        {QT_TR_NOOP("工作电压："), "110/220V"},
        {QT_TR_NOOP("平均功耗(W/平方)："), "200"},
        {QT_TR_NOOP("最大功耗(W/平方)："), "600"}};
    // Long translated captions wrap; the sheet scrolls rather than squeezing
    // them when the page is short.
    auto *scroll = new QScrollArea(group);
    scroll->setObjectName(QStringLiteral("scrollArea_sheet"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *sheetWidget = new QWidget;
    auto *sheet = new QGridLayout(sheetWidget);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setHorizontalSpacing(6);
    sheet->setVerticalSpacing(4);
    // m_sheet holds the sixteen value labels in the order of rows, the order by which showProduct
    // indexes them.
    for (int i = 0; i < 16; ++i) {
        auto *caption = new QLabel(tr(rows[i][0]), sheetWidget);
        caption->setWordWrap(true);
        sheet->addWidget(caption, i, 0);
        // A null value marks the cabinet material, whose default text goes through tr(), unlike
        // the other values.
        m_sheet[i] = new QLabel(rows[i][1] ? QString::fromUtf8(rows[i][1]) : tr("压铸铝"), sheetWidget);
        m_sheet[i]->setObjectName(QStringLiteral("label_p%1").arg(i + 1));
        sheet->addWidget(m_sheet[i], i, 1);
    }
    sheet->setColumnStretch(0, 1);
    // Stretch in row 16, below the last entry, keeps the entries packed at the top of the scroll
    // area.
    sheet->setRowStretch(16, 1);
    scroll->setWidget(sheetWidget);
    v->addWidget(scroll, 1);
    // The whole group is capped at 300 pixels wide.
    group->setMaximumWidth(300);
    return group;
}

void ScreenCalculationWidget::loadProductData()
{
    // The previous product objects are deleted before the map is cleared, so no pointer to them
    // may be kept across a reload.
    for (const QList<DecodeLedData *> &list : qAsConst(m_products))
        qDeleteAll(list);
    m_products.clear();
    QByteArray bytes;
    // The built-in catalogue path depends on the interface language. It is read with the same byte
    // cap as the user file and skipped on any status other than Ok.
    if (LedCatalogue::readBounded(LedCatalogue::builtinPath(DecodeOperator::instance()->isChinese()),
                                  LedCatalogue::MaxUserBytes, &bytes)
        == LedCatalogue::ReadStatus::Ok) {
        LedCatalogue::loadBuiltin(bytes, m_products, this);
    }
    // The user's own products, stored by the import; a file that is too
    // large or unreadable adds nothing and malformed entries are skipped.
    if (LedCatalogue::readBounded(DecodeLEDImport::userCataloguePath(), LedCatalogue::MaxUserBytes, &bytes)
        == LedCatalogue::ReadStatus::Ok) {
        // The user products are merged into the same map after the built-in ones.
        LedCatalogue::mergeUser(bytes, m_products, this);
    }
}

// Delegates to LedCatalogue::productFromJson, with this widget as the parent argument.
DecodeLedData *ScreenCalculationWidget::productFromJson(const QJsonObject &object)
{
    return LedCatalogue::productFromJson(object, this);
}

void ScreenCalculationWidget::fillMakers()
{
    // The makers are appended after the placeholder, so index 0 stays the placeholder.
    comboBox_corp->addItems(m_products.keys());
}

// Refills the product list for the chosen maker; the placeholder, or a maker without entries,
// gives an empty list. Clearing and refilling changes the product combo's current text, so
// onProductChanged runs for the new maker's first product.
void ScreenCalculationWidget::onCurrentTextChanged(QString text)
{
    QStringList names;
    for (const DecodeLedData *d : m_products.value(text))
        names << d->productName;
    comboBox_products->clear();
    comboBox_products->addItems(names);
}

void ScreenCalculationWidget::onProductChanged(QString text)
{
    // Every product of the current maker with this name is shown in turn, so with duplicate names
    // the last one stays on the sheet.
    for (const DecodeLedData *d : m_products.value(comboBox_corp->currentText())) {
        if (d->productName == text)
            showProduct(*d);
    }
    // value() returns an empty string for a name that is not in m_productTypes, so the type is
    // left as it is.
    const QString type = m_productTypes.value(text);
    if (!type.isEmpty())
        comboBox_type->setCurrentText(type); // a new type recalculates
}

void ScreenCalculationWidget::showProduct(const DecodeLedData &d)
{
    const QString two = QStringLiteral("%1X%2");
    const QString three = QStringLiteral("%1X%2X%3");
    m_sheet[0]->setText(gText(d.pixelPitch));
    m_sheet[1]->setText(QString::number(d.pixelDensity));
    m_sheet[2]->setText(d.led);
    m_sheet[3]->setText(two.arg(d.panelWidth).arg(d.panelHeight));
    m_sheet[4]->setText(QStringLiteral("H:%1/V%2").arg(d.angleH).arg(d.angleV));
    m_sheet[5]->setText(d.brightness);
    m_sheet[6]->setText(QString::number(d.scanMode));
    m_sheet[7]->setText(QString::number(d.greyLevel));
    m_sheet[8]->setText(QString::number(d.refreshRate));
    // Module and cabinet sizes show the height first.
    m_sheet[9]->setText(three.arg(d.moduleHeight).arg(d.moduleWidth).arg(d.moduleDepth));
    m_sheet[10]->setText(three.arg(d.cabinetHeight).arg(d.cabinetWidth).arg(d.cabinetDepth));
    m_sheet[11]->setText(d.cabinetType);
    m_sheet[12]->setText(gText(d.cabinetWeight));
    m_sheet[13]->setText(d.voltage);
    m_sheet[14]->setText(gText(d.averagePower));
    m_sheet[15]->setText(gText(d.maxPower));
}

// Products added in the dialog show at once: the lists are refilled without
// running their slots, keeping the maker and product on display.
void ScreenCalculationWidget::ImportData()
{
    DecodeLEDImport dialog(this);
    dialog.exec();
    // If nothing was added, the catalogue and lists are left as they are.
    if (dialog.addedCount() == 0)
        return;
    // The current maker and product texts are saved before the reload so they can be selected
    // again afterwards.
    const QString maker = comboBox_corp->currentText();
    const QString product = comboBox_products->currentText();
    loadProductData();
    // The blockers keep onCurrentTextChanged and onProductChanged from running while the lists are
    // rebuilt, and so prevent any type switch or recalculation. They are released when the
    // function returns.
    const QSignalBlocker blockMakers(comboBox_corp);
    const QSignalBlocker blockProducts(comboBox_products);
    // Everything after index 0 is removed, leaving only the placeholder before fillMakers adds the
    // reloaded makers.
    while (comboBox_corp->count() > 1)
        comboBox_corp->removeItem(1);
    fillMakers();
    // If the saved text is no longer present, setCurrentText leaves the current item unchanged.
    comboBox_corp->setCurrentText(maker);
    comboBox_products->clear();
    for (const DecodeLedData *d : m_products.value(comboBox_corp->currentText()))
        comboBox_products->addItem(d->productName);
    comboBox_products->setCurrentText(product);
}

bool ScreenCalculationWidget::isCustom() const
{
    // The custom type is recognised by its translated text. This comparison, onTypeChanged and the
    // item added in buildForm must use the same tr() string.
    return comboBox_type->currentText() == tr("自定义");
}

// Cabinet size in metres, from centimetre values divided by 100: 50x100 gives 0.5 by 1.0. Box text
// that does not split into exactly two parts gives 0 by 0, and an unparsable number reads as 0.
QSizeF ScreenCalculationWidget::cabinetSize() const
{
    if (isCustom()) {
        return QSizeF(lineEdit_custom_boxType_x->text().toDouble() / 100,
                      lineEdit_custom_boxType_y->text().toDouble() / 100);
    }
    const QStringList parts = comboBox_boxtype->currentText().split(QLatin1Char('x'));
    if (parts.size() != 2)
        return QSizeF(0, 0);
    return QSizeF(parts.at(0).toDouble() / 100, parts.at(1).toDouble() / 100);
}

// Runs the full calculation on the current form with the screen size forced to 1 by 1, and keeps
// only cabinetPixels from the result.
QSize ScreenCalculationWidget::cabinetPixelSize() const
{
    LedCalc::Input in = input();
    in.width = in.height = QStringLiteral("1");
    return LedCalc::calculate(in).cabinetPixels;
}

// For the custom type, returns the typed count, or 0 for text that is negative, zero or
// unparsable. Otherwise, index 0 of comboBox_SelFS gives BigCardCapacity and any other index gives
// SmallCardCapacity.
quint64 ScreenCalculationWidget::sendCardCapacity() const
{
    if (isCustom()) {
        const qint64 value = lineEdit_custom_SelFS->text().toLongLong();
        return value > 0 ? quint64(value) : 0;
    }
    return comboBox_SelFS->currentIndex() == 0 ? LedCalc::BigCardCapacity : LedCalc::SmallCardCapacity;
}

// The area is written to whichever page matches the current type.
void ScreenCalculationWidget::showArea(double area)
{
    (isCustom() ? lineEdit_custom_screen_area : lineEdit_area)->setText(gText(area));
}

// Takes a snapshot of the inputs from both pages, whichever is active; in.custom tells the
// calculation which set applies. Width and height are taken from the active page only.
LedCalc::Input ScreenCalculationWidget::input() const
{
    LedCalc::Input in;
    in.custom = isCustom();
    in.type = comboBox_type->currentText();
    in.boxType = comboBox_boxtype->currentText();
    in.boxIndex = comboBox_boxtype->currentIndex();
    in.capacityIndex = comboBox_SelFS->currentIndex();
    in.width = (in.custom ? lineEdit_custom_screen_w : lineEdit_w)->text();
    in.height = (in.custom ? lineEdit_custom_screen_h : lineEdit_h)->text();
    in.customPitch = lineEdit_custom_pixelSpacing->text();
    in.customBoxWidth = lineEdit_custom_boxType_x->text();
    in.customBoxHeight = lineEdit_custom_boxType_y->text();
    in.customCapacity = lineEdit_custom_SelFS->text();
    in.screensPerPower = spinBox_screensperpower->value();
    in.averagePower = doubleSpinBox_AVGPower->value();
    in.maxWidth = spinBox_MaxWid->value();
    in.maxHeight = spinBox_MaxHei->value();
    // The back-rack caption is passed as backRackLabel, so a rename by DeviceSetting reaches the
    // calculation.
    in.backRackLabel = label_33->text();
    return in;
}

void ScreenCalculationWidget::onEditingFinished()
{
    const LedCalc::Input in = input();
    const LedCalc::Result r = LedCalc::calculate(in);
    // An invalid result shows the notice and leaves every output as it was.
    if (!r.valid) {
        QMessageBox::information(this, tr("提示"), tr("输入尺寸不规范，计算会有错误。"));
        return;
    }
    // A wall that is not a whole number of cabinets shows the same notice, but its results are
    // still written.
    if (!r.wholeCabinets)
        QMessageBox::information(this, tr("提示"), tr("输入尺寸不规范，计算会有错误。"));

    showArea(double(r.area));
    lineEdit_pts_total->setText(QString::number(r.points));
    lineEdit_blocks_w->setText(QString::number(r.columns));
    lineEdit_blocks_h->setText(QString::number(r.rows));
    lineEdit_blocks_total->setText(QString::number(r.cabinets));
    lineEdit_pts_w->setText(QString::number(r.resolutionWidth));
    lineEdit_pts_h->setText(QString::number(r.resolutionHeight));
    lineEdit_card->setText(QString::number(r.sendCards));
    lineEdit_power->setText(QString::number(r.powerCords));
    lineEdit_16->setText(LedCalc::wholeNumberText(r.kilowatts));
    lineEdit_17->setText(QString::number(r.backRacks));
    lineEdit_19->setText(QString::number(r.backRacks));
    // Short screws are 8 per back rack and long screws 2 per back rack: 24 racks give 192 and 48.
    // The connecting-plate count equals the rack count.
    lineEdit_20->setText(QString::number(8 * r.backRacks));
    lineEdit_21->setText(QString::number(2 * r.backRacks));

    // A capacity above INT_MAX is passed to the plan as 0 instead of overflowing the int
    // conversion.
    const int capacity = r.capacity > std::numeric_limits<int>::max() ? 0 : int(r.capacity);
    m_plan->setPlan(LedCalc::checkedInt(double(r.resolutionWidth)),
                    LedCalc::checkedInt(double(r.resolutionHeight)), capacity, in.maxWidth,
                    in.maxHeight, r.columns, r.rows, r.cabinetPixels);
    if (r.sendCards == 0 || (m_plan->split().valid && !m_plan->split().listed())) {
        // No split to paint, or one too large to list: the tree must not keep
        // the previous wall's cards.
        treeWidget->clear();
    }
    // Usage is recorded only after construction, with the active page's size texts read as floats.
    if (m_constructed)
        countUsage(r, in.width.toFloat(), in.height.toFloat());
}

void ScreenCalculationWidget::countUsage(const LedCalc::Result &r, float width, float height)
{
    // Keys match comboBox_type by position, from index 0 to index 6; an index of 7 or more adds no
    // type count.
    static const char *const typeKeys[] = {"P2.84", "P2.97", "P3.91", "P4.81", "P5.95", "P2.976", "custom"};
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    // The stored statistics are read, the counters are incremented on this copy, and the whole
    // object is written back at the end.
    QJsonObject stats = manager->ledCalStatistics();
    // A missing key reads as 0, so the first bump stores 1.
    auto bump = [&stats](const QString &key) { stats.insert(key, stats.value(key).toInt() + 1); };
    const int index = comboBox_type->currentIndex();
    if (index >= 0 && index < 7)
        bump(QLatin1String(typeKeys[index]));
    // The cabinet key is the translated caption, a colon and the cabinet pixel size; a 128 by 256
    // pixel cabinet ends the key with 128x256.
    bump(QStringLiteral("%1:%2").arg(tr("箱体类型"),
         QStringLiteral("%1x%2").arg(r.cabinetPixels.width()).arg(r.cabinetPixels.height())));
    // Each counted calculation appends one width and height entry to the BoxSize array.
    QJsonArray sizes = stats.value(QStringLiteral("BoxSize")).toArray();
    sizes.append(QJsonObject{{QStringLiteral("wid"), double(width)}, {QStringLiteral("hei"), double(height)}});
    stats.insert(QStringLiteral("BoxSize"), sizes);
    // One counter per send-card capacity, keyed by the translated caption followed by the point
    // count.
    bump(QStringLiteral("%1%2").arg(tr("发送卡点数:")).arg(r.capacity));
    manager->setLedCalStatistics(stats);
}

void ScreenCalculationWidget::DeviceSetting()
{
    DeviceSettings dialog(this);
    // Cancelling leaves the settings and captions untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The settings are saved first, then the captions are taken from DecodeOperator's devParas1
    // and devParas2. An empty value keeps the current caption.
    dialog.saveSettings();
    DecodeOperator *op = DecodeOperator::instance();
    if (!op->devParas1().isEmpty())
        label_33->setText(op->devParas1() + tr("CM背架："));
    if (!op->devParas2().isEmpty())
        label_34->setText(op->devParas2() + QStringLiteral("："));
    // Recalculated because input() passes label_33's text into the calculation.
    onEditingFinished();
}

void ScreenCalculationWidget::onTypeChanged(const QString &text)
{
    // While a saved screen is being restored, only the page switches; onListChange recalculates
    // once at the end.
    stackedWidget->setCurrentIndex(text == tr("自定义") ? 0 : 1);
    if (!m_restoring)
        onEditingFinished();
}

void ScreenCalculationWidget::onBoxtypeChanged(const QString &)
{
    if (!m_restoring)
        onEditingFinished();
}

void ScreenCalculationWidget::onSpinboxChange(int)
{
    onEditingFinished();
}

// editingFinished fires on Enter or when the field loses focus, not on each keystroke.
void ScreenCalculationWidget::onLineEdit_custom_pixelSpacingEditFinished()
{
    onEditingFinished();
}

void ScreenCalculationWidget::onLineEdit_custom_boxTypeEditFinished()
{
    onEditingFinished();
}

void ScreenCalculationWidget::OnSendCardChanged(int num)
{
    // When the plan reports a count, it replaces the one onEditingFinished wrote from the result.
    lineEdit_card->setText(QString::number(num));
}

void ScreenCalculationWidget::OnSendCardInfosChanged(QList<QString> list)
{
    // The plan reports on every paint; the tree is rebuilt only for new labels.
    if (treeWidget->topLevelItemCount() == list.size()) {
        bool same = true;
        for (int i = 0; same && i < list.size(); ++i)
            same = treeWidget->topLevelItem(i)->text(0) == list.at(i);
        if (same)
            return;
    }
    treeWidget->clear();
    for (const QString &label : list)
        treeWidget->addTopLevelItem(new QTreeWidgetItem(QStringList{label}));
}

// Recomputes only the maximum power, from the area already on display and the new per-square-metre
// value, without a full calculation. A non-finite result shows the notice and keeps the old text.
void ScreenCalculationWidget::onAvePowerSpinboxChange(double val)
{
    // The area is parsed from the displayed text, so it reflects the last full calculation.
    const float area = (isCustom() ? lineEdit_custom_screen_area : lineEdit_area)->text().toFloat();
    const double kw = LedCalc::kilowatts(double(area), val);
    if (!std::isfinite(kw)) {
        QMessageBox::information(this, tr("提示"), tr("输入尺寸不规范，计算会有错误。"));
        return;
    }
    lineEdit_16->setText(LedCalc::wholeNumberText(kw));
}

void ScreenCalculationWidget::onSpinboxMaxWidChange(int num)
{
    // Capacity divided by the max width, using integer division: 2,000,000 points at a width of
    // 2000 gives a height of 1000. A value below 1 is treated as 1 so the division never divides
    // by zero.
    lineEdit_SendHei->setText(QString::number(sendCardCapacity() / quint64(num > 0 ? num : 1)));
}

void ScreenCalculationWidget::onSpinboxMaxHeiChange(int num)
{
    // Same rule for the other dimension: capacity divided by the max height.
    lineEdit_SendWid->setText(QString::number(sendCardCapacity() / quint64(num > 0 ? num : 1)));
}

void ScreenCalculationWidget::AddScreen()
{
    const bool custom = isCustom();
    // The caption is the type text, a tr() suffix, and the active page's width and height as
    // typed; 12 and 5 end it with 12X5.
    const QString caption = comboBox_type->currentText() + tr("屏")
        + (custom ? lineEdit_custom_screen_w : lineEdit_w)->text() + QStringLiteral("X")
        + (custom ? lineEdit_custom_screen_h : lineEdit_h)->text();
    auto *item = new QListWidgetItem(caption);
    // The item is editable, so the caption can be renamed. The saved data is keyed by the item
    // pointer, not its text, so renaming loses nothing.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Both pages' values are stored whatever type is active, so either page can be restored.
    SavedScreen s;
    s.typeIndex = comboBox_type->currentIndex();
    s.width = double(lineEdit_w->text().toFloat());
    s.height = double(lineEdit_h->text().toFloat());
    s.boxIndex = comboBox_boxtype->currentIndex();
    // Kept as decimals: a 62.5 cm cabinet must come back as 62.5, not 0.
    s.customBox = QSizeF(lineEdit_custom_boxType_x->text().toDouble(),
                         lineEdit_custom_boxType_y->text().toDouble());
    s.customPitch = lineEdit_custom_pixelSpacing->text().toDouble();
    s.customScreen = QSizeF(lineEdit_custom_screen_w->text().toDouble(),
                            lineEdit_custom_screen_h->text().toDouble());
    s.customArea = lineEdit_custom_screen_area->text().toDouble();
    // toLongLong gives 0 for unparsable text.
    s.customCapacity = lineEdit_custom_SelFS->text().toLongLong();
    m_saved.insert(item, s);
    listWidget_scrnames->addItem(item);
}

void ScreenCalculationWidget::DelScreen()
{
    const int row = listWidget_scrnames->currentRow();
    if (row < 0)
        return;
    // takeItem detaches the item without deleting it. It is removed from m_saved before the
    // delete, so no dangling key remains.
    QListWidgetItem *item = listWidget_scrnames->takeItem(row);
    m_saved.remove(item);
    delete item;
}

// Every field is written first and the results computed once at the end, so
// they always match the restored inputs.
void ScreenCalculationWidget::onListChange(QListWidgetItem *current, QListWidgetItem *)
{
    // A null current item, for example when the list becomes empty, or an item without saved data,
    // is ignored.
    if (!current || !m_saved.contains(current))
        return;
    const SavedScreen s = m_saved.value(current);
    // m_restoring stops onTypeChanged and onBoxtypeChanged from recalculating on half-restored
    // fields. The line edits set here are connected only to editingFinished, which setText does
    // not emit.
    m_restoring = true;
    lineEdit_w->setText(gText(s.width));
    lineEdit_h->setText(gText(s.height));
    comboBox_boxtype->setCurrentIndex(s.boxIndex);
    comboBox_type->setCurrentIndex(s.typeIndex);
    lineEdit_custom_pixelSpacing->setText(gText(s.customPitch));
    lineEdit_custom_boxType_x->setText(gText(s.customBox.width()));
    lineEdit_custom_boxType_y->setText(gText(s.customBox.height()));
    lineEdit_custom_screen_w->setText(gText(s.customScreen.width()));
    lineEdit_custom_screen_h->setText(gText(s.customScreen.height()));
    lineEdit_custom_screen_area->setText(gText(s.customArea));
    lineEdit_custom_SelFS->setText(QString::number(s.customCapacity));
    // Cleared before the final calculation, so later edits recalculate again.
    m_restoring = false;
    onEditingFinished();
}
