// Shows the test-chart page on its own, for looking at it by hand (and for
// screenshots under a virtual display). Closes itself after --quit-after
// milliseconds when given.

#include "src/lumaretresources.h"
#include "testchart/ui/decodetestchart.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    DecodeTestChart page;
    page.resize(1280, 820);
    page.show();
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--quit-after"));
    if (at > 0 && at + 1 < args.size())
        QTimer::singleShot(args.at(at + 1).toInt(), &app, &QApplication::quit);
    return app.exec();
}
