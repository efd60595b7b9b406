// The option table and the handlers of the rows that need code.
#include "modules/libtranscode/internal/info.h"
#include "modules/libtranscode/internal/pipelineoptions.h"
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include <cstddef>
#include <cstring>
#include <ctime>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace lumaret_transcode {

namespace {

// Maps command-line option names to where their values go, and supplies the handlers for options
// that need more than a plain field write. Each kOptionTable row names exactly one destination: a
// RunOptions field, a FileOptions field, or a handler function. NOFF, set to SIZE_MAX, fills
// whichever offset a row does not use. Many handlers only rewrite a legacy or ambiguous spelling
// into a stream-specified key and feed it back through apply_option, so the rewritten option is
// handled exactly as if it had been typed. The other handlers change TranscodeContext state
// directly: stream maps, progress output, sync method, abort flags, complex graphs and
// process-wide settings.
constexpr size_t NOFF = SIZE_MAX;

// Reissues an argument under a different option key through apply_option. Any non-negative result
// becomes 0, so a handler built on it reports only success or a negative error code.
int redispatch(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg)
{
    int ret = apply_option(ctx, o, key, arg);
    return ret < 0 ? ret : 0;
}

// Each of these wrappers ignores the key it was called with and reissues its argument under a
// fixed stream-specified key. For example, -acodec copy becomes codec:a copy, and -vf is stored
// exactly as filter:v would be.
int opt_video_codec(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "codec:v", a); }
int opt_audio_codec(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "codec:a", a); }
int opt_subtitle_codec(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "codec:s", a); }
int opt_data_codec(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "codec:d", a); }
int opt_video_frames(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "frames:v", a); }
int opt_audio_frames(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "frames:a", a); }
int opt_data_frames(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "frames:d", a); }
int opt_video_filters(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "filter:v", a); }
int opt_audio_filters(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "filter:a", a); }
int opt_audio_qscale(TranscodeContext *c, FileOptions *o, const char *, const char *a) { return redispatch(c, o, "q:a", a); }

// Handles every spelling that starts with qscale by turning it into the matching q key. The bare
// form is ambiguous, so it is warned about and sent to video.
int opt_qscale(TranscodeContext *c, FileOptions *o, const char *key, const char *a)
{
    if (!strcmp(key, "qscale")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -q:a or -q:v, -qscale is ambiguous\n");
        return redispatch(c, o, "q:v", a);
    }
    // Keeps whatever follows the six letters of "qscale", so the stream specifier survives. For
    // example, "qscale:a" gives ":a", which becomes "q:a".
    std::string k = std::string("q") + (key + 6);
    return redispatch(c, o, k.c_str(), a);
}

// Stores profile values straight into codec_opts and does not go through apply_option. A bare
// -profile is warned about and stored as profile:v. A specified key such as profile:a is stored
// unchanged.
int opt_profile(TranscodeContext *, FileOptions *o, const char *key, const char *a)
{
    if (!strcmp(key, "profile")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -profile:a or -profile:v, -profile is ambiguous\n");
        av_dict_set(&o->g->codec_opts, "profile:v", a, 0);
        return 0;
    }
    av_dict_set(&o->g->codec_opts, key, a, 0);
    return 0;
}

// Writes bitrates into codec_opts. "ab" is stored as b:a without a warning. A bare "b" is warned
// about and stored as b:v. Any other key, such as "b:a", is stored exactly as given.
int opt_bitrate(TranscodeContext *, FileOptions *o, const char *key, const char *a)
{
    if (!strcmp(key, "ab")) {
        av_dict_set(&o->g->codec_opts, "b:a", a, 0);
        return 0;
    } else if (!strcmp(key, "b")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -b:a or -b:v, -b is ambiguous\n");
        av_dict_set(&o->g->codec_opts, "b:v", a, 0);
        return 0;
    }
    av_dict_set(&o->g->codec_opts, key, a, 0);
    return 0;
}

// Turns the old prefix-letter spellings into the newer key with a stream specifier. The first
// character of the table name becomes the specifier, and the rest of the name becomes the key.
int opt_old2new(TranscodeContext *c, FileOptions *o, const char *key, const char *a)
{
    // vtag -> tag:v, absf -> bsf:a ...
    const OptionEntry *po = find_option_entry(key);
    const char *name = po->name ? po->name : key;
    char k[64];
    // Worked examples: "vtag" gives "tag:v", "stag" gives "tag:s", and "absf" gives "bsf:a". The
    // 64-byte buffer bounds the result; snprintf truncates anything longer.
    snprintf(k, sizeof(k), "%s:%c", name + 1, name[0]);
    return redispatch(c, o, k, a);
}

// Sets the timecode in two places. It adds global metadata "timecode=<arg>" and also sets the
// gop_timecode codec option. The second write happens only if the metadata step succeeded, and its
// av_dict_set result becomes the return value.
int opt_timecode(TranscodeContext *c, FileOptions *o, const char *, const char *a)
{
    std::string tc = std::string("timecode=") + a;
    int ret = redispatch(c, o, "metadata:g", tc.c_str());
    if (ret >= 0)
        ret = av_dict_set(&o->g->codec_opts, "gop_timecode", a, 0);
    return ret;
}

// Converts a time argument into a creation_time metadata entry. The value from read_time is
// divided by 1000000, so it is treated as microseconds and reduced to whole seconds before being
// formatted in UTC.
int opt_recording_timestamp(TranscodeContext *c, FileOptions *o, const char *key, const char *a)
{
    int64_t recording_timestamp = read_time(c, key, a, 0);
    time_t secs = (time_t)(recording_timestamp / 1000000);
    struct tm tmbuf;
    struct tm *t = gmtime_r(&secs, &tmbuf);
    char buf[128];
    // Returns -1 if the seconds value cannot be broken down by gmtime_r, or if the formatted text
    // does not fit in the 128-byte buffer.
    if (!t || !strftime(buf, sizeof(buf), "creation_time=%Y-%m-%dT%H:%M:%S%z", t))
        return -1;
    // The metadata is set first and the deprecation warning is printed afterwards, whatever the
    // metadata call returned. The result of that metadata call is what this handler returns.
    int ret = redispatch(c, o, "metadata", buf);
    av_log(nullptr, AV_LOG_WARNING, "%s is deprecated, set the 'creation_time' metadata tag instead.\n", key);
    return ret;
}

// Parses a channel layout name or description, then also sets the matching channel count.
int opt_channel_layout(TranscodeContext *c, FileOptions *o, const char *key, const char *a)
{
    AVChannelLayout layout{};
    // An unparseable layout is logged and rejected with EINVAL before any option is written.
    if (av_channel_layout_from_string(&layout, a) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown channel layout: %s\n", a);
        return AVERROR(EINVAL);
    }
    // Only native-order layouts have a channel bitmask. For these, the mask is written as a
    // decimal string into both codec_opts and format_opts under the original key. Other orders
    // skip this step but still set the channel count below.
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        char mask[32];
        snprintf(mask, sizeof(mask), "%" PRIu64, layout.u.mask);
        av_dict_set(&o->g->codec_opts, key, mask, 0);
        av_dict_set(&o->g->format_opts, key, mask, 0);
    }
    // Carries the stream specifier over to the count option. For example, "channel_layout:a"
    // becomes "ac:a", and a bare "channel_layout" becomes "ac".
    const char *colon = strchr(key, ':');
    std::string ac = std::string("ac") + (colon ? colon : "");
    std::string n = std::to_string(layout.nb_channels);
    // The layout is released only after its channel count has been copied into a string. This is
    // needed because a non-native layout may own allocated channel data.
    av_channel_layout_uninit(&layout);
    return redispatch(c, o, ac.c_str(), n.c_str());
}

// Only "vc" is checked by name; every other key is treated as "tvstd". The argument goes to
// route_library_option as "channel" or "standard" respectively. The FileOptions argument is not
// used.
int opt_deprecated_channel(TranscodeContext *c, FileOptions *, const char *key, const char *a)
{
    if (!strcmp(key, "vc")) {
        av_log(nullptr, AV_LOG_WARNING, "This option is deprecated, use -channel.\n");
        return route_library_option(c, "channel", a);
    }
    av_log(nullptr, AV_LOG_WARNING, "This option is deprecated, use -standard.\n");
    return route_library_option(c, "standard", a);
}

// Always fails with EINVAL. The removed option name is repeated in the message so the user sees
// the exact spelling they typed.
int opt_sameq(TranscodeContext *, FileOptions *, const char *key, const char *)
{
    av_log(nullptr, AV_LOG_ERROR,
           "Option '%s' was removed. If you are looking for an option to preserve the quality (which is not what "
           "-%s was for), use -qscale 0 or an equivalent quality factor option.\n",
           key, key);
    return AVERROR(EINVAL);
}

// Parses a -map argument into StreamMap entries on the current output's options. The accepted form
// is an optional leading '-', either a bracketed filter output label or "file[:spec]", an optional
// trailing '?', and an optional ",syncfile[:spec]" part. Errors are reported through fatal.
int opt_map(TranscodeContext *ctx, FileOptions *o, const char *, const char *arg)
{
    int negative = 0, allow_unused = 0, disabled = 0;
    // A leading '-' turns the map into an exclusion. Existing entries that match are disabled, and
    // no new entries are added.
    if (*arg == '-') {
        negative = 1;
        arg++;
    }
    std::string map = arg;
    int sync_file_idx = -1, sync_stream_idx = 0;
    // Everything after the first comma names the sync stream. It is split off before any other
    // parsing, so a '?' or a label check only sees the part before the comma.
    size_t comma = map.find(',');
    if (comma != std::string::npos) {
        std::string sync = map.substr(comma + 1);
        map.resize(comma);
        char *end;
        // strtol with base 0 also accepts hex or octal forms. The index must fall in
        // 0..nb_input_files-1.
        sync_file_idx = (int)strtol(sync.c_str(), &end, 0);
        if (sync_file_idx >= ctx->nb_input_files || sync_file_idx < 0)
            fatal(ctx, "Invalid sync file index: %d.\n", sync_file_idx);
        // Skips the one character after the number, normally the ':' separator. For "1:a", end
        // moves from ":a" to "a".
        if (*end)
            end++;
        InputFile *f = ctx->input_files[sync_file_idx];
        int i;
        // The first stream of the sync file that matches the specifier wins. Its position within
        // that file becomes sync_stream_idx. A match on a stream discarded by the user is fatal.
        for (i = 0; i < f->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[f->ist_index + i];
            if (match_stream(ctx, f->ctx, ist->st, end) == 1) {
                sync_stream_idx = i;
                if (ist->user_set_discard == AVDISCARD_ALL)
                    fatal(ctx, "Sync stream specification in map %s matches a disabled input stream.\n", arg);
                break;
            }
        }
        if (i == f->nb_streams)
            fatal(ctx, "Sync stream specification in map %s does not match any streams.\n", arg);
    }
    // The entry count is recorded here so that, at the end, the code can tell whether this call
    // added any map.
    size_t before = o->stream_maps.size();
    // A label map such as "[out]" adds one entry with only linklabel set and returns at once.
    // Because of the early return, the '?', negative and sync handling never apply to labels. An
    // empty label "[]" or a missing ']' is fatal.
    if (!map.empty() && map[0] == '[') {
        size_t close = map.find(']');
        if (close == std::string::npos || close == 1)
            fatal(ctx, "Invalid output link label: %s.\n", map.c_str());
        StreamMap m;
        m.linklabel = map.substr(1, close - 1);
        o->stream_maps.push_back(m);
        return 0;
    }
    // A '?' cuts the string at that point and lets a map that matches nothing pass with only a
    // verbose log.
    size_t q = map.find('?');
    if (q != std::string::npos) {
        allow_unused = 1;
        map.resize(q);
    }
    char *p;
    int file_idx = (int)strtol(map.c_str(), &p, 0);
    if (file_idx >= ctx->nb_input_files || file_idx < 0)
        fatal(ctx, "Invalid input file index: %d.\n", file_idx);
    // The stream specifier is whatever follows the ':' after the file index. If there is no colon,
    // it is whatever text remains after the number.
    const char *spec = *p == ':' ? p + 1 : p;
    InputFile *f = ctx->input_files[file_idx];
    // A negative map disables earlier unlabeled entries from the same file whose stream matches
    // the specifier. Entries that came from labels are never touched.
    if (negative) {
        for (StreamMap &m : o->stream_maps) {
            if (m.linklabel.empty() && m.file_index == file_idx) {
                InputStream *ist = ctx->input_streams[f->ist_index + m.stream_index];
                if (match_stream(ctx, f->ctx, ist->st, spec) > 0)
                    m.disabled = 1;
            }
        }
        bool any = false;
        for (StreamMap &m : o->stream_maps)
            any = any || (m.linklabel.empty() && m.file_index == file_idx);
        // Returns as soon as the list holds any entry. Only an empty list falls through to the
        // no-match check below, which is then fatal unless '?' was given.
        if (any || !o->stream_maps.empty())
            return 0;
    } else {
        // A positive map adds one entry for each stream of the file that matches. For example,
        // "0:a" on a file with two audio streams adds two entries.
        for (int i = 0; i < f->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[f->ist_index + i];
            if (match_stream(ctx, f->ctx, ist->st, spec) <= 0)
                continue;
            // Streams the user set to discard-all are skipped. The skip is remembered so that the
            // error below can say the map matched only disabled streams.
            if (ist->user_set_discard == AVDISCARD_ALL) {
                disabled = 1;
                continue;
            }
            StreamMap m;
            m.file_index = file_idx;
            m.stream_index = i;
            // Without a sync part, each stream is its own sync reference. With a sync part, every
            // entry from this call shares the one sync stream found above.
            if (sync_file_idx >= 0) {
                m.sync_file_index = sync_file_idx;
                m.sync_stream_index = sync_stream_idx;
            } else {
                m.sync_file_index = file_idx;
                m.sync_stream_index = i;
            }
            o->stream_maps.push_back(m);
        }
    }
    // Nothing was added by this call. With '?' that is accepted. Otherwise the message says
    // whether disabled streams were the cause or nothing matched at all.
    if (o->stream_maps.size() == before) {
        if (allow_unused) {
            av_log(nullptr, AV_LOG_VERBOSE, "Stream map '%s' matches no streams; ignoring.\n", arg);
        } else if (disabled) {
            fatal(ctx, "Stream map '%s' matches disabled streams.\nTo ignore this, add a trailing '?' to the map.\n", arg);
        } else {
            fatal(ctx, "Stream map '%s' matches no streams.\nTo ignore this, add a trailing '?' to the map.\n", arg);
        }
    }
    return 0;
}

// Records the attachment filename on the output's options. It is not opened or checked here.
int opt_attach(TranscodeContext *, FileOptions *o, const char *, const char *a)
{
    o->attachments.push_back(a);
    return 0;
}

// Parses "index:value" and stores value at that index in streamid_map.
int opt_streamid(TranscodeContext *ctx, FileOptions *o, const char *key, const char *a)
{
    char idx_str[16];
    // The argument is copied into a 16-byte buffer, so at most 15 characters are kept before the
    // ':' is searched for.
    av_strlcpy(idx_str, a, sizeof(idx_str));
    char *p = strchr(idx_str, ':');
    if (!p)
        fatal(ctx, "Invalid value '%s' for option '%s', required syntax is 'index:value'\n", a, key);
    *p++ = '\0';
    // read_number enforces the ranges: the index must be 0..1023, and the id must be 0..INT32_MAX.
    int idx = (int)read_number(ctx, key, idx_str, 1, 0, 1023);
    int id = (int)read_number(ctx, key, p, 1, 0, INT32_MAX);
    // The map grows on demand, and new slots are filled with 0. For example, "2:301" on an empty
    // map resizes it to three entries and sets entry 2 to 301.
    if ((int)o->streamid_map.size() < idx + 1)
        o->streamid_map.resize(idx + 1, 0);
    o->streamid_map[idx] = id;
    return 0;
}

// Sets the run-wide video sync method from a case-insensitive name. The names map as follows:
// passthrough=0, cfr=1, vfr=2, drop=255.
int opt_vsync(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    RunOptions *r = ctx->opts;
    if (!av_strcasecmp(a, "cfr"))
        r->video_sync_method = 1;
    else if (!av_strcasecmp(a, "vfr"))
        r->video_sync_method = 2;
    else if (!av_strcasecmp(a, "passthrough"))
        r->video_sync_method = 0;
    else if (!av_strcasecmp(a, "drop"))
        r->video_sync_method = 255;
    // The numeric fallback runs only while the field still holds -1 after the name checks. The
    // argument is then parsed as an integer in -1..2.
    if (r->video_sync_method == -1)
        r->video_sync_method = (int)read_number(ctx, "vsync", a, 1, -1, 2);
    return 0;
}

// Parses flag names into abort_on_flags using a local option description. That description has one
// flags option and one named constant, empty_output, with value 1.
int opt_abort_on(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    static const AVOption opts[] = {
        {"abort_on", nullptr, 0, AV_OPT_TYPE_FLAGS, {.i64 = 0}, (double)INT64_MIN, (double)INT64_MAX, 0, "flags"},
        {"empty_output", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = 1}, 0, 0, 0, "flags"},
        {},
    };
    static const AVClass cls = flags_option_class(opts);
    const AVClass *pclass = &cls;
    int flags = ctx->opts->abort_on_flags;
    // Evaluation starts from the current abort_on_flags, so "+" and "-" prefixed names adjust the
    // existing value. The result is written back whatever av_opt_eval_flags returned, and its
    // return code is passed on.
    int ret = av_opt_eval_flags(&pclass, &opts[0], a, &flags);
    ctx->opts->abort_on_flags = flags;
    return ret;
}

// Shared by -filter_complex and -lavfi. The graph text is appended to a run-wide list, so repeated
// options add separate graphs. The input_stream_potentially_available flag is also set.
int opt_filter_complex(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    ctx->state->complex_graph_descs.push_back(a);
    ctx->opts->input_stream_potentially_available = 1;
    return 0;
}

// Ignores its argument and builds a log file name from the local time of day. For example,
// 14:05:09 gives "vstats_140509.log". The 40-byte buffer fits this fixed pattern.
int opt_vstats(TranscodeContext *ctx, FileOptions *, const char *, const char *)
{
    time_t today2 = time(nullptr);
    struct tm tmbuf;
    struct tm *today = localtime_r(&today2, &tmbuf);
    if (!today)
        fatal(ctx, "Unable to get current time: %s\n", strerror(errno));
    char filename[40];
    snprintf(filename, sizeof(filename), "vstats_%02d%02d%02d.log", today->tm_hour, today->tm_min, today->tm_sec);
    ctx->opts->vstats_filename = filename;
    return 0;
}

// Stores the given name directly. A later -vstats or -vstats_file replaces it.
int opt_vstats_file(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    ctx->opts->vstats_filename = a;
    return 0;
}

// Stores the SDP output filename in the run options. Only the name is recorded; no file is opened
// here.
int opt_sdp_file(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    ctx->opts->sdp_filename = a;
    return 0;
}

// Accepts the option but only prints a warning. The limit value is ignored, and 0 is returned so
// parsing continues.
int opt_timelimit(TranscodeContext *, FileOptions *, const char *key, const char *)
{
    av_log(nullptr, AV_LOG_WARNING, "-%s not implemented on this OS\n", key);
    return 0;
}

// Parses a base-10 byte count. Any trailing non-digit character is fatal, so "64k" is rejected
// rather than read as 64.
int opt_max_alloc(TranscodeContext *ctx, FileOptions *, const char *key, const char *a)
{
    char *tail;
    size_t max = strtol(a, &tail, 10);
    if (*tail)
        fatal(ctx, "Invalid max_alloc \"%s\".\n", a);
    set_process_max_alloc(ctx, key, max);
    return 0;
}

// Starts from the flags detected for this CPU, so relative entries in the argument adjust the
// detected set. A parse error is returned before anything is applied.
int opt_cpuflags(TranscodeContext *ctx, FileOptions *, const char *key, const char *a)
{
    unsigned flags = av_get_cpu_flags();
    int ret = av_parse_cpu_caps(&flags, a);
    if (ret < 0)
        return ret;
    set_process_cpu_flags(ctx, key, (int)flags);
    return 0;
}

// Passes the level text straight to set_log_level_text and always reports success.
int opt_loglevel(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    set_log_level_text(ctx, a);
    return 0;
}

// Opens the report file with a null argument, and passes on its result.
int opt_report(TranscodeContext *ctx, FileOptions *, const char *, const char *)
{
    return open_report_file(ctx, nullptr);
}

// Hides the banner unless the argument is missing or exactly "0". Any other text, including
// "false", counts as on.
int opt_hide_banner(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    ctx->hide_banner = a && strcmp(a, "0") ? 1 : 0;
    return 0;
}

// Opens a write-only stream for progress output.
int opt_progress(TranscodeContext *ctx, FileOptions *, const char *, const char *a)
{
    // "-" is rewritten to "pipe:" so progress goes through the pipe protocol.
    if (!strcmp(a, "-"))
        a = "pipe:";
    AVIOContext *avio = nullptr;
    int ret = avio_open2(&avio, a, AVIO_FLAG_WRITE, nullptr, nullptr);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to open progress URL \"%s\": %s\n", a, error_text(ret).c_str());
        return ret;
    }
    // The new stream is opened before the old one is closed. A failed open therefore leaves the
    // previous progress stream in place.
    if (ctx->progress_avio)
        avio_closep(&ctx->progress_avio);
    ctx->progress_avio = avio;
    return 0;
}

// Row builders: R targets a RunOptions field, F targets a FileOptions field, and H names a
// handler. Each fills the unused offsets with NOFF. The field order is name, flags, run offset,
// file offset, handler, help, argument name.
#define R(name, flags, field, help, arg) {name, flags, offsetof(RunOptions, field), NOFF, nullptr, help, arg}
#define F(name, flags, field, help, arg) {name, flags, NOFF, offsetof(FileOptions, field), nullptr, help, arg}
#define H(name, flags, fn, help, arg) {name, flags, NOFF, NOFF, fn, help, arg}

// Short aliases for the row flags: IN/OUT/IO for direction, PS per stream, OFF file field, PF per
// file, and HA for options that take an argument. They keep the table rows short.
constexpr uint32_t IN = FOR_INPUT, OUT = FOR_OUTPUT, IO = FOR_INPUT | FOR_OUTPUT;
constexpr uint32_t PS = PER_STREAM, OFF = FILE_FIELD, PF = PER_FILE;
constexpr uint32_t HA = TAKES_ARG;

} // namespace

// The option table. Several names share one destination: h, ?, help and -help all use
// opt_show_help, and c and codec both write codec_names. Handler rows named in the old style, such
// as vcodec, vtag or ab, rewrite themselves into newer keys. The last row has a null name and
// marks the end of the table.
const OptionEntry kOptionTable[] = {
    H("L", ENDS_RUN, opt_show_license, "show license", nullptr),
    H("h", ENDS_RUN, opt_show_help, "show help", "topic"),
    H("?", ENDS_RUN, opt_show_help, "show help", "topic"),
    H("help", ENDS_RUN, opt_show_help, "show help", "topic"),
    H("-help", ENDS_RUN, opt_show_help, "show help", "topic"),
    H("version", ENDS_RUN, opt_show_version, "show version", nullptr),
    H("buildconf", ENDS_RUN, opt_show_buildconf, "show build configuration", nullptr),
    H("formats", ENDS_RUN, opt_show_listing, "show available formats", nullptr),
    H("muxers", ENDS_RUN, opt_show_listing, "show available muxers", nullptr),
    H("demuxers", ENDS_RUN, opt_show_listing, "show available demuxers", nullptr),
    H("devices", ENDS_RUN, opt_show_listing, "show available devices", nullptr),
    H("codecs", ENDS_RUN, opt_show_listing, "show available codecs", nullptr),
    H("decoders", ENDS_RUN, opt_show_listing, "show available decoders", nullptr),
    H("encoders", ENDS_RUN, opt_show_listing, "show available encoders", nullptr),
    H("bsfs", ENDS_RUN, opt_show_listing, "show available bit stream filters", nullptr),
    H("protocols", ENDS_RUN, opt_show_listing, "show available protocols", nullptr),
    H("filters", ENDS_RUN, opt_show_listing, "show available filters", nullptr),
    H("pix_fmts", ENDS_RUN, opt_show_listing, "show available pixel formats", nullptr),
    H("layouts", ENDS_RUN, opt_show_listing, "show standard channel layouts", nullptr),
    H("sample_fmts", ENDS_RUN, opt_show_listing, "show available audio sample formats", nullptr),
    H("colors", ENDS_RUN, opt_show_listing, "show available color names", nullptr),
    H("loglevel", HA, opt_loglevel, "set logging level", "loglevel"),
    H("v", HA, opt_loglevel, "set logging level", "loglevel"),
    H("report", 0, opt_report, "generate a report", nullptr),
    H("max_alloc", HA, opt_max_alloc, "set maximum size of a single allocated block", "bytes"),
    H("cpuflags", HA | IS_EXPERT, opt_cpuflags, "force specific cpu flags", "flags"),
    H("sources", HA | ENDS_RUN, opt_show_devices, "list sources of the input device", "device"),
    H("sinks", HA | ENDS_RUN, opt_show_devices, "list sinks of the output device", "device"),
    F("f", HA | IS_STRING | OFF | IO, format, "force format", "fmt"),
    R("y", IS_BOOL, y, "overwrite output files", nullptr),
    R("n", IS_BOOL, n, "never overwrite output files", nullptr),
    R("ignore_unknown", IS_BOOL, ignore_unknown, "Ignore unknown stream types", nullptr),
    R("copy_unknown", IS_BOOL | IS_EXPERT, copy_unknown, "Copy unknown stream types", nullptr),
    F("c", HA | IS_STRING | PS | IO, codec_names, "codec name", "codec"),
    F("codec", HA | IS_STRING | PS | IO, codec_names, "codec name", "codec"),
    F("pre", HA | IS_STRING | PS | OUT, presets, "preset name", "preset"),
    H("map", HA | IS_EXPERT | PF | OUT, opt_map, "set input stream mapping",
      "[-]input_file_id[:stream_specifier][,sync_file_id[:stream_specifier]]"),
    H("map_channel", HA | IS_EXPERT | PF | OUT, opt_map_channel, "map an audio channel from one stream to another",
      "file.stream.channel[:syncfile.syncstream]"),
    F("map_metadata", HA | IS_STRING | PS | OUT, metadata_map, "set metadata information of outfile from infile",
      "outfile[,metadata]:infile[,metadata]"),
    F("map_chapters", HA | IS_INT | IS_EXPERT | OFF | OUT, chapters_input_file,
      "set chapters mapping", "input_file_index"),
    F("t", HA | IS_TIME | OFF | IO, recording_time, "record or transcode \"duration\" seconds of audio/video",
      "duration"),
    F("to", HA | IS_TIME | OFF | IO, stop_time, "record or transcode stop time", "time_stop"),
    F("fs", HA | IS_INT64 | OFF | OUT, limit_filesize, "set the limit file size in bytes", "limit_size"),
    F("ss", HA | IS_TIME | OFF | IO, start_time, "set the start time offset", "time_off"),
    F("sseof", HA | IS_TIME | OFF | IN, start_time_eof, "set the start time offset relative to EOF", "time_off"),
    F("seek_timestamp", HA | IS_INT | OFF | IN, seek_timestamp, "enable/disable seeking by timestamp with -ss",
      nullptr),
    F("accurate_seek", IS_BOOL | IS_EXPERT | OFF | IN, accurate_seek, "enable/disable accurate seeking with -ss",
      nullptr),
    F("itsoffset", HA | IS_TIME | IS_EXPERT | OFF | IN, input_ts_offset, "set the input ts offset", "time_off"),
    F("itsscale", HA | IS_DOUBLE | IS_EXPERT | PS | IN, ts_scale, "set the input ts scale", "scale"),
    H("timestamp", HA | PF | OUT, opt_recording_timestamp, "set the recording timestamp ('now' to set the current time)",
      "time"),
    F("metadata", HA | IS_STRING | PS | OUT, metadata, "add metadata", "string=string"),
    F("program", HA | IS_STRING | PS | IS_EXPERT | OUT, program, "add program with specified streams",
      "title=string:st=number..."),
    H("dframes", HA | PF | IS_EXPERT | OUT, opt_data_frames, "set the number of data frames to output", "number"),
    R("benchmark", IS_BOOL | IS_EXPERT, benchmark, "add timings for benchmarking", nullptr),
    R("benchmark_all", IS_BOOL | IS_EXPERT, benchmark_all, "add timings for each task", nullptr),
    H("progress", HA | IS_EXPERT, opt_progress, "write program-readable progress information", "url"),
    R("stdin", IS_BOOL | IS_EXPERT, stdin_interaction, "enable or disable interaction on standard input", nullptr),
    H("timelimit", HA | IS_EXPERT, opt_timelimit, "set max runtime in seconds", "limit"),
    R("dump", IS_BOOL | IS_EXPERT, dump, "dump each input packet", nullptr),
    R("hex", IS_BOOL | IS_EXPERT, hex, "when dumping packets, also dump the payload", nullptr),
    F("re", IS_BOOL | IS_EXPERT | OFF | IN, rate_emu, "read input at native frame rate", nullptr),
    H("target", HA | PF | OUT, opt_target, "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\" or \"dv50\" "
      "with optional prefixes \"pal-\", \"ntsc-\" or \"film-\")", "type"),
    H("vsync", HA | IS_EXPERT, opt_vsync, "video sync method", ""),
    R("frame_drop_threshold", HA | IS_FLOAT | IS_EXPERT, frame_drop_threshold, "frame drop threshold", ""),
    R("async", HA | IS_INT | IS_EXPERT, audio_sync_method, "audio sync method", ""),
    R("adrift_threshold", HA | IS_FLOAT | IS_EXPERT, audio_drift_threshold, "audio drift threshold", "threshold"),
    R("copyts", IS_BOOL | IS_EXPERT, copy_ts, "copy timestamps", nullptr),
    R("start_at_zero", IS_BOOL | IS_EXPERT, start_at_zero, "shift input timestamps to start at 0 when using copyts",
      nullptr),
    R("copytb", HA | IS_INT | IS_EXPERT, copy_tb, "copy input stream time base when stream copying", "mode"),
    F("shortest", IS_BOOL | IS_EXPERT | OFF | OUT, shortest, "finish encoding within shortest input", nullptr),
    F("bitexact", IS_BOOL | IS_EXPERT | OFF | IO, bitexact, "bitexact mode", nullptr),
    F("apad", HA | IS_STRING | PS | OUT, apad, "audio pad", ""),
    R("dts_delta_threshold", HA | IS_FLOAT | IS_EXPERT, dts_delta_threshold, "timestamp discontinuity delta threshold",
      "threshold"),
    R("dts_error_threshold", HA | IS_FLOAT | IS_EXPERT, dts_error_threshold, "timestamp error delta threshold",
      "threshold"),
    R("xerror", IS_BOOL | IS_EXPERT, exit_on_error, "exit on error", "error"),
    H("abort_on", HA | IS_EXPERT, opt_abort_on, "abort on the specified condition flags", "flags"),
    F("copyinkf", IS_BOOL | IS_EXPERT | PS | OUT, copy_initial_nonkeyframes, "copy initial non-keyframes", nullptr),
    F("copypriorss", IS_INT | HA | IS_EXPERT | PS | OUT, copy_prior_start, "copy or discard frames before start time",
      nullptr),
    F("frames", HA | IS_INT64 | PS | OUT, max_frames, "set the number of frames to output", "number"),
    F("tag", HA | IS_STRING | IS_EXPERT | PS | IO, codec_tags, "force codec tag/fourcc", "fourcc/tag"),
    F("q", HA | IS_EXPERT | PS | IS_DOUBLE | OUT, qscale, "use fixed quality scale (VBR)", "q"),
    H("qscale", HA | IS_EXPERT | PF | OUT, opt_qscale, "use fixed quality scale (VBR)", "q"),
    H("profile", HA | IS_EXPERT | PF | OUT, opt_profile, "set profile", "profile"),
    F("filter", HA | IS_STRING | PS | OUT, filters, "set stream filtergraph", "filter_graph"),
    R("filter_threads", HA | IS_INT, filter_nbthreads, "number of non-complex filter threads", nullptr),
    F("filter_script", HA | IS_STRING | PS | OUT, filter_scripts, "read stream filtergraph description from a file",
      "filename"),
    F("reinit_filter", HA | IS_INT | PS | IN, reinit_filters, "reinit filtergraph on input parameter changes", ""),
    H("filter_complex", HA | IS_EXPERT, opt_filter_complex, "create a complex filtergraph", "graph_description"),
    R("filter_complex_threads", HA | IS_INT, filter_complex_nbthreads, "number of threads for -filter_complex",
      nullptr),
    H("lavfi", HA | IS_EXPERT, opt_filter_complex, "create a complex filtergraph", "graph_description"),
    H("filter_complex_script", HA | IS_EXPERT, opt_filter_complex_script, "read complex filtergraph description from a file",
      "filename"),
    R("stats", IS_BOOL, print_stats, "print progress report during encoding", nullptr),
    H("attach", HA | PF | IS_EXPERT | OUT, opt_attach, "add an attachment to the output file", "filename"),
    F("dump_attachment", HA | IS_STRING | PS | IS_EXPERT | IN, dump_attachment, "extract an attachment into a file",
      "filename"),
    F("stream_loop", HA | IS_INT | IS_EXPERT | OFF | IN, loop,
      "set number of times input stream shall be looped", "loop count"),
    R("debug_ts", IS_BOOL | IS_EXPERT, debug_ts, "print timestamp debugging info", nullptr),
    R("max_error_rate", HA | IS_FLOAT, max_error_rate,
      "ratio of errors (0.0: no errors, 1.0: 100% errors) above which ffmpeg returns an error instead of success.",
      "maximum error rate"),
    F("discard", HA | IS_STRING | PS | IN, discard, "discard", ""),
    F("disposition", HA | IS_STRING | PS | OUT, disposition, "disposition", ""),
    F("thread_queue_size", HA | IS_INT | IS_EXPERT | OFF | IN, thread_queue_size,
      "set the maximum number of queued packets from the demuxer", nullptr),
    R("find_stream_info", IS_BOOL | IS_EXPERT | PF | IN, find_stream_info,
      "read and decode the streams to fill missing information with heuristics", nullptr),
    H("vframes", IS_VIDEO | HA | PF | OUT, opt_video_frames, "set the number of video frames to output", "number"),
    F("r", IS_VIDEO | HA | IS_STRING | PS | IO, frame_rates, "set frame rate (Hz value, fraction or abbreviation)",
      "rate"),
    F("s", IS_VIDEO | HA | IS_STRING | PS | IO, frame_sizes, "set frame size (WxH or abbreviation)", "size"),
    F("aspect", IS_VIDEO | HA | IS_STRING | PS | OUT, frame_aspect_ratios,
      "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)", "aspect"),
    F("pix_fmt", IS_VIDEO | HA | IS_EXPERT | IS_STRING | PS | IO, frame_pix_fmts, "set pixel format", "format"),
    R("bits_per_raw_sample", IS_VIDEO | HA | IS_INT, frame_bits_per_raw_sample, "set the number of bits per raw sample",
      "number"),
    R("intra", IS_VIDEO | IS_BOOL | IS_EXPERT, intra_only, "deprecated use -g 1", nullptr),
    F("vn", IS_VIDEO | IS_BOOL | OFF | IO, video_disable, "disable video", nullptr),
    F("rc_override", IS_VIDEO | HA | IS_EXPERT | IS_STRING | PS | OUT, rc_overrides, "rate control override for specific intervals",
      "override"),
    H("vcodec", IS_VIDEO | HA | PF | IO, opt_video_codec, "force video codec ('copy' to copy stream)", "codec"),
    H("sameq", IS_VIDEO | IS_EXPERT, opt_sameq, "Removed", nullptr),
    H("same_quant", IS_VIDEO | IS_EXPERT, opt_sameq, "Removed", nullptr),
    H("timecode", IS_VIDEO | HA | PF | IS_EXPERT | OUT, opt_timecode, "set initial TimeCode value.", "hh:mm:ss[:;.]ff"),
    F("pass", IS_VIDEO | HA | PS | IS_INT | OUT, passes, "select the pass number (1 to 3)", "n"),
    F("passlogfile", IS_VIDEO | HA | IS_STRING | IS_EXPERT | PS | OUT, passlogfiles,
      "select two pass log file name prefix", "prefix"),
    R("deinterlace", IS_VIDEO | IS_BOOL | IS_EXPERT, do_deinterlace, "this option is deprecated, use the yadif filter "
      "instead", nullptr),
    R("psnr", IS_VIDEO | IS_BOOL | IS_EXPERT, do_psnr, "calculate PSNR of compressed frames", nullptr),
    H("vstats", IS_VIDEO | IS_EXPERT, opt_vstats, "dump video coding statistics to file", nullptr),
    H("vstats_file", IS_VIDEO | HA | IS_EXPERT, opt_vstats_file, "dump video coding statistics to file", "file"),
    R("vstats_version", IS_VIDEO | IS_INT | HA | IS_EXPERT, vstats_version,
      "Version of the vstats format to use.", nullptr),
    H("vf", IS_VIDEO | HA | PF | OUT, opt_video_filters, "set video filters", "filter_graph"),
    F("intra_matrix", IS_VIDEO | IS_EXPERT | HA | IS_STRING | PS | OUT, intra_matrices,
      "specify intra matrix coeffs", "matrix"),
    F("inter_matrix", IS_VIDEO | IS_EXPERT | HA | IS_STRING | PS | OUT, inter_matrices,
      "specify inter matrix coeffs", "matrix"),
    F("chroma_intra_matrix", IS_VIDEO | IS_EXPERT | HA | IS_STRING | PS | OUT, chroma_intra_matrices,
      "specify intra matrix coeffs", "matrix"),
    F("top", IS_VIDEO | IS_EXPERT | HA | IS_INT | PS | IO, top_field_first,
      "top=1/bottom=0/auto=-1 field first", ""),
    H("vtag", IS_VIDEO | HA | IS_EXPERT | PF | IO, opt_old2new, "force video tag/fourcc", "fourcc/tag"),
    R("qphist", IS_VIDEO | IS_BOOL | IS_EXPERT, qp_hist, "show QP histogram", nullptr),
    F("force_fps", IS_VIDEO | IS_BOOL | IS_EXPERT | PS | OUT, force_fps,
      "force the selected framerate, disable the best supported framerate selection", nullptr),
    H("streamid", IS_VIDEO | HA | IS_EXPERT | PF | OUT, opt_streamid,
      "set the value of an outfile streamid", "streamIndex:value"),
    F("force_key_frames", IS_VIDEO | IS_STRING | HA | IS_EXPERT | PS | OUT, forced_key_frames,
      "force key frames at specified timestamps", "timestamps"),
    H("ab", IS_AUDIO | HA | PF | OUT, opt_bitrate, "audio bitrate (please use -b:a)", "bitrate"),
    H("b", IS_VIDEO | HA | PF | OUT, opt_bitrate, "video bitrate (please use -b:v)", "bitrate"),
    F("hwaccel", IS_VIDEO | HA | IS_EXPERT | IS_STRING | PS | IN, hwaccels,
      "use HW accelerated decoding", "hwaccel name"),
    F("hwaccel_device", IS_VIDEO | HA | IS_EXPERT | IS_STRING | PS | IN, hwaccel_devices,
      "select a device for HW acceleration", "devicename"),
    F("hwaccel_output_format", IS_VIDEO | HA | IS_EXPERT | IS_STRING | PS | IN, hwaccel_output_formats,
      "select output format used with HW accelerated decoding", "format"),
    H("hwaccels", ENDS_RUN, opt_show_listing, "show available HW acceleration methods", nullptr),
    F("autorotate", HA | IS_BOOL | IS_EXPERT | PS | IN, autorotate, "automatically insert correct rotate filters",
      nullptr),
    H("aframes", IS_AUDIO | HA | PF | OUT, opt_audio_frames, "set the number of audio frames to output", "number"),
    H("aq", IS_AUDIO | HA | PF | OUT, opt_audio_qscale, "set audio quality (codec-specific)", "quality"),
    F("ar", IS_AUDIO | HA | IS_INT | PS | IO, audio_sample_rate, "set audio sampling rate (in Hz)", "rate"),
    F("ac", IS_AUDIO | HA | IS_INT | PS | IO, audio_channels, "set number of audio channels", "channels"),
    F("an", IS_AUDIO | IS_BOOL | OFF | IO, audio_disable, "disable audio", nullptr),
    H("acodec", IS_AUDIO | HA | PF | IO, opt_audio_codec, "force audio codec ('copy' to copy stream)", "codec"),
    H("atag", IS_AUDIO | HA | IS_EXPERT | PF | OUT, opt_old2new, "force audio tag/fourcc", "fourcc/tag"),
    R("vol", IS_AUDIO | HA | IS_INT, audio_volume, "change audio volume (256=normal)", "volume"),
    F("sample_fmt", IS_AUDIO | HA | IS_EXPERT | PS | IS_STRING | IO, sample_fmts, "set sample format", "format"),
    H("channel_layout", IS_AUDIO | HA | IS_EXPERT | PF | IO, opt_channel_layout, "set channel layout", "layout"),
    H("af", IS_AUDIO | HA | PF | OUT, opt_audio_filters, "set audio filters", "filter_graph"),
    F("guess_layout_max", IS_AUDIO | HA | IS_INT | IS_EXPERT | PS | IN, guess_layout_max,
      "set the maximum number of channels to try to guess the channel layout", nullptr),
    F("sn", IS_SUBTITLE | IS_BOOL | OFF | IO, subtitle_disable, "disable subtitle", nullptr),
    H("scodec", IS_SUBTITLE | HA | PF | IO, opt_subtitle_codec, "force subtitle codec ('copy' to copy stream)", "codec"),
    H("stag", IS_SUBTITLE | HA | IS_EXPERT | PF | OUT, opt_old2new, "force subtitle tag/fourcc", "fourcc/tag"),
    F("fix_sub_duration", IS_BOOL | IS_EXPERT | IS_SUBTITLE | PS | IN, fix_sub_duration,
      "fix subtitles duration", nullptr),
    F("canvas_size", HA | IS_SUBTITLE | PS | IS_STRING | IN, canvas_sizes, "set canvas size (WxH or abbreviation)",
      "size"),
    H("vc", HA | IS_EXPERT | IS_VIDEO, opt_deprecated_channel, "deprecated, use -channel", "channel"),
    H("tvstd", HA | IS_EXPERT | IS_VIDEO, opt_deprecated_channel, "deprecated, use -standard", "standard"),
    R("isync", IS_BOOL | IS_EXPERT, input_sync, "this option is deprecated and does nothing", ""),
    F("muxdelay", IS_FLOAT | HA | IS_EXPERT | OFF | OUT, mux_max_delay, "set the maximum demux-decode delay",
      "seconds"),
    F("muxpreload", IS_FLOAT | HA | IS_EXPERT | OFF | OUT, mux_preload, "set the initial demux-decode delay",
      "seconds"),
    H("sdp_file", HA | IS_EXPERT | OUT, opt_sdp_file, "specify a file in which to print sdp information", "file"),
    F("time_base", HA | IS_STRING | IS_EXPERT | PS | OUT, time_bases,
      "set the desired time base hint for output stream (1:24, 1:48000 or 0.04166, 2.0833e-5)", "ratio"),
    F("enc_time_base", HA | IS_STRING | IS_EXPERT | PS | OUT, enc_time_bases,
      "set the desired time base for the encoder (1:24, 1:48000 or 0.04166, 2.0833e-5). two special values are "
      "defined - 0 = use frame rate (video) or sample rate (audio),-1 = match source time base", "ratio"),
    F("bsf", HA | IS_STRING | IS_EXPERT | PS | OUT, bitstream_filters, "A comma-separated list of bitstream filters",
      "bitstream_filters"),
    H("absf", HA | IS_AUDIO | IS_EXPERT | PF | OUT, opt_old2new, "deprecated", "audio bitstream_filters"),
    H("vbsf", IS_VIDEO | HA | IS_EXPERT | PF | OUT, opt_old2new, "deprecated", "video bitstream_filters"),
    H("apre", HA | IS_AUDIO | IS_EXPERT | PF | OUT, opt_option_preset, "set the audio options to the indicated preset",
      "preset"),
    H("vpre", IS_VIDEO | HA | IS_EXPERT | PF | OUT, opt_option_preset, "set the video options to the indicated preset",
      "preset"),
    H("spre", HA | IS_SUBTITLE | IS_EXPERT | PF | OUT, opt_option_preset, "set the subtitle options to the indicated preset",
      "preset"),
    H("fpre", HA | IS_EXPERT | PF | OUT, opt_option_preset, "set options from indicated preset file", "filename"),
    F("max_muxing_queue_size", HA | IS_INT | PS | IS_EXPERT | OUT, max_muxing_queue_size,
      "maximum number of packets that can be buffered while waiting for all streams to initialize", "packets"),
    H("dcodec", HA | IS_DATA | PF | IS_EXPERT | IO, opt_data_codec, "force data codec ('copy' to copy stream)", "codec"),
    F("dn", IS_BOOL | IS_VIDEO | OFF | IO, data_disable, "disable data", nullptr),
    H("init_hw_device", HA | IS_EXPERT, opt_init_hw_device, "initialise hardware device", "args"),
    H("filter_hw_device", HA | IS_EXPERT, opt_filter_hw_device, "set hardware device used when filtering", "device"),
    H("hide_banner", IS_BOOL | IS_EXPERT, opt_hide_banner, "do not show program banner", "hide_banner"),
    {nullptr, 0, NOFF, NOFF, nullptr, nullptr, nullptr},
};

// The entry count leaves out the null-name row at the end, so it counts only real options.
const size_t kOptionTableSize = sizeof(kOptionTable) / sizeof(kOptionTable[0]) - 1;

} // namespace lumaret_transcode
