/*
 * Implements the loopback-port page. The add, remove and toggle buttons act on
 * LuMidiVirtualManager by port name and mirror the result in a tree: column 0 holds that name, and
 * the next two columns hold a message total and a last length. Traffic reports arrive through
 * sigRecvData and are matched to a row by name. While DecodeOperator reports no login, a login
 * prompt replaces the port controls.
 */
#include "midi/ui/luloopmidi.h"
#include "ui_luloopmidi.h"

#include "account/ui/lulogindlg.h"
#include "app/state/decodeoperator.h"
#include "midi/core/lumidivirtual.h"

#include <QMessageBox>
#include <QPainter>
#include <QStyleOption>

LuLoopMidi::LuLoopMidi(QWidget *parent)
    : QWidget(parent), ui(new Ui::LuLoopMidi)
{
    ui->setupUi(this);
    ui->treeWidget->setColumnWidth(0, 250);

    connect(ui->toolButtonAdd, &QToolButton::clicked, this, &LuLoopMidi::onBtnAddMidiClicked);
    connect(ui->toolButtonRemove, &QToolButton::clicked, this, &LuLoopMidi::onBtnDelMidiClicked);
    connect(ui->toolButtonClose, &QToolButton::clicked, this, &LuLoopMidi::onBtnCloseMidiClicked);
    connect(ui->lineEditName, &QLineEdit::editingFinished, this, &LuLoopMidi::onLineEditNameChanged);
    connect(ui->treeWidget, &QTreeWidget::itemSelectionChanged, this, &LuLoopMidi::onTreeSelectChanged);
    connect(LuMidiVirtualManager::instance(), &LuMidiVirtualManager::sigRecvData, this,
            &LuLoopMidi::onMidiRecvChanged);
    connect(ui->pushButton, &QPushButton::clicked, this, &LuLoopMidi::onLoginClicked);
    connect(DecodeOperator::instance(), &DecodeOperator::sigTokenChanged, this, &LuLoopMidi::onTokenChanged);
    // Called once so the visibility matches the login state before any token change arrives.
    onTokenChanged();
}

LuLoopMidi::~LuLoopMidi()
{
    delete ui;
}

QTreeWidgetItem *LuLoopMidi::selectedRow() const
{
    const QList<QTreeWidgetItem *> rows = ui->treeWidget->selectedItems();
    // Only the first selected row is used; the result is null when nothing is selected.
    return rows.isEmpty() ? nullptr : rows.first();
}

void LuLoopMidi::onBtnAddMidiClicked()
{
    LuMidiVirtualManager *manager = LuMidiVirtualManager::instance();
    QString name = ui->lineEditName->text();
    // An empty name field falls back to the manager's default port name.
    if (name.isEmpty())
        name = manager->defaultPortName();
    // Session ports share the namespace.
    if (manager->findPort(name)) {
        QMessageBox::information(this, tr("提示"), tr("存在名称一样的端口"), QMessageBox::Ok);
        return;
    }
    if (!manager->createPort(name)) {
        // Read before anything else can make a driver call on this thread.
        const VM_DWORD reason = virtualMIDIGetLastError();
        // The driver's error code is appended as a number after the message text.
        QMessageBox::information(this, tr("提示"), QStringLiteral("%1 %2").arg(tr("创建虚拟端口失败")).arg(reason),
                                 QMessageBox::Ok);
        return;
    }
    // A new row starts with a count of 0 and "0 byte"; onMidiRecvChanged overwrites both.
    new QTreeWidgetItem(ui->treeWidget, QStringList{name, QStringLiteral("0"), QStringLiteral("0 byte")});
}

void LuLoopMidi::onBtnDelMidiClicked()
{
    QTreeWidgetItem *row = selectedRow();
    // The row is deleted only when the manager reports success, so a failed removal leaves the
    // list unchanged.
    if (row && LuMidiVirtualManager::instance()->removePort(row->text(0)))
        delete row;
}

void LuLoopMidi::onBtnCloseMidiClicked()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    LuMidiVirtualPort *port = LuMidiVirtualManager::instance()->findPort(row->text(0));
    if (!port)
        return;
    // The port goes on echoing either way; only its counting stops.
    const bool counting = port->isEnabled();
    port->setEnabled(!counting);
    // Red marks a port whose counting was just switched off; black marks one switched back on.
    row->setForeground(0, counting ? QBrush(Qt::red) : QBrush(Qt::black));
}

void LuLoopMidi::onLineEditNameChanged()
{
    // The name takes effect when "+" is pressed.
}

void LuLoopMidi::onTreeSelectChanged()
{
    // Copying the name into the field means that pressing "+" right after selecting a row meets
    // the duplicate-name check.
    if (QTreeWidgetItem *row = selectedRow())
        ui->lineEditName->setText(row->text(0));
}

void LuLoopMidi::onMidiRecvChanged(QString name, int total, int len)
{
    // Only the first row with that name is updated; a name without a row is ignored.
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ui->treeWidget->topLevelItem(i);
        if (row->text(0) != name)
            continue;
        row->setText(1, QString::number(total));
        row->setText(2, QStringLiteral("%1 byte").arg(len));
        return;
    }
}

void LuLoopMidi::onLoginClicked()
{
    LuLoginDlg dialog(this);
    dialog.exec();
}

void LuLoopMidi::onTokenChanged(QString, QString)
{
    const bool login = DecodeOperator::instance()->isLogin();
    ui->widget->setVisible(login);
    ui->widgetLogin->setVisible(!login);
}

// Draws the PE_Widget primitive so that a style-sheet background set on this plain QWidget
// subclass is painted.
void LuLoopMidi::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
