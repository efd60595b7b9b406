#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

class LuTelnetManager;

// The console's login conversation over the telnet connection: it answers
// "Please login" with the login line and follows the console's markers. The
// markers are looked for in the text carried over from earlier messages plus
// the new one, so a marker split across reads is still found. One marker
// decides per message, the first found of "Please login", "LOGIN NEEDED",
// "Error : Login" and "Logged in as User", wherever each stands.
class LuConsoleLogin : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetries = 2;
    // Prompts answered per start(): a console asking again and again gets
    // the password only this often.
    static constexpr int kMaxPromptAnswers = 3;

    explicit LuConsoleLogin(LuTelnetManager *telnet, QObject *parent = nullptr);

    // The console parses the line itself: a quote would end a field early and
    // a line break would start a second command, so such names are refused.
    static bool credentialsAcceptable(const QString &user, const QString &password, QString *why);
    static QString loginLine(const QString &user, const QString &password);
    // Carriage returns and ANSI control sequences removed.
    static QString cleanMessage(const QString &message);

    // Arms the conversation for one connection with these credentials.
    void start(const QString &user, const QString &password);
    void stop();
    int retries() const { return m_retries; }
    bool isActive() const { return m_active; }

public slots:
    void onMessage(const QString &message);

signals:
    void loginLineSent();
    void succeeded();
    // reason: "failed" (the console refused), "retries" (the console keeps
    // asking), or "prompts" (too many login prompts).
    void failed(const QString &reason);

private:
    void sendLogin();

    LuTelnetManager *m_telnet;
    QString m_user;
    QString m_password;
    QString m_carry;
    int m_retries = kRetries;
    int m_promptAnswers = 0;
    bool m_active = false;
};

// Sends console lines one by one from the event loop, each followed by
// "\r\n" and written out at once: the first at once, each later line after
// its wait (and at least kMinSpacingMs after the previous one). The texts are
// taken when the send starts, so later edits do not reach it.
class LuConsoleSendQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinSpacingMs = 10;

    explicit LuConsoleSendQueue(LuTelnetManager *telnet, QObject *parent = nullptr);

    // Seconds to milliseconds, for a line's delay: Go, Follow and anything
    // not finite wait nothing; a wait is capped at INT_MAX ms.
    static int waitMs(double delaySeconds);

    // pairs of (text, wait in ms before the line); false when a send runs.
    bool start(const QList<QPair<QString, int>> &lines);
    void cancel();
    bool isRunning() const { return m_index >= 0; }

signals:
    void lineSent(int index, const QString &text);
    // completed is false when cancelled or when the connection was lost.
    void finished(bool completed);

private:
    void sendNext();
    void finish(bool completed);

    LuTelnetManager *m_telnet;
    QList<QPair<QString, int>> m_lines;
    int m_index = -1;
    QTimer m_timer;
};
