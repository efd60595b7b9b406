#pragma once

#include <link.h>

#include <cstring>

// Whether a shared library whose file name contains the given text is loaded
// into this process (e.g. "libQt5WebEngineCore").
inline bool isLibraryLoaded(const char *namePart)
{
    struct Search
    {
        const char *part;
        bool found;
    } search{namePart, false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part))
                s->found = true;
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}
