// Every text of every page of the main window can be read whole at 1280 x 768,
// in Chinese and in English, signed in and not: no label, button, list item,
// tab title or placeholder is wider than its widget, and every tab is
// reachable without scrolling. Also the account dialogs the pages open.

#include "account/ui/lugetbackpassworddlg.h"
#include "account/ui/lulogindlg.h"
#include "account/ui/luregisterdlg.h"
#include "account/ui/luresetpassworddlg.h"
#include "app/shell/decodetool.h"
#include "mainwindowfixture.h"
#include "tests/support/textfit.h"
#include "ui_decodetool.h"

#include <QTabWidget>
#include <QtTest>

#include <memory>

class TestPageTexts : public QObject
{
    Q_OBJECT
private slots:
    void mainWindowPages_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("cn") << false << false;
        QTest::newRow("cn signed in") << false << true;
        QTest::newRow("en") << true << false;
        QTest::newRow("en signed in") << true << true;
    }

    void mainWindowPages()
    {
        QFETCH(bool, english);
        QFETCH(bool, signedIn);
        ProgramLook look(english, signedIn);
        DecodeTool window;
        window.resize(1280, 768);
        QTest::qWait(50);

        QTabWidget *tabs = window.form()->tabWidget;
        QCOMPARE(tabs->count(), 12);
        // Tabs only reached through scroll arrows are reported as cut too.
        // The macro page's sharing tab is a web page: nothing of ours to measure.
        const QStringList cuts = cutTextsOnEveryTab(&window, {QStringLiteral("LuMacroShare")});
        QVERIFY2(cuts.isEmpty(), qPrintable(QStringLiteral("\n") + cuts.join(QLatin1Char('\n'))));
    }

    void accountDialogs_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("cn") << false;
        QTest::newRow("en") << true;
    }

    void accountDialogs()
    {
        QFETCH(bool, english);
        ProgramLook look(english, false);
        std::unique_ptr<QDialog> dialogs[] = {
            std::make_unique<LuLoginDlg>(),
            std::make_unique<LuRegisterDlg>(),
            std::make_unique<LuGetbackPasswordDlg>(),
            std::make_unique<LuResetPasswordDlg>(QStringLiteral("13800000000")),
        };
        QStringList cuts;
        for (const auto &dialog : dialogs) {
            dialog->show();
            QTest::qWait(20);
            for (const QString &cut : cutTexts(dialog.get()))
                cuts << QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char(' ') + cut;
            dialog->hide();
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(QStringLiteral("\n") + cuts.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
