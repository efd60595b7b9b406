// Two-pass encoding: the pass flags of a video encoder and its statistics
// file ("pass", "passlogfile").
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/avstring.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumaret_transcode {

namespace {

// The first pass writes one line of statistics per frame; even hours of video
// stay far below this, so a larger file is not a statistics file.
constexpr size_t kMaxPassLogBytes = 512 * 1024 * 1024;

} // namespace

void setup_two_pass(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, OutputStream *ost)
{
    AVCodecContext *video_enc = ost->enc_ctx;
    int do_pass = 0;
    if (const ScopedValue *v = match_per_stream(ctx, o->passes, oc, ost->st))
        do_pass = v->i;
    if (do_pass) {
        if (do_pass & 1) {
            video_enc->flags |= AV_CODEC_FLAG_PASS1;
            av_dict_set(&ost->encoder_opts, "flags", "+pass1", AV_DICT_APPEND);
        }
        if (do_pass & 2) {
            video_enc->flags |= AV_CODEC_FLAG_PASS2;
            av_dict_set(&ost->encoder_opts, "flags", "+pass2", AV_DICT_APPEND);
        }
    }
    if (const ScopedValue *v = match_per_stream(ctx, o->passlogfiles, oc, ost->st))
        ost->logfile_prefix = v->str;
    if (!do_pass)
        return;

    char logfilename[1024];
    snprintf(logfilename, sizeof(logfilename), "%s-%d.log",
             ost->logfile_prefix.empty() ? "ffmpeg2pass" : ost->logfile_prefix.c_str(), video_enc->rc_override_count);
    if (!strcmp(ost->enc->name, "libx264")) {
        av_dict_set(&ost->encoder_opts, "stats", logfilename, AV_DICT_DONT_OVERWRITE);
        return;
    }
    if (video_enc->flags & AV_CODEC_FLAG_PASS2) {
        std::string text;
        if (!read_whole_file(logfilename, text, kMaxPassLogBytes))
            fatal(ctx, "Error reading log file '%s' for pass-2 encoding\n", logfilename);
        video_enc->stats_in = av_strdup(text.c_str());
        if (!video_enc->stats_in)
            fatal(ctx, "Error reading log file '%s' for pass-2 encoding\n", logfilename);
    }
    if (video_enc->flags & AV_CODEC_FLAG_PASS1) {
        // Written under a temporary name, renamed when the run closes it.
        ost->logfile_name = logfilename;
        std::string temp = ost->logfile_name + ".temp";
        ost->logfile = fopen(temp.c_str(), "wb");
        if (!ost->logfile)
            fatal(ctx, "Cannot write log file '%s' for pass-1 encoding: %s\n", logfilename, strerror(errno));
    }
}

void write_pass_log(OutputStream *ost)
{
    if (ost->logfile && ost->enc_ctx->stats_out)
        fputs(ost->enc_ctx->stats_out, ost->logfile);
}

void close_pass_log(OutputStream *ost, bool complete)
{
    if (!ost->logfile)
        return;
    std::string temp = ost->logfile_name + ".temp";
    bool ok = !ferror(ost->logfile);
    if (fclose(ost->logfile) != 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error closing logfile, loss of information possible: %s\n",
               strerror(errno));
        ok = false;
    }
    ost->logfile = nullptr;
    // The statistics of a pass that failed or was stopped would mislead the
    // second pass: only a complete pass replaces the file.
    if (!ok || !complete || rename(temp.c_str(), ost->logfile_name.c_str()) != 0)
        remove(temp.c_str());
}

} // namespace lumaret_transcode
