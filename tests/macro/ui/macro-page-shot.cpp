// Shows the macro page signed in, with a few macros, for screenshots taken
// from outside (xvfb-run + import). Usage: macro-page-shot zh|en [tab] [seconds]
#include "app/state/decodeoperator.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/lumacrocmdlinewidget.h"
#include "macro/ui/lumacrowidget.h"
#include "src/lumaretresources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    const QStringList args = app.arguments();
    const bool english = args.value(1) == QLatin1String("en");
    QTranslator translator;
    if (english && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        QCoreApplication::installTranslator(&translator);
    QString sheet;
    const QDir folder(QStringLiteral(":/src/qss"));
    for (const QString &name : folder.entryList({QStringLiteral("*.qss")})) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            sheet += QString::fromUtf8(file.readAll());
    }
    app.setStyleSheet(sheet);
    LuTelnetManager::instance()->init();

    LuMacroWidget page;
    DecodeOperator::instance()->setLoginState(true);
    DecodeOperator::instance()->setUserIdAndToken(QStringLiteral("demo"), QStringLiteral("token"));
    LuMacroManager *manager = page.manager();
    const QStringList names = {QStringLiteral("开场"), QString(), QStringLiteral("Fade Out"), QString(),
                               QStringLiteral("灯光秀 第二幕"), QString()};
    for (const QString &name : names) {
        LuMacro *macro = manager->addMacro(name, true, true);
        macro->addLine(QStringLiteral("Go Executor 1"), QStringLiteral("开始"), 0.0, false);
    }
    manager->checkMacro(manager->macros().at(0));
    manager->checkMacro(manager->macros().at(2));
    manager->setActiveMacro(manager->macros().at(2));
    page.tabs()->setCurrentIndex(args.value(2).toInt());
    page.cmdlineWidget()->searchEdit()->setText(args.value(2).toInt() == 1 ? QStringLiteral("clear") : QString());
    page.resize(1000, 640);
    page.move(0, 0);
    page.show();
    QTimer::singleShot(qMax(1, args.value(3).toInt()) * 1000, &app, &QApplication::quit);
    return app.exec();
}
