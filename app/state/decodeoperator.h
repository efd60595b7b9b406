#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QSettings;
class DecdeThreadPool;
class AdvertisingThread;
struct DecodeBatchData;

// The application-wide state object: names the application for Qt, owns the
// settings store, the transcode pool and the advertisement thread, keeps the
// login state and the points-platform credentials of this run, and stores the
// account records. Used from the GUI thread only.
class DecodeOperator : public QObject
{
    Q_OBJECT
public:
    static DecodeOperator *instance();

    // Public on purpose: pages use the pool's signals and keep their own keys.
    DecdeThreadPool *pool = nullptr;
    QSettings *settings = nullptr;

    void startDecode(DecodeBatchData batch);
    void stopDecode();
    AdvertisingThread *advertisingThread() const;

    // USB-storage write protection (machine registry value "WriteProtect").
    bool isUDiskWritable() const;
    long setUDiskWritable(bool writable);

    QString skinQssFilePath();
    void setSkinQssFilePath(const QString &path);

    // Start-up login gate: moves a saved password still kept scrambled into
    // the keyring when one answers, then runs the gate that start-up installs
    // (silent re-login with the saved account, else the login dialog; both
    // live above the state object). Returns false, the gate closed, when none
    // is installed.
    bool loginGate();
    static void setLoginGateHook(std::function<bool()> gate);

    // The saved login. Its password is in the desktop keyring when one
    // answered at saving time (the settings then hold only the account),
    // else scrambled in the settings. False when there is none, or when the
    // keyring that holds the password does not answer.
    bool loadLoginAccount(QString &account, QString &password) const;
    // Returns false (and stores nothing) when the password would not come back
    // exactly from its stored form.
    bool saveLoginAccount(const QString &account, const QString &password);
    // A saved login from before the keyring was used keeps its password
    // scrambled in the settings: when a keyring now takes it, the password
    // moves there and only the account stays. True when it moved. The login
    // gate does this first, whatever the login then gives.
    bool moveSavedPasswordToKeyring();

    QJsonObject accounter() const;
    void setAccounter(const QJsonObject &profile);
    QJsonArray accountInfos() const;
    void addAccountInfo(const QString &number, const QString &name);
    QJsonArray maUsers() const;
    void addMaUser(const QString &user, const QString &password);

    QString devParas1() const;
    QString devParas2() const;
    void setDevParas1(const QString &text);
    void setDevParas2(const QString &text);

    bool isLogin() const { return m_isLogin; }
    bool loginState() const { return m_loginState; }
    void setLoginState(bool login);

    QString userId() const { return m_userId; }
    QString token() const { return m_token; }
    void setUserIdAndToken(const QString &userId, const QString &token);

    int language() const { return m_language; }
    void setLanguage(int value);
    bool isChinese() const { return m_language == 0; }
    static QString languageCode(int value);
    static bool isEnglishCode(const QString &code);

    // The reversible scrambling of the saved login and of console passwords.
    static QString scrambleText(const QString &text, char key);
    static QString scrambleLatin1(const QString &text, QChar key);
    // The key bytes, read from the settings ("LoginAccountKey",
    // "MAUsersKey"; one character each) with built-in defaults.
    char loginKey() const;
    QChar maUserKey() const;

    // Base URLs of the maker's servers, from the settings ("accountServerUrl",
    // "pointsServerUrl", "contentServerUrl"), with unresolvable https defaults.
    QString accountServerUrl() const;
    QString pointsServerUrl() const;
    QString contentServerUrl() const;

    // For tests: forget the instance so the next instance() builds a fresh
    // object on the current settings store. The old object is deleted, after
    // the threads it owns have stopped.
    static void resetInstanceForTest();

signals:
    void skinChangedSingal(QString strQssFilePath);
    void sigIsLogin(bool login);
    void sigTokenChanged(QString userId, QString token);

private:
    DecodeOperator();
    void writeDefaults();

    AdvertisingThread *m_advertisingThread = nullptr;
    bool m_loginState = false;
    bool m_isLogin = false;
    QString m_userId;
    QString m_token;
    int m_language = -1;
};

QString utf8ToString(const QByteArray &bytes);
QByteArray stringToUtf8(const QString &text);
