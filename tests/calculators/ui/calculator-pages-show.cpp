// Shows one calculator page until it is closed or the given seconds have
// passed; for looking at the pages (and taking pictures of them) on a display.
//   calculator-pages-show <window|blend|power|arc|switcher> <zh|en> [seconds]

#include "calculators/ui/fieldcalculationwidget.h"
#include "calculators/ui/powercordcalculationwidget.h"
#include "calculators/ui/screenblendcalc.h"
#include "calculators/ui/screenrescalc.h"
#include "calculators/ui/screenwidget.h"
#include "src/lumaretresources.h"
#include "tests/support/textfit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: calculator-pages-show <window|blend|power|arc|switcher> <zh|en> [seconds]\n");
        return 2;
    }
    QTranslator translator;
    if (args.at(2) == QLatin1String("en") && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        app.installTranslator(&translator);

    std::unique_ptr<QWidget> page;
    const QString which = args.at(1);
    if (which == QLatin1String("window")) {
        auto *p = new ScreenResCalc;
        p->onEditingFinished(); // the results of the inputs shown, not the form's texts
        page.reset(p);
    } else if (which == QLatin1String("blend")) {
        page = std::make_unique<ScreenBlendCalc>();
    } else if (which == QLatin1String("power")) {
        auto *p = new PowerCordCalculationWidget;
        p->setFrameShape(QFrame::StyledPanel);
        p->powerLineEdit->setText("10");
        p->onCalToolButton();
        p->resize(1200, 640);
        page.reset(p);
    } else if (which == QLatin1String("arc")) {
        page = std::make_unique<FieldCalculationWidget>();
    } else if (which == QLatin1String("switcher")) {
        page = std::make_unique<ScreenWidget>();
    } else {
        std::fprintf(stderr, "unknown page\n");
        return 2;
    }
    page->show();
    // After the given seconds: every text cut by its widget listed, exit 1.
    if (args.size() > 3)
        QTimer::singleShot(args.at(3).toInt() * 1000, &app,
                           [&page]() { QApplication::exit(reportCutTexts(cutTexts(page.get())) ? 0 : 1); });
    return app.exec();
}
