/*
 * Forwards every call to the single QtTelnet client that init creates, and re-emits that client's
 * six signals as the manager's own, so callers can connect to one long-lived object. Until init
 * has run, each forwarding method does nothing, isConnected returns false and errorString returns
 * an empty string.
 */
#include "macro/core/lutelnetmanager.h"

#include <QTcpSocket>

LuTelnetManager *LuTelnetManager::instance()
{
    // Built once on first use; the initialisation of a function-local static
    // is thread-safe. Never destroyed: it may be used until the process ends.
    static LuTelnetManager *const s_instance = new LuTelnetManager();
    return s_instance;
}

LuTelnetManager::~LuTelnetManager()
{
    if (m_telnet) {
        m_telnet->close();
        // close() runs before the delete, so a live connection is shut and reports loggedOut while
        // the manager still relays it.
        delete m_telnet;
    }
}

void LuTelnetManager::init()
{
    if (m_telnet)
        return;
    m_telnet = new QtTelnet;
    // These are signal-to-signal connections: each client signal is re-emitted unchanged, with its
    // arguments, by the manager.
    connect(m_telnet, &QtTelnet::message, this, &LuTelnetManager::message);
    connect(m_telnet, &QtTelnet::loginRequired, this, &LuTelnetManager::loginRequired);
    connect(m_telnet, &QtTelnet::loginFailed, this, &LuTelnetManager::loginFailed);
    connect(m_telnet, &QtTelnet::loggedIn, this, &LuTelnetManager::loggedIn);
    connect(m_telnet, &QtTelnet::loggedOut, this, &LuTelnetManager::loggedOut);
    connect(m_telnet, &QtTelnet::connectionError, this, &LuTelnetManager::connectionError);
}

void LuTelnetManager::connectToHost(const QString &host, quint16 port)
{
    if (m_telnet)
        m_telnet->connectToHost(host, port);
}

void LuTelnetManager::disconnectFromHost()
{
    if (!m_telnet)
        return;
    m_loggedIn = false;
    // With no socket there is nothing to disconnect, but the login flag has already been cleared
    // above.
    if (m_telnet->socket())
        m_telnet->socket()->disconnectFromHost();
}

bool LuTelnetManager::isConnected() const
{
    return m_telnet && m_telnet->isConnected();
}

void LuTelnetManager::login(const QString &user, const QString &password)
{
    if (m_telnet)
        m_telnet->login(user, password);
}

QString LuTelnetManager::errorString() const
{
    return m_telnet && m_telnet->socket() ? m_telnet->socket()->errorString() : QString();
}

void LuTelnetManager::close()
{
    if (m_telnet)
        m_telnet->close();
}

void LuTelnetManager::logout()
{
    if (m_telnet)
        m_telnet->logout();
}

void LuTelnetManager::sendControl(QtTelnet::Control ctrl)
{
    if (m_telnet)
        m_telnet->sendControl(ctrl);
}

void LuTelnetManager::sendData(const QString &data)
{
    if (m_telnet)
        m_telnet->sendData(data);
}

void LuTelnetManager::sendSync()
{
    if (m_telnet)
        m_telnet->sendSync();
}
