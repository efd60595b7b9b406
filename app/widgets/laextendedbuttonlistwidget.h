#pragma once

#include <QWidget>

namespace Ui {
class LAExtendedButtonListWidget;
}

// A row of icon buttons for the title bar: the settings button and four
// product shortcuts. All of them are kept hidden.
class LAExtendedButtonListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LAExtendedButtonListWidget(QWidget *parent = nullptr);
    ~LAExtendedButtonListWidget() override;

signals:
    void settingSignal();
    void openRx2();
    void openTz1();
    void openRx3();
    void openTz2();

private slots:
    void on_toolButton_setting_clicked();
    void on_toolButton_rx2_clicked();
    void on_toolButton_tz1_clicked();
    void on_toolButton_rx3_clicked();
    void on_toolButton_tz2_clicked();

private:
    Ui::LAExtendedButtonListWidget *ui;
};
