// The featured-operator and customer-service lists of the account manager:
// download, version cache, compiled-in fallback and the picture chains.
#include "account/ui/luregisterloginmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include "account/core/accountprotocol.h"
#include "account/core/lurequestworker.h"
#include "account/core/onlinerecords.h"
#include "account/core/replyguard.h"
#include "app/state/decodeoperator.h"

namespace {
// Name of the cached featured-operator list, kept in configFolder(); kContactList below lives in
// contactFolder() instead.
const char kStarList[] = "Stars.txt";
const char kContactList[] = "CustomerService.txt";
// Compiled-in Qt resource lists, used when neither the server's list nor a complete cache can be
// shown.
const char kBuiltinStars[] = ":/src/Icons/Starts.txt";
const char kBuiltinContacts[] = ":/src/Icons/CustimerService/CustomerService.txt";

// A missing key and a non-string value both give an empty string. So a numeric "version" reads as
// "" and compares equal to a missing one.
QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A list file, read whole but at most the list limit: anything else is an
// empty object. *opened tells whether the file was there.
QJsonObject readList(const QString &path, bool *opened = nullptr)
{
    // A missing file, a file over ReplyGuard::kTextBytes, invalid JSON or a top-level JSON array
    // all end as an empty object, which callers treat as no list.
    QFile file(path);
    const bool open = file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = open;
    if (!open || file.size() > ReplyGuard::kTextBytes)
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// the previous file as it was; false when open or commit fails.
bool saveAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// The star is owned by parent; absent or non-string fields become empty strings.
LuStart *newStar(const QJsonObject &entry, QObject *parent)
{
    auto *star = new LuStart(parent);
    star->setPicture(text(entry, "picture"));
    star->setName(text(entry, "name"));
    star->setProfession(text(entry, "profession"));
    star->setAddress(text(entry, "address"));
    star->setNumber(text(entry, "number"));
    star->setDescription(text(entry, "description"));
    return star;
}

// The person gets no parent. The picture is passed separately, so the caller chooses between a
// bare file name and a full path.
LuServerPerson *newPerson(const QJsonObject &entry, const QString &picture)
{
    auto *person = new LuServerPerson;
    person->setPicture(picture);
    person->setName(text(entry, "name"));
    person->setTelephone(text(entry, "telephone"));
    person->setEmail(text(entry, "email"));
    person->setWechat(text(entry, "wechat"));
    person->setWhatsapp(text(entry, "whatsapp"));
    person->setCountry(text(entry, "country"));
    person->setProfession(text(entry, "profession"));
    return person;
}

// Only the exact strings "en" and "cn" match, so an entry without "language" is shown in neither
// interface.
bool languageMatches(const QJsonObject &entry, bool english)
{
    const QJsonValue language = entry.value(QStringLiteral("language"));
    return language.isString() && language.toString() == (english ? QLatin1String("en") : QLatin1String("cn"));
}

// Every picture of a server list (a plain, own-file-free name each) exists
// in the folder.
bool picturesPresent(const QJsonArray &entries, const QString &folder)
{
    // An empty array counts as complete. folder is joined directly to each name, so it must end
    // with a separator.
    for (const QJsonValue &value : entries) {
        const QString picture = text(value.toObject(), "picture");
        if (!AccountProtocol::isSafeCacheName(picture) || !QFileInfo::exists(folder + picture))
            return false;
    }
    return true;
}
} // namespace

QString LuRegisterLoginManager::configFolder()
{
    // Ends with a separator so that file names can be appended directly.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QDir::separator();
}

QString LuRegisterLoginManager::contactFolder()
{
    return configFolder() + QStringLiteral("CustomerService") + QDir::separator();
}

void LuRegisterLoginManager::ensureFolder(const QString &path)
{
    // mkpath also creates missing parent folders; a failure is not reported here.
    if (!QDir(path).exists())
        QDir().mkpath(path);
}

QNetworkReply *LuRegisterLoginManager::requestList(const QString &path)
{
    // Trailing slashes are cut because each path starts with one: a base of "host//" plus
    // "/ad/players/Stars.txt" gives "host/ad/players/Stars.txt".
    QString base = DecodeOperator::instance()->contentServerUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Created on the first list request and then shared by both lists; parented to the manager.
    if (!m_listManager)
        m_listManager = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(base + path));
    ReplyGuard::prepare(request);
    QNetworkReply *reply = m_listManager->get(request);
    // Bounded in size and time, also when nobody waits for it any more.
    ReplyGuard::guard(reply, ReplyGuard::kTextBytes, transferTimeoutMs());
    return reply;
}

bool LuRegisterLoginManager::waitForList(QNetworkReply *reply)
{
    // An already finished reply needs no event loop.
    if (reply->isFinished())
        return true;
    // The nested loop keeps processing other events, including other replies, while this reply is
    // awaited.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!m_listWaitBudgetOpen) {
        // The reply's own time limit ends the wait.
        loop.exec();
        return true;
    }
    // Budget shared by every wait between beginListWaitBudget and endListWaitBudget. With 3000 ms,
    // a first wait of 1200 ms leaves 1800 ms for the second. Once it is spent, later waits return
    // false at once.
    const qint64 left = m_listWaitBudgetMs - m_listWaitSpentMs;
    if (left <= 0)
        return false;
    QTimer budget;
    budget.setSingleShot(true);
    connect(&budget, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    budget.start(int(left));
    loop.exec();
    // Time is charged whether the reply finished or the budget ran out.
    m_listWaitSpentMs += clock.elapsed();
    // False means the budget ended first; the reply keeps running and may still finish.
    return reply->isFinished();
}

QByteArray LuRegisterLoginManager::takeListBody(QNetworkReply *reply, bool *ok)
{
    // ok reports whether the body was read within the size limit. The reply is released later in
    // either case, so each reply may be taken only once.
    const QByteArray body = ReplyGuard::readBody(reply, ReplyGuard::kTextBytes, ok);
    reply->deleteLater();
    return body;
}

// Opens a wait budget of ms milliseconds with nothing spent. Outside a budget, waitForList waits
// until the reply itself ends.
void LuRegisterLoginManager::beginListWaitBudget(int ms)
{
    m_listWaitBudgetOpen = true;
    m_listWaitBudgetMs = ms;
    m_listWaitSpentMs = 0;
}

void LuRegisterLoginManager::endListWaitBudget()
{
    m_listWaitBudgetOpen = false;
}

// ------------------------------------------------------- featured operators

bool LuRegisterLoginManager::featuredOperatorCacheComplete()
{
    // An absent or unreadable cached list counts as complete here, unlike the contact cache,
    // because there is no picture that could be missing.
    const QString folder = configFolder();
    ensureFolder(folder);
    const QJsonObject list = readList(folder + QLatin1String(kStarList));
    if (list.isEmpty())
        return true;
    return picturesPresent(list.value(QStringLiteral("starts")).toArray(), folder);
}

void LuRegisterLoginManager::parseFeaturedOperators(const QJsonObject &list, bool local)
{
    // local marks the compiled-in list, whose picture names are not checked; cached entries must
    // pass isSafeCacheName.
    for (const QJsonValue &value : list.value(QStringLiteral("starts")).toArray()) {
        const QJsonObject entry = value.toObject();
        // A cached entry names a file in the configuration folder.
        if (!local && !AccountProtocol::isSafeCacheName(text(entry, "picture")))
            continue;
        LuStart *star = newStar(entry, this);
        m_stars.append(star);
        // Each star is announced as soon as it is parsed, so cards appear in list order.
        emit starAdded(star, local);
    }
}

void LuRegisterLoginManager::loadBuiltinFeaturedOperators()
{
    parseFeaturedOperators(readList(QLatin1String(kBuiltinStars)), true);
}

void LuRegisterLoginManager::showFeaturedOperatorsWithoutServer(const QJsonObject &cached)
{
    // The cached list is used only when it holds something and every picture is on disk; otherwise
    // the compiled-in list is shown.
    if (!cached.isEmpty() && featuredOperatorCacheComplete())
        parseFeaturedOperators(cached, false);
    else
        loadBuiltinFeaturedOperators();
}

bool LuRegisterLoginManager::loadFeaturedOperators()
{
    // Returns false without doing anything while a picture chain runs or a late list is still
    // awaited.
    if (featuredOperatorChainRunning() || m_lateStarList)
        return false;
    const QString folder = configFolder();
    ensureFolder(folder);
    // Read before the request so the fallback can show at once after a failed or late wait.
    const QJsonObject cached = readList(folder + QLatin1String(kStarList));

    QNetworkReply *reply = requestList(QStringLiteral("/ad/players/Stars.txt"));
    if (!waitForList(reply)) {
        // Not in time: the cached or compiled-in operators show now, and the
        // server's list replaces them once it has come (and its first
        // picture with it).
        showFeaturedOperatorsWithoutServer(cached);
        m_lateStarList = true;
        // Runs once, when the late reply ends. A failed body leaves the fallback on screen.
        connect(reply, &QNetworkReply::finished, this, [this, reply]() {
            m_lateStarList = false;
            bool ok = false;
            const QByteArray body = takeListBody(reply, &ok);
            if (ok)
                takeFeaturedOperators(body, true);
        });
        return true;
    }
    bool ok = false;
    // A reply that came in time but failed, or went over the size limit, still shows the fallback.
    const QByteArray body = takeListBody(reply, &ok);
    if (!ok) {
        showFeaturedOperatorsWithoutServer(cached);
        return true;
    }
    return takeFeaturedOperators(body, false);
}

bool LuRegisterLoginManager::takeFeaturedOperators(const QByteArray &body, bool late)
{
    const QString cachePath = configFolder() + QLatin1String(kStarList);
    bool cacheExists = false;
    const QJsonObject cached = readList(cachePath, &cacheExists);
    // A body that is not a JSON object returns false, and nothing is shown from here.
    const QJsonObject server = QJsonDocument::fromJson(body).object();
    if (server.isEmpty())
        return false;
    // Without a cached copy every list is new, also one without "version".
    if (cacheExists && text(server, "version") == text(cached, "version")) {
        // A late answer of the same version: what shows is what it holds.
        if (late)
            return true;
        // Same version in time: the cache stands in for the server's list, or the compiled-in list
        // does when a picture is missing.
        if (featuredOperatorCacheComplete())
            parseFeaturedOperators(cached, false);
        else
            loadBuiltinFeaturedOperators();
        return true;
    }
    // Stars of a new list are not announced here; onStarPicture announces each one after its
    // picture reply.
    QList<LuStart *> chain;
    for (const QJsonValue &value : server.value(QStringLiteral("starts")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!AccountProtocol::isSafeCacheName(text(entry, "picture"))) {
            qInfo() << "featured operator skipped: its picture name is not a plain file name";
            continue;
        }
        chain.append(newStar(entry, this));
    }
    m_stars.append(chain);
    // The list is stored before any picture arrives. A picture that never comes leaves the cache
    // incomplete, so the next fallback uses the compiled-in list.
    if (!saveAtomically(cachePath, body))
        return false;
    m_starChain = chain;
    m_starCursor = 0;
    m_staleStarList = false;
    // For a late list, the cards already shown are cleared only when the first new picture
    // arrives.
    m_replaceStarsFirst = late;
    requestNextStarPicture();
    return true;
}

void LuRegisterLoginManager::requestNextStarPicture()
{
    // A cursor at the end means the chain is done. An empty new list therefore announces nothing
    // and emits no replacement.
    if (m_starCursor >= m_starChain.size())
        return;
    configureWorker();
    // picture() still holds the bare file name, which is what the worker requests.
    m_worker->requestStarPicture(m_starChain.at(m_starCursor)->picture());
}

void LuRegisterLoginManager::onStarPicture(const QByteArray &data)
{
    // A picture reply after the chain has ended is ignored.
    if (m_starCursor >= m_starChain.size())
        return;
    // A stale list ends the chain at once: the cursor jumps to the end, the cached list is
    // deleted, and the data is passed on as a StarPicture result.
    if (m_staleStarList) {
        // The list is downloaded afresh next time.
        m_staleStarList = false;
        m_starCursor = m_starChain.size();
        QFile::remove(configFolder() + QLatin1String(kStarList));
        emit requestFinished(RequestOperator::StarPicture, data);
        return;
    }
    LuStart *star = m_starChain.at(m_starCursor);
    // Empty data stores nothing, but the star is still announced; its missing file then makes the
    // cache incomplete.
    if (!data.isEmpty())
        saveAtomically(configFolder() + star->picture(), data);
    ++m_starCursor;
    if (m_replaceStarsFirst) {
        m_replaceStarsFirst = false;
        emit featuredOperatorsReplaced();
    }
    emit starAdded(star, false);
    requestNextStarPicture();
}

// ------------------------------------------------------- service contacts

bool LuRegisterLoginManager::serviceContactCacheComplete()
{
    // An absent or empty list counts as incomplete here. Every entry is checked, whatever its
    // language.
    const QString folder = contactFolder();
    ensureFolder(folder);
    const QJsonObject list = readList(folder + QLatin1String(kContactList));
    if (list.isEmpty())
        return false;
    return picturesPresent(list.value(QStringLiteral("person")).toArray(), folder);
}

// Compiled-in entries keep their picture text as written; cached entries get the contact folder in
// front of it.
void LuRegisterLoginManager::parseServiceContacts(const QJsonObject &list, bool english, bool local)
{
    const QString folder = contactFolder();
    for (const QJsonValue &value : list.value(QStringLiteral("person")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!languageMatches(entry, english))
            continue;
        const QString picture = text(entry, "picture");
        if (!local && !AccountProtocol::isSafeCacheName(picture))
            continue;
        LuServerPerson *person = newPerson(entry, local ? picture : folder + picture);
        m_persons.append(person);
        emit mediaServerPersonAdded(person);
    }
}

void LuRegisterLoginManager::loadBuiltinServiceContacts()
{
    // The language comes from DecodeOperator, not from a caller's english flag.
    parseServiceContacts(readList(QLatin1String(kBuiltinContacts)), !DecodeOperator::instance()->isChinese(), true);
}

void LuRegisterLoginManager::showServiceContactsWithoutServer(const QJsonObject &cached, bool english)
{
    if (cached.isEmpty()) {
        loadBuiltinServiceContacts();
    } else if (serviceContactCacheComplete()) {
        parseServiceContacts(cached, english, false);
    } else {
        // Removing the whole folder deletes the cached list too, so the next server list finds no
        // cache and is taken as new.
        removeFolder(contactFolder());
        loadBuiltinServiceContacts();
    }
}

bool LuRegisterLoginManager::loadCustomerServiceContacts(bool english)
{
    // Same guard as for the featured operators: false while a chain runs or a late list is
    // pending.
    if (serviceContactChainRunning() || m_lateContactList)
        return false;
    const QString folder = contactFolder();
    ensureFolder(folder);
    const QJsonObject cached = readList(folder + QLatin1String(kContactList));

    QNetworkReply *reply = requestList(QStringLiteral("/ad/CustomerService/CustomerService.txt"));
    if (!waitForList(reply)) {
        // As for the featured operators: shown now without the server,
        // replaced by the server's list when it comes.
        showServiceContactsWithoutServer(cached, english);
        m_lateContactList = true;
        // english is captured so the late list is filtered for the language this load asked for.
        connect(reply, &QNetworkReply::finished, this, [this, reply, english]() {
            m_lateContactList = false;
            bool ok = false;
            const QByteArray body = takeListBody(reply, &ok);
            if (ok)
                takeServiceContacts(body, english, true);
        });
        return true;
    }
    bool ok = false;
    const QByteArray body = takeListBody(reply, &ok);
    if (!ok) {
        showServiceContactsWithoutServer(cached, english);
        return true;
    }
    return takeServiceContacts(body, english, false);
}

bool LuRegisterLoginManager::takeServiceContacts(const QByteArray &body, bool english, bool late)
{
    const QString folder = contactFolder();
    const QString cachePath = folder + QLatin1String(kContactList);
    bool cacheExists = false;
    const QJsonObject cached = readList(cachePath, &cacheExists);
    const QJsonObject server = QJsonDocument::fromJson(body).object();
    if (server.isEmpty())
        return false;
    // Without a cached copy, any list counts as new; with one, two lists that both lack "version"
    // count as the same.
    if (cacheExists && text(server, "version") == text(cached, "version")) {
        if (late)
            return true;
        if (serviceContactCacheComplete()) {
            parseServiceContacts(cached, english, false);
        } else {
            // Same version but a missing picture: the folder is cleared so the list is downloaded
            // afresh next time.
            removeFolder(folder);
            loadBuiltinServiceContacts();
        }
        return true;
    }
    QList<LuServerPerson *> chain;
    for (const QJsonValue &value : server.value(QStringLiteral("person")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!languageMatches(entry, english))
            continue;
        const QString picture = text(entry, "picture");
        if (!AccountProtocol::isSafeCacheName(picture)) {
            qInfo() << "service contact skipped: its picture name is not a plain file name";
            continue;
        }
        // The bare name is what the worker requests; onServicePersonPicture later replaces it with
        // the full path.
        chain.append(newPerson(entry, picture));
    }
    // Only the entries for this language are kept, although the whole body is saved as the cache
    // below.
    m_persons.append(chain);
    // A fallback during a late wait may have removed the folder, so it is created again before
    // saving.
    ensureFolder(folder);
    if (!saveAtomically(cachePath, body))
        return false;
    m_personChain = chain;
    m_personCursor = 0;
    m_personPictureFailed = false;
    // A late list clears the contacts already shown just before its first new person is added.
    m_replaceContactsFirst = late;
    requestNextServicePersonPicture();
    return true;
}

void LuRegisterLoginManager::requestNextServicePersonPicture()
{
    if (m_personCursor >= m_personChain.size())
        return;
    configureWorker();
    // The bare picture name set by takeServiceContacts is sent as the request.
    m_worker->requestServicePersonPicture(m_personChain.at(m_personCursor)->picture());
}

void LuRegisterLoginManager::onServicePersonPicture(const QByteArray &data)
{
    // Stray picture replies after the chain has ended are ignored.
    if (m_personCursor >= m_personChain.size())
        return;
    LuServerPerson *person = m_personChain.at(m_personCursor);
    const QString path = contactFolder() + person->picture();
    // Only a picture that came whole is stored; a failed one stays missing,
    // so the next start fetches the list again.
    if (!m_personPictureFailed && !data.isEmpty())
        saveAtomically(path, data);
    // Cleared for every picture, so one failure affects only its own contact.
    m_personPictureFailed = false;
    // The path is set even when nothing was saved, so the card then points at a missing file.
    person->setPicture(path);
    ++m_personCursor;
    if (m_replaceContactsFirst) {
        m_replaceContactsFirst = false;
        emit serviceContactsReplaced();
    }
    // Each contact is announced only after its picture reply, and the next request starts after
    // that.
    emit mediaServerPersonAdded(person);
    requestNextServicePersonPicture();
}
