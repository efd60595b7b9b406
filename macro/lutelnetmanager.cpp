#include "macro/lutelnetmanager.h"

#include <QMutex>
#include <QMutexLocker>

LuTelnetManager *LuTelnetManager::instance()
{
    static QMutex mutex;
    static LuTelnetManager *s_instance = nullptr;
    if (!s_instance) {
        QMutexLocker lock(&mutex);
        if (!s_instance)
            s_instance = new LuTelnetManager();
    }
    return s_instance;
}

void LuTelnetManager::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
}
