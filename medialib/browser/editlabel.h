#pragma once

#include <QLabel>

class QLineEdit;

// A label that edits its text in place: a line edit laid over it, started by
// a double click (or by the release of a click with edit trigger 0) and ended
// by leaving it or by Return/Enter. Escape does not cancel; leaving commits.
class EditLabel : public QLabel
{
    Q_OBJECT
public:
    explicit EditLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit EditLabel(const QString &text, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());

    // 1: a double click starts the edit; 0: the release of a single click.
    void setEditTrigger(int trigger) { mEditTrigger = trigger; }
    int editTrigger() const { return mEditTrigger; }
    QLineEdit *lineEdit() const { return mLineEdit; }

signals:
    void customTextChanged(QString text);

public slots:
    void StartEdit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void finishEdit(const QString &text);

    QLineEdit *mLineEdit = nullptr;
    int mMaxLength = 24;
    int mEditTrigger = 1;
    QString mLineEditObjectName = QStringLiteral("lineEdit");
};
