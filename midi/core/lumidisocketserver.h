#pragma once

// UDP transport of one RTP-MIDI session: the control port and the data port
// one above it, datagrams in and out for the session layer, and the tick that
// drives its timers. Everything runs on the GUI thread.

#include <QMutex>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>

class QUdpSocket;

class LuMidiSocketServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxDatagram = 2048;

    explicit LuMidiSocketServer(QObject *parent = nullptr);
    ~LuMidiSocketServer() override;

    int boundPort() const { return m_boundPort; }
    // The data port actually bound (the system's choice when the control port is 65535).
    int dataPort() const;
    bool isTicking() const { return m_timer.isActive(); }
    QUdpSocket *socket(bool v4, bool ctrl) const;

    // Writes one datagram; bytes written or -1.
    int sendTo(bool v4, bool ctrl, const char *data, std::uint64_t length, const char *address, int port);
    // Writes a zero-terminated text to the broadcast address on one of the ports.
    int sendBroadcast(bool v4, bool ctrl, const char *text);

signals:
    void sigStartTick();
    void sigStopTick();
    void sigSendTo(bool v4, bool ctrl, const char *data, size_t dataLength, const void *address, int port);
    void recvFrom(bool v4, bool ctrl, const char *address, int port, const char *data, int length);
    void sessionTick(uint64_t tick);
    void sigCreateSocket(int port, bool v4, bool v6);
    void sigReleaseSocket();

public slots:
    void onUdpRead();
    void onTimeOut();
    void onCreateSocket(int port, bool v4, bool v6);
    void onStartTick();
    void onStopTick();
    void onReleaseSocket();
    void onSendTo(bool v4, bool ctrl, const char *data, size_t dataLength, const void *address, int port);

private:
    bool bindOne(QUdpSocket *&field, quint16 port);

    QUdpSocket *m_ctrl4 = nullptr;
    QUdpSocket *m_data4 = nullptr;
    QUdpSocket *m_ctrl6 = nullptr;
    QUdpSocket *m_data6 = nullptr;
    int m_boundPort = -1;
    std::uint64_t m_lastTick = 0;
    std::uint64_t m_now = 0;
    QTimer m_timer;
    QMutex m_lock;
};
