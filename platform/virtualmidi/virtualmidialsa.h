#pragma once

// Each virtual port as an ALSA sequencer port of the same name, where the
// sequencer opens, so that other programs on the machine can use it. Without
// ALSA (or without /dev/snd/seq) every call does nothing.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace VirtualMidiAlsa {
// Publishes a port; into receives each message another program sends to it,
// on the sequencer's reader thread. Returns the sequencer port or -1.
int publish(const QString &name, std::function<void(const QByteArray &)> into);
// Sends the port's outgoing messages to its subscribers.
void send(int seqPort, const QList<QByteArray> &messages);
// Takes the port away; into is not called for it afterwards.
void withdraw(int seqPort);
void setEnabled(bool enabled);
}
