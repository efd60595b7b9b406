#pragma once

#include "macro/core/qttelnet.h"

#include <QObject>

// The process-wide telnet connection to the lighting console, and the flag
// telling whether the console has accepted a login on it.
class LuTelnetManager : public QObject
{
    Q_OBJECT
public:
    static LuTelnetManager *instance();

    // Creates the one telnet client on the first call; later calls do nothing.
    void init();
    bool isInitialised() const { return m_telnet != nullptr; }

    void connectToHost(const QString &host, quint16 port);
    // Clears the login flag at once; loggedOut follows when the socket closes.
    void disconnectFromHost();
    bool isConnected() const;
    bool isLoggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool loggedIn) { m_loggedIn = m_telnet && loggedIn; }
    void login(const QString &user, const QString &password);
    // The socket's description of the last error, for messages.
    QString errorString() const;

public slots:
    void close();
    void logout();
    void sendControl(QtTelnet::Control ctrl);
    void sendData(const QString &data);
    void sendSync();

signals:
    void loginRequired();
    void loginFailed();
    void loggedIn();
    void loggedOut();
    void connectionError(QAbstractSocket::SocketError error);
    void message(const QString &data);

private:
    LuTelnetManager() = default;
    ~LuTelnetManager() override;

    QtTelnet *m_telnet = nullptr;
    bool m_loggedIn = false;
};
