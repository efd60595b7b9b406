/*
 * Builds the test-chart editor page in code: a scrolling column of controls on the left and a
 * preview on the right. init() copies the values of the one drawTestChart renderer into the
 * controls, then connects the controls. After that, each slot writes one renderer field and asks
 * the preview for a fresh render through requestPreview(). Colour buttons go through pickColour(),
 * which writes the chosen colour into the renderer field it is given by reference. The save button
 * asks the preview to write its picture to a file whose name is built from the fill mode and the
 * chart size.
 */
#include "testchart/ui/decodetestchart.h"

#include "app/state/decodeoperator.h"
#include "testchart/core/drawtestchart.h"
#include "testchart/ui/priviewwidget.h"
#include "testchart/ui/qrollscene.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Only red, green and blue go into the style sheet, so alpha is dropped; pure red gives
// "background-color: rgb(255, 0, 0);".
QString buttonStyle(const QColor &c)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Hands back the same pointer after naming it, so a widget is created, named and stored in one
// expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Every spin box starts at 0. QSpinBox::setValue clamps into the range, so a renderer value above
// max shows as max while the renderer keeps its own value until the box is changed.
QSpinBox *spin(QWidget *parent, const char *name, int max)
{
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(0, max);
    return s;
}

// The fixed 40 x 22 size keeps every colour swatch the same size within its grid column.
QToolButton *colourButton(QWidget *parent, const char *name)
{
    auto *b = named(new QToolButton(parent), name);
    b->setFixedSize(40, 22);
    return b;
}

QFrame *line(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

// The widgets must exist before init() reads the renderer into them and connects their signals.
DecodeTestChart::DecodeTestChart(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    init();
}

void DecodeTestChart::buildForm()
{
    setObjectName(QStringLiteral("DecodeTestChart"));
    setWindowTitle(QStringLiteral("DecodeTestChart"));
    resize(1086, 820);
    auto *outer = new QGridLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);

    // The controls scroll, so the page fits a small screen.
    auto *controls = new QScrollArea(this);
    controls->setObjectName(QStringLiteral("scrollArea_controls"));
    controls->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the column always takes the viewport's width;
    // showEvent() keeps that width from falling below what the controls need.
    controls->setWidgetResizable(true);
    controls->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(controls);
    auto *left = new QVBoxLayout(column);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(buildModeArea());
    left->addWidget(line(this));
    left->addWidget(buildGeometryGrid());
    left->addWidget(line(this));
    left->addWidget(buildLogoArea());
    left->addWidget(line(this));
    left->addWidget(buildTextRows());
    left->addWidget(line(this));
    auto *save = new QHBoxLayout;
    toolButton_Produce = named(new QToolButton(this), "toolButton_Produce");
    toolButton_Produce->setText(tr("生成测试图"));
    toolButton_Produce->setMinimumSize(150, 50);
    save->addStretch(1);
    save->addWidget(toolButton_Produce);
    save->addStretch(1);
    left->addLayout(save);
    left->addStretch(1);

    auto *right = new QVBoxLayout;
    // With a stretch of 8 for the preview against 2 for the empty space, the preview takes about
    // four fifths of the right column's height.
    widget_Priview = named(new PriviewWidget(this), "widget_Priview");
    widget_Priview->setStyleSheet(QStringLiteral("background-color: rgb(154, 154, 154);"));
    right->addWidget(widget_Priview, 8);
    right->addStretch(2);

    controls->setWidget(column);
    // Kept so that showEvent() can size the scroll area to its column.
    m_controls = controls;
    outer->addWidget(controls, 0, 0);
    outer->addLayout(right, 0, 1);
    // A stretch of 1 against 3 gives the preview three quarters of any extra width.
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(1, 3);
}

QWidget *DecodeTestChart::buildModeArea()
{
    auto *area = new QWidget(this);
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(named(new QLabel(tr("模式选择"), area), "label_27"));
    auto *pictures = new QGridLayout;
    label_ColorBar = named(new QLabel(area), "label_ColorBar");
    label_Gradient = named(new QLabel(area), "label_Gradient");
    label_CheckerBoard = named(new QLabel(area), "label_CheckerBoard");
    radioColorBar = named(new QRadioButton(tr("色条"), area), "radioColorBar");
    radioGradient = named(new QRadioButton(tr("渐变"), area), "radioGradient");
    radioCheckerBoard = named(new QRadioButton(tr("棋盘格"), area), "radioCheckerBoard");
    pictures->addWidget(label_ColorBar, 0, 0);
    pictures->addWidget(label_Gradient, 0, 1);
    pictures->addWidget(label_CheckerBoard, 0, 2);
    pictures->addWidget(radioColorBar, 1, 0);
    pictures->addWidget(radioGradient, 1, 1);
    pictures->addWidget(radioCheckerBoard, 1, 2);
    v->addLayout(pictures);

    // This panel holds the brightness label and slider; OnShowModeChanged() shows it only in
    // colour-bar mode.
    widget = named(new QWidget(area), "widget");
    auto *bright = new QHBoxLayout(widget);
    bright->setContentsMargins(0, 0, 0, 0);
    label_22 = named(new QLabel(widget), "label_22");
    horizontalSlider_Brightness = named(new QSlider(Qt::Horizontal, widget), "horizontalSlider_Brightness");
    horizontalSlider_Brightness->setRange(0, 100);
    bright->addWidget(label_22);
    bright->addWidget(horizontalSlider_Brightness, 1);
    v->addWidget(widget);

    // This panel holds the checkerboard and gradient panels; OnShowModeChanged() shows exactly one
    // of them.
    widget_mode = named(new QWidget(area), "widget_mode");
    auto *mode = new QVBoxLayout(widget_mode);
    mode->setContentsMargins(0, 0, 0, 0);
    widget_CheckerBoard = named(new QWidget(widget_mode), "widget_CheckerBoard");
    auto *checker = new QHBoxLayout(widget_CheckerBoard);
    checker->setContentsMargins(0, 0, 0, 0);
    checker->addWidget(new QLabel(tr("棋盘格"), widget_CheckerBoard));
    checker->addWidget(new QLabel(tr("奇"), widget_CheckerBoard));
    toolButton_BackgroundColOdd = colourButton(widget_CheckerBoard, "toolButton_BackgroundColOdd");
    checker->addWidget(toolButton_BackgroundColOdd);
    checker->addWidget(new QLabel(tr("偶"), widget_CheckerBoard));
    toolButton_BackgroundColEven = colourButton(widget_CheckerBoard, "toolButton_BackgroundColEven");
    checker->addWidget(toolButton_BackgroundColEven);
    checker->addStretch(1);
    widget_Gradient = named(new QWidget(widget_mode), "widget_Gradient");
    auto *gradient = new QHBoxLayout(widget_Gradient);
    gradient->setContentsMargins(0, 0, 0, 0);
    gradient->addWidget(new QLabel(tr("渐变"), widget_Gradient));
    // Holds one swatch per gradient colour, in the order of gradientColors.
    frameGradients = named(new QRollScene(widget_Gradient), "frameGradients");
    frameGradients->setFrameShape(QFrame::StyledPanel);
    frameGradients->setFrameShadow(QFrame::Raised);
    gradient->addWidget(frameGradients, 1);
    toolButton_addCol = named(new QToolButton(widget_Gradient), "toolButton_addCol");
    toolButton_addCol->setText(tr("添加"));
    gradient->addWidget(toolButton_addCol);
    mode->addWidget(widget_CheckerBoard);
    mode->addWidget(widget_Gradient);
    v->addWidget(widget_mode);
    return area;
}

QWidget *DecodeTestChart::buildGeometryGrid()
{
    auto *area = new QWidget(this);
    auto *g = new QGridLayout(area);
    g->setContentsMargins(0, 0, 0, 0);
    auto label = [area](const QString &text) { return new QLabel(text, area); };
    const QString px = tr("像素");

    // Width and height can together ask for far more than MaxChartPixels (1 << 28, about 268
    // million); for example, 100000 x 10000 is 10^9 pixels and renders as the null picture.
    spinBox_PixWidth = spin(area, "spinBox_PixWidth", 100000000);
    spinBox_PixHeight = spin(area, "spinBox_PixHeight", 10000000);
    g->addWidget(label(tr("分辨率")), 0, 0);
    g->addWidget(label(tr("宽")), 0, 1);
    g->addWidget(spinBox_PixWidth, 0, 2);
    g->addWidget(label(px), 0, 3);
    g->addWidget(label(tr("高")), 0, 4);
    g->addWidget(spinBox_PixHeight, 0, 5);
    g->addWidget(label(px), 0, 6);

    checkBox_ColRowVisible = named(new QCheckBox(tr("行列"), area), "checkBox_ColRowVisible");
    // Both grid counts stop at 1000. For example, 1000 cabinets across a 1920-pixel chart are 1.92
    // pixels wide, below MinLabelledCabinetPixels, so they get no labels.
    spinBox_Column = spin(area, "spinBox_Column", 1000);
    spinBox_Row = spin(area, "spinBox_Row", 1000);
    toolButton_ColRowCol = colourButton(area, "toolButton_ColRowCol");
    g->addWidget(checkBox_ColRowVisible, 1, 0);
    g->addWidget(label(tr("行")), 1, 1);
    g->addWidget(spinBox_Column, 1, 2);
    g->addWidget(label(tr("列")), 1, 4);
    g->addWidget(spinBox_Row, 1, 5);
    g->addWidget(toolButton_ColRowCol, 1, 7);

    checkBox_NumberYes = named(new QCheckBox(tr("序号"), area), "checkBox_NumberYes");
    comboBoxNumberMode = named(new QComboBox(area), "comboBoxNumberMode");
    spinBox_NumberSize = spin(area, "spinBox_NumberSize", 99);
    toolButton_NumberCol = colourButton(area, "toolButton_NumberCol");
    g->addWidget(checkBox_NumberYes, 2, 0);
    g->addWidget(label(tr("模式")), 2, 1);
    g->addWidget(comboBoxNumberMode, 2, 2);
    g->addWidget(label(tr("大小")), 2, 4);
    g->addWidget(spinBox_NumberSize, 2, 5);
    g->addWidget(label(px), 2, 6);
    g->addWidget(toolButton_NumberCol, 2, 7);

    spinBox_BoderPix = spin(area, "spinBox_BoderPix", 99);
    toolButton_BoderCol = colourButton(area, "toolButton_BoderCol");
    g->addWidget(label(tr("外边框")), 3, 0);
    g->addWidget(label(tr("线宽")), 3, 4);
    g->addWidget(spinBox_BoderPix, 3, 5);
    g->addWidget(label(px), 3, 6);
    g->addWidget(toolButton_BoderCol, 3, 7);

    checkBox_CircleVisible = named(new QCheckBox(tr("圆"), area), "checkBox_CircleVisible");
    spinBox_Radius = spin(area, "spinBox_Radius", 100000000);
    spinBox_OutlinePix = spin(area, "spinBox_OutlinePix", 99);
    toolButton_CircleCol = colourButton(area, "toolButton_CircleCol");
    g->addWidget(checkBox_CircleVisible, 4, 0);
    g->addWidget(label(tr("半径")), 4, 1);
    g->addWidget(spinBox_Radius, 4, 2);
    g->addWidget(label(px), 4, 3);
    g->addWidget(label(tr("线宽")), 4, 4);
    g->addWidget(spinBox_OutlinePix, 4, 5);
    g->addWidget(label(px), 4, 6);
    g->addWidget(toolButton_CircleCol, 4, 7);

    checkBox_diagonalVisible = named(new QCheckBox(tr("对角线"), area), "checkBox_diagonalVisible");
    spinBox_diagonal = spin(area, "spinBox_diagonal", 99);
    toolButton_diagonalCol = colourButton(area, "toolButton_diagonalCol");
    g->addWidget(checkBox_diagonalVisible, 5, 0);
    g->addWidget(label(tr("线宽")), 5, 4);
    g->addWidget(spinBox_diagonal, 5, 5);
    g->addWidget(label(px), 5, 6);
    g->addWidget(toolButton_diagonalCol, 5, 7);
    return area;
}

QWidget *DecodeTestChart::buildLogoArea()
{
    auto *area = new QWidget(this);
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    checkBox_LogoHide = named(new QCheckBox(tr("LOGO模式"), area), "checkBox_LogoHide");
    comboBox_LogoMode = named(new QComboBox(area), "comboBox_LogoMode");
    top->addWidget(checkBox_LogoHide);
    top->addWidget(comboBox_LogoMode, 1);
    v->addLayout(top);

    widget_Logo = named(new QWidget(area), "widget_Logo");
    auto *logo = new QGridLayout(widget_Logo);
    logo->setContentsMargins(0, 0, 0, 0);
    toolButton_ImportLogo = named(new QToolButton(widget_Logo), "toolButton_ImportLogo");
    toolButton_ImportLogo->setText(tr("上传Logo(建议使用透明背景)"));
    // Logo scale and opacity are whole percentages from 0 to 100.
    spinBox_LogoScale = spin(widget_Logo, "spinBox_LogoScale", 100);
    spinBoxLogoA = spin(widget_Logo, "spinBoxLogoA", 100);
    spinBox_LogoX = spin(widget_Logo, "spinBox_LogoX", 10000000);
    spinBox_LogoY = spin(widget_Logo, "spinBox_LogoY", 10000000);
    logo->addWidget(toolButton_ImportLogo, 0, 0, 1, 2);
    logo->addWidget(new QLabel(tr("缩放"), widget_Logo), 0, 2);
    logo->addWidget(spinBox_LogoScale, 0, 3);
    logo->addWidget(new QLabel(QStringLiteral("%"), widget_Logo), 0, 4);
    logo->addWidget(new QLabel(tr("透明度"), widget_Logo), 0, 5);
    logo->addWidget(spinBoxLogoA, 0, 6);
    logo->addWidget(new QLabel(QStringLiteral("%"), widget_Logo), 0, 7);
    logo->addWidget(new QLabel(tr("横向"), widget_Logo), 1, 0);
    logo->addWidget(spinBox_LogoX, 1, 1);
    logo->addWidget(new QLabel(tr("像素"), widget_Logo), 1, 2);
    logo->addWidget(new QLabel(tr("纵向"), widget_Logo), 1, 3);
    logo->addWidget(spinBox_LogoY, 1, 4);
    logo->addWidget(new QLabel(tr("像素"), widget_Logo), 1, 5);
    v->addWidget(widget_Logo);

    // This row holds the text used in place of a logo; OnLogoModeChanged() shows it for mode 1.
    widget_3 = named(new QWidget(area), "widget_3");
    auto *letter = new QHBoxLayout(widget_3);
    letter->setContentsMargins(0, 0, 0, 0);
    lineEdit_LogoLetter = named(new QLineEdit(widget_3), "lineEdit_LogoLetter");
    spinBox_LetterSize = spin(widget_3, "spinBox_LetterSize", 1000000);
    toolButton_LetterCol = colourButton(widget_3, "toolButton_LetterCol");
    letter->addWidget(new QLabel(tr("编号"), widget_3));
    letter->addWidget(lineEdit_LogoLetter, 1);
    letter->addWidget(new QLabel(tr("大小"), widget_3));
    letter->addWidget(spinBox_LetterSize);
    letter->addWidget(new QLabel(tr("像素"), widget_3));
    letter->addWidget(toolButton_LetterCol);
    v->addWidget(widget_3);
    return area;
}

QWidget *DecodeTestChart::buildTextRows()
{
    auto *area = new QWidget(this);
    auto *g = new QGridLayout(area);
    g->setContentsMargins(0, 0, 0, 0);
    lineEdit_curName = named(new QLineEdit(area), "lineEdit_curName");
    spinBox_curSize = spin(area, "spinBox_curSize", 99);
    toolButton_CurCol = colourButton(area, "toolButton_CurCol");
    g->addWidget(new QLabel(tr("自定义文字"), area), 0, 0);
    g->addWidget(lineEdit_curName, 0, 1, 1, 2);
    g->addWidget(new QLabel(tr("大小"), area), 0, 3);
    g->addWidget(spinBox_curSize, 0, 4);
    g->addWidget(new QLabel(tr("像素"), area), 0, 5);
    g->addWidget(toolButton_CurCol, 0, 6);

    checkBox_HideScreen = named(new QCheckBox(tr("分辨率"), area), "checkBox_HideScreen");
    checkBox_BoxNum = named(new QCheckBox(tr("箱体个数"), area), "checkBox_BoxNum");
    spinBox_ScreenSize = spin(area, "spinBox_ScreenSize", 99);
    toolButton_ScreenCol = colourButton(area, "toolButton_ScreenCol");
    g->addWidget(checkBox_HideScreen, 1, 0);
    g->addWidget(checkBox_BoxNum, 1, 1);
    g->addWidget(new QLabel(tr("大小"), area), 1, 3);
    g->addWidget(spinBox_ScreenSize, 1, 4);
    g->addWidget(new QLabel(tr("像素"), area), 1, 5);
    g->addWidget(toolButton_ScreenCol, 1, 6);
    return area;
}

// Loads the three mode pictures once per page; the flag makes later show events return at once.
void DecodeTestChart::loadModePictures()
{
    if (m_modePicturesLoaded)
        return;
    m_modePicturesLoaded = true;
    // These are Qt resource paths compiled into the application.
    const std::pair<QLabel *, const char *> pictures[] = {{label_ColorBar, ":/src/Icons/colorBar.png"},
                                                          {label_Gradient, ":/src/Icons/gradient.png"},
                                                          {label_CheckerBoard, ":/src/Icons/gird.png"}};
    for (const auto &p : pictures) {
        const QPixmap pic(QString::fromLatin1(p.second));
        // A picture that cannot be loaded is a null pixmap, which is skipped, so its label stays
        // empty at its fixed 177 x 100 size. Scaling ignores the aspect ratio so the picture fills
        // that fixed size exactly.
        if (!pic.isNull())
            p.first->setPixmap(pic.scaled(177, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void DecodeTestChart::showEvent(QShowEvent *event)
{
    loadModePictures();
    // Only once styled do the controls know their width; the column never
    // gets narrower than that, so nothing is cut off at the right.
    QWidget *column = m_controls->widget();
    // The minimum width is the column's own minimum width, plus a vertical scroll bar's width,
    // plus the frame on both sides, so the column never has to scroll sideways.
    m_controls->setMinimumWidth(column->minimumSizeHint().width()
                                + m_controls->verticalScrollBar()->sizeHint().width()
                                + 2 * m_controls->frameWidth());
    QWidget::showEvent(event);
}

// Fills every control from the renderer, then connects them. Because the controls are connected
// last, none of the setValue, setChecked or setCurrentIndex calls here writes back to the renderer
// or triggers a render.
void DecodeTestChart::init()
{
    DecodeOperator *op = DecodeOperator::instance();
    connect(op, &DecodeOperator::sigIsLogin, this, &DecodeTestChart::onSigIsLogin);
    // The signal reports only changes, so the current login state is applied once here.
    onSigIsLogin(op->isLogin());

    initModeButtons();
    drawTestChart *t = drawTestChart::instance();

    // The items are added before connectControls(), so filling the combo and setting its index
    // never reach OnNumberModeChanged().
    comboBoxNumberMode->addItems({tr("字母模式"), tr("数字模式"), tr("数字左右"), tr("数字上下"), tr("数字反转"),
                                  tr("数字左上右下")});
    comboBoxNumberMode->setCurrentIndex(t->numberingMode);
    horizontalSlider_Brightness->setValue(t->brightness);
    spinBox_PixWidth->setValue(t->width);
    spinBox_PixHeight->setValue(t->height);
    checkBox_ColRowVisible->setChecked(t->lineVisible);
    // spinBox_Column shows rows and spinBox_Row shows columns; OnColumnRowChanged() writes them
    // back the same way round.
    spinBox_Column->setValue(t->rows);
    spinBox_Row->setValue(t->columns);
    checkBox_NumberYes->setChecked(t->showNumber);
    spinBox_NumberSize->setValue(t->numberSize);
    spinBox_BoderPix->setValue(t->borderWidth);
    checkBox_CircleVisible->setChecked(t->circleVisible);
    spinBox_Radius->setValue(t->circleRadius);
    spinBox_OutlinePix->setValue(t->circleWidth);
    checkBox_diagonalVisible->setChecked(t->diagonalVisible);
    spinBox_diagonal->setValue(t->diagonalWidth);
    checkBox_LogoHide->setChecked(t->logoVisible);
    spinBox_LogoScale->setValue(t->logoScale);
    spinBoxLogoA->setValue(t->logoOpacity);
    spinBox_LogoX->setValue(t->logoX);
    spinBox_LogoY->setValue(t->logoY);
    lineEdit_LogoLetter->setText(t->logoText);
    spinBox_LetterSize->setValue(t->logoTextSize);
    lineEdit_curName->setText(t->caption);
    spinBox_curSize->setValue(t->captionSize);
    checkBox_HideScreen->setChecked(t->showResolution);
    checkBox_BoxNum->setChecked(t->showCabinetCount);
    spinBox_ScreenSize->setValue(t->infoSize);
    comboBox_LogoMode->addItems({tr("显示LOGO"), tr("显示编号")});
    comboBox_LogoMode->setCurrentIndex(t->logoMode);
    widget_3->hide();
    // The label reads as the fixed prefix followed by the number, for example the prefix and then
    // 50.
    label_22->setText(tr("亮度") + QString::number(t->brightness));

    const std::pair<QToolButton *, QColor> coloured[] = {
        {toolButton_NumberCol, t->numberColor},   {toolButton_BackgroundColOdd, t->oddColor},
        {toolButton_BackgroundColEven, t->evenColor}, {toolButton_BoderCol, t->borderColor},
        {toolButton_ColRowCol, t->lineColor},     {toolButton_CircleCol, t->circleColor},
        {toolButton_CurCol, t->captionColor},     {toolButton_diagonalCol, t->diagonalColor},
        {toolButton_ScreenCol, t->infoColor}};
    for (const auto &b : coloured)
        b.first->setStyleSheet(buttonStyle(b.second));

    connectControls();
}

// Sets up the three exclusive mode buttons and the gradient swatches from the renderer's current
// fill mode and gradient colours.
void DecodeTestChart::initModeButtons()
{
    // The pictures themselves are full-HD and only read when the page is
    // first shown (loadModePictures); their places are fixed from the start.
    for (QLabel *label : {label_ColorBar, label_Gradient, label_CheckerBoard})
        label->setFixedSize(177, 100);
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    m_modeGroup->addButton(radioColorBar);
    m_modeGroup->addButton(radioGradient);
    m_modeGroup->addButton(radioCheckerBoard);
    connect(m_modeGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &DecodeTestChart::OnShowModeChanged);

    drawTestChart *t = drawTestChart::instance();
    // Fill mode 3 maps to the colour bar, 4 to the gradient and 1 to the checkerboard. Any other
    // mode, such as 0 or 2 in proposedFileName(), checks no button.
    QRadioButton *current = t->fillMode == 3   ? radioColorBar
                            : t->fillMode == 4 ? radioGradient
                            : t->fillMode == 1 ? radioCheckerBoard
                                               : nullptr;
    // setChecked() does not emit buttonClicked, so the slot is called directly to show the
    // matching panel and store the mode. With no matching button, the panels keep the visibility
    // they were built with.
    if (current) {
        current->setChecked(true);
        OnShowModeChanged(current);
    }
    // Swatches are added in list order, so a swatch's index equals its colour's index;
    // onGradientColRemoved() relies on this.
    for (const QColor &c : qAsConst(t->gradientColors)) {
        auto *swatch = new QSubItem;
        swatch->setFixedSize(30, 30);
        swatch->setColor(c);
        frameGradients->addItem(swatch);
    }
    connect(toolButton_addCol, &QToolButton::clicked, this, &DecodeTestChart::OnGradientColAdd);
    connect(frameGradients, &QRollScene::remove, this, &DecodeTestChart::onGradientColRemoved);
}

void DecodeTestChart::connectControls()
{
    // QOverload<int> picks the int form of valueChanged, so each slot gets the new value.
    auto spinTo = [this](QSpinBox *s, void (DecodeTestChart::*slot)(int)) {
        connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, slot);
    };
    // clicked is emitted for user clicks, not for setChecked(), so only user toggles reach these
    // slots.
    auto clickTo = [this](QAbstractButton *b, void (DecodeTestChart::*slot)()) {
        connect(b, &QAbstractButton::clicked, this, slot);
    };
    connect(horizontalSlider_Brightness, &QSlider::valueChanged, this, &DecodeTestChart::OnBrightnessChanged);
    clickTo(toolButton_BackgroundColOdd, &DecodeTestChart::OnBackgroundColorOddClicked);
    clickTo(toolButton_BackgroundColEven, &DecodeTestChart::OnBackgroundColorEvenClicked);
    spinTo(spinBox_PixWidth, &DecodeTestChart::OnPixWidthAndHeight);
    spinTo(spinBox_PixHeight, &DecodeTestChart::OnPixWidthAndHeight);
    clickTo(checkBox_ColRowVisible, &DecodeTestChart::OnIsColRowVisible);
    spinTo(spinBox_Column, &DecodeTestChart::OnColumnRowChanged);
    spinTo(spinBox_Row, &DecodeTestChart::OnColumnRowChanged);
    clickTo(toolButton_ColRowCol, &DecodeTestChart::OnColumnRowColorClicked);
    clickTo(checkBox_NumberYes, &DecodeTestChart::OnNumberShowed);
    connect(comboBoxNumberMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DecodeTestChart::OnNumberModeChanged);
    spinTo(spinBox_NumberSize, &DecodeTestChart::OnNumberSize);
    clickTo(toolButton_NumberCol, &DecodeTestChart::OnNumberColorClicked);
    spinTo(spinBox_BoderPix, &DecodeTestChart::OnBoardWidth);
    clickTo(toolButton_BoderCol, &DecodeTestChart::OnBoderColorClicked);
    clickTo(checkBox_CircleVisible, &DecodeTestChart::OnIsCircleVisible);
    spinTo(spinBox_Radius, &DecodeTestChart::OnCircleRadiusChanged);
    spinTo(spinBox_OutlinePix, &DecodeTestChart::OnCircleBorderPixChanged);
    clickTo(toolButton_CircleCol, &DecodeTestChart::OnCircleColorClicked);
    clickTo(checkBox_diagonalVisible, &DecodeTestChart::OnIsDiagnoalVisible);
    spinTo(spinBox_diagonal, &DecodeTestChart::OnDiagonalWidthChanged);
    clickTo(toolButton_diagonalCol, &DecodeTestChart::OnDiagonalColorClicked);
    clickTo(checkBox_LogoHide, &DecodeTestChart::OnIsHideLogo);
    connect(comboBox_LogoMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DecodeTestChart::OnLogoModeChanged);
    clickTo(toolButton_ImportLogo, &DecodeTestChart::OnImportLogoClicked);
    spinTo(spinBox_LogoScale, &DecodeTestChart::OnLogoScaleChanged);
    spinTo(spinBoxLogoA, &DecodeTestChart::onLogoTransChanged);
    spinTo(spinBox_LogoX, &DecodeTestChart::OnLogoXChanged);
    spinTo(spinBox_LogoY, &DecodeTestChart::OnLogoYChanged);
    connect(lineEdit_LogoLetter, &QLineEdit::textChanged, this, &DecodeTestChart::OnLetterLogoChanged);
    spinTo(spinBox_LetterSize, &DecodeTestChart::OnNumberSizeChanged);
    clickTo(toolButton_LetterCol, &DecodeTestChart::OnLetterColorClicked);
    connect(lineEdit_curName, &QLineEdit::textChanged, this, &DecodeTestChart::OnCustomNameChanged);
    spinTo(spinBox_curSize, &DecodeTestChart::OnCustomSizeChanged);
    clickTo(toolButton_CurCol, &DecodeTestChart::OnCustomColorClicked);
    clickTo(checkBox_HideScreen, &DecodeTestChart::OnIsHideScreen);
    clickTo(checkBox_BoxNum, &DecodeTestChart::OnIsHideBoxNum);
    spinTo(spinBox_ScreenSize, &DecodeTestChart::OnScreenSizeChanged);
    clickTo(toolButton_ScreenCol, &DecodeTestChart::OnScreenColorClicked);
    clickTo(toolButton_Produce, &DecodeTestChart::OnProduceSaveClicked);
}

// Every change re-renders through the preview's merge timer; colour picks and
// brightness too, so the preview never shows a stale chart.
void DecodeTestChart::requestPreview()
{
    widget_Priview->requestRender();
}

// member is a renderer field taken by reference. A cancelled dialog gives an invalid colour, which
// leaves the field, the button and the preview untouched.
void DecodeTestChart::pickColour(QColor &member, QToolButton *button)
{
    const QColor c = GetColor(member);
    if (!c.isValid())
        return;
    member = c;
    button->setStyleSheet(buttonStyle(c));
    requestPreview();
}

// Runs a modal dialog that starts at oriColor. It returns an invalid QColor when the dialog is not
// accepted, which callers test with isValid().
QColor DecodeTestChart::GetColor(QColor oriColor)
{
    QColorDialog dialog(oriColor, this);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
}

void DecodeTestChart::OnNumberShowed() { drawTestChart::instance()->showNumber = checkBox_NumberYes->isChecked(); requestPreview(); }
void DecodeTestChart::OnNumberSize(int text) { drawTestChart::instance()->numberSize = text; requestPreview(); }
void DecodeTestChart::OnNumberColorClicked() { pickColour(drawTestChart::instance()->numberColor, toolButton_NumberCol); }

// Both size boxes feed this slot, and it reads both, so a change to either one writes the full
// width and height.
void DecodeTestChart::OnPixWidthAndHeight(int)
{
    drawTestChart *t = drawTestChart::instance();
    t->height = spinBox_PixHeight->value();
    t->width = spinBox_PixWidth->value();
    requestPreview();
}

void DecodeTestChart::OnShowModeChanged(QAbstractButton *btn)
{
    // A null button, or a click that leaves the button unchecked, changes nothing.
    if (!btn || !btn->isChecked())
        return;
    drawTestChart *t = drawTestChart::instance();
    if (btn == radioColorBar) {
        t->fillMode = 3;
        widget->show();
        widget_mode->hide();
    } else if (btn == radioGradient) {
        t->fillMode = 4;
        widget->hide();
        widget_mode->show();
        widget_CheckerBoard->hide();
        widget_Gradient->show();
    } else if (btn == radioCheckerBoard) {
        t->fillMode = 1;
        widget->hide();
        widget_mode->show();
        widget_CheckerBoard->show();
        widget_Gradient->hide();
    }
    requestPreview();
}

void DecodeTestChart::OnBackgroundColorOddClicked() { pickColour(drawTestChart::instance()->oddColor, toolButton_BackgroundColOdd); }
void DecodeTestChart::OnBackgroundColorEvenClicked() { pickColour(drawTestChart::instance()->evenColor, toolButton_BackgroundColEven); }
void DecodeTestChart::OnBackgroundColorNormalClicked() { pickColour(drawTestChart::instance()->solidColor, toolButton_addCol); }
void DecodeTestChart::OnBoardWidth(int text) { drawTestChart::instance()->borderWidth = text; requestPreview(); }
void DecodeTestChart::OnBoderColorClicked() { pickColour(drawTestChart::instance()->borderColor, toolButton_BoderCol); }

// Both count boxes feed this slot, and it reads both, so a change to either one writes rows and
// columns together.
void DecodeTestChart::OnColumnRowChanged(int)
{
    drawTestChart *t = drawTestChart::instance();
    t->rows = spinBox_Column->value();
    t->columns = spinBox_Row->value();
    requestPreview();
}

void DecodeTestChart::OnColumnRowColorClicked() { pickColour(drawTestChart::instance()->lineColor, toolButton_ColRowCol); }
void DecodeTestChart::OnIsColRowVisible() { drawTestChart::instance()->lineVisible = checkBox_ColRowVisible->isChecked(); requestPreview(); }

void DecodeTestChart::OnImportLogoClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("选择图像"), QString(),
                                                      QStringLiteral("Images (*.png *.bmp *.jpg)"));
    // A cancelled dialog gives an empty path, and the current logo is kept.
    if (path.isEmpty())
        return;
    // A file QImage cannot read gives a null image, which still replaces the current logo.
    drawTestChart::instance()->logo = QImage(path);
    requestPreview();
}

void DecodeTestChart::OnLogoXChanged(int x) { drawTestChart::instance()->logoX = x; requestPreview(); }
void DecodeTestChart::OnLogoYChanged(int y) { drawTestChart::instance()->logoY = y; requestPreview(); }
void DecodeTestChart::OnLogoScaleChanged(int scale) { drawTestChart::instance()->logoScale = scale; requestPreview(); }
void DecodeTestChart::onLogoTransChanged(int alpha) { drawTestChart::instance()->logoOpacity = alpha; requestPreview(); }
void DecodeTestChart::OnCircleRadiusChanged(int text) { drawTestChart::instance()->circleRadius = text; requestPreview(); }
void DecodeTestChart::OnCircleBorderPixChanged(int text) { drawTestChart::instance()->circleWidth = text; requestPreview(); }
void DecodeTestChart::OnCircleColorClicked() { pickColour(drawTestChart::instance()->circleColor, toolButton_CircleCol); }
void DecodeTestChart::OnIsCircleVisible() { drawTestChart::instance()->circleVisible = checkBox_CircleVisible->isChecked(); requestPreview(); }
void DecodeTestChart::OnDiagonalWidthChanged(int wid) { drawTestChart::instance()->diagonalWidth = wid; requestPreview(); }
void DecodeTestChart::OnDiagonalColorClicked() { pickColour(drawTestChart::instance()->diagonalColor, toolButton_diagonalCol); }
void DecodeTestChart::OnIsDiagnoalVisible() { drawTestChart::instance()->diagonalVisible = checkBox_diagonalVisible->isChecked(); requestPreview(); }

// Mode 0 shows the logo controls and mode 1 shows the text row. Any other index leaves the panels
// as they are but is still stored.
void DecodeTestChart::OnLogoModeChanged(int mode)
{
    if (mode == 0) {
        widget_3->hide();
        widget_Logo->show();
    } else if (mode == 1) {
        widget_3->show();
        widget_Logo->hide();
    }
    drawTestChart::instance()->logoMode = mode;
    requestPreview();
}

void DecodeTestChart::OnCustomNameChanged(const QString &text) { drawTestChart::instance()->caption = text; requestPreview(); }
void DecodeTestChart::OnCustomSizeChanged(int text) { drawTestChart::instance()->captionSize = text; requestPreview(); }
void DecodeTestChart::OnCustomColorClicked() { pickColour(drawTestChart::instance()->captionColor, toolButton_CurCol); }
void DecodeTestChart::OnIsUseLumpMode() { requestPreview(); }
void DecodeTestChart::OnIsHideLogo() { drawTestChart::instance()->logoVisible = checkBox_LogoHide->isChecked(); requestPreview(); }
void DecodeTestChart::OnLetterLogoChanged(const QString &text) { drawTestChart::instance()->logoText = text; requestPreview(); }
void DecodeTestChart::OnNumberSizeChanged(int size) { drawTestChart::instance()->logoTextSize = size; requestPreview(); }
void DecodeTestChart::OnLetterColorClicked() { pickColour(drawTestChart::instance()->logoTextColor, toolButton_LetterCol); }
void DecodeTestChart::OnNumberModeChanged(int index) { drawTestChart::instance()->numberingMode = index; requestPreview(); }
void DecodeTestChart::OnIsHideScreen() { drawTestChart::instance()->showResolution = checkBox_HideScreen->isChecked(); requestPreview(); }
void DecodeTestChart::OnIsHideBoxNum() { drawTestChart::instance()->showCabinetCount = checkBox_BoxNum->isChecked(); requestPreview(); }
void DecodeTestChart::OnScreenSizeChanged(int size) { drawTestChart::instance()->infoSize = size; requestPreview(); }
void DecodeTestChart::OnScreenColorClicked() { pickColour(drawTestChart::instance()->infoColor, toolButton_ScreenCol); }

void DecodeTestChart::OnBrightnessChanged(int val)
{
    drawTestChart::instance()->brightness = val;
    label_22->setText(tr("亮度") + QString::number(val));
    requestPreview();
}

void DecodeTestChart::OnGradientColAdd()
{
    drawTestChart *t = drawTestChart::instance();
    // The dialog starts at solidColor. Only an accepted colour adds a swatch and a list entry,
    // together, so indices stay aligned.
    const QColor c = GetColor(t->solidColor);
    if (c.isValid()) {
        auto *swatch = new QSubItem;
        swatch->setFixedSize(30, 30);
        swatch->setColor(c);
        frameGradients->addItem(swatch);
        t->gradientColors.append(c);
    }
    // The preview is requested even when the dialog was cancelled.
    requestPreview();
}

void DecodeTestChart::onGradientColRemoved(int index, QColor)
{
    drawTestChart *t = drawTestChart::instance();
    // An index outside gradientColors leaves the list unchanged; the preview is still requested.
    if (index >= 0 && index < t->gradientColors.size())
        t->gradientColors.removeAt(index);
    requestPreview();
}

void DecodeTestChart::Update() { requestPreview(); }

// Builds the suggested file name from the fill mode's label and the size. For example, fill mode 1
// at 1920 x 1080 gives the checkerboard label followed by "1920X1080", and an unknown mode gives
// just "1920X1080".
QString DecodeTestChart::proposedFileName() const
{
    const drawTestChart *t = drawTestChart::instance();
    QString mode;
    switch (t->fillMode) {
    case 0: mode = tr("彩色模式"); break;
    case 1: mode = tr("棋盘格"); break;
    case 2: mode = tr("纯色模式"); break;
    case 3: mode = tr("色条"); break;
    case 4: mode = tr("渐变"); break;
    default: break;
    }
    return QStringLiteral("%1%2").arg(mode, QStringLiteral("%1X%2").arg(t->width).arg(t->height));
}

// The suffix check ignores case: "chart.PNG" is kept, "chart.jpeg" becomes "chart.jpeg.png" and
// "chart" becomes "chart.png".
QString DecodeTestChart::withImageSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp") || suffix == QLatin1String("jpg"))
        return path;
    return path + QStringLiteral(".png");
}

void DecodeTestChart::OnProduceSaveClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("选择图像"), proposedFileName(),
                                                      QStringLiteral("Images (*.png *.bmp *.jpg)"));
    // A cancelled dialog gives an empty path, and nothing is saved.
    if (path.isEmpty())
        return;
    widget_Priview->savePixmap(withImageSuffix(path));
}

void DecodeTestChart::onSigIsLogin(bool login)
{
    drawTestChart *t = drawTestChart::instance();
    // While logged in, the caption becomes the account's "company" value as a string; when logged
    // out, it is cleared.
    t->caption = login ? DecodeOperator::instance()->accounter().value(QStringLiteral("company")).toString()
                       : QString();
    // setText emits textChanged, so once the controls are connected OnCustomNameChanged() writes
    // the same caption again and requests a second preview.
    lineEdit_curName->setText(t->caption);
    requestPreview();
}
