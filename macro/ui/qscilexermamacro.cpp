/*
 * Custom QScintilla lexer for macro text with two styles. Lines beginning with "//" get Comment,
 * drawn green, and all other text gets Default, with no case sensitivity. styleText reads the
 * requested byte range from the editor and styles it line by line.
 */
#include "macro/ui/qscilexermamacro.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QColor>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcLexer, "lumaret.macro.lexer", QtWarningMsg)
}

QSciLexerMAMacro::QSciLexerMAMacro(QObject *parent)
    : QsciLexerCustom(parent)
{
}

const char *QSciLexerMAMacro::language() const
{
    return "MA Macro";
}

const char *QSciLexerMAMacro::lexer() const
{
    return nullptr;
}

QString QSciLexerMAMacro::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Comment:
        return QStringLiteral("Comment");
    default:
        return QString();
    }
}

QColor QSciLexerMAMacro::defaultColor(int style) const
{
    return style == Comment ? QColor(0x00, 0x80, 0x00) : QsciLexerCustom::defaultColor(style);
}

bool QSciLexerMAMacro::caseSensitive() const
{
    return false;
}

void QSciLexerMAMacro::styleText(int start, int end)
{
    QsciScintilla *sci = editor();
    if (!sci || end <= start)
        return;
    // One extra byte holds the terminating nul that SCI_GETTEXTRANGE writes; it is cut off so the
    // array holds exactly end - start bytes.
    QByteArray bytes(end - start + 1, '\0');
    sci->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, long(start), long(end), bytes.data());
    bytes.truncate(end - start);
    qCDebug(lcLexer) << "styleText" << start << end;

    // Styled on the raw bytes: decoding and re-encoding would change the
    // length of any invalid sequence and shift every later style.
    startStyling(start);
    int pos = 0;
    while (pos < bytes.size()) {
        int newline = bytes.indexOf('\n', pos);
        const int lineEnd = newline < 0 ? bytes.size() : newline;
        const int length = lineEnd - pos;
        // The marker must be the line's first two bytes, so "  //x" with leading spaces is
        // Default. The '\r' of a CRLF ending stays in the line and takes its style.
        const bool remark = length >= 2 && bytes.at(pos) == '/' && bytes.at(pos + 1) == '/';
        qCDebug(lcLexer) << "line" << start + pos << length << (remark ? "comment" : "default");
        if (length > 0)
            setStyling(length, remark ? Comment : Default);
        if (newline < 0)
            break;
        // Each '\n' is styled Default on its own. For "//a\nb" the runs are 3 Comment, 1 Default
        // and 1 Default, which add up to the 5 bytes of the range.
        setStyling(1, Default);
        pos = newline + 1;
    }
}
