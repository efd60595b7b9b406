// Opening output files and creating their output streams.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/fifo.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// Chooses how the stream is produced, from the per-stream codec name. With no name, the codec is
// guessed from the output format and the file name, and a missing encoder for that guess is an
// error. The name "copy" turns on stream copy. Any other name is looked up as an encoder of this
// media type, and its id is written into the stream parameters. Streams that are not video, audio
// or subtitle are always copied, so encoding_needed is just the opposite of stream_copy.
int select_encoder(TranscodeContext *ctx, FileOptions *o, AVFormatContext *s, OutputStream *ost)
{
    enum AVMediaType type = ost->st->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE) {
        const ScopedValue *v = match_per_stream(ctx, o->codec_names, s, ost->st);
        if (!v) {
            ost->st->codecpar->codec_id = av_guess_codec(s->oformat, nullptr, s->url, nullptr, type);
            ost->enc = avcodec_find_encoder(ost->st->codecpar->codec_id);
            if (!ost->enc) {
                av_log(nullptr, AV_LOG_FATAL,
                       "Automatic encoder selection failed for output stream #%d:%d. Default encoder for format %s "
                       "(codec %s) is probably disabled. Please choose an encoder manually.\n",
                       ost->file_index, ost->index, s->oformat->name, avcodec_get_name(ost->st->codecpar->codec_id));
                return AVERROR_ENCODER_NOT_FOUND;
            }
        } else if (v->str == "copy") {
            ost->stream_copy = 1;
        } else {
            ost->enc = find_codec_by_name(ctx, v->str.c_str(), type, 1);
            ost->st->codecpar->codec_id = ost->enc->id;
        }
        ost->encoding_needed = !ost->stream_copy;
    } else {
        ost->stream_copy = 1;
        ost->encoding_needed = 0;
    }
    return 0;
}

// Reads a whole text file through the libraries' I/O; empty on failure.
bool read_text_file(const char *filename, std::string &text)
{
    AVIOContext *pb = nullptr;
    // The text is cleared only after a successful open, so an open failure leaves the caller's
    // string as it was.
    int ret = avio_open(&pb, filename, AVIO_FLAG_READ);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error opening file %s.\n", filename);
        return false;
    }
    text.clear();
    unsigned char buf[1024];
    // Reads in 1024-byte chunks until avio_read returns zero or a negative code. A read error
    // other than end of file makes the result false, but any text read before it stays in the
    // string.
    while ((ret = avio_read(pb, buf, sizeof(buf))) > 0)
        text.append((const char *)buf, ret);
    avio_closep(&pb);
    return ret == AVERROR_EOF || ret == 0;
}

// Gives the filtergraph description for an encoded stream. A script file's contents win, then the
// inline -filter text, and otherwise a pass-through graph: "null" for video and "anull" for
// anything else. Setting both a script and inline text is fatal.
std::string filter_text_for(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, OutputStream *ost)
{
    (void)ctx;
    if (!ost->filters_script.empty() && !ost->filters.empty()) {
        av_log(nullptr, AV_LOG_ERROR, "Both -filter and -filter_script set for output stream #%d:%d.\n",
               ctx->nb_output_files, ost->st->index);
        fatal_quiet(ctx);
    }
    (void)o;
    (void)oc;
    if (!ost->filters_script.empty()) {
        std::string text;
        if (!read_text_file(ost->filters_script.c_str(), text))
            fatal_quiet(ctx);
        return text;
    }
    if (!ost->filters.empty())
        return ost->filters;
    return ost->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "null" : "anull";
}

OutputStream *create_output_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, AVMediaType type,
                                   int source_index)
{
    // The new stream is the last one in the muxer, so its position is nb_streams - 1. The per-file
    // -streamid map is indexed by that position, and positions past the end of the map keep the
    // default id.
    AVStream *st = avformat_new_stream(oc, nullptr);
    if (!st)
        fatal(ctx, "Could not alloc stream.\n");
    int idx = oc->nb_streams - 1;
    if (idx < (int)o->streamid_map.size())
        st->id = o->streamid_map[idx];

    // The stream is added to the run-wide table, and its file index is the newest output file.
    // This means open_output must already have added the OutputFile before any stream is created.
    grow_table(ctx, &ctx->output_streams, &ctx->nb_output_streams);
    OutputStream *ost = new OutputStream();
    ctx->output_streams[ctx->nb_output_streams - 1] = ost;
    ost->file_index = ctx->nb_output_files - 1;
    ost->index = idx;
    ost->st = st;
    ost->forced_kf_ref_pts = AV_NOPTS_VALUE;
    st->codecpar->codec_type = type;
    // The muxing queue holds AVPacket pointers. It starts with room for 8 and grows on demand,
    // while max_muxing_queue_size, set below, bounds it separately.
    ost->muxing_queue = av_fifo_alloc2(8, sizeof(AVPacket *), AV_FIFO_FLAG_AUTO_GROW);
    ost->pkt = av_packet_alloc();
    if (!ost->muxing_queue || !ost->pkt)
        fatal_quiet(ctx);

    // Encoder selection must come before the codec context is allocated. That call gets ost->enc,
    // which is null for stream copy, so copied streams get a generic context.
    if (select_encoder(ctx, o, oc, ost) < 0)
        fatal(ctx, "Error selecting an encoder for stream %d:%d\n", ost->file_index, ost->index);

    ost->enc_ctx = avcodec_alloc_context3(ost->enc);
    if (!ost->enc_ctx) {
        av_log(nullptr, AV_LOG_ERROR, "Error allocating the encoding context.\n");
        fatal_quiet(ctx);
    }
    ost->enc_ctx->codec_type = type;
    ost->ref_par = avcodec_parameters_alloc();
    if (!ost->ref_par) {
        av_log(nullptr, AV_LOG_ERROR, "Error allocating the encoding parameters.\n");
        fatal_quiet(ctx);
    }
    // Codec options are filtered for this stream's encoder. A preset is applied only when there is
    // an encoder to apply it to.
    if (ost->enc) {
        ost->encoder_opts = codec_options_for_stream(ctx, o->g->codec_opts, ost->enc->id, oc, st, ost->enc);
        if (const ScopedValue *preset = match_per_stream(ctx, o->presets, oc, st))
            apply_encoder_preset(ctx, ost, preset->str.c_str());
    } else {
        ost->encoder_opts = codec_options_for_stream(ctx, o->g->codec_opts, AV_CODEC_ID_NONE, oc, st, nullptr);
    }
    if (o->bitexact)
        ost->enc_ctx->flags |= AV_CODEC_FLAG_BITEXACT;

    if (const ScopedValue *v = match_per_stream(ctx, o->time_bases, oc, st)) {
        AVRational q;
        // The ratio is parsed with a maximum of INT32_MAX for each side, and both sides must be
        // positive. For example "1/90000" is accepted, while "0/1" is fatal.
        if (av_parse_ratio(&q, v->str.c_str(), INT32_MAX, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
            fatal(ctx, "Invalid time base: %s\n", v->str.c_str());
        st->time_base = q;
    }
    if (const ScopedValue *v = match_per_stream(ctx, o->enc_time_bases, oc, st)) {
        AVRational q;
        // Unlike the stream time base, only the denominator is checked here, so a numerator of
        // zero or below passes through to enc_timebase.
        if (av_parse_ratio(&q, v->str.c_str(), INT32_MAX, 0, nullptr) < 0 || q.den <= 0)
            fatal(ctx, "Invalid time base: %s\n", v->str.c_str());
        ost->enc_timebase = q;
    }
    // INT64_MAX means no frame limit unless a matching -frames value is given.
    ost->max_frames = INT64_MAX;
    if (const ScopedValue *v = match_per_stream(ctx, o->max_frames, oc, st))
        ost->max_frames = v->i64;
    // The warning is printed at most once per run, and only for a non-video stream. It is
    // triggered by the first -frames entry that has no stream specifier, which then applies to
    // every stream type.
    for (const ScopedValue &v : o->max_frames) {
        if (v.specifier.empty() && type != AVMEDIA_TYPE_VIDEO && !ctx->opts->warned_frames_unspecific) {
            av_log(nullptr, AV_LOG_WARNING, "Applying unspecific -frames to non video streams, maybe you meant -vframes ?\n");
            ctx->opts->warned_frames_unspecific = 1;
            break;
        }
    }
    // -1 is kept when no matching -copypriorss option is given.
    ost->copy_prior_start = -1;
    if (const ScopedValue *v = match_per_stream(ctx, o->copy_prior_start, oc, st))
        ost->copy_prior_start = v->i;

    if (const ScopedValue *v = match_per_stream(ctx, o->bitstream_filters, oc, st)) {
        const char *bsfs = v->str.c_str();
        // The value is a comma-separated list of filters, each written as name or name=args. For
        // "a,b=x:k=1" this creates filter a with no options, then filter b with args "x:k=1". Here
        // the bare "x" goes to b's first declared option through the shorthand table, and k=1 is a
        // normal key=value pair.
        while (bsfs && *bsfs) {
            // av_get_token moves bsfs to the delimiter it stopped at, which is a comma or the end
            // of the string.
            char *bsf = av_get_token(&bsfs, ",");
            if (!bsf)
                fatal_quiet(ctx);
            std::string spec = bsf;
            av_free(bsf);
            std::string name = spec, args;
            size_t eq = spec.find('=');
            if (eq != std::string::npos) {
                name = spec.substr(0, eq);
                args = spec.substr(eq + 1);
            }
            const AVBitStreamFilter *filter = av_bsf_get_by_name(name.c_str());
            if (!filter)
                fatal(ctx, "Unknown bitstream filter %s\n", name.c_str());
            AVBSFContext *bctx = nullptr;
            if (av_bsf_alloc(filter, &bctx) < 0) {
                av_log(nullptr, AV_LOG_ERROR, "Error allocating a bitstream filter context\n");
                fatal_quiet(ctx);
            }
            // Contexts are pushed in list order, so packets pass through the filters in the order
            // they were written.
            ost->bsf_ctx.push_back(bctx);
            if (!args.empty() && filter->priv_class) {
                const AVOption *opt = av_opt_next(bctx->priv_data, nullptr);
                const char *shorthand[2] = {opt ? opt->name : nullptr, nullptr};
                if (av_opt_set_from_string(bctx->priv_data, args.c_str(), shorthand, "=", ":") < 0) {
                    av_log(nullptr, AV_LOG_ERROR, "Error parsing options for bitstream filter %s\n", name.c_str());
                    fatal_quiet(ctx);
                }
            }
            // Steps past the comma so the next token starts on the next filter name.
            if (*bsfs)
                bsfs++;
        }
    }
    if (const ScopedValue *v = match_per_stream(ctx, o->codec_tags, oc, st)) {
        uint32_t tag = parse_codec_tag(v->str);
        // The tag is written to both the stream parameters and the encoder context. This makes
        // copied and encoded streams carry the same tag.
        st->codecpar->codec_tag = tag;
        ost->enc_ctx->codec_tag = tag;
    }
    if (const ScopedValue *v = match_per_stream(ctx, o->qscale, oc, st)) {
        // A negative quality leaves rate control untouched. A value of 0 or more turns on
        // fixed-quality mode, and the quality is scaled into lambda units and truncated. For
        // example 2.5 becomes (int)(2.5 * 118) = 295.
        if (v->d >= 0) {
            ost->enc_ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ost->enc_ctx->global_quality = (int)(FF_QP2LAMBDA * v->d);
        }
    }
    if (const ScopedValue *v = match_per_stream(ctx, o->disposition, oc, st))
        ost->disposition = v->str;
    // 128 is the default limit on queued packets when no -max_muxing_queue_size matches.
    ost->max_muxing_queue_size = 128;
    if (const ScopedValue *v = match_per_stream(ctx, o->max_muxing_queue_size, oc, st))
        ost->max_muxing_queue_size = v->i;

    // Formats that keep codec headers in the container need the encoder to emit extradata instead
    // of in-band headers.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        ost->enc_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    av_dict_copy(&ost->sws_dict, o->g->sws_dict, 0);
    av_dict_copy(&ost->swr_opts, o->g->swr_opts, 0);
    // For encoders whose samples are exactly 24 bits, the resampler is told to produce 24
    // significant bits.
    if (ost->enc && av_get_exact_bits_per_sample(ost->enc->id) == 24)
        av_dict_set(&ost->swr_opts, "output_sample_bits", "24", 0);

    ost->source_index = source_index;
    // A negative source_index means the stream has no input stream. Otherwise the input stream is
    // marked as used and its demuxer discard level goes back to the user's setting, so its packets
    // are read.
    if (source_index >= 0) {
        InputStream *ist = ctx->input_streams[source_index];
        ost->sync_ist = ist;
        ist->discard = 0;
        ist->st->discard = (AVDiscard)ist->user_set_discard;
    }
    ost->last_mux_dts = AV_NOPTS_VALUE;
    return ost;
}

void read_filter_options(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, OutputStream *ost, const char *vfaf)
{
    // Both the script and the inline filter are read for every stream, copied or not, so
    // check_streamcopy_filters can refuse them later for copied streams.
    if (const ScopedValue *v = match_per_stream(ctx, o->filter_scripts, oc, ost->st))
        ost->filters_script = v->str;
    if (const ScopedValue *v = match_per_stream(ctx, o->filters, oc, ost->st)) {
        ost->filters = v->str;
        // The count covers every -vf/-af entry in the file options, whatever its specifier, so the
        // message can appear even when the other entries target other streams.
        if (o->filters.size() > 1)
            av_log(nullptr, AV_LOG_ERROR,
                   "Only '-%s %s' read, ignoring remaining -%s options: Use ',' to separate filters\n", vfaf,
                   v->str.c_str(), vfaf);
    }
}

// Fatal when a copied stream has a filter script or inline filter. The message names whichever of
// the two is set and prefers the inline text when both are set.
void check_streamcopy_filters(TranscodeContext *ctx, OutputStream *ost, AVMediaType type)
{
    if (!ost->filters_script.empty() || !ost->filters.empty()) {
        av_log(nullptr, AV_LOG_ERROR,
               "%s '%s' was defined for %s output stream %d:%d but codec copy was selected.\n"
               "Filtering and streamcopy cannot be used together.\n",
               ost->filters.empty() ? "Filtergraph script" : "Filtergraph",
               ost->filters.empty() ? ost->filters_script.c_str() : ost->filters.c_str(),
               av_get_media_type_string(type), ost->file_index, ost->index);
        fatal_quiet(ctx);
    }
}

// Fills exactly 64 entries from a comma-separated list of integers, using atoi on each. If a comma
// is missing before the 64th value, the run stops and the message reports the index of the last
// value read. With "8,16" it stops at coeff 1. Text after the 64th value is ignored.
void parse_matrix(TranscodeContext *ctx, uint16_t *dest, const char *str)
{
    const char *p = str;
    for (int i = 0;; i++) {
        dest[i] = (uint16_t)atoi(p);
        if (i == 63)
            break;
        p = strchr(p, ',');
        if (!p)
            fatal(ctx, "Syntax error in matrix \"%s\" at coeff %d\n", str, i);
        p++;
    }
}

// The matrix belongs to the encoder context before it is parsed, so a
// syntax error leaves nothing behind.
void matrix_into(TranscodeContext *ctx, uint16_t **field, const ScopedValue *v, const char *what)
{
    // Any matrix from an earlier option is released first. The new buffer is zero-filled, so
    // entries are defined before parsing.
    av_freep(field);
    *field = (uint16_t *)av_mallocz(sizeof(uint16_t) * 64);
    if (!*field)
        fatal(ctx, "Could not allocate memory for %s matrix.\n", what);
    parse_matrix(ctx, *field, v->str.c_str());
}

// Parses "start,end,q" groups separated by '/', such as "0,99,2/100,199,-50". A positive q fixes
// the quantizer for that frame range with a quality factor of 1.0. A zero or negative q leaves the
// quantizer at 0 and scales quality by -q/100, so -50 gives 0.5.
void apply_rc_override(TranscodeContext *ctx, AVCodecContext *video_enc, const char *p)
{
    for (int i = 0; p; i++) {
        int start, end, q;
        int e = sscanf(p, "%d,%d,%d", &start, &end, &q);
        if (e != 3)
            fatal(ctx, "error parsing rc_override\n");
        // The array grows by one entry per group. rc_override_count is updated after each entry is
        // filled, so the count always matches the filled entries.
        RcOverride *n = (RcOverride *)av_realloc_array(video_enc->rc_override, i + 1, sizeof(RcOverride));
        if (!n)
            fatal(ctx, "Could not (re)allocate memory for rc_override.\n");
        video_enc->rc_override = n;
        video_enc->rc_override[i].start_frame = start;
        video_enc->rc_override[i].end_frame = end;
        if (q > 0) {
            video_enc->rc_override[i].qscale = q;
            video_enc->rc_override[i].quality_factor = 1.0;
        } else {
            video_enc->rc_override[i].qscale = 0;
            video_enc->rc_override[i].quality_factor = -q / 100.0;
        }
        video_enc->rc_override_count = i + 1;
        // With no further '/', p becomes null and the loop ends after this group.
        p = strchr(p, '/');
        if (p)
            p++;
    }
}

} // namespace

OutputStream *new_video_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, int source_index)
{
    OutputStream *ost = create_output_stream(ctx, o, oc, AVMEDIA_TYPE_VIDEO, source_index);
    AVStream *st = ost->st;
    AVCodecContext *video_enc = ost->enc_ctx;
    // av_parse_video_rate accepts both numbers and rate abbreviations. Asking for passthrough sync
    // and a fixed rate together only logs an error and does not stop the run.
    if (const ScopedValue *v = match_per_stream(ctx, o->frame_rates, oc, st)) {
        if (av_parse_video_rate(&ost->frame_rate, v->str.c_str()) < 0)
            fatal(ctx, "Invalid framerate value: %s\n", v->str.c_str());
        if (ctx->opts->video_sync_method == 0)
            av_log(nullptr, AV_LOG_ERROR, "Using -vsync 0 and -r can produce invalid output files\n");
    }
    if (const ScopedValue *v = match_per_stream(ctx, o->frame_aspect_ratios, oc, st)) {
        AVRational q;
        // Display aspect ratios are parsed with each side capped at 255, and both sides must be
        // positive.
        if (av_parse_ratio(&q, v->str.c_str(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
            fatal(ctx, "Invalid aspect ratio: %s\n", v->str.c_str());
        ost->frame_aspect_ratio = q;
    }
    read_filter_options(ctx, o, oc, ost, "vf");
    // The encoder settings below apply only when encoding. Copied streams only read
    // copy_initial_nonkeyframes.
    if (!ost->stream_copy) {
        if (const ScopedValue *v = match_per_stream(ctx, o->frame_sizes, oc, st)) {
            if (av_parse_video_size(&video_enc->width, &video_enc->height, v->str.c_str()) < 0)
                fatal(ctx, "Invalid frame size: %s.\n", v->str.c_str());
        }
        video_enc->bits_per_raw_sample = ctx->opts->frame_bits_per_raw_sample;
        if (const ScopedValue *v = match_per_stream(ctx, o->frame_pix_fmts, oc, st)) {
            const char *name = v->str.c_str();
            // A leading '+' sets keep_pix_fmt. A bare "+" sets only that flag and leaves pix_fmt
            // as it was.
            if (*name == '+') {
                ost->keep_pix_fmt = 1;
                name++;
            }
            if (*name) {
                video_enc->pix_fmt = av_get_pix_fmt(name);
                if (video_enc->pix_fmt == AV_PIX_FMT_NONE)
                    fatal(ctx, "Unknown pixel format requested: %s.\n", name);
            }
        }
        // The stream's sample aspect ratio is taken from the encoder context as it is at this
        // point.
        st->sample_aspect_ratio = video_enc->sample_aspect_ratio;
        // A GOP size of 0 makes every frame an intra frame.
        if (ctx->opts->intra_only)
            video_enc->gop_size = 0;
        if (const ScopedValue *v = match_per_stream(ctx, o->intra_matrices, oc, st))
            matrix_into(ctx, &video_enc->intra_matrix, v, "intra");
        if (const ScopedValue *v = match_per_stream(ctx, o->chroma_intra_matrices, oc, st))
            matrix_into(ctx, &video_enc->chroma_intra_matrix, v, "intra");
        if (const ScopedValue *v = match_per_stream(ctx, o->inter_matrices, oc, st))
            matrix_into(ctx, &video_enc->inter_matrix, v, "inter");
        if (const ScopedValue *v = match_per_stream(ctx, o->rc_overrides, oc, st))
            apply_rc_override(ctx, video_enc, v->str.c_str());
        if (ctx->opts->do_psnr)
            video_enc->flags |= AV_CODEC_FLAG_PSNR;
        // Two-pass setup runs after the matrix and PSNR flags are set, and before forced keyframes
        // and the filter text are read.
        setup_two_pass(ctx, o, oc, ost);
        if (const ScopedValue *v = match_per_stream(ctx, o->forced_key_frames, oc, st))
            ost->forced_keyframes = v->str;
        if (const ScopedValue *v = match_per_stream(ctx, o->force_fps, oc, st))
            ost->force_fps = v->i;
        // -1 means no -top value was given.
        ost->top_field_first = -1;
        if (const ScopedValue *v = match_per_stream(ctx, o->top_field_first, oc, st))
            ost->top_field_first = v->i;
        // The filter text is read last, after all encoder fields are in place. A script that
        // cannot be read is fatal here.
        ost->avfilter = filter_text_for(ctx, o, oc, ost);
    } else {
        if (const ScopedValue *v = match_per_stream(ctx, o->copy_initial_nonkeyframes, oc, st))
            ost->copy_initial_nonkeyframes = v->i;
    }
    if (ost->stream_copy)
        check_streamcopy_filters(ctx, ost, AVMEDIA_TYPE_VIDEO);
    return ost;
}

OutputStream *new_audio_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, int source_index)
{
    OutputStream *ost = create_output_stream(ctx, o, oc, AVMEDIA_TYPE_AUDIO, source_index);
    AVStream *st = ost->st;
    AVCodecContext *audio_enc = ost->enc_ctx;
    read_filter_options(ctx, o, oc, ost, "af");
    if (!ost->stream_copy) {
        if (const ScopedValue *v = match_per_stream(ctx, o->audio_channels, oc, st)) {
            // A bare channel count replaces any existing layout with an unspecified order of that
            // many channels. The actual layout is picked later from that count.
            av_channel_layout_uninit(&audio_enc->ch_layout);
            audio_enc->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
            audio_enc->ch_layout.nb_channels = v->i;
        }
        if (const ScopedValue *v = match_per_stream(ctx, o->sample_fmts, oc, st)) {
            audio_enc->sample_fmt = av_get_sample_fmt(v->str.c_str());
            if (audio_enc->sample_fmt == AV_SAMPLE_FMT_NONE)
                fatal(ctx, "Invalid sample format '%s'\n", v->str.c_str());
        }
        if (const ScopedValue *v = match_per_stream(ctx, o->audio_sample_rate, oc, st))
            audio_enc->sample_rate = v->i;
        if (const ScopedValue *v = match_per_stream(ctx, o->apad, oc, st))
            ost->apad = v->str;
        ost->avfilter = filter_text_for(ctx, o, oc, ost);
        // A map applies to this stream when its output file and stream indexes match or are -1,
        // which acts as a wildcard.
        for (const AudioChannelMap &map : o->audio_channel_maps) {
            if ((map.ofile_idx != -1 && map.ofile_idx != ost->file_index) ||
                (map.ostream_idx != -1 && map.ostream_idx != ost->index))
                continue;
            // A channel index of -1 adds a -1 entry without checking any input stream.
            if (map.channel_idx == -1) {
                ost->audio_channels_map.push_back(-1);
                continue;
            }
            // Without a source stream, the map is logged at fatal level, but the loop moves on to
            // the next map and the run goes on.
            if (ost->source_index < 0) {
                av_log(nullptr, AV_LOG_FATAL, "Cannot determine input stream for channel mapping %d.%d\n",
                       ost->file_index, ost->st->index);
                continue;
            }
            InputStream *ist = ctx->input_streams[ost->source_index];
            // Only maps whose input file and stream are this output's source contribute a channel.
            // Their order in the options is the order in the map.
            if (map.file_idx == ist->file_index && map.stream_idx == ist->st->index)
                ost->audio_channels_map.push_back(map.channel_idx);
        }
    }
    if (ost->stream_copy)
        check_streamcopy_filters(ctx, ost, AVMEDIA_TYPE_AUDIO);
    return ost;
}

// Creates subtitle, data and other streams. Subtitles may be encoded and can take a canvas frame
// size. Every other type must be stream copied, and it is fatal otherwise.
OutputStream *new_other_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, AVMediaType type,
                               int source_index)
{
    OutputStream *ost = create_output_stream(ctx, o, oc, type, source_index);
    if (type == AVMEDIA_TYPE_SUBTITLE) {
        if (const ScopedValue *v = match_per_stream(ctx, o->copy_initial_nonkeyframes, oc, ost->st))
            ost->copy_initial_nonkeyframes = v->i;
        if (!ost->stream_copy) {
            if (const ScopedValue *v = match_per_stream(ctx, o->frame_sizes, oc, ost->st)) {
                if (av_parse_video_size(&ost->enc_ctx->width, &ost->enc_ctx->height, v->str.c_str()) < 0)
                    fatal(ctx, "Invalid frame size: %s.\n", v->str.c_str());
            }
        }
    } else if (!ost->stream_copy) {
        fatal(ctx, "%s stream encoding not supported yet (only streamcopy)\n",
              type == AVMEDIA_TYPE_DATA ? "Data" : "Unknown");
    }
    return ost;
}

void check_output_overwrite(TranscodeContext *ctx, const char *filename)
{
    RunOptions *ro = ctx->opts;
    // -y and -n together is fatal before anything else is checked.
    if (ro->y && ro->n) {
        fprintf(stderr, "Error, both -y and -n supplied. Exiting.\n");
        fatal_quiet(ctx);
    }
    const char *proto_name = avio_find_protocol_name(filename);
    // Only local files are checked. avio_check with no access flags returns 0 when the path
    // exists, and without -y an existing file is fatal with no prompt.
    if (!ro->y && proto_name && !strcmp(proto_name, "file") && avio_check(filename, 0) == 0) {
        // The engine never reads standard input: behave as if it were off.
        fatal(ctx, "File '%s' already exists. Exiting.\n", filename);
    }
    // An output file whose URL string is identical to a file-backed input URL is fatal. Inputs
    // with no context, or of formats that open no file, are skipped.
    if (proto_name && !strcmp(proto_name, "file")) {
        for (int i = 0; i < ctx->nb_input_files; i++) {
            InputFile *file = ctx->input_files[i];
            if (!file->ctx || (file->ctx->iformat->flags & AVFMT_NOFILE))
                continue;
            if (!strcmp(filename, file->ctx->url)) {
                av_log(nullptr, AV_LOG_FATAL, "Output %s same as Input #%d - exiting\n", filename, i);
                av_log(nullptr, AV_LOG_WARNING, "FFmpeg cannot edit existing files in-place.\n");
                fatal_quiet(ctx);
            }
        }
    }
}

namespace {

// "flags" on copied streams: the first "flags" key of the group (plain or
// with a stream specifier) goes to the stream's stream-copy codec context.
// The muxers of this library version read the stream parameters, not that
// context, so the value is checked and kept but changes no output bytes.
void check_copy_flags(TranscodeContext *ctx, FileOptions *o, OutputFile *of)
{
    AVFormatContext *oc = of->ctx;
    // With AV_DICT_IGNORE_SUFFIX, this finds the first key that starts with "flags". The checks
    // below then accept only "flags" or "flags:<spec>". For "flags:v", p is ":v" and the stream
    // must match "v". For "flags2", p is "2" and the entry is skipped.
    const AVDictionaryEntry *e = av_dict_get(o->g->codec_opts, "flags", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (e) {
        // Starts at ost_index, so only streams of the file being opened are touched. Encoded
        // streams without an attachment filename are skipped.
        for (int i = of->ost_index; i < ctx->nb_output_streams; i++) {
            OutputStream *ost = ctx->output_streams[i];
            if (!ost->stream_copy && ost->attachment_filename.empty())
                continue;
            const char *p = e->key + 5;
            if (*p == ':') {
                int r = match_stream(ctx, oc, ost->st, p + 1);
                if (r == 0)
                    continue;
            } else if (*p) {
                continue;
            }
            // An invalid flags value for any matching stream is fatal.
            if (av_opt_set(ost->enc_ctx, "flags", e->value, 0) < 0) {
                av_log(nullptr, AV_LOG_FATAL, "Invalid value '%s' for option 'flags' of output stream %d:%d\n",
                       e->value, ost->file_index, ost->index);
                fatal_quiet(ctx);
            }
        }
    }
}

// Simple filter graphs for the encoded streams, and the encoder's
// constraints for the filter output.
void set_up_stream_filters(TranscodeContext *ctx, OutputFile *of)
{
    for (int i = of->ost_index; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        // An encoded stream that has an input makes that input decode. Only video and audio get a
        // simple one-input, one-output filtergraph. Subtitles are marked for decoding but get no
        // graph.
        if (ost->encoding_needed && ost->source_index >= 0) {
            InputStream *ist = ctx->input_streams[ost->source_index];
            ist->decoding_needed |= 1;
            if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO || ost->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                if (init_simple_filtergraph(ctx, ist, ost) < 0) {
                    av_log(nullptr, AV_LOG_ERROR, "Error initializing a simple filtergraph between streams %d:%d->%d:%d\n",
                           ist->file_index, ost->source_index, ost->file_index, ost->index);
                    fatal_quiet(ctx);
                }
            }
        }
        // Constraints of the encoder for the filter output.
        if (ost->filter) {
            OutputFilter *f = ost->filter;
            const AVCodec *enc = ost->enc;
            if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                // Video constraints copy the frame rate, pixel format and size from the encoder
                // context. The encoder's full pixel format list is offered only when no format was
                // chosen. The list stops at the AV_PIX_FMT_NONE entry.
                f->frame_rate = ost->frame_rate;
                f->format = ost->enc_ctx->pix_fmt;
                f->width = ost->enc_ctx->width;
                f->height = ost->enc_ctx->height;
                if (ost->enc_ctx->pix_fmt == AV_PIX_FMT_NONE && enc && enc->pix_fmts) {
                    for (const AVPixelFormat *p = enc->pix_fmts; *p != AV_PIX_FMT_NONE; p++)
                        f->formats.push_back(*p);
                }
            } else if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                // For each of sample format, sample rate and channel layout, an explicit value
                // pins the filter output. Without one, the encoder's supported list is offered.
                // The rate list ends at 0 and the layout list ends at a layout with zero channels.
                if (ost->enc_ctx->sample_fmt != AV_SAMPLE_FMT_NONE) {
                    f->format = ost->enc_ctx->sample_fmt;
                } else if (enc && enc->sample_fmts) {
                    for (const AVSampleFormat *p = enc->sample_fmts; *p != AV_SAMPLE_FMT_NONE; p++)
                        f->formats.push_back(*p);
                }
                if (ost->enc_ctx->sample_rate) {
                    f->sample_rate = ost->enc_ctx->sample_rate;
                } else if (enc && enc->supported_samplerates) {
                    for (const int *p = enc->supported_samplerates; *p; p++)
                        f->sample_rates.push_back(*p);
                }
                if (ost->enc_ctx->ch_layout.nb_channels) {
                    // Only the channel count is carried over, turned into that count's default
                    // layout. For example, 2 channels give the default stereo layout.
                    av_channel_layout_default(&f->ch_layout, ost->enc_ctx->ch_layout.nb_channels);
                } else if (enc && enc->ch_layouts) {
                    for (const AVChannelLayout *l = enc->ch_layouts; l->nb_channels; l++) {
                        AVChannelLayout copy{};
                        // Each supported layout is deep-copied, so the filter owns its entries
                        // apart from the encoder's static table.
                        av_channel_layout_copy(&copy, l);
                        f->ch_layouts.push_back(copy);
                    }
                }
            }
        }
    }
}

} // namespace

int open_output(TranscodeContext *ctx, FileOptions *o, const char *filename)
{
    RunOptions *ro = ctx->opts;
    // When both -t and -to are given, -to is dropped and -t is kept.
    if (o->stop_time != INT64_MAX && o->recording_time != INT64_MAX) {
        o->stop_time = INT64_MAX;
        av_log(nullptr, AV_LOG_WARNING, "-t and -to cannot be used together; using -t.\n");
    }
    if (o->stop_time != INT64_MAX && o->recording_time == INT64_MAX) {
        // -to becomes a duration measured from -ss, or from 0 when -ss is unset. For example -ss
        // 10s with -to 25s gives a recording time of 15s. -to at or before -ss is fatal.
        int64_t start_time = o->start_time == AV_NOPTS_VALUE ? 0 : o->start_time;
        if (o->stop_time <= start_time)
            fatal(ctx, "-to value smaller than -ss; aborting.\n");
        o->recording_time = o->stop_time - start_time;
    }
    grow_table(ctx, &ctx->output_files, &ctx->nb_output_files);
    OutputFile *of = new OutputFile();
    ctx->output_files[ctx->nb_output_files - 1] = of;
    // The streams of this file are the table entries from ost_index up to nb_output_streams. The
    // later passes depend on this range being recorded before any stream is created.
    of->ost_index = ctx->nb_output_streams;
    of->recording_time = o->recording_time;
    of->start_time = o->start_time;
    of->limit_filesize = o->limit_filesize;
    of->shortest = o->shortest;
    av_dict_copy(&of->opts, o->g->format_opts, 0);

    // "-" means standard output, through the pipe protocol.
    if (!strcmp(filename, "-"))
        filename = "pipe:";
    AVFormatContext *oc = nullptr;
    int err = avformat_alloc_output_context2(&oc, nullptr, o->format.empty() ? nullptr : o->format.c_str(), filename);
    if (!oc) {
        log_open_error(filename, err);
        fatal_quiet(ctx);
    }
    of->ctx = oc;
    if (o->recording_time != INT64_MAX)
        oc->duration = o->recording_time;
    // Opening and writing run with no interrupt callback.
    oc->interrupt_callback = AVIOInterruptCB{nullptr, nullptr};

    // Streams are created first, then attachments, and flags are checked only after both exist. A
    // file with no streams is fatal unless its format takes none.
    select_output_streams(ctx, o, oc, filename);
    add_attachments(ctx, o, oc);
    check_copy_flags(ctx, o, of);
    if (oc->nb_streams == 0 && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
        av_dump_format(oc, ctx->nb_output_files - 1, oc->url, 1);
        av_log(nullptr, AV_LOG_ERROR, "Output file #%d does not contain any stream\n", ctx->nb_output_files - 1);
        fatal_quiet(ctx);
    }

    {
        // Collects each new stream's filtered encoder options, so any option in the group that no
        // stream used is reported.
        std::vector<AVDictionary *> used;
        for (int i = of->ost_index; i < ctx->nb_output_streams; i++)
            used.push_back(ctx->output_streams[i]->encoder_opts);
        check_unused_codec_options(ctx, o->g, used, true, ctx->nb_output_files - 1, filename);
    }

    // Filtergraphs are set up only after every stream of the file exists and its encoder fields
    // are set.
    set_up_stream_filters(ctx, of);

    // Formats that need a frame number require a number pattern in the file name.
    if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(oc->url)) {
        log_open_error(oc->url, AVERROR(EINVAL));
        fatal_quiet(ctx);
    }
    // A format that takes streams needs at least one possible input stream somewhere in the run.
    if (!(oc->oformat->flags & AVFMT_NOSTREAMS) && !ro->input_stream_potentially_available) {
        av_log(nullptr, AV_LOG_ERROR, "No input streams but output needs an input stream\n");
        fatal_quiet(ctx);
    }
    // Formats that write through their own file get the overwrite check, and the file is opened
    // with the per-file format options. Image sequences whose name has no number pattern write one
    // fixed file, so they get the same check.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        check_output_overwrite(ctx, filename);
        err = avio_open2(&oc->pb, filename, AVIO_FLAG_WRITE, &oc->interrupt_callback, &of->opts);
        if (err < 0) {
            log_open_error(filename, err);
            fatal_quiet(ctx);
        }
    } else if (strcmp(oc->oformat->name, "image2") == 0 && !av_filename_number_test(filename)) {
        check_output_overwrite(ctx, filename);
    }
    // -muxpreload is given in seconds and passed as microseconds, so 0.5 becomes "500000".
    if (o->mux_preload) {
        char buf[32];
        snprintf(buf, sizeof(buf), "%d", (int)(o->mux_preload * AV_TIME_BASE));
        av_dict_set(&of->opts, "preload", buf, 0);
    }
    // -muxdelay is also given in seconds and stored on the context in microseconds.
    oc->max_delay = (int)(o->mux_max_delay * AV_TIME_BASE);

    // Metadata is copied last, once all streams of the file exist.
    copy_output_metadata(ctx, o, of);
    return 0;
}

} // namespace lumaret_transcode
