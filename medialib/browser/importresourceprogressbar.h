#pragma once

#include <QFrame>

class QProgressBar;
class QPushButton;

// Takes the resource panel's place while an import runs: "正在导入文件
// (value/maximum)" and a button that stops the import before its next file.
class ImportResourceProgressBar : public QFrame
{
    Q_OBJECT
public:
    explicit ImportResourceProgressBar(QWidget *parent = nullptr);

    void setMaximum(int maximum);
    void setValue(int value);
    // Ready for a new import: the cancel button usable again.
    void reset();

    QProgressBar *progressBar() const { return mProgressBar; }
    QPushButton *cancelButton() const { return mCancelButton; }

signals:
    void cancelRequested();

private:
    QProgressBar *mProgressBar;
    QPushButton *mCancelButton;
};
