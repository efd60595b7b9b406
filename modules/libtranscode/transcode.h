// Re-entrant transcoding engine.
//
// One run of the engine takes an argument vector in the syntax of the FFmpeg
// command-line tool ("ffmpeg", options, "-i" inputs, outputs) and returns a
// status instead of ending the process. Everything a run owns hangs off the
// caller's TranscodeContext; several runs may execute at once on different
// threads, each on its own context. While a run executes, other threads may
// read its position (transcode_progress) and ask it to stop (transcode_cancel).
//
// Callers set only log_sink and log_opaque (before a run; they survive
// transcode_context_init) and otherwise go through the four functions below.
// Every other field belongs to the engine: it is reset when a run starts and
// written by the run's thread only; its layout is fixed, not its meaning to
// callers. progress_seconds and received_sigterm are the two fields other
// threads touch, through transcode_progress and transcode_cancel.
#ifndef LUMARET_LIBTRANSCODE_TRANSCODE_H
#define LUMARET_LIBTRANSCODE_TRANSCODE_H

#include <atomic>
#include <cstdint>
#include <cstdio>

struct AVIOContext;
struct AVDictionary;

namespace lumaret_transcode {
struct InputStream;
struct InputFile;
struct OutputStream;
struct OutputFile;
struct FilterGraph;
struct RunOptions;
struct RunState;
}

// Optional receiver of the log lines of one run. Called on the run's thread
// (or a codec worker thread of the run) with one formatted line at a time.
// Text that informational options (help, listings, version) print for the
// user is standard-output text: it reaches the sink with the level
// TRANSCODE_PRINT_LEVEL, and goes to standard output when there is no sink.
using TranscodeLogSink = void (*)(void *opaque, int level, const char *line);
constexpr int TRANSCODE_PRINT_LEVEL = 1000;

struct TranscodeContext {
    FILE *vstats_file = nullptr;
    int32_t run_as_daemon = 0;
    int32_t nb_frames_dup = 0;
    int32_t dup_warning = 1000;
    int32_t nb_frames_drop = 0;
    uint64_t decode_error_stat[2] = {0, 0};
    int32_t want_sdp = 1;
    int64_t current_time[3] = {0, 0, 0};
    AVIOContext *progress_avio = nullptr;
    uint8_t *subtitle_out = nullptr;

    lumaret_transcode::InputStream **input_streams = nullptr;
    int32_t nb_input_streams = 0;
    lumaret_transcode::InputFile **input_files = nullptr;
    int32_t nb_input_files = 0;
    lumaret_transcode::OutputStream **output_streams = nullptr;
    int32_t nb_output_streams = 0;
    lumaret_transcode::OutputFile **output_files = nullptr;
    int32_t nb_output_files = 0;
    lumaret_transcode::FilterGraph **filtergraphs = nullptr;
    int32_t nb_filtergraphs = 0;

    // The only two fields touched from other threads (through the functions).
    std::atomic<int32_t> progress_seconds{0};
    std::atomic<int32_t> received_sigterm{0};

    int32_t transcode_init_done = 0;
    int32_t ffmpeg_exited = 0;
    int32_t main_return_code = 0;

    AVDictionary *sws_dict = nullptr;
    AVDictionary *swr_opts = nullptr;
    AVDictionary *format_opts = nullptr;
    AVDictionary *codec_opts = nullptr;
    AVDictionary *resample_opts = nullptr; // kept for layout; always empty

    FILE *report_file = nullptr;
    int32_t report_file_level = 48;
    int32_t hide_banner = 0;
    int32_t warned_cfg = 0;

    // Option variables and handler-kept values of this run (allocated by
    // transcode_main, released by its clean-up).
    lumaret_transcode::RunOptions *opts = nullptr;
    // Internal bookkeeping of the running run (log level, fatal stop, ...).
    lumaret_transcode::RunState *state = nullptr;

    // Caller settings, kept by transcode_context_init: when log_sink is set,
    // the run's log lines go there instead of standard error.
    TranscodeLogSink log_sink = nullptr;
    void *log_opaque = nullptr;

    TranscodeContext() = default;
    TranscodeContext(const TranscodeContext &) = delete;
    TranscodeContext &operator=(const TranscodeContext &) = delete;
};

// Resets every field of the context to its start value; returns 0.
int32_t transcode_context_init(TranscodeContext *ctx);
// Runs one transcode. Results: -1 null context, 0 success, 1 failure,
// 69 too many decode errors, 255 stopped on request.
int32_t transcode_main(int argc, char **argv, TranscodeContext *ctx);
// Whole seconds of output written so far by the current (or last) run.
int32_t transcode_progress(TranscodeContext *ctx);
// Asks the running run to stop; it then finishes its outputs and returns 255.
void transcode_cancel(TranscodeContext *ctx);

#endif
