/*
 * Checks the start-up language switch: the stored language decides whether the program's English
 * translation and Qt's own translation are installed, and the window's title, tabs, messages and
 * sizes follow. Each test writes the setting, then calls DecodeOperator::resetInstanceForTest so
 * the state object reads it anew, then installs translators that must outlive the widgets built
 * after them. The translators are locals, so a QTranslator being destroyed removes it from the
 * application when each test function returns.
 */
#include "app/shell/appmain.h"
#include "app/shell/decodetool.h"
#include "ui_decodetool.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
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
            // Written in its own block so this QSettings object is destroyed, and its value
            // synced, before instance() first reads the setting.
            settings.setValue("Language", "en");
        }
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        // language() gives 1 for "en"; the other tests expect 0 for "cn".
        QCOMPARE(DecodeOperator::instance()->language(), 1);

        DecodeTool window;
        // The title is compared whole, version included, so a version change must be made here
        // too.
        QCOMPARE(window.windowTitle(), QStringLiteral("Lumaret Assistant:4.3.0 (Not registered)"));
        QTabWidget *tabs = window.form()->tabWidget;
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        // Two tabs are expected with their Chinese titles even in English, so a new translation
        // for either changes this list.
        QCOMPARE(titles, QStringList({"Transcode", "Test picture", "Grid Test", "LED Screen calculate", "Window Calculate",
                                      "Projector fusion", "EDID guide", "Safety protection", "功率电源线计算",
                                      "Marco Editing", "媒资管理", "About/login"}));
        QCOMPARE(window.form()->groupBox->title(), QStringLiteral("Learning EDID"));
        QVERIFY(window.form()->label_2->text().contains("TX end (Sender) of the DVI fiber extender"));
        // The network test page's own messages.
        QCOMPARE(QCoreApplication::translate("DecodePingIPWidget", "请输入完整的IP地址"),
                 QStringLiteral("Please enter a complete IP address"));
        // The context names must match the classes' translation contexts; %1 is kept in the
        // translated text for the caller to fill.
        QCOMPARE(QCoreApplication::translate("myThread", "请求超时 (icmp_seq=%1)。"),
                 QStringLiteral("Request timed out (icmp_seq=%1)."));
    }

    // Qt's own texts (standard buttons, dialogs) follow the interface
    // language after start-up's translation set-up.
    void qtOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("open");
        QTest::newRow("cn") << "cn" << QStringLiteral("取消") << QStringLiteral("打开");
        // With no setting at all the Chinese texts are expected, the same as with "cn".
        QTest::newRow("no setting") << QString() << QStringLiteral("取消") << QStringLiteral("打开");
        QTest::newRow("en") << "en" << QStringLiteral("Cancel") << QStringLiteral("Open");
    }

    void qtOwnTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        QFETCH(QString, open);
        const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        // Qt's Chinese texts come from the Qt installation's translation folder, not from the
        // program, so the Chinese rows cannot pass without that file.
        if (!QFile::exists(folder + "/qtbase_zh_CN.qm"))
            QSKIP("Qt's Chinese translation is not installed (Debian package qttranslations5-l10n)");

        lumaretInitResources();
        QSettings *settings = DecodeOperator::instance()->settings;
        // An empty language removes the key instead of storing an empty string, so this row tests
        // the default.
        if (language.isEmpty())
            settings->remove("Language");
        else
            settings->setValue("Language", language);
        DecodeOperator::resetInstanceForTest();

        QTranslator own;
        QTranslator qt;
        setUpTranslations(own, qt);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), open);
        // A real button box, so the translation is seen to reach standard widgets and not only
        // translate().
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), cancel);
        // The program's own English translation is there exactly in English.
        QCOMPARE(QCoreApplication::translate("DecodeToolClass", "EDID指南"),
                 language == "en" ? QStringLiteral("EDID guide") : QStringLiteral("EDID指南"));
    }

    // The whole window, every page, fits a 1280 x 768 screen in both
    // languages: nothing may be pushed off a small display.
    void windowFitsSmallScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cn") << "cn";
        QTest::newRow("en") << "en";
    }

    void windowFitsSmallScreen()
    {
        QFETCH(QString, language);
        lumaretInitResources();
        DecodeOperator::instance()->settings->setValue("Language", language);
        DecodeOperator::resetInstanceForTest();
        QTranslator own;
        QTranslator qt;
        setUpTranslations(own, qt);
        QCOMPARE(DecodeOperator::instance()->language(), language == "en" ? 1 : 0);

        DecodeTool window;
        const QSize screen(1280, 768);
        QTabWidget *tabs = window.form()->tabWidget;
        QStringList tooBig;
        for (int i = 0; i < tabs->count(); ++i) {
            // Each page's minimum size hint is measured on its own, so a page behind another tab
            // still counts.
            const QSize page = tabs->widget(i)->minimumSizeHint();
            if (page.width() > screen.width() || page.height() > screen.height())
                tooBig << QStringLiteral("%1 %2x%3").arg(tabs->tabText(i)).arg(page.width()).arg(page.height());
        }
        // The least size the window can take is the larger of its size hint and any explicit
        // minimum size.
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2; pages: %3").arg(least.width()).arg(least.height())
                                .arg(tooBig.join(", "))));
        QVERIFY2(tooBig.isEmpty(), qPrintable(tooBig.join(", ")));
        // The start size is 1280 x 768 clipped to the free screen area, never below the least
        // size: on an 800 x 600 screen with a 900 x 500 hint it is 900 x 600.
        QCOMPARE(window.size(),
                 screen.boundedTo(window.screen()->availableGeometry().size()).expandedTo(window.minimumSizeHint()));
    }

    void chineseStaysWithoutEnglishSetting()
    {
        // Upper-case "EN" is not taken as English: installTranslation must install nothing.
        DecodeOperator::instance()->settings->setValue("Language", "EN");
        DecodeOperator::resetInstanceForTest();
        QTranslator translator;
        QVERIFY(!installTranslation(translator));
    }
};

QTEST_MAIN(TestEnglish)
#include "tst_english.moc"
