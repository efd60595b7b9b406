#pragma once

// Shared set-up of the MIDI page tests: the program's settings names, the
// device table and the virtual ports kept inside the process, UDP port pairs
// free on loopback, and the sign-in state.

#include "app/state/decodeoperator.h"
#include "platform/virtualmidi/virtualmidi.h"
#include "platform/winmm/midiregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtTest>
#include "tests/support/udpports.h"

namespace MidiUiFixture {

inline void prepare()
{
    MidiRegistry::setSystemBackendEnabled(false);
    VirtualMidiControl::setSystemBackendEnabled(false);
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("LumaretAssist");
}

inline void signIn(bool in)
{
    DecodeOperator *state = DecodeOperator::instance();
    state->setLoginState(in);
    if (in)
        state->setUserIdAndToken("user", "token");
}

// The next message a client read from its port, while this thread goes on
// serving the sessions' sockets.
inline QByteArray next(VirtualMidiClient &client, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QByteArray m = client.receive(0);
        if (!m.isEmpty())
            return m;
        QTest::qWait(5);
    } while (clock.elapsed() < timeoutMs);
    return QByteArray();
}

} // namespace MidiUiFixture
