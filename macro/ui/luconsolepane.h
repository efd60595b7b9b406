#pragma once

#include <QString>
#include <QTextCharFormat>

class QTextEdit;

// The console output panes (the telnet tab's and the line editor's). What a
// pane keeps is bounded in paragraphs and in characters, so a console that
// sends without line breaks cannot grow it without end: a line longer than
// kMaxLineCharacters is split into several paragraphs, and past
// kMaxCharacters the oldest text is dropped.
namespace LuConsolePane {

constexpr int kMaxBlocks = 5000;
constexpr int kMaxLineCharacters = 4000;
constexpr int kMaxCharacters = 500000;

// Read-only, fixed-pitch, bounded, hidden.
void setUp(QTextEdit *pane);
// text as a new paragraph (or several), scrolled to the end.
void append(QTextEdit *pane, const QString &text, const QTextCharFormat &format = QTextCharFormat());

} // namespace LuConsolePane
