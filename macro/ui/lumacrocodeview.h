#pragma once

#include <Qsci/qsciscintilla.h>

#include <QStringList>

class LuMacro;
class QSciLexerMAMacro;
class QsciAPIs;

// The text face of a macro: one console command per line, remarks as "//"
// lines above their command, highlighted and completed from the keywords.
// The macro's lines stay the data; the text is written from them and laid
// back onto them.
class LuMacroCodeView : public QsciScintilla
{
    Q_OBJECT
public:
    explicit LuMacroCodeView(const QStringList &keywords, QWidget *parent = nullptr);
    ~LuMacroCodeView() override;

    // The text form: "//remark" CR LF before a command with a remark, lines
    // joined by CR LF, no break after the last command.
    static QString textOf(const LuMacro *macro);
    // Lays (command, remark) pairs read from text onto the macro's lines by
    // position: existing lines keep their delay and skip flag, extra pairs
    // are appended as Follow, surplus lines are removed from the end.
    static void applyText(LuMacro *macro, const QString &text);

    void showMacro(const LuMacro *macro);
    // false, changing nothing, when macro is null.
    bool applyTo(LuMacro *macro) const;

    QSciLexerMAMacro *macroLexer() const { return m_lexer; }

signals:
    // Control+S; the key still reaches the editor.
    void applyRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSciLexerMAMacro *m_lexer;
    QsciAPIs *m_apis;
};
