// Two-pass encoding: the pass flags of a video encoder and its statistics
// file ("pass", "passlogfile").
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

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
        // The encoder writes into its copy while reading it; a second NUL
        // keeps its entry count from reading past the end of an empty text.
        const size_t len = strlen(text.c_str());
        video_enc->stats_in = (char *)av_mallocz(len + 2);
        if (!video_enc->stats_in)
            fatal(ctx, "Error reading log file '%s' for pass-2 encoding\n", logfilename);
        memcpy(video_enc->stats_in, text.c_str(), len);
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

namespace {

// The encoders whose second pass is libavcodec's own MPEG-family rate
// control, reading the statistics lines that their first pass wrote.
bool uses_mpeg_rate_control(const AVCodec *codec)
{
    static const char *const names[] = {"amv",      "flv",        "h261",       "h263",    "h263p", "mjpeg",
                                        "mpeg1video", "mpeg2video", "mpeg4",    "msmpeg4", "msmpeg4v2",
                                        "rv10",     "rv20",       "snow",       "speedhq", "wmv1",  "wmv2"};
    for (const char *name : names)
        if (!strcmp(codec->name, name))
            return true;
    return false;
}

// One picture of the first pass, as the rate control reads it.
struct PassPicture {
    bool seen = false;
    int type = 0;
    float qscale = 0;
    int i_tex = 0, p_tex = 0, mv = 0, misc = 0;
};

// Above this many pictures (two days at 25 fps) the rates are not checked.
constexpr int64_t kMaxCheckedPictures = 4 * 1000 * 1000;

// What the rate control of the second pass works with, from the encoder
// context and the options it is about to be opened with.
struct RateLimits {
    int64_t bit_rate = 0;
    int b_frames = 0;
    double fps = 0;          // the lower of the two readings of the frame rate
    double coarsest[5] = {}; // per picture type, in lambda units
};

// The coarsest quantiser the rate control may give a picture of the type:
// the options' limit, for I- and B-pictures scaled by their quantiser factor
// and moved by their offset (a positive factor may leave the limit
// unscaled). Never below what the encoder allows.
double coarsest_lambda(const AVCodecContext *opts, int64_t lmax, int type)
{
    const double limit = std::max<double>(lmax, (double)opts->qmax * FF_QP2LAMBDA);
    double q = limit;
    if (type == AV_PICTURE_TYPE_I || type == AV_PICTURE_TYPE_B) {
        const double factor = type == AV_PICTURE_TYPE_I ? opts->i_quant_factor : opts->b_quant_factor;
        const double offset = fabs(type == AV_PICTURE_TYPE_I ? opts->i_quant_offset : opts->b_quant_offset);
        q = limit * fabs(factor) + std::max(offset, offset * FF_QP2LAMBDA) + 1;
        if (factor >= 0)
            q = std::max(q, limit);
    }
    return std::min(std::max(q, 1.0), (double)FF_LAMBDA_MAX);
}

// False when the options do not apply (the opening fails on them anyway,
// before the rate control) or the frame rate is unknown.
bool rate_limits(OutputStream *ost, const AVCodec *codec, RateLimits *limits)
{
    const AVCodecContext *enc = ost->enc_ctx;
    AVCodecContext *opts = avcodec_alloc_context3(codec);
    if (!opts)
        return false;
    opts->bit_rate = enc->bit_rate;
    opts->max_b_frames = enc->max_b_frames;
    opts->qmax = enc->qmax;
    opts->i_quant_factor = enc->i_quant_factor;
    opts->i_quant_offset = enc->i_quant_offset;
    opts->b_quant_factor = enc->b_quant_factor;
    opts->b_quant_offset = enc->b_quant_offset;
    AVDictionary *given = nullptr;
    av_dict_copy(&given, ost->encoder_opts, 0);
    const int ret = av_opt_set_dict2(opts, &given, AV_OPT_SEARCH_CHILDREN);
    av_dict_free(&given);
    int64_t lmax = 0;
    if (av_opt_get_int(opts, "lmax", AV_OPT_SEARCH_CHILDREN, &lmax) < 0)
        lmax = FF_LAMBDA_MAX;
    limits->bit_rate = opts->bit_rate;
    limits->b_frames = std::max(0, opts->max_b_frames);
    for (int type = 0; type < 5; type++)
        limits->coarsest[type] = coarsest_lambda(opts, lmax, type);
    avcodec_free_context(&opts);
    const double fps_tb = enc->time_base.num > 0 && enc->time_base.den > 0
                              ? 1.0 / av_q2d(enc->time_base) / std::max(enc->ticks_per_frame, 1)
                              : 0;
    const double fps_fr = enc->framerate.num > 0 && enc->framerate.den > 0 ? av_q2d(enc->framerate) : fps_tb;
    limits->fps = std::min(fps_tb, fps_fr);
    return ret >= 0 && limits->fps > 0;
}

int damaged_at(int64_t entry)
{
    av_log(nullptr, AV_LOG_ERROR, "The statistics for pass-2 encoding are damaged at entry %" PRId64 ".\n", entry);
    return AVERROR_INVALIDDATA;
}

} // namespace

int check_pass2_statistics(OutputStream *ost, const AVCodec *codec)
{
    const AVCodecContext *enc = ost->enc_ctx;
    RateLimits limits;
    if (!(enc->flags & AV_CODEC_FLAG_PASS2) || !enc->stats_in || !uses_mpeg_rate_control(codec) ||
        !rate_limits(ost, codec, &limits))
        return 0;

    // One entry per ';' (counted as the rate control counts them) and one
    // more per possible B-frame. An entry that names no picture, or one
    // outside that range, or an unknown picture type makes the library
    // abort or write out of bounds.
    const char *text = enc->stats_in;
    int64_t entries = 0;
    for (const char *p = text; (p = strchr(p + 1, ';'));)
        entries++;
    const int64_t slots = entries + limits.b_frames;
    if (slots <= 0 || slots >= INT_MAX / 64)
        return 0; // refused by the encoder itself
    std::vector<PassPicture> pictures;
    if (slots <= kMaxCheckedPictures)
        pictures.resize(slots);
    bool complete = true, plain = true;
    const char *p = text;
    for (int64_t i = 0; i < entries; i++) {
        const char *next = strchr(p, ';');
        const std::string entry(p, next ? next - p : strlen(p));
        p = next ? next + 1 : p + strlen(p);
        int number = -1;
        if (sscanf(entry.c_str(), " in:%d ", &number) != 1 || number < 0 || number >= slots)
            return damaged_at(i);
        PassPicture pic;
        int64_t mc_var = 0, var = 0;
        int f_code, b_code, i_count, skip_count, header_bits;
        if (complete &&
            sscanf(entry.c_str(),
                   " in:%*d out:%*d type:%d q:%f itex:%d ptex:%d mv:%d misc:%d fcode:%d bcode:%d mc-var:%" SCNd64
                   " var:%" SCNd64 " icount:%d skipcount:%d hbits:%d",
                   &pic.type, &pic.qscale, &pic.i_tex, &pic.p_tex, &pic.mv, &pic.misc, &f_code, &b_code, &mc_var, &var,
                   &i_count, &skip_count, &header_bits) != 13)
            break; // the encoder stops at this line and reports it itself
        if (pic.type < 0 || pic.type > AV_PICTURE_TYPE_S)
            return damaged_at(i);
        if (pic.qscale < 0 || pic.i_tex < 0 || pic.p_tex < 0 || pic.mv < 0 || pic.misc < 0)
            plain = false;
        pic.seen = true;
        if (!pictures.empty())
            pictures[number] = pic;
        else
            complete = false;
    }
    if (!complete || pictures.empty())
        return 0;

    // The rate control refuses a rate whose bits do not cover what the
    // first pass spent outside the picture texture, or the pictures at the
    // coarsest quantiser allowed; libavcodec 5.1 then frees its rate
    // expression twice while closing the encoder and aborts the process.
    // Both sums are lower bounds of what it computes and the bits granted an
    // upper bound, so a rate refused here is always refused there.
    const uint64_t available =
        limits.bit_rate > 0 ? (uint64_t)((double)limits.bit_rate * (double)slots / limits.fps) : 0;
    uint64_t const_bits = 0;
    double least_bits = 0;
    for (const PassPicture &pic : pictures) {
        if (!pic.seen)
            continue;
        const int32_t fixed = (int32_t)((uint32_t)pic.mv + (uint32_t)pic.misc);
        if (pic.type >= AV_PICTURE_TYPE_I && pic.type <= AV_PICTURE_TYPE_B)
            const_bits += (uint64_t)(int64_t)fixed;
        least_bits += (double)fixed + (double)pic.qscale * ((double)pic.i_tex + pic.p_tex + 1) / limits.coarsest[pic.type];
    }
    if (available < const_bits || (plain && least_bits > (double)available)) {
        const double needed = plain ? std::max(least_bits, (double)const_bits) : (double)const_bits;
        av_log(nullptr, AV_LOG_ERROR,
               "Bit rate %" PRId64 " is too low for pass-2 encoding: its statistics need at least %" PRId64
               " bits/s.\n",
               limits.bit_rate, (int64_t)ceil(needed * limits.fps / (double)slots));
        return AVERROR(EINVAL);
    }
    return 0;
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
