#pragma once

#include <QFrame>

class QLabel;

// A search-type toggle: a coloured panel with a text and a tick, styled
// through the dynamic property "customCheck". A press only reports itself;
// the owner decides the new state.
class SearchTypeLabel : public QFrame
{
    Q_OBJECT
public:
    explicit SearchTypeLabel(const QString &text, QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return mChecked; }
    QString text() const { return mText; }
    void setText(const QString &text);
    void updateView();

signals:
    void mousePressedSignal();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString mText;
    QFrame *mPanelFrame;
    QLabel *mTextLabel;
    QLabel *mIconLabel;
    bool mChecked = false;
};
