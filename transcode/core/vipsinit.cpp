#include "transcode/core/vipsinit.h"

#include <vips/vips.h>

#include <mutex>

bool lumaretInitVips(const char *programName)
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [programName] {
        ok = vips_init(programName ? programName : "lumaretassist") == 0;
    });
    return ok;
}
