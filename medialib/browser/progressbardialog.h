#pragma once

#include <QDialog>

class QProgressBar;

// Modal progress of a file request: one bar, no close button.
class ProgressBarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressBarDialog(QWidget *parent = nullptr);

    void setMaximum(int max);
    void setValue(int value);
    QProgressBar *progressBar() const { return mProgressBar; }

private:
    QProgressBar *mProgressBar;
};
