#pragma once

#include <QWidget>

namespace Ui {
class SystemSettingsWidget;
}

// The "安全防护" page: the USB-storage write-protection switch and the
// launcher of the folder virus-repair tool.
class SystemSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SystemSettingsWidget(QWidget *parent = nullptr);
    ~SystemSettingsWidget() override;

public slots:
    void onCheckBox_doNotCopyToTheUDisk_checkStateChanged(int state);

private slots:
    void on_pushButton_folderAntivirusTools_clicked();
    void on_pushButton_UDiskAntivirusTools_clicked();

private:
    void startVirusTool(const QString &fileName);

    Ui::SystemSettingsWidget *ui;
};

// The two virus-repair tools live in "virscan" beside the program.
QString virusToolPath(const QString &fileName);
