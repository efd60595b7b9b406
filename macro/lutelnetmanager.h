#pragma once

#include <QObject>

// The process-wide telnet connection to the lighting console. The telnet
// client itself arrives with the console macro pages; until then init() only
// marks the manager as initialised.
class LuTelnetManager : public QObject
{
    Q_OBJECT
public:
    static LuTelnetManager *instance();

    // Creates the one telnet client on the first call; later calls do nothing.
    void init();
    bool isInitialised() const { return m_initialised; }

signals:
    void message(const QString &text);
    void loginRequired();
    void loginFailed();
    void loggedIn();
    void loggedOut();
    void connectionError(const QString &text);

private:
    LuTelnetManager() = default;
    bool m_initialised = false;
};
