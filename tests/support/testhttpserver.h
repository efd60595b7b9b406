#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QString>
#include <QUrl>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (random port) for tests. Answers from a
// route table (method + path -> status, body, optional delay) and records
// every request it receives. Unknown routes get 404 with an empty body.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;                       // without the query
        QString target;                     // as sent, with the query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // How a route answers: with its reply; never (the connection stays open
    // and silent); by closing the connection without a reply; or with its
    // reply sent one byte every dripIntervalMs.
    enum class Behaviour { Answer, NeverAnswer, Close, Drip };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" ("https://" once useTls succeeded)
    QUrl baseUrl() const;

    // Serves https from now on, with this certificate and key, on a new port
    // (the plain one is closed, its open connections dropped). False when TLS
    // is not available.
    bool useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Connections taken so far, and those whose TLS handshake completed.
    int connectionCount() const { return m_connectionCount; }
    int encryptedCount() const { return m_encryptedCount; }

    void setRoute(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                  int delayMs = 0, const QByteArray &contentType = "application/json");
    // A one-shot answer for the next request to method + path; queued answers
    // are used in order before the route set with setRoute.
    void queueReply(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                    int delayMs = 0);
    void setRouteBehaviour(const QByteArray &method, const QString &path, Behaviour behaviour,
                           int dripIntervalMs = 1000);
    // An extra header on the route's reply (for example Location).
    void setRouteHeader(const QByteArray &method, const QString &path, const QByteArray &name,
                        const QByteArray &value);
    void clearRoutes();
    // Close the connection after every reply instead of keeping it alive.
    void setCloseAfterReply(bool close) { m_closeAfterReply = close; }

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsFor(const QString &path) const;
    int requestCount(const QString &path) const { return requestsFor(path).size(); }
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until count requests for path arrived or the time
    // is up.
    bool waitForRequests(const QString &path, int count, int timeoutMs);

    // A loopback port on which nothing listens (bound once, then closed).
    static quint16 closedPort();

signals:
    void requestReceived(const QString &path);

private:
    struct Route {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        QByteArray contentType;
        Behaviour behaviour = Behaviour::Answer;
        int dripIntervalMs = 1000;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct Connection {
        QByteArray buffer;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool parseOne(QTcpSocket *socket, QByteArray &buffer);
    void respond(QTcpSocket *socket, const Request &request);
    static QByteArray reasonPhrase(int status);
    static QString routeKey(const QByteArray &method, const QString &path);

    QTcpServer *m_server = nullptr;
    QHash<QString, Route> m_routes; // key: method + ' ' + path
    QHash<QString, QList<Route>> m_queued;
    QHash<QTcpSocket *, Connection> m_connections;
    QList<Request> m_requests;
    bool m_closeAfterReply = false;
    bool m_tls = false;
    int m_connectionCount = 0;
    int m_encryptedCount = 0;
};
