/*
 * Starts libvips at most once per process: either at once behind a call_once guard, or, when the
 * media libraries are opened lazily, from a hook that runs as the library is opened.
 */
#include "transcode/core/vipsinit.h"

#include <vips/vips.h>

#include <cstdio>
#include <mutex>
#include <string>

#ifdef LUMARET_LAZY_MEDIA_LIBS
#include "platform/lazyload/lazyload.h"

#include <dlfcn.h>

extern "C" LumaretLazyLibrary lumaret_lazy_vips_library;
#endif

bool lumaretInitVips(const char *programName)
{
    static std::once_flag once;
    static bool ok = false;
    // call_once makes concurrent first callers wait until ok is set; later calls return the first
    // result, whatever name they pass.
    std::call_once(once, [programName] {
        ok = vips_init(programName ? programName : "lumaretassist") == 0;
    });
    return ok;
}

void lumaretInitVipsWhenLoaded(const char *programName)
{
#ifdef LUMARET_LAZY_MEDIA_LIBS
    // Static, because the hook cannot capture anything and runs later; a second call replaces the
    // name.
    static std::string name;
    name = programName ? programName : "lumaretassist";
    // Runs while libvips is being opened, before any caller gets one of its
    // functions: straight through the handle, not through the stand-ins.
    lumaret_lazy_vips_library.opened = [](void *handle) {
        using Init = int (*)(const char *);
        auto init = reinterpret_cast<Init>(dlsym(handle, "vips_init"));
        if (!init || init(name.c_str()) != 0)
            fprintf(stderr, "libvips could not be initialised\n");
    };
#else
    if (!lumaretInitVips(programName))
        fprintf(stderr, "libvips could not be initialised\n");
#endif
}
