/*
 * Exercises the two online lists the manager fetches from the content server, featured operators
 * (Stars.txt under /ad/players/) and customer-service contacts (CustomerService.txt under
 * /ad/CustomerService/), and the widgets that show them. A list is fetched by GET, then its
 * pictures by POST, one after another, and list and pictures are kept in the app config folder and
 * reused while the version stays the same. With no server, a list that is too large, or a server
 * that never answers, the compiled-in lists from resources show instead. init points the content
 * URL at the test server, waits until neither picture chain of the singleton manager is running,
 * and deletes the config folder, so each test starts with an empty cache.
 */
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include "account/core/onlinerecords.h"
#include "account/ui/lumediaserver.h"
#include "account/ui/lupanelstarlist.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/lustartreewidget.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "tests/support/testhttpserver.h"

namespace {
// Paths of the two list files; pictures are fetched from the same folders.
const char kStarsPath[] = "/ad/players/Stars.txt";
const char kContactsPath[] = "/ad/CustomerService/CustomerService.txt";

// An 8 x 6 PNG in one colour, served as picture bytes and compared with the stored file.
QByteArray png(const QColor &colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a star list with entries numbered from 1, for example names Op1, Op2 and addresses Town1,
// Town2. A null version leaves the key out, while an empty one would still insert it.
QByteArray starList(const QString &version, const QStringList &pictures)
{
    QJsonArray starts;
    int i = 0;
    for (const QString &picture : pictures) {
        ++i;
        starts.append(QJsonObject{{"picture", picture}, {"name", QStringLiteral("Op%1").arg(i)},
                                  {"profession", "Engineer"}, {"address", QStringLiteral("Town%1").arg(i)},
                                  {"number", "1"}, {"description", "d"}});
    }
    QJsonObject list{{"starts", starts}};
    if (!version.isNull())
        list.insert("version", version);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Unlike starList, the version key is always written; each pair gives a person's picture name and
// language.
QByteArray contactList(const QString &version, const QList<QPair<QString, QString>> &pictureAndLanguage)
{
    QJsonArray person;
    int i = 0;
    for (const auto &entry : pictureAndLanguage) {
        ++i;
        person.append(QJsonObject{{"picture", entry.first}, {"language", entry.second},
                                  {"name", QStringLiteral("Agent%1").arg(i)}, {"email", "a@example.invalid"},
                                  {"telephone", "1"}, {"wechat", "w"}, {"whatsapp", "+1"}, {"country", "X"}});
    }
    return QJsonDocument(QJsonObject{{"version", version}, {"person", person}}).toJson(QJsonDocument::Compact);
}

// An unreadable or missing file reads as empty, so it never equals stored content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists every request under the folder except the .txt list itself as "METHOD path", in arrival
// order, so tests check both which pictures were fetched and their order.
QStringList pictureTargets(const TestHttpServer &server, const QString &folder)
{
    QStringList targets;
    for (const TestHttpServer::Request &r : server.requests()) {
        if (r.path.startsWith(folder) && !r.path.endsWith(QLatin1String(".txt")))
            targets << r.method + ' ' + r.path;
    }
    return targets;
}
} // namespace

class TestOnlineLists : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void offlineShowsCompiledInLists_data();
    void offlineShowsCompiledInLists();
    void newListFetchesPicturesOneAfterAnother();
    void failedPictureDropsTheCachedList();
    void cachedByVersion_data();
    void cachedByVersion();
    void listWithoutVersionIsNewWithoutCache();
    void traversalNamesNeverLeaveTheCache();
    void contactChainGoesOnAfterAFailure();
    void oversizeListFallsBack();
    void silentServerIsGivenUp();
    void startUpWaitsForBothListsAtMostOnce_data();
    void startUpWaitsForBothListsAtMostOnce();
    void gridFollowsTheWidth();
    void contactCardShowsWholeTexts_data();
    void contactCardShowsWholeTexts();
    void contactPictureSizeIsCheckedBeforeDecoding_data();
    void contactPictureSizeIsCheckedBeforeDecoding();

private:
    void pointContentAt(const QString &url);
    TestHttpServer *m_server = nullptr;
    DecodeOperator *m_op = nullptr;
    LuRegisterLoginManager *m_manager = nullptr;
    // The writable app config folder, where the lists, the star pictures and the CustomerService
    // subfolder are cached.
    QString m_config;
};

void TestOnlineLists::initTestCase()
{
    // Loads the resources with the compiled-in lists and pictures the fallbacks depend on.
    lumaretInitResources();
    // Registered so that QSignalSpy can store the pointer arguments of starAdded and
    // mediaServerPersonAdded.
    qRegisterMetaType<LuStart *>();
    qRegisterMetaType<LuServerPerson *>();
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->isListening());
    m_op = DecodeOperator::instance();
    // The content URL here is set again in init; the account and points URLs are set only once.
    for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
        m_op->settings->setValue(QLatin1String(key), m_server->baseUrl().toString());
    m_manager = LuRegisterLoginManager::instance();
    m_config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

void TestOnlineLists::pointContentAt(const QString &url)
{
    m_op->settings->setValue(QStringLiteral("contentServerUrl"), url);
}

void TestOnlineLists::init()
{
    pointContentAt(m_server->baseUrl().toString());
    // Language 0 is the Chinese interface, under which contacts marked en are not shown.
    m_op->setLanguage(0);
    m_server->clearRoutes();
    m_server->clearRequests();
    // Waiting first keeps a chain left from an earlier test from writing into the folder after it
    // is removed below.
    QTRY_VERIFY_WITH_TIMEOUT(!m_manager->featuredOperatorChainRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_manager->serviceContactChainRunning(), 10000);
    QDir(m_config).removeRecursively();
}

void TestOnlineLists::offlineShowsCompiledInLists_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("contacts");
    // The Chinese interface shows one compiled-in contact and the English one shows two.
    QTest::newRow("chinese") << 0 << 1;
    QTest::newRow("english") << 1 << 2;
}

void TestOnlineLists::offlineShowsCompiledInLists()
{
    QFETCH(int, language);
    QFETCH(int, contacts);
    m_op->setLanguage(language);
    // The closed port refuses the connection at once, so the fallback is taken without waiting.
    pointContentAt(QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    LuPanelStarList grid;
    LuStarTreeWidget table;
    // No wait is needed: building the widgets announces the six compiled-in stars synchronously,
    // each flagged by the second argument.
    QCOMPARE(stars.count(), 6);
    for (const QList<QVariant> &args : qAsConst(stars))
        QVERIFY(args.at(1).toBool()); // compiled-in
    // The grid and the table show the same six entries.
    QCOMPARE(grid.cardList().size(), 6);
    QCOMPARE(table.tree()->topLevelItemCount(), 6);
    QVERIFY(!table.tree()->topLevelItem(0)->text(1).isEmpty());

    LuMediaServer page;
    QCOMPARE(page.cardList().size(), contacts);
    // The WhatsApp row only outside the Chinese interface; the picture loads.
    QWidget *card = page.cardList().first();
    // The WhatsApp row is hidden exactly when the language is 0.
    QCOMPARE(card->findChild<QLabel *>("labelWhatsApp_")->isHidden(), language == 0);
    // The picture is decoded off the GUI thread and shows when ready.
    QTRY_VERIFY(!card->findChild<QLabel *>("label")->pixmap(Qt::ReturnByValue).isNull());
    // Compiled-in lists are never written to the cache.
    QVERIFY(!QFile::exists(m_config + "/Stars.txt"));
}

void TestOnlineLists::newListFetchesPicturesOneAfterAnother()
{
    const QByteArray list = starList("1", {"a.png", "b.png", "c.png"});
    m_server->setRoute("GET", kStarsPath, 200, list);
    for (const char *name : {"a", "b", "c"})
        m_server->setRoute("POST", QStringLiteral("/ad/players/%1.png").arg(QLatin1String(name)), 200, png(Qt::red), 150,
                           "image/png");
    QList<int> filesWhenRequested;
    // Counts the stored PNG files as each picture request arrives; the counts 0, 1 and 2 show that
    // each request waited for the previous file.
    auto c = connect(m_server, &TestHttpServer::requestReceived, this, [&](const QString &path) {
        if (path.endsWith(QLatin1String(".png")))
            filesWhenRequested << int(QDir(m_config).entryList({"*.png"}).size());
    });
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    LuStarTreeWidget table;
    // The constructor announces nothing, since a new list waits for its pictures.
    QCOMPARE(stars.count(), 0); // nothing before its picture is stored
    QTRY_COMPARE_WITH_TIMEOUT(stars.count(), 3, 10000);
    disconnect(c);
    // Each picture is asked for only after the previous one was stored.
    QCOMPARE(filesWhenRequested, QList<int>({0, 1, 2}));
    QCOMPARE(pictureTargets(*m_server, "/ad/players/"),
             QStringList({"POST /ad/players/a.png", "POST /ad/players/b.png", "POST /ad/players/c.png"}));
    QCOMPARE(table.tree()->topLevelItemCount(), 3);
    // The table's first column shows the address, Town1 for the first entry.
    QCOMPARE(table.tree()->topLevelItem(0)->text(0), QStringLiteral("Town1"));
    // The false second argument marks a star that came from the server, not a compiled-in one.
    QVERIFY(!stars.first().at(1).toBool());
    // The list is cached byte for byte as served.
    QCOMPARE(readFile(m_config + "/Stars.txt"), list);
    QCOMPARE(readFile(m_config + "/b.png"), png(Qt::red));

    // The same version again: all from the cache, no picture traffic.
    m_server->clearRequests();
    stars.clear();
    // With the same version cached, the load announces all three synchronously from stored files.
    QVERIFY(m_manager->loadFeaturedOperators());
    QCOMPARE(stars.count(), 3);
    QVERIFY(!stars.first().at(1).toBool());
    QCOMPARE(pictureTargets(*m_server, "/ad/players/"), QStringList());
}

void TestOnlineLists::failedPictureDropsTheCachedList()
{
    m_server->setRoute("GET", kStarsPath, 200, starList("2", {"a.png", "b.png", "c.png"}));
    m_server->setRoute("POST", "/ad/players/a.png", 200, png(Qt::green), 0, "image/png");
    // b.png is answered with 404 and a text body.
    m_server->setRoute("POST", "/ad/players/b.png", 404, QByteArray("missing"), 0, "text/plain");
    m_server->setRoute("POST", "/ad/players/c.png", 200, png(Qt::green), 0, "image/png");
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    QSignalSpy finished(m_manager, &LuRegisterLoginManager::requestFinished);
    QVERIFY(m_manager->loadFeaturedOperators());
    // The chain reports one finished request, tagged StarPicture, for the failed picture.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(finished.first().at(0).value<RequestOperator>(), RequestOperator::StarPicture);
    // The wait shows that nothing further happens after the failure.
    QTest::qWait(300);
    // Only a, stored before the failure, was announced; the list is not cached, the error body is
    // not stored as b.png, and c is never asked for.
    QCOMPARE(stars.count(), 1);
    QVERIFY(!QFile::exists(m_config + "/Stars.txt"));
    QVERIFY(!QFile::exists(m_config + "/b.png")); // an error page is no picture
    QCOMPARE(m_server->requestCount("/ad/players/c.png"), 0);
}

void TestOnlineLists::cachedByVersion_data()
{
    QTest::addColumn<bool>("contacts");
    QTest::newRow("featured operators") << false;
    QTest::newRow("customer-service contacts") << true;
}

// Both lists: the same version again comes from the cache without any
// picture traffic; a new version fetches its pictures again.
void TestOnlineLists::cachedByVersion()
{
    QFETCH(bool, contacts);
    const QString folder = contacts ? QStringLiteral("/ad/CustomerService/") : QStringLiteral("/ad/players/");
    const QString listPath = contacts ? QLatin1String(kContactsPath) : QLatin1String(kStarsPath);
    const auto serve = [&](const QString &version) {
        m_server->setRoute("GET", listPath, 200,
                           contacts ? contactList(version, {{"p.png", "cn"}, {"q.png", "cn"}})
                                    : starList(version, {"p.png", "q.png"}));
    };
    for (const char *name : {"p.png", "q.png"})
        m_server->setRoute("POST", folder + QLatin1String(name), 200, png(Qt::magenta), 0, "image/png");
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    QSignalSpy persons(m_manager, &LuRegisterLoginManager::mediaServerPersonAdded);
    // Refers to whichever spy belongs to the list under test.
    QSignalSpy &announced = contacts ? persons : stars;
    const auto load = [&]() {
        return contacts ? m_manager->loadCustomerServiceContacts(false) : m_manager->loadFeaturedOperators();
    };
    const QStringList fetched{"POST " + folder + "p.png", "POST " + folder + "q.png"};

    serve(QStringLiteral("7"));
    QVERIFY(load());
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 2, 10000);
    QCOMPARE(pictureTargets(*m_server, folder), fetched);

    // The same version, twice: each load announces both entries synchronously and no more after
    // 300 ms, fetches the list once and asks for no pictures.
    for (const char *version : {"7", "7"}) {
        m_server->clearRequests();
        announced.clear();
        serve(QLatin1String(version));
        QVERIFY(load());
        QCOMPARE(announced.count(), 2);
        QTest::qWait(300);
        QCOMPARE(announced.count(), 2);
        QCOMPARE(m_server->requestCount(listPath), 1);
        QCOMPARE(pictureTargets(*m_server, folder), QStringList());
    }

    m_server->clearRequests();
    announced.clear();
    // A new version fetches both pictures again, even though files with their names are cached.
    serve(QStringLiteral("8"));
    QVERIFY(load());
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 2, 10000);
    QCOMPARE(pictureTargets(*m_server, folder), fetched);
    // The other list's spy was never cleared, so a total of 2 shows that list announced nothing
    // during the whole test.
    QCOMPARE(stars.count() + persons.count(), 2);
}

void TestOnlineLists::listWithoutVersionIsNewWithoutCache()
{
    // A null version leaves the key out; the list is still handled as new, its picture fetched and
    // the list cached.
    m_server->setRoute("GET", kStarsPath, 200, starList(QString(), {"a.png"}));
    m_server->setRoute("POST", "/ad/players/a.png", 200, png(Qt::blue), 0, "image/png");
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    QVERIFY(m_manager->loadFeaturedOperators());
    QTRY_COMPARE_WITH_TIMEOUT(stars.count(), 1, 10000);
    QVERIFY(QFile::exists(m_config + "/Stars.txt"));
}

void TestOnlineLists::traversalNamesNeverLeaveTheCache()
{
    // Canaries where the hostile names lead: from the operator pictures'
    // folder (the configuration folder) and from the contacts' folder below
    // it, one and two levels up, and in the home folder.
    const QString home = QDir::homePath();
    // From the config folder, two names sit two levels up and one sits one level up, plus one in
    // the home folder; contact pictures live one level lower, so their names climb to the same
    // places.
    const QStringList canaries{QDir::cleanPath(m_config + "/../../canary"), QDir::cleanPath(m_config + "/../../canary2"),
                               QDir::cleanPath(m_config + "/../canary"), home + "/canary2"};
    for (const QString &path : canaries) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile canary(path);
        QVERIFY(canary.open(QIODevice::WriteOnly));
        canary.write("keep");
        canary.close();
    }
    // info.assist already sits in the cache with known content, which must survive a list naming
    // it.
    QVERIFY(QDir().mkpath(m_config));
    QFile counters(m_config + "/info.assist");
    QVERIFY(counters.open(QIODevice::WriteOnly));
    counters.write("{}");
    counters.close();

    // Climbing names, an absolute path, names of files already in the cache, and ".." itself;
    // ok.png is the only ordinary name.
    const QStringList hostile{"../../canary2", "../../canary", "/tmp/abs.png", "info.assist", "Stars.txt", ".."};
    m_server->setRoute("GET", kStarsPath, 200, starList("3", QStringList(hostile) << "ok.png"));
    m_server->setRoute("GET", kContactsPath, 200,
                       contactList("3", {{"../canary", "cn"}, {"../../canary2", "cn"}, {"CustomerService.txt", "cn"},
                                         {"fine.png", "cn"}}));
    for (const QString &path : {QStringLiteral("/ad/players/ok.png"), QStringLiteral("/ad/CustomerService/fine.png")})
        m_server->setRoute("POST", path, 200, png(Qt::yellow), 0, "image/png");
    // A route for the percent-encoded climbing name with other bytes, so a request for it would
    // show in pictureTargets.
    m_server->setRoute("POST", "/ad/players/..%2F..%2Fcanary2", 200, QByteArray("overwritten"));

    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    QSignalSpy persons(m_manager, &LuRegisterLoginManager::mediaServerPersonAdded);
    QVERIFY(m_manager->loadFeaturedOperators());
    QVERIFY(m_manager->loadCustomerServiceContacts(false));
    // Only one star and one person are announced; every entry with a hostile name is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(stars.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(persons.count(), 1, 10000);
    // The same lists again, from the cache: nothing outside it is touched
    // either.
    QVERIFY(m_manager->loadFeaturedOperators());
    QVERIFY(m_manager->loadCustomerServiceContacts(false));
    // Only the ordinary pictures were requested, each canary still holds its original bytes and
    // info.assist is unchanged.
    QCOMPARE(pictureTargets(*m_server, "/ad/players/"), QStringList({"POST /ad/players/ok.png"}));
    QCOMPARE(pictureTargets(*m_server, "/ad/CustomerService/"), QStringList({"POST /ad/CustomerService/fine.png"}));
    for (const QString &path : canaries) {
        QVERIFY2(readFile(path) == "keep", qPrintable(path));
        QFile::remove(path);
    }
    QCOMPARE(readFile(m_config + "/info.assist"), QByteArray("{}"));
}

void TestOnlineLists::contactChainGoesOnAfterAFailure()
{
    m_server->setRoute("GET", kContactsPath, 200,
                       contactList("4", {{"p1.png", "cn"}, {"en.png", "en"}, {"p2.png", "cn"}, {"p3.png", "cn"}}));
    m_server->setRoute("POST", "/ad/CustomerService/p1.png", 200, png(Qt::cyan), 0, "image/png");
    // p2 answers 500 with an HTML body.
    m_server->setRoute("POST", "/ad/CustomerService/p2.png", 500, QByteArray("<html>error</html>"), 0, "text/html");
    m_server->setRoute("POST", "/ad/CustomerService/p3.png", 200, png(Qt::cyan), 0, "image/png");
    QSignalSpy errors(m_manager, &LuRegisterLoginManager::requestError);
    LuMediaServer page;
    QTRY_COMPARE_WITH_TIMEOUT(page.cardList().size(), 3, 10000);
    // One requestError tagged ServicePersonPicture; the chain still goes on to p3.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).value<RequestOperator>(), RequestOperator::ServicePersonPicture);
    QCOMPARE(pictureTargets(*m_server, "/ad/CustomerService/"),
             QStringList({"POST /ad/CustomerService/p1.png", "POST /ad/CustomerService/p2.png",
                          "POST /ad/CustomerService/p3.png"}));
    // Contact pictures are cached in the CustomerService subfolder of the config folder.
    const QString folder = m_config + "/CustomerService/";
    QVERIFY(QFile::exists(folder + "p1.png"));
    QVERIFY(!QFile::exists(folder + "p2.png")); // the error page is not stored
    QVERIFY(QFile::exists(folder + "p3.png"));
    // The third card's person points at the cached p3 file.
    QCOMPARE(page.personList().at(2)->picture(), folder + "p3.png");

    // The cache lacks a picture: the next load with this version drops the
    // folder and shows the compiled-in contacts.
    QSignalSpy persons(m_manager, &LuRegisterLoginManager::mediaServerPersonAdded);
    // Same version, so the cache is used, but p2 is missing: the load announces the single
    // compiled-in contact and removes the cached list.
    QVERIFY(m_manager->loadCustomerServiceContacts(false));
    QCOMPARE(persons.count(), 1);
    QVERIFY(persons.first().at(0).value<LuServerPerson *>()->picture().startsWith(":/src/Icons/CustimerService/"));
    QVERIFY(!QFile::exists(folder + "CustomerService.txt"));
}

void TestOnlineLists::oversizeListFallsBack()
{
    QByteArray huge = starList("5", {"a.png"});
    // Inserts a 1 MiB member right after the opening brace; the JSON stays valid, yet the
    // compiled-in six show synchronously and nothing is cached.
    huge.insert(1, "\"pad\":\"" + QByteArray(1024 * 1024, 'x') + "\",");
    m_server->setRoute("GET", kStarsPath, 200, huge);
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    QVERIFY(m_manager->loadFeaturedOperators());
    QCOMPARE(stars.count(), 6);
    QVERIFY(stars.first().at(1).toBool());
    QVERIFY(!QFile::exists(m_config + "/Stars.txt"));
}

void TestOnlineLists::silentServerIsGivenUp()
{
    // A server that takes the connection and never answers holds the page
    // only for the transfer time-out; then the compiled-in list shows.
    m_op->settings->setValue(QStringLiteral("transferTimeoutMs"), 1000);
    m_server->setRoute("GET", kStarsPath, 200, starList("6", {"a.png"}));
    m_server->setRouteBehaviour("GET", kStarsPath, TestHttpServer::Behaviour::NeverAnswer);
    QSignalSpy stars(m_manager, &LuRegisterLoginManager::starAdded);
    QElapsedTimer clock;
    clock.start();
    // The load blocks until the time-out; elapsed must lie between 900 and 3500 ms.
    QVERIFY(m_manager->loadFeaturedOperators());
    const qint64 elapsed = clock.elapsed();
    m_op->settings->remove(QStringLiteral("transferTimeoutMs"));
    QCOMPARE(stars.count(), 6);
    QVERIFY(stars.first().at(1).toBool());
    QVERIFY2(elapsed >= 900 && elapsed < 3500, qPrintable(QString::number(elapsed)));
}

void TestOnlineLists::startUpWaitsForBothListsAtMostOnce_data()
{
    QTest::addColumn<int>("answerAfterMs");
    // Accepts the connections and never answers.
    QTest::newRow("silent server") << -1;
    // Answers both lists, new versions, long after the budget.
    QTest::newRow("late answers") << 2500;
}

void TestOnlineLists::startUpWaitsForBothListsAtMostOnce()
{
    QFETCH(int, answerAfterMs);
    const bool silent = answerAfterMs < 0;
    // qMax keeps the delay at 0 for the silent row, whose behaviour is set separately below.
    m_server->setRoute("GET", kStarsPath, 200, starList(QStringLiteral("late-%1").arg(answerAfterMs), {"s1.png"}),
                       qMax(0, answerAfterMs));
    m_server->setRoute("GET", kContactsPath, 200,
                       contactList(QStringLiteral("late-%1").arg(answerAfterMs), {{"c1.png", "cn"}}),
                       qMax(0, answerAfterMs));
    if (silent) {
        m_server->setRouteBehaviour("GET", kStarsPath, TestHttpServer::Behaviour::NeverAnswer);
        m_server->setRouteBehaviour("GET", kContactsPath, TestHttpServer::Behaviour::NeverAnswer);
    }
    m_server->setRoute("POST", "/ad/players/s1.png", 200, png(Qt::red), 0, "image/png");
    m_server->setRoute("POST", "/ad/CustomerService/c1.png", 200, png(Qt::red), 0, "image/png");

    // The pages in the main window's order, within one start-up budget.
    QElapsedTimer clock;
    clock.start();
    // All three constructors share one 1000 ms wait; endListWaitBudget closes the budget.
    m_manager->beginListWaitBudget(1000);
    LuPanelStarList grid;
    LuStarTreeWidget table;
    LuMediaServer contacts;
    m_manager->endListWaitBudget();
    const qint64 elapsed = clock.elapsed();
    // One second for both, not the transfer time-out (4 s) for each.
    QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
    // Both requests went out; the server may take them in only once the test
    // is back in the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(kStarsPath), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(kContactsPath), 1, 5000);
    // Meanwhile the compiled-in lists show.
    QCOMPARE(grid.cardList().size(), 6);
    QCOMPARE(table.tree()->topLevelItemCount(), 6);
    QCOMPARE(contacts.cardList().size(), 1);
    QVERIFY(contacts.personList().first()->picture().startsWith(":/src/Icons/CustimerService/"));

    if (silent) {
        // Given up at the transfer time-out: nothing changes, nothing cached.
        QTest::qWait(LuRegisterLoginManager::transferTimeoutMs() + 500);
        QCOMPARE(grid.cardList().size(), 6);
        QCOMPARE(contacts.cardList().size(), 1);
        QVERIFY(!QFile::exists(m_config + "/Stars.txt"));
        return;
    }
    // The server's lists replace the compiled-in ones when they come.
    QTRY_COMPARE_WITH_TIMEOUT(grid.cardList().size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(contacts.cardList().size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(contacts.personList().first()->picture(), m_config + "/CustomerService/c1.png", 10000);
    QCOMPARE(table.tree()->topLevelItemCount(), 1);
    QCOMPARE(table.tree()->topLevelItem(0)->text(1), QStringLiteral("Op1"));
    QVERIFY(QFile::exists(m_config + "/Stars.txt"));
}

void TestOnlineLists::gridFollowsTheWidth()
{
    // The closed port gives the compiled-in list.
    pointContentAt(QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    LuPanelStarList grid;
    grid.show();
    grid.resize(650, 400);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    // At 650 px wide the grid uses 3 columns.
    QCOMPARE(grid.columnCount(), 3);
    LuStart extra;
    // The same LuStart is added seven times; after that the rows hold 3, 3 and 1 items.
    for (int i = 0; i < 7; ++i)
        grid.addStar(&extra, true);
    auto rowSizes = [&grid]() {
        QList<int> sizes;
        for (LuCardRow *row : grid.rowList())
            sizes << row->items().size();
        return sizes;
    };
    QCOMPARE(rowSizes(), QList<int>({3, 3, 1}));
    // At 850 px: 4 columns, rows of 4 and 3. At 150 px: 1 column, so seven rows.
    grid.resize(850, 400);
    QApplication::processEvents();
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(rowSizes(), QList<int>({4, 3}));
    grid.resize(150, 400);
    QApplication::processEvents();
    QCOMPARE(grid.columnCount(), 1);
    QCOMPARE(rowSizes().size(), 7);
    // After clearCards the next card starts a fresh single row.
    grid.clearCards();
    QVERIFY(grid.cardList().isEmpty());
    grid.addStar(&extra, true);
    QCOMPARE(rowSizes(), QList<int>({1}));
}

void TestOnlineLists::contactCardShowsWholeTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("chinese") << 0;
    QTest::newRow("english, with the WhatsApp row") << 1;
}

// Every value of a contact card fits the fixed card; an address too long for
// it is elided in the middle and kept whole in its tool tip.
void TestOnlineLists::contactCardShowsWholeTexts()
{
    QFETCH(int, language);
    m_op->setLanguage(language);
    // The translator is installed only for English and removed once the card has been shown, so
    // the card's texts were built with it.
    QTranslator english;
    if (language == 1) {
        QVERIFY(english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        QCoreApplication::installTranslator(&english);
    }
    LuServerPerson person;
    person.setName(QStringLiteral("Sample Agent A"));
    person.setCountry(QStringLiteral("Exampleland"));
    person.setEmail(QStringLiteral("agent.a.longer-name@example.invalid"));
    person.setTelephone(QStringLiteral("+1 555 0100"));
    person.setWechat(QStringLiteral("sample_a"));
    person.setWhatsapp(QStringLiteral("+1 555 0100"));
    LuServerPersonItem card(&person);
    // The fixed 230 x 345 size is the card the texts must fit.
    card.setFixedSize(230, 345);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCoreApplication::processEvents();
    QCoreApplication::removeTranslator(&english);

    // Each value label's text must be no wider than the label's contents rect.
    for (const char *name : {"labelName", "labelCountry", "labelEmail_", "labelNumber_", "labelWeChat_"}) {
        auto *value = card.findChild<QLabel *>(QLatin1String(name));
        QVERIFY(value);
        const int width = value->contentsRect().width();
        QVERIFY2(value->fontMetrics().horizontalAdvance(value->text()) <= width,
                 qPrintable(QStringLiteral("%1: \"%2\" in %3 px").arg(QLatin1String(name), value->text()).arg(width)));
    }
    auto *email = card.findChild<QLabel *>(QStringLiteral("labelEmail_"));
    // The email is too long for the card: its tool tip keeps it whole, and the shown text keeps
    // both ends around an ellipsis, U+2026.
    QCOMPARE(email->toolTip(), person.email());
    QVERIFY2(email->text().startsWith(QLatin1String("agent")) && email->text().endsWith(QLatin1String(".invalid")),
             qPrintable(email->text()));
    QVERIFY(email->text().contains(QChar(0x2026)));
}

void TestOnlineLists::contactPictureSizeIsCheckedBeforeDecoding_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    QTest::newRow("ordinary") << QSize(300, 120) << true;
    // 4096 pixels wide is still shown; 4097 is refused.
    QTest::newRow("largest allowed") << QSize(4096, 8) << true;
    QTest::newRow("one pixel too wide") << QSize(4097, 8) << false;
    // A file of a few kilobytes announcing 16000 x 16000 pixels.
    QTest::newRow("16000 square") << QSize(16000, 16000) << false;
}

void TestOnlineLists::contactPictureSizeIsCheckedBeforeDecoding()
{
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    QByteArray bomb;
    {
        // A one-bit image filled with one value compresses well, so even 16000 x 16000 pixels
        // stays under 4 MiB, and refusal must come from the dimensions, not the file size.
        QImage image(size, QImage::Format_Mono);
        image.fill(1);
        QBuffer buffer(&bomb);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
    }
    QVERIFY(bomb.size() < 4 * 1024 * 1024);
    // Served as the contact's picture of a new list: stored, announced, and
    // its card built.
    m_server->setRoute("GET", kContactsPath, 200, contactList(QStringLiteral("bomb-%1").arg(size.width()),
                                                               {{"big.png", "cn"}}));
    m_server->setRoute("POST", "/ad/CustomerService/big.png", 200, bomb, 0, "image/png");
    LuMediaServer page;
    // Right after the page built the card (this runs after its slot):
    // building it did not decode on the GUI thread.
    bool decodingAfterBuild = false;
    // Connected after the page was built, so it runs after the page's own slot for the same signal
    // and sees the card just built, with decoding still under way.
    connect(m_manager, &LuRegisterLoginManager::mediaServerPersonAdded, &page, [&page, &decodingAfterBuild]() {
        auto *built = qobject_cast<LuServerPersonItem *>(page.cardList().last());
        decodingAfterBuild = built && built->isLoadingPicture();
    });
    QTRY_COMPARE_WITH_TIMEOUT(page.cardList().size(), 1, 10000);
    auto *card = qobject_cast<LuServerPersonItem *>(page.cardList().first());
    QVERIFY(card);
    QVERIFY(decodingAfterBuild);
    // Once decoding ends, the label holds a pixmap only when the size was allowed.
    QTRY_VERIFY_WITH_TIMEOUT(!card->isLoadingPicture(), 10000);
    const QPixmap picture = card->findChild<QLabel *>("label")->pixmap(Qt::ReturnByValue);
    QCOMPARE(picture.isNull(), !shown);
    if (shown)
        QCOMPARE(picture.size(), QSize(200, 153));
}

QTEST_MAIN(TestOnlineLists)
#include "tst_onlinelists.moc"
