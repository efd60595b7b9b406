/*
 * Lays out a power-cable calculator. On the left are a power input, read-only current and
 * cross-section outputs, a current-density choice and a two- or three-phase choice; on the right
 * is a table of cable sizes. At construction, the table and the density choices are filled from a
 * CSV resource through parseCableTable and cableDensities. Pressing the button reads the power and
 * the chosen density, passes them with the phase flag to powerCordCalc, and writes both results
 * back. If the resource cannot be opened, exceeds the size cap or parses to no rows, the table and
 * the density combo stay empty.
 */
#include "calculators/ui/powercordcalculationwidget.h"

#include "calculators/core/calcconvert.h"
#include "calculators/core/powercordcalc.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The table is a few hundred bytes; anything far larger is not it.
constexpr qint64 kMaxTableBytes = 1 << 20;
} // namespace

PowerCordCalculationWidget::PowerCordCalculationWidget(QWidget *parent)
    : QFrame(parent)
{
    inputFrame = new QFrame(this);
    inputFrame->setObjectName(QStringLiteral("inputFrame"));
    powerLineEdit = new QLineEdit(inputFrame);
    powerLineEdit->setObjectName(QStringLiteral("powerLineEdit"));
    currentLineEdit = new QLineEdit(inputFrame);
    currentLineEdit->setObjectName(QStringLiteral("currentLineEdit"));
    // Current and section are outputs only; onCalToolButton fills them.
    currentLineEdit->setReadOnly(true);
    densityComboBox = new QComboBox(inputFrame);
    densityComboBox->setObjectName(QStringLiteral("densityComboBox"));
    sectionLineEdit = new QLineEdit(inputFrame);
    sectionLineEdit->setObjectName(QStringLiteral("sectionLineEdit"));
    sectionLineEdit->setReadOnly(true);
    twoPhaseRadioButton = new QRadioButton(tr("两相制"), inputFrame);
    twoPhaseRadioButton->setObjectName(QStringLiteral("twoPhaseRadioButton"));
    // Two-phase starts checked. Both radio buttons have inputFrame as their parent, so Qt's
    // auto-exclusivity keeps exactly one of them checked.
    twoPhaseRadioButton->setChecked(true);
    threePhaseRadioButton = new QRadioButton(tr("三相制"), inputFrame);
    threePhaseRadioButton->setObjectName(QStringLiteral("threePhaseRadioButton"));
    calToolButton = new QToolButton(inputFrame);
    calToolButton->setObjectName(QStringLiteral("calToolButton"));
    calToolButton->setText(tr("计算"));
    cableTableWidget = new QTableWidget(this);
    cableTableWidget->setObjectName(QStringLiteral("cableTableWidget"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("功率"), inputFrame), 0, 0);
    grid->addWidget(powerLineEdit, 0, 1);
    grid->addWidget(new QLabel(tr("千瓦"), inputFrame), 0, 2);
    grid->addWidget(new QLabel(tr("电流"), inputFrame), 1, 0);
    grid->addWidget(currentLineEdit, 1, 1);
    grid->addWidget(new QLabel(tr("安培"), inputFrame), 1, 2);
    grid->addWidget(new QLabel(tr("电流密度"), inputFrame), 2, 0);
    grid->addWidget(densityComboBox, 2, 1);
    grid->addWidget(new QLabel(tr("导线截面积"), inputFrame), 3, 0);
    grid->addWidget(sectionLineEdit, 3, 1);
    grid->addWidget(new QLabel(tr("平方"), inputFrame), 3, 2);
    auto *phases = new QHBoxLayout;
    phases->addWidget(twoPhaseRadioButton);
    phases->addWidget(threePhaseRadioButton);
    phases->addStretch(1);
    grid->addLayout(phases, 4, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(calToolButton);
    buttonRow->addStretch(1);

    auto *inputLayout = new QVBoxLayout(inputFrame);
    inputLayout->addLayout(grid);
    inputLayout->addLayout(buttonRow);
    inputLayout->addStretch(1);

    auto *page = new QHBoxLayout(this);
    // Stretch factors 1 and 3 give the table three quarters of the spare width.
    page->addWidget(inputFrame, 1);
    page->addWidget(cableTableWidget, 3);

    connect(calToolButton, &QToolButton::clicked, this, &PowerCordCalculationWidget::onCalToolButton);
    // Loaded last, once every widget it fills exists.
    loadCableTable();
}

void PowerCordCalculationWidget::loadCableTable()
{
    QFile file(QStringLiteral(":/src/xls/功率电源线.csv"));
    // A resource that cannot be opened, or one larger than the 1 MiB cap, leaves the table and
    // density list untouched. The read below is capped at the same size.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes)
        return;
    const QList<QStringList> rows = parseCableTable(file.read(kMaxTableBytes));
    // An empty parse result also leaves both widgets as they were.
    if (rows.isEmpty())
        return;

    cableTableWidget->horizontalHeader()->hide();
    cableTableWidget->verticalHeader()->hide();
    cableTableWidget->setRowCount(rows.size());
    // The column count is taken from the first row only; rows with fewer cells leave blank cells.
    cableTableWidget->setColumnCount(rows.first().size());
    // Every column is a fixed 250 pixels wide.
    for (int c = 0; c < cableTableWidget->columnCount(); ++c)
        cableTableWidget->setColumnWidth(c, 250);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c)
            cableTableWidget->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    }

    // The combo is cleared first, so calling loadCableTable again replaces the density choices
    // instead of appending to them.
    densityComboBox->clear();
    densityComboBox->addItems(cableDensities(rows));
}

void PowerCordCalculationWidget::onCalToolButton()
{
    // The density is parsed from the combo's current text, so it is one of the values
    // cableDensities produced from the table. Three-phase is passed as "not two-phase".
    const PowerCordResult r = powerCordCalc(fieldDouble(powerLineEdit->text()),
                                            fieldDouble(densityComboBox->currentText()),
                                            !twoPhaseRadioButton->isChecked());
    // Six significant digits in 'g' form; very large or very small values switch to exponent
    // notation.
    currentLineEdit->setText(QString::number(r.current, 'g', 6));
    sectionLineEdit->setText(QString::number(r.section, 'g', 6));
}
