#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

// The back-rack length and the sending-card size kept in the settings.
class DeviceSettings : public QDialog
{
    Q_OBJECT
public:
    explicit DeviceSettings(QWidget *parent = nullptr);

    void loadSettings();
    void saveSettings();

private:
    QLineEdit *m_backrack = nullptr;
    QRadioButton *m_big = nullptr;
    QRadioButton *m_small = nullptr;
};
