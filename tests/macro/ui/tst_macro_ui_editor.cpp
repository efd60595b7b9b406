// Macro text editing offscreen: the remark highlighting of the code view and
// the completing command editor over the console keywords.
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacro.h"
#include "macro/ui/lucompletertextedit.h"
#include "macro/ui/lumacrocodeview.h"
#include "macro/ui/qscilexermamacro.h"
#include "src/lumaretresources.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QtTest>

namespace {

// The style of every byte of the document, as digits.
QString stylesOf(const QString &text)
{
    // A throwaway editor with the macro lexer attached yields the lexer's styles without any view
    // on screen; each style number is appended as one digit per byte.
    QsciScintilla sci;
    // With the UTF-8 code page each CJK character takes three bytes, and so gives three digits in
    // the result.
    sci.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    QSciLexerMAMacro lexer;
    sci.setLexer(&lexer);
    sci.setText(text);
    // SCI_GETLENGTH counts bytes, not characters, which matches the per-byte loop below.
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Styling is forced over the whole text (end -1), since nothing is drawn here to trigger it.
    sci.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    QString out;
    for (long i = 0; i < length; ++i)
        out += QString::number(sci.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
    // The lexer is declared after sci and so is destroyed before it; detaching it first leaves sci
    // holding no pointer to a destroyed lexer.
    sci.setLexer(nullptr);
    return out;
}

} // namespace

class TstMacroUiEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { lumaretInitResources(); }

    void lexerStylesRemarkLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("styles");
        // Only a line that starts with // is a remark, and its line break takes style 0. 'a' and
        // '\n' give 00, and '//中文' gives 2+6 ones. The break, the indented '  //c', its break and
        // 'X' then give eight zeros.
        QTest::newRow("remark in UTF-8 bytes")
            << QStringLiteral("a\n//中文\n  //c\nX") << QStringLiteral("001111111100000000");
        QTest::newRow("trailing newline") << QStringLiteral("//x\n") << QStringLiteral("1110");
        // A lone slash starts no remark, but a final '//' with no break after it is still styled
        // as one.
        QTest::newRow("single slash") << QStringLiteral("/x\n//") << QStringLiteral("00011");
        QTest::newRow("empty") << QString() << QString();
        // In a CRLF break the \r keeps the remark style and only the \n returns to 0, so '//a\r'
        // gives four ones.
        QTest::newRow("CRLF remark") << QStringLiteral("//a\r\nGo") << QStringLiteral("1111000");
    }

    void lexerStylesRemarkLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, styles);
        QCOMPARE(stylesOf(text), styles);
    }

    void lexerNames()
    {
        QSciLexerMAMacro lexer;
        QCOMPARE(QByteArray(lexer.language()), QByteArray("MA Macro"));
        // No built-in Scintilla lexer is named, so the styles above come from the class's own
        // styling code.
        QVERIFY(lexer.lexer() == nullptr);
        QCOMPARE(lexer.description(0), QStringLiteral("Default"));
        QCOMPARE(lexer.description(1), QStringLiteral("Comment"));
        // Only styles 0 and 1 have names; any higher number reads as empty.
        QVERIFY(lexer.description(2).isEmpty());
        QVERIFY(!lexer.caseSensitive());
    }

    void codeTextForm()
    {
        LuMacroManager manager;
        LuMacro *macro = manager.addMacro();
        // A macro with no lines gives an empty text.
        QCOMPARE(LuMacroCodeView::textOf(macro), QString());
        macro->addLine(QStringLiteral("Go+ Executor 1"), QStringLiteral("start"), 2.5, true);
        macro->addLine(QStringLiteral("Off Executor 1"), QString(), -1.0, false);
        // The info becomes a // line above its command, and lines join with CRLF with none at the
        // end. An empty info adds no line, and neither the delay nor the skip flag appears in the
        // text.
        QCOMPARE(LuMacroCodeView::textOf(macro),
                 QStringLiteral("//start\r\nGo+ Executor 1\r\nOff Executor 1"));
    }

    // Each row: lines before (text|info|delay|skip, ";" between lines), the
    // code text, lines after.
    void codeApply_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("after");
        QTest::newRow("round trip keeps delay and skip")
            << "X|a|2.5|1;Y||-1|0" << "//a\r\nX\r\nY" << "X|a|2.5|1;Y||-1|0";
        QTest::newRow("remarks join, blanks fold")
            << "" << "//one\r\n//two\r\nGo  Executor   3" << "Go Executor 3|onetwo|0|0";
        QTest::newRow("trailing blank before remark stays")
            << "" << "Go Executor 1 // fade" << "Go Executor 1 | fade|0|0";
        QTest::newRow("empty first command shifts lines")
            << "A||1|1;B||2|0" << "\r\n   \r\nB" << "B||1|1";
        QTest::newRow("empty text removes all") << "A||1|1;B||2|0" << "" << "";
        QTest::newRow("extra lines are Follow, not skipped")
            << "A||5|1" << "A\nB\rC" << "A||5|1;B||0|0;C||0|0";
        QTest::newRow("remark after last command dropped") << "" << "X\n//tail" << "X||0|0";
    }

    void codeApply()
    {
        QFETCH(QString, before);
        QFETCH(QString, code);
        QFETCH(QString, after);
        LuMacroManager manager;
        LuMacro *macro = manager.addMacro();
        for (const QString &line : before.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('|'));
            // Only the field '1' marks a line as skipped; the delay field is read as a double.
            macro->addLine(f.at(0), f.at(1), f.at(2).toDouble(), f.at(3) == QLatin1String("1"));
        }
        LuMacroCodeView::applyText(macro, code);
        QStringList got;
        for (const LuMacroline *line : macro->lines())
            got << QStringLiteral("%1|%2|%3|%4").arg(line->text(), line->info()).arg(line->delay()).arg(line->isDisabled() ? 1 : 0);
        QCOMPARE(got.join(QLatin1Char(';')), after);
    }

    void codeViewShowsAndAppliesOnCtrlS()
    {
        LuMacroManager manager;
        LuMacro *macro = manager.addMacro();
        macro->addLine(QStringLiteral("Go"), QStringLiteral("中文"), 1.0, false);
        LuMacroCodeView view(manager.keywords().keys());
        QVERIFY(view.macroLexer());
        // With no macro there is nothing to apply to, and applyTo returns false.
        QVERIFY(!view.applyTo(nullptr));
        view.showMacro(macro);
        QCOMPARE(view.text(), QStringLiteral("//中文\r\nGo"));
        // Showing a macro leaves no undo step behind.
        QVERIFY(!view.isUndoAvailable());
        // Ctrl+S only emits applyRequested; the test connects it to applyTo itself.
        connect(&view, &LuMacroCodeView::applyRequested, &view, [&] { view.applyTo(macro); });
        view.setText(QStringLiteral("Store Cue 1\r\nGo"));
        QTest::keyClick(view.viewport(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(macro->lineCount(), 2);
        QCOMPARE(macro->lineAt(0)->text(), QStringLiteral("Store Cue 1"));
        // The new first line keeps the delay of the old line at position 0.
        QCOMPARE(macro->lineAt(0)->delay(), 1.0);
        QCOMPARE(macro->lineAt(1)->text(), QStringLiteral("Go"));
    }

    void completerOffersKeywords()
    {
        LuMacroManager manager;
        LuCompleterTextEdit edit;
        edit.setKeywords(manager.keywords().keys());
        edit.show();
        // The edit must be the active, focused window for the key clicks to reach it and for the
        // popup to show.
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));

        QTest::keyClicks(&edit, QStringLiteral("sto"));
        QCompleter *completer = edit.completer();
        // Lowercase 'sto' still matches 'Store', so matching ignores case.
        QCOMPARE(completer->completionPrefix(), QStringLiteral("sto"));
        QVERIFY(completer->popup()->isVisible());
        QStringList offered;
        for (int i = 0; i < completer->completionCount(); ++i) {
            // Stepping the current row reads each entry the filtered list offers.
            completer->setCurrentRow(i);
            offered << completer->currentCompletion();
        }
        QVERIFY(offered.contains(QStringLiteral("Store")));
        // Choosing the entry replaces the typed prefix in the entry's case.
        emit completer->activated(QStringLiteral("Store"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("Store"));

        // An end-of-word character hides the list.
        QTest::keyClicks(&edit, QStringLiteral(" go"));
        QVERIFY(completer->popup()->isVisible());
        QTest::keyClick(&edit, Qt::Key_Comma);
        QVERIFY(!completer->popup()->isVisible());

        // Return is left to the parent and inserts nothing.
        const QString before = edit.toPlainText();
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter);
        QCOMPARE(edit.toPlainText(), before);

        // Ctrl+E after a blank offers every keyword.
        QTest::keyClick(&edit, Qt::Key_Space);
        QVERIFY(!completer->popup()->isVisible());
        // With an empty prefix after the blank, Ctrl+E opens the full list and inserts no
        // character, as the check below shows.
        QTest::keyClick(&edit, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(completer->popup()->isVisible());
        // The count equals the size of the keyword map, so no keyword is filtered out.
        QCOMPARE(completer->completionCount(), manager.keywords().size());
        QCOMPARE(edit.toPlainText(), before + QLatin1Char(' '));
        // Escape is sent to the popup itself, which closes it.
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
        QVERIFY(!completer->popup()->isVisible());

        // Alt with a letter hides it too.
        QTest::keyClicks(&edit, QStringLiteral("cl"));
        QVERIFY(completer->popup()->isVisible());
        QTest::keyClick(&edit, Qt::Key_X, Qt::AltModifier);
        QVERIFY(!completer->popup()->isVisible());
    }

    void pastedLineBreaksBecomeBlanks()
    {
        LuCompleterTextEdit edit;
        QGuiApplication::clipboard()->setText(QStringLiteral("Go Executor 1\r\nOff Executor 2\nClear\r"));
        edit.paste();
        // Each CRLF, lone LF and lone CR becomes one blank, including the trailing CR.
        QCOMPARE(edit.toPlainText(), QStringLiteral("Go Executor 1 Off Executor 2 Clear "));
    }
};

QTEST_MAIN(TstMacroUiEditor)
#include "tst_macro_ui_editor.moc"
