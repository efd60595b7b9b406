/*
 * A QScintilla editor with the macro lexer, a line-number margin, and case-insensitive completion
 * from the given keywords after one typed character. textOf writes a macro's lines out as text,
 * and applyText parses text back onto those lines. showMacro loads a macro and clears undo,
 * applyTo writes the edited text back, and Control+S asks the owner to apply through
 * applyRequested.
 */
#include "macro/ui/lumacrocodeview.h"

#include "macro/core/lumacro.h"
#include "macro/ui/qscilexermamacro.h"

#include <Qsci/qsciapis.h>

#include <QKeyEvent>
#include <QPair>
#include <QRegularExpression>

LuMacroCodeView::LuMacroCodeView(const QStringList &keywords, QWidget *parent)
    : QsciScintilla(parent), m_lexer(nullptr), m_apis(nullptr)
{
    // UTF-8 so remarks and commands outside ASCII display and round-trip correctly.
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
    m_lexer = new QSciLexerMAMacro(this);
    // The keyword list is a child of the lexer and is destroyed with it.
    m_apis = new QsciAPIs(m_lexer);
    for (const QString &keyword : keywords)
        m_apis->add(keyword);
    // Preparation runs in the background; the destructor cancels it if it has not finished.
    m_apis->prepare();
    setLexer(m_lexer);
    setAutoIndent(false);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, 30);
    setAutoCompletionSource(QsciScintilla::AcsAll);
    setAutoCompletionCaseSensitivity(false);
    setAutoCompletionThreshold(1);
}

// The keyword list is prepared in a thread of QScintilla's; a view closed
// before it finished would otherwise destroy that thread while it runs.
LuMacroCodeView::~LuMacroCodeView()
{
    m_apis->cancelPreparation();
}

QString LuMacroCodeView::textOf(const LuMacro *macro)
{
    QStringList parts;
    if (!macro)
        return QString();
    for (const LuMacroline *line : macro->lines()) {
        QString part;
        // A line with remark "fade" and command "Go 1" gives "//fade\r\nGo 1"; a line without a
        // remark gives only its command.
        if (!line->info().isEmpty())
            part = QStringLiteral("//") + line->info() + QStringLiteral("\r\n");
        parts << part + line->text();
    }
    return parts.join(QStringLiteral("\r\n"));
}

void LuMacroCodeView::applyText(LuMacro *macro, const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    QString command;
    QString remark;
    // Line ends as the editor counts them: CR LF, LF or a lone CR.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString &raw : text.split(lineEnd)) {
        // simplified trims and collapses blanks, so "Go   1" reads as "Go 1", and lines that are
        // blank or only whitespace are skipped.
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("//"))) {
            // Remark lines build up, joined with no separator, until a command arrives: "//a",
            // "//b", "Go" give the pair ("Go", "ab").
            remark += line.mid(2);
        } else {
            const int at = line.indexOf(QLatin1String("//"));
            if (at < 0) {
                command = line;
            } else {
                // A remark after a command on the same line belongs to that command.
                command = line.left(at);
                remark += line.mid(at + 2);
            }
        }
        // A pair is only formed when a command is present, so remark lines after the last command
        // are dropped.
        if (!command.isEmpty()) {
            pairs.append(qMakePair(command, remark));
            command.clear();
            remark.clear();
        }
    }
    for (int i = 0; i < pairs.size(); ++i) {
        // lineAt gives null past the end; from there on, new lines are appended with delay 0.0.
        if (LuMacroline *line = macro->lineAt(i)) {
            line->setText(pairs.at(i).first);
            line->setInfo(pairs.at(i).second);
        } else {
            macro->addLine(pairs.at(i).first, pairs.at(i).second, 0.0, false);
        }
    }
    // Removes from the end until the counts match, so text with no commands removes every line.
    while (macro->lineCount() > pairs.size())
        macro->removeLine(macro->lineAt(macro->lineCount() - 1));
}

// One setText for the whole macro: appending line by line is far slower on
// long macros.
void LuMacroCodeView::showMacro(const LuMacro *macro)
{
    setText(textOf(macro));
    // Loading a macro is not an undoable step: Control+Z cannot undo back to the previous macro's
    // text.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

bool LuMacroCodeView::applyTo(LuMacro *macro) const
{
    if (!macro)
        return false;
    applyText(macro, text());
    return true;
}

void LuMacroCodeView::keyPressEvent(QKeyEvent *event)
{
    // The signal is emitted before the editor handles the key.
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier))
        emit applyRequested();
    QsciScintilla::keyPressEvent(event);
}
