// Shows the macro page signed in with a token, with a few macros, and saves a
// picture of the window (run under xvfb-run for the real look).
//   macro-page-shot zh|en cards|table|code|info|share|telnet out.png [seconds] [width]
// "cards" and "table" show the editor tab in table mode, "code" in code mode;
// the window stays up for the given seconds (default 2) before the picture.
#include "app/state/decodeoperator.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/lumacrocmdlinewidget.h"
#include "macro/ui/lumacroinfowidget.h"
#include "macro/ui/lumacrowidget.h"
#include "macro/ui/luswitchbutton.h"
#include "src/lumaretresources.h"
#include "tests/support/textfit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    const QStringList args = app.arguments();
    // The language, view and output path are required; seconds and width are optional.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: macro-page-shot zh|en cards|table|code|info|share|telnet out.png [seconds]\n");
        return 2;
    }
    // Any value but "en" gives the Chinese view, which loads no translator.
    const bool english = args.at(1) == QLatin1String("en");
    const QString view = args.at(2);
    const QString out = args.at(3);
    QTranslator translator;
    // If the translation cannot be loaded, the English view goes on with untranslated texts and
    // reports nothing.
    if (english && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        QCoreApplication::installTranslator(&translator);
    QString sheet;
    const QDir folder(QStringLiteral(":/src/qss"));
    // Every .qss in the resource folder is appended to one sheet, in the order entryList returns
    // them.
    for (const QString &name : folder.entryList({QStringLiteral("*.qss")})) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            sheet += QString::fromUtf8(file.readAll());
    }
    app.setStyleSheet(sheet);
    LuTelnetManager::instance()->init();

    LuMacroWidget page;
    // The page shows its tabs only with a token, so both the login flag and a token are set.
    DecodeOperator::instance()->setLoginState(true);
    DecodeOperator::instance()->setUserIdAndToken(QStringLiteral("demo"), QStringLiteral("token"));
    LuMacroManager *manager = page.manager();
    // Empty names sit between given ones, so the shot shows the manager's default names next to
    // mixed Chinese and Latin names.
    const QStringList names = {QStringLiteral("开场"), QString(), QStringLiteral("Fade Out"), QString(),
                               QStringLiteral("灯光秀 第二幕"), QString(), QStringLiteral("谢幕")};
    for (const QString &name : names) {
        LuMacro *macro = manager->addMacro(name, true, true);
        macro->addLine(QStringLiteral("Go Executor 1"), QStringLiteral("开始"), 0.0, false);
    }
    // Index 4 is the fifth name in the list; it gets extra lines with varied delays and remarks so
    // the editor has content to show.
    LuMacro *shown = manager->macros().at(4);
    shown->setTiming(false);
    shown->addLine(QStringLiteral("Fader 1 At 80"), QStringLiteral("主推子到八成"), 2.5, false);
    shown->addLine(QStringLiteral("Store Cue 3 /merge"), QString(), -1.0, false);
    shown->addLine(QStringLiteral("Label Group 2 \"舞台左侧\""), QStringLiteral("编组命名"), 0.0, true);
    shown->addLine(QStringLiteral("Off Executor 1 Thru 10"), QStringLiteral("全部关闭"), 10.0, false);
    // Two macros are checked so that check states appear in the picture.
    manager->checkMacro(manager->macros().at(0));
    manager->checkMacro(shown);
    manager->setActiveMacro(shown);

    // cards, table and code all stay on the editor tab; only info, share and telnet switch it.
    int tab = LuMacroWidget::EditorTab;
    if (view == QLatin1String("info"))
        tab = LuMacroWidget::InfoTab;
    else if (view == QLatin1String("share"))
        tab = LuMacroWidget::ShareTab;
    else if (view == QLatin1String("telnet"))
        tab = LuMacroWidget::TelnetTab;
    page.tabs()->setCurrentIndex(tab);
    if (view == QLatin1String("info"))
        page.cmdlineWidget()->searchEdit()->setText(QStringLiteral("clear"));
    // Selects the second row of the info table to show the selection style.
    if (view == QLatin1String("table"))
        page.infoWidget()->table()->topLevelItem(1)->setSelected(true);
    if (view == QLatin1String("code"))
        page.infoWidget()->switchButton()->setCurrentIndex(1);
    // The width defaults to 1200, and the height is fixed at 700.
    page.resize(args.value(5, QStringLiteral("1200")).toInt(), 700);
    page.move(0, 0);
    page.show();
    // Zero, negative or non-numeric seconds become 1, since toInt gives 0 for text that is not a
    // number.
    const int seconds = qMax(1, args.value(4, QStringLiteral("2")).toInt());
    QTimer::singleShot(seconds * 1000, &app, [&] {
        // Prints the window size next to its minimum size hint so a run shows whether the window
        // is below its minimum.
        std::printf("window %dx%d, smallest %dx%d\n", page.width(), page.height(), page.minimumSizeHint().width(),
                    page.minimumSizeHint().height());
        const bool saved = page.grab().save(out);
        const bool whole = reportCutTexts(cutTexts(&page));
        // The exit code is 0 only when the picture was saved and reportCutTexts returned true.
        QApplication::exit(saved && whole ? 0 : 1);
    });
    return app.exec();
}
