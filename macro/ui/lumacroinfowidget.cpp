/*
 * Edits one macro at a time as a six-column table or as text, and sends selected rows to the
 * console. setMacro builds one row per line, maps each line to its row in m_rows, and listens to
 * the macro and each of its lines, so changes made anywhere reach the table through those signals
 * and not by direct updates. Each row stores its line pointer under Qt::UserRole and carries a
 * LuMacrolineFuncWidget with insert and delete buttons. The mode switch swaps table and code view,
 * and telnet sends go through a LuConsoleSendQueue, with output shown in a bounded console pane.
 */
#include "macro/ui/lumacroinfowidget.h"

#include "macro/core/luconsolesession.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/luconsolepane.h"
#include "macro/ui/lumacrocodeview.h"
#include "macro/ui/lumacrolinedialogs.h"
#include "macro/ui/luswitchbutton.h"
#include "macro/ui/lutelnetwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

const char *const LuMacroInfoWidget::kClipboardFormat = "json/Macrolines";

LuMacrolineFuncWidget::LuMacrolineFuncWidget(LuMacroline *line, QWidget *parent)
    : QWidget(parent),
      m_line(line),
      m_prev(new QToolButton(this)),
      m_next(new QToolButton(this)),
      m_del(new QToolButton(this))
{
    // The row's selection colour must not show through between the buttons.
    setAutoFillBackground(true);
    m_prev->setObjectName(QStringLiteral("btnPrev"));
    m_prev->setToolTip(tr("插入上方"));
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_next->setToolTip(tr("插入下方"));
    m_del->setObjectName(QStringLiteral("btnDel"));
    m_del->setToolTip(tr("删除"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addStretch(1);
    layout->addWidget(m_prev);
    layout->addWidget(m_next);
    layout->addWidget(m_del);
    layout->addStretch(1);
    connect(m_prev, &QToolButton::clicked, this, &LuMacrolineFuncWidget::onInsertPrev);
    connect(m_next, &QToolButton::clicked, this, &LuMacrolineFuncWidget::onInsertNext);
    connect(m_del, &QToolButton::clicked, this, &LuMacrolineFuncWidget::onDel);
}

// The row buttons only ask the line's macro to change; the table then follows through the macro's
// macrolineAdded and macrolineRemoved signals.
void LuMacrolineFuncWidget::onInsertPrev()
{
    if (LuMacro *macro = m_line->macro())
        macro->insertLine(macro->indexOf(m_line));
}

void LuMacrolineFuncWidget::onInsertNext()
{
    if (LuMacro *macro = m_line->macro())
        macro->insertLine(macro->indexOf(m_line) + 1);
}

// The row, and this widget with it, goes away inside removeLine.
void LuMacrolineFuncWidget::onDel()
{
    if (LuMacro *macro = m_line->macro())
        macro->removeLine(m_line);
}

LuMacroInfoWidget::LuMacroInfoWidget(LuMacroManager *manager, QWidget *parent)
    : QWidget(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("LuMacroInfoWidget"));
    // One queue per page, working through the process-wide telnet manager and parented to this
    // widget.
    m_queue = new LuConsoleSendQueue(LuTelnetManager::instance(), this);
    initUi();
}

LuMacroInfoWidget::~LuMacroInfoWidget()
{
    // Disconnecting first means nothing the cancelled queue emits reaches a widget that is being
    // destroyed.
    m_queue->disconnect(this);
    m_queue->cancel();
}

QString LuMacroInfoWidget::modeText(double delay)
{
    // Negative means Go and zero means Follow; any other delay shows as seconds with up to six
    // significant digits, so 1.5 shows "1.5" and 2.0 shows "2".
    if (delay < 0)
        return tr("Go(手动跳转)");
    if (delay == 0.0)
        return tr("Follow(跟随)");
    return QString::number(delay, 'g', 6);
}

QString LuMacroInfoWidget::cleanTelnetText(const QString &message)
{
    return LuConsoleLogin::cleanMessage(message);
}

void LuMacroInfoWidget::initUi()
{
    // State 0 is the table and state 1 is the code view; onModeSwitched acts on these values.
    m_switch = new LuSwitchButton({tr("表格模式"), tr("编程模式")}, this);
    connect(m_switch, &LuSwitchButton::switchStateChanged, this, &LuMacroInfoWidget::onModeSwitched);

    m_name = new QLineEdit(this);
    m_name->setMinimumWidth(90);
    m_cli = new QCheckBox(tr("CLI(鼠标左右键触发)"), this);
    m_timing = new QCheckBox(tr("Timing(时序)"), this);
    m_save = new QToolButton(this);
    m_save->setObjectName(QStringLiteral("btnSaveMacro"));
    m_save->setToolTip(tr("保存"));
    m_save->hide();
    m_addLine = new QToolButton(this);
    m_addLine->setObjectName(QStringLiteral("btnAddLine"));
    m_addLine->setToolTip(tr("添加命令行"));
    m_showTelnet = new QToolButton(this);
    m_showTelnet->setObjectName(QStringLiteral("btnShowTelnet"));
    m_showTelnet->setText(tr("telnet命令行"));
    m_showTelnet->setToolTip(tr("telnet命令行"));
    m_send = new QToolButton(this);
    m_send->setText(tr("发送"));
    m_send->setToolTip(tr("telnet发送"));
    m_help = new QToolButton(this);
    m_help->setText(tr("telnet帮助"));

    auto *nameBox = new QHBoxLayout;
    nameBox->addWidget(new QLabel(tr("名称:"), this));
    nameBox->addWidget(m_name, 1);
    // Name and flags above the buttons: in one row the page would not fit
    // the main window's width with the English texts.
    auto *flags = new QHBoxLayout;
    flags->addLayout(nameBox, 1);
    flags->addWidget(m_cli);
    flags->addWidget(m_timing);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_addLine);
    buttons->addWidget(m_showTelnet);
    buttons->addWidget(m_send);
    buttons->addWidget(m_help);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(5, 5, 30, 5);
    top->addLayout(flags);
    top->addLayout(buttons);

    m_table = new QTreeWidget(this);
    m_table->setColumnCount(6);
    m_table->setHeaderLabels({tr("序号"), tr("命令"), tr("模式"), tr("备注"), tr("跳过"), tr("操作")});
    m_table->header()->setDefaultAlignment(Qt::AlignHCenter);
    m_table->setIndentation(0);
    // Every row is one line high: the view then lays out long macros without
    // measuring each row's texts.
    m_table->setUniformRowHeights(true);
    // The given widths, widened where a header or the mode texts would be
    // cut off (larger fonts, the English texts).
    const int widths[] = {40, 210, 75, 210, 40, 56};
    const QFontMetrics metrics = m_table->fontMetrics();
    for (int i = 0; i < 6; ++i) {
        // A header 50 pixels wide needs 66, which beats the given 40; the mode column is also at
        // least as wide as the "Follow" text.
        int width = qMax(widths[i], metrics.horizontalAdvance(m_table->headerItem()->text(i)) + 16);
        if (i == ColMode)
            width = qMax(width, metrics.horizontalAdvance(modeText(0.0)) + 16);
        m_table->setColumnWidth(i, width);
    }
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No built-in trigger opens an editor: onItemClicked opens the delegate's editor only for the
    // editable columns.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setItemDelegate(new LuMacroInfoDelegate(m_manager->keywords().keys(), m_table));

    m_code = new LuMacroCodeView(m_manager->keywords().keys(), this);
    // Hidden until the switch selects the code view.
    m_code->hide();

    m_output = new QTextEdit(this);
    LuConsolePane::setUp(m_output);

    m_command = new QLineEdit(this);
    m_commandSend = new QToolButton(this);
    m_commandSend->setText(tr("发送"));
    m_commandSend->setToolTip(tr("telnet发送"));
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(m_command, 1);
    commandRow->addWidget(m_commandSend);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_switch);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_code, 1);
    layout->addWidget(m_output, 0);
    layout->addLayout(commandRow);

    connect(m_save, &QToolButton::clicked, this, &LuMacroInfoWidget::applyCodeView);
    connect(m_code, &LuMacroCodeView::applyRequested, this, &LuMacroInfoWidget::applyCodeView);
    connect(m_addLine, &QToolButton::clicked, this, &LuMacroInfoWidget::onAddMacroline);
    connect(m_cli, &QCheckBox::stateChanged, this, &LuMacroInfoWidget::onCliCheckboxChanged);
    connect(m_timing, &QCheckBox::stateChanged, this, &LuMacroInfoWidget::onTimingCheckboxChanged);
    connect(m_table, &QTreeWidget::clicked, this, &LuMacroInfoWidget::onItemClicked);
    connect(m_table, &QTreeWidget::pressed, this, &LuMacroInfoWidget::onItemPressed);
    connect(m_table, &QTreeWidget::customContextMenuRequested, this, &LuMacroInfoWidget::onCustomContextMenuRequest);
    // Only the operator's typing renames: the texts setMacro puts there are not written back.
    connect(m_name, &QLineEdit::textEdited, this, &LuMacroInfoWidget::onNameEditChanged);
    connect(m_showTelnet, &QToolButton::clicked, this, &LuMacroInfoWidget::onShowTelnet);
    connect(m_send, &QToolButton::clicked, this, &LuMacroInfoWidget::onTelnetSend);
    connect(m_help, &QToolButton::clicked, this, [] { QDesktopServices::openUrl(LuTelnetWidget::faqUrl()); });
    connect(m_command, &QLineEdit::returnPressed, this, &LuMacroInfoWidget::onTelnetCmdEditReturnPressed);
    connect(m_commandSend, &QToolButton::clicked, this, &LuMacroInfoWidget::onTelnetCmdEditReturnPressed);
    connect(LuTelnetManager::instance(), &LuTelnetManager::message, this, &LuMacroInfoWidget::onTelnetMessage);
    connect(m_queue, &LuConsoleSendQueue::finished, this, [this](bool completed) {
        // Sending may start again; the warning is shown only when the send stopped short and the
        // console is no longer connected.
        m_send->setEnabled(true);
        if (!completed && !LuTelnetManager::instance()->isConnected())
            notice(tr("提示"), tr("控制台未连接"), true);
        emit sendFinished(completed);
    });
    // Waits still pending when the program ends are dropped, not rushed out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        m_queue->disconnect(this);
        m_queue->cancel();
    });

    // Disabled until setMacro is given a macro.
    setEnabled(false);
}

LuMacroline *LuMacroInfoWidget::lineOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    // Turns the pointer that newRow stored as a number back into the line; items without that data
    // give null.
    return reinterpret_cast<LuMacroline *>(item->data(ColIndex, Qt::UserRole).toLongLong());
}

QList<LuMacroline *> LuMacroInfoWidget::selectedLines() const
{
    QList<LuMacroline *> lines;
    for (QTreeWidgetItem *item : m_table->selectedItems())
        if (LuMacroline *line = lineOf(item))
            lines.append(line);
    return lines;
}

void LuMacroInfoWidget::setMacro(LuMacro *macro)
{
    // The same macro again keeps its rows and the table's selection.
    if (macro == m_macro)
        return;
    if (m_macro) {
        // The old macro and its lines must no longer update rows, because the rows are about to be
        // rebuilt for the new macro.
        disconnect(m_macro, nullptr, this, nullptr);
        for (LuMacroline *line : m_macro->lines())
            disconnect(line, nullptr, this, nullptr);
    }
    m_macro = macro;
    setEnabled(macro != nullptr);
    m_name->clear();
    m_rows.clear();
    m_table->clear();
    if (!macro)
        return;
    {
        // The blockers keep stateChanged from writing the shown flags back into the macro.
        const QSignalBlocker cli(m_cli);
        const QSignalBlocker timing(m_timing);
        m_cli->setChecked(macro->cli());
        m_timing->setChecked(macro->timing());
    }
    // All rows in one insertion: each insertion walks the persistent indexes
    // of the row widgets already placed, so row by row would be quadratic.
    const QList<LuMacroline *> lines = macro->lines();
    QList<QTreeWidgetItem *> items;
    items.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        items.append(newRow(lines.at(i), i));
    // attachRow runs after the insertion, because setItemWidget only works on an item that is
    // already in the tree.
    m_table->insertTopLevelItems(0, items);
    for (int i = 0; i < lines.size(); ++i)
        attachRow(lines.at(i), items.at(i));
    m_name->setText(macro->name());
    connect(macro, &LuMacro::macrolineAdded, this, &LuMacroInfoWidget::onMacrolineAdded);
    connect(macro, &LuMacro::macrolineRemoved, this, &LuMacroInfoWidget::onMacrolineRemoved);
    connect(macro, &LuMacro::cliChanged, this, &LuMacroInfoWidget::onCliChanged);
    connect(macro, &LuMacro::timingChanged, this, &LuMacroInfoWidget::onTimingChanged);
    // The text view is refreshed even while hidden, so switching to it shows this macro.
    updateCodeView();
}

QTreeWidgetItem *LuMacroInfoWidget::newRow(LuMacroline *line, int index) const
{
    auto *item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The line's address is stored as a number so lineOf can map the row back to the line without
    // searching.
    item->setData(ColIndex, Qt::UserRole, QVariant::fromValue(qlonglong(reinterpret_cast<quintptr>(line))));
    // Row numbers shown are 1-based.
    item->setText(ColIndex, QString::number(index + 1));
    item->setText(ColText, line->text());
    item->setText(ColMode, modeText(line->delay()));
    item->setText(ColInfo, line->info());
    item->setText(ColSkip, line->isDisabled() ? tr("是") : tr("否"));
    return item;
}

void LuMacroInfoWidget::attachRow(LuMacroline *line, QTreeWidgetItem *item)
{
    m_table->setItemWidget(item, ColFunc, new LuMacrolineFuncWidget(line));
    connect(line, &LuMacroline::textChanged, this, &LuMacroInfoWidget::onMacrolineTextChanged);
    connect(line, &LuMacroline::infoChanged, this, &LuMacroInfoWidget::onMacrolineInfoChanged);
    connect(line, &LuMacroline::delayChanged, this, &LuMacroInfoWidget::onMacrolineDelayChanged);
    connect(line, &LuMacroline::disabledChanged, this, &LuMacroInfoWidget::onMacrolineDisabledChanged);
    m_rows.insert(line, item);
}

void LuMacroInfoWidget::addMacrolineItem(LuMacroline *line, int index)
{
    QTreeWidgetItem *item = newRow(line, index);
    // The row is inserted at the macro's own index, keeping rows and lines in the same order.
    m_table->insertTopLevelItem(index, item);
    attachRow(line, item);
}

void LuMacroInfoWidget::renumber(int from)
{
    // Only rows from the first one that changed are renumbered; a negative start is treated as 0.
    for (int i = qMax(0, from); i < m_table->topLevelItemCount(); ++i)
        m_table->topLevelItem(i)->setText(ColIndex, QString::number(i + 1));
}

void LuMacroInfoWidget::onAddMacroline()
{
    if (m_macro)
        m_macro->addLine();
}

void LuMacroInfoWidget::onCliCheckboxChanged(int state)
{
    if (m_macro)
        m_macro->setCli(state == Qt::Checked);
}

void LuMacroInfoWidget::onTimingCheckboxChanged(int state)
{
    if (m_macro)
        m_macro->setTiming(state == Qt::Checked);
}

void LuMacroInfoWidget::onMacrolineAdded(LuMacroline *line, int index)
{
    addMacrolineItem(line, index);
    // The new row's number is already right; rows after it move down one and are renumbered.
    renumber(index + 1);
}

void LuMacroInfoWidget::onMacrolineRemoved(LuMacroline *line, int index)
{
    // A line without a row gives null, and deleting null does nothing.
    QTreeWidgetItem *item = m_rows.take(line);
    disconnect(line, nullptr, this, nullptr);
    delete item;
    // Rows from the removed index onward move up one and are renumbered.
    renumber(index);
}

void LuMacroInfoWidget::onCliChanged(bool cli)
{
    m_cli->setChecked(cli);
}

void LuMacroInfoWidget::onTimingChanged(bool timing)
{
    m_timing->setChecked(timing);
}

void LuMacroInfoWidget::onItemClicked(const QModelIndex &index)
{
    // Control-clicks only extend the selection and open no editor.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier)
        return;
    if (!index.isValid())
        return;
    // The table is flat, so the row number alone finds the item.
    QTreeWidgetItem *item = m_table->topLevelItem(index.row());
    LuMacroline *line = lineOf(item);
    if (!line)
        return;
    // Clicking command, remark or skip edits that cell in place; clicking the mode column opens
    // the delay dialog for this one line.
    switch (index.column()) {
    case ColText:
    case ColInfo:
    case ColSkip:
        m_table->edit(index);
        break;
    case ColMode: {
        LuMacrolineDelayEditDialog dialog({line}, this);
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

void LuMacroInfoWidget::onItemPressed(const QModelIndex &index)
{
    if (QApplication::keyboardModifiers() & Qt::ControlModifier)
        return;
    if (!index.isValid() || (index.column() != ColMode && index.column() != ColSkip))
        return;
    // A right-button press on mode or skip applies the matching dialog to every selected line at
    // once.
    if (QApplication::mouseButtons() != Qt::RightButton)
        return;
    const QList<LuMacroline *> lines = selectedLines();
    if (lines.isEmpty())
        return;
    if (index.column() == ColMode) {
        LuMacrolineDelayEditDialog dialog(lines, this);
        dialog.exec();
    } else {
        LuMacrolineDisableEditDialog dialog(lines, this);
        dialog.exec();
    }
}

void LuMacroInfoWidget::onNameEditChanged(const QString &text)
{
    if (m_macro)
        m_macro->setName(text);
}

QTreeWidgetItem *LuMacroInfoWidget::rowOfSender() const
{
    // sender() is the line that emitted the signal; a sender that is not a tracked line gives
    // null, and the update is skipped.
    return m_rows.value(qobject_cast<LuMacroline *>(sender()));
}

void LuMacroInfoWidget::onMacrolineTextChanged(const QString &text)
{
    if (QTreeWidgetItem *item = rowOfSender())
        item->setText(ColText, text);
}

void LuMacroInfoWidget::onMacrolineInfoChanged(const QString &info)
{
    if (QTreeWidgetItem *item = rowOfSender())
        item->setText(ColInfo, info);
}

void LuMacroInfoWidget::onMacrolineDelayChanged(double delay)
{
    if (QTreeWidgetItem *item = rowOfSender())
        item->setText(ColMode, modeText(delay));
}

void LuMacroInfoWidget::onMacrolineDisabledChanged(bool disabled)
{
    Q_UNUSED(disabled);
    QTreeWidgetItem *item = rowOfSender();
    // The skip text is read back from the line itself, not from the signal's argument.
    if (LuMacroline *line = lineOf(item))
        item->setText(ColSkip, line->isDisabled() ? tr("是") : tr("否"));
}

QMenu *LuMacroInfoWidget::buildContextMenu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    menu->addAction(tr("添加命令行"), this, &LuMacroInfoWidget::onAddMacroline);
    // Delete and copy are offered only when the click hit a row; paste is enabled only when the
    // clipboard holds this table's format.
    if (m_table->itemAt(pos)) {
        menu->addAction(tr("删除命令行"), this, &LuMacroInfoWidget::onDeleteMacrolines);
        menu->addSeparator();
        menu->addAction(tr("复制命令行"), this, &LuMacroInfoWidget::onCopyMacrolines);
    }
    QAction *paste = menu->addAction(tr("粘贴命令行"), this, &LuMacroInfoWidget::onPasteMacrolines);
    const QMimeData *mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    paste->setEnabled(mime && mime->hasFormat(QString::fromLatin1(kClipboardFormat)));
    return menu;
}

void LuMacroInfoWidget::onCustomContextMenuRequest(const QPoint &pos)
{
    QMenu *menu = buildContextMenu(pos);
    // The menu deletes itself once closed; popup does not block and opens at the mouse position.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

void LuMacroInfoWidget::onDeleteMacrolines()
{
    if (!m_macro)
        return;
    const QList<LuMacroline *> lines = selectedLines();
    // The list is taken before removing, because each removeLine deletes the line's row through
    // macrolineRemoved and so changes the selection.
    for (LuMacroline *line : lines)
        m_macro->removeLine(line);
}

// Compact JSON text: the binary JSON of Qt 5 is deprecated. The data never
// leaves the program, only the format name is shared between tables.
void LuMacroInfoWidget::onCopyMacrolines()
{
    if (!m_macro)
        return;
    QJsonArray array;
    // Lines are copied in the order selectedItems returns them.
    for (LuMacroline *line : selectedLines())
        array.append(line->toJson());
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kClipboardFormat), QJsonDocument(array).toJson(QJsonDocument::Compact));
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void LuMacroInfoWidget::onPasteMacrolines()
{
    const QString format = QString::fromLatin1(kClipboardFormat);
    const QMimeData *mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!m_macro || !mime || !mime->hasFormat(format))
        return;
    const QList<LuMacroline *> selected = selectedLines();
    const QByteArray bytes = mime->data(format);
    // Anything not a JSON array (or too large to be ours) reads as no lines.
    const QJsonArray array =
        bytes.size() <= kMaxClipboardBytes ? QJsonDocument::fromJson(bytes).array() : QJsonArray();
    // With no selection, every copied line is appended. With a selection, the selected lines are
    // overwritten in place, so three copied lines paste only onto three selected rows.
    if (selected.isEmpty()) {
        for (const QJsonValue &value : array)
            m_macro->addLine(value.toObject());
        return;
    }
    if (selected.size() != array.size()) {
        notice(tr("粘贴宏"), tr("粘贴行数与复制行数不一致，不允许粘贴."), true);
        return;
    }
    for (int i = 0; i < selected.size(); ++i)
        selected.at(i)->fromJson(array.at(i).toObject());
}

void LuMacroInfoWidget::onModeSwitched(int state)
{
    // Leaving the code view writes the text back onto the lines, and the line and macro signals
    // then update or rebuild the affected rows.
    if (state == 1) {
        m_table->hide();
        m_addLine->hide();
        // The text is rebuilt from the lines before it is shown, so table edits appear in it.
        updateCodeView();
        m_code->show();
        m_save->show();
    } else if (state == 0) {
        m_table->show();
        m_addLine->show();
        m_code->hide();
        m_save->hide();
        applyCodeView();
    }
}

void LuMacroInfoWidget::updateCodeView()
{
    m_code->showMacro(m_macro);
}

bool LuMacroInfoWidget::applyCodeView()
{
    return m_code->applyTo(m_macro);
}

// The commands and waits are taken now: rows deleted or another macro shown
// during a wait do not change what goes out. One send at a time.
void LuMacroInfoWidget::onTelnetSend()
{
    if (m_queue->isRunning())
        return;
    const QList<QTreeWidgetItem *> rows = m_table->selectedItems();
    if (rows.isEmpty())
        return;
    if (!LuTelnetManager::instance()->isConnected()) {
        notice(tr("提示"), tr("控制台未连接"), true);
        return;
    }
    QList<QPair<QString, int>> lines;
    // The first command goes out with no wait. Each later one waits what waitMs gives for the
    // seconds in its mode cell; the Go and Follow texts do not parse as numbers and give 0.
    for (int i = 0; i < rows.size(); ++i) {
        int wait = 0;
        if (i > 0) {
            bool ok = false;
            const double seconds = rows.at(i)->text(ColMode).toDouble(&ok);
            wait = ok ? LuConsoleSendQueue::waitMs(seconds) : 0;
        }
        lines.append(qMakePair(rows.at(i)->text(ColText), wait));
    }
    // The button stays disabled until the queue's finished handler enables it again.
    m_send->setEnabled(false);
    m_queue->start(lines);
}

bool LuMacroInfoWidget::isSending() const
{
    return m_queue->isRunning();
}

void LuMacroInfoWidget::cancelSend()
{
    m_queue->cancel();
}

void LuMacroInfoWidget::onTelnetCmdEditReturnPressed()
{
    const QString text = LuMacroInfoDelegate::oneLine(m_command->text());
    if (text.isEmpty())
        return;
    if (!LuTelnetManager::instance()->isConnected()) {
        notice(tr("提示"), tr("控制台未连接"), true);
        return;
    }
    // CR LF ends the line as a telnet command.
    LuTelnetManager::instance()->sendData(text + QStringLiteral("\r\n"));
    m_command->clear();
}

void LuMacroInfoWidget::onShowTelnet()
{
    m_output->setVisible(!m_output->isVisible());
}

void LuMacroInfoWidget::onTelnetMessage(const QString &msg)
{
    QColor colour = Qt::black;
    // "Error" wins over "Executing" when both appear; all other text stays black.
    if (msg.contains(QLatin1String("Error")))
        colour = Qt::red;
    else if (msg.contains(QLatin1String("Executing")))
        colour = Qt::green;
    QTextCharFormat format;
    format.setForeground(colour);
    LuConsolePane::append(m_output, cleanTelnetText(msg), format);
}

// Boxes open without a nested event loop: some come from socket handlers.
void LuMacroInfoWidget::notice(const QString &title, const QString &text, bool warning)
{
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                                QMessageBox::Ok, this);
    // The box frees itself after Ok; noticeShown lets owners see every notice as well.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit noticeShown(title, text);
}
