#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

#include "account/core/requestoperator.h"

class LuRequestWorker;
class LuServerPerson;
class LuStart;
class QNetworkAccessManager;

// The process-wide account manager: sends the account requests, turns the
// login and token replies into login state, checks for updates and keeps the
// local usage counters. Lives on the GUI thread and is never deleted.
class LuRegisterLoginManager : public QObject
{
    Q_OBJECT
public:
    static LuRegisterLoginManager *instance();

    // Sends the login request; the result always arrives later as errorCode.
    bool login(const QString &account, const QString &password);
    bool requestSmsCode(const QString &account, int forReset);
    bool registerAccount(const QJsonObject &body);
    bool changePassword(const QString &account, const QString &newPassword);

    // The service's digest of a password, with the configured salt.
    QString hashPassword(const QString &password) const;
    // Salt of the digest: the setting "passwordSalt", read with the service's
    // own salt as default and never written.
    static QString passwordSalt();

    // Total time allowed for one account request: the setting
    // "requestTimeoutMs" (default 10000), never written.
    static int requestTimeoutMs();

    // Serial of the request sent last, of any kind (0 before the first one).
    quint64 lastRequestSerial() const;
    // Serial of the login request sent last (0 before the first one).
    quint64 lastLoginSerial() const { return m_lastLoginSerial; }
    // While a result is being emitted (errorCode, requestError,
    // requestTimeOut, requestFinished): the serial of the request it answers;
    // 0 otherwise. Lets a dialog act only on the requests it sent itself.
    quint64 replySerial() const;

    // Deletes a folder tree: false for an empty path, true when the folder is
    // gone (or never was). Links inside are removed as links, never
    // followed; hidden entries stay, and then the folder does too (false).
    // Parent folders are left alone.
    static bool removeFolder(const QString &path);

    // Update check against the content server; waits at most
    // transferTimeoutMs(), however slowly the server answers.
    bool checkForUpdate();
    // The same check without waiting: done(newer) is called for this check
    // alone, within transferTimeoutMs(), on this object's thread.
    void startUpdateCheck(std::function<void(bool newer)> done);
    bool hasPendingUpdateDownload() const;
    static QString updaterDownloadFolder();
    // The weighted number of a dotted version (last group 1, then 10, 100
    // ...). Kept for what reads it; it is not an order of versions (4.2.20
    // weighs more than 4.3.0): updates are decided by
    // AccountProtocol::compareVersions.
    static int versionToNumber(const QString &version);
    // Total time allowed for the version file and for each list download,
    // start to end: the setting "transferTimeoutMs" (default 4000), never
    // written.
    static int transferTimeoutMs();

    // Local usage counters ("info.assist").
    static QString usageStatisticsPath();
    void loadUsageStatistics();
    void saveUsageStatistics();
    QJsonObject transCodeStatistics() const { return m_transCode; }
    void setTransCodeStatistics(const QJsonObject &statistics);
    QJsonObject ledCalStatistics() const { return m_ledCal; }
    void setLedCalStatistics(const QJsonObject &statistics);
    QDateTime usageTimeStamp() const { return m_timeStamp; }

    // The featured-operator and customer-service lists of the content
    // server, cached by version in the configuration folder; their pictures
    // are fetched one at a time and each entry is announced once its picture
    // is stored. The list download waits at most transferTimeoutMs(). A
    // load while the same list's pictures (or the list itself) are still
    // coming is refused.
    bool loadFeaturedOperators();
    bool loadCustomerServiceContacts(bool english);
    // Start-up: while the main window is built its pages load both lists,
    // and all waiting for them together takes at most `ms`. A list that has
    // not come when the budget is spent shows from the cache or the
    // compiled-in copy at once; when it comes later and is new, its first
    // announced entry is preceded by featuredOperatorsReplaced() or
    // serviceContactsReplaced(), and the panels show it instead.
    void beginListWaitBudget(int ms);
    void endListWaitBudget();
    void parseFeaturedOperators(const QJsonObject &list, bool local);
    void parseServiceContacts(const QJsonObject &list, bool english, bool local);
    void loadBuiltinFeaturedOperators();
    void loadBuiltinServiceContacts();
    bool featuredOperatorCacheComplete();
    bool serviceContactCacheComplete();
    static void ensureFolder(const QString &path);
    static QString configFolder();
    static QString contactFolder();
    bool featuredOperatorChainRunning() const { return m_starCursor < m_starChain.size(); }
    bool serviceContactChainRunning() const { return m_personCursor < m_personChain.size(); }

signals:
    void requestFinished(RequestOperator oper, QByteArray array);
    void requestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void requestTimeOut(RequestOperator oper);
    void errorCode(RequestOperator oper, int nCode, QVariant value = QVariant());
    void starAdded(LuStart *star, bool local);
    void mediaServerPersonAdded(LuServerPerson *person);
    // A list announced earlier gives way to the server's, which follows.
    void featuredOperatorsReplaced();
    void serviceContactsReplaced();

public slots:
    void onRequestFinished(RequestOperator oper, QByteArray array);
    void onRequestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void onLoginChanged(bool login);

private:
    LuRegisterLoginManager();
    void configureWorker();
    void handleLoginReply(const QByteArray &bytes, bool newest);
    void handleTokenReply(const QByteArray &bytes);
    static QNetworkReply *sendUpdateCheck(QNetworkAccessManager *manager);
    static bool readUpdateReply(QNetworkReply *reply);
    QNetworkReply *requestList(const QString &path);
    // Waits for a list reply: until it ends, or within the start-up budget
    // when one is open. True when the reply has ended.
    bool waitForList(QNetworkReply *reply);
    static QByteArray takeListBody(QNetworkReply *reply, bool *ok);
    void showFeaturedOperatorsWithoutServer(const QJsonObject &cached);
    void showServiceContactsWithoutServer(const QJsonObject &cached, bool english);
    // A server list that came: cached and announced as new, or taken as the
    // cached one of the same version. late: something is shown already.
    bool takeFeaturedOperators(const QByteArray &body, bool late);
    bool takeServiceContacts(const QByteArray &body, bool english, bool late);
    void onStarPicture(const QByteArray &data);
    void onServicePersonPicture(const QByteArray &data);
    void requestNextStarPicture();
    void requestNextServicePersonPicture();

    QNetworkAccessManager *m_listManager = nullptr;
    bool m_listWaitBudgetOpen = false;
    qint64 m_listWaitBudgetMs = 0;
    qint64 m_listWaitSpentMs = 0;
    bool m_lateStarList = false;
    bool m_lateContactList = false;
    bool m_replaceStarsFirst = false;
    bool m_replaceContactsFirst = false;
    bool m_staleStarList = false;
    bool m_personPictureFailed = false;
    QList<LuStart *> m_stars;
    QList<LuStart *> m_starChain;
    int m_starCursor = 0;
    QList<LuServerPerson *> m_persons;
    QList<LuServerPerson *> m_personChain;
    int m_personCursor = 0;
    QDateTime m_timeStamp;
    QJsonObject m_transCode;
    QJsonObject m_ledCal;
    LuRequestWorker *m_worker = nullptr;
    QNetworkAccessManager *m_updateManager = nullptr;
    quint64 m_lastLoginSerial = 0;
};
