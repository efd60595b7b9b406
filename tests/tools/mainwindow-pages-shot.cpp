// Shows the main window as the program does in one language, at 1280 x 768,
// signed in or not; saves a picture of every tab and lists on standard error
// every text that its widget cuts, on every tab and on every tab of the
// pages' own tab widgets. Run under xvfb-run for the real look.
//   mainwindow-pages-shot zh|en <picture folder> [signed-in]
// Exits 1 when a text is cut or a picture could not be saved.

#include "app/shell/decodetool.h"
#include "tests/app/shell/mainwindowfixture.h"
#include "tests/support/textfit.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: mainwindow-pages-shot zh|en <picture folder> [signed-in]\n");
        return 2;
    }
    const bool english = args.at(1) == QLatin1String("en");
    const bool signedIn = args.size() > 3 && args.at(3) == QLatin1String("signed-in");
    QDir folder(args.at(2));
    folder.mkpath(QStringLiteral("."));

    ProgramLook look(english, signedIn);
    DecodeTool window;
    window.resize(1280, 768);
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    bool saved = tabs != nullptr;
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        for (int n = 0; n < 5; ++n)
            QCoreApplication::processEvents();
        const QString name = QStringLiteral("%1%2-%3-%4.png")
                                 .arg(args.at(1), signedIn ? QStringLiteral("-in") : QString())
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(tabs->widget(i)->objectName());
        saved = window.grab().save(folder.filePath(name)) && saved;
    }
    if (tabs)
        tabs->setCurrentIndex(0);
    const bool whole = reportCutTexts(cutTextsOnEveryTab(&window, {QStringLiteral("LuMacroShare")}));
    std::printf("%s\n", whole ? "no text cut" : "texts cut (listed above)");
    return whole && saved ? 0 : 1;
}
