/*
 * Sets up the settings dialog from its designer form and frees the form object when the dialog is
 * destroyed.
 */
#include "app/widgets/lasettingdialog.h"

#include "ui_lasettingdialog.h"

LASettingDialog::LASettingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LASettingDialog)
{
    ui->setupUi(this);
}

LASettingDialog::~LASettingDialog()
{
    delete ui;
}
