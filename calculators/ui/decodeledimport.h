#pragma once

#include <QDialog>

class QLineEdit;

// Data entry of one LED cabinet product, added under its maker to the user's
// product catalogue beside the settings. Stays open for the next product.
class DecodeLEDImport : public QDialog
{
    Q_OBJECT
public:
    explicit DecodeLEDImport(QWidget *parent = nullptr);

    // The user's catalogue, read by the calculator page after the built-in one.
    static QString userCataloguePath();
    // Products stored since the dialog opened.
    int addedCount() const { return m_added; }

public slots:
    void OnImport();

private:
    QLineEdit *edit(const char *name);

    QLineEdit *lineEdit_VenderName = nullptr;
    QLineEdit *lineEdit_ProduceName = nullptr;
    QLineEdit *lineEdit_PixDistance = nullptr;
    QLineEdit *lineEdit_PixDensity = nullptr;
    QLineEdit *lineEdit_LED = nullptr;
    QLineEdit *lineEdit_PixX = nullptr;
    QLineEdit *lineEdit_PixY = nullptr;
    QLineEdit *lineEdit_AngleH = nullptr;
    QLineEdit *lineEdit_AngleV = nullptr;
    QLineEdit *lineEdit_Nits = nullptr;
    QLineEdit *lineEdit_Scan = nullptr;
    QLineEdit *lineEdit_Gray = nullptr;
    QLineEdit *lineEdit_HZ = nullptr;
    QLineEdit *lineEdit_ModuleW = nullptr;
    QLineEdit *lineEdit_ModuleH = nullptr;
    QLineEdit *lineEdit_ModuleV = nullptr;
    QLineEdit *lineEdit_BoxW = nullptr;
    QLineEdit *lineEdit_BoxH = nullptr;
    QLineEdit *lineEdit_BoxV = nullptr;
    QLineEdit *lineEdit_BoxType = nullptr;
    QLineEdit *lineEdit_BoxWeight = nullptr;
    QLineEdit *lineEdit_V = nullptr;
    QLineEdit *lineEdit_AvePower = nullptr;
    QLineEdit *lineEditMaxPower = nullptr;
    int m_added = 0;
};
