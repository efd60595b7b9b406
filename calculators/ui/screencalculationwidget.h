/*
 * Declares the LED screen calculator page as a QWidget whose public slots react to its fields,
 * spin boxes, list selection and import and device buttons, and whose private builders create the
 * form and the product group. Inputs of each saved screen are kept as SavedScreen values keyed by
 * list item. The product catalogue sits in m_products, filled by loadProductData with entries
 * built by productFromJson, beside a map from product name to screen type. Every widget pointer
 * starts as nullptr.
 */
#pragma once

#include "calculators/core/ledcalculation.h"
#include "calculators/core/ledcatalogue.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSizeF>
#include <QWidget>

// Forward declarations are enough here because the header only holds pointers to these classes;
// their full definitions are needed only where members are used.
class DecodeLedData;
class DecodeShowSendCardPlan;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// The LED screen calculator tab: inputs, results, saved screens, the
// sending-card plan and the product catalogue with its data sheet.
class ScreenCalculationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenCalculationWidget(QWidget *parent = nullptr);

    // All members default to zero, so the value QHash::value returns for a missing key is an
    // all-zero entry.
    struct SavedScreen
    {
        int typeIndex = 0;
        double width = 0;
        double height = 0;
        int boxIndex = 0;
        QSizeF customBox; // cm; fractions are kept
        double customPitch = 0;
        QSizeF customScreen;
        double customArea = 0;
        qint64 customCapacity = 0;
    };

    QSizeF cabinetSize() const;
    QSize cabinetPixelSize() const;
    quint64 sendCardCapacity() const;
    void showArea(double area);
    // The page's fields as calculation input.
    LedCalc::Input input() const;

    // Reads the catalogue edition of the UI language, then the user's
    // catalogue, into the catalogue map (replacing what it held).
    void loadProductData();
    DecodeLedData *productFromJson(const QJsonObject &object);

public slots:
    void AddScreen();
    void DelScreen();
    void onEditingFinished();
    void DeviceSetting();
    void onCurrentTextChanged(QString text);
    void onProductChanged(QString text);
    void onTypeChanged(const QString &text);
    void onListChange(QListWidgetItem *current, QListWidgetItem *previous);
    void onBoxtypeChanged(const QString &text);
    void onSpinboxChange(int);
    void ImportData();
    void OnSendCardChanged(int num);
    void onAvePowerSpinboxChange(double val);
    void OnSendCardInfosChanged(QList<QString> list);
    void onSpinboxMaxWidChange(int num);
    void onSpinboxMaxHeiChange(int num);
    void onLineEdit_custom_pixelSpacingEditFinished();
    void onLineEdit_custom_boxTypeEditFinished();

private:
    void buildForm();
    QWidget *buildProductGroup();
    void showProduct(const DecodeLedData &product);
    void fillMakers();
    bool isCustom() const;
    void countUsage(const LedCalc::Result &result, float width, float height);

    // Each pointer below stays null until the widget is assigned, so none may be used before the
    // form exists.
    QComboBox *comboBox_type = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QComboBox *comboBox_boxtype = nullptr;
    QLineEdit *lineEdit_w = nullptr;
    QLineEdit *lineEdit_h = nullptr;
    QLineEdit *lineEdit_area = nullptr;
    QComboBox *comboBox_SelFS = nullptr;
    QLineEdit *lineEdit_custom_pixelSpacing = nullptr;
    QLineEdit *lineEdit_custom_screen_w = nullptr;
    QLineEdit *lineEdit_custom_screen_h = nullptr;
    QLineEdit *lineEdit_custom_screen_area = nullptr;
    QLineEdit *lineEdit_custom_SelFS = nullptr;
    QLineEdit *lineEdit_custom_boxType_x = nullptr;
    QLineEdit *lineEdit_custom_boxType_y = nullptr;
    QSpinBox *spinBox_MaxWid = nullptr;
    QSpinBox *spinBox_MaxHei = nullptr;
    QLineEdit *lineEdit_SendHei = nullptr;
    QLineEdit *lineEdit_SendWid = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QLineEdit *lineEdit_blocks_w = nullptr;
    QLineEdit *lineEdit_blocks_h = nullptr;
    QLineEdit *lineEdit_blocks_total = nullptr;
    QLineEdit *lineEdit_pts_w = nullptr;
    QLineEdit *lineEdit_pts_h = nullptr;
    QLineEdit *lineEdit_pts_total = nullptr;
    QLineEdit *lineEdit_power = nullptr;
    QSpinBox *spinBox_screensperpower = nullptr;
    QLineEdit *lineEdit_16 = nullptr;
    QDoubleSpinBox *doubleSpinBox_AVGPower = nullptr;
    QLineEdit *lineEdit_card = nullptr;
    QLabel *label_33 = nullptr;
    QLabel *label_34 = nullptr;
    QLineEdit *lineEdit_17 = nullptr;
    QLineEdit *lineEdit_19 = nullptr;
    QLineEdit *lineEdit_20 = nullptr;
    QLineEdit *lineEdit_21 = nullptr;
    QLineEdit *lineEdit_cables = nullptr;
    QTreeWidget *treeWidget = nullptr;
    DecodeShowSendCardPlan *m_plan = nullptr;
    QPushButton *pushButton_save = nullptr;
    QPushButton *pushButton_del = nullptr;
    QListWidget *listWidget_scrnames = nullptr;
    QPushButton *pushButton = nullptr;
    QToolButton *toolButton_Import = nullptr;
    QList<QWidget *> m_hiddenRows;
    QComboBox *comboBox_corp = nullptr;
    QComboBox *comboBox_products = nullptr;
    // The empty braces make all sixteen pointers null until the labels are assigned.
    QLabel *m_sheet[16] = {}; // label_p1 .. label_p16

    LedCatalogue::Map m_products;
    QMap<QString, QString> m_productTypes; // product name to built-in screen type

    // Keyed by the same QListWidgetItem pointer type that onListChange receives, so the entry for
    // a list row is found directly from its item.
    QHash<QListWidgetItem *, SavedScreen> m_saved;
    bool m_constructed = false;
    bool m_restoring = false;
};
