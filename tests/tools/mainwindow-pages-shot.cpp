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
#include <QElapsedTimer>
#include <QScreen>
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
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    bool saved = tabs != nullptr;
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // On a real display the picture is what the screen shows: grabbing
        // the widget instead renders a page shown for the first time in a
        // way of its own (a scroll area's contents still laid out for their
        // size before the page was shown), which the user never sees.
        QElapsedTimer painted;
        painted.start();
        do
            QCoreApplication::processEvents();
        while (painted.elapsed() < 200);
        const QString name = QStringLiteral("%1%2-%3-%4.png")
                                 .arg(args.at(1), signedIn ? QStringLiteral("-in") : QString())
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(tabs->widget(i)->objectName());
        const QPixmap picture = onScreen ? window.screen()->grabWindow(window.winId()) : window.grab();
        saved = picture.save(folder.filePath(name)) && saved;
    }
    if (tabs)
        tabs->setCurrentIndex(0);
    const bool whole = reportCutTexts(cutTextsOnEveryTab(&window, {QStringLiteral("LuMacroShare")}));
    std::printf("%s\n", whole ? "no text cut" : "texts cut (listed above)");
    return whole && saved ? 0 : 1;
}
