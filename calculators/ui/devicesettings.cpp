/*
 * Shows and edits two device parameters kept by DecodeOperator: the back-rack size in centimetres
 * and which sending card is used. The constructor places fixed-position widgets with the defaults
 * 75 and the big card, then loadSettings overrides them from the stored values. The OK and exit
 * buttons only accept or reject; saveSettings is the step that writes both values back.
 */
#include "calculators/ui/devicesettings.h"

#include "app/state/decodeoperator.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

DeviceSettings::DeviceSettings(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DeviceSetting"));
    resize(336, 191);
    setWindowTitle(QCoreApplication::translate("DeviceSetting", "设备配置"));
    auto *label = new QLabel(QCoreApplication::translate("DeviceSetting", "背架(CM)："), this);
    label->setGeometry(40, 30, 110, 25);
    m_backrack = new QLineEdit(QStringLiteral("75"), this);
    m_backrack->setObjectName(QStringLiteral("lineEdit_backrack"));
    m_backrack->setGeometry(160, 30, 130, 25);
    // Typed input is held to whole numbers from 1 to 1000; text set by loadSettings does not pass
    // through this validator.
    m_backrack->setValidator(new QIntValidator(1, 1000, m_backrack));
    auto *cardLabel = new QLabel(QCoreApplication::translate("DeviceSetting", "发送卡："), this);
    cardLabel->setGeometry(40, 75, 110, 25);
    m_big = new QRadioButton(QCoreApplication::translate("DeviceSetting", "大(230w)"), this);
    m_big->setObjectName(QStringLiteral("radioButton_3"));
    m_big->setGeometry(160, 75, 80, 25);
    // The big card is the default; only an exact match of the stored small-card text switches it.
    m_big->setChecked(true);
    m_small = new QRadioButton(QCoreApplication::translate("DeviceSetting", "小(130w)"), this);
    m_small->setObjectName(QStringLiteral("radioButton_4"));
    m_small->setGeometry(240, 75, 80, 25);
    // The exclusive group keeps exactly one of the two cards checked at a time.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_big);
    group->addButton(m_small);
    auto *ok = new QPushButton(QCoreApplication::translate("DeviceSetting", "确定"), this);
    ok->setObjectName(QStringLiteral("pushButton"));
    ok->setGeometry(60, 130, 90, 35);
    auto *quit = new QPushButton(QCoreApplication::translate("DeviceSetting", "退出"), this);
    quit->setObjectName(QStringLiteral("pushButton_2"));
    quit->setGeometry(190, 130, 90, 35);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // Loaded last because it writes into the rack edit and the small button, which must already
    // exist.
    loadSettings();
}

void DeviceSettings::loadSettings()
{
    DecodeOperator *op = DecodeOperator::instance();
    // Any other stored text, including an empty one, leaves the big card checked.
    if (op->devParas2() == QStringLiteral("小发送卡(130w)"))
        m_small->setChecked(true);
    const QString rack = op->devParas1();
    // An empty stored rack keeps the default of 75.
    if (!rack.isEmpty())
        m_backrack->setText(rack);
}

void DeviceSettings::saveSettings()
{
    DecodeOperator *op = DecodeOperator::instance();
    op->setDevParas1(m_backrack->text());
    // The small-card caption stored here must match the text loadSettings compares, or a saved
    // small card reloads as big.
    op->setDevParas2(m_small->isChecked() ? QStringLiteral("小发送卡(130w)")
                                          : QStringLiteral("大发送卡(230w)"));
}
