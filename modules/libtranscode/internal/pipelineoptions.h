// Handlers of the option rows for complex filter graph scripts, channel maps
// and disc targets.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_PIPELINEOPTIONS_H
#define LUMARET_LIBTRANSCODE_INTERNAL_PIPELINEOPTIONS_H

#include "modules/libtranscode/internal/options.h"

#include <string>

namespace lumaret_transcode {

int opt_filter_complex_script(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_map_channel(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_target(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);

// Reads a whole file through the libraries' I/O, refusing one larger than
// max_bytes; false (with the message logged) on failure.
bool read_whole_file(const char *filename, std::string &text, size_t max_bytes);

} // namespace lumaret_transcode

#endif
