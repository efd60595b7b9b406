#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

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

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;

    void setRoute(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                  int delayMs = 0, const QByteArray &contentType = "application/json");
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
    };
    struct Connection {
        QByteArray buffer;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool parseOne(QTcpSocket *socket, QByteArray &buffer);
    void respond(QTcpSocket *socket, const Request &request);
    static QByteArray reasonPhrase(int status);

    QTcpServer *m_server = nullptr;
    QHash<QString, Route> m_routes; // key: method + ' ' + path
    QHash<QTcpSocket *, Connection> m_connections;
    QList<Request> m_requests;
    bool m_closeAfterReply = false;
};
