/*
 * Opens a shared library on first need and looks up one function by its index in the library's
 * name table, storing the address in the library's table; a library or function that cannot be
 * found aborts the process.
 */
#include "platform/lazyload/lazyload.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" void *lumaret_lazy_resolve(size_t index, LumaretLazyLibrary *library)
{
    void *handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        static std::mutex opening;
        std::lock_guard<std::mutex> lock(opening);
        // Checked again under the lock, since another thread may have opened the library while
        // this one waited; opened then runs only once.
        handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
        if (!handle) {
            handle = dlopen(library->soname, RTLD_NOW | RTLD_GLOBAL);
            if (!handle) {
                std::fprintf(stderr, "cannot load %s: %s\n", library->soname, dlerror());
                std::abort();
            }
            if (library->opened)
                library->opened(handle);
            // Stored after opened returns, so a thread seeing the handle without the lock also
            // sees opened's work.
            __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
        }
    }
    void *function = dlsym(handle, library->names[index]);
    if (!function) {
        std::fprintf(stderr, "%s: no function %s\n", library->soname, library->names[index]);
        std::abort();
    }
    __atomic_store_n(&library->table[index], function, __ATOMIC_RELEASE);
    return function;
}

extern "C" bool lumaret_lazy_is_loaded(const LumaretLazyLibrary *library)
{
    return __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE) != nullptr;
}
