// Shows one account page, with the online services pointed at a loopback
// peer of its own (or at a closed port), until the given seconds have
// passed; for looking at the pages (and taking pictures of them).
//   account-pages-show <about|stars|service> <zh|en> [online|offline|silent] [seconds] [picture.png]
// "online" signs a user in and serves the lists, their pictures and a
// points balance; "offline" leaves every server unreachable; "silent" signs
// in against a peer that takes every connection and never answers. With a picture
// name the page is saved there just before the end. On leaving it prints how
// long the page took to build and the longest time the event loop was held.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "account/ui/decodeabout.h"
#include "account/ui/lumediaserver.h"
#include "account/ui/lupanelstarlist.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/lustartreewidget.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "tests/support/samplecontent.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/textfit.h"

namespace {
void serveLists(TestHttpServer &peer)
{
    serveSampleLists(peer, 5, 4);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: account-pages-show <about|stars|service> <zh|en> [online|offline|silent] [seconds] "
                             "[picture.png]\n");
        return 2;
    }
    lumaretInitResources();
    const bool online = args.size() < 4 || args.at(3) != QLatin1String("offline");
    TestHttpServer peer;
    serveLists(peer);
    if (args.value(3) == QLatin1String("silent")) {
        for (const char *path : {"/ad/players/Stars.txt", "/ad/CustomerService/CustomerService.txt"})
            peer.setRouteBehaviour("GET", QLatin1String(path), TestHttpServer::Behaviour::NeverAnswer);
        for (const char *path : {"/api/broad/get_login_token", "/api/broad/get_bean_info"})
            peer.setRouteBehaviour("POST", QLatin1String(path), TestHttpServer::Behaviour::NeverAnswer);
    }
    const QString base = online ? peer.baseUrl().toString()
                                : QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
    DecodeOperator *op = DecodeOperator::instance();
    for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
        op->settings->setValue(QString::fromLatin1(key), base);
    const bool english = args.at(2) == QLatin1String("en");
    op->setLanguage(english ? 1 : 0);
    QTranslator translator;
    if (english && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        QCoreApplication::installTranslator(&translator);
    // The application style sheet holds the points icon.
    QFile sheet(QStringLiteral(":/src/qss/Star.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // As at start-up, the manager exists before anyone signs in: it fetches
    // the platform token then.
    LuRegisterLoginManager::instance();
    if (online) {
        op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("pw"));
        op->setAccounter(QJsonObject{{"userName", "Ann"}, {"company", "ACME"}});
        op->setLoginState(true);
    } else {
        op->setLoginState(false);
    }

    const QString which = args.at(1);
    QElapsedTimer building;
    building.start();
    std::unique_ptr<QWidget> page;
    if (which == QLatin1String("about")) {
        page.reset(new DecodeAbout);
    } else if (which == QLatin1String("stars")) {
        page.reset(new QWidget);
        auto *layout = new QHBoxLayout(page.get());
        layout->addWidget(new LuPanelStarList(page.get()), 1);
        layout->addWidget(new LuStarTreeWidget(page.get()), 1);
    } else {
        page.reset(new LuMediaServer);
    }
    const qint64 buildMs = building.elapsed();
    page->resize(1200, 760);
    page->show();

    // A 20 ms heartbeat: the longest gap between its ticks is the longest
    // time the window could not be painted or answer input.
    QElapsedTimer beat;
    beat.start();
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(20);
    QObject::connect(&heartbeat, &QTimer::timeout, [&]() { longestGap = qMax(longestGap, beat.restart()); });
    heartbeat.start();

    const int seconds = args.size() > 4 ? args.at(4).toInt() : 30;
    const QString pictureName = args.value(5);
    QTimer::singleShot(seconds * 1000, &app, [&]() {
        if (!pictureName.isEmpty() && !page->grab().save(pictureName))
            std::fprintf(stderr, "could not save %s\n", qPrintable(pictureName));
        QApplication::exit(reportCutTexts(cutTexts(page.get())) ? 0 : 1);
    });
    const int result = app.exec();
    std::printf("built in %lld ms; longest event-loop gap %lld ms\n", static_cast<long long>(buildMs),
                static_cast<long long>(longestGap));
    return result;
}
