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
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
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
#include "tests/support/testhttpserver.h"

namespace {
QByteArray picture(const QColor &colour, const QString &caption)
{
    QImage image(200, 153, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void serveLists(TestHttpServer &peer)
{
    QJsonArray starts;
    const QStringList towns{QStringLiteral("上海"), QStringLiteral("广州"), QStringLiteral("成都"),
                            QStringLiteral("杭州"), QStringLiteral("西安")};
    for (int i = 0; i < towns.size(); ++i) {
        const QString name = QStringLiteral("op%1.png").arg(i + 1);
        starts.append(QJsonObject{{"picture", name}, {"name", QStringLiteral("示例工程师%1").arg(i + 1)},
                                  {"profession", QStringLiteral("认证工程师")}, {"address", towns.at(i)},
                                  {"number", "13800000000"}, {"description", QStringLiteral("示例")}});
        peer.setRoute("POST", "/ad/players/" + name, 200, picture(QColor(60, 110, 170), name), 0, "image/png");
    }
    peer.setRoute("GET", "/ad/players/Stars.txt", 200,
                  QJsonDocument(QJsonObject{{"version", "1"}, {"starts", starts}}).toJson());
    QJsonArray person;
    const char *const languages[] = {"cn", "cn", "en", "en"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("agent%1.png").arg(i + 1);
        const bool cn = qstrcmp(languages[i], "cn") == 0;
        person.append(QJsonObject{{"picture", name}, {"language", languages[i]},
                                  {"name", cn ? QStringLiteral("示例客服%1").arg(i + 1) : QStringLiteral("Agent %1").arg(i + 1)},
                                  {"email", QStringLiteral("agent%1@example.invalid").arg(i + 1)},
                                  {"telephone", "400-000-000" + QString::number(i)},
                                  {"wechat", "sample_" + QString::number(i)}, {"whatsapp", "+1 555 010" + QString::number(i)},
                                  {"country", cn ? QStringLiteral("中国") : QStringLiteral("Exampleland")}});
        peer.setRoute("POST", "/ad/CustomerService/" + name, 200, picture(QColor(40, 150, 110), name), 0,
                      "image/png");
    }
    peer.setRoute("GET", "/ad/CustomerService/CustomerService.txt", 200,
                  QJsonDocument(QJsonObject{{"version", "1"}, {"person", person}}).toJson());
    peer.setRoute("POST", "/api/broad/get_login_token", 200, R"({"uid":"7","login_token":"t"})");
    peer.setRoute("POST", "/api/broad/get_bean_info", 200, R"({"uid":"7","bean":"120"})");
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
        app.quit();
    });
    const int result = app.exec();
    std::printf("built in %lld ms; longest event-loop gap %lld ms\n", static_cast<long long>(buildMs),
                static_cast<long long>(longestGap));
    return result;
}
