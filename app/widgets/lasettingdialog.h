#pragma once

#include <QDialog>

namespace Ui {
class LASettingDialog;
}

// Settings dialog with a single skin tab.
class LASettingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LASettingDialog(QWidget *parent = nullptr);
    ~LASettingDialog() override;

private:
    Ui::LASettingDialog *ui;
};
