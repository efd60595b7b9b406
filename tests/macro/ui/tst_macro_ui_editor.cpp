// Macro text editing offscreen: the remark highlighting of the code view and
// the completing command editor over the console keywords.
#include "macro/core/lumacromanager.h"
#include "macro/ui/lucompletertextedit.h"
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
    QsciScintilla sci;
    sci.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    QSciLexerMAMacro lexer;
    sci.setLexer(&lexer);
    sci.setText(text);
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    sci.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    QString out;
    for (long i = 0; i < length; ++i)
        out += QString::number(sci.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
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
        QTest::newRow("remark in UTF-8 bytes")
            << QStringLiteral("a\n//中文\n  //c\nX") << QStringLiteral("001111111100000000");
        QTest::newRow("trailing newline") << QStringLiteral("//x\n") << QStringLiteral("1110");
        QTest::newRow("single slash") << QStringLiteral("/x\n//") << QStringLiteral("00011");
        QTest::newRow("empty") << QString() << QString();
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
        QVERIFY(lexer.lexer() == nullptr);
        QCOMPARE(lexer.description(0), QStringLiteral("Default"));
        QCOMPARE(lexer.description(1), QStringLiteral("Comment"));
        QVERIFY(lexer.description(2).isEmpty());
        QVERIFY(!lexer.caseSensitive());
    }

    void completerOffersKeywords()
    {
        LuMacroManager manager;
        LuCompleterTextEdit edit;
        edit.setKeywords(manager.keywords().keys());
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));

        QTest::keyClicks(&edit, QStringLiteral("sto"));
        QCompleter *completer = edit.completer();
        QCOMPARE(completer->completionPrefix(), QStringLiteral("sto"));
        QVERIFY(completer->popup()->isVisible());
        QStringList offered;
        for (int i = 0; i < completer->completionCount(); ++i) {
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
        QTest::keyClick(&edit, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(completer->popup()->isVisible());
        QCOMPARE(completer->completionCount(), manager.keywords().size());
        QCOMPARE(edit.toPlainText(), before + QLatin1Char(' '));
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
        QCOMPARE(edit.toPlainText(), QStringLiteral("Go Executor 1 Off Executor 2 Clear "));
    }
};

QTEST_MAIN(TstMacroUiEditor)
#include "tst_macro_ui_editor.moc"
