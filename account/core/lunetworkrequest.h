#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include "account/core/requestoperator.h"

class QNetworkAccessManager;
class QThread;
class QTimer;

// One POST to an online service. The request lives in a thread of its own,
// where its time-out timer runs and its outcome is reported; once the reply
// has ended and been handed on, the request, its timer and its thread are
// released.
class LuNetworkRequest : public QObject
{
    Q_OBJECT
public:
    LuNetworkRequest();
    ~LuNetworkRequest() override;

    void setUrl(const QString &url) { m_url = url; }
    QString url() const { return m_url; }
    void setBody(const QJsonObject &body) { m_body = body; }
    QJsonObject body() const { return m_body; }
    void setOperator(RequestOperator oper) { m_operator = oper; }
    RequestOperator requestOperator() const { return m_operator; }
    void setTimeout(int ms);
    int timeout() const;
    // Largest reply body taken (ReplyGuard::kTextBytes unless set).
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    // The whole exchange is aborted at its deadline, however slowly the
    // server sends; a late answer before that is still delivered. The
    // deadline is the transfer time-out when one is set (never shorter than
    // the reported time-out), else three times the time-out.
    void setTransferTimeout(int ms) { m_transferTimeout = ms; }
    int deadline() const { return m_transferTimeout > 0 ? qMax(m_transferTimeout, timeout()) : 3 * timeout(); }
    // The body holds a password or its digest: it is sent only to https or to
    // a loopback address, else refused as a failed connection.
    void setCarriesCredentials(bool carries) { m_carriesCredentials = carries; }
    bool carriesCredentials() const { return m_carriesCredentials; }
    // A number that tells this request from every other one of the run.
    quint64 serial() const { return m_serial; }

    // Moves the request (with its timer) to its own thread and starts it.
    void moveToOwnThread(bool move);
    // Posts the body as compact JSON on the given manager. Call on the
    // manager's thread.
    void send(QNetworkAccessManager *manager);

signals:
    void requestFinished(QByteArray array);
    void requestError(QNetworkReply::NetworkError error);
    void requestTimeOut(RequestOperator oper);
    void startTimer();

public slots:
    void onRequest(const QByteArray &bytes);
    void onError(QNetworkReply::NetworkError error);

private:
    void release();
    void fail(QNetworkReply::NetworkError error);

    QString m_url;
    QJsonObject m_body;
    QNetworkRequest m_request;
    int m_method = 4;
    RequestOperator m_operator = RequestOperator::Unset;
    QNetworkReply *m_reply = nullptr;
    QThread *m_thread = nullptr;
    QTimer *m_timer = nullptr;
    quint64 m_serial = 0;
    qint64 m_maxReplyBytes = 0;
    int m_transferTimeout = 0;
    bool m_carriesCredentials = false;
};
