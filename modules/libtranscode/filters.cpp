// Simple filter graphs: one decoded stream in, one encoder out.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/fifo.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <cstring>

namespace lumaret_transcode {

namespace {

// Creates filter_name in graph and links the cursor (*last_filter, *pad_idx) to its first input,
// then moves the cursor to the new filter's pad 0. On failure the cursor is unchanged, and a
// filter already created stays in the graph and is freed with it.
int insert_filter(AVFilterGraph *graph, AVFilterContext **last_filter, int *pad_idx, const char *filter_name,
                  const char *args, const char *name)
{
    AVFilterContext *ctx;
    int ret = avfilter_graph_create_filter(&ctx, avfilter_get_by_name(filter_name), name, args, nullptr, graph);
    if (ret < 0)
        return ret;
    ret = avfilter_link(*last_filter, *pad_idx, ctx, 0);
    if (ret < 0)
        return ret;
    *last_filter = ctx;
    *pad_idx = 0;
    return 0;
}

// Adds trim for a video cursor pad or atrim otherwise. Options are set between
// avfilter_graph_alloc_filter and avfilter_init_str because the filter reads them when it is
// initialised.
int insert_trim(int64_t start_time, int64_t duration, AVFilterContext **last_filter, int *pad_idx,
                const char *filter_name, AVFilterGraph *graph)
{
    // With both bounds unset no filter is added and the cursor stays put.
    if (duration == INT64_MAX && start_time == AV_NOPTS_VALUE)
        return 0;
    const AVFilter *trim = avfilter_get_by_name(avfilter_pad_get_type((*last_filter)->output_pads, *pad_idx) ==
                                                        AVMEDIA_TYPE_VIDEO ? "trim" : "atrim");
    AVFilterContext *ctx = avfilter_graph_alloc_filter(graph, trim, filter_name);
    if (!ctx)
        return AVERROR(ENOMEM);
    int ret = 0;
    if (duration != INT64_MAX)
        ret = av_opt_set_int(ctx, "durationi", duration, AV_OPT_SEARCH_CHILDREN);
    if (ret >= 0 && start_time != AV_NOPTS_VALUE)
        ret = av_opt_set_int(ctx, "starti", start_time, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0)
        return ret;
    ret = avfilter_init_str(ctx, nullptr);
    if (ret < 0)
        return ret;
    ret = avfilter_link(*last_filter, *pad_idx, ctx, 0);
    if (ret < 0)
        return ret;
    *last_filter = ctx;
    *pad_idx = 0;
    return 0;
}

// The trim of an input's filter chain: from the file's start ("ss", shifted
// like the timestamps with "copyts") for its recording time ("t").
int insert_input_trim(TranscodeContext *ctx, InputFile *f, AVFilterContext **last_filter, int *pad_idx,
                      const char *name, AVFilterGraph *graph)
{
    // Example: with copy_ts, a file start of 2000000 and a container start of 1500000, tsoffset is
    // 3500000; with start_at_zero it stays 2000000, and without copy_ts it is 0.
    int64_t tsoffset = 0;
    if (ctx->opts->copy_ts) {
        tsoffset = f->start_time == AV_NOPTS_VALUE ? 0 : f->start_time;
        if (!ctx->opts->start_at_zero && f->ctx->start_time != AV_NOPTS_VALUE)
            tsoffset += f->ctx->start_time;
    }
    // A start is passed only when one was given and accurate_seek is on; otherwise only the
    // recording time can trim.
    return insert_trim(((f->start_time == AV_NOPTS_VALUE) || !f->accurate_seek) ? AV_NOPTS_VALUE : tsoffset,
                       f->recording_time, last_filter, pad_idx, name, graph);
}

// JPEG encoders take limited-range YUV only when the user relaxed the
// standard compliance; otherwise they get the full-range formats.
const AVPixelFormat *pix_fmts_for_compliance(AVCodecContext *enc_ctx, const AVPixelFormat *default_formats)
{
    // Each list ends with AV_PIX_FMT_NONE, where every loop over it stops; being static, they
    // outlive the call that returns them.
    static const AVPixelFormat mjpeg_unofficial[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                     AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                                     AV_PIX_FMT_NONE};
    static const AVPixelFormat mjpeg_normal[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                 AV_PIX_FMT_NONE};
    static const AVPixelFormat ljpeg_unofficial[] = {AV_PIX_FMT_BGR24,    AV_PIX_FMT_BGRA,     AV_PIX_FMT_BGR0,
                                                     AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P,
                                                     AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUV422P,
                                                     AV_PIX_FMT_NONE};
    // Lower levels are more permissive, so any level at or below FF_COMPLIANCE_UNOFFICIAL counts.
    const bool unofficial = enc_ctx->strict_std_compliance <= FF_COMPLIANCE_UNOFFICIAL;
    if (enc_ctx->codec_id == AV_CODEC_ID_MJPEG)
        return unofficial ? mjpeg_unofficial : mjpeg_normal;
    if (enc_ctx->codec_id == AV_CODEC_ID_LJPEG && unofficial)
        return ljpeg_unofficial;
    return default_formats;
}

// Keeps target when the encoder lists it or lists no formats; otherwise returns the listed format
// that av_find_best_pix_fmt_of_2 rates closest to target, with a warning.
AVPixelFormat choose_pixel_fmt(OutputStream *ost, AVPixelFormat target)
{
    const AVCodec *codec = ost->enc;
    if (codec && codec->pix_fmts) {
        const AVPixelFormat *p = pix_fmts_for_compliance(ost->enc_ctx, codec->pix_fmts);
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(target);
        // An even component count is taken as alpha: rgba (4) and ya8 (2) count, yuv420p (3) and
        // gray (1) do not; an unknown target counts as no alpha.
        int has_alpha = desc ? desc->nb_components % 2 == 0 : 0;
        AVPixelFormat best = AV_PIX_FMT_NONE;
        for (; *p != AV_PIX_FMT_NONE; p++) {
            best = av_find_best_pix_fmt_of_2(best, *p, target, has_alpha, nullptr);
            // Breaking on an exact match leaves *p equal to target, which skips the fallback below
            // so target is returned.
            if (*p == target)
                break;
        }
        if (*p == AV_PIX_FMT_NONE) {
            if (target != AV_PIX_FMT_NONE)
                av_log(nullptr, AV_LOG_WARNING,
                       "Incompatible pixel format '%s' for codec '%s', auto-selecting format '%s'\n",
                       av_get_pix_fmt_name(target), codec->name, av_get_pix_fmt_name(best));
            return best;
        }
    }
    return target;
}

// Returns the format filter's argument: empty (no filter) with keep_pix_fmt, one name for a fixed
// encoder format, else the encoder's list or the output filter's list joined with '|', e.g.
// "yuvj420p|yuvj422p|yuvj444p" for MJPEG at normal compliance.
std::string choose_pix_fmts(TranscodeContext *, OutputFilter *ofilter, OutputStream *ost)
{
    // The encoder's compliance level decides which formats it may be offered.
    if (const AVDictionaryEntry *strict = av_dict_get(ost->encoder_opts, "strict", nullptr, 0))
        av_opt_set(ost->enc_ctx, "strict", strict->value, 0);
    // The "strict" step above must run first, since pix_fmts_for_compliance reads
    // strict_std_compliance, which that option sets.
    if (ost->keep_pix_fmt)
        return std::string();
    if (ost->enc_ctx->pix_fmt != AV_PIX_FMT_NONE)
        return av_get_pix_fmt_name(choose_pixel_fmt(ost, ost->enc_ctx->pix_fmt));
    std::string s;
    if (ost->enc && ost->enc->pix_fmts) {
        const AVPixelFormat *p = pix_fmts_for_compliance(ost->enc_ctx, ost->enc->pix_fmts);
        for (; *p != AV_PIX_FMT_NONE; p++) {
            if (!s.empty())
                s += "|";
            s += av_get_pix_fmt_name(*p);
        }
        return s;
    }
    for (int f : ofilter->formats) {
        if (!s.empty())
            s += "|";
        s += av_get_pix_fmt_name((AVPixelFormat)f);
    }
    return s;
}

// Builds the out_F_I buffersink, then chains from the graph's open output pad an optional scale,
// an optional format, the output trim and finally the sink, each linked to the one before.
int configure_output_video_filter(TranscodeContext *ctx, FilterGraph *fg, OutputFilter *ofilter, AVFilterInOut *out)
{
    OutputStream *ost = ctx->output_streams[ofilter->ost_index];
    OutputFile *of = ctx->output_files[ost->file_index];
    AVFilterContext *last_filter = out->filter_ctx;
    int pad_idx = out->pad_idx;
    char name[255];
    snprintf(name, sizeof(name), "out_%d_%d", ost->file_index, ost->index);
    int ret = avfilter_graph_create_filter(&ofilter->filter, avfilter_get_by_name("buffersink"), name, nullptr,
                                           nullptr, fg->graph);
    if (ret < 0)
        return ret;
    // Scaling only when a size was set; sws_dict entries are appended as options, e.g. 1280, 720
    // and flags=bicubic give "1280:720:flags=bicubic".
    if (ofilter->width || ofilter->height) {
        char args[255];
        snprintf(args, sizeof(args), "%d:%d", ofilter->width, ofilter->height);
        const AVDictionaryEntry *e = nullptr;
        while ((e = av_dict_get(ost->sws_dict, "", e, AV_DICT_IGNORE_SUFFIX)))
            av_strlcatf(args, sizeof(args), ":%s=%s", e->key, e->value);
        snprintf(name, sizeof(name), "scaler_out_%d_%d", ost->file_index, ost->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "scale", args, name)) < 0)
            return ret;
    }
    std::string pix_fmts = choose_pix_fmts(ctx, ofilter, ost);
    if (!pix_fmts.empty()) {
        snprintf(name, sizeof(name), "format_out_%d_%d", ost->file_index, ost->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "format", pix_fmts.c_str(), name)) < 0)
            return ret;
    }
    snprintf(name, sizeof(name), "trim_out_%d_%d", ost->file_index, ost->index);
    ret = insert_trim(of->start_time, of->recording_time, &last_filter, &pad_idx, name, fg->graph);
    if (ret < 0)
        return ret;
    return avfilter_link(last_filter, pad_idx, ofilter->filter, 0);
}

int configure_output_audio_filter(TranscodeContext *ctx, FilterGraph *fg, OutputFilter *ofilter, AVFilterInOut *out)
{
    OutputStream *ost = ctx->output_streams[ofilter->ost_index];
    OutputFile *of = ctx->output_files[ost->file_index];
    AVFilterContext *last_filter = out->filter_ctx;
    int pad_idx = out->pad_idx;
    char name[255];
    snprintf(name, sizeof(name), "out_%d_%d", ost->file_index, ost->index);
    int ret = avfilter_graph_create_filter(&ofilter->filter, avfilter_get_by_name("abuffersink"), name, nullptr,
                                           nullptr, fg->graph);
    if (ret < 0)
        return ret;
    if ((ret = av_opt_set_int(ofilter->filter, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN)) < 0)
        return ret;
    // Example: a map of {1, 0} takes the 2-channel default layout, native mask 0x3, and gives
    // "0x3|c0=c1|c1=c0"; an entry of -1 adds no term for that output channel.
    if (!ost->audio_channels_map.empty()) {
        AVChannelLayout mapped{};
        av_channel_layout_default(&mapped, (int)ost->audio_channels_map.size());
        char pan[1024];
        if (mapped.order == AV_CHANNEL_ORDER_NATIVE)
            snprintf(pan, sizeof(pan), "0x%" PRIx64, mapped.u.mask);
        else
            snprintf(pan, sizeof(pan), "%dc", mapped.nb_channels);
        av_channel_layout_uninit(&mapped);
        for (size_t i = 0; i < ost->audio_channels_map.size(); i++)
            if (ost->audio_channels_map[i] != -1)
                av_strlcatf(pan, sizeof(pan), "|c%d=c%d", (int)i, ost->audio_channels_map[i]);
        av_log(nullptr, AV_LOG_INFO, "-map_channel is forwarded to lavfi similarly to -af pan=%s.\n", pan);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "pan", pan, "pan")) < 0)
            return ret;
    }

    std::string sample_fmts, sample_rates, layouts;
    // A format already negotiated (>= 0) pins one sample format; otherwise every format in formats
    // is allowed.
    if (ofilter->format != AV_SAMPLE_FMT_NONE && ofilter->format >= 0) {
        sample_fmts = av_get_sample_fmt_name((AVSampleFormat)ofilter->format);
    } else {
        for (int f : ofilter->formats) {
            if (!sample_fmts.empty())
                sample_fmts += "|";
            sample_fmts += av_get_sample_fmt_name((AVSampleFormat)f);
        }
    }
    if (ofilter->sample_rate) {
        sample_rates = std::to_string(ofilter->sample_rate);
    } else {
        for (int r : ofilter->sample_rates) {
            if (!sample_rates.empty())
                sample_rates += "|";
            sample_rates += std::to_string(r);
        }
    }
    // Native layouts are written as a hex mask, other orders as the library's text description.
    auto describe = [](const AVChannelLayout *l) {
        char buf[128];
        if (l->order == AV_CHANNEL_ORDER_NATIVE) {
            snprintf(buf, sizeof(buf), "0x%" PRIx64, l->u.mask);
        } else {
            av_channel_layout_describe(l, buf, sizeof(buf));
        }
        return std::string(buf);
    };
    if (ofilter->ch_layout.nb_channels) {
        layouts = describe(&ofilter->ch_layout);
    } else {
        for (const AVChannelLayout &l : ofilter->ch_layouts) {
            if (!layouts.empty())
                layouts += "|";
            layouts += describe(&l);
        }
    }
    // Each part ends with ':' and pop_back drops the last one, e.g.
    // "sample_fmts=fltp:sample_rates=48000"; at least one part is non-empty here, so there is
    // always a character to drop.
    if (!sample_fmts.empty() || !sample_rates.empty() || !layouts.empty()) {
        std::string args;
        if (!sample_fmts.empty())
            args += "sample_fmts=" + sample_fmts + ":";
        if (!sample_rates.empty())
            args += "sample_rates=" + sample_rates + ":";
        if (!layouts.empty())
            args += "channel_layouts=" + layouts + ":";
        args.pop_back();
        snprintf(name, sizeof(name), "format_out_%d_%d", ost->file_index, ost->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "aformat", args.c_str(), name)) < 0)
            return ret;
    }
    // apad is inserted only when the file also has shortest set.
    if (!ost->apad.empty() && of->shortest) {
        snprintf(name, sizeof(name), "apad_out_%d_%d", ost->file_index, ost->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "apad", ost->apad.c_str(), name)) < 0)
            return ret;
    }
    snprintf(name, sizeof(name), "trim for output stream %d:%d", ost->file_index, ost->index);
    ret = insert_trim(of->start_time, of->recording_time, &last_filter, &pad_idx, name, fg->graph);
    if (ret < 0)
        return ret;
    return avfilter_link(last_filter, pad_idx, ofilter->filter, 0);
}

int configure_input_video_filter(TranscodeContext *ctx, FilterGraph *fg, InputFilter *ifilter, AVFilterInOut *in)
{
    InputStream *ist = ctx->input_streams[ifilter->ist_index];
    InputFile *f = ctx->input_files[ist->file_index];
    // A forced input frame rate sets the source time base to its inverse, e.g. 25/1 gives 1/25;
    // otherwise the stream's own time base is used.
    AVRational tb = ist->framerate.num ? av_inv_q(ist->framerate) : ist->st->time_base;
    AVRational fr = ist->framerate;
    // Without a forced rate the frame rate is guessed, and frame_rate is added below only if both
    // its parts are non-zero.
    if (!fr.num)
        fr = av_guess_frame_rate(f->ctx, ist->st, nullptr);
    // A subtitle stream feeding a video pad is prepared for conversion into frames before the
    // buffer source is made.
    if (ist->dec_ctx->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        int ret = sub2video_prepare(ctx, ist, ifilter);
        if (ret < 0)
            return ret;
    }
    AVRational sar = ifilter->sample_aspect_ratio;
    if (!sar.den)
        sar = AVRational{0, 1};
    char args[512];
    // pix_fmt is written as the enum's integer value, which the buffer filter accepts as well as a
    // name.
    snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", ifilter->width,
             ifilter->height, ifilter->format, tb.num, tb.den, sar.num, sar.den);
    if (fr.num && fr.den)
        av_strlcatf(args, sizeof(args), ":frame_rate=%d/%d", fr.num, fr.den);
    char name[255];
    snprintf(name, sizeof(name), "graph %d input from stream %d:%d", fg->index, ist->file_index, ist->st->index);
    int ret = avfilter_graph_create_filter(&ifilter->filter, avfilter_get_by_name("buffer"), name, args, nullptr,
                                           fg->graph);
    if (ret < 0)
        return ret;
    AVFilterContext *last_filter = ifilter->filter;
    int pad_idx = 0;
    // Quarter turns within 1 degree get transpose or a flip pair; any other angle beyond 1 degree,
    // negative ones included, goes to rotate as an expression, e.g. -90 gives "-90.000000*PI/180".
    // If nothing is inserted, ret keeps its non-negative value from creating the source.
    if (ist->autorotate) {
        double theta = display_rotation(ist->st);
        if (fabs(theta - 90) < 1.0) {
            ret = insert_filter(fg->graph, &last_filter, &pad_idx, "transpose", "clock", nullptr);
        } else if (fabs(theta - 180) < 1.0) {
            ret = insert_filter(fg->graph, &last_filter, &pad_idx, "hflip", nullptr, nullptr);
            if (ret >= 0)
                ret = insert_filter(fg->graph, &last_filter, &pad_idx, "vflip", nullptr, nullptr);
        } else if (fabs(theta - 270) < 1.0) {
            ret = insert_filter(fg->graph, &last_filter, &pad_idx, "transpose", "cclock", nullptr);
        } else if (fabs(theta) > 1.0) {
            char rotate_buf[64];
            snprintf(rotate_buf, sizeof(rotate_buf), "%f*PI/180", theta);
            ret = insert_filter(fg->graph, &last_filter, &pad_idx, "rotate", rotate_buf, nullptr);
        }
        if (ret < 0)
            return ret;
    }
    if (ctx->opts->do_deinterlace) {
        snprintf(name, sizeof(name), "deinterlace_in_%d_%d", ist->file_index, ist->st->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "yadif", "", name)) < 0)
            return ret;
    }
    snprintf(name, sizeof(name), "trim_in_%d_%d", ist->file_index, ist->st->index);
    ret = insert_input_trim(ctx, f, &last_filter, &pad_idx, name, fg->graph);
    if (ret < 0)
        return ret;
    // The end of the chain feeds the graph's own open input pad.
    return avfilter_link(last_filter, 0, in->filter_ctx, in->pad_idx);
}

int configure_input_audio_filter(TranscodeContext *ctx, FilterGraph *fg, InputFilter *ifilter, AVFilterInOut *in)
{
    InputStream *ist = ctx->input_streams[ifilter->ist_index];
    InputFile *f = ctx->input_files[ist->file_index];
    char args[512];
    // Example: fltp at 48000 Hz gives "time_base=1/48000:sample_rate=48000:sample_fmt=fltp", one
    // tick per sample.
    snprintf(args, sizeof(args), "time_base=%d/%d:sample_rate=%d:sample_fmt=%s", 1, ifilter->sample_rate,
             ifilter->sample_rate, av_get_sample_fmt_name((AVSampleFormat)ifilter->format));
    // A native layout is given as its bit mask, any other order only as a channel count.
    if (ifilter->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        av_strlcatf(args, sizeof(args), ":channel_layout=0x%" PRIx64, ifilter->ch_layout.u.mask);
    } else {
        av_strlcatf(args, sizeof(args), ":channels=%d", ifilter->ch_layout.nb_channels);
    }
    char name[255];
    snprintf(name, sizeof(name), "graph_%d_in_%d_%d", fg->index, ist->file_index, ist->st->index);
    int ret = avfilter_graph_create_filter(&ifilter->filter, avfilter_get_by_name("abuffer"), name, args, nullptr,
                                           fg->graph);
    if (ret < 0)
        return ret;
    AVFilterContext *last_filter = ifilter->filter;
    int pad_idx = 0;
    // Example: method 1 with the default drift threshold gives
    // "async=1:min_hard_comp=0.100000:first_pts=0".
    if (ctx->opts->audio_sync_method > 0) {
        char a[256];
        snprintf(a, sizeof(a), "async=%d:min_hard_comp=%f:first_pts=0", ctx->opts->audio_sync_method,
                 ctx->opts->audio_drift_threshold);
        snprintf(name, sizeof(name), "graph_%d_aresample_%d_%d", fg->index, ist->file_index, ist->st->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "aresample", a, name)) < 0)
            return ret;
    }
    if (ctx->opts->audio_volume != 256) {
        av_log(nullptr, AV_LOG_WARNING, "-vol has been deprecated. Use the volume audio filter instead.\n");
        char a[64];
        snprintf(a, sizeof(a), "%f", ctx->opts->audio_volume / 256.);
        snprintf(name, sizeof(name), "graph_%d_volume_%d_%d", fg->index, ist->file_index, ist->st->index);
        if ((ret = insert_filter(fg->graph, &last_filter, &pad_idx, "volume", a, name)) < 0)
            return ret;
    }
    snprintf(name, sizeof(name), "trim for input stream %d:%d", ist->file_index, ist->st->index);
    ret = insert_input_trim(ctx, f, &last_filter, &pad_idx, name, fg->graph);
    if (ret < 0)
        return ret;
    return avfilter_link(last_filter, 0, in->filter_ctx, in->pad_idx);
}

// The graph owns every filter context, so pointers into it are cleared before it is freed; queues,
// eof flags and stored parameters stay for the next configure_filtergraph.
void cleanup_filtergraph(FilterGraph *fg)
{
    for (OutputFilter *o : fg->outputs)
        o->filter = nullptr;
    for (InputFilter *i : fg->inputs)
        i->filter = nullptr;
    avfilter_graph_free(&fg->graph);
}

} // namespace

int filtergraph_is_simple(FilterGraph *fg)
{
    return fg->graph_desc.empty();
}

// Makes a one-input, one-output graph with an empty description that links ist to ost; the actual
// chain comes from ost->avfilter when configure_filtergraph runs. On ENOMEM the graph stays in
// ctx->filtergraphs.
int init_simple_filtergraph(TranscodeContext *ctx, InputStream *ist, OutputStream *ost)
{
    grow_table(ctx, &ctx->filtergraphs, &ctx->nb_filtergraphs);
    FilterGraph *fg = new FilterGraph();
    ctx->filtergraphs[ctx->nb_filtergraphs - 1] = fg;
    fg->index = ctx->nb_filtergraphs - 1;

    OutputFilter *ofilter = new OutputFilter();
    fg->outputs.push_back(ofilter);
    ofilter->ost_index = -1;
    // ost_index stays -1 if ost is not in the table.
    for (int i = 0; i < ctx->nb_output_streams; i++)
        if (ctx->output_streams[i] == ost)
            ofilter->ost_index = i;
    ofilter->graph = fg;
    ofilter->format = -1;
    ofilter->type = ist->st->codecpar->codec_type;
    ost->filter = ofilter;

    InputFilter *ifilter = new InputFilter();
    fg->inputs.push_back(ifilter);
    for (int i = 0; i < ctx->nb_input_streams; i++)
        if (ctx->input_streams[i] == ist)
            ifilter->ist_index = i;
    ifilter->graph = fg;
    ifilter->type = ist->st->codecpar->codec_type;
    ifilter->format = -1;
    ifilter->frame_queue = av_fifo_alloc2(8, sizeof(AVFrame *), AV_FIFO_FLAG_AUTO_GROW);
    if (!ifilter->frame_queue)
        return AVERROR(ENOMEM);
    ist->filters.push_back(ifilter);
    return 0;
}

// Only audio and video inputs wait for a format; a graph with no such inputs counts as ready.
int ifilter_has_all_input_formats(FilterGraph *fg)
{
    for (InputFilter *i : fg->inputs)
        if (i->format < 0 && (i->type == AVMEDIA_TYPE_AUDIO || i->type == AVMEDIA_TYPE_VIDEO))
            return 0;
    return 1;
}

// A failed layout copy returns after the old hardware context was dropped, leaving hw_frames_ctx
// null.
int ifilter_parameters_from_frame(InputFilter *ifilter, const AVFrame *frame)
{
    av_buffer_unref(&ifilter->hw_frames_ctx);
    ifilter->format = frame->format;
    ifilter->width = frame->width;
    ifilter->height = frame->height;
    ifilter->sample_aspect_ratio = frame->sample_aspect_ratio;
    ifilter->sample_rate = frame->sample_rate;
    av_channel_layout_uninit(&ifilter->ch_layout);
    int ret = av_channel_layout_copy(&ifilter->ch_layout, &frame->ch_layout);
    if (ret < 0)
        return ret;
    if (frame->hw_frames_ctx) {
        ifilter->hw_frames_ctx = av_buffer_ref(frame->hw_frames_ctx);
        if (!ifilter->hw_frames_ctx)
            return AVERROR(ENOMEM);
    }
    return 0;
}

namespace {

// Joins a dictionary as "key=value" pairs separated by ':'.
std::string join_options(AVDictionary *d)
{
    std::string s;
    const AVDictionaryEntry *e = nullptr;
    while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX))) {
        if (!s.empty())
            s += ":";
        s += std::string(e->key) + "=" + e->value;
    }
    return s;
}

int configure_input_filter(TranscodeContext *ctx, FilterGraph *fg, InputFilter *ifilter, AVFilterInOut *in)
{
    // A video pad accepts any non-audio input, which lets subtitle inputs reach it; an audio pad
    // needs an audio input.
    AVMediaType pad_type = avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx);
    switch (pad_type) {
    case AVMEDIA_TYPE_VIDEO:
        if (ifilter->type == AVMEDIA_TYPE_AUDIO) {
            av_log(nullptr, AV_LOG_ERROR, "Cannot connect video filter to audio input\n");
            return AVERROR(EINVAL);
        }
        return configure_input_video_filter(ctx, fg, ifilter, in);
    case AVMEDIA_TYPE_AUDIO:
        if (ifilter->type != AVMEDIA_TYPE_AUDIO) {
            av_log(nullptr, AV_LOG_ERROR, "Cannot connect audio filter to non audio input\n");
            return AVERROR(EINVAL);
        }
        return configure_input_audio_filter(ctx, fg, ifilter, in);
    default:
        return AVERROR_BUG;
    }
}

int configure_output_filter(TranscodeContext *ctx, FilterGraph *fg, OutputFilter *ofilter, AVFilterInOut *out)
{
    // The pad's own type, not ofilter->type, picks the chain builder.
    if (ofilter->ost_index < 0)
        fatal(ctx, "Filter %s has an unconnected output\n", ofilter->name.c_str());
    switch (avfilter_pad_get_type(out->filter_ctx->output_pads, out->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO: return configure_output_video_filter(ctx, fg, ofilter, out);
    case AVMEDIA_TYPE_AUDIO: return configure_output_audio_filter(ctx, fg, ofilter, out);
    default: return AVERROR_BUG;
    }
}

} // namespace

// Rebuilds the graph from scratch: parses the description, builds input and output chains in list
// order, configures, reads back the sink parameters, then replays queued frames and EOFs. Any
// failure frees the graph again and returns the error.
int configure_filtergraph(TranscodeContext *ctx, FilterGraph *fg)
{
    cleanup_filtergraph(fg);
    if (!(fg->graph = avfilter_graph_alloc()))
        return AVERROR(ENOMEM);
    int ret;
    const bool simple = filtergraph_is_simple(fg);
    std::string desc = fg->graph_desc;
    if (simple) {
        OutputStream *ost = ctx->output_streams[fg->outputs[0]->ost_index];
        fg->graph->nb_threads = ctx->opts->filter_nbthreads;
        // The graph frees scale_sws_opts itself, so it gets an av_strdup copy rather than the
        // temporary string.
        fg->graph->scale_sws_opts = av_strdup(join_options(ost->sws_dict).c_str());
        av_opt_set(fg->graph, "aresample_swr_opts", join_options(ost->swr_opts).c_str(), 0);
        if (const AVDictionaryEntry *e = av_dict_get(ost->encoder_opts, "threads", nullptr, 0))
            av_opt_set(fg->graph, "threads", e->value, 0);
        // A simple graph's description is ost->avfilter; graph_desc stays empty to keep the graph
        // marked simple.
        desc = ost->avfilter;
    } else {
        fg->graph->nb_threads = ctx->opts->filter_complex_nbthreads;
    }

    AVFilterInOut *inputs = nullptr, *outputs = nullptr, *cur;
    size_t i;
    if ((ret = avfilter_graph_parse2(fg->graph, desc.c_str(), &inputs, &outputs)) < 0)
        goto fail;
    // Example: the description "split" has one input and two outputs and is reported as "1" input
    // and ">1" outputs.
    if (simple && (!inputs || inputs->next || !outputs || outputs->next)) {
        const char *num_inputs = !inputs ? "0" : inputs->next ? ">1" : "1";
        const char *num_outputs = !outputs ? "0" : outputs->next ? ">1" : "1";
        av_log(nullptr, AV_LOG_ERROR,
               "Simple filtergraph '%s' was expected to have exactly 1 input and 1 output. However, it had %s "
               "input(s) and %s output(s). Please adjust, or use a complex filtergraph (-filter_complex) instead.\n",
               desc.c_str(), num_inputs, num_outputs);
        ret = AVERROR(EINVAL);
        goto fail;
    }
    for (cur = inputs, i = 0; cur; cur = cur->next, i++) {
        if (i >= fg->inputs.size()) {
            ret = AVERROR_BUG;
            goto fail;
        }
        if ((ret = configure_input_filter(ctx, fg, fg->inputs[i], cur)) < 0)
            goto fail;
    }
    avfilter_inout_free(&inputs);
    // A failed output leaves its sink unlinked: the graph configuration
    // below reports it.
    for (cur = outputs, i = 0; cur && i < fg->outputs.size(); cur = cur->next, i++)
        configure_output_filter(ctx, fg, fg->outputs[i], cur);
    avfilter_inout_free(&outputs);

    if ((ret = attach_filter_hw_device(ctx, fg->graph)) < 0 || (ret = avfilter_graph_config(fg->graph, nullptr)) < 0)
        goto fail;
    fg->reconfiguration = 1;
    // The sinks now hold the negotiated values; later rebuilds use them as exact constraints in
    // the output chains.
    for (OutputFilter *ofilter : fg->outputs) {
        AVFilterContext *sink = ofilter->filter;
        ofilter->format = av_buffersink_get_format(sink);
        ofilter->width = av_buffersink_get_w(sink);
        ofilter->height = av_buffersink_get_h(sink);
        ofilter->sample_rate = av_buffersink_get_sample_rate(sink);
        av_channel_layout_uninit(&ofilter->ch_layout);
        av_buffersink_get_ch_layout(sink, &ofilter->ch_layout);
    }
    for (OutputFilter *ofilter : fg->outputs) {
        OutputStream *ost = ctx->output_streams[ofilter->ost_index];
        if (!ost->enc) {
            av_log(nullptr, AV_LOG_ERROR, "Encoder (codec %s) not found for output stream #%d:%d\n",
                   avcodec_get_name(ost->st->codecpar->codec_id), ost->file_index, ost->index);
            ret = AVERROR(EINVAL);
            goto fail;
        }
        // Audio encoders that need fixed-size frames get them from the sink, e.g. an encoder
        // frame_size of 1024 makes every pulled frame 1024 samples.
        if (ost->enc->type == AVMEDIA_TYPE_AUDIO && !(ost->enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
            ost->enc_ctx->frame_size > 0)
            av_buffersink_set_frame_size(ost->filter->filter, ost->enc_ctx->frame_size);
    }
    // Frames queued while the formats were unknown.
    for (InputFilter *ifilter : fg->inputs) {
        AVFrame *tmp;
        // Each queued frame goes to the new source and is then freed; on the first failure the
        // rest stay queued.
        while (av_fifo_read(ifilter->frame_queue, &tmp, 1) >= 0) {
            ret = av_buffersrc_add_frame(ifilter->filter, tmp);
            av_frame_free(&tmp);
            if (ret < 0)
                goto fail;
        }
    }
    for (InputFilter *ifilter : fg->inputs) {
        // An input that ended before this rebuild sends EOF again, since the new source has not
        // seen it.
        if (ifilter->eof) {
            ret = av_buffersrc_add_frame(ifilter->filter, nullptr);
            if (ret < 0)
                goto fail;
        }
    }
    if ((ret = sub2video_drain_queued(ctx, fg)) < 0)
        goto fail;
    return 0;
fail:
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    cleanup_filtergraph(fg);
    return ret;
}

// Frees the graph, every queued frame, each filter's references and the filter objects, then fg
// itself; any table slot that still points at fg must be dropped by the caller.
void free_filtergraph(FilterGraph *fg)
{
    avfilter_graph_free(&fg->graph);
    for (InputFilter *i : fg->inputs) {
        if (i->frame_queue) {
            AVFrame *frame;
            while (av_fifo_read(i->frame_queue, &frame, 1) >= 0)
                av_frame_free(&frame);
            av_fifo_freep2(&i->frame_queue);
        }
        av_buffer_unref(&i->hw_frames_ctx);
        av_channel_layout_uninit(&i->ch_layout);
        delete i;
    }
    for (OutputFilter *o : fg->outputs) {
        avfilter_inout_free(&o->out_tmp);
        av_channel_layout_uninit(&o->ch_layout);
        for (AVChannelLayout &l : o->ch_layouts)
            av_channel_layout_uninit(&l);
        delete o;
    }
    delete fg;
}

} // namespace lumaret_transcode
