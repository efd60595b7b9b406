#include "app/shell/appmain.h"
#include "app/shell/decodetool.h"
#include "ui_decodetool.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

// "Language" = "en" at start installs the compiled-in English translation.
class TestEnglish : public QObject
{
    Q_OBJECT
private slots:
    void englishTitleAndTabs()
    {
        lumaretInitResources();
        {
            // Store the language before the state object reads it.
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Velmora", "LumaretAssist");
            settings.setValue("Language", "en");
        }
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        QCOMPARE(DecodeOperator::instance()->language(), 1);

        DecodeTool window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Lumaret Assistant:4.3.0 (Not registered)"));
        QTabWidget *tabs = window.form()->tabWidget;
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, QStringList({"Transcode", "Test picture", "Grid Test", "LED Screen calculate", "Window Calculate",
                                      "Projector fusion", "EDID guide", "Safety protection", "功率电源线计算",
                                      "Marco Editing", "媒资管理", "About/login"}));
        QCOMPARE(window.form()->groupBox->title(), QStringLiteral("Learning EDID"));
        QVERIFY(window.form()->label_2->text().contains("TX end (Sender) of the DVI fiber extender"));
    }

    void chineseStaysWithoutEnglishSetting()
    {
        DecodeOperator::instance()->settings->setValue("Language", "EN");
        DecodeOperator::resetInstanceForTest();
        QTranslator translator;
        QVERIFY(!installTranslation(translator));
    }
};

QTEST_MAIN(TestEnglish)
#include "tst_english.moc"
