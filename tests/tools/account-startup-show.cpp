// Starts the whole program in process as a new user would (no settings, no
// saved login), with every server on a loopback peer of its own, and saves
// pictures of the about tab and of the featured-operator and contact pages.
//   account-startup-show <zh|en> <online|offline|silent> <picture folder> [seconds]
// "online": the login dialog is filled in and the peer signs the user in,
// serves the lists with their pictures and a points balance. "offline": every
// server is a closed port and the user enters without an account. "silent":
// as online, but the version file and both lists are never answered. On
// leaving it prints how long the window took to show after the login and the
// longest time the event loop was held once it showed.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "account/ui/decodeabout.h"
#include "account/ui/lumediaserver.h"
#include "account/ui/lupanelstarlist.h"
#include "account/ui/lustartreewidget.h"
#include "app/shell/appmain.h"
#include "app/shell/decodetool.h"
#include "tests/support/samplecontent.h"
#include "tests/support/testhttpserver.h"
#include "transcode/core/vipsinit.h"

namespace {
void serve(TestHttpServer &peer)
{
    peer.setRoute("POST", "/user/userLogin", 200, R"({"errorcode":"10","userName":"示例用户","company":"示例公司"})");
    peer.setRoute("GET", "/LuAssistUpdate/Version.txt", 200, R"({"Version":"4.3.0"})");
    serveSampleLists(peer, 3, 3);
}

DecodeTool *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<DecodeTool *>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// A page taken off the tab bar, shown on its own to be looked at.
bool savePage(QWidget *page, const QString &path)
{
    if (!page)
        return false;
    page->setParent(nullptr);
    page->resize(1200, 700);
    page->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool saved = page->grab().save(path);
    page->hide();
    return saved;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: account-startup-show <zh|en> <online|offline|silent> <picture folder> [seconds]\n");
        return 2;
    }
    lumaretInitVips(argv[0]);
    const bool english = args.at(1) == QLatin1String("en");
    const bool silent = args.at(2) == QLatin1String("silent");
    const bool online = silent || args.at(2) == QLatin1String("online");
    const QString folder = args.at(3);
    const QString prefix = folder + QLatin1Char('/') + args.at(1) + QLatin1Char('-') + args.at(2) + QLatin1Char('-');
    QDir().mkpath(folder);
    const int seconds = args.size() > 4 ? args.at(4).toInt() : 8;

    TestHttpServer peer;
    serve(peer);
    if (silent) {
        for (const char *path : {"/LuAssistUpdate/Version.txt", "/ad/players/Stars.txt",
                                 "/ad/CustomerService/CustomerService.txt"})
            peer.setRouteBehaviour("GET", QLatin1String(path), TestHttpServer::Behaviour::NeverAnswer);
    }
    QElapsedTimer sinceLogin;
    // The store the program reads; only the server addresses and the
    // language are set, as a packager would.
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                           QStringLiteral("LumaretAssist"));
        const QString base = online ? peer.baseUrl().toString()
                                    : QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
        for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
            settings.setValue(QLatin1String(key), base);
        if (english)
            settings.setValue(QStringLiteral("Language"), QStringLiteral("en"));
    }

    QElapsedTimer beat;
    qint64 longestGap = -1;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(20);
    QObject::connect(&heartbeat, &QTimer::timeout, [&]() { longestGap = qMax(longestGap, beat.restart()); });

    // Plays the new user: answers the login dialog, then looks at the window.
    bool loginDriven = false;
    bool shotsPlanned = false;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("LuLoginDlg") && !loginDriven) {
            loginDriven = true;
            sinceLogin.start();
            if (online) {
                modal->findChild<QComboBox *>(QStringLiteral("comboBox"))->setEditText(QStringLiteral("13800000000"));
                modal->findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("pw"));
                modal->findChild<QPushButton *>(QStringLiteral("pushButton_Login"))->click();
            } else {
                modal->findChild<QToolButton *>(QStringLiteral("toolButton_straight"))->click();
            }
            return;
        }
        DecodeTool *window = mainWindow();
        if (!window || shotsPlanned)
            return;
        shotsPlanned = true;
        std::printf("window shown %lld ms after the login\n", static_cast<long long>(sinceLogin.elapsed()));
        beat.start();
        heartbeat.start();
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        auto *about = window->findChild<DecodeAbout *>();
        for (int i = 0; tabs && about && i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(about))
                tabs->setCurrentIndex(i);
        }
        QTimer::singleShot(seconds * 1000, &app, [&app, &longestGap, window, prefix]() {
            const qint64 gap = longestGap;
            std::printf("window %dx%d; longest event-loop gap %lld ms\n", window->width(), window->height(),
                        static_cast<long long>(gap));
            window->grab().save(prefix + QStringLiteral("about.png"));
            savePage(window->findChild<LuPanelStarList *>(), prefix + QStringLiteral("starcards.png"));
            savePage(window->findChild<LuStarTreeWidget *>(), prefix + QStringLiteral("startable.png"));
            savePage(window->findChild<LuMediaServer *>(), prefix + QStringLiteral("contacts.png"));
            app.quit();
        });
    });
    user.start();
    return runStartup();
}
