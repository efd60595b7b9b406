// Run context, the registry of runs in progress, fatal stops, the process-wide
// library settings and the engine entry points.
#include "modules/libtranscode/internal/info.h"
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavutil/cpu.h>
#include <libavutil/time.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <climits>
#include <cstring>
#include <mutex>
#include <map>
#include <set>
#include <sys/resource.h>

using namespace lumaret_transcode;

namespace {

// Runs in progress, so that a message from a codec worker thread can be
// routed to the run whose codec context logged it.
std::mutex g_runs_lock;
// Holds each run from its registration in transcode_main until its removal at the end; like every
// global here it is guarded by g_runs_lock.
std::set<TranscodeContext *> g_runs;
// Maps an opaque pointer that a codec logs with to the run owning that codec, for messages whose
// opaque is not the run itself.
std::map<const void *, TranscodeContext *> g_codec_owners;
// Device and network registration is process-wide, so only the first run does it.
std::once_flag g_register_once;
// The run that changed a process-wide library setting (under g_runs_lock),
// and the allocation limit in force (the library has no getter; its default
// is INT_MAX).
TranscodeContext *g_settings_owner = nullptr;
// Mirrors the limit last passed to av_max_alloc, so a run can save the value it replaces.
size_t g_max_alloc = INT_MAX;

// Makes ctx the owner of the process-wide settings; false when another run
// is active. Called with g_runs_lock held.
bool claim_settings_locked(TranscodeContext *ctx)
{
    // A run may change the settings only as the sole registered run or as their current owner;
    // e.g. with two runs registered this is false even when neither owns them.
    if (g_runs.size() > 1 || (g_settings_owner && g_settings_owner != ctx))
        return false;
    g_settings_owner = ctx;
    ctx->state->owns_process_settings = true;
    return true;
}

[[noreturn]] void refuse_process_setting(TranscodeContext *ctx, const char *option)
{
    fatal(ctx, "Option -%s changes a process-wide library setting and cannot be used while another run is active.\n",
          option);
}

// Gives back what the run changed; called once at the end of every run.
void restore_process_settings(TranscodeContext *ctx)
{
    std::lock_guard<std::mutex> g(g_runs_lock);
    RunState *rs = ctx->state;
    // A run that never claimed the settings has nothing to give back.
    if (!rs->owns_process_settings)
        return;
    if (rs->max_alloc_changed) {
        av_max_alloc(rs->saved_max_alloc);
        g_max_alloc = rs->saved_max_alloc;
    }
    if (rs->cpu_flags_changed)
        av_force_cpu_flags(rs->saved_cpu_flags);
    rs->owns_process_settings = false;
    g_settings_owner = nullptr;
}

// Registers a starting run; refuses it while another run holds changed
// process-wide settings, which would otherwise apply to it as well.
bool register_run(TranscodeContext *ctx)
{
    std::lock_guard<std::mutex> g(g_runs_lock);
    g_runs.insert(ctx);
    // The run is inserted even when refused, so transcode_main's end, which erases it, is the same
    // for both outcomes.
    return !g_settings_owner;
}

} // namespace

namespace lumaret_transcode {

void fatal(TranscodeContext *ctx, const char *fmt, ...)
{
    va_list vl;
    va_start(vl, fmt);
    av_vlog(nullptr, AV_LOG_FATAL, fmt, vl);
    va_end(vl);
    fatal_quiet(ctx);
}

void fatal_quiet(TranscodeContext *)
{
    // The FatalStop unwinds to transcode_main, which turns its status into the run's return value
    // and cleans up.
    throw FatalStop{1};
}

std::string error_text(int err)
{
    char buf[128];
    // For codes the library has no text for, the system text of the errno inside the code is used.
    if (av_strerror(err, buf, sizeof(buf)) < 0)
        snprintf(buf, sizeof(buf), "%s", strerror(AVUNERROR(err)));
    return buf;
}

// Lets other files hold the registry lock across run_is_registered and codec_owner_locked, which
// take no lock themselves.
std::unique_lock<std::mutex> lock_run_registry()
{
    return std::unique_lock<std::mutex>(g_runs_lock);
}

bool run_is_registered(TranscodeContext *ctx)
{
    return g_runs.count(ctx) != 0;
}

void register_codec_owner(const void *opaque, TranscodeContext *ctx)
{
    std::lock_guard<std::mutex> g(g_runs_lock);
    g_codec_owners[opaque] = ctx;
}

void unregister_codec_owners(TranscodeContext *ctx)
{
    std::lock_guard<std::mutex> g(g_runs_lock);
    for (auto it = g_codec_owners.begin(); it != g_codec_owners.end();)
        it = it->second == ctx ? g_codec_owners.erase(it) : std::next(it);
}

// The opaque is first tried as a run pointer; only a run still registered is returned, so a
// message from a finished run yields null.
TranscodeContext *codec_owner_locked(void *opaque)
{
    auto *ctx = static_cast<TranscodeContext *>(opaque);
    if (ctx && g_runs.count(ctx))
        return ctx;
    auto it = g_codec_owners.find(opaque);
    if (it != g_codec_owners.end() && g_runs.count(it->second))
        return it->second;
    return nullptr;
}

void log_open_error(const char *name, int err)
{
    av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", name, error_text(err).c_str());
}

void set_process_max_alloc(TranscodeContext *ctx, const char *option, size_t max)
{
    std::unique_lock<std::mutex> g(g_runs_lock);
    if (!claim_settings_locked(ctx)) {
        g.unlock();
        refuse_process_setting(ctx, option);
    }
    RunState *rs = ctx->state;
    // Only the first change saves the old value, so repeated options still restore the limit from
    // before the run.
    if (!rs->max_alloc_changed) {
        rs->saved_max_alloc = g_max_alloc;
        rs->max_alloc_changed = true;
    }
    g_max_alloc = max;
    av_max_alloc(max);
}

void set_process_cpu_flags(TranscodeContext *ctx, const char *option, int flags)
{
    std::unique_lock<std::mutex> g(g_runs_lock);
    if (!claim_settings_locked(ctx)) {
        g.unlock();
        refuse_process_setting(ctx, option);
    }
    RunState *rs = ctx->state;
    if (!rs->cpu_flags_changed) {
        // As with the allocation limit, the saved flags are those from before the run's first
        // change.
        rs->saved_cpu_flags = av_get_cpu_flags();
        rs->cpu_flags_changed = true;
    }
    av_force_cpu_flags(flags);
}

} // namespace lumaret_transcode

// Resets every run field; the log sink and its opaque are kept because the caller sets them before
// the run starts.
int32_t transcode_context_init(TranscodeContext *ctx)
{
    if (!ctx)
        return -1;
    TranscodeLogSink sink = ctx->log_sink;
    void *opaque = ctx->log_opaque;
    ctx->vstats_file = nullptr;
    ctx->run_as_daemon = 0;
    ctx->nb_frames_dup = 0;
    ctx->dup_warning = 1000;
    ctx->nb_frames_drop = 0;
    ctx->decode_error_stat[0] = ctx->decode_error_stat[1] = 0;
    ctx->want_sdp = 1;
    ctx->current_time[0] = ctx->current_time[1] = ctx->current_time[2] = 0;
    ctx->progress_avio = nullptr;
    ctx->subtitle_out = nullptr;
    ctx->input_streams = nullptr;
    ctx->nb_input_streams = 0;
    ctx->input_files = nullptr;
    ctx->nb_input_files = 0;
    ctx->output_streams = nullptr;
    ctx->nb_output_streams = 0;
    ctx->output_files = nullptr;
    ctx->nb_output_files = 0;
    ctx->filtergraphs = nullptr;
    ctx->nb_filtergraphs = 0;
    ctx->progress_seconds.store(0);
    ctx->received_sigterm.store(0);
    ctx->transcode_init_done = 0;
    ctx->ffmpeg_exited = 0;
    ctx->main_return_code = 0;
    ctx->sws_dict = ctx->swr_opts = ctx->format_opts = ctx->codec_opts = ctx->resample_opts = nullptr;
    ctx->report_file = nullptr;
    ctx->report_file_level = AV_LOG_DEBUG;
    ctx->hide_banner = 0;
    ctx->warned_cfg = 0;
    ctx->opts = nullptr;
    ctx->state = nullptr;
    ctx->log_sink = sink;
    ctx->log_opaque = opaque;
    return 0;
}

int32_t transcode_progress(TranscodeContext *ctx)
{
    // A null context reads as 0.
    return ctx ? ctx->progress_seconds.load(std::memory_order_relaxed) : 0;
}

void transcode_cancel(TranscodeContext *ctx)
{
    // Only sets the flag; a run that ends with it set returns status 255.
    if (ctx)
        ctx->received_sigterm.store(1, std::memory_order_relaxed);
}

namespace {

// t[0] is wall-clock time, t[1] user and t[2] system CPU time, all in microseconds; e.g. 1 s plus
// 250000 µs of user time gives t[1] = 1250000.
void get_benchmark_time_stamps(int64_t t[3])
{
    t[0] = av_gettime_relative();
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) == 0) {
        t[1] = ru.ru_utime.tv_sec * 1000000LL + ru.ru_utime.tv_usec;
        t[2] = ru.ru_stime.tv_sec * 1000000LL + ru.ru_stime.tv_usec;
    } else {
        t[1] = t[2] = 0;
    }
}

// Log level, report file and banner options are read before anything else.
void prescan(TranscodeContext *ctx, int argc, char **argv)
{
    if (!check_option_table(ctx))
        throw FatalStop{1};
    // -loglevel takes precedence over -v; an option given last with no value after it is ignored.
    int idx = find_argument(argc, argv, "loglevel");
    if (!idx)
        idx = find_argument(argc, argv, "v");
    if (idx && idx + 1 < argc)
        set_log_level_text(ctx, argv[idx + 1]);
    // FFREPORT is read once, when the run starts.
    const char *env = getenv("FFREPORT");
    const std::string report_settings = env ? env : "";
    if (find_argument(argc, argv, "report") || env) {
        // With FFREPORT set, its text gives the report settings; with only -report, null is
        // passed.
        open_report_file(ctx, env ? report_settings.c_str() : nullptr);
        write_report_command_line(ctx, argc, argv);
    }
    if (find_argument(argc, argv, "hide_banner"))
        ctx->hide_banner = 1;
}

} // namespace

int32_t transcode_main(int argc, char **argv, TranscodeContext *ctx)
{
    if (!ctx)
        return -1;
    transcode_context_init(ctx);

    install_log_dispatcher();
    std::call_once(g_register_once, [] {
        avdevice_register_all();
        avformat_network_init();
    });

    RunOptions opts;
    RunState state;
    ctx->opts = &opts;
    ctx->state = &state;
    CurrentRun current(ctx);
    // A refused run still enters the try block, which logs the reason and ends through the same
    // clean-up as any failure.
    const bool may_start = register_run(ctx);

    // Work on a copy of the vector: "-d" drops an element.
    std::vector<char *> args(argv, argv + (argc > 0 ? argc : 0));
    args.push_back(nullptr);
    int nargs = argc > 0 ? argc : 0;

    int ret = 0;
    bool cleaned = false;
    try {
        if (!may_start) {
            av_log(nullptr, AV_LOG_FATAL,
                   "Another run has changed process-wide library settings (-max_alloc, -cpuflags); this run cannot "
                   "start before it ends.\n");
            throw FatalStop{1};
        }
        prescan(ctx, nargs, args.data());
        // -d counts only as the first argument; e.g. "prog -d -i a b" continues as "prog -i a b"
        // with logging silenced.
        if (nargs > 1 && !strcmp(args[1], "-d")) {
            ctx->run_as_daemon = 1;
            state.silenced = true;
            args.erase(args.begin() + 1);
            nargs--;
        }
        print_banner(ctx, nargs, args.data());
        ret = transcode_parse_and_open(ctx, nargs, args.data());
        if (ret < 0)
            throw FatalStop{1};
        // No inputs and no outputs means nothing was asked for, so usage is shown; inputs without
        // an output are an error.
        if (ctx->nb_output_files <= 0 && ctx->nb_input_files == 0) {
            print_usage();
            av_log(nullptr, AV_LOG_WARNING, "Use -h to get full help or, even better, run 'man %s'\n", "ffmpeg");
            throw FatalStop{1};
        }
        if (ctx->nb_output_files <= 0) {
            av_log(nullptr, AV_LOG_FATAL, "At least one output file must be specified\n");
            throw FatalStop{1};
        }
        for (int i = 0; i < ctx->nb_output_files; i++) {
            // SDP stays wanted only when every output uses the rtp muxer; any other output clears
            // it.
            if (strcmp(ctx->output_files[i]->ctx->oformat->name, "rtp"))
                ctx->want_sdp = 0;
        }
        get_benchmark_time_stamps(ctx->current_time);
        if (transcode_run(ctx) < 0)
            throw FatalStop{1};
        if (opts.benchmark) {
            int64_t t[3];
            get_benchmark_time_stamps(t);
            av_log(nullptr, AV_LOG_INFO, "bench: utime=%0.3fs stime=%0.3fs rtime=%0.3fs\n",
                   (t[1] - ctx->current_time[1]) / 1000000.0, (t[2] - ctx->current_time[2]) / 1000000.0,
                   (t[0] - ctx->current_time[0]) / 1000000.0);
        }
        av_log(nullptr, AV_LOG_DEBUG, "%" PRIu64 " frames successfully decoded, %" PRIu64 " decoding errors\n",
               ctx->decode_error_stat[0], ctx->decode_error_stat[1]);
        float total = (float)(ctx->decode_error_stat[0] + ctx->decode_error_stat[1]);
        // A share of decode errors above max_error_rate gives status 69; e.g. 3 errors in 10
        // results at a rate of 0.2 is above 2, so 69.
        if ((float)ctx->decode_error_stat[1] > total * opts.max_error_rate) {
            ret = 69;
        } else {
            // Otherwise a stop request gives 255 and a normal end gives the code set during the
            // run.
            ret = ctx->received_sigterm.load() ? 255 : ctx->main_return_code;
        }
        // Set before the call, so a clean-up that throws is not repeated below.
        cleaned = true;
        ffmpeg_cleanup(ctx, ret);
    } catch (const EndsRun &e) {
        ret = e.status;
    } catch (const FatalStop &e) {
        ret = e.status;
        // An open or read cut short by a stop request ends as a stopped run.
        if (ctx->received_sigterm.load())
            ret = 255;
    } catch (const std::bad_alloc &) {
        av_log(nullptr, AV_LOG_FATAL, "%s\n", error_text(AVERROR(ENOMEM)).c_str());
        ret = 1;
    }
    if (!cleaned) {
        try {
            // Any exception from this clean-up is swallowed, so the release steps below always
            // run.
            ffmpeg_cleanup(ctx, ret);
        } catch (...) {
        }
    }
    // Normally done by the clean-up; also when it was cut short.
    hw_device_free_all(ctx);
    close_report_file(ctx);
    unregister_codec_owners(ctx);
    // Settings are restored while the run is still registered; once the owner is cleared,
    // register_run accepts new runs again.
    restore_process_settings(ctx);
    {
        std::lock_guard<std::mutex> g(g_runs_lock);
        g_runs.erase(ctx);
    }
    // The options and state live on this function's stack, so the pointers are cleared before they
    // go out of scope.
    ctx->opts = nullptr;
    ctx->state = nullptr;
    return ret;
}
