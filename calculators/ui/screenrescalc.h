#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// Page "开窗计算": the window resolution to set inside a media server for a
// window opened on part of an LED screen, from sizes in metres or in pixels.
class ScreenResCalc : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenResCalc(QWidget *parent = nullptr);

public slots:
    void onEditingFinished();
    void onTextChanged(const QString &text);
    void onRadioClicked(int id);
    void OnWayChanged(const QString &index);
    void OnAIClicked();

private:
    void setSizeValidators(bool pixels);

    QButtonGroup *m_modeGroup = nullptr;
    QComboBox *m_count = nullptr;
    QLineEdit *m_outW = nullptr;
    QLineEdit *m_outH = nullptr;
    QLineEdit *m_screenW = nullptr;
    QLineEdit *m_screenH = nullptr;
    QLineEdit *m_winW = nullptr;
    QLineEdit *m_winH = nullptr;
    QLineEdit *m_resW = nullptr;
    QLineEdit *m_resH = nullptr;
    QLabel *m_screenLabel = nullptr;
    QLabel *m_windowLabel = nullptr;
    QLabel *m_sizeUnits[4] = {};
};
