/*
 * Pairs a plain-text, non-wrapping QTextEdit with a case-insensitive popup QCompleter whose
 * string-list model setKeywords fills. Each key press first reaches the editor, and then
 * keyPressEvent reads the word under the cursor as the completion prefix and shows or hides the
 * popup. Choosing an entry calls insertCompletion, which swaps the typed prefix for the whole
 * keyword. focusInEvent binds the completer to this editor again, and pasted text is flattened
 * onto one line.
 */
#include "macro/ui/lucompletertextedit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextCursor>

LuCompleterTextEdit::LuCompleterTextEdit(QWidget *parent)
    : QTextEdit(parent), m_completer(new QCompleter(this))
{
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    m_completer->setModel(new QStringListModel(m_completer));
    m_completer->setWidget(this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // QOverload picks the QString form of the overloaded activated signal.
    connect(m_completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &LuCompleterTextEdit::insertCompletion);
}

void LuCompleterTextEdit::setKeywords(const QStringList &keywords)
{
    static_cast<QStringListModel *>(m_completer->model())->setStringList(keywords);
}

const QString &LuCompleterTextEdit::endOfWord()
{
    static const QString chars = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?,./;'[]\\-=");
    return chars;
}

void LuCompleterTextEdit::insertCompletion(const QString &completion)
{
    // Only acts while the completer is bound to this editor.
    if (m_completer->widget() != this)
        return;
    QTextCursor cursor = textCursor();
    const int typed = m_completer->completionPrefix().size();
    // Selects the typed prefix leftwards and overwrites it: with prefix "go" and completion
    // "GOTO", both letters are selected and replaced, so the keyword's own case is kept.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typed);
    cursor.insertText(completion);
    setTextCursor(cursor);
}

QString LuCompleterTextEdit::textUnderCursor() const
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor.selectedText();
}

void LuCompleterTextEdit::focusInEvent(QFocusEvent *event)
{
    m_completer->setWidget(this);
    QTextEdit::focusInEvent(event);
}

void LuCompleterTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    // CR LF counts as one break, so a pasted "A\r\nB" becomes "A B" and not "A  B".
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n]"));
    textCursor().insertText(source->text().replace(breaks, QStringLiteral(" ")));
}

void LuCompleterTextEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_completer->popup()->isVisible()
        && (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        // Left unhandled here so the popup can act on these keys.
        event->ignore();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    // Control+E asks for the list without typing anything: it is kept from QTextEdit and passes
    // the hide checks below.
    const bool shortcut = (event->modifiers() & Qt::ControlModifier) && key == Qt::Key_E;
    if (!shortcut)
        QTextEdit::keyPressEvent(event);

    const bool ctrlOrShift = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // A bare Control or Shift press has no text and leaves the popup as it is.
    if (ctrlOrShift && event->text().isEmpty() && !shortcut)
        return;
    const bool otherModifier = event->modifiers() != Qt::NoModifier && !ctrlOrShift;
    const QString prefix = textUnderCursor();
    // Alt or another modifier, a key with no text, no word under the cursor, or a typed
    // word-ending character such as "." closes the list.
    if (!shortcut
        && (otherModifier || event->text().isEmpty() || prefix.isEmpty()
            || endOfWord().contains(event->text().right(1)))) {
        m_completer->popup()->hide();
        return;
    }
    // The highlight goes back to the first match only when the prefix has changed.
    if (prefix != m_completer->completionPrefix()) {
        m_completer->setCompletionPrefix(prefix);
        m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    }
    // The popup opens at the cursor, wide enough for the longest match plus its scroll bar.
    QRect rect = cursorRect();
    rect.setWidth(m_completer->popup()->sizeHintForColumn(0)
                  + m_completer->popup()->verticalScrollBar()->sizeHint().width());
    m_completer->complete(rect);
}
