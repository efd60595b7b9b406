#pragma once

#include <stddef.h>

// Shared libraries loaded at the first call of one of their functions
// instead of at start. For each such library the build generates a stand-in
// (cmake/LumaretLazyLibrary.cmake): one entry per exported function that
// jumps through a table, and a table slot that stays empty until the
// function is first called. The first call of any entry opens the real
// library and fills the slot; later calls jump straight to the real function.
// Only functions can stand in this way: a library whose data the program
// reads directly has to be linked as usual.
extern "C" {

struct LumaretLazyLibrary
{
    const char *soname;       // opened by this name, as the linker would
    const char *const *names; // the functions, in table order
    void **table;             // the real addresses, filled on first call
    void *handle;             // the opened library (atomic access)
    // Run once right after the library is opened, before any of its
    // functions is handed out (e.g. the library's own start-up call, made
    // through the handle); null for none. Set before the first call.
    void (*opened)(void *handle);
};

// Opens the library when needed and returns the real address of function
// `index`, stored into its slot. Libraries are opened one at a time: a call
// on another thread waits until the library is open and its `opened` hook
// has run. A library or function that cannot be found
// ends the process with a message, as the dynamic linker would at start.
void *lumaret_lazy_resolve(size_t index, LumaretLazyLibrary *library);

// Whether the library behind a stand-in has been opened (for tests).
bool lumaret_lazy_is_loaded(const LumaretLazyLibrary *library);
}
