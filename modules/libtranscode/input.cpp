// Opening input files and creating their stream records.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include <cmath>
#include <cstring>

namespace lumaret_transcode {

namespace {

// A stalled open or read returns as soon as the run is asked to stop.
int decode_interrupt_cb(void *opaque)
{
    auto *ctx = static_cast<TranscodeContext *>(opaque);
    return ctx->received_sigterm.load(std::memory_order_relaxed) != 0;
}

// Walks the list from its end so the entry given last wins. A null spec matches every entry;
// otherwise only an entry whose specifier compares equal to spec matches. Returns nullptr when
// nothing matches.
const char *last_str(const ScopedList &l, const char *spec = nullptr)
{
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if (!spec || it->specifier == spec)
            return it->str.c_str();
    return nullptr;
}

// A per-stream codec name replaces the stream's codec id with the named decoder's id, so later
// lookups by id agree with it. find_codec_by_name stops the run on an unknown name or a wrong
// media type, so codec is never null below. Without a name, the library's default decoder for the
// id is returned, which may be null. open_input calls this only for the codec id rewrite.
const AVCodec *select_decoder(TranscodeContext *ctx, FileOptions *o, AVFormatContext *s, AVStream *st)
{
    const ScopedValue *v = match_per_stream(ctx, o->codec_names, s, st);
    if (v) {
        const AVCodec *codec = find_codec_by_name(ctx, v->str.c_str(), st->codecpar->codec_type, 0);
        st->codecpar->codec_id = codec->id;
        return codec;
    }
    return avcodec_find_decoder(st->codecpar->codec_id);
}

// A "-discard" value, read as the codec option "skip_frame" would be. The
// library logs a refused value against the object it evaluates for, and its
// logging reads that object as a whole codec context: it gets a real one.
int parse_discard(TranscodeContext *ctx, const char *value)
{
    // A throwaway codec context that av_opt_eval_int evaluates the value against, so named levels
    // of "skip_frame" resolve like numbers.
    AVCodecContext *probe = avcodec_alloc_context3(nullptr);
    if (!probe)
        fatal_quiet(ctx);
    int level = AVDISCARD_NONE;
    const AVOption *opt = av_opt_find(probe, "skip_frame", nullptr, 0, 0);
    // A missing option is treated like a refused value.
    int ret = opt ? av_opt_eval_int(probe, opt, value, &level) : AVERROR_OPTION_NOT_FOUND;
    // Freed before the result is checked, so the fatal path below leaks nothing.
    avcodec_free_context(&probe);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error parsing discard %s.\n", value);
        fatal_quiet(ctx);
    }
    return level;
}

// Appends one InputStream per stream of ic to the run's global table, in stream order. open_input
// relies on these entries being contiguous and last when it computes the file's ist_index.
void create_input_streams(TranscodeContext *ctx, FileOptions *o, AVFormatContext *ic)
{
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        AVStream *st = ic->streams[i];
        AVCodecParameters *par = st->codecpar;
        grow_table(ctx, &ctx->input_streams, &ctx->nb_input_streams);
        InputStream *ist = new InputStream();
        ctx->input_streams[ctx->nb_input_streams - 1] = ist;
        ist->st = st;
        // Assumes the owning InputFile is the last one appended, so this must run inside
        // open_input after its grow_table.
        ist->file_index = ctx->nb_input_files - 1;
        // Every stream starts fully discarded, both in the engine record and at the demuxer, and
        // nothing in this function re-enables it.
        ist->discard = 1;
        st->discard = AVDISCARD_ALL;
        ist->nb_samples = 0;
        // An empty range: the first real timestamp compared against these replaces both.
        ist->min_pts = INT64_MAX;
        ist->max_pts = INT64_MIN;

        if (const ScopedValue *v = match_per_stream(ctx, o->ts_scale, ic, st))
            ist->ts_scale = v->d;
        if (const ScopedValue *v = match_per_stream(ctx, o->autorotate, ic, st))
            ist->autorotate = v->i;
        if (const ScopedValue *v = match_per_stream(ctx, o->codec_tags, ic, st))
            st->codecpar->codec_tag = parse_codec_tag(v->str);
        // Decoder options are filtered by the codec id read after select_decoder, which may have
        // rewritten that id.
        ist->dec = select_decoder(ctx, o, ic, st);
        ist->decoder_opts = codec_options_for_stream(ctx, o->g->codec_opts, ist->st->codecpar->codec_id, ic, st, ist->dec);

        if (const ScopedValue *v = match_per_stream(ctx, o->reinit_filters, ic, st))
            ist->reinit_filters = v->i;
        // A disabled media type discards the whole stream. A per-stream "-discard" below then
        // replaces that level, even with a weaker one.
        ist->user_set_discard = AVDISCARD_NONE;
        if ((o->video_disable && par->codec_type == AVMEDIA_TYPE_VIDEO) ||
            (o->audio_disable && par->codec_type == AVMEDIA_TYPE_AUDIO) ||
            (o->subtitle_disable && par->codec_type == AVMEDIA_TYPE_SUBTITLE) ||
            (o->data_disable && par->codec_type == AVMEDIA_TYPE_DATA))
            ist->user_set_discard = AVDISCARD_ALL;
        if (const ScopedValue *v = match_per_stream(ctx, o->discard, ic, st))
            ist->user_set_discard = parse_discard(ctx, v->str.c_str());
        // ist->dec may be null here; the context is still allocated and filled from the stream
        // parameters.
        ist->dec_ctx = avcodec_alloc_context3(ist->dec);
        if (!ist->dec_ctx) {
            av_log(nullptr, AV_LOG_ERROR, "Error allocating the decoder context.\n");
            fatal_quiet(ctx);
        }
        if (avcodec_parameters_to_context(ist->dec_ctx, par) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error initializing the decoder context.\n");
            fatal_quiet(ctx);
        }
        if (o->bitexact)
            ist->dec_ctx->flags |= AV_CODEC_FLAG_BITEXACT;

        switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // Falls back to the default decoder for the codec id when select_decoder returned
            // none.
            if (!ist->dec)
                ist->dec = avcodec_find_decoder(par->codec_id);
            ist->dec_ctx->framerate = st->avg_frame_rate;
            // A user rate goes to ist->framerate, while the decoder context keeps the container's
            // average rate.
            if (const ScopedValue *v = match_per_stream(ctx, o->frame_rates, ic, st)) {
                if (av_parse_video_rate(&ist->framerate, v->str.c_str()) < 0) {
                    av_log(nullptr, AV_LOG_ERROR, "Error parsing framerate %s.\n", v->str.c_str());
                    fatal_quiet(ctx);
                }
            }
            if (const ScopedValue *v = match_per_stream(ctx, o->top_field_first, ic, st))
                ist->top_field_first = v->i;
            {
                const ScopedValue *hwaccel = match_per_stream(ctx, o->hwaccels, ic, st);
                const ScopedValue *device = match_per_stream(ctx, o->hwaccel_devices, ic, st);
                const ScopedValue *format = match_per_stream(ctx, o->hwaccel_output_formats, ic, st);
                // Unset hardware options are passed as nullptr.
                parse_stream_hwaccel(ctx, ist, hwaccel ? hwaccel->str.c_str() : nullptr,
                                     device ? device->str.c_str() : nullptr, format ? format->str.c_str() : nullptr);
            }
            break;
        case AVMEDIA_TYPE_AUDIO:
            // Set before guess_input_channel_layout, which reads guess_layout_max.
            if (const ScopedValue *v = match_per_stream(ctx, o->guess_layout_max, ic, st))
                ist->guess_layout_max = v->i;
            guess_input_channel_layout(ist);
            break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_SUBTITLE:
            if (!ist->dec)
                ist->dec = avcodec_find_decoder(par->codec_id);
            if (const ScopedValue *v = match_per_stream(ctx, o->fix_sub_duration, ic, st))
                ist->fix_sub_duration = v->i;
            if (const ScopedValue *v = match_per_stream(ctx, o->canvas_sizes, ic, st)) {
                // A canvas size such as "1280x720" is written into the decoder context's width and
                // height.
                if (av_parse_video_size(&ist->dec_ctx->width, &ist->dec_ctx->height, v->str.c_str()) < 0)
                    fatal(ctx, "Invalid canvas size: %s.\n", v->str.c_str());
            }
            break;
        default:
            break;
        }
        // Copies the decoder context back into the stream parameters. This makes a guessed channel
        // layout or a canvas size visible to av_dump_format, which open_input calls afterwards.
        if (avcodec_parameters_from_context(par, ist->dec_ctx) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error initializing the decoder context.\n");
            fatal_quiet(ctx);
        }
    }
}

// Applies "-ss" or "-sseof" to a freshly opened input; returns the start
// time the file's timestamps are measured from (microseconds).
int64_t seek_to_input_start(TranscodeContext *ctx, FileOptions *o, AVFormatContext *ic, const char *filename)
{
    // When both are given, -ss wins and -sseof is dropped.
    if (o->start_time != AV_NOPTS_VALUE && o->start_time_eof != AV_NOPTS_VALUE) {
        av_log(nullptr, AV_LOG_WARNING, "Cannot use -ss and -sseof both, using -ss for %s\n", filename);
        o->start_time_eof = AV_NOPTS_VALUE;
    }
    if (o->start_time_eof != AV_NOPTS_VALUE) {
        if (o->start_time_eof >= 0) {
            av_log(nullptr, AV_LOG_ERROR, "-sseof value must be negative; aborting\n");
            fatal_quiet(ctx);
        }
        // Example: a 60 s file with -sseof -10 s gives a start of 50 s; -sseof -90 s gives -30 s,
        // which is ignored. With an unknown duration, start_time stays unset and no seek happens.
        if (ic->duration > 0) {
            o->start_time = o->start_time_eof + ic->duration;
            if (o->start_time < 0) {
                av_log(nullptr, AV_LOG_WARNING, "-sseof value seeks to before start of file %s; ignored\n", filename);
                o->start_time = AV_NOPTS_VALUE;
            }
        } else {
            av_log(nullptr, AV_LOG_WARNING, "Cannot use -sseof, duration of %s not known\n", filename);
        }
    }
    // Unless seek_timestamp is set, the file's own start is added. For example, -ss 5 s on a file
    // starting at 1.4 s targets 6.4 s.
    int64_t timestamp = (o->start_time == AV_NOPTS_VALUE) ? 0 : o->start_time;
    if (!o->seek_timestamp && ic->start_time != AV_NOPTS_VALUE)
        timestamp += ic->start_time;
    if (o->start_time != AV_NOPTS_VALUE) {
        int64_t seek_timestamp = timestamp;
        // For formats that do not seek by pts, a stream with video_delay moves the target earlier
        // by 3*AV_TIME_BASE/23, which is 130434 microseconds.
        if (!(ic->iformat->flags & AVFMT_SEEK_TO_PTS)) {
            int dts_heuristic = 0;
            for (unsigned i = 0; i < ic->nb_streams; i++) {
                const AVCodecParameters *par = ic->streams[i]->codecpar;
                if (par->video_delay) {
                    dts_heuristic = 1;
                    break;
                }
            }
            if (dts_heuristic)
                seek_timestamp -= 3 * AV_TIME_BASE / 23;
        }
        // Stream -1 means the target is in AV_TIME_BASE units. With max_ts equal to the target,
        // the seek lands at or before it. A failed seek only warns.
        int ret = avformat_seek_file(ic, -1, INT64_MIN, seek_timestamp, seek_timestamp, 0);
        if (ret < 0)
            av_log(nullptr, AV_LOG_WARNING, "%s: could not seek to position %0.3f\n", filename,
                   (double)timestamp / AV_TIME_BASE);
    }
    // The returned value leaves out the heuristic shift above. It is 0 plus the file start when no
    // -ss applies.
    return timestamp;
}

} // namespace

void guess_input_channel_layout(InputStream *ist)
{
    AVCodecContext *dec = ist->dec_ctx;
    // Only layouts with unspecified order are touched. A stream with more channels than
    // guess_layout_max keeps its unspecified layout.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        if (dec->ch_layout.nb_channels > ist->guess_layout_max)
            return;
        // The count is saved before uninit clears it. For example, 2 channels become the library's
        // default layout for 2. A count with no default layout returns silently.
        int n = dec->ch_layout.nb_channels;
        av_channel_layout_uninit(&dec->ch_layout);
        av_channel_layout_default(&dec->ch_layout, n);
        if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            return;
        char layout_name[256];
        av_channel_layout_describe(&dec->ch_layout, layout_name, sizeof(layout_name));
        av_log(nullptr, AV_LOG_WARNING, "Guessed Channel Layout for Input Stream #%d.%d : %s\n", ist->file_index,
               ist->st->index, layout_name);
    }
}

const AVCodec *find_codec_by_name(TranscodeContext *ctx, const char *name, AVMediaType type, int encoder)
{
    const char *codec_string = encoder ? "encoder" : "decoder";
    // Tries the exact codec name first, then a codec descriptor name mapped to the first codec for
    // that id. Unknown names and wrong types end the run, so the result is never null.
    const AVCodec *codec = encoder ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
    if (!codec) {
        const AVCodecDescriptor *desc = avcodec_descriptor_get_by_name(name);
        if (desc) {
            codec = encoder ? avcodec_find_encoder(desc->id) : avcodec_find_decoder(desc->id);
            if (codec)
                av_log(nullptr, AV_LOG_VERBOSE, "Matched %s '%s' for codec '%s'.\n", codec_string, codec->name,
                       desc->name);
        }
    }
    if (!codec)
        fatal(ctx, "Unknown %s '%s'\n", codec_string, name);
    if (codec->type != type)
        fatal(ctx, "Invalid %s type '%s'\n", codec_string, name);
    return codec;
}

double display_rotation(AVStream *st)
{
    uint8_t *displaymatrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    double theta = 0;
    if (displaymatrix)
        theta = -av_display_rotation_get((int32_t *)displaymatrix);
    // Wraps into [0, 360) with a 0.9 degree tolerance below 360. For example, -90 gives 270, but
    // 359.5 gives -0.5.
    theta -= 360 * floor(theta / 360 + 0.9 / 360);
    // Warns when the angle is more than 2 degrees from a multiple of 90.
    if (fabs(theta - 90 * round(theta / 90)) > 2)
        av_log(nullptr, AV_LOG_WARNING,
               "Odd rotation angle.\nIf you want to help, upload a sample of this file to "
               "https://streams.videolan.org/upload/ and contact the ffmpeg-devel mailing list. "
               "(ffmpeg-devel@ffmpeg.org)");
    return theta;
}

int open_input(TranscodeContext *ctx, FileOptions *o, const char *filename)
{
    RunOptions *ro = ctx->opts;
    const AVInputFormat *file_iformat = nullptr;
    AVDictionary **format_opts = &o->g->format_opts;

    if (o->stop_time != INT64_MAX && o->recording_time != INT64_MAX) {
        o->stop_time = INT64_MAX;
        av_log(nullptr, AV_LOG_WARNING, "-t and -to cannot be used together; using -t.\n");
    }
    // -to becomes a duration from -ss. For example, -ss 10 -to 25 gives 15. A -to at or before -ss
    // stops the run.
    if (o->stop_time != INT64_MAX && o->recording_time == INT64_MAX) {
        int64_t start_time = o->start_time == AV_NOPTS_VALUE ? 0 : o->start_time;
        if (o->stop_time <= start_time) {
            av_log(nullptr, AV_LOG_ERROR, "-to value smaller than -ss; aborting.\n");
            fatal_quiet(ctx);
        }
        o->recording_time = o->stop_time - start_time;
    }
    if (!o->format.empty()) {
        if (!(file_iformat = av_find_input_format(o->format.c_str())))
            fatal(ctx, "Unknown input format: '%s'\n", o->format.c_str());
    }
    // "-" reads standard input, and reading standard input turns off stdin interaction.
    if (!strcmp(filename, "-"))
        filename = "pipe:";
    if (!strncmp(filename, "pipe:", 5) || !strcmp(filename, "/dev/stdin"))
        ro->stdin_interaction = 0;

    // The format context is owned by an input file record from the start so
    // that the clean-up finds it whatever fails next.
    grow_table(ctx, &ctx->input_files, &ctx->nb_input_files);
    InputFile *f = new InputFile();
    ctx->input_files[ctx->nb_input_files - 1] = f;

    AVFormatContext *ic = avformat_alloc_context();
    if (!ic) {
        log_open_error(filename, AVERROR(ENOMEM));
        fatal_quiet(ctx);
    }
    f->ctx = ic;
    char buf[64];
    // The last given value of each option is used. Channels and framerate are only set when a
    // forced format's private class has such an option.
    if (!o->audio_sample_rate.empty()) {
        snprintf(buf, sizeof(buf), "%d", o->audio_sample_rate.back().i);
        av_dict_set(format_opts, "sample_rate", buf, 0);
    }
    if (!o->audio_channels.empty() && file_iformat && file_iformat->priv_class &&
        av_opt_find((void *)&file_iformat->priv_class, "channels", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
        snprintf(buf, sizeof(buf), "%d", o->audio_channels.back().i);
        av_dict_set(format_opts, "channels", buf, 0);
    }
    if (!o->frame_rates.empty() && file_iformat && file_iformat->priv_class &&
        av_opt_find((void *)&file_iformat->priv_class, "framerate", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
        av_dict_set(format_opts, "framerate", o->frame_rates.back().str.c_str(), 0);
    if (!o->frame_sizes.empty())
        av_dict_set(format_opts, "video_size", o->frame_sizes.back().str.c_str(), 0);
    if (!o->frame_pix_fmts.empty())
        av_dict_set(format_opts, "pixel_format", o->frame_pix_fmts.back().str.c_str(), 0);

    // Only the exact specifiers "v", "a", "s" and "d" force a format-wide decoder; per-stream
    // names go through select_decoder.
    const char *video_codec_name = last_str(o->codec_names, "v");
    const char *audio_codec_name = last_str(o->codec_names, "a");
    const char *subtitle_codec_name = last_str(o->codec_names, "s");
    const char *data_codec_name = last_str(o->codec_names, "d");
    if (video_codec_name)
        ic->video_codec = find_codec_by_name(ctx, video_codec_name, AVMEDIA_TYPE_VIDEO, 0);
    if (audio_codec_name)
        ic->audio_codec = find_codec_by_name(ctx, audio_codec_name, AVMEDIA_TYPE_AUDIO, 0);
    if (subtitle_codec_name)
        ic->subtitle_codec = find_codec_by_name(ctx, subtitle_codec_name, AVMEDIA_TYPE_SUBTITLE, 0);
    if (data_codec_name)
        ic->data_codec = find_codec_by_name(ctx, data_codec_name, AVMEDIA_TYPE_DATA, 0);
    ic->video_codec_id = ic->video_codec ? ic->video_codec->id : AV_CODEC_ID_NONE;
    ic->audio_codec_id = ic->audio_codec ? ic->audio_codec->id : AV_CODEC_ID_NONE;
    ic->subtitle_codec_id = ic->subtitle_codec ? ic->subtitle_codec->id : AV_CODEC_ID_NONE;
    ic->data_codec_id = ic->data_codec ? ic->data_codec->id : AV_CODEC_ID_NONE;

    ic->flags |= AVFMT_FLAG_NONBLOCK;
    if (o->bitexact)
        ic->flags |= AVFMT_FLAG_BITEXACT;
    ic->interrupt_callback.callback = decode_interrupt_cb;
    ic->interrupt_callback.opaque = ctx;

    int scan_all_pmts_set = 0;
    // scan_all_pmts defaults to 1 only when the user did not set it. It is removed again after
    // opening so the leftover check below does not reject it.
    if (!av_dict_get(*format_opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE)) {
        av_dict_set(format_opts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
        scan_all_pmts_set = 1;
    }
    // avformat_open_input frees the supplied context on failure, so the record must not hold it
    // meanwhile.
    f->ctx = nullptr; // freed by a failed open
    int err = avformat_open_input(&ic, filename, file_iformat, format_opts);
    if (err < 0) {
        log_open_error(filename, err);
        if (err == AVERROR_PROTOCOL_NOT_FOUND)
            av_log(nullptr, AV_LOG_ERROR, "Did you mean file:%s?\n", filename);
        fatal_quiet(ctx);
    }
    f->ctx = ic;
    if (scan_all_pmts_set)
        av_dict_set(format_opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
    {
        const AVDictionaryEntry *t = nullptr;
        // Keys also present among the codec options are dropped here, as those are checked against
        // decoders at the end. Any key still left was accepted by nothing and stops the run.
        while ((t = av_dict_get(o->g->codec_opts, "", t, AV_DICT_IGNORE_SUFFIX)))
            av_dict_set(format_opts, t->key, nullptr, AV_DICT_MATCH_CASE);
        if ((t = av_dict_get(*format_opts, "", nullptr, AV_DICT_IGNORE_SUFFIX)))
            fatal(ctx, "Option %s not found.\n", t->key);
    }
    // Rewrites codec ids from per-stream names before probing, so stream info uses the forced
    // decoders.
    for (unsigned i = 0; i < ic->nb_streams; i++)
        select_decoder(ctx, o, ic, ic->streams[i]);

    if (ro->find_stream_info) {
        unsigned orig_nb_streams = ic->nb_streams;
        // Options only cover the streams present before probing; streams that probing adds get
        // none. The dictionaries are freed whether probing succeeds or fails.
        std::vector<AVDictionary *> opts(orig_nb_streams, nullptr);
        for (unsigned i = 0; i < orig_nb_streams; i++)
            opts[i] = codec_options_for_stream(ctx, o->g->codec_opts, ic->streams[i]->codecpar->codec_id, ic,
                                               ic->streams[i], nullptr);
        int ret = avformat_find_stream_info(ic, orig_nb_streams ? opts.data() : nullptr);
        for (AVDictionary *&d : opts)
            av_dict_free(&d);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_FATAL, "%s: could not find codec parameters\n", filename);
            // A probing failure is fatal only when the file has no streams at all.
            if (ic->nb_streams == 0)
                fatal_quiet(ctx);
        }
    }

    // Must follow probing, as it reads the duration and each stream's video_delay.
    int64_t timestamp = seek_to_input_start(ctx, o, ic, filename);

    create_input_streams(ctx, o, ic);
    av_dump_format(ic, ctx->nb_input_files - 1, filename, 0);

    // create_input_streams appended exactly nb_streams entries, so this file's streams start here.
    f->ist_index = ctx->nb_input_streams - ic->nb_streams;
    f->start_time = o->start_time;
    f->recording_time = o->recording_time;
    f->input_ts_offset = o->input_ts_offset;
    // With copy_ts, only start_at_zero subtracts the file start. Otherwise the seek timestamp is
    // subtracted. For example, a target of 6.4 s gives input_ts_offset minus 6.4 s.
    f->ts_offset = o->input_ts_offset - (ro->copy_ts ? (ro->start_at_zero && ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0) : timestamp);
    f->nb_streams = ic->nb_streams;
    f->rate_emu = o->rate_emu;
    f->accurate_seek = o->accurate_seek;
    f->loop = o->loop;
    f->pkt = av_packet_alloc();
    if (!f->pkt)
        fatal_quiet(ctx);

    dump_attachments(ctx, o, ic, ctx->nb_input_files - 1);
    std::vector<AVDictionary *> used;
    // Each stream's decoder options are collected so that codec options no decoder took can be
    // reported.
    for (int i = 0; i < f->nb_streams; i++)
        used.push_back(ctx->input_streams[f->ist_index + i]->decoder_opts);
    check_unused_codec_options(ctx, o->g, used, false, ctx->nb_input_files - 1, filename);
    ro->input_stream_potentially_available = 1;
    return 0;
}

} // namespace lumaret_transcode
