// Replies are bounded: a body past its limit, a reply announcing one, and a
// server that trickles or never ends its body all end the exchange as a
// failure, soon, without the body piling up in memory.

#include "account/core/advertisingthread.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/core/lunetworkrequest.h"
#include "account/core/lurequestworker.h"
#include "account/core/replyguard.h"
#include "app/state/decodeoperator.h"
#include "tests/support/streampeer.h"
#include "tests/support/testhttpserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// What one worker request reported.
struct Outcome
{
    bool finished = false;
    QByteArray body;
    QList<QNetworkReply::NetworkError> errors;
};

// Resident memory of this process, in kB (0 when unknown).
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

class TestReplyLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endlessBodyIsCut_data();
    void endlessBodyIsCut();
    void announcedOversizeIsRefused_data();
    void announcedOversizeIsRefused();
    void tricklingServerMeetsTheDeadline_data();
    void tricklingServerMeetsTheDeadline();
    void requestDeadlineEndsATrickle();
    void pictureNamesArePercentEncoded_data();
    void pictureNamesArePercentEncoded();

private:
    // Runs one request of the given kind against the peer; returns whether
    // it ended as a failure with an empty body.
    bool failsAgainst(const QString &kind, const QUrl &base, int *elapsedMs);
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
    else
        m_worker->requestStarPicture(QStringLiteral("p.png"));
    // The request's own deadline is three times its 5 s time-out; the limit
    // must end it long before that.
    (void)QTest::qWaitFor([&outcome]() { return outcome.finished; }, 12000);
    *elapsedMs = int(clock.elapsed());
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
