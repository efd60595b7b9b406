/*
 * Builds the title-bar button row from its designer form, gives each of the five buttons its own
 * icon style, hides them all, and turns each button's click into a signal of its own. The click
 * slots are linked by their on_<object>_<signal> names when the form is set up, so renaming a
 * button or a slot breaks the link without any compile error.
 */
#include "app/widgets/laextendedbuttonlistwidget.h"

#include "ui_laextendedbuttonlistwidget.h"

#include <QToolButton>

namespace {

// Transparent button that shows its icon as the border image, on a light
// blue background while pressed.
QString iconButtonStyle(const QString &iconPath)
{
    // The single arg call fills every %1, so both the normal and the pressed state show the same
    // border image; the pressed state only adds the background colour.
    return QStringLiteral("QToolButton{background:transparent;border-image:url(%1);}"
                          "QToolButton:pressed{background-color:#ceeaff;border-image:url(%1);}")
        .arg(iconPath);
}

} // namespace

LAExtendedButtonListWidget::LAExtendedButtonListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LAExtendedButtonListWidget)
{
    ui->setupUi(this);

    // Paths that begin with a colon are read from the Qt resource system, not from the disk.
    ui->toolButton_setting->setStyleSheet(iconButtonStyle(QStringLiteral(":/src/Icons/setting.png")));
    ui->toolButton_rx2->setStyleSheet(iconButtonStyle(QStringLiteral(":/src/Icons/Rx2Ico.png")));
    ui->toolButton_tz1->setStyleSheet(iconButtonStyle(QStringLiteral(":/src/Icons/Tz1Ico.png")));
    ui->toolButton_rx3->setStyleSheet(iconButtonStyle(QStringLiteral(":/src/Icons/Rx3Ico.png")));
    ui->toolButton_tz2->setStyleSheet(iconButtonStyle(QStringLiteral(":/src/Icons/Tz3Ico.png")));

    // All five start hidden, so none of the signals can fire until a button is shown.
    ui->toolButton_rx2->hide();
    ui->toolButton_tz1->hide();
    ui->toolButton_rx3->hide();
    ui->toolButton_tz2->hide();
    ui->toolButton_setting->hide();
}

LAExtendedButtonListWidget::~LAExtendedButtonListWidget()
{
    // Only the form object is deleted here; the buttons it points to are children of this widget
    // and are deleted with it.
    delete ui;
}

void LAExtendedButtonListWidget::on_toolButton_setting_clicked()
{
    emit settingSignal();
}

void LAExtendedButtonListWidget::on_toolButton_rx2_clicked()
{
    emit openRx2();
}

void LAExtendedButtonListWidget::on_toolButton_tz1_clicked()
{
    emit openTz1();
}

void LAExtendedButtonListWidget::on_toolButton_rx3_clicked()
{
    emit openRx3();
}

void LAExtendedButtonListWidget::on_toolButton_tz2_clicked()
{
    emit openTz2();
}
