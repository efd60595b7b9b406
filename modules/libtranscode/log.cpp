// The per-run log dispatcher: one process-wide library log callback that
// hands each message to the run it belongs to.
#include "modules/libtranscode/internal/info.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace lumaret_transcode;

namespace {

thread_local TranscodeContext *tl_current = nullptr;
std::once_flag g_log_once;

void emit_line(TranscodeContext *ctx, int level, const char *line)
{
    if (ctx && ctx->log_sink) {
        ctx->log_sink(ctx->log_opaque, level, line);
        return;
    }
    fputs(line, stderr);
}

// One process-wide callback; each message goes to the run of the calling
// thread, filtered by that run's own level. Messages from threads that run
// no engine run (codec worker threads) keep the library's default level.
void dispatch_to(TranscodeContext *ctx, void *avcl, int level, const char *fmt, va_list vl);

void dispatch_log(void *avcl, int level, const char *fmt, va_list vl)
{
    TranscodeContext *ctx = tl_current;
    if (!ctx && avcl) {
        const AVClass *cls = *(const AVClass **)avcl;
        if (cls && cls->class_name && !strcmp(cls->class_name, "AVCodecContext")) {
            auto registry = lock_run_registry();
            TranscodeContext *owner = codec_owner_locked(static_cast<AVCodecContext *>(avcl)->opaque);
            if (owner) {
                dispatch_to(owner, avcl, level, fmt, vl);
                return;
            }
        }
    }
    dispatch_to(ctx, avcl, level, fmt, vl);
}

void emit_print(TranscodeContext *ctx, const char *text)
{
    if (ctx && ctx->log_sink) {
        ctx->log_sink(ctx->log_opaque, TRANSCODE_PRINT_LEVEL, text);
        return;
    }
    fputs(text, stdout);
}

// A help or version run prints every message of its own, whatever the level,
// as plain text without prefix.
void print_plain(TranscodeContext *ctx, const char *fmt, va_list vl)
{
    char small[1024];
    va_list copy;
    va_copy(copy, vl);
    int n = vsnprintf(small, sizeof(small), fmt, vl);
    if (n >= (int)sizeof(small)) {
        std::string big(n + 1, '\0');
        vsnprintf(&big[0], n + 1, fmt, copy);
        big.resize(n);
        emit_print(ctx, big.c_str());
    } else if (n > 0) {
        emit_print(ctx, small);
    }
    va_end(copy);
}

void dispatch_to(TranscodeContext *ctx, void *avcl, int level, const char *fmt, va_list vl)
{
    RunState *rs = ctx ? ctx->state : nullptr;
    int max_level = rs ? rs->log_level : AV_LOG_INFO;
    if (rs && rs->silenced)
        return;
    if (rs && rs->plain_print) {
        std::lock_guard<std::mutex> guard(rs->log_lock);
        print_plain(ctx, fmt, vl);
        return;
    }
    // The report takes the run's messages up to its own level, whatever the
    // level of the run's log.
    const bool to_report = rs && ctx->report_file && (level & 0xff) <= ctx->report_file_level;
    if ((level & 0xff) > max_level && !to_report)
        return;
    std::unique_lock<std::mutex> guard;
    if (rs)
        guard = std::unique_lock<std::mutex>(rs->log_lock);
    if (to_report && ctx->report_file) {
        char line[1024];
        va_list copy;
        va_copy(copy, vl);
        av_log_format_line2(avcl, level, fmt, copy, line, sizeof(line), &rs->report_print_prefix);
        va_end(copy);
        write_report_line(ctx, line);
    }
    if ((level & 0xff) > max_level)
        return;
    char small[1024];
    std::string big;
    const char *line = small;
    int local_prefix = 1;
    int *print_prefix = rs ? &rs->print_prefix : &local_prefix;
    int saved_prefix = *print_prefix;
    va_list copy;
    va_copy(copy, vl);
    int n = av_log_format_line2(avcl, level, fmt, vl, small, sizeof(small), print_prefix);
    if (n >= (int)sizeof(small)) {
        // Long lines (the build configuration) are formatted again in full.
        big.resize(n + 1);
        *print_prefix = saved_prefix;
        av_log_format_line2(avcl, level, fmt, copy, &big[0], n + 1, print_prefix);
        big.resize(n);
        line = big.c_str();
    }
    va_end(copy);
    if (rs && (rs->log_flags & AV_LOG_SKIP_REPEATED) && *print_prefix && line[0] && rs->last_line == line) {
        rs->repeat_count++;
        return;
    }
    if (rs && rs->repeat_count > 0) {
        char rep[64];
        snprintf(rep, sizeof(rep), "    Last message repeated %d times\n", rs->repeat_count);
        emit_line(ctx, level, rep);
        rs->repeat_count = 0;
    }
    if (rs)
        rs->last_line = line;
    emit_line(ctx, level, line);
}

} // namespace

namespace lumaret_transcode {

void install_log_dispatcher()
{
    std::call_once(g_log_once, [] { av_log_set_callback(dispatch_log); });
}

CurrentRun::CurrentRun(TranscodeContext *ctx) : previous(tl_current) { tl_current = ctx; }
CurrentRun::~CurrentRun() { tl_current = previous; }

TranscodeContext *current_run() { return tl_current; }

void run_print_text(TranscodeContext *ctx, const char *text)
{
    RunState *rs = ctx ? ctx->state : nullptr;
    if (rs) {
        std::lock_guard<std::mutex> guard(rs->log_lock);
        emit_print(ctx, text);
    } else {
        emit_print(ctx, text);
    }
}

void run_print(TranscodeContext *ctx, const char *fmt, ...)
{
    char small[1024];
    va_list vl;
    va_start(vl, fmt);
    int n = vsnprintf(small, sizeof(small), fmt, vl);
    va_end(vl);
    if (n < 0)
        return;
    if (n < (int)sizeof(small)) {
        run_print_text(ctx, small);
        return;
    }
    std::string big(n + 1, '\0');
    va_start(vl, fmt);
    vsnprintf(&big[0], n + 1, fmt, vl);
    va_end(vl);
    big.resize(n);
    run_print_text(ctx, big.c_str());
}

} // namespace lumaret_transcode
