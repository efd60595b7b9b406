// Option handlers: complex filter graph scripts, channel maps and the disc
// and tape targets.
#include "modules/libtranscode/internal/pipelineoptions.h"
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// A filter graph script is text typed by a person: a few kilobytes. The cap
// keeps a wrong file name (a video, a device) from being read into memory.
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

// The order of the enumerators matters: opt_target indexes its frame rate table with norm -
// NORM_PAL, so PAL picks "25", NTSC picks "30000/1001" and FILM picks "24000/1001".
enum Norm { NORM_UNKNOWN, NORM_PAL, NORM_NTSC, NORM_FILM };

// Scans input files in order and decides on the first video stream whose rate value is 25000,
// 29970 or 23976. It never returns NORM_FILM, and a 23976 value counts as NTSC.
Norm guess_norm(TranscodeContext *ctx)
{
    for (int j = 0; j < ctx->nb_input_files; j++) {
        InputFile *f = ctx->input_files[j];
        for (unsigned i = 0; i < f->ctx->nb_streams; i++) {
            AVStream *st = f->ctx->streams[i];
            if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            // A zero numerator would divide by zero in the next step.
            if (!st->time_base.num)
                continue;
            // The value is den * 1000 / num in integer arithmetic. For example, a time base of
            // 1/25 gives 25000 (PAL), and 1001/30000 gives 30000000 / 1001 = 29970 (NTSC).
            int64_t fr = (int64_t)st->time_base.den * 1000 / st->time_base.num;
            if (fr == 25000)
                return NORM_PAL;
            if (fr == 29970 || fr == 23976)
                return NORM_NTSC;
        }
    }
    return NORM_UNKNOWN;
}

// Goes through route_library_option, so the value lands in ctx's global codec or format
// dictionaries rather than in the output group. opt_target merges those into the group at its end.
void set_library_option(TranscodeContext *ctx, const char *key, const char *value)
{
    route_library_option(ctx, key, value);
}

} // namespace

// On success, text holds the whole file, read in 1 KiB chunks. text is cleared only after the open
// succeeds, so a failed open leaves the caller's string untouched. A read error or a total above
// max_bytes returns false, and text may then hold a partial read.
bool read_whole_file(const char *filename, std::string &text, size_t max_bytes)
{
    AVIOContext *pb = nullptr;
    int ret = avio_open(&pb, filename, AVIO_FLAG_READ);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error opening file %s.\n", filename);
        return false;
    }
    text.clear();
    unsigned char buf[1024];
    while ((ret = avio_read(pb, buf, sizeof(buf))) > 0) {
        // The check runs before appending, so text never grows past max_bytes. For example, with a
        // 16 MiB cap, the chunk that would push the total over the cap fails the call.
        if (text.size() + ret > max_bytes) {
            av_log(nullptr, AV_LOG_ERROR, "File %s is too large.\n", filename);
            avio_closep(&pb);
            return false;
        }
        text.append((const char *)buf, ret);
    }
    avio_closep(&pb);
    // The loop ends on the first non-positive result, and only a clean end of file counts as
    // success.
    return ret == AVERROR_EOF || ret == 0;
}

int opt_filter_complex_script(TranscodeContext *ctx, FileOptions *, const char *, const char *arg)
{
    std::string text;
    // An empty script is treated like an unreadable one.
    if (!read_whole_file(arg, text, kMaxScriptBytes) || text.empty())
        return AVERROR(EINVAL);
    ctx->state->complex_graph_descs.push_back(text);
    // A complex graph can feed outputs without any -i streams, so the output setup is told an
    // input may still appear.
    ctx->opts->input_stream_potentially_available = 1;
    return 0;
}

// Accepts two forms. One is "-1" with an optional ":ofile.ostream", which silences a channel. The
// other is "file.stream.channel" with an optional ":ofile.ostream". Missing sync indexes become
// -1.
int opt_map_channel(TranscodeContext *ctx, FileOptions *o, const char *, const char *arg)
{
    // Zero-initialised, so fields that sscanf does not reach start at 0 before being overwritten
    // below.
    AudioChannelMap m{};
    int n = sscanf(arg, "%d:%d.%d", &m.channel_idx, &m.ofile_idx, &m.ostream_idx);
    // For "-1" n is 1 and for "-1:0.1" n is 3. For "0.1.2" the first sscanf stops at '.' with n ==
    // 1 and channel_idx == 0, so parsing falls through to the full form.
    if ((n == 1 || n == 3) && m.channel_idx == -1) {
        m.file_idx = m.stream_idx = -1;
        if (n == 1)
            m.ofile_idx = m.ostream_idx = -1;
        o->audio_channel_maps.push_back(m);
        return 0;
    }
    // For example, "0.1.2" gives n == 3 and "0.1.2:0.0" gives n == 5.
    n = sscanf(arg, "%d.%d.%d:%d.%d", &m.file_idx, &m.stream_idx, &m.channel_idx, &m.ofile_idx, &m.ostream_idx);
    if (n != 3 && n != 5)
        fatal(ctx, "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n");
    if (n != 5)
        m.ofile_idx = m.ostream_idx = -1;
    if (m.file_idx < 0 || m.file_idx >= ctx->nb_input_files)
        fatal(ctx, "mapchan: invalid input file index: %d\n", m.file_idx);
    InputFile *f = ctx->input_files[m.file_idx];
    if (m.stream_idx < 0 || m.stream_idx >= f->nb_streams)
        fatal(ctx, "mapchan: invalid input file stream index #%d.%d\n", m.file_idx, m.stream_idx);
    // Input streams of all files sit in one flat array, and ist_index is the position of this
    // file's first stream in it.
    InputStream *ist = ctx->input_streams[f->ist_index + m.stream_idx];
    if (ist->st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        fatal(ctx, "mapchan: stream #%d.%d is not an audio stream.\n", m.file_idx, m.stream_idx);
    // A channel past the layout's count, or a stream the user discarded entirely, is accepted only
    // when the argument contains a '?' anywhere. The map is then still stored, with only a verbose
    // log.
    if (m.channel_idx < 0 || m.channel_idx >= ist->st->codecpar->ch_layout.nb_channels ||
        ist->user_set_discard == AVDISCARD_ALL) {
        if (strchr(arg, '?')) {
            av_log(nullptr, AV_LOG_VERBOSE, "mapchan: invalid audio channel #%d.%d.%d\n", m.file_idx, m.stream_idx,
                   m.channel_idx);
        } else {
            fatal(ctx, "mapchan: invalid audio channel #%d.%d.%d\nTo ignore this, add a trailing '?' to the "
                       "map_channel.\n", m.file_idx, m.stream_idx, m.channel_idx);
        }
    }
    o->audio_channel_maps.push_back(m);
    return 0;
}

// Sets the codecs, size, rate, bitrates and mux parameters for VCD, SVCD, DVD or DV output. An
// optional "pal-", "ntsc-" or "film-" prefix picks the norm, and otherwise the norm is guessed
// from the input video.
int opt_target(TranscodeContext *ctx, FileOptions *o, const char *, const char *arg)
{
    Norm norm = NORM_UNKNOWN;
    static const char *const frame_rates[] = {"25", "30000/1001", "24000/1001"};
    if (!strncmp(arg, "pal-", 4)) {
        norm = NORM_PAL;
        arg += 4;
    } else if (!strncmp(arg, "ntsc-", 5)) {
        norm = NORM_NTSC;
        arg += 5;
    } else if (!strncmp(arg, "film-", 5)) {
        norm = NORM_FILM;
        arg += 5;
    } else {
        norm = guess_norm(ctx);
        if (norm != NORM_UNKNOWN)
            av_log(nullptr, AV_LOG_INFO, "Assuming %s for target.\n", norm == NORM_PAL ? "PAL" : "NTSC");
    }
    if (norm == NORM_UNKNOWN) {
        av_log(nullptr, AV_LOG_FATAL, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n");
        av_log(nullptr, AV_LOG_FATAL, "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n");
        av_log(nullptr, AV_LOG_FATAL, "or set a framerate with \"-r xxx\".\n");
        fatal_quiet(ctx);
    }
    const bool pal = norm == NORM_PAL;
    // PAL maps to index 0, NTSC to 1 and FILM to 2.
    const char *rate = frame_rates[norm - NORM_PAL];
    // Film shares the NTSC GOP length of 18.
    const char *gop = pal ? "15" : "18";
    // set applies an option to this output group through the normal option table.
    // set_library_option instead fills ctx's global dictionaries.
    auto set = [&](const char *key, const char *value) { apply_option(ctx, o, key, value); };

    if (!strcmp(arg, "vcd")) {
        set("codec:v", "mpeg1video");
        set("codec:a", "mp2");
        set("f", "vcd");
        set("s", pal ? "352x288" : "352x240");
        set("r", rate);
        set_library_option(ctx, "g", gop);
        set_library_option(ctx, "b:v", "1150000");
        set_library_option(ctx, "maxrate:v", "1150000");
        set_library_option(ctx, "minrate:v", "1150000");
        set_library_option(ctx, "bufsize:v", "327680");
        set_library_option(ctx, "b:a", "224000");
        set("ar", "44100");
        set("ac", "2");
        set_library_option(ctx, "packetsize", "2324");
        set_library_option(ctx, "muxrate", "1411200");
        // The VCD standard asks for a 0.44 s start offset of the multiplex.
        o->mux_preload = (36000 + 3 * 1200) / 90000.0f;
    } else if (!strcmp(arg, "svcd")) {
        set("codec:v", "mpeg2video");
        set("codec:a", "mp2");
        set("f", "svcd");
        set("s", pal ? "480x576" : "480x480");
        set("r", rate);
        set("pix_fmt", "yuv420p");
        set_library_option(ctx, "g", gop);
        set_library_option(ctx, "b:v", "2040000");
        set_library_option(ctx, "maxrate:v", "2516000");
        set_library_option(ctx, "minrate:v", "0");
        set_library_option(ctx, "bufsize:v", "1835008");
        set_library_option(ctx, "scan_offset", "1");
        set_library_option(ctx, "b:a", "224000");
        set("ar", "44100");
        set_library_option(ctx, "packetsize", "2324");
    } else if (!strcmp(arg, "dvd")) {
        set("codec:v", "mpeg2video");
        set("codec:a", "ac3");
        set("f", "dvd");
        set("s", pal ? "720x576" : "720x480");
        set("r", rate);
        set("pix_fmt", "yuv420p");
        set_library_option(ctx, "g", gop);
        set_library_option(ctx, "b:v", "6000000");
        set_library_option(ctx, "maxrate:v", "9000000");
        set_library_option(ctx, "minrate:v", "0");
        set_library_option(ctx, "bufsize:v", "1835008");
        set_library_option(ctx, "packetsize", "2048");
        set_library_option(ctx, "muxrate", "10080000");
        set_library_option(ctx, "b:a", "448000");
        set("ar", "48000");
    } else if (!strncmp(arg, "dv", 2)) {
        set("f", "dv");
        set("s", pal ? "720x576" : "720x480");
        set("pix_fmt", !strncmp(arg, "dv50", 4) ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
        set("r", rate);
        set("ar", "48000");
        set("ac", "2");
    } else {
        av_log(nullptr, AV_LOG_ERROR, "Unknown target: %s\n", arg);
        return AVERROR(EINVAL);
    }
    // AV_DICT_DONT_OVERWRITE keeps codec and format values the group already has, so explicit
    // options given earlier beat the target's defaults. The globals are then freed so they do not
    // leak into the next output.
    av_dict_copy(&o->g->codec_opts, ctx->codec_opts, AV_DICT_DONT_OVERWRITE);
    av_dict_copy(&o->g->format_opts, ctx->format_opts, AV_DICT_DONT_OVERWRITE);
    av_dict_free(&ctx->codec_opts);
    av_dict_free(&ctx->format_opts);
    return 0;
}

} // namespace lumaret_transcode
