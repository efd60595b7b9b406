#pragma once

#include <QMap>
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// The per-worker rows of the progress panel: for every row a task label, the
// path of the file the worker runs, a progress bar and its percent text. A
// row stays bound to one worker for the program's lifetime.
class DecodeMultiProgressDialog : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeMultiProgressDialog(QWidget *parent = nullptr);

    void createRows(int n);
    void resetRows();
    void setRowText(int row, const QString &text);
    void setRowRange(int row, int maximum);
    void finishRow(int row);
    // Moves the row's bar forwards only.
    void setRowValue(int row, qlonglong value);

    int rowCount() const { return mapProgressBar.size(); }
    QProgressBar *rowBar(int row) const { return mapProgressBar.value(row); }
    QLineEdit *rowPathEdit(int row) const { return mapFilePathEdit.value(row); }
    QLabel *rowPercentLabel(int row) const { return mapPercentLabel.value(row); }

    // "%45": the percent sign first, no space; value/maximum truncated.
    static QString percentText(int value, int maximum);

public slots:
    void onProgressValue(int value);

private:
    QMap<int, QProgressBar *> mapProgressBar;
    QMap<int, QLineEdit *> mapFilePathEdit;
    QMap<int, QLabel *> mapPercentLabel;
    QGridLayout *gridLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
};
