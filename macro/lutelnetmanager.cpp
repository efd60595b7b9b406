#include "macro/lutelnetmanager.h"

LuTelnetManager *LuTelnetManager::instance()
{
    // Built once on first use; the initialisation of a function-local static
    // is thread-safe. Never destroyed: it may be used until the process ends.
    static LuTelnetManager *const s_instance = new LuTelnetManager();
    return s_instance;
}

void LuTelnetManager::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
}
