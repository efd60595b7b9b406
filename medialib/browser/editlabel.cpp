/*
 * Edits a label's text in place. StartEdit lays a line edit over the label. The label filters that
 * edit's events and ends the edit on focus loss or Return/Enter. finishEdit then sets the text and
 * emits customTextChanged only when it changed. The mouse overrides choose, by mEditTrigger,
 * whether a double click or a click release starts the edit.
 */
#include "medialib/browser/editlabel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

EditLabel::EditLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

EditLabel::EditLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}

void EditLabel::StartEdit()
{
    // The line edit is made once per edit. Calling StartEdit again while editing only shows,
    // raises and refocuses it.
    if (!mLineEdit) {
        mLineEdit = new QLineEdit(this);
        mLineEdit->setObjectName(mLineEditObjectName);
        mLineEdit->setFocus(Qt::OtherFocusReason);
        mLineEdit->setFocusPolicy(Qt::ClickFocus);
        // The edit covers the label's size at this moment; a later resize of the label does not
        // move it.
        mLineEdit->setGeometry(0, 0, width(), height());
        // Input is capped at mMaxLength, 24 by default.
        mLineEdit->setMaxLength(mMaxLength);
        mLineEdit->setText(text());
        mLineEdit->installEventFilter(this);
    }
    mLineEdit->show();
    mLineEdit->raise();
    mLineEdit->setFocus(Qt::OtherFocusReason);
}

bool EditLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (mLineEdit && watched == mLineEdit) {
        bool end = event->type() == QEvent::FocusOut;
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // On a key release only Return or Enter ends the edit; any other key sets end back to
            // false.
            end = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (end) {
            QLineEdit *edit = mLineEdit;
            // Forgotten first: finishing can move the focus, which would
            // bring a second focus-out for the same edit.
            mLineEdit = nullptr;
            edit->removeEventFilter(this);
            finishEdit(edit->text());
            edit->hide();
            // deleteLater rather than delete: the edit is the object whose event is being filtered
            // right now.
            edit->deleteLater();
        }
    }
    // The event is never swallowed, so the line edit still gets its own focus-out and key
    // handling.
    return QLabel::eventFilter(watched, event);
}

void EditLabel::finishEdit(const QString &text)
{
    // An unchanged text emits nothing, so listeners see only real changes.
    if (text == this->text())
        return;
    setText(text);
    emit customTextChanged(text);
}

void EditLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // With any trigger other than 1, the double click goes to QLabel as usual.
    if (mEditTrigger == 1) {
        StartEdit();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

void EditLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (mEditTrigger == 0) {
        StartEdit();
        return;
    }
    QLabel::mouseReleaseEvent(event);
    // Left unaccepted so the click reaches the widgets beneath (the tree
    // selects the item).
    event->ignore();
}
