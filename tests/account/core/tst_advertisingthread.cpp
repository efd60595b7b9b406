// The advertisement thread: reading the configuration, the built-in fallback
// offline, the server fetch with its time-out and cache, picture downloads
// and the rotation.

#include "account/core/advertisingthread.h"

#include "tests/support/testhttpserver.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a configuration with one advertisement position. The three parts are pasted in unescaped,
// so callers can pass any attribute text or raw File elements.
QByteArray config(const QByteArray &version, const QByteArray &interval, const QByteArray &files)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><version value=\"" + version
           + "\"/><AdvertisingPosList intervalSec=\"" + interval + "\"><AdvertisingPos>" + files
           + "</AdvertisingPos></AdvertisingPosList></Root>";
}

// Nested elements inside a valid Root, depth levels deep in all.
QByteArray nested(int depth)
{
    QByteArray xml = "<Root>";
    // Each inner level adds 7 bytes, three for <a> and four for </a>, and the Root tags take 13
    // more, so the string never regrows. nested(1) is just an empty Root; nested(3) has two <a>
    // levels inside Root.
    xml.reserve(depth * 7 + 16);
    for (int i = 1; i < depth; ++i)
        xml += "<a>";
    for (int i = 1; i < depth; ++i)
        xml += "</a>";
    return xml + "</Root>";
}

// A real PNG of the given size (one bit per pixel, so even a large one is
// small to make and to send).
QByteArray png(const QSize &size)
{
    // Format_Mono stores one bit per pixel, which keeps even a 16000 x 16000 image cheap to build.
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into bytes, so the encoded PNG is returned without touching disk.
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so comparing it with expected contents fails
    // the check rather than crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own temporary cache folder and server, so no test depends on another's
// files.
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
    void hostileConfigurationIsRefused_data();
    void hostileConfigurationIsRefused();
    void hostileCachedCopyIsRefused();
    void pictureNamesAreEncodedAndChecked();
    void oversizePictureIsNotCached();
    void traversalNamesNeverLeaveTheCache();
};

void TestAdvertisingThread::parse_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("interval");
    // The list mixes languages with names that fail the picture-name check. ../evil.png and
    // sub/x.png must be dropped, and c.png, which has no type, belongs to neither language.
    const QByteArray files = "<File type=\"cn\" name=\"a.png\" url=\"u1\"/><File type=\"en\" name=\"b.png\"/>"
                             "<File name=\"c.png\"/><File type=\"cn\" name=\"../evil.png\"/>"
                             "<File type=\"cn\" name=\"sub/x.png\"/><File type=\"cn\" name=\"d.png\"/>";
    QTest::newRow("chinese") << config("2", "7", files) << false << true
                             << QStringList{QStringLiteral("a.png"), QStringLiteral("d.png")} << 7;
    // English keeps only the en entry, b.png.
    QTest::newRow("english") << config("2", "7", files) << true << true << QStringList{QStringLiteral("b.png")} << 7;
    // An interval that is not a number becomes 0, while the rest still parses.
    QTest::newRow("interval not a number") << config("2", "x", files) << true << true
                                           << QStringList{QStringLiteral("b.png")} << 0;
    // A failed parse still leaves an interval of 5 in cfg.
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
    // hasVersion reports whether a version element was found. It may also be left out, as
    // hostileConfigurationIsRefused does.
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
    // closedPort gives a port with no listener, so any fetch fails quickly.
    thread.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/ad/").arg(TestHttpServer::closedPort()));
    thread.setCacheDir(cache.path());
    QElapsedTimer timer;
    timer.start();
    // loadConfiguration reads only the cache folder. With the folder empty, the built-in English
    // set of four is chosen, with an interval of 5.
    thread.loadConfiguration();
    // Loading never touches the network: far below the 4 s fetch time-out.
    QVERIFY(timer.elapsed() < 2000);
    AdvertisingConfig cfg = thread.advertisingConfig();
    QVERIFY(cfg.builtIn);
    QCOMPARE(cfg.intervalSec, 5);
    QCOMPARE(cfg.positions.first().files.size(), 4);
    // Built-in names map to Qt resource paths, not to files in the cache folder.
    QCOMPARE(thread.picturePath(cfg.positions.first().files.first().name), QStringLiteral(":/src/Icons/Kv1_en.jpg"));
    QVERIFY(!thread.fetchConfiguration());
    QVERIFY(thread.advertisingConfig().builtIn);
    // A failed fetch leaves the built-ins in place and writes nothing to the cache.
    QVERIFY(QDir(cache.path()).entryList(QDir::Files).isEmpty());

    // Without setEnglish, the Chinese built-in set of three is used.
    AdvertisingThread chinese;
    chinese.loadConfiguration();
    QCOMPARE(chinese.advertisingConfig().positions.first().files.size(), 3);
}

void TestAdvertisingThread::fetchTimesOut()
{
    QTemporaryDir cache;
    TestHttpServer server;
    // The reply is held back 5000 ms, far past the 400 ms time-out set below. The doubled slash
    // comes from the base URL ending in /ad/ and the thread adding another slash before the file
    // name.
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
    // Returning within 2.5 s shows the time-out took effect, and the request count of 1 shows
    // there is no retry.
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
    // A cached picture from version 1 that must be removed when a new version arrives.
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
    // The new text is cached with one newline appended after the body.
    QCOMPARE(readFile(cache.path() + QStringLiteral("/advertisingConfigure.xml")), newConfig + "\n");
}

void TestAdvertisingThread::sameVersionKeepsCache()
{
    QTemporaryDir cache;
    // Version 4 is cached with two files, while the server sends version 4 with a different single
    // file.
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
    // With equal versions the server's list is ignored: the cached two-file list stays, and
    // neither the picture nor the cached configuration is rewritten.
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
    const QByteArray pictureA = png(QSize(8, 8));
    server.setRoute("GET", QStringLiteral("/ad//a.png"), 200, pictureA, 0, "image/png");
    // b.png is missing on the server: no broken file is kept for it.
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    // Each emission carries the picture path first, and the loop below checks that the third
    // argument is 0 every time.
    QSignalSpy shown(&thread, &AdvertisingThread::haveUpdataSignal);
    thread.startRotation();
    // Interval 0: every tick rotates, so both advertisements come round.
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 4, 5000);
    thread.stopRotation();
    // stopRotation returns only once the thread has finished.
    QVERIFY(!thread.isRunning());
    QCOMPARE(readFile(cache.path() + QStringLiteral("/a.png")), pictureA);
    QVERIFY(!QFile::exists(cache.path() + QStringLiteral("/b.png")));
    QSet<QString> paths;
    for (const QList<QVariant> &args : qAsConst(shown)) {
        QCOMPARE(args.at(2).toInt(), 0);
        paths.insert(args.at(0).toString());
    }
    // b.png is still announced with its cache path, even though no file was written for it.
    QCOMPARE(paths, (QSet<QString>{cache.path() + QStringLiteral("/a.png"), cache.path() + QStringLiteral("/b.png")}));
}

void TestAdvertisingThread::stepAndShowWrap()
{
    AdvertisingThread thread;
    thread.loadConfiguration();   // three built-in advertisements
    QSignalSpy shown(&thread, &AdvertisingThread::haveUpdataSignal);
    // Stepping back from the first advertisement wraps to the last, and stepping forward from the
    // last wraps to the first.
    thread.stepAdvertisement(0, -1);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral(":/src/Icons/rx2.png"));
    thread.stepAdvertisement(0, 1);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral(":/src/Icons/tz1.png"));
    // An index past the end shows the last advertisement rather than wrapping; wrapping 99 over
    // three would give the first.
    thread.showAdvertisement(0, 99);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral(":/src/Icons/rx2.png"));
    thread.showAdvertisement(1, 0);   // no such position
    thread.stepAdvertisement(-1, 1);
    // Positions 1 and -1 do not exist, so neither call emits, and the count stays at the three
    // emissions above.
    QCOMPARE(shown.count(), 3);
}

void TestAdvertisingThread::hostileConfigurationIsRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ok");
    const QByteArray files = "<File type=\"cn\" name=\"a.png\"/>";
    QTest::newRow("ordinary") << config("2", "5", files) << true;
    // Depth counts Root itself: 64 levels are accepted and 65 refused.
    QTest::newRow("64 deep") << nested(64) << true;
    QTest::newRow("65 deep") << nested(65) << false;
    // Deep enough to overflow a thread's stack in a recursive parser.
    QTest::newRow("25000 deep") << nested(25000) << false;
    // Each entity repeats the previous one ten times, so &c; would expand to 1000 characters; a
    // document type with entities is refused outright.
    QTest::newRow("document type with entities")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                      "<Root><version value=\"&c;\"/></Root>")
        << false;
    // Any document type is refused, even one with no entities and an otherwise empty Root.
    QTest::newRow("document type alone")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"file:///etc/passwd\"><Root/>") << false;
    // Well-formed, but over 1 MB.
    QTest::newRow("over one megabyte") << config("2", "5", files + "<!--" + QByteArray(1024 * 1024, 'x') + "-->")
                                       << false;
}

void TestAdvertisingThread::hostileConfigurationIsRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    AdvertisingConfig cfg;
    QCOMPARE(AdvertisingThread::parseConfiguration(xml, false, cfg), ok);

    // The same text from the server, fetched on the advertisement thread:
    // refused there too, without a crash, and nothing is cached.
    QTemporaryDir cache;
    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200, xml, 0, "text/xml");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    // Starting rotation makes the thread fetch the configuration itself.
    thread.startRotation();
    QVERIFY(server.waitForRequests(QStringLiteral("/ad//advertisingConfigure.xml"), 1, 5000));
    // The configuration is cached only when it parses, so the file's presence must equal ok.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache.path() + QStringLiteral("/advertisingConfigure.xml")) == ok, 5000);
    thread.stopRotation();
    // A refused configuration leaves the built-in set in place.
    QCOMPARE(thread.advertisingConfig().builtIn, !ok);
}

void TestAdvertisingThread::hostileCachedCopyIsRefused()
{
    // The cached copy came from a server too: a deep one is not parsed.
    QTemporaryDir cache;
    QFile file(cache.path() + QStringLiteral("/advertisingConfigure.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The 25000-deep cached copy must be refused, leaving the built-ins.
    file.write(nested(25000));
    file.close();
    AdvertisingThread thread;
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    QVERIFY(thread.advertisingConfig().builtIn);
}

void TestAdvertisingThread::pictureNamesAreEncodedAndChecked()
{
    // The configuration file's own name is refused in any letter case, but with a further
    // extension it is an ordinary picture name.
    QVERIFY(!AdvertisingThread::isSafePictureName(QStringLiteral("advertisingConfigure.xml")));
    QVERIFY(!AdvertisingThread::isSafePictureName(QStringLiteral("AdvertisingConfigure.XML")));
    QVERIFY(AdvertisingThread::isSafePictureName(QStringLiteral("advertisingConfigure.xml.png")));

    // A name with characters that mean something in a URL reaches the server
    // as one path segment; a name equal to the configuration file is dropped
    // and never requested.
    QTemporaryDir cache;
    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200,
                    config("5", "5", "<File type=\"cn\" name=\"a b#c?d%.png\"/>"
                                     "<File type=\"cn\" name=\"advertisingConfigure.xml\"/>"),
                    0, "text/xml");
    // Blank, #, ? and % are sent as %20, %23, %3F and %25, so the whole name stays one path
    // segment and no part of it reads as a query or fragment.
    server.setRoute("GET", QStringLiteral("/ad//a%20b%23c%3Fd%25.png"), 200, png(QSize(4, 4)), 0, "image/png");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    thread.startRotation();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache.path() + QStringLiteral("/a b#c?d%.png")), 5000);
    thread.stopRotation();
    // The entry named like the configuration file is dropped from the parsed list, leaving one.
    QCOMPARE(thread.advertisingConfig().positions.first().files.size(), 1);
    QStringList targets;
    for (const TestHttpServer::Request &request : server.requests())
        targets << request.target;
    // There are exactly two requests: the configuration and the one remaining picture.
    QCOMPARE(targets, (QStringList{QStringLiteral("/ad//advertisingConfigure.xml"),
                                   QStringLiteral("/ad//a%20b%23c%3Fd%25.png")}));
    // The cached configuration still starts with the XML header, so no download overwrote it.
    QVERIFY(readFile(cache.path() + QStringLiteral("/advertisingConfigure.xml")).startsWith("<?xml"));
}

void TestAdvertisingThread::oversizePictureIsNotCached()
{
    // A width of 4096 pixels is accepted and 4097 refused; data that is not an image is refused
    // too.
    QVERIFY(AdvertisingThread::isAcceptablePicture(png(QSize(4096, 16))));
    QVERIFY(!AdvertisingThread::isAcceptablePicture(png(QSize(4097, 16))));
    QVERIFY(!AdvertisingThread::isAcceptablePicture(QByteArray("<html>not a picture</html>")));

    // 16000 x 16000: a small file that would decode to hundreds of megabytes.
    const QByteArray huge = png(QSize(16000, 16000));
    // The encoded file stays under 1 MB, so its refusal comes from its dimensions, not its file
    // size.
    QVERIFY(huge.size() < 1024 * 1024);
    QVERIFY(!AdvertisingThread::isAcceptablePicture(huge));
    QTemporaryDir cache;
    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200,
                    config("6", "5", "<File type=\"cn\" name=\"huge.png\"/><File type=\"cn\" name=\"ok.png\"/>"), 0,
                    "text/xml");
    server.setRoute("GET", QStringLiteral("/ad//huge.png"), 200, huge, 0, "image/png");
    server.setRoute("GET", QStringLiteral("/ad//ok.png"), 200, png(QSize(16, 16)), 0, "image/png");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache.path());
    thread.loadConfiguration();
    thread.startRotation();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache.path() + QStringLiteral("/ok.png")), 5000);
    thread.stopRotation();
    // huge.png is requested once and never written, while ok.png from the same list is still
    // cached.
    QCOMPARE(server.requestCount(QStringLiteral("/ad//huge.png")), 1);
    QVERIFY(!QFile::exists(cache.path() + QStringLiteral("/huge.png")));
}

void TestAdvertisingThread::traversalNamesNeverLeaveTheCache()
{
    // home/LumaretTemp/Advertisingtmp, with a canary two folders up.
    QTemporaryDir home;
    // The cache folder sits two levels below the canary, so ../../canary2 from inside it names the
    // canary.
    const QString cache = home.path() + QStringLiteral("/LumaretTemp/Advertisingtmp");
    QVERIFY(QDir().mkpath(cache));
    QFile canary(home.path() + QStringLiteral("/canary2"));
    QVERIFY(canary.open(QIODevice::WriteOnly));
    canary.write("keep");
    canary.close();
    // A cached version 1, so the server's version 2 counts as new and sets off the removal of old
    // pictures.
    QFile old(cache + QStringLiteral("/advertisingConfigure.xml"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(config("1", "5", "<File type=\"cn\" name=\"a.png\"/>"));
    old.close();

    // A new version naming the canary: it is neither deleted nor fetched nor
    // written, whatever the server sends for it.
    TestHttpServer server;
    server.setRoute("GET", QStringLiteral("/ad//advertisingConfigure.xml"), 200,
                    config("2", "5",
                           "<File type=\"cn\" name=\"../../canary2\"/><File type=\"cn\" name=\"..\"/>"
                           "<File type=\"cn\" name=\"Stars.txt\"/><File type=\"cn\" name=\"ok.png\"/>"),
                    0, "text/xml");
    server.setRoute("GET", QStringLiteral("/ad//ok.png"), 200, png(QSize(8, 8)), 0, "image/png");
    // This route would serve a valid picture for the encoded traversal name; the request list
    // below shows it is never asked for.
    server.setRoute("GET", QStringLiteral("/ad//..%2F..%2Fcanary2"), 200, png(QSize(8, 8)), 0, "image/png");
    AdvertisingThread thread;
    thread.setBaseUrl(server.baseUrl().toString() + QStringLiteral("/ad/"));
    thread.setCacheDir(cache);
    thread.loadConfiguration();
    thread.startRotation();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache + QStringLiteral("/ok.png")), 5000);
    thread.stopRotation();
    // The canary keeps its contents, so it was neither deleted during the clean-up nor
    // overwritten.
    QCOMPARE(readFile(home.path() + QStringLiteral("/canary2")), QByteArray("keep"));
    // Of the four entries only ok.png survives; the two traversal names and the reserved Stars.txt
    // are dropped.
    QCOMPARE(thread.advertisingConfig().positions.first().files.size(), 1);
    QStringList targets;
    for (const TestHttpServer::Request &request : server.requests())
        targets << request.target;
    QCOMPARE(targets, (QStringList{QStringLiteral("/ad//advertisingConfigure.xml"), QStringLiteral("/ad//ok.png")}));
}

// Runs the slots in declaration order under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAdvertisingThread)
#include "tst_advertisingthread.moc"
