/*
 * Builds one grid row per worker index inside a group box and keeps each row's bar, path entry and
 * percent label in three maps keyed by row. Callers address rows by index. Each bar's valueChanged
 * reaches onProgressValue, which finds the row by its bar and rewrites that row's percent label,
 * so the text follows every bar change, resets included.
 */
#include "transcode/ui/decodemultiprogressdialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

DecodeMultiProgressDialog::DecodeMultiProgressDialog(QWidget *parent)
    : QWidget(parent)
{
    resize(749, 214);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setTitle(tr("转码进度"));
    gridLayout_2 = new QGridLayout(groupBox);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(11, 11, 11, 11);
}

void DecodeMultiProgressDialog::createRows(int n)
{
    // Existing rows are skipped, so a later call with a larger n only appends the missing rows; a
    // smaller n removes none.
    for (int r = 0; r < n; ++r) {
        if (mapProgressBar.contains(r))
            continue;
        auto *task = new QLabel(tr("任务") + QString::number(r + 1), groupBox);

        auto *path = new QLineEdit(groupBox);
        path->setObjectName(QStringLiteral("lineEditFilePath") + QString::number(r));
        path->setReadOnly(true);
        path->setFixedHeight(26);

        auto *progress = new QLabel(tr("进度"), groupBox);

        auto *bar = new QProgressBar(groupBox);
        bar->setObjectName(QStringLiteral("progressBar") + QString::number(r));
        bar->setFixedHeight(26);
        bar->setTextVisible(false);
        bar->setValue(0);

        auto *percent = new QLabel(groupBox);
        percent->setMinimumWidth(40);

        gridLayout_2->addWidget(task, r, 0);
        gridLayout_2->addWidget(path, r, 1);
        gridLayout_2->addWidget(progress, r, 2);
        gridLayout_2->addWidget(bar, r, 3);
        gridLayout_2->addWidget(percent, r, 4);

        mapProgressBar.insert(r, bar);
        mapFilePathEdit.insert(r, path);
        mapPercentLabel.insert(r, percent);
        connect(bar, &QProgressBar::valueChanged, this, &DecodeMultiProgressDialog::onProgressValue);
    }
    gridLayout->addWidget(groupBox, 0, 0);
}

void DecodeMultiProgressDialog::resetRows()
{
    for (QProgressBar *bar : qAsConst(mapProgressBar))
        bar->setValue(0);
}

void DecodeMultiProgressDialog::setRowText(int row, const QString &text)
{
    if (QLineEdit *edit = mapFilePathEdit.value(row))
        edit->setText(text);
}

void DecodeMultiProgressDialog::setRowRange(int row, int maximum)
{
    if (QProgressBar *bar = mapProgressBar.value(row)) {
        // A maximum below 1 becomes 1 so the bar keeps a non-empty range; the value is then reset,
        // which restarts the row.
        bar->setMaximum(qMax(1, maximum));
        bar->setValue(0);
    }
}

void DecodeMultiProgressDialog::finishRow(int row)
{
    if (QProgressBar *bar = mapProgressBar.value(row))
        bar->setValue(bar->maximum());
}

void DecodeMultiProgressDialog::setRowValue(int row, qlonglong value)
{
    // An unknown row gives null from the map. A value is applied only above the current one, so
    // late or repeated reports never move the bar back. The int cast cannot overflow, since the
    // value is at most the bar's int maximum.
    QProgressBar *bar = mapProgressBar.value(row);
    if (!bar)
        return;
    // Positions past the bar's end leave it as it is, like the bar itself does.
    if (value > bar->value() && value <= bar->maximum())
        bar->setValue(int(value));
}

QString DecodeMultiProgressDialog::percentText(int value, int maximum)
{
    // Example: value 45 of maximum 120 gives 37.5, truncated to 37, shown as "%37"; a maximum of 0
    // gives "%0".
    const int percent = maximum > 0 ? int(double(value) / double(maximum) * 100.0) : 0;
    return QStringLiteral("%%1").arg(percent);
}

void DecodeMultiProgressDialog::onProgressValue(int value)
{
    // The sender is the bar whose value changed; the map is keyed by row, not by bar, so a linear
    // search finds the row.
    auto *bar = qobject_cast<QProgressBar *>(sender());
    for (auto it = mapProgressBar.cbegin(); it != mapProgressBar.cend(); ++it) {
        if (it.value() == bar) {
            if (QLabel *label = mapPercentLabel.value(it.key()))
                label->setText(percentText(value, bar->maximum()));
            return;
        }
    }
}
