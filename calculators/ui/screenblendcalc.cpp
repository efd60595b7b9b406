/*
 * Builds the 1xN horizontal projector-blend page. Four editable inputs (screen width and height in
 * metres, projector resolution) and seven disabled outputs are laid out as a ruled table inside a
 * group box of fixed size. Every change to an input's text recomputes through blendCalc. The
 * results are written back only when blendCalc marks them valid. The constructor ends with one
 * calculation, so the outputs match the default inputs instead of keeping their initial texts.
 */
#include "calculators/ui/screenblendcalc.h"

#include "calculators/core/blendcalc.h"
#include "calculators/core/calcconvert.h"
#include "calculators/ui/mydoublevalidator.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Output fields are disabled rather than read-only, so they take no focus and are drawn in the
// disabled style.
QLineEdit *field(QWidget *parent, const char *name, const QString &text, bool output)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setEnabled(!output);
    return e;
}

QFrame *line(QWidget *parent, int n, QFrame::Shape shape)
{
    auto *l = new QFrame(parent);
    // An n of 0 gives the bare name "line"; any other n gives line_n. The constructor's counter
    // starts at 0.
    l->setObjectName(n ? QStringLiteral("line_%1").arg(n) : QStringLiteral("line"));
    l->setFrameShape(shape);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

ScreenBlendCalc::ScreenBlendCalc(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("ScreenBlendCalc"));
    resize(634, 445);

    auto *group = new QGroupBox(tr("投影融合计算(只针对1xN水平融合)"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *grid = new QGridLayout(group);

    m_screenW = field(group, "lineEdit_screen_w", QStringLiteral("15"), false);
    m_screenH = field(group, "lineEdit_screen_h", QStringLiteral("4"), false);
    m_projW = field(group, "lineEdit_projector_res_w", QStringLiteral("1920"), false);
    m_projH = field(group, "lineEdit_projector_res_h", QStringLiteral("1200"), false);
    m_contentW = field(group, "lineEdit_1", QStringLiteral("4500"), true);
    m_contentH = field(group, "lineEdit_2", QStringLiteral("1200"), true);
    m_imageW = field(group, "lineEdit_3", QStringLiteral("6.40"), true);
    m_imageH = field(group, "lineEdit_4", QStringLiteral("4.00"), true);
    m_count = field(group, "lineEdit_5", QStringLiteral("3"), true);
    m_band = field(group, "lineEdit", QString(), true);
    m_ratio = field(group, "lineEdit_6", QStringLiteral("32.81"), true);

    // The table: a heading row above it, then one row per quantity between
    // sunken horizontal rules (line to line_7); sunken vertical rules
    // (line_8 to line_12) close it at both sides and part the title, value
    // and separator columns. Grid columns: rule, title, rule, first value,
    // rule, separator or unit, rule, second value, rule.
    enum { Title = 1, First = 3, Separator = 5, Second = 7, Columns = 9 };
    // lineNo numbers every rule, horizontal and vertical, in creation order. row advances as each
    // grid row is used.
    int lineNo = 0;
    int row = 0;
    grid->addWidget(new QLabel(tr("宽    高"), group), row++, First, 1, Second - First + 1, Qt::AlignCenter);
    // The vertical rules start at this row, just below the heading, so the heading sits outside
    // the box.
    const int tableTop = row;
    // Each horizontal rule spans all nine grid columns, including the rule columns.
    auto addRule = [&] { grid->addWidget(line(group, lineNo++, QFrame::HLine), row++, 0, 1, Columns); };
    auto addPair = [&](const QString &title, QLineEdit *a, QLineEdit *b, const QString &sep) {
        addRule();
        grid->addWidget(new QLabel(title, group), row, Title);
        grid->addWidget(a, row, First);
        grid->addWidget(new QLabel(sep, group), row, Separator, Qt::AlignCenter);
        grid->addWidget(b, row, Second);
        ++row;
    };
    auto addSingle = [&](const QString &title, QLineEdit *a, const QString &unit) {
        addRule();
        grid->addWidget(new QLabel(title, group), row, Title);
        grid->addWidget(a, row, First);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, group), row, Separator);
        ++row;
    };
    addPair(tr("屏幕尺寸（米）："), m_screenW, m_screenH, QStringLiteral("X"));
    addPair(tr("每台投影机分辨率："), m_projW, m_projH, QStringLiteral("X"));
    addPair(tr("影片总分辨率："), m_contentW, m_contentH, QStringLiteral("："));
    addPair(tr("每台投影投射范围（米）："), m_imageW, m_imageH, QStringLiteral("X"));
    addSingle(tr("需要投影机（台）："), m_count, QString());
    addSingle(tr("融合带宽度（米）："), m_band, QString());
    addSingle(tr("融合带比例："), m_ratio, QStringLiteral("%"));
    addRule();
    // The even columns 0, 2, 4, 6 and 8 get vertical rules from tableTop down through the last
    // rule. With seven data rows and eight rules, that is 15 rows: tableTop is 1 and row ends at
    // 16.
    for (int column = 0; column < Columns; column += 2)
        grid->addWidget(line(group, lineNo++, QFrame::VLine), tableTop, column, row - tableTop, 1);
    grid->setHorizontalSpacing(2);

    // 441 x 380 as designed, larger only where a language's texts need it.
    group->ensurePolished();
    // ensurePolished applies the style and fonts before minimumSizeHint is measured. Otherwise the
    // hint could be taken from unstyled text.
    group->setFixedSize(QSize(441, 380).expandedTo(group->minimumSizeHint()));
    auto *top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addStretch(1);

    // Screen sizes accept 0.5 to 10000 with one decimal. Resolutions accept whole numbers from 1
    // to 10000, parsed in the C locale whatever the user's locale is.
    m_screenW->setValidator(new MyDoubleValidator(0.5, 10000, 1, m_screenW));
    m_screenH->setValidator(new MyDoubleValidator(0.5, 10000, 1, m_screenH));
    for (QLineEdit *e : {m_projW, m_projH}) {
        auto *v = new QIntValidator(1, 10000, e);
        v->setLocale(QLocale::c());
        e->setValidator(v);
    }
    // Only the four inputs are wired. Any text change the validators let through recalculates at
    // once via onTextChanged.
    for (QLineEdit *e : {m_screenW, m_screenH, m_projW, m_projH})
        connect(e, &QLineEdit::textChanged, this, &ScreenBlendCalc::onTextChanged);

    onEditingFinished();
}

void ScreenBlendCalc::onEditingFinished()
{
    const BlendResult r = blendCalc(fieldFloat(m_screenW->text()), fieldFloat(m_screenH->text()),
                                    fieldFloat(m_projW->text()), fieldFloat(m_projH->text()));
    if (!r.valid)
        return; // an input reads as 0: the previous outputs stand
    m_contentW->setText(QString::number(r.contentWidth));
    m_contentH->setText(QString::number(r.contentHeight));
    // Image size, band width and band ratio show one decimal; content resolution and projector
    // count use the default number form.
    m_imageW->setText(QString::number(r.imageWidth, 'f', 1));
    m_imageH->setText(QString::number(r.imageHeight, 'f', 1));
    m_count->setText(QString::number(r.projectors));
    m_band->setText(QString::number(r.bandWidth, 'f', 1));
    m_ratio->setText(QString::number(r.bandRatio, 'f', 1));
}

// The new text is not used; the calculation rereads all four fields.
void ScreenBlendCalc::onTextChanged(const QString &)
{
    onEditingFinished();
}
