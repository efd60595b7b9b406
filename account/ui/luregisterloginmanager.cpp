/*
 * Hands account requests to one LuRequestWorker, reconfigured from the settings before each send,
 * and turns its login and token answers into the login state held by DecodeOperator; other answers
 * pass on through this object's own signals. A login state that turns true triggers a token
 * request, and its answer stores the user id and token. The update check fetches a version file,
 * either blocking or with a callback. Usage counters are kept in memory and the whole JSON file is
 * rewritten on each change.
 */
#include "account/ui/luregisterloginmanager.h"

#include <QAtomicPointer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QtGlobal>

#include <limits>

#include "account/core/accountprotocol.h"
#include "account/core/lurequestworker.h"
#include "account/core/replyguard.h"
#include "app/state/decodeoperator.h"
#include "app/state/version.h"

namespace {
// Published with a release store and read with acquire loads, so a thread that sees the pointer
// also sees the fully built object.
QAtomicPointer<LuRegisterLoginManager> g_instance;
QMutex g_instanceMutex;

} // namespace

LuRegisterLoginManager *LuRegisterLoginManager::instance()
{
    // Double-checked creation: the lock is taken only while no instance exists, and the pointer is
    // read again under it, so two racing first calls still build just one manager.
    LuRegisterLoginManager *manager = g_instance.loadAcquire();
    if (!manager) {
        QMutexLocker lock(&g_instanceMutex);
        manager = g_instance.loadAcquire();
        if (!manager) {
            manager = new LuRegisterLoginManager;
            g_instance.storeRelease(manager);
        }
    }
    return manager;
}

LuRegisterLoginManager::LuRegisterLoginManager()
    : QObject(nullptr)
{
    registerRequestOperatorMetaType();
    m_worker = new LuRequestWorker(this);
    // Login, token and picture answers are handled here, while the worker's timeout goes straight
    // to this object's requestTimeOut signal without a handler in between.
    connect(m_worker, &LuRequestWorker::requestFinished, this, &LuRegisterLoginManager::onRequestFinished);
    connect(m_worker, &LuRequestWorker::requestError, this, &LuRegisterLoginManager::onRequestError);
    connect(m_worker, &LuRequestWorker::requestTimeOut, this, &LuRegisterLoginManager::requestTimeOut);
    // A change of login state reaches onLoginChanged, which asks for the login token.
    connect(DecodeOperator::instance(), &DecodeOperator::sigIsLogin, this, &LuRegisterLoginManager::onLoginChanged);
}

quint64 LuRegisterLoginManager::replySerial() const
{
    return m_worker->currentReplySerial();
}

quint64 LuRegisterLoginManager::lastRequestSerial() const
{
    return m_worker->lastRequestSerial();
}

QString LuRegisterLoginManager::passwordSalt()
{
    // Read afresh on each call, so a changed setting is used at the next request; the worker's
    // default salt applies when the key is absent.
    const QString salt = DecodeOperator::instance()
                             ->settings->value(QStringLiteral("passwordSalt"), LuRequestWorker::defaultPasswordSalt())
                             .toString();
    return salt;
}

QString LuRegisterLoginManager::hashPassword(const QString &password) const
{
    return LuRequestWorker::hashPassword(password, passwordSalt());
}

int LuRegisterLoginManager::requestTimeoutMs()
{
    bool ok = false;
    const int ms = DecodeOperator::instance()->settings->value(QStringLiteral("requestTimeoutMs"), 10000).toInt(&ok);
    // Out-of-range values are clamped rather than refused: 500 gives 1000 and 900000 gives 600000,
    // while a value that is not a number gives the default 10000.
    return ok ? qBound(1000, ms, 600000) : 10000;
}

int LuRegisterLoginManager::transferTimeoutMs()
{
    bool ok = false;
    const int ms = DecodeOperator::instance()->settings->value(QStringLiteral("transferTimeoutMs"), 4000).toInt(&ok);
    // Same clamping with its own limits: 100 becomes 500, 120000 becomes 60000, and non-numeric
    // text falls back to 4000.
    return ok ? qBound(500, ms, 60000) : 4000;
}

// Runs before each send, so server addresses, language and salt changed since the last request
// take effect. The worker's transfer timeout comes from requestTimeoutMs, not from
// transferTimeoutMs.
void LuRegisterLoginManager::configureWorker()
{
    DecodeOperator *op = DecodeOperator::instance();
    m_worker->setTransferTimeout(requestTimeoutMs());
    m_worker->setPasswordSalt(passwordSalt());
    m_worker->setAccountServerUrl(op->accountServerUrl());
    m_worker->setPointsServerUrl(op->pointsServerUrl());
    m_worker->setContentServerUrl(op->contentServerUrl());
    m_worker->setEnglish(!op->isChinese());
}

bool LuRegisterLoginManager::login(const QString &account, const QString &password)
{
    configureWorker();
    const bool result = m_worker->requestLogin(account, password);
    // Read right after the send, so it is this login's serial; onRequestFinished compares it with
    // the reply's serial to tell the newest login from earlier ones.
    m_lastLoginSerial = m_worker->lastRequestSerial();
    return result;
}

bool LuRegisterLoginManager::requestSmsCode(const QString &account, int forReset)
{
    configureWorker();
    return m_worker->requestSmsCode(account, forReset);
}

bool LuRegisterLoginManager::registerAccount(const QJsonObject &body)
{
    configureWorker();
    return m_worker->requestRegister(body);
}

bool LuRegisterLoginManager::changePassword(const QString &account, const QString &newPassword)
{
    configureWorker();
    return m_worker->requestChangePassword(account, newPassword);
}

void LuRegisterLoginManager::onRequestFinished(RequestOperator oper, QByteArray array)
{
    // These four tags are consumed here and are not re-emitted as requestFinished; every other tag
    // is forwarded unchanged to the dialogs, which filter by serial.
    switch (oper) {
    case RequestOperator::Login:
        // Only the answer to the newest login may change the login state:
        // a late answer to an earlier one is still reported.
        handleLoginReply(array, replySerial() == m_lastLoginSerial);
        break;
    case RequestOperator::LoginToken:
        handleTokenReply(array);
        break;
    case RequestOperator::StarPicture:
        onStarPicture(array);
        break;
    case RequestOperator::ServicePersonPicture:
        onServicePersonPicture(array);
        break;
    default:
        emit requestFinished(oper, array);
        break;
    }
}

void LuRegisterLoginManager::handleLoginReply(const QByteArray &bytes, bool newest)
{
    QJsonObject object;
    // replyCode fills object from the body; kNoReply means there is no usable answer, so it is
    // reported without a payload and the login state is left as it is.
    const int code = AccountProtocol::replyCode(bytes, &object);
    if (code == AccountProtocol::kNoReply) {
        emit errorCode(RequestOperator::Login, code, QVariant());
        return;
    }
    // An answer without errorcode carries no verdict: for the newest login the saved account and
    // password are cleared, and the code is reported without the object.
    if (!object.contains(QStringLiteral("errorcode"))) {
        if (newest)
            DecodeOperator::instance()->saveLoginAccount(QString(), QString());
        emit errorCode(RequestOperator::Login, code, QVariant());
        return;
    }
    // Listeners get the parsed object along with the code. For the newest login, only code 10 sets
    // the logged-in state, and any other code clears it.
    emit errorCode(RequestOperator::Login, code, QVariant::fromValue(object));
    if (newest)
        DecodeOperator::instance()->setLoginState(code == 10);
}

void LuRegisterLoginManager::handleTokenReply(const QByteArray &bytes)
{
    // A body that is not a JSON object gives an empty object, and a field that is missing or not a
    // string becomes an empty string, so empty values are stored rather than the old ones kept.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QJsonValue uidValue = object.value(QStringLiteral("uid"));
    const QJsonValue tokenValue = object.value(QStringLiteral("login_token"));
    const QString uid = uidValue.isString() ? uidValue.toString() : QString();
    const QString token = tokenValue.isString() ? tokenValue.toString() : QString();
    // The token is a credential: only whether one came is logged.
    qInfo().noquote() << "udi:" + uid + " token:" + (token.isEmpty() ? QStringLiteral("<none>")
                                                                       : QStringLiteral("<received>"));
    DecodeOperator::instance()->setUserIdAndToken(uid, token);
}

void LuRegisterLoginManager::onRequestError(RequestOperator oper, QNetworkReply::NetworkError error)
{
    // A failed picture of the featured list marks that list stale and is not passed on; a failed
    // service-contact picture is recorded and still reported.
    if (oper == RequestOperator::StarPicture) {
        m_staleStarList = true;
        return;
    }
    if (oper == RequestOperator::ServicePersonPicture)
        m_personPictureFailed = true;
    emit requestError(oper, error);
}

void LuRegisterLoginManager::onLoginChanged(bool login)
{
    // Only a change to logged in sends the token request, using the account and password that
    // DecodeOperator has stored; its answer comes back tagged LoginToken and ends in
    // handleTokenReply.
    if (!login)
        return;
    QString account;
    QString password;
    DecodeOperator::instance()->loadLoginAccount(account, password);
    configureWorker();
    m_worker->requestLoginToken(account, password);
}

bool LuRegisterLoginManager::removeFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link given as the path is removed itself, never its target. A path that does not exist
    // counts as already removed, while an existing non-folder is refused.
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    QDir dir(path);
    // Hidden entries are not listed because QDir::Hidden is absent, so they survive and make the
    // final rmdir fail. Results of single removals inside the loop are not checked, and only
    // removing the folder itself decides the outcome.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link: what it points at is
        // outside this tree.
        if (entry.isSymLink() || !entry.isDir())
            dir.remove(entry.fileName());
        else
            removeFolder(entry.absoluteFilePath());
    }
    // The folder is removed by name from its parent; when cdUp cannot reach a parent, false is
    // returned.
    const QString name = dir.dirName();
    QDir parent = dir;
    if (!parent.cdUp())
        return false;
    return parent.rmdir(name);
}

// ---------------------------------------------------------------- update check

int LuRegisterLoginManager::versionToNumber(const QString &version)
{
    // Groups are read from the last one, weighted 1, 10, 100 and so on: "1.2.3" gives 3 + 20 + 100
    // = 123. A group that is empty or not a number adds nothing but still moves the weight, so
    // "1..3" gives 3 + 100 = 103.
    const QStringList parts = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Long version texts would overflow; the sum saturates instead.
    qint64 sum = 0;
    qint64 weight = 1;
    bool weightSaturated = false;
    for (int i = parts.size() - 1; i >= 0; --i) {
        bool ok = false;
        const qint64 value = parts.at(i).toInt(&ok, 10);
        if (ok && value != 0) {
            qint64 term = 0;
            // Once the weight itself has overflowed, or weight times value would overflow, the
            // term is pinned to the qint64 limit of the value's sign; an overflowing sum is pinned
            // the same way.
            if (weightSaturated || __builtin_mul_overflow(weight, value, &term))
                term = value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
            if (__builtin_add_overflow(sum, term, &sum))
                sum = term > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        }
        if (!weightSaturated && __builtin_mul_overflow(weight, qint64(10), &weight))
            weightSaturated = true;
    }
    // The qint64 total is clamped into int, so a very long version ends at the int limit instead
    // of wrapping.
    return int(qBound<qint64>(std::numeric_limits<int>::min(), sum, std::numeric_limits<int>::max()));
}

QNetworkReply *LuRegisterLoginManager::sendUpdateCheck(QNetworkAccessManager *manager)
{
    // Trailing slashes are trimmed so the joined URL has a single slash before the path; a base
    // ending in "/" would otherwise give "//LuAssistUpdate".
    QString base = DecodeOperator::instance()->contentServerUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/LuAssistUpdate/Version.txt")));
    // The same preparation and guard, with ReplyGuard::kTextBytes and transferTimeoutMs(), serve
    // both the blocking and the asynchronous check.
    ReplyGuard::prepare(request);
    QNetworkReply *reply = manager->get(request);
    ReplyGuard::guard(reply, ReplyGuard::kTextBytes, transferTimeoutMs());
    return reply;
}

bool LuRegisterLoginManager::readUpdateReply(QNetworkReply *reply)
{
    bool ok = false;
    // readBody is given the same byte limit. A failure it reports, a body that is not a JSON
    // object or an empty object all mean no update.
    const QByteArray bytes = ReplyGuard::readBody(reply, ReplyGuard::kTextBytes, &ok);
    if (!ok)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    if (object.isEmpty())
        return false;
    const QJsonValue value = object.value(QStringLiteral("Version"));
    const QString serverVersion = value.isString() ? value.toString() : QString();
    // A missing or non-string Version is compared as an empty string; the result is true only when
    // the compiled-in version sorts below the server's.
    return AccountProtocol::compareVersions(QStringLiteral(LUMARET_VERSION), serverVersion) < 0;
}

bool LuRegisterLoginManager::checkForUpdate()
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = sendUpdateCheck(&manager);
    // The loop runs only for an unfinished reply, because a reply that has already finished will
    // not emit finished again and the loop would never quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool newer = readUpdateReply(reply);
    // The reply is deleted explicitly while its stack-owned manager still exists, before that
    // manager is destroyed at the end of the call.
    delete reply;
    return newer;
}

void LuRegisterLoginManager::startUpdateCheck(std::function<void(bool newer)> done)
{
    // Created on first use and kept, parented to this object, for every later asynchronous check.
    if (!m_updateManager)
        m_updateManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = sendUpdateCheck(m_updateManager);
    // reply and done are captured by value, so the report does not depend on this call's frame;
    // each check reads and deletes its own reply.
    auto report = [reply, done]() {
        const bool newer = readUpdateReply(reply);
        reply->deleteLater();
        if (done)
            done(newer);
    };
    // An already finished reply is reported through the event loop, so done is never called before
    // startUpdateCheck returns.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, report, Qt::QueuedConnection);
    else
        connect(reply, &QNetworkReply::finished, this, report);
}

QString LuRegisterLoginManager::updaterDownloadFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // When the configuration path contains the first two-level segment, it is swapped for the
    // second; otherwise the path is unchanged. In both cases "download" is appended.
    path.replace(QStringLiteral("Velmora/LumaretAssist"), QStringLiteral("DizuzeRediz/RivezAzoz"));
    return path + QDir::separator() + QStringLiteral("download");
}

bool LuRegisterLoginManager::hasPendingUpdateDownload() const
{
    const QDir dir(updaterDownloadFolder());
    if (!dir.exists())
        return false;
    // Any non-hidden entry counts as a pending download; an absent or empty folder does not.
    return !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

// ------------------------------------------------------------ usage counters

QString LuRegisterLoginManager::usageStatisticsPath()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QDir::separator()
                   + QStringLiteral("info.assist");
    // Backslashes become forward slashes, so the path uses one separator style.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void LuRegisterLoginManager::loadUsageStatistics()
{
    QFile file(usageStatisticsPath());
    // Without a readable file, both counters keep their current values and only the timestamp
    // starts now.
    if (!file.open(QIODevice::ReadOnly)) {
        m_timeStamp = QDateTime::currentDateTime();
        return;
    }
    // Content that does not parse gives an empty object, which clears both counters.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    m_transCode = object.value(QStringLiteral("TransCode")).toObject();
    m_ledCal = object.value(QStringLiteral("LedCal")).toObject();
    const QString stamp = object.value(QStringLiteral("TimeStamp")).toString();
    if (stamp.isEmpty()) {
        m_timeStamp = QDateTime::currentDateTime();
    } else {
        bool ok = false;
        const qint64 seconds = stamp.toLongLong(&ok, 10);
        // A stamp that is not a decimal number falls back to the start of the epoch.
        m_timeStamp = QDateTime::fromSecsSinceEpoch(ok ? seconds : 0);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // daysTo counts from today to the stamp's date, so only a stamp more than two days ahead is
    // replaced. With today as day 0, a stamp on day 3 gives 3 and becomes now, while any past
    // stamp is kept.
    if (now.date().daysTo(m_timeStamp.toLocalTime().date()) > 2)
        m_timeStamp = now;
}

void LuRegisterLoginManager::saveUsageStatistics()
{
    const QString path = usageStatisticsPath();
    // The folder is created first because QSaveFile writes its temporary file beside the target.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A save cut short leaves the previous file, never a truncated one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // A timestamp that was never set, as before any load, is set to now so the file always records
    // one.
    if (!m_timeStamp.isValid())
        m_timeStamp = QDateTime::currentDateTime();
    QJsonObject object;
    object.insert(QStringLiteral("TransCode"), m_transCode);
    object.insert(QStringLiteral("LedCal"), m_ledCal);
    // Stored as decimal seconds inside a string, the form loadUsageStatistics parses back.
    object.insert(QStringLiteral("TimeStamp"), QString::number(m_timeStamp.toSecsSinceEpoch()));
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    file.commit();
}

void LuRegisterLoginManager::setTransCodeStatistics(const QJsonObject &statistics)
{
    // Each setter rewrites the whole file, including the other counter, right after the change.
    m_transCode = statistics;
    saveUsageStatistics();
}

void LuRegisterLoginManager::setLedCalStatistics(const QJsonObject &statistics)
{
    m_ledCal = statistics;
    saveUsageStatistics();
}
