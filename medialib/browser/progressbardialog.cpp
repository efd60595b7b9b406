/*
 * Wraps a single QProgressBar in a dialog with the close-button hint removed; setMaximum and
 * setValue pass straight to the bar.
 */
#include "medialib/browser/progressbardialog.h"

#include <QHBoxLayout>
#include <QProgressBar>

ProgressBarDialog::ProgressBarDialog(QWidget *parent)
    : QDialog(parent)
    , mProgressBar(new QProgressBar(this))
{
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(mProgressBar);
}

void ProgressBarDialog::setMaximum(int max)
{
    mProgressBar->setMaximum(max);
}

void ProgressBarDialog::setValue(int value)
{
    mProgressBar->setValue(value);
}
