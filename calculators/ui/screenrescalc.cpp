/*
 * Builds the window resolution calculator: a group box with an output count, the server's output
 * resolution, a mode choice between real size and real pixels, screen and window sizes, and two
 * disabled result fields, followed by a help text. Any text change in the six inputs recomputes
 * the result through windowResolution. Switching the mode relabels the size rows, swaps their
 * validators and, for pixels, rounds the texts. Choosing a count rewrites the output width, and
 * the tool button picks a count from the screen size. Because setText also emits textChanged,
 * these programmatic edits all end in a recompute.
 */
#include "calculators/ui/screenrescalc.h"

#include "calculators/core/calcconvert.h"
#include "calculators/core/windowcalc.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent takes ownership, and the object name lets style sheets or findChild reach the edit by
// name.
QLineEdit *field(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Labels created without a name keep an empty object name.
QLabel *label(QWidget *parent, const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// Validators read a full stop as the decimal point whatever the UI language.
QValidator *intValidator(QObject *owner)
{
    // Values outside 1 to 100000 are never Acceptable, so a QLineEdit using it won't emit
    // editingFinished for them.
    auto *v = new QIntValidator(1, 100000, owner);
    v->setLocale(QLocale::c());
    return v;
}

QValidator *metreValidator(QObject *owner)
{
    // Accepts 0.5 to 1000 with at most one decimal, so 4.5 is accepted while 4.55 is rejected as
    // typed.
    auto *v = new QDoubleValidator(0.5, 1000, 1, owner);
    v->setLocale(QLocale::c());
    return v;
}

// QLineEdit::setValidator does not delete the previous validator, so the old one is deleted here,
// but only when the edit owns it. The new one is installed first, so the edit never points at a
// freed object.
void replaceValidator(QLineEdit *edit, QValidator *v)
{
    const QValidator *old = edit->validator();
    edit->setValidator(v);
    if (old && old->parent() == edit)
        delete old;
}

} // namespace

ScreenResCalc::ScreenResCalc(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("ScreenResCalc"));
    resize(699, 582);

    auto *group = new QGroupBox(tr("窗口分辨率计算"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *grid = new QGridLayout(group);

    // Output count.
    grid->addWidget(label(group, tr("服务器输出路数")), 0, 0);
    // Item i holds the text of i + 1, so index plus one is the output count in OnWayChanged and
    // count minus one the index in OnAIClicked.
    m_count = new QComboBox(group);
    m_count->setObjectName(QStringLiteral("comboBox_2"));
    for (int i = 1; i <= 10; ++i)
        m_count->addItem(QString::number(i));
    grid->addWidget(m_count, 0, 1);
    grid->addWidget(label(group, tr("(标准1920*1080)")), 0, 2, 1, 2);
    // Clicking it runs OnAIClicked, which derives the output count from the screen size.
    auto *ai = new QToolButton(group);
    ai->setObjectName(QStringLiteral("toolButton"));
    ai->setText(tr("按屏幕尺寸点对点"));
    grid->addWidget(ai, 0, 4, 1, 2);

    // Output resolution.
    grid->addWidget(label(group, tr("服务器输出分辨率：")), 1, 0);
    m_outW = field(group, "lineEdit_3", QStringLiteral("5760"));
    m_outH = field(group, "lineEdit_4", QStringLiteral("1080"));
    grid->addWidget(label(group, tr("宽")), 1, 1);
    grid->addWidget(m_outW, 1, 2);
    grid->addWidget(label(group, tr("像素")), 1, 3);
    grid->addWidget(label(group, tr("高")), 1, 4);
    grid->addWidget(m_outH, 1, 5);
    grid->addWidget(label(group, tr("像素")), 1, 6);

    // Mode.
    grid->addWidget(label(group, tr("开窗计算方式：")), 2, 0);
    auto *realSize = new QRadioButton(tr("按实际尺寸"), group);
    realSize->setObjectName(QStringLiteral("radioButton"));
    auto *realPixel = new QRadioButton(tr("按实际像素"), group);
    realPixel->setObjectName(QStringLiteral("radioButton_2"));
    grid->addWidget(realSize, 2, 1, 1, 3);
    grid->addWidget(realPixel, 2, 4, 1, 3);

    // Screen and window sizes.
    m_screenLabel = label(group, tr("大屏尺寸："), "label_screen");
    m_windowLabel = label(group, tr("开窗尺寸："), "label_window");
    m_screenW = field(group, "lineEdit_5", QStringLiteral("25"));
    m_screenH = field(group, "lineEdit_6", QStringLiteral("4"));
    m_winW = field(group, "lineEdit_7", QStringLiteral("4.5"));
    m_winH = field(group, "lineEdit_8", QStringLiteral("4"));
    // Order matters: entries 0 and 1 are the screen width and height units, 2 and 3 the window's,
    // and onRadioClicked relabels all four together.
    const char *unitNames[4] = {"label_unit_5", "label_unit_6", "label_unit_7", "label_unit_8"};
    for (int i = 0; i < 4; ++i)
        m_sizeUnits[i] = label(group, tr("米"), unitNames[i]);
    grid->addWidget(m_screenLabel, 3, 0);
    grid->addWidget(label(group, tr("宽")), 3, 1);
    grid->addWidget(m_screenW, 3, 2);
    grid->addWidget(m_sizeUnits[0], 3, 3);
    grid->addWidget(label(group, tr("高")), 3, 4);
    grid->addWidget(m_screenH, 3, 5);
    grid->addWidget(m_sizeUnits[1], 3, 6);
    grid->addWidget(m_windowLabel, 4, 0);
    grid->addWidget(label(group, tr("宽")), 4, 1);
    grid->addWidget(m_winW, 4, 2);
    grid->addWidget(m_sizeUnits[2], 4, 3);
    grid->addWidget(label(group, tr("高")), 4, 4);
    grid->addWidget(m_winH, 4, 5);
    grid->addWidget(m_sizeUnits[3], 4, 6);

    // Result panel.
    auto *frame = new QFrame(group);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *fl = new QGridLayout(frame);
    // Disabled because they only show output; onEditingFinished overwrites them on every input
    // change.
    m_resW = field(frame, "lineEdit_9", QStringLiteral("1038"));
    m_resH = field(frame, "lineEdit_10", QStringLiteral("1080"));
    m_resW->setEnabled(false);
    m_resH->setEnabled(false);
    fl->addWidget(label(frame, tr("服务器开窗分辨率：")), 0, 0);
    fl->addWidget(label(frame, tr("宽")), 0, 1);
    fl->addWidget(m_resW, 0, 2);
    fl->addWidget(label(frame, tr("像素")), 0, 3);
    fl->addWidget(label(frame, tr("高")), 0, 4);
    fl->addWidget(m_resH, 0, 5);
    fl->addWidget(label(frame, tr("像素")), 0, 6);
    grid->addWidget(frame, 5, 0, 1, 7);
    grid->setRowStretch(6, 1);
    // 500 x 321 as designed, larger only where a language's texts need it.
    group->ensurePolished();
    group->setFixedSize(QSize(500, 321).expandedTo(group->minimumSizeHint()));

    auto *help = new QLabel(this);
    help->setObjectName(QStringLiteral("label_5"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::RichText);
    help->setText(tr("<p><b>功能说明</b>：由于服务器输出总分辨率与LED大屏幕总分辨率不一致，使用本功能，可以根据LED大屏幕上开窗口的"
                     "尺寸/分辨率，计算服务器软件内部设置的窗口分辨率，实现正确的画面输出。</p>"
                     "<p><b>计算公式</b>：服务器开窗分辨率 = 服务器输出总分辨率 * 窗口尺寸 / 大屏尺寸</p>"));

    auto *top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addWidget(help);
    top->addStretch(1);

    // Tab moves through the screen size, the output resolution, the window size, the results and
    // then the radio buttons, unlike the row order on screen.
    setTabOrder(m_screenW, m_screenH);
    setTabOrder(m_screenH, m_outW);
    setTabOrder(m_outW, m_outH);
    setTabOrder(m_outH, m_winW);
    setTabOrder(m_winW, m_winH);
    setTabOrder(m_winH, m_resW);
    setTabOrder(m_resW, m_resH);
    setTabOrder(m_resH, realSize);
    setTabOrder(realSize, realPixel);

    // textChanged fires for user typing and for setText, so each change, including those made by
    // OnWayChanged and onRadioClicked, recomputes at once.
    for (QLineEdit *e : {m_outW, m_outH, m_screenW, m_screenH, m_winW, m_winH})
        connect(e, &QLineEdit::textChanged, this, &ScreenResCalc::onTextChanged);
    connect(m_count, &QComboBox::currentTextChanged, this, &ScreenResCalc::OnWayChanged);
    connect(ai, &QToolButton::clicked, this, &ScreenResCalc::OnAIClicked);

    // Each validator is parented to its own edit, which is the ownership replaceValidator checks
    // before deleting.
    m_outW->setValidator(intValidator(m_outW));
    m_outH->setValidator(intValidator(m_outH));
    // Starts in metre mode, matching the realSize button checked below.
    setSizeValidators(false);

    // Ids 0 and 1 are the values onRadioClicked switches on. idClicked fires only on user clicks,
    // not on setChecked, which is why the constructor sets the metre validators itself.
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->addButton(realSize, 0);
    m_modeGroup->addButton(realPixel, 1);
    realSize->setChecked(true);
    connect(m_modeGroup, &QButtonGroup::idClicked, this, &ScreenResCalc::onRadioClicked);
}

// Reads all six inputs every time, whichever one changed, converting them with fieldInt and
// fieldFloat, and writes the computed width and height into the result fields.
void ScreenResCalc::onEditingFinished()
{
    const WindowResolution r = windowResolution(fieldInt(m_outW->text()), fieldInt(m_outH->text()),
                                                fieldFloat(m_screenW->text()), fieldFloat(m_screenH->text()),
                                                fieldFloat(m_winW->text()), fieldFloat(m_winH->text()));
    m_resW->setText(QString::number(r.width));
    m_resH->setText(QString::number(r.height));
}

// The text argument is ignored because the calculation reads every field directly.
void ScreenResCalc::onTextChanged(const QString &)
{
    onEditingFinished();
}

// Pixels give integers from 1 to 100000, metres give 0.5 to 1000 with one decimal; the output
// resolution fields keep their integer validators.
void ScreenResCalc::setSizeValidators(bool pixels)
{
    for (QLineEdit *e : {m_winW, m_winH, m_screenW, m_screenH})
        replaceValidator(e, pixels ? intValidator(e) : metreValidator(e));
}

// Any id other than 0 (metres) or 1 (pixels) changes nothing.
void ScreenResCalc::onRadioClicked(int id)
{
    if (id == 0) {
        m_screenLabel->setText(tr("大屏尺寸："));
        m_windowLabel->setText(tr("开窗尺寸："));
        for (QLabel *u : m_sizeUnits)
            u->setText(tr("米"));
        setSizeValidators(false);
    } else if (id == 1) {
        m_screenLabel->setText(tr("大屏像素："));
        m_windowLabel->setText(tr("开窗像素："));
        for (QLabel *u : m_sizeUnits)
            u->setText(tr("像素"));
        setSizeValidators(true);
        // A validator does not alter existing text, so values such as 4.5 are rounded here to fit
        // pixel mode; each setText triggers a recompute.
        for (QLineEdit *e : {m_winW, m_winH, m_screenW, m_screenH})
            e->setText(roundedPixelText(e->text()));
    }
}

void ScreenResCalc::OnWayChanged(const QString &)
{
    // Index 2 means three outputs, so outputWidthForCount(3) sets the width; the height field is
    // left as it is.
    m_outW->setText(QString::number(outputWidthForCount(m_count->currentIndex() + 1)));
}

void ScreenResCalc::OnAIClicked()
{
    const int count = outputCountForScreen(fieldFloat(m_screenW->text()), fieldFloat(m_screenH->text()));
    // A changed index emits currentTextChanged, so OnWayChanged then rewrites the output width;
    // the same index emits nothing.
    m_count->setCurrentIndex(count - 1);
}
