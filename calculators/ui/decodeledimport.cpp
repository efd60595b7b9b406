/*
 * Builds the product entry dialog, turns its texts into one product record and appends that record
 * under its maker to the user catalogue beside the settings file. The constructor lays out one
 * captioned row per field with named line edits and wires the two buttons. OnImport reads every
 * edit through the catalogue's form conversions, turns the record into its JSON members and hands
 * them to addToUserCatalogue, counting only products that were stored. The file path comes from
 * the settings object of DecodeOperator, which must exist before a path is asked for.
 */
#include "calculators/ui/decodeledimport.h"

#include "app/state/decodeoperator.h"
#include "calculators/core/decodeleddata.h"
#include "calculators/core/ledcatalogue.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

DecodeLEDImport::DecodeLEDImport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DecodeLEDImport"));
    setWindowTitle(tr("录入"));
    resize(335, 594);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(7);
    grid->addLayout(rows, 0, 0);

    // One row: its caption, then edits with the separator captions between.
    auto row = [this, rows](const QString &caption, std::initializer_list<QWidget *> items) {
        auto *h = new QHBoxLayout;
        h->setSpacing(6);
        h->addWidget(new QLabel(caption, this));
        for (QWidget *w : items)
            h->addWidget(w);
        rows->addLayout(h);
        return h;
    };
    auto sep = [this](const QString &text) { return new QLabel(text, this); };
    const QString x = QStringLiteral("X");

    // Each edit is created, stored in its member and placed in its row within one expression, so
    // every member is set before OnImport can run.
    row(tr("厂家名称："), {lineEdit_VenderName = edit("lineEdit_VenderName")});
    row(tr("产品名称："), {lineEdit_ProduceName = edit("lineEdit_ProduceName")});
    row(tr("像素点间距(mm)："), {lineEdit_PixDistance = edit("lineEdit_PixDistance")});
    row(tr("像素密度(点/平方米)："), {lineEdit_PixDensity = edit("lineEdit_PixDensity")});
    row(tr("LED灯管："), {lineEdit_LED = edit("lineEdit_LED")});
    row(tr("面板分辨率："), {lineEdit_PixX = edit("lineEdit_PixX"), sep(x), lineEdit_PixY = edit("lineEdit_PixY")});
    row(tr("可视角度："), {sep(QStringLiteral("H")), lineEdit_AngleH = edit("lineEdit_AngleH"),
                          sep(QStringLiteral("V")), lineEdit_AngleV = edit("lineEdit_AngleV")});
    row(tr("整屏亮度(nits)："), {lineEdit_Nits = edit("lineEdit_Nits")});
    row(tr("扫描方式："), {lineEdit_Scan = edit("lineEdit_Scan")});
    row(tr("灰度等级："), {lineEdit_Gray = edit("lineEdit_Gray")});
    row(tr("刷新频率(Hz)："), {lineEdit_HZ = edit("lineEdit_HZ")});
    row(tr("模组尺寸(mm)："), {lineEdit_ModuleW = edit("lineEdit_ModuleW"), sep(x),
                              lineEdit_ModuleH = edit("lineEdit_ModuleH"), sep(x),
                              lineEdit_ModuleV = edit("lineEdit_ModuleV")});
    row(tr("箱体尺寸(mm)："), {lineEdit_BoxW = edit("lineEdit_BoxW"), sep(x), lineEdit_BoxH = edit("lineEdit_BoxH"),
                              sep(x), lineEdit_BoxV = edit("lineEdit_BoxV")});
    row(tr("箱体类型:"), {lineEdit_BoxType = edit("lineEdit_BoxType")});
    row(tr("箱体重量(Kg):"), {lineEdit_BoxWeight = edit("lineEdit_BoxWeight")});
    // The voltage stays text, so forms such as 110/220 shown in the hint are kept as typed.
    row(tr("工作电压(V):"), {lineEdit_V = edit("lineEdit_V"), sep(tr("例:(110/220)"))});
    row(tr("平均功耗(W/平方)："), {lineEdit_AvePower = edit("lineEdit_AvePower")});
    row(tr("最大功耗(W/平方)："), {lineEditMaxPower = edit("lineEditMaxPower")});

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *importButton = new QToolButton(this);
    importButton->setObjectName(QStringLiteral("toolButton_Import"));
    importButton->setText(tr("录入"));
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("toolButton_Close"));
    closeButton->setText(tr("关闭"));
    buttons->addWidget(importButton);
    buttons->addWidget(closeButton);
    rows->addLayout(buttons);
    // The expanding spacer keeps the rows packed at the top when the dialog grows taller.
    rows->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    connect(importButton, &QToolButton::clicked, this, &DecodeLEDImport::OnImport);
    // Closing stores nothing; importing leaves the dialog open for the next product.
    connect(closeButton, &QToolButton::clicked, this, &QDialog::close);
}

QLineEdit *DecodeLEDImport::edit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(48); // still room to type beside long translated captions
    return e;
}

QString DecodeLEDImport::userCataloguePath()
{
    // The catalogue sits in the folder of the settings file, so it follows wherever those settings
    // are kept.
    const QString settingsFile = DecodeOperator::instance()->settings->fileName();
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/ProduceData.bk");
}

void DecodeLEDImport::OnImport()
{
    using namespace LedCatalogue;
    // A local record with no parent; only its JSON form leaves this method.
    DecodeLedData d;
    d.productName = lineEdit_ProduceName->text();
    // Pitch, weight and powers are single precision widened; density is truncated; the remaining
    // numbers are base-10 integers, and unreadable text becomes 0 instead of failing the import.
    d.pixelPitch = formNumber(lineEdit_PixDistance->text());
    // Truncated, not rounded: typing 27777.9 stores 27777.
    d.pixelDensity = formTruncated(lineEdit_PixDensity->text());
    d.led = lineEdit_LED->text();
    d.panelWidth = formInteger(lineEdit_PixX->text());
    d.panelHeight = formInteger(lineEdit_PixY->text());
    d.angleH = formInteger(lineEdit_AngleH->text());
    d.angleV = formInteger(lineEdit_AngleV->text());
    d.brightness = lineEdit_Nits->text();
    d.scanMode = formInteger(lineEdit_Scan->text());
    d.greyLevel = formInteger(lineEdit_Gray->text());
    d.refreshRate = formInteger(lineEdit_HZ->text());
    d.moduleWidth = formInteger(lineEdit_ModuleW->text());
    d.moduleHeight = formInteger(lineEdit_ModuleH->text());
    d.moduleDepth = formInteger(lineEdit_ModuleV->text());
    d.cabinetWidth = formInteger(lineEdit_BoxW->text());
    d.cabinetHeight = formInteger(lineEdit_BoxH->text());
    d.cabinetDepth = formInteger(lineEdit_BoxV->text());
    d.cabinetType = lineEdit_BoxType->text();
    d.cabinetWeight = formNumber(lineEdit_BoxWeight->text());
    d.voltage = lineEdit_V->text();
    d.averagePower = formNumber(lineEdit_AvePower->text());
    d.maxPower = formNumber(lineEditMaxPower->text());

    // The maker goes apart from the product because the catalogue groups products under maker
    // keys; the whole file is rewritten, and nothing is written unless the product is added.
    const AddResult result = addToUserCatalogue(userCataloguePath(), lineEdit_VenderName->text(), productToJson(d));
    // Unreadable, oversized, non-object and failed-write results all get this same warning.
    if (result != AddResult::Added) {
        // Nothing was stored; the user's catalogue keeps what it held.
        QMessageBox::warning(this, tr("提示"), tr("录入失败，产品目录无法保存。"));
        return;
    }
    // Counted only after a stored product, so addedCount shows whether the catalogue changed.
    ++m_added;
    QMessageBox::information(this, tr("提示"), tr("录入成功"));
}
