#pragma once

#include <Qsci/qscilexercustom.h>

// Highlighting for console macro text: a line starting with "//" is a remark
// (style Comment), everything else is Default.
class QSciLexerMAMacro : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum Style { Default = 0, Comment = 1 };

    explicit QSciLexerMAMacro(QObject *parent = nullptr);

    const char *language() const override;
    // Stays null: a name would make QScintilla look for a built-in lexer of
    // that name, and styleText would never be asked.
    const char *lexer() const override;
    QString description(int style) const override;
    bool caseSensitive() const override;
    // Remarks in green so they stand apart from the commands.
    QColor defaultColor(int style) const override;
    // Scintilla asks from a line start; offsets and lengths are in bytes of
    // the UTF-8 document.
    void styleText(int start, int end) override;
};
