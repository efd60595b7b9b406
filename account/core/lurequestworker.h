#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include "account/core/requestoperator.h"

class QNetworkAccessManager;
class LuNetworkRequest;

// Builds one request per call, sends it on the worker's network manager and
// relays its outcome tagged with the request's operator. Lives on the GUI
// thread; the server addresses and the language are set by the owner.
class LuRequestWorker : public QObject
{
    Q_OBJECT
public:
    explicit LuRequestWorker(QObject *parent = nullptr);

    // Base addresses (scheme, host, port) of the account service, the points
    // platform and the content server, without a trailing slash.
    void setAccountServerUrl(const QString &url) { m_accountServer = url; }
    void setPointsServerUrl(const QString &url) { m_pointsServer = url; }
    void setContentServerUrl(const QString &url) { m_contentServer = url; }
    // Total time allowed for one exchange (0: three times its time-out).
    void setTransferTimeout(int ms) { m_transferTimeout = ms; }
    int transferTimeout() const { return m_transferTimeout; }
    // English interface: the bodies that carry "lang" get "en".
    void setEnglish(bool english) { m_english = english; }

    bool requestLogin(const QString &account, const QString &password);
    bool requestLoginToken(const QString &account, const QString &password);
    bool requestSmsCode(const QString &account, int forReset);
    bool requestRegister(const QJsonObject &body);
    bool requestChangePassword(const QString &account, const QString &newPassword);
    bool requestServicePersonPicture(const QString &fileName);
    bool requestStarPicture(const QString &fileName);

    // Salt of the password digest (the service's own unless set).
    void setPasswordSalt(const QString &salt) { m_salt = salt; }
    QString passwordSalt() const { return m_salt; }
    static QString defaultPasswordSalt();
    // Lower-case hex MD5 of the password's UTF-8 bytes followed by the salt:
    // what the service takes in place of the password.
    static QString hashPassword(const QString &password, const QString &salt = defaultPasswordSalt());
    static QString machineCode();
    // "email" when the account holds an at-sign, else "telephone".
    static QString accountKey(const QString &account);
    // Path of a picture in a server folder: the name is one path segment,
    // percent-encoded, so that no character of it can change the URL.
    static QString pictureUrl(const QString &base, const QString &folder, const QString &fileName);

    // Serial of the request built last.
    quint64 lastRequestSerial() const { return m_lastSerial; }
    // While an outcome is being emitted: the serial of the request it belongs
    // to; 0 otherwise.
    quint64 currentReplySerial() const { return m_replySerial; }

signals:
    void requestSend(LuNetworkRequest *request);
    void requestFinished(RequestOperator oper, QByteArray array);
    void requestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void requestTimeOut(RequestOperator oper);

public slots:
    void onRequestSend(LuNetworkRequest *request);

private:
    enum class Payload { Text, Credentials, Picture };
    bool sendRequest(const QString &url, const QJsonObject &body, RequestOperator oper, Payload payload,
                     int timeoutMs = 0);
    QString joinUrl(const QString &base, const QString &path) const;

    QNetworkAccessManager *m_manager = nullptr;
    QString m_accountServer;
    QString m_pointsServer;
    QString m_contentServer;
    bool m_english = false;
    QString m_salt = defaultPasswordSalt();
    int m_transferTimeout = 0;
    quint64 m_lastSerial = 0;
    quint64 m_replySerial = 0;
};
