#include "app/pages/systemsettingswidget.h"

#include "app/state/decodeoperator.h"
#include "platform/shellexecute/shellexecute.h"
#include "ui_systemsettingswidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace {
constexpr int kShowNormal = 1;
// The launcher's results (Windows shell convention): above 32 is started.
constexpr qintptr kShellStarted = 32;
constexpr qintptr kShellFileNotFound = 2;
constexpr qintptr kShellPathNotFound = 3;
} // namespace

QString virusToolPath(const QString &fileName)
{
    // Resolved against the program's folder, never the current folder, so a
    // "virscan" folder wherever the program was started from is not run.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("virscan/") + fileName);
}

SystemSettingsWidget::SystemSettingsWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::SystemSettingsWidget)
{
    ui->setupUi(this);
    ui->checkBox_forbiddenUDisk->hide();
    ui->pushButton_UDiskAntivirusTools->hide();

    // The initial state is set before the handler is connected: starting the
    // page asks nothing and writes nothing.
    ui->checkBox_doNotCopyToTheUDisk->setChecked(!DecodeOperator::instance()->isUDiskWritable());
    connect(ui->checkBox_doNotCopyToTheUDisk, &QCheckBox::stateChanged, this,
            &SystemSettingsWidget::onCheckBox_doNotCopyToTheUDisk_checkStateChanged);
}

SystemSettingsWidget::~SystemSettingsWidget()
{
    delete ui;
}

void SystemSettingsWidget::onCheckBox_doNotCopyToTheUDisk_checkStateChanged(int state)
{
    QMessageBox box(QMessageBox::Information, tr("提示"), tr("重新插入U盘后生效"), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(tr("确定"));
    box.exec();

    const bool protect = state == Qt::Checked;
    DecodeOperator *op = DecodeOperator::instance();
    const long status = op->setUDiskWritable(!protect);

    // Read back what is really stored: a write that did not happen (no right
    // to change the machine policy) must not look done.
    const bool storedProtect = !op->isUDiskWritable();
    if (status != 0 || storedProtect != protect) {
        QSignalBlocker blocker(ui->checkBox_doNotCopyToTheUDisk);
        ui->checkBox_doNotCopyToTheUDisk->setChecked(storedProtect);
        QMessageBox::warning(this, tr("提示"),
                             tr("U盘写保护设置未能保存，可能需要管理员权限。"), QMessageBox::Ok);
    }
}

void SystemSettingsWidget::on_pushButton_folderAntivirusTools_clicked()
{
    startVirusTool(QStringLiteral("DirFixer.exe"));
}

void SystemSettingsWidget::on_pushButton_UDiskAntivirusTools_clicked()
{
    startVirusTool(QStringLiteral("KillVirus.exe"));
}

void SystemSettingsWidget::startVirusTool(const QString &fileName)
{
    // Not awaited. A tool that is not there or does not start is said in a
    // box: the launcher's own complaint goes nowhere the user looks.
    const QString path = virusToolPath(fileName);
    const qintptr result = shellExecute(QStringLiteral("open"), path, QString(), QString(), kShowNormal);
    if (result > kShellStarted)
        return;
    const bool missing = result == kShellFileNotFound || result == kShellPathNotFound;
    const QString text = missing ? tr("未找到病毒修复工具：%1") : tr("病毒修复工具无法启动：%1");
    QMessageBox box(QMessageBox::Warning, tr("提示"), text.arg(QDir::toNativeSeparators(path)), QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(tr("确定"));
    box.exec();
}
