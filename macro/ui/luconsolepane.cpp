/*
 * Bounds a read-only console pane in three ways. setUp caps its paragraph count. append splits
 * each incoming line into paragraphs of at most kMaxLineCharacters, trims the oldest text past
 * kMaxCharacters, and scrolls to the end.
 */
#include "macro/ui/luconsolepane.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace LuConsolePane {

void setUp(QTextEdit *pane)
{
    pane->setReadOnly(true);
    pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pane->document()->setMaximumBlockCount(kMaxBlocks);
    pane->hide();
}

void append(QTextEdit *pane, const QString &text, const QTextCharFormat &format)
{
    QTextDocument *document = pane->document();
    // More than the pane keeps: only the newest part is worth laying out.
    const QString kept = text.size() > kMaxCharacters ? text.right(kMaxCharacters) : text;
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // An empty document's first paragraph is filled in place, so the pane does not start with a
    // blank line.
    bool newBlock = !document->isEmpty();
    for (const QString &line : kept.split(QLatin1Char('\n'))) {
        int from = 0;
        // A do-while loop, so an empty line still yields one empty paragraph; a 9000-character
        // line yields paragraphs of 4000, 4000 and 1000.
        do {
            if (newBlock)
                cursor.insertBlock();
            newBlock = true;
            cursor.insertText(line.mid(from, kMaxLineCharacters), format);
            from += kMaxLineCharacters;
        } while (from < line.size());
    }
    cursor.endEditBlock();
    // characterCount counts the document's closing paragraph separator too.
    const int excess = document->characterCount() - 1 - kMaxCharacters;
    if (excess > 0) {
        QTextCursor oldest(document);
        oldest.setPosition(excess, QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
    }
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
}

} // namespace LuConsolePane
