/*
 * Keeps a single MIDIService per process behind a file-local pointer and mutex. create makes it at
 * most once, and instance reads it; both take the lock.
 */
#include "midi/midiservice.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
MIDIService *s_service = nullptr;
}

MIDIService::MIDIService(QWidget *window)
    : m_window(window)
{
}

bool MIDIService::create(QWidget *window)
{
    QMutexLocker lock(&s_mutex);
    if (s_service)
        return false;
    s_service = new MIDIService(window);
    return true;
}

MIDIService *MIDIService::instance()
{
    QMutexLocker lock(&s_mutex);
    return s_service;
}
