#include "app/state/decodeoperator.h"

#include "account/core/advertisingthread.h"
#include "account/core/secretstore.h"
#include "platform/registry/registry.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodebatchdata.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSettings>
#include <QSize>
#include <QTextCodec>

#include <utility>

namespace {

DecodeOperator *s_instance = nullptr;

const char kOrganisation[] = "Velmora";
const char kApplication[] = "LumaretAssist";

// Built-in defaults of the scramble keys; the settings may override them.
const char kDefaultLoginKey = '}';
const char kDefaultMaUserKey = '~';

const char kUsbPolicyKey[] = "SYSTEM\\CurrentControlSet\\Control\\StorageDevicePolicies";
const char kUsbPolicyValue[] = "WriteProtect";

bool isNullOrEmpty(const QVariant &value)
{
    return value.isNull() || value.toString().isEmpty();
}

// The settings hold account data: the folder is the owner's alone and the
// file readable by its owner only. QSettings replaces the file through a save
// file, which creates it with the default mode when it was deleted while the
// program ran, so the mode is set again after every save.
void protectSettingsFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(fileName);
    if (!info.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.close();
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// QSettings guards every save with a lock file beside the settings. A lock
// whose owner is gone is taken over at once; an empty or unreadable one (its
// owner was killed between creating and filling it) names no owner and would
// only count as stale after 30 s, so every save, the first one during
// start-up included, would wait that long. Both are removed here, before a
// save can wait on them; a lock of a live owner is left alone.
void clearAbandonedSettingsLock(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    const QString path = fileName + QStringLiteral(".lock");
    if (!QFileInfo::exists(path))
        return;
    QLockFile lock(path);
    if (lock.tryLock(0)) {
        lock.unlock();
        return;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        lock.removeStaleLockFile();
}

// The settings store of the program: saves as QSettings does (on its deferred
// update and when destroyed) and protects the file after each save.
class ProtectedSettings : public QSettings
{
public:
    ProtectedSettings(const QString &organisation, const QString &application)
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application)
    {
        clearAbandonedSettingsLock(fileName());
        protectSettingsFile(fileName());
    }

    ~ProtectedSettings() override
    {
        save();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            save();
            return true;
        }
        return QSettings::event(event);
    }

private:
    void save()
    {
        clearAbandonedSettingsLock(fileName());
        sync();
        protectSettingsFile(fileName());
    }
};

// Key of the saved login's password in the keyring, and the setting telling
// that it is there.
const char kLoginSecretKey[] = "LoginAccount";
const char kLoginInKeyring[] = "LoginAccountInKeyring";

QString serverUrl(QSettings *settings, const char *key, const char *fallback)
{
    const QString url = settings->value(QLatin1String(key)).toString().trimmed();
    QString result = url.isEmpty() ? QString::fromLatin1(fallback) : url;
    while (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QJsonDocument readJson(QSettings *settings, const char *key)
{
    return QJsonDocument::fromJson(settings->value(QLatin1String(key)).toByteArray());
}

std::function<bool()> &loginGateHook()
{
    static std::function<bool()> hook;
    return hook;
}

} // namespace

DecodeOperator *DecodeOperator::instance()
{
    if (!s_instance)
        s_instance = new DecodeOperator();
    return s_instance;
}

void DecodeOperator::resetInstanceForTest()
{
    DecodeOperator *old = s_instance;
    s_instance = nullptr;
    if (!old)
        return;
    // The threads go first (each stops and waits for its own work), as they
    // may read the settings until then; the settings store goes last.
    delete old->pool;
    delete old->m_advertisingThread;
    delete old->settings;
    delete old;
}

bool DecodeOperator::loginGate()
{
    moveSavedPasswordToKeyring();
    const std::function<bool()> &gate = loginGateHook();
    return gate ? gate() : false;
}

void DecodeOperator::setLoginGateHook(std::function<bool()> gate)
{
    loginGateHook() = std::move(gate);
}

DecodeOperator::DecodeOperator()
{
    m_isLogin = false;
    QCoreApplication::setOrganizationName(QLatin1String(kOrganisation));
    QCoreApplication::setApplicationName(QLatin1String(kApplication));
    settings = new ProtectedSettings(QLatin1String(kOrganisation), QLatin1String(kApplication));

    pool = new DecdeThreadPool(this);
    m_advertisingThread = new AdvertisingThread(this);

    writeDefaults();

    const QVariant storedLogin = settings->value(QStringLiteral("Loginstate"));
    m_loginState = storedLogin.isNull() ? false : storedLogin.toBool();

    if (settings->contains(QStringLiteral("Language")))
        setLanguage(settings->value(QStringLiteral("Language")).toString() == QLatin1String("en") ? 1 : 0);
    else
        setLanguage(0);
}

void DecodeOperator::writeDefaults()
{
    if (isNullOrEmpty(settings->value(QStringLiteral("transcoderPath"))))
        settings->setValue(QStringLiteral("transcoderPath"), QDir::homePath() + QStringLiteral("/Lumaret转码"));
    if (isNullOrEmpty(settings->value(QStringLiteral("videoTranscoderMode"))))
        settings->setValue(QStringLiteral("videoTranscoderMode"), 0);
    if (isNullOrEmpty(settings->value(QStringLiteral("videoTranscoderQuality"))))
        settings->setValue(QStringLiteral("videoTranscoderQuality"), 1);
    if (isNullOrEmpty(settings->value(QStringLiteral("audioTranscoderCodeRate"))))
        settings->setValue(QStringLiteral("audioTranscoderCodeRate"), 1);
    if (isNullOrEmpty(settings->value(QStringLiteral("useDecoeMaxSize"))))
        settings->setValue(QStringLiteral("useDecoeMaxSize"), false);
    if (settings->value(QStringLiteral("decodeMaxSize")).isNull())
        settings->setValue(QStringLiteral("decodeMaxSize"), QSize(1920, 1080));
    if (settings->value(QStringLiteral("skinQssFilePath")).isNull())
        settings->setValue(QStringLiteral("skinQssFilePath"),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/lumaretPCTool.qss"));
}

void DecodeOperator::startDecode(DecodeBatchData batch)
{
    pool->startDecode(batch);
}

void DecodeOperator::stopDecode()
{
    pool->stopDecode();
}

AdvertisingThread *DecodeOperator::advertisingThread() const
{
    return m_advertisingThread;
}

bool DecodeOperator::isUDiskWritable() const
{
    unsigned access = REG_KEY_QUERY_VALUE;
    if (isWow64Process())
        access |= REG_KEY_WOW64_64KEY;
    RegKey *key = nullptr;
    if (regOpenKeyEx(RegHive::LocalMachine, QLatin1String(kUsbPolicyKey), access, &key) != REG_STATUS_OK)
        return true;
    quint32 value = 0;
    const long status = regQueryDword(key, QLatin1String(kUsbPolicyValue), &value);
    regCloseKey(key);
    return !(status == REG_STATUS_OK && value == 1);
}

long DecodeOperator::setUDiskWritable(bool writable)
{
    unsigned access = REG_KEY_WRITE;
    if (isWow64Process())
        access |= REG_KEY_WOW64_64KEY;
    RegKey *key = nullptr;
    long status = regOpenKeyEx(RegHive::LocalMachine, QLatin1String(kUsbPolicyKey), access, &key);
    if (status != REG_STATUS_OK) {
        status = regCreateKeyEx(RegHive::LocalMachine, QLatin1String(kUsbPolicyKey), access, &key);
        if (status != REG_STATUS_OK)
            return status;
    }
    // Report the first failure: a failed write must not look like success.
    const long setStatus = regSetDword(key, QLatin1String(kUsbPolicyValue), writable ? 0u : 1u);
    const long closeStatus = regCloseKey(key);
    return setStatus != REG_STATUS_OK ? setStatus : closeStatus;
}

QString DecodeOperator::skinQssFilePath()
{
    const QString path = settings->value(QStringLiteral("skinQssFilePath")).toString();
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    // An empty text, not a null one: only a missing value gets the default.
    settings->setValue(QStringLiteral("skinQssFilePath"), QStringLiteral(""));
    return QString();
}

void DecodeOperator::setSkinQssFilePath(const QString &path)
{
    if (settings->value(QStringLiteral("skinQssFilePath")).toString() == path)
        return;
    QString stored = path;
    if (!stored.isEmpty())
        stored = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QFileInfo(path).fileName();
    settings->setValue(QStringLiteral("skinQssFilePath"), stored);
    emit skinChangedSingal(stored);
}

bool DecodeOperator::loadLoginAccount(QString &account, QString &password) const
{
    if (!settings->contains(QStringLiteral("LoginAccount")))
        return false;
    const QString text = settings->value(QStringLiteral("LoginAccount")).toString();
    // Accounts are phone numbers or e-mail addresses; the scrambled password
    // may itself contain "||", so only the first separator counts.
    const int separator = text.indexOf(QLatin1String("||"));
    if (separator < 0)
        return false;
    if (settings->value(QLatin1String(kLoginInKeyring)).toBool()) {
        // Without an answer from the keyring there is no password to use.
        QString secret;
        if (!SecretStore::current()->readSecret(QLatin1String(kLoginSecretKey), &secret))
            return false;
        account = text.left(separator);
        password = secret;
        return true;
    }
    account = text.left(separator);
    password = scrambleText(text.mid(separator + 2), loginKey());
    return true;
}

bool DecodeOperator::moveSavedPasswordToKeyring()
{
    if (settings->value(QLatin1String(kLoginInKeyring)).toBool())
        return false;
    const QString text = settings->value(QStringLiteral("LoginAccount")).toString();
    const int separator = text.indexOf(QLatin1String("||"));
    if (separator < 0 || separator + 2 >= text.size())
        return false;
    const QString account = text.left(separator);
    const QString password = scrambleText(text.mid(separator + 2), loginKey());
    // Only a keyring that takes the password ends the scrambled form; where
    // none answers the settings stay as they are.
    if (!SecretStore::current()->writeSecret(QLatin1String(kLoginSecretKey), password))
        return false;
    settings->setValue(QStringLiteral("LoginAccount"), account + QStringLiteral("||"));
    settings->setValue(QLatin1String(kLoginInKeyring), true);
    return true;
}

bool DecodeOperator::saveLoginAccount(const QString &account, const QString &password)
{
    if (account.contains(QLatin1String("||")))
        return false;
    // The keyring when one answers; the settings then keep only the account.
    if (SecretStore::current()->writeSecret(QLatin1String(kLoginSecretKey), password)) {
        settings->setValue(QStringLiteral("LoginAccount"), account + QStringLiteral("||"));
        settings->setValue(QLatin1String(kLoginInKeyring), true);
        return true;
    }
    // No keyring on this desktop: the scrambled form in the settings.
    const QString scrambled = scrambleText(password, loginKey());
    if (scrambleText(scrambled, loginKey()) != password)
        return false; // would not come back as typed: keep the previous one
    settings->setValue(QStringLiteral("LoginAccount"), account + QStringLiteral("||") + scrambled);
    settings->remove(QLatin1String(kLoginInKeyring));
    return true;
}

QJsonObject DecodeOperator::accounter() const
{
    return readJson(settings, "Accounter").object();
}

void DecodeOperator::setAccounter(const QJsonObject &profile)
{
    settings->setValue(QStringLiteral("Accounter"), QJsonDocument(profile).toJson());
}

QJsonArray DecodeOperator::accountInfos() const
{
    return readJson(settings, "AccInfos").array();
}

void DecodeOperator::addAccountInfo(const QString &number, const QString &name)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("number"), number);
    entry.insert(QStringLiteral("name"), name);
    QJsonArray history = accountInfos();
    for (const QJsonValue &value : qAsConst(history)) {
        if (value.toObject().value(QStringLiteral("number")).toString() == number)
            return;
    }
    history.append(entry);
    settings->setValue(QStringLiteral("AccInfos"), QJsonDocument(history).toJson());
}

QJsonArray DecodeOperator::maUsers() const
{
    return readJson(settings, "MAUsers").array();
}

void DecodeOperator::addMaUser(const QString &user, const QString &password)
{
    // The console password is never read back by anything, so it is not kept.
    Q_UNUSED(password);
    QJsonObject entry;
    entry.insert(QStringLiteral("maUser"), user);
    entry.insert(QStringLiteral("maPass"), QString());
    QJsonArray users = maUsers();
    for (const QJsonValue &value : qAsConst(users)) {
        if (value.toObject().value(QStringLiteral("maUser")).toString() == user)
            return;
    }
    users.append(entry);
    settings->setValue(QStringLiteral("MAUsers"), QJsonDocument(users).toJson());
}

QString DecodeOperator::devParas1() const
{
    return settings->value(QStringLiteral("DevParas1")).toString();
}

QString DecodeOperator::devParas2() const
{
    return settings->value(QStringLiteral("DevParas2")).toString();
}

void DecodeOperator::setDevParas1(const QString &text)
{
    settings->setValue(QStringLiteral("DevParas1"), text);
}

void DecodeOperator::setDevParas2(const QString &text)
{
    settings->setValue(QStringLiteral("DevParas2"), text);
}

void DecodeOperator::setLoginState(bool login)
{
    m_isLogin = login;
    m_loginState = login;
    settings->setValue(QStringLiteral("Loginstate"), login);
    if (!login) {
        m_userId.clear();
        m_token.clear();
        emit sigTokenChanged(m_userId, m_token);
    }
    emit sigIsLogin(m_isLogin);
}

void DecodeOperator::setUserIdAndToken(const QString &userId, const QString &token)
{
    m_userId = userId;
    m_token = token;
    emit sigTokenChanged(userId, token);
}

void DecodeOperator::setLanguage(int value)
{
    if (value == m_language)
        return;
    m_language = value;
    settings->setValue(QStringLiteral("Language"), languageCode(value));
}

QString DecodeOperator::languageCode(int value)
{
    switch (value) {
    case 0:
        return QStringLiteral("cn");
    case 1:
        return QStringLiteral("en");
    default:
        return QString();
    }
}

bool DecodeOperator::isEnglishCode(const QString &code)
{
    return code == QLatin1String("en");
}

QString DecodeOperator::scrambleText(const QString &text, char key)
{
    QByteArray bytes = text.toUtf8();
    for (char &byte : bytes)
        byte = char(byte ^ key);
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString DecodeOperator::scrambleLatin1(const QString &text, QChar key)
{
    QString result = text;
    const ushort keyCode = key.unicode() & 0xff;
    for (QChar &ch : result)
        ch = QChar(ushort((ch.unicode() & 0xff) ^ keyCode));
    return result;
}

static char singleKeyChar(QSettings *settings, const char *name, char fallback)
{
    const QString text = settings->value(QLatin1String(name)).toString();
    if (text.size() == 1 && text.at(0).unicode() > 0 && text.at(0).unicode() < 0x80)
        return char(text.at(0).unicode());
    return fallback;
}

char DecodeOperator::loginKey() const
{
    return singleKeyChar(settings, "LoginAccountKey", kDefaultLoginKey);
}

QChar DecodeOperator::maUserKey() const
{
    return QChar::fromLatin1(singleKeyChar(settings, "MAUsersKey", kDefaultMaUserKey));
}

QString DecodeOperator::accountServerUrl() const
{
    return serverUrl(settings, "accountServerUrl", "https://account.lumaret.invalid");
}

QString DecodeOperator::pointsServerUrl() const
{
    return serverUrl(settings, "pointsServerUrl", "https://points.lumaret.invalid");
}

QString DecodeOperator::contentServerUrl() const
{
    return serverUrl(settings, "contentServerUrl", "https://content.lumaret.invalid");
}

QString utf8ToString(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    return QTextCodec::codecForName("utf-8")->toUnicode(bytes);
}

QByteArray stringToUtf8(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    return QTextCodec::codecForName("utf-8")->fromUnicode(text);
}
