#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;

// Page "功率电源线计算": current and conductor cross-section for a power
// cable, beside the built-in table of cable sizes.
class PowerCordCalculationWidget : public QFrame
{
    Q_OBJECT
public:
    explicit PowerCordCalculationWidget(QWidget *parent = nullptr);

    // Fills the table and the density choices from the compiled-in table.
    void loadCableTable();

public slots:
    void onCalToolButton();

public:
    QFrame *inputFrame = nullptr;
    QLineEdit *powerLineEdit = nullptr;
    QLineEdit *currentLineEdit = nullptr;
    QComboBox *densityComboBox = nullptr;
    QLineEdit *sectionLineEdit = nullptr;
    QRadioButton *twoPhaseRadioButton = nullptr;
    QRadioButton *threePhaseRadioButton = nullptr;
    QToolButton *calToolButton = nullptr;
    QTableWidget *cableTableWidget = nullptr;
};
