/*
 * Provides the table delegate and four small dialogs that edit macro lines in place. The delegate
 * opens a keyword-completing text editor for the text and info columns (1 and 3) and a yes/no
 * combo for the skip column (4), and writes the result straight to the LuMacroline whose pointer
 * the row's first column stores. The dialogs take a list of lines, show the first line's value,
 * and on OK apply one value to every line in the list. Text from the text-column editor and from
 * the text dialog goes through oneLine, so a line's text never holds a line break.
 */
#include "macro/ui/lumacrolinedialogs.h"

#include "macro/core/lumacro.h"
#include "macro/ui/lucompletertextedit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Any column's index maps to the same line, because only column 0 carries the pointer, stored as a
// 64-bit integer under Qt::UserRole. If nothing is stored there, toLongLong gives 0 and the result
// is null, which setModelData checks.
LuMacroline *lineOfRow(const QModelIndex &index)
{
    const QModelIndex first = index.sibling(index.row(), 0);
    return reinterpret_cast<LuMacroline *>(first.data(Qt::UserRole).toLongLong());
}

// The buttons are parented to the dialog and handed back through the out-parameters so the caller
// can connect them. The stretch pushes them to the right, and OK is the default button, so Enter
// accepts.
QHBoxLayout *buttonRow(QDialog *dialog, QPushButton **ok, QPushButton **cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    *ok = new QPushButton(QCoreApplication::translate("LuMacrolineDialogs", "确定"), dialog);
    *cancel = new QPushButton(QCoreApplication::translate("LuMacrolineDialogs", "取消"), dialog);
    (*ok)->setDefault(true);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

// Keeps the layout's height and doubles its width. For example, a 200x90 hint gives a 400x90
// dialog.
void widenForm(QDialog *dialog)
{
    const QSize hint = dialog->sizeHint();
    dialog->resize(hint.width() * 2, hint.height());
}

} // namespace

LuMacroInfoDelegate::LuMacroInfoDelegate(const QStringList &keywords, QObject *parent)
    : QStyledItemDelegate(parent), m_keywords(keywords)
{
}

// Each "\r\n" pair is replaced first so it becomes one space, not two. For example, "a\r\nb" gives
// "a b". Every remaining CR, LF, Unicode line separator or paragraph separator then becomes a
// single space.
QString LuMacroInfoDelegate::oneLine(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : out) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator
            || c == QChar::LineSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

void LuMacroInfoDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    QStyledItemDelegate::paint(painter, copy, index);
}

QWidget *LuMacroInfoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    // Only the text, info and skip columns get an editor. Returning null for the index, mode and
    // func columns means the view opens none there. Scroll bars are off because the editor is
    // sized to the cell rectangle.
    switch (index.column()) {
    case 1:
    case 3: {
        auto *edit = new LuCompleterTextEdit(parent);
        edit->setKeywords(m_keywords);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return edit;
    }
    case 4: {
        auto *combo = new QComboBox(parent);
        combo->addItem(tr("是"), true);
        combo->addItem(tr("否"), false);
        return combo;
    }
    default:
        return nullptr;
    }
}

void LuMacroInfoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Editors start from the cell's displayed text. The combo is chosen by matching that text, so
    // a cell that shows neither "是" nor "否" leaves index -1 with no item selected.
    const QString shown = index.data(Qt::DisplayRole).toString();
    if (auto *edit = qobject_cast<QTextEdit *>(editor)) {
        edit->setPlainText(shown);
        edit->moveCursor(QTextCursor::End);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(combo->findText(shown));
    }
}

// The model argument is unused: the value goes to the LuMacroline itself, and the cell is not
// written here.
void LuMacroInfoDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    LuMacroline *line = lineOfRow(index);
    if (!line)
        return;
    if (auto *edit = qobject_cast<QTextEdit *>(editor)) {
        const QString text = oneLine(edit->toPlainText());
        if (index.column() == 1)
            line->setText(text);
        else if (index.column() == 3)
            line->setInfo(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The index check keeps a combo with no selection from setting the flag to false.
        if (index.column() == 4 && combo->currentIndex() >= 0)
            line->setDisabled(combo->currentData().toBool());
    }
}

bool LuMacroInfoDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A QTextEdit would otherwise take Tab as text. Here Tab and Backtab commit the edit and close
    // it with EditNextItem or EditPreviousItem, so the view moves on to the next or previous cell.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *edit = qobject_cast<QTextEdit *>(object);
        // While the keyword list is open, Tab belongs to it.
        auto *completing = qobject_cast<LuCompleterTextEdit *>(object);
        const bool listOpen = completing && completing->completer()->popup()->isVisible();
        if (edit && !listOpen && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            emit commitData(edit);
            emit closeEditor(edit, key == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void LuMacroInfoDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    // The editor covers exactly the cell, matching the disabled scroll bars set in createEditor.
    editor->setGeometry(option.rect);
}

// Delay is coded by sign: a negative value is Go (manual step), 0 is Follow, and a positive value
// is the delay in seconds. The combo indices 0, 1 and 2 follow that order, and the spin box
// accepts 0 to 9999.
LuMacrolineDelayEditDialog::LuMacrolineDelayEditDialog(const QList<LuMacroline *> &lines, QWidget *parent)
    : QDialog(parent), m_lines(lines), m_type(new QComboBox(this)), m_value(new QDoubleSpinBox(this))
{
    setWindowTitle(tr("模式编辑"));
    m_type->addItem(tr("Go(手动跳转)"));
    m_type->addItem(tr("Follow(跟随)"));
    m_type->addItem(tr("Delay(延时)"));
    m_value->setSuffix(QStringLiteral("秒"));
    m_value->setRange(0, 9999);

    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    auto *form = new QFormLayout(this);
    form->addRow(tr("类型"), m_type);
    form->addRow(tr("值"), m_value);
    form->addRow(buttonRow(this, &ok, &cancel));
    connect(ok, &QPushButton::clicked, this, &LuMacrolineDelayEditDialog::onAccept);
    connect(cancel, &QPushButton::clicked, this, &LuMacrolineDelayEditDialog::onReject);

    // Only the first line's delay is shown. With several lines selected, the others are
    // overwritten on OK whatever their old values were.
    if (!m_lines.isEmpty())
        showDelay(m_lines.constFirst()->delay());
    // Connected after showDelay, so setting the initial index does not call onModeChanged.
    // showDelay already sets the box's enabled state itself.
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LuMacrolineDelayEditDialog::onModeChanged);
    // Taken after the box shows the line's value, so an untouched box keeps
    // the line's exact delay instead of its two-decimal, clamped picture.
    connect(m_value, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this] { m_valueEdited = true; });
    widenForm(this);
}

void LuMacrolineDelayEditDialog::showDelay(double delay)
{
    m_shownDelay = delay;
    // For example, -1 selects Go and 0 selects Follow, both with the box disabled, while 2.5
    // selects Delay and puts 2.5 in the box. A delay above 9999 would appear clamped, which is why
    // the exact value is kept in m_shownDelay.
    if (delay < 0) {
        m_type->setCurrentIndex(0);
        m_value->setEnabled(false);
    } else if (delay == 0.0) {
        m_type->setCurrentIndex(1);
        m_value->setEnabled(false);
    } else {
        m_type->setCurrentIndex(2);
        m_value->setEnabled(true);
        m_value->setValue(delay);
    }
}

void LuMacrolineDelayEditDialog::onModeChanged(int index)
{
    m_value->setEnabled(index == 2);
}

void LuMacrolineDelayEditDialog::onAccept()
{
    double delay = 0.0;
    switch (m_type->currentIndex()) {
    case 0:
        delay = -1.0;
        break;
    case 1:
        delay = 0.0;
        break;
    default:
        // The remembered delay is used only when the dialog opened in Delay mode (positive) and
        // the box was never changed. For example, 0.125 shows as 0.13 but stays 0.125 on OK. In
        // every other case the box's value is taken.
        delay = (!m_valueEdited && m_shownDelay > 0) ? m_shownDelay : m_value->value();
        break;
    }
    for (LuMacroline *line : qAsConst(m_lines))
        line->setDelay(delay);
    accept();
}

void LuMacrolineDelayEditDialog::onReject()
{
    reject();
}

LuMacrolineDisableEditDialog::LuMacrolineDisableEditDialog(const QList<LuMacroline *> &lines, QWidget *parent)
    : QDialog(parent), m_lines(lines), m_combo(new QComboBox(this))
{
    setWindowTitle(tr("跳过"));
    m_combo->addItem(tr("是"), true);
    m_combo->addItem(tr("否"), false);
    // findData matches the stored bool, so the combo starts on the first line's skip flag.
    if (!m_lines.isEmpty())
        m_combo->setCurrentIndex(m_combo->findData(m_lines.constFirst()->isDisabled()));

    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    auto *form = new QFormLayout(this);
    form->addRow(tr("跳过"), m_combo);
    // The empty label fills the label column, which lines the buttons up under the field.
    form->addRow(new QLabel(this), buttonRow(this, &ok, &cancel));
    connect(ok, &QPushButton::clicked, this, &LuMacrolineDisableEditDialog::onAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    widenForm(this);
}

void LuMacrolineDisableEditDialog::onAccept()
{
    const bool disabled = m_combo->currentData().toBool();
    for (LuMacroline *line : qAsConst(m_lines))
        line->setDisabled(disabled);
    accept();
}

LuMacrolineInfoEditDialog::LuMacrolineInfoEditDialog(const QList<LuMacroline *> &lines, QWidget *parent)
    : QDialog(parent), m_lines(lines), m_edit(new QLineEdit(this))
{
    setWindowTitle(tr("宏备注编辑"));
    // The first line's note fills the editor. On OK the same text, as typed, goes to every line.
    if (!m_lines.isEmpty())
        m_edit->setText(m_lines.constFirst()->info());
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    auto *form = new QFormLayout(this);
    form->addRow(tr("备注"), m_edit);
    form->addRow(new QLabel(this), buttonRow(this, &ok, &cancel));
    connect(ok, &QPushButton::clicked, this, &LuMacrolineInfoEditDialog::onAccept);
    connect(cancel, &QPushButton::clicked, this, &LuMacrolineInfoEditDialog::onReject);
    widenForm(this);
}

void LuMacrolineInfoEditDialog::onAccept()
{
    for (LuMacroline *line : qAsConst(m_lines))
        line->setInfo(m_edit->text());
    accept();
}

void LuMacrolineInfoEditDialog::onReject()
{
    reject();
}

LuMacrolineTextEditDialog::LuMacrolineTextEditDialog(const QList<LuMacroline *> &lines, QWidget *parent)
    : QDialog(parent), m_lines(lines), m_edit(new QTextEdit(this))
{
    setWindowTitle(tr("宏指令编辑"));
    if (!m_lines.isEmpty())
        m_edit->setPlainText(m_lines.constFirst()->text());
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttonRow(this, &ok, &cancel));
    connect(ok, &QPushButton::clicked, this, &LuMacrolineTextEditDialog::onAccept);
    connect(cancel, &QPushButton::clicked, this, &LuMacrolineTextEditDialog::onReject);
    resize(660, 390);
}

void LuMacrolineTextEditDialog::onAccept()
{
    // The multi-line editor can hold line breaks, so its text is collapsed with oneLine, the same
    // as in the table editor, before it is applied to every line.
    const QString text = LuMacroInfoDelegate::oneLine(m_edit->toPlainText());
    for (LuMacroline *line : qAsConst(m_lines))
        line->setText(text);
    accept();
}

void LuMacrolineTextEditDialog::onReject()
{
    reject();
}
