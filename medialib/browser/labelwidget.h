#pragma once

#include "medialib/store/ilabel.h"

#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

// A label chip: the label's name with a small delete button. The chip only
// reports the button; the page that made it removes the label.
class LabelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LabelWidget(QWidget *parent = nullptr);

    void setLabel(ILabelPtr label);
    ILabelPtr label() const { return mLabel; }

    QLabel *textLabel() const { return mTextLabel; }
    QToolButton *delButton() const { return mDelButton; }

signals:
    void delButtonClicked();

public slots:
    void onDelButtonClicked();

private:
    QLabel *mTextLabel;
    QToolButton *mDelButton;
    ILabelPtr mLabel;
    QFrame *mBackgroundFrame;
};
