#pragma once

// Virtual MIDI ports: loopback ports of the loop panel and the ports of the
// RTP-MIDI sessions, one list and one namespace. Each port echoes what other
// programs send into it, counts those bytes, and writes network MIDI out
// through its own send thread.

#include "platform/virtualmidi/virtualmidi.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

class LuMidiVirtualSendThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int BufferSize = 512;
    // Queued bytes beyond this are dropped (about six seconds of wire speed).
    static constexpr int QueueLimit = 64 * 1024;

    explicit LuMidiVirtualSendThread(QObject *parent = nullptr);
    ~LuMidiVirtualSendThread() override;

    void setHandle(LPVM_MIDI_PORT handle);
    void startSending();
    // Clears running and waits for the thread to end.
    void stopSending();
    bool isSending() const;
    // Queues one write of at most 512 bytes; dropped when not running.
    void write(const unsigned char *bytes, int length);

protected:
    void run() override;

private:
    LPVM_MIDI_PORT m_handle = nullptr;
    QAtomicInt m_running;
    // Writes waiting for the driver, oldest first. Each turn sends as many
    // whole writes as fit in 512 bytes, so a message is never split.
    QList<QByteArray> m_queue;
    int m_queued = 0;
    mutable QMutex m_lock;
    // A write wakes the thread, so network MIDI reaches the port at once.
    QWaitCondition m_wake;
};

class LuMidiVirtualPort : public QObject
{
    Q_OBJECT
public:
    LuMidiVirtualPort(const QString &name, QObject *parent = nullptr);
    ~LuMidiVirtualPort() override;

    QString name() const { return m_name; }
    LPVM_MIDI_PORT handle() const { return m_handle; }
    void setName(const QString &name) { m_name = name; }
    void setHandle(LPVM_MIDI_PORT handle);
    LuMidiVirtualSendThread *sendThread() const { return m_sendThread; }

    void write(const unsigned char *bytes, int length);
    void countBytes(int length);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    void stopSending();
    int total() const;

signals:
    void sigRecvData(int total, int len);

public slots:
    void onTimeOut();

private:
    QString m_name;
    LPVM_MIDI_PORT m_handle = nullptr;
    LuMidiVirtualSendThread *m_sendThread = nullptr;
    int m_total = 0;
    int m_perSecond = 0;
    QAtomicInt m_enabled{1};
    QTimer m_timer;
    mutable QMutex m_lock;
};

class LuMidiVirtualManager : public QObject
{
    Q_OBJECT
public:
    static LuMidiVirtualManager *instance();

    LuMidiVirtualPort *createPort(const QString &name);
    bool removePort(const QString &name);
    LuMidiVirtualPort *findPort(const QString &name) const;
    LuMidiVirtualPort *findPortByHandle(LPVM_MIDI_PORT handle) const;
    QString defaultPortName() const;
    QStringList portNames() const;

    bool renamePort(const QString &name, const QString &newName);
    bool closePort(const QString &name);
    bool recreatePort(const QString &name);
    QString driverVersion() const;
    QString libraryVersion() const;

    // The driver's callback: echo, count, pause at wire speed.
    static void driverCallback(LPVM_MIDI_PORT port, const unsigned char *bytes, VM_DWORD length,
                               VM_DWORD_PTR instance);

signals:
    void sigRecvData(QString name, int total, int len);

public slots:
    void onRecvData(int total, int len);

private:
    LuMidiVirtualManager();
    static LPVM_MIDI_PORT createDriverPort(const QString &name);

    QList<LuMidiVirtualPort *> m_ports;
    // The driver's threads read the list while the GUI thread changes it.
    mutable QReadWriteLock m_portsLock;
};
