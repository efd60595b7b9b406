#include "medialib/browser/importstate.h"

namespace ImportState {

namespace {
int g_depth = 0; // GUI thread only
}

bool running()
{
    return g_depth > 0;
}

void begin()
{
    ++g_depth;
}

void end()
{
    if (g_depth > 0)
        --g_depth;
}

} // namespace ImportState
