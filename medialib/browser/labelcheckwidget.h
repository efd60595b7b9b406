#pragma once

#include "medialib/store/ilabel.h"

#include <QFrame>

class QLabel;

// One checkable row of the label selector, styled through the dynamic
// property "customCheck". A press only reports itself; the selector decides
// what it means and the store's announcement sets the new state.
class LabelCheckWidget : public QFrame
{
    Q_OBJECT
public:
    explicit LabelCheckWidget(QWidget *parent = nullptr);

    void setLabel(ILabelPtr label);
    ILabelPtr label() const { return mLabel; }
    bool isChecked() const { return mChecked; }
    void setChecked(bool checked);
    void updateView();

    QString text() const;

signals:
    void mousePressedSignal();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFrame *mPanelFrame;
    QLabel *mIconLabel;
    QLabel *mTextLabel;
    ILabelPtr mLabel;
    bool mChecked = false;
};
