// The advertisement thread: reading the configuration, the built-in fallback
// offline, the server fetch with its time-out and cache, picture downloads
// and the rotation.

#include "account/core/advertisingthread.h"

#include "tests/support/testhttpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray config(const QByteArray &version, const QByteArray &interval, const QByteArray &files)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><version value=\"" + version
           + "\"/><AdvertisingPosList intervalSec=\"" + interval + "\"><AdvertisingPos>" + files
           + "</AdvertisingPos></AdvertisingPosList></Root>";
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAdvertisingThread : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void offlineUsesBuiltIns();
    void fetchTimesOut();
    void newVersionReplacesCacheAndPictures();
    void sameVersionKeepsCache();
    void rotationDownloadsAndAnnounces();
    void stepAndShowWrap();
};

void TestAdvertisingThread::parse_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("interval");
    const QByteArray files = "<File type=\"cn\" name=\"a.png\" url=\"u1\"/><File type=\"en\" name=\"b.png\"/>"
                             "<File name=\"c.png\"/><File type=\"cn\" name=\"../evil.png\"/>"
                             "<File type=\"cn\" name=\"sub/x.png\"/><File type=\"cn\" name=\"d.png\"/>";
    QTest::newRow("chinese") << config("2", "7", files) << false << true
                             << QStringList{QStringLiteral("a.png"), QStringLiteral("d.png")} << 7;
    QTest::newRow("english") << config("2", "7", files) << true << true << QStringList{QStringLiteral("b.png")} << 7;
    QTest::newRow("interval not a number") << config("2", "x", files) << true << true
                                           << QStringList{QStringLiteral("b.png")} << 0;
    QTest::newRow("not xml") << QByteArray("<html>oops") << false << false << QStringList() << 5;
    QTest::newRow("other root") << QByteArray("<Other/>") << false << false << QStringList() << 5;
}

void TestAdvertisingThread::parse()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, english);
    QFETCH(bool, ok);
    QFETCH(QStringList, names);
    QFETCH(int, interval);
    AdvertisingConfig cfg;
    bool hasVersion = false;
    QCOMPARE(AdvertisingThread::parseConfiguration(xml, english, cfg, &hasVersion), ok);
    QCOMPARE(cfg.intervalSec, interval);
    if (!ok)
        return;
    QVERIFY(hasVersion);
    QCOMPARE(cfg.version, QStringLiteral("2"));
    QCOMPARE(cfg.positions.size(), 1);
    QStringList got;
    for (const AdvertisingFile &file : cfg.positions.first().files)
        got << file.name;
    QCOMPARE(got, names);
}

void TestAdvertisingThread::offlineUsesBuiltIns()
{
    QTemporaryDir cache;
    AdvertisingThread thread;
    thread.setEnglish(true);
    thread.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/ad/").arg(TestHttpServer::closedPort()));
    thread.setCacheDir(cache.path());
    QElapsedTimer timer;
    timer.start();
    thread.loadConfiguration();
    QVERIFY(timer.elapsed() < 500);
    AdvertisingConfig cfg = thread.advertisingConfig();
    QVERIFY(cfg.builtIn);
    QCOMPARE(cfg.intervalSec, 5);
    QCOMPARE(cfg.positions.first().files.size(), 4);
    QCOMPARE(thread.picturePath(cfg.positions.first().files.first().name), QStringLiteral(":/src/Icons/Kv1_en.jpg"));
    QVERIFY(!thread.fetchConfiguration());
    QVERIFY(thread.advertisingConfig().builtIn);
    QVERIFY(QDir(cache.path()).entryList(QDir::Files).isEmpty());

    AdvertisingThread chinese;
    chinese.loadConfiguration();
    QCOMPARE(chinese.advertisingConfig().positions.first().files.size(), 3);
}

void TestAdvertisingThread::fetchTimesOut()
{
    QTemporaryDir cache;
    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200,
                    config("9", "5", "<File type=\"cn\" name=\"a.png\"/>"), 5000, "text/xml");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.setNetworkTimeout(400);
    thread.loadConfiguration();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!thread.fetchConfiguration());
    QVERIFY(timer.elapsed() < 2500);
    QCOMPARE(server.requestCount(QStringLiteral("/ad//advertisingConfigure.xml")), 1);
    QVERIFY(thread.advertisingConfig().builtIn);
}

void TestAdvertisingThread::newVersionReplacesCacheAndPictures()
{
    QTemporaryDir cache;
    const QByteArray oldConfig = config("1", "5", "<File type=\"cn\" name=\"a.png\"/>");
    QFile old(cache.path() + QStringLiteral("/advertisingConfigure.xml"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(oldConfig);
    old.close();
    QFile stale(cache.path() + QStringLiteral("/a.png"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    TestHttpServer server;
    const QByteArray newConfig = config("2", "3", "<File type=\"cn\" name=\"a.png\" url=\"https://x.example/\"/>");
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200, newConfig, 0, "text/xml");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    QCOMPARE(thread.advertisingConfig().version, QStringLiteral("1"));   // the cache, without the network
    QVERIFY(thread.fetchConfiguration());
    AdvertisingConfig cfg = thread.advertisingConfig();
    QCOMPARE(cfg.version, QStringLiteral("2"));
    QCOMPARE(cfg.intervalSec, 3);
    QVERIFY(!cfg.builtIn);
    QVERIFY(!QFile::exists(cache.path() + QStringLiteral("/a.png")));   // fetched again later
    QCOMPARE(readFile(cache.path() + QStringLiteral("/advertisingConfigure.xml")), newConfig + "\n");
}

void TestAdvertisingThread::sameVersionKeepsCache()
{
    QTemporaryDir cache;
    const QByteArray cached = config("4", "6", "<File type=\"cn\" name=\"a.png\"/><File type=\"cn\" name=\"b.png\"/>");
    QFile file(cache.path() + QStringLiteral("/advertisingConfigure.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cached);
    file.close();
    QFile picture(cache.path() + QStringLiteral("/a.png"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("kept");
    picture.close();

    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200,
                    config("4", "6", "<File type=\"cn\" name=\"z.png\"/>"), 0, "text/xml");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    QVERIFY(thread.fetchConfiguration());
    QCOMPARE(thread.advertisingConfig().positions.first().files.size(), 2);
    QCOMPARE(readFile(cache.path() + QStringLiteral("/a.png")), QByteArray("kept"));
    QCOMPARE(readFile(cache.path() + QStringLiteral("/advertisingConfigure.xml")), cached);
}

void TestAdvertisingThread::rotationDownloadsAndAnnounces()
{
    QTemporaryDir cache;
    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200,
                    config("3", "0", "<File type=\"cn\" name=\"a.png\" url=\"ua\"/><File type=\"cn\" name=\"b.png\" url=\"ub\"/>"),
                    0, "text/xml");
    server.setRoute("GET", QStringLiteral("/ad//a.png"), 200, "picture-a", 0, "image/png");
    // b.png is missing on the server: no broken file is kept for it.
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    QSignalSpy shown(&thread, &AdvertisingThread::haveUpdataSignal);
    thread.startRotation();
    // Interval 0: every tick rotates, so both advertisements come round.
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 4, 5000);
    thread.stopRotation();
    QVERIFY(!thread.isRunning());
    QCOMPARE(readFile(cache.path() + QStringLiteral("/a.png")), QByteArray("picture-a"));
    QVERIFY(!QFile::exists(cache.path() + QStringLiteral("/b.png")));
    QSet<QString> paths;
    for (const QList<QVariant> &args : qAsConst(shown)) {
        QCOMPARE(args.at(2).toInt(), 0);
        paths.insert(args.at(0).toString());
    }
    QCOMPARE(paths, (QSet<QString>{cache.path() + QStringLiteral("/a.png"), cache.path() + QStringLiteral("/b.png")}));
}

void TestAdvertisingThread::stepAndShowWrap()
{
    AdvertisingThread thread;
    thread.loadConfiguration();   // three built-in advertisements
    QSignalSpy shown(&thread, &AdvertisingThread::haveUpdataSignal);
    thread.stepAdvertisement(0, -1);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral(":/src/Icons/rx2.png"));
    thread.stepAdvertisement(0, 1);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral(":/src/Icons/tz1.png"));
    thread.showAdvertisement(0, 99);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral(":/src/Icons/rx2.png"));
    thread.showAdvertisement(1, 0);   // no such position
    thread.stepAdvertisement(-1, 1);
    QCOMPARE(shown.count(), 3);
}

QTEST_GUILESS_MAIN(TestAdvertisingThread)
#include "tst_advertisingthread.moc"
