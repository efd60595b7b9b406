// Run state of the engine: the per-run log dispatcher, fatal stops and the
// process-wide library settings a run may change.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_CONTEXT_H
#define LUMARET_LIBTRANSCODE_INTERNAL_CONTEXT_H

#include "modules/libtranscode/transcode.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <mutex>
#include <string>
#include <vector>

struct AVBufferRef;

namespace lumaret_transcode {

struct HWDevice;

// The single abandon path of a run: thrown by engine code only (never from a
// callback the libraries call), caught by transcode_main.
struct FatalStop {
    int status;
};

// Ends the run after an informational option (status 0).
struct EndsRun {
    int status;
};

// Internal state of the running run.
struct RunState {
    std::mutex log_lock; // the run's thread and its codec threads both log
    int log_level = AV_LOG_INFO;
    int log_flags = AV_LOG_SKIP_REPEATED;
    int print_prefix = 1;
    std::string last_line;
    int repeat_count = 0;
    bool silenced = false;
    // Help and version runs print every message of the run as plain text.
    bool plain_print = false;
    int report_print_prefix = 1;
    std::string report_name, report_tmp_name; // the report file's final and temporary names
    // Hardware devices of this run (hwdevice.cpp); freed by its clean-up.
    std::vector<HWDevice *> hw_devices;
    HWDevice *filter_hw_device = nullptr;
    AVBufferRef *cuvid_device_ref = nullptr;
    int filter_failed = 0;
    int64_t timer_start = 0;
    std::vector<std::string> complex_graph_descs;
    // Process-wide library settings this run changed (given back at its end).
    bool owns_process_settings = false;
    bool max_alloc_changed = false;
    size_t saved_max_alloc = 0;
    bool cpu_flags_changed = false;
    int saved_cpu_flags = 0;
};

// Logging through the per-run dispatcher.
void install_log_dispatcher();
struct CurrentRun {
    explicit CurrentRun(TranscodeContext *ctx);
    ~CurrentRun();
    TranscodeContext *previous;
};
TranscodeContext *current_run();

[[noreturn]] void fatal(TranscodeContext *ctx, const char *fmt, ...) av_printf_format(2, 3);
[[noreturn]] void fatal_quiet(TranscodeContext *ctx);
std::string error_text(int err);

// The registry of runs in progress (for routing codec-thread messages).
std::unique_lock<std::mutex> lock_run_registry();
bool run_is_registered(TranscodeContext *ctx); // with the registry locked
// A decoder whose opaque is not the run itself (hardware decoding points it
// at the stream's acceleration state) is registered with its run; the run's
// entries go when it ends.
void register_codec_owner(const void *opaque, TranscodeContext *ctx);
void unregister_codec_owners(TranscodeContext *ctx);
// With the registry locked: the running run behind a codec's opaque, or none.
TranscodeContext *codec_owner_locked(void *opaque);

// Library settings that exist once per process ("max_alloc", "cpuflags"):
// only a run that is alone may change them; it gives them back at its end,
// and no other run starts until then.
void set_process_max_alloc(TranscodeContext *ctx, const char *option, size_t max);
void set_process_cpu_flags(TranscodeContext *ctx, const char *option, int flags);

template <typename T>
void grow_table(TranscodeContext *ctx, T ***table, int32_t *count)
{
    if (*count >= INT32_MAX / (int)sizeof(T *) - 1) {
        av_log(nullptr, AV_LOG_ERROR, "Array too big.\n");
        fatal_quiet(ctx);
    }
    T **n = (T **)av_realloc_array(*table, *count + 1, sizeof(T *));
    if (!n) {
        av_log(nullptr, AV_LOG_ERROR, "Could not alloc buffer.\n");
        fatal_quiet(ctx);
    }
    n[*count] = nullptr;
    *table = n;
    (*count)++;
}

} // namespace lumaret_transcode

#endif
