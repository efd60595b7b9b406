/*
 * Built without ALSA: publish returns -1 and the other calls do nothing.
 */
#include "platform/virtualmidi/virtualmidialsa.h"

namespace VirtualMidiAlsa {
int publish(const QString &, std::function<void(const QByteArray &)>)
{
    return -1;
}
void send(int, const QList<QByteArray> &) {}
void withdraw(int) {}
void setEnabled(bool) {}
}
