// Replies are bounded: a body past its limit, a reply announcing one, and a
// server that trickles or never ends its body all end the exchange as a
// failure, soon, without the body piling up in memory.

#include "account/core/advertisingthread.h"
#include "account/core/onlinerecords.h"
#include "account/ui/decodeabout.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/core/lunetworkrequest.h"
#include "account/core/lurequestworker.h"
#include "account/core/replyguard.h"
#include "app/state/decodeoperator.h"
#include "tests/support/endlesspeer.h"
#include "tests/support/streampeer.h"
#include "tests/support/testhttpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>


namespace {

// What one worker request reported.
struct Outcome
{
    bool finished = false;
    QByteArray body;
    QList<QNetworkReply::NetworkError> errors;
};

// A value of this process's status in kB (0 when unknown): "VmRSS" now,
// "VmHWM" the peak since the last resetPeakResident().
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 residentKb()
{
    return statusKb("VmRSS");
}

// Starts a new peak of the resident memory at what is resident now.
bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

class TestReplyLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endlessBodyIsCut_data();
    void endlessBodyIsCut();
    void endlessBodyThroughTheProgram_data();
    void endlessBodyThroughTheProgram();
    void announcedOversizeIsRefused_data();
    void announcedOversizeIsRefused();
    void tricklingServerMeetsTheDeadline_data();
    void tricklingServerMeetsTheDeadline();
    void requestDeadlineEndsATrickle();
    void readLimitHoldsWhileTheClientIsBusy_data();
    void readLimitHoldsWhileTheClientIsBusy();
    void replyStreamedWhileTheBodyIsSent_data();
    void replyStreamedWhileTheBodyIsSent();
    void pictureNamesArePercentEncoded_data();
    void pictureNamesArePercentEncoded();

private:
    // Runs one request of the given kind against the peer; returns whether
    // it ended as a failure with an empty body.
    bool failsAgainst(const QString &kind, const QUrl &base, int *elapsedMs);
    // Login or picture request through the worker: ends failed, with no body.
    bool workerRequestFails(const QString &kind, const QString &url, int waitMs);
    // Makes one request of the program's against the peer the way the
    // program makes it; returns whether it ended as the program's failure.
    bool programRequestFails(const QString &kind, EndlessPeer &peer);
    LuRequestWorker *m_worker = nullptr;
};

void TestReplyLimits::initTestCase()
{
    qRegisterMetaType<QNetworkReply::NetworkError>();
    m_worker = new LuRequestWorker(this);
}

bool TestReplyLimits::failsAgainst(const QString &kind, const QUrl &base, int *elapsedMs)
{
    const QString url = base.toString();
    QElapsedTimer clock;
    clock.start();
    if (kind == QLatin1String("update check")) {
        DecodeOperator::instance()->settings->setValue(QStringLiteral("contentServerUrl"), url);
        const bool newer = LuRegisterLoginManager::instance()->checkForUpdate();
        *elapsedMs = int(clock.elapsed());
        return !newer;
    }
    if (kind == QLatin1String("advertisement configuration")) {
        QTemporaryDir cache;
        AdvertisingThread thread;
        thread.setBaseUrl(url + QStringLiteral("/ad/"));
        thread.setCacheDir(cache.path());
        thread.setNetworkTimeout(1500);
        thread.loadConfiguration();
        const bool fetched = thread.fetchConfiguration();
        *elapsedMs = int(clock.elapsed());
        return !fetched && thread.advertisingConfig().builtIn;
    }

    // The request's own deadline is three times its 5 s time-out; the limit
    // must end it long before that.
    const bool failed = workerRequestFails(kind, url, 12000);
    *elapsedMs = int(clock.elapsed());
    return failed;
}

bool TestReplyLimits::workerRequestFails(const QString &kind, const QString &url, int waitMs)
{
    Outcome outcome;
    connect(m_worker, &LuRequestWorker::requestFinished, this,
            [&outcome](RequestOperator, const QByteArray &bytes) {
                outcome.finished = true;
                outcome.body = bytes;
            });
    connect(m_worker, &LuRequestWorker::requestError, this,
            [&outcome](RequestOperator, QNetworkReply::NetworkError error) { outcome.errors << error; });
    m_worker->setAccountServerUrl(url);
    m_worker->setContentServerUrl(url);
    if (kind == QLatin1String("login"))
        m_worker->requestLogin(QStringLiteral("13800000000"), QStringLiteral("pw"));
    else if (kind == QLatin1String("contact picture"))
        m_worker->requestServicePersonPicture(QStringLiteral("p.png"));
    else
        m_worker->requestStarPicture(QStringLiteral("p.png"));
    (void)QTest::qWaitFor([&outcome]() { return outcome.finished; }, waitMs);
    m_worker->disconnect(this);
    return outcome.finished && outcome.body.isEmpty() && outcome.errors.size() == 1;
}

void TestReplyLimits::endlessBodyIsCut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("login") << QStringLiteral("login") << QByteArray("application/json") << ReplyGuard::kTextBytes;
    QTest::newRow("update check") << QStringLiteral("update check") << QByteArray("application/json")
                                  << ReplyGuard::kTextBytes;
    QTest::newRow("advertisement configuration")
        << QStringLiteral("advertisement configuration") << QByteArray("text/xml") << ReplyGuard::kTextBytes;
    QTest::newRow("picture") << QStringLiteral("picture") << QByteArray("image/png") << ReplyGuard::kPictureBytes;
}

void TestReplyLimits::endlessBodyIsCut()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contentType);
    QFETCH(qint64, limit);
    // No length announced: the body simply never ends. The peer gives up
    // after 30 s.
    StreamPeer peer(StreamPeer::head(200, contentType), QByteArray(64 * 1024, '7'), 0, 30000);
    const qint64 residentBefore = residentKb();
    int elapsed = 0;
    QVERIFY(failsAgainst(kind, peer.baseUrl(), &elapsed));
    QTRY_VERIFY_WITH_TIMEOUT(peer.closedByClient(), 5000);
    QCOMPARE(peer.requests(), 1);
    // Cut near the limit: what was sent is the limit plus what was in flight
    // until the connection closed (loopback moves a few hundred MB/s), not a
    // stream that grows for as long as the server likes; memory stays flat.
    QVERIFY2(peer.bytesSent() < limit + 256 * 1024 * 1024, qPrintable(QString::number(peer.bytesSent())));
    QVERIFY2(residentKb() - residentBefore < 128 * 1024, qPrintable(QString::number(residentKb() - residentBefore)));
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
}

bool TestReplyLimits::programRequestFails(const QString &kind, EndlessPeer &peer)
{
    const QString url = peer.baseUrl().toString();
    DecodeOperator *op = DecodeOperator::instance();
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    auto untilIdle = [&peer](int requests) {
        return QTest::qWaitFor([&peer, requests]() { return peer.requests() >= requests && peer.idle(); }, 20000);
    };

    if (kind == QLatin1String("update check")) {
        op->settings->setValue(QStringLiteral("contentServerUrl"), url);
        bool done = false;
        bool newer = true;
        manager->startUpdateCheck([&done, &newer](bool answer) {
            done = true;
            newer = answer;
        });
        return QTest::qWaitFor([&done]() { return done; }, 20000) && !newer && untilIdle(1);
    }
    if (kind == QLatin1String("advertisement configuration")) {
        QTemporaryDir cache;
        AdvertisingThread thread;
        thread.setBaseUrl(url + QStringLiteral("/ad/"));
        thread.setCacheDir(cache.path());
        thread.loadConfiguration();
        return !thread.fetchConfiguration() && thread.advertisingConfig().builtIn && untilIdle(1);
    }
    if (kind == QLatin1String("advertisement thread")) {
        // A cached configuration naming one picture: the thread asks for a
        // newer configuration and then for the picture, both in its own
        // thread, and both never end.
        QTemporaryDir cache;
        QFile copy(cache.filePath(QStringLiteral("advertisingConfigure.xml")));
        if (!copy.open(QIODevice::WriteOnly))
            return false;
        copy.write(R"(<Root><version value="7"/><AdvertisingPosList intervalSec="60"><AdvertisingPos>)"
                   R"(<File type="cn" name="p.png" url="https://example.invalid/"/></AdvertisingPos>)"
                   R"(</AdvertisingPosList></Root>)");
        copy.close();
        AdvertisingThread thread;
        thread.setBaseUrl(url + QStringLiteral("/ad/"));
        thread.setCacheDir(cache.path());
        thread.loadConfiguration();
        thread.startRotation();
        const bool ended = untilIdle(2);
        thread.stopRotation();
        return ended && thread.advertisingConfig().version == QLatin1String("7")
               && !QFile::exists(cache.filePath(QStringLiteral("p.png")));
    }
    if (kind == QLatin1String("featured-operator list") || kind == QLatin1String("contact list")) {
        op->settings->setValue(QStringLiteral("contentServerUrl"), url);
        const bool stars = kind == QLatin1String("featured-operator list");
        const QString cache = stars ? LuRegisterLoginManager::configFolder() + QStringLiteral("Stars.txt")
                                    : LuRegisterLoginManager::contactFolder() + QStringLiteral("CustomerService.txt");
        QFile::remove(cache);
        const bool loaded = stars ? manager->loadFeaturedOperators() : manager->loadCustomerServiceContacts(false);
        // The list that did not come is not cached (nor shown) now or later.
        return loaded && untilIdle(1) && !QFile::exists(cache);
    }
    if (kind == QLatin1String("points balance")) {
        op->settings->setValue(QStringLiteral("pointsServerUrl"), url);
        DecodeAbout page(nullptr);
        op->setUserIdAndToken(QStringLiteral("u"), QStringLiteral("t"));
        auto *balance = page.findChild<QLabel *>(QStringLiteral("label_beanCount"));
        const bool ended = untilIdle(1) && QTest::qWaitFor([balance]() { return !balance->text().isEmpty(); }, 5000);
        const QString shown = balance->text();
        op->setUserIdAndToken(QString(), QString());
        return ended && page.pointsRequestCount() == 1 && shown == QLatin1String("0");
    }

    return workerRequestFails(kind, url, 20000) && untilIdle(1);
}

void TestReplyLimits::endlessBodyThroughTheProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("limit");
    const qint64 text = ReplyGuard::kTextBytes;
    const qint64 picture = ReplyGuard::kPictureBytes;
    QTest::newRow("update check") << "update check" << text;
    QTest::newRow("advertisement configuration") << "advertisement configuration" << text;
    QTest::newRow("advertisement thread") << "advertisement thread" << picture;
    QTest::newRow("featured-operator list") << "featured-operator list" << text;
    QTest::newRow("contact list") << "contact list" << text;
    QTest::newRow("featured-operator picture") << "featured-operator picture" << picture;
    QTest::newRow("contact picture") << "contact picture" << picture;
    QTest::newRow("login") << "login" << text;
    QTest::newRow("points balance") << "points balance" << text;
}

void TestReplyLimits::endlessBodyThroughTheProgram()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    // The peer sends from a thread of its own, as fast as the client takes
    // it: only the client's own limit holds it back.
    EndlessPeer peer(StreamPeer::head(200, "application/octet-stream"));
    QVERIFY(peer.baseUrl().port() > 0);
    const qint64 residentBefore = residentKb();
    const bool peakKnown = resetPeakResident();

    QVERIFY(programRequestFails(kind, peer));

    // Every connection was ended by the program, near its limit: what was
    // sent is the limit plus what the two socket buffers of loopback hold.
    const qint64 perRequest = peer.bytesSent() / qMax(1, peer.requests());
    QVERIFY2(perRequest < limit + 64 * 1024 * 1024, qPrintable(QString::number(peer.bytesSent())));
    QCOMPARE(peer.closedByClient(), peer.requests());
    // Memory: the peak of this process stays within 100 MB of where it was.
    const qint64 growthKb = (peakKnown ? statusKb("VmHWM") : residentKb()) - residentBefore;
    QVERIFY2(growthKb < 100 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
}

void TestReplyLimits::announcedOversizeIsRefused_data()
{
    endlessBodyIsCut_data();
}

void TestReplyLimits::announcedOversizeIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contentType);
    QFETCH(qint64, limit);
    // A reply that announces more than the limit is dropped at its head.
    StreamPeer peer(StreamPeer::head(200, contentType, limit + 1), QByteArray(1024, '7'), 50, 30000);
    int elapsed = 0;
    QVERIFY(failsAgainst(kind, peer.baseUrl(), &elapsed));
    QTRY_VERIFY_WITH_TIMEOUT(peer.closedByClient(), 5000);
    QVERIFY2(peer.bytesSent() < limit, qPrintable(QString::number(peer.bytesSent())));
}

void TestReplyLimits::tricklingServerMeetsTheDeadline_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("deadlineMs");
    QTest::newRow("update check") << QStringLiteral("update check") << LuRegisterLoginManager::transferTimeoutMs();
    QTest::newRow("advertisement configuration") << QStringLiteral("advertisement configuration") << 1500;
}

void TestReplyLimits::tricklingServerMeetsTheDeadline()
{
    QFETCH(QString, kind);
    QFETCH(int, deadlineMs);
    // One byte every 300 ms keeps a time-out that counts only silence alive
    // for ever; the peer gives up after 30 s.
    StreamPeer peer(StreamPeer::head(200, "application/json", 100000), QByteArray(1, ' '), 300, 30000);
    int elapsed = 0;
    QVERIFY(failsAgainst(kind, peer.baseUrl(), &elapsed));
    QVERIFY2(elapsed < 3 * deadlineMs, qPrintable(QString::number(elapsed)));
    QTRY_VERIFY_WITH_TIMEOUT(peer.closedByClient(), 5000);
}

void TestReplyLimits::requestDeadlineEndsATrickle()
{
    // A request of the transport with a short time-out: the time-out is
    // reported, and at three time-outs the exchange is aborted and reported
    // as failed, however the server trickles.
    StreamPeer peer(StreamPeer::head(200, "application/json", 100000), QByteArray(1, ' '), 100, 30000);
    QNetworkAccessManager manager;
    auto *request = new LuNetworkRequest;
    request->setTimeout(400);
    request->moveToOwnThread(true);
    request->setUrl(peer.baseUrl().toString() + QStringLiteral("/user/userLogin"));
    request->setOperator(RequestOperator::Login);
    const int deadline = request->deadline();
    QCOMPARE(deadline, 1200);
    QSignalSpy timedOut(request, &LuNetworkRequest::requestTimeOut);
    QSignalSpy failed(request, &LuNetworkRequest::requestError);
    QSignalSpy finished(request, &LuNetworkRequest::requestFinished);
    QElapsedTimer clock;
    clock.start();
    request->send(&manager);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY2(clock.elapsed() < 3 * deadline, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(timedOut.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);
    QVERIFY(finished.first().first().toByteArray().isEmpty());
}

void TestReplyLimits::readLimitHoldsWhileTheClientIsBusy_data()
{
    QTest::addColumn<bool>("post");
    QTest::newRow("GET") << false;
    QTest::newRow("POST") << true;
}

void TestReplyLimits::readLimitHoldsWhileTheClientIsBusy()
{
    QFETCH(bool, post);
    // The thread that owns the reply is busy while the server streams: only
    // the network layer's own limit can hold the reading back, not an abort
    // from the owner. Once the owner is free, the first byte past the cap
    // ends the exchange (as over the limit, long before its deadline, not
    // stalled just below the cap), and the connection with it.
    EndlessPeer peer(StreamPeer::head(200, "application/json"));
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(peer.baseUrl().toString() + QStringLiteral("/api")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    ReplyGuard::prepare(request);
    const int deadlineMs = 20000;
    QNetworkReply *reply = post ? manager.post(request, QByteArray("{}")) : manager.get(request);
    ReplyGuard::guard(reply, ReplyGuard::kTextBytes, deadlineMs);
    // Lets the exchange start (a POST starts from the event loop), then
    // keeps this thread busy.
    QCoreApplication::processEvents();
    QThread::msleep(600);
    QVERIFY2(peer.bytesSent() < ReplyGuard::kTextBytes + 24 * 1024 * 1024, qPrintable(QString::number(peer.bytesSent())));
    QVERIFY(QTest::qWaitFor([reply]() { return reply->isFinished(); }, deadlineMs / 2));
    QCOMPARE(ReplyGuard::failure(reply), QNetworkReply::UnknownContentError);
    QVERIFY(ReplyGuard::readBody(reply, ReplyGuard::kTextBytes).isEmpty());
    delete reply;
    QTRY_VERIFY_WITH_TIMEOUT(peer.idle(), 5000);
    QCOMPARE(peer.closedByClient(), 1);
    QVERIFY2(peer.bytesSent() < ReplyGuard::kTextBytes + 24 * 1024 * 1024, qPrintable(QString::number(peer.bytesSent())));
}

void TestReplyLimits::replyStreamedWhileTheBodyIsSent_data()
{
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<QNetworkReply::NetworkError>("expected");
    // The peer answers as soon as it has the request head and never reads
    // the body. A small body is on its way at once: the reply is cut at its
    // limit. A body larger than what the sockets buffer is never sent in
    // full, so the client never starts reading the reply; only the request's
    // deadline ends that exchange.
    QTest::newRow("small body") << 64 << QNetworkReply::UnknownContentError;
    QTest::newRow("body larger than the socket buffers") << 32 * 1024 * 1024 << QNetworkReply::TimeoutError;
}

void TestReplyLimits::replyStreamedWhileTheBodyIsSent()
{
    QFETCH(int, bodyBytes);
    QFETCH(QNetworkReply::NetworkError, expected);
    EndlessPeer peer(StreamPeer::head(200, "application/json"));
    QNetworkAccessManager manager;
    auto *request = new LuNetworkRequest;
    request->setTimeout(1000);
    request->moveToOwnThread(true);
    request->setUrl(peer.baseUrl().toString() + QStringLiteral("/user/register"));
    request->setBody(QJsonObject {{QStringLiteral("remark"), QString(bodyBytes, QLatin1Char('r'))}});
    request->setOperator(RequestOperator::Register);
    const int deadline = request->deadline();
    QSignalSpy failed(request, &LuNetworkRequest::requestError);
    QSignalSpy finished(request, &LuNetworkRequest::requestFinished);
    const qint64 residentBefore = residentKb();
    const bool peakKnown = resetPeakResident();
    QElapsedTimer clock;
    clock.start();
    request->send(&manager);
    // Ends however the server behaves: by its limit or at its deadline.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10 * deadline);
    QVERIFY2(clock.elapsed() < 3 * deadline, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<QNetworkReply::NetworkError>(), expected);
    QVERIFY(finished.first().first().toByteArray().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(peer.idle(), 5000);
    QCOMPARE(peer.closedByClient(), 1);
    QVERIFY2(peer.bytesSent() < ReplyGuard::kTextBytes + 64 * 1024 * 1024, qPrintable(QString::number(peer.bytesSent())));
    const qint64 growthKb = (peakKnown ? statusKb("VmHWM") : residentKb()) - residentBefore;
    // The body itself is held a few times over while it is sent.
    QVERIFY2(growthKb < 100 * 1024 + 4 * bodyBytes / 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
}

void TestReplyLimits::pictureNamesArePercentEncoded_data()
{
    QTest::addColumn<bool>("contact");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::newRow("plain") << false << "star.png" << "/ad/players/star.png";
    QTest::newRow("space, hash, question mark") << false << "a b#c?.png" << "/ad/players/a%20b%23c%3F.png";
    QTest::newRow("percent and slash") << true << "50%/../x.png" << "/ad/CustomerService/50%25%2F..%2Fx.png";
    QTest::newRow("non-ASCII") << true << "客服.png" << "/ad/CustomerService/%E5%AE%A2%E6%9C%8D.png";
}

void TestReplyLimits::pictureNamesArePercentEncoded()
{
    QFETCH(bool, contact);
    QFETCH(QString, name);
    QFETCH(QString, target);
    TestHttpServer server;
    m_worker->setContentServerUrl(server.baseUrl().toString());
    if (contact)
        m_worker->requestServicePersonPicture(name);
    else
        m_worker->requestStarPicture(name);
    QVERIFY(server.waitForRequests(target, 1, 5000));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().target, target);
}

QTEST_MAIN(TestReplyLimits)
#include "tst_replylimits.moc"
