/*
 * Runs the advertisement rotation on its own thread. run fetches the server's configuration and
 * downloads missing pictures, then every intervalSec announces each position's picture through
 * haveUpdataSignal. Meanwhile, showAdvertisement and stepAdvertisement let any thread pick a
 * picture at once. Three mutexes split the shared state: m_mutex holds the settings, m_indexMutex
 * the configuration with each position's current index, and m_counterMutex the time since the last
 * announcement; m_keepRunning is the atomic stop flag. loadConfiguration makes a cached or
 * built-in configuration current without the network, and a process-wide registry lets a post
 * routine stop every live rotation at application shutdown.
 */
#include "account/core/advertisingthread.h"

#include "account/core/accountprotocol.h"
#include "account/core/replyguard.h"
#include "account/core/safepicture.h"
#include "account/core/safexml.h"
#include "platform/crashdump/crashdump.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

const char kConfigFileName[] = "advertisingConfigure.xml";
const char kDefaultVersion[] = "4.3.0";

// Running rotations are ended before the application object goes away, so no
// thread still posts signals into a dying event system.
QMutex s_registryMutex;
QSet<AdvertisingThread *> s_threads;
bool s_postRoutineAdded = false;

void stopAllRotations()
{
    // The set is copied under the lock and the threads are stopped outside it. stopRotation waits
    // on each thread, and holding the registry lock through those waits would block every
    // constructor and destructor.
    QList<AdvertisingThread *> threads;
    {
        QMutexLocker lock(&s_registryMutex);
        threads = s_threads.values();
    }
    for (AdvertisingThread *thread : qAsConst(threads))
        thread->stopRotation();
}

QDomElement firstChild(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name);
}

// The settings are read on the rotation thread and written from the caller's,
// each one under the settings mutex.
template <typename T>
T lockedRead(QMutex &mutex, const T &field)
{
    // The copy is taken while locked, so a QString is never read while another thread assigns it.
    QMutexLocker lock(&mutex);
    return field;
}

template <typename T>
void lockedWrite(QMutex &mutex, T &field, const T &value)
{
    QMutexLocker lock(&mutex);
    field = value;
}

} // namespace

AdvertisingThread::AdvertisingThread(QObject *parent)
    : QThread(parent)
{
    // Registers the type by name with the meta-type system, which it needs before it can travel
    // through queued connections.
    qRegisterMetaType<AdvertisingConfig>("AdvertisingConfig");
    QMutexLocker lock(&s_registryMutex);
    s_threads.insert(this);
    // The post routine is added at most once per process, and only when an application object
    // exists to run it at shutdown.
    if (!s_postRoutineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(stopAllRotations);
        s_postRoutineAdded = true;
    }
}

AdvertisingThread::~AdvertisingThread()
{
    {
        // The thread leaves the registry first, so later runs of the post routine no longer see
        // it.
        QMutexLocker lock(&s_registryMutex);
        s_threads.remove(this);
    }
    stopRotation();
}

void AdvertisingThread::setEnglish(bool english)
{
    lockedWrite(m_mutex, m_english, english);
}

bool AdvertisingThread::isEnglish() const
{
    return lockedRead(m_mutex, m_english);
}

void AdvertisingThread::setBaseUrl(const QString &url)
{
    lockedWrite(m_mutex, m_baseUrl, url);
}

QString AdvertisingThread::baseUrl() const
{
    return lockedRead(m_mutex, m_baseUrl);
}

void AdvertisingThread::setCacheDir(const QString &dir)
{
    lockedWrite(m_mutex, m_cacheDir, dir);
}

QString AdvertisingThread::cacheDir() const
{
    return lockedRead(m_mutex, m_cacheDir);
}

void AdvertisingThread::setNetworkTimeout(int ms)
{
    // Clamped to at least 1 ms, so 0 or -5 become 1.
    lockedWrite(m_mutex, m_timeoutMs, qMax(1, ms));
}

int AdvertisingThread::networkTimeout() const
{
    return lockedRead(m_mutex, m_timeoutMs);
}

QString AdvertisingThread::configurationCachePath() const
{
    return cacheDir() + QLatin1Char('/') + QLatin1String(kConfigFileName);
}

QString AdvertisingThread::picturePath(const QString &name) const
{
    // The built-in flag is read under the index mutex and the folder under the settings mutex, one
    // after the other, never both at once.
    bool builtIn = false;
    {
        QMutexLocker lock(&m_indexMutex);
        builtIn = m_config.builtIn;
    }
    const QString dir = cacheDir();
    // Built-in names are resource paths and are returned unchanged. Without a cache folder, the
    // bare name is returned, which file access resolves against the working directory.
    if (builtIn || dir.isEmpty())
        return name;
    return dir + QLatin1Char('/') + name;
}

bool AdvertisingThread::isSafePictureName(const QString &name)
{
    return AccountProtocol::isSafeCacheName(name);
}

AdvertisingConfig AdvertisingThread::builtInConfiguration(bool english)
{
    AdvertisingConfig config;
    config.intervalSec = 5;
    config.version = QLatin1String(kDefaultVersion);
    config.builtIn = true;
    AdvertisingPosition position;
    // English gets four pictures, each with its own link; otherwise three pictures share one page
    // link.
    if (english) {
        position.files = {
            {QStringLiteral(":/src/Icons/Kv1_en.jpg"), QStringLiteral("https://www.lumaret.example/en/products/kv1")},
            {QStringLiteral(":/src/Icons/Rx1_en.jpg"), QStringLiteral("https://www.lumaret.example/en/products/rx1")},
            {QStringLiteral(":/src/Icons/Rx2_en.jpg"), QStringLiteral("https://www.lumaret.example/en/products/rx2")},
            {QStringLiteral(":/src/Icons/Rx3_en.jpg"), QStringLiteral("https://www.lumaret.example/en/products/rx3")},
        };
    } else {
        const QString page = QStringLiteral("https://www.lumaret.example/");
        position.files = {
            {QStringLiteral(":/src/Icons/tz1.png"), page},
            {QStringLiteral(":/src/Icons/kv1.png"), page},
            {QStringLiteral(":/src/Icons/rx2.png"), page},
        };
    }
    // All built-in pictures share the single position 0.
    config.positions.append(position);
    return config;
}

bool AdvertisingThread::parseConfiguration(const QByteArray &xml, bool english, AdvertisingConfig &config,
                                           bool *hasVersion)
{
    if (hasVersion)
        *hasVersion = false;
    QDomDocument document;
    if (!SafeXml::parse(xml, document))
        return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Root"))
        return false;

    // Starting from the passed configuration keeps its interval and positions when the document
    // has no AdvertisingPosList, and keeps its interval when the list has no intervalSec.
    AdvertisingConfig result = config;
    result.builtIn = false;
    const QDomElement version = firstChild(root, QStringLiteral("version"));
    if (!version.isNull() && version.hasAttribute(QStringLiteral("value"))) {
        result.version = version.attribute(QStringLiteral("value"));
        if (hasVersion)
            *hasVersion = true;
    } else {
        // Without a version value, the version becomes empty instead of keeping the old one.
        result.version.clear();
    }

    const QDomElement list = firstChild(root, QStringLiteral("AdvertisingPosList"));
    if (!list.isNull()) {
        bool ok = false;
        const int interval = list.attribute(QStringLiteral("intervalSec")).toInt(&ok, 10);
        // A present but non-numeric intervalSec, such as "5s", sets 0; an absent one keeps the
        // previous interval.
        if (list.hasAttribute(QStringLiteral("intervalSec")))
            result.intervalSec = ok ? interval : 0;
        const QString language = english ? QStringLiteral("en") : QStringLiteral("cn");
        result.positions.clear();
        for (QDomElement pos = list.firstChildElement(QStringLiteral("AdvertisingPos")); !pos.isNull();
             pos = pos.nextSiblingElement(QStringLiteral("AdvertisingPos"))) {
            AdvertisingPosition position;
            for (QDomElement file = pos.firstChildElement(QStringLiteral("File")); !file.isNull();
                 file = file.nextSiblingElement(QStringLiteral("File"))) {
                // Only files of the chosen language ("en" or "cn") are kept. A position with none
                // of them is still appended, empty, so position numbers keep matching the document
                // order.
                if (!file.hasAttribute(QStringLiteral("type")) || file.attribute(QStringLiteral("type")) != language)
                    continue;
                const QString name = file.attribute(QStringLiteral("name"));
                // The name becomes a path in the cache folder: never let the
                // server's text point elsewhere.
                if (!isSafePictureName(name))
                    continue;
                position.files.append({name, file.attribute(QStringLiteral("url"))});
            }
            result.positions.append(position);
        }
    }
    config = result;
    return true;
}

void AdvertisingThread::setConfiguration(const AdvertisingConfig &config)
{
    QMutexLocker lock(&m_indexMutex);
    m_config = config;
}

AdvertisingConfig AdvertisingThread::advertisingConfig() const
{
    QMutexLocker lock(&m_indexMutex);
    return m_config;
}

QString AdvertisingThread::readCachedVersion() const
{
    // Reads only the version value of the cached copy, without looking at positions; a missing or
    // unparsable copy gives an empty text.
    QFile file(configurationCachePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QDomDocument document;
    if (!SafeXml::parse(SafeXml::readLimited(file), document))
        return QString();
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Root"))
        return QString();
    const QDomElement version = firstChild(root, QStringLiteral("version"));
    if (version.isNull())
        return QString();
    return version.attribute(QStringLiteral("value"));
}

bool AdvertisingThread::readCachedConfiguration()
{
    // With an empty folder, the path would become "/advertisingConfigure.xml", so the copy is read
    // only when a folder is set.
    if (cacheDir().isEmpty())
        return false;
    QFile file(configurationCachePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray xml = SafeXml::readLimited(file);
    AdvertisingConfig config = advertisingConfig();
    if (!parseConfiguration(xml, isEnglish(), config))
        return false;
    setConfiguration(config);
    return true;
}

void AdvertisingThread::loadConfiguration()
{
    if (!readCachedConfiguration())
        setConfiguration(builtInConfiguration(isEnglish()));
}

QByteArray AdvertisingThread::httpGet(const QString &url, qint64 maxBytes, bool *ok) const
{
    *ok = false;
    const int timeout = networkTimeout();
    // A manager is created per request on the calling thread, because a network manager may only
    // be used from the thread it lives in, and this runs on the rotation thread.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    ReplyGuard::prepare(request);
    QNetworkReply *reply = manager.get(request);
    ReplyGuard::guard(reply, maxBytes, timeout);

    // The reply may already have finished inside guard; the loop is entered only when it has not,
    // since exec would otherwise wait for a finished signal that never comes.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray body = ReplyGuard::readBody(reply, maxBytes, ok);
    delete reply;
    return body;
}

bool AdvertisingThread::fetchConfiguration()
{
    // The cached version is read before asking, so the answer can be recognised as nothing new.
    const QString cached = readCachedVersion();
    bool ok = false;
    const QByteArray body =
        httpGet(baseUrl() + QLatin1Char('/') + QLatin1String(kConfigFileName), SafeXml::kMaxBytes, &ok);
    if (!ok || body.isEmpty())
        return false;

    bool hasVersion = false;
    AdvertisingConfig config = advertisingConfig();
    if (!parseConfiguration(body, isEnglish(), config, &hasVersion))
        return false;

    // Same version as the cache: the cached copy is parsed again, and both the file and its
    // pictures stay as they are.
    if (hasVersion && !cached.isEmpty() && config.version == cached)
        return readCachedConfiguration();

    // A document without a version gets the default version text. Its cached pictures are left in
    // place, and the copy is still written.
    if (!hasVersion)
        config.version = QLatin1String(kDefaultVersion);
    const QString dir = cacheDir();
    if (hasVersion && !dir.isEmpty()) {
        // A new version: its pictures are fetched again.
        for (const AdvertisingPosition &position : qAsConst(config.positions)) {
            for (const AdvertisingFile &file : position.files) {
                const QString path = dir + QLatin1Char('/') + file.name;
                // Only regular files are removed. Names already passed isSafePictureName while
                // parsing, so each path stays inside the folder.
                if (QFileInfo(path).isFile())
                    QFile::remove(path);
            }
        }
    }
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // QSaveFile writes to a temporary file and replaces the copy only on commit, so a failed
        // write leaves the previous copy whole.
        QSaveFile copy(configurationCachePath());
        if (copy.open(QIODevice::WriteOnly)) {
            copy.write(body);
            copy.write("\n");
            copy.commit();
        }
    }
    config.builtIn = false;
    setConfiguration(config);
    return true;
}

bool AdvertisingThread::downloadPicture(const QString &baseUrl, const QString &name)
{
    // An existing file counts as already downloaded, whatever its content.
    const QString path = picturePath(name);
    if (QFileInfo::exists(path))
        return true;
    bool ok = false;
    // The name is percent-encoded as one path segment, so "a b.jpg" is requested as "a%20b.jpg".
    const QByteArray body = httpGet(baseUrl + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                    ReplyGuard::kPictureBytes, &ok);
    // A failed download leaves no file, so it is tried again next time
    // instead of showing a broken picture for good.
    if (!ok || body.isEmpty() || !isAcceptablePicture(body))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(body);
    return file.commit();
}

void AdvertisingThread::downloadPictures()
{
    const AdvertisingConfig config = advertisingConfig();
    // Nothing is downloaded for built-in resources or without a cache folder.
    if (config.builtIn || cacheDir().isEmpty())
        return;
    QDir().mkpath(cacheDir());
    const QString base = baseUrl();
    for (const AdvertisingPosition &position : config.positions) {
        for (const AdvertisingFile &file : position.files) {
            // The stop flag is checked before each file, so stopRotation waits at most for the
            // download in progress. A failed picture is skipped and the rest are still tried.
            if (!m_keepRunning.load())
                return;
            downloadPicture(base, file.name);
        }
    }
}

void AdvertisingThread::startRotation()
{
    // The flag is set before start because run reads it first, both to decide whether to ask the
    // server and to keep its loop going.
    m_keepRunning.store(true);
    start(QThread::InheritPriority);
}

void AdvertisingThread::stopRotation()
{
    m_keepRunning.store(false);
    // requestInterruption also ends the run loop. The wait is skipped on the thread itself, where
    // wait would never return.
    requestInterruption();
    if (isRunning() && QThread::currentThread() != this)
        wait();
}

void AdvertisingThread::rotate(bool advance)
{
    // The count is taken once and rechecked under the lock for each position, since the
    // configuration may be replaced between positions; a shorter one ends the loop.
    const int count = advertisingConfig().positions.size();
    for (int nNum = 0; nNum < count; ++nNum) {
        AdvertisingFile file;
        {
            QMutexLocker lock(&m_indexMutex);
            if (nNum >= m_config.positions.size())
                break;
            AdvertisingPosition &position = m_config.positions[nNum];
            if (position.files.isEmpty())
                continue;
            if (advance) {
                // For example, three files with current 2: advancing makes 3, which wraps to 0.
                position.current += 1;
                if (position.current >= position.files.size())
                    position.current = 0;
            }
            position.current = qBound(0, position.current, position.files.size() - 1);
            file = position.files.at(position.current);
        }
        // The signal is emitted after the lock is released, so a directly connected receiver that
        // calls showAdvertisement or stepAdvertisement can take m_indexMutex without deadlocking.
        emit haveUpdataSignal(picturePath(file.name), file.url, nNum);
    }
}

void AdvertisingThread::showAdvertisement(int nNum, int index)
{
    selectAdvertisement(nNum, [index](const AdvertisingPosition &position) {
        // For example, with 3 files, index 7 shows file 2 and -1 shows file 0.
        return qBound(0, index, position.files.size() - 1);
    });
}

void AdvertisingThread::stepAdvertisement(int nNum, int delta)
{
    selectAdvertisement(nNum, [delta](const AdvertisingPosition &position) {
        // With 3 files, current 2 plus 1 gives 0, and current 0 minus 1 gives 2. Any larger step
        // lands on an end rather than wrapping modulo, so delta 5 from file 0 also gives 0.
        const int next = position.current + delta;
        if (next >= position.files.size())
            return 0;
        return next < 0 ? position.files.size() - 1 : next;
    });
}

void AdvertisingThread::selectAdvertisement(int nNum, const std::function<int(const AdvertisingPosition &)> &choose)
{
    {
        QMutexLocker lock(&m_counterMutex);
        // The elapsed count restarts, so the chosen picture stays up a full interval before the
        // next rotation.
        m_elapsedMs = 0;
    }
    AdvertisingFile file;
    {
        QMutexLocker lock(&m_indexMutex);
        if (nNum < 0 || nNum >= m_config.positions.size() || m_config.positions.at(nNum).files.isEmpty())
            return;
        AdvertisingPosition &position = m_config.positions[nNum];
        position.current = choose(position);
        file = position.files.at(position.current);
    }
    emit haveUpdataSignal(picturePath(file.name), file.url, nNum);
}

bool AdvertisingThread::isAcceptablePicture(const QByteArray &bytes)
{
    return SafePicture::isAcceptable(bytes);
}

void AdvertisingThread::run()
{
    installThreadCrashStack();
    // The server is asked only when startRotation set the flag; a plain start() goes straight on
    // with the current configuration.
    if (m_keepRunning.load())
        fetchConfiguration();

    // The begin and end signals bracket only the picture downloads.
    emit beginUpdataAdvertising();
    downloadPictures();
    emit endUpdataAdvertising();

    {
        QMutexLocker lock(&m_counterMutex);
        // The count restarts after the downloads, so their duration does not shorten the first
        // interval.
        m_elapsedMs = 0;
    }
    // The first announcement shows each position's current picture without advancing.
    rotate(false);

    while (m_keepRunning.load() && !isInterruptionRequested()) {
        // Ticks of 10 ms bound how long a stop request waits for the loop, and they add up to the
        // interval: intervalSec 5 gives a rotation about every 500 ticks.
        QThread::msleep(10);
        bool due = false;
        {
            QMutexLocker lock(&m_counterMutex);
            m_elapsedMs += 10;
            // The interval is widened to 64 bits before multiplying. m_indexMutex is taken inside
            // m_counterMutex here, and no other path takes them in the reverse order.
            const qint64 interval = qint64(advertisingConfig().intervalSec) * 1000;
            if (m_elapsedMs >= interval) {
                m_elapsedMs = 0;
                due = true;
            }
        }
        // The rotation is announced outside the counter lock: a directly
        // connected receiver may step the advertisements, which takes it.
        if (due)
            rotate(true);
    }
}
