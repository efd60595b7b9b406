// Run set-up: input decoders, output encoders or stream copy, bitstream
// filters, forced key frames, the file headers and SDP.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/eval.h>
#include <libavutil/fifo.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumaret_transcode {

namespace {

// Stops the run when an options dictionary still holds entries. An empty key with
// AV_DICT_IGNORE_SUFFIX matches the first entry of any name, and avcodec_open2 removes the options
// it consumed. So any entry found is an option nothing recognised.
void assert_avoptions(TranscodeContext *ctx, AVDictionary *m)
{
    const AVDictionaryEntry *t = av_dict_get(m, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (t)
        fatal(ctx, "Option %s not found.\n", t->key);
}

void abort_codec_experimental(TranscodeContext *ctx, const AVCodec *c, int encoder)
{
    (void)c;
    (void)encoder;
    // The codec and direction are unused; the run just ends quietly.
    fatal_quiet(ctx);
}

// Names of the "force_key_frames" expression variables, in FKF_ order.
const char *const kForcedKeyframeVarNames[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};

// Parses a comma-separated list into forced_kf_pts in the encoder time base, sorted ascending. An
// item is either a time from read_time, rescaled as AV_TIME_BASE units, or "chapters" optionally
// followed by a time that shifts every chapter start. For example, "10,chapters" with time base
// 1/25 and one chapter at 0 gives [0, 250].
void parse_forced_key_frames(TranscodeContext *ctx, OutputStream *ost)
{
    const AVCodecContext *enc = ost->enc_ctx;
    AVFormatContext *oc = ctx->output_files[ost->file_index]->ctx;
    std::string s = ost->forced_keyframes;
    size_t pos = 0;
    // The <= lets the empty item after a trailing comma be reached. Empty items are skipped;
    // duplicates are kept.
    while (pos <= s.size()) {
        size_t comma = s.find(',', pos);
        std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (!strncmp(item.c_str(), "chapters", 8)) {
            // The start of every chapter, moved by the time after the word.
            int64_t shift = item.size() > 8 ? read_time(ctx, "force_key_frames", item.c_str() + 8, 1) : 0;
            for (unsigned j = 0; j < oc->nb_chapters; j++) {
                const AVChapter *c = oc->chapters[j];
                ost->forced_kf_pts.push_back(av_rescale_q(c->start, c->time_base, enc->time_base) +
                                             av_rescale_q(shift, AV_TIME_BASE_Q, enc->time_base));
            }
        } else if (!item.empty()) {
            int64_t t = read_time(ctx, "force_key_frames", item.c_str(), 1);
            ost->forced_kf_pts.push_back(av_rescale_q(t, AV_TIME_BASE_Q, enc->time_base));
        }
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    // Sorting is needed because list items and chapter starts can come in any order.
    std::sort(ost->forced_kf_pts.begin(), ost->forced_kf_pts.end());
}

// Handles the three forms of force_key_frames: an "expr:" expression, the word "source", or
// otherwise a list of times.
void init_forced_key_frames(TranscodeContext *ctx, OutputStream *ost)
{
    const char *kf = ost->forced_keyframes.c_str();
    if (!strncmp(kf, "expr:", 5)) {
        // The variable names follow FKF_ order, so forced_keyframes_expr_const_values indexed by
        // the FKF_ constants supplies their values. The NaNs mark that no frame has been forced
        // yet and no time is known.
        int ret = av_expr_parse(&ost->forced_keyframes_pexpr, kf + 5, kForcedKeyframeVarNames, nullptr, nullptr,
                                nullptr, nullptr, 0, nullptr);
        if (ret < 0)
            fatal(ctx, "Invalid force_key_frames expression '%s'\n", kf + 5);
        double *v = ost->forced_keyframes_expr_const_values;
        v[FKF_N] = 0;
        v[FKF_N_FORCED] = 0;
        v[FKF_PREV_FORCED_N] = NAN;
        v[FKF_PREV_FORCED_T] = NAN;
        v[FKF_T] = NAN;
    } else if (!strncmp(kf, "source", 6)) {
        ost->forced_keyframes_source = 1;
    } else {
        parse_forced_key_frames(ctx, ost);
    }
}

void init_encoder_time_base(TranscodeContext *ctx, OutputStream *ost, AVRational default_time_base)
{
    // Chooses the encoder time base. A positive enc_timebase is used as given. A negative one
    // copies the source stream's time base, falling back with a warning when there is no source.
    // Zero uses default_time_base.
    InputStream *ist = source_of(ctx, ost);
    AVCodecContext *enc_ctx = ost->enc_ctx;
    if (ost->enc_timebase.num > 0) {
        enc_ctx->time_base = ost->enc_timebase;
        return;
    }
    if (ost->enc_timebase.num < 0) {
        if (ist) {
            enc_ctx->time_base = ist->st->time_base;
            return;
        }
        av_log(nullptr, AV_LOG_WARNING, "Input stream data for output stream #%d:%d not available, using default time base\n",
               ost->file_index, ost->index);
    }
    enc_ctx->time_base = default_time_base;
}

// Describes the RTP outputs once every output file has its header.
void print_sdp(TranscodeContext *ctx)
{
    // Output is produced only once every output file has its header, so it comes from the call
    // made for the last file to write one.
    std::vector<AVFormatContext *> avc;
    for (int i = 0; i < ctx->nb_output_files; i++) {
        if (!ctx->output_files[i]->header_written)
            return;
    }
    // Only muxers named "rtp" are described; with none, nothing is printed or written.
    for (int i = 0; i < ctx->nb_output_files; i++) {
        if (!strcmp(ctx->output_files[i]->ctx->oformat->name, "rtp"))
            avc.push_back(ctx->output_files[i]->ctx);
    }
    if (avc.empty())
        return;
    std::vector<char> sdp(16384);
    av_sdp_create(avc.data(), (int)avc.size(), sdp.data(), (int)sdp.size());
    std::string &name = ctx->opts->sdp_filename;
    // An empty file name sends the description to stdout.
    if (name.empty()) {
        printf("SDP:\n%s\n", sdp.data());
        fflush(stdout);
        return;
    }
    AVIOContext *sdp_pb = nullptr;
    if (avio_open2(&sdp_pb, name.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to open sdp file '%s'\n", name.c_str());
        return;
    }
    avio_printf(sdp_pb, "SDP:\n%s", sdp.data());
    avio_closep(&sdp_pb);
    // Clearing the name keeps later calls from reopening and rewriting the file.
    name.clear();
}

// Writes the output file's header once all its streams are initialized, and returns 0 without
// writing while any is not. Each stream's set-up calls it, and the last one triggers the write.
// After the header, it dumps the format, may emit SDP, then passes each stream's waiting
// muxing_queue packets to write_packet in queue order, freeing each.
int check_init_output_file(TranscodeContext *ctx, OutputFile *of, int file_index)
{
    for (unsigned i = 0; i < of->ctx->nb_streams; i++) {
        if (!ctx->output_streams[of->ost_index + i]->initialized)
            return 0;
    }
    int ret = avformat_write_header(of->ctx, &of->opts);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Could not write header for output file #%d (incorrect codec parameters ?): %s\n",
               file_index, error_text(ret).c_str());
        return ret;
    }
    of->header_written = 1;
    av_dump_format(of->ctx, file_index, of->ctx->url, 1);
    if (!ctx->opts->sdp_filename.empty() || ctx->want_sdp)
        print_sdp(ctx);
    for (unsigned i = 0; i < of->ctx->nb_streams; i++) {
        OutputStream *ost = ctx->output_streams[of->ost_index + i];
        AVPacket *pkt;
        while (av_fifo_read(ost->muxing_queue, &pkt, 1) >= 0) {
            write_packet(ctx, of, pkt, ost, 1);
            av_packet_free(&pkt);
        }
    }
    return 0;
}

// Chains the stream's bitstream filters. The first takes the stream's codec parameters and time
// base; each later one takes the previous filter's output. Afterwards the stream takes the last
// filter's output parameters and time base, so the muxer sees the filtered form. par_in and
// time_base_in must be set before av_bsf_init, hence the order.
int init_output_bsfs(OutputStream *ost)
{
    if (ost->bsf_ctx.empty())
        return 0;
    for (size_t i = 0; i < ost->bsf_ctx.size(); i++) {
        AVBSFContext *c = ost->bsf_ctx[i];
        int ret = avcodec_parameters_copy(c->par_in, i ? ost->bsf_ctx[i - 1]->par_out : ost->st->codecpar);
        if (ret < 0)
            return ret;
        c->time_base_in = i ? ost->bsf_ctx[i - 1]->time_base_out : ost->st->time_base;
        ret = av_bsf_init(c);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error initializing bitstream filter: %s\n", c->filter->name);
            return ret;
        }
    }
    AVBSFContext *last = ost->bsf_ctx.back();
    int ret = avcodec_parameters_copy(ost->st->codecpar, last->par_out);
    if (ret < 0)
        return ret;
    ost->st->time_base = last->time_base_out;
    return 0;
}

// Sets up stream copy. Reference parameters are built from the input's codec parameters with the
// encoder options applied, then copied to the output stream along with a suitable codec tag,
// timing, duration, disposition, side data and per-type fixes. mux_timebase becomes the input
// stream's time base.
int init_output_stream_streamcopy(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    InputStream *ist = source_of(ctx, ost);
    AVCodecParameters *par_dst = ost->st->codecpar;
    AVCodecParameters *par_src = ost->ref_par;
    // A tag already set on the output stream takes precedence over the source's.
    uint32_t codec_tag = par_dst->codec_tag;

    int ret = avcodec_parameters_to_context(ost->enc_ctx, ist->st->codecpar);
    if (ret >= 0)
        ret = av_opt_set_dict(ost->enc_ctx, &ost->encoder_opts);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error setting up codec context options.\n");
        return ret;
    }
    ret = avcodec_parameters_from_context(par_src, ost->enc_ctx);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error getting reference codec parameters.\n");
        return ret;
    }
    if (!codec_tag) {
        unsigned int codec_tag_tmp;
        // The source tag is kept in three cases: the muxer has no tag table, the table maps the
        // tag back to the same codec, or the table has no tag for this codec (av_codec_get_tag2
        // returns 0). Otherwise the tag stays 0.
        if (!of->ctx->oformat->codec_tag ||
            av_codec_get_id(of->ctx->oformat->codec_tag, par_src->codec_tag) == par_src->codec_id ||
            !av_codec_get_tag2(of->ctx->oformat->codec_tag, par_src->codec_id, &codec_tag_tmp))
            codec_tag = par_src->codec_tag;
    }
    ret = avcodec_parameters_copy(par_dst, par_src);
    if (ret < 0)
        return ret;
    par_dst->codec_tag = codec_tag;
    if (!ost->frame_rate.num)
        ost->frame_rate = ist->framerate;
    ost->st->avg_frame_rate = ost->frame_rate;
    // copy_tb is cast to AVTimebaseSource to pick which input timing the output stream takes.
    ret = avformat_transfer_internal_stream_timing_info(of->ctx->oformat, ost->st, ist->st,
                                                        (AVTimebaseSource)ctx->opts->copy_tb);
    if (ret < 0)
        return ret;
    // Adding 0/1 yields the reduced form of the codec time base, for example 2/50 becomes 1/25.
    if (ost->st->time_base.num <= 0 || ost->st->time_base.den <= 0)
        ost->st->time_base = av_add_q(av_stream_get_codec_timebase(ost->st), AVRational{0, 1});
    // For example, a duration of 900000 in 1/90000 becomes 10000 in 1/1000.
    if (ost->st->duration <= 0 && ist->st->duration > 0)
        ost->st->duration = av_rescale_q(ist->st->duration, ist->st->time_base, ost->st->time_base);
    ost->st->disposition = ist->st->disposition;
    // Each input side data entry is copied; a failed allocation returns ENOMEM.
    for (int i = 0; i < ist->st->nb_side_data; i++) {
        const AVPacketSideData *sd_src = &ist->st->side_data[i];
        uint8_t *dst_data = av_stream_new_side_data(ost->st, sd_src->type, sd_src->size);
        if (!dst_data)
            return AVERROR(ENOMEM);
        memcpy(dst_data, sd_src->data, sd_src->size);
    }
    // The override is stored as display matrix side data with the angle negated. If the allocation
    // fails, the override is dropped without error.
    if (ost->rotate_overridden) {
        uint8_t *sd = av_stream_new_side_data(ost->st, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9);
        if (sd)
            av_display_rotation_set((int32_t *)sd, -ost->rotate_override_value);
    }
    switch (par_dst->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // Any volume other than 256 is rejected, because copied audio is never decoded.
        if (ctx->opts->audio_volume != 256)
            fatal(ctx, "-acodec copy and -vol are incompatible (frames are not decoded)\n");
        if ((par_dst->block_align == 1 || par_dst->block_align == 1152 || par_dst->block_align == 576) &&
            par_dst->codec_id == AV_CODEC_ID_MP3)
            par_dst->block_align = 0;
        if (par_dst->codec_id == AV_CODEC_ID_AC3)
            par_dst->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        AVRational sar;
        // A forced display aspect is turned into a sample aspect. For example, 16/9 on 720×576
        // gives 16/9 × 576/720 = 64/45. Otherwise the input stream's value is used, then the codec
        // parameters'.
        if (ost->frame_aspect_ratio.num) {
            sar = av_mul_q(ost->frame_aspect_ratio, AVRational{par_dst->height, par_dst->width});
            av_log(nullptr, AV_LOG_WARNING, "Overriding aspect ratio with stream copy may produce invalid files\n");
        }
        else if (ist->st->sample_aspect_ratio.num)
            sar = ist->st->sample_aspect_ratio;
        else
            sar = par_src->sample_aspect_ratio;
        ost->st->sample_aspect_ratio = par_dst->sample_aspect_ratio = sar;
        // For video, these replace the avg_frame_rate set from frame_rate above.
        ost->st->avg_frame_rate = ist->st->avg_frame_rate;
        ost->st->r_frame_rate = ist->st->r_frame_rate;
        break;
    }
    default:
        break;
    }
    ost->mux_timebase = ist->st->time_base;
    return 0;
}

void set_encoder_id(OutputFile *of, OutputStream *ost)
{
    // Adds an "encoder" tag unless one exists. If either the file's fflags or the encoder's flags
    // option sets bitexact, the plain "Lavc " prefix replaces LIBAVCODEC_IDENT, so the tag does
    // not carry the library version.
    if (av_dict_get(ost->st->metadata, "encoder", nullptr, 0))
        return;
    int format_flags = 0, codec_flags = ost->enc_ctx->flags;
    const AVDictionaryEntry *e = av_dict_get(of->opts, "fflags", nullptr, 0);
    if (e) {
        // Option strings are evaluated to bit masks against the owner's option table, so values
        // such as "+bitexact" are understood.
        const AVOption *o = av_opt_find(of->ctx, "fflags", nullptr, 0, 0);
        if (o)
            av_opt_eval_flags(of->ctx, o, e->value, &format_flags);
    }
    e = av_dict_get(ost->encoder_opts, "flags", nullptr, 0);
    if (e) {
        const AVOption *o = av_opt_find(ost->enc_ctx, "flags", nullptr, 0, 0);
        if (o)
            av_opt_eval_flags(ost->enc_ctx, o, e->value, &codec_flags);
    }
    std::string encoder;
    if (!(format_flags & AVFMT_FLAG_BITEXACT) && !(codec_flags & AV_CODEC_FLAG_BITEXACT))
        encoder = LIBAVCODEC_IDENT " ";
    else
        encoder = "Lavc ";
    encoder += ost->enc->name;
    av_dict_set(&ost->st->metadata, "encoder", encoder.c_str(), 0);
}

// Codecs of still pictures, which muxers accept as attached pictures.
bool is_image_codec(AVCodecID id)
{
    static const AVCodecID kImageCodecs[] = {
        AV_CODEC_ID_MJPEG, AV_CODEC_ID_JPEGLS, AV_CODEC_ID_JPEG2000, AV_CODEC_ID_PNG,   AV_CODEC_ID_BMP,
        AV_CODEC_ID_GIF,   AV_CODEC_ID_TIFF,   AV_CODEC_ID_WEBP,     AV_CODEC_ID_TARGA, AV_CODEC_ID_PPM,
        AV_CODEC_ID_PGM,   AV_CODEC_ID_PBM,    AV_CODEC_ID_PAM,      AV_CODEC_ID_SGI,   AV_CODEC_ID_PCX,
        AV_CODEC_ID_DPX,
    };
    // A linear search is fine for this short table.
    return std::find(std::begin(kImageCodecs), std::end(kImageCodecs), id) != std::end(kImageCodecs);
}

// Fills the encoder context from the filter sink and the source stream: disposition, frame rate,
// formats, size, aspect, time base, bit depth and forced key frames. The sink must already be
// configured, since its properties are read. ist, and with it dec_ctx, is null when the stream has
// no single source stream.
int init_output_stream_encode(TranscodeContext *ctx, OutputStream *ost)
{
    InputStream *ist = source_of(ctx, ost);
    AVCodecContext *enc_ctx = ost->enc_ctx;
    AVCodecContext *dec_ctx = ist ? ist->dec_ctx : nullptr;
    OutputFile *of = ctx->output_files[ost->file_index];
    AVFormatContext *oc = of->ctx;
    AVFilterContext *sink = ost->filter ? ost->filter->filter : nullptr;

    set_encoder_id(of, ost);
    av_dict_set(&ost->st->metadata, "rotate", nullptr, 0);
    if (ist) {
        ost->st->disposition = ist->st->disposition;
        // A picture re-encoded with a video codec is a video track, not cover art.
        if ((ost->st->disposition & AV_DISPOSITION_ATTACHED_PIC) && !is_image_codec(enc_ctx->codec_id))
            ost->st->disposition &= ~AV_DISPOSITION_ATTACHED_PIC;
        enc_ctx->chroma_sample_location = dec_ctx->chroma_sample_location;
    } else {
        // The only stream of its kind in the file is the default one.
        int same_kind = 0;
        // The count includes this stream itself, so 1 means no other stream of its media type
        // exists.
        for (unsigned j = 0; j < oc->nb_streams; j++)
            same_kind += oc->streams[j]->codecpar->codec_type == ost->st->codecpar->codec_type;
        if (same_kind == 1)
            ost->st->disposition = AV_DISPOSITION_DEFAULT;
    }
    if (enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
        // The frame rate falls back in order: user setting, sink, input framerate, input
        // r_frame_rate. The 25 fps default is applied only when a source stream exists.
        if (!ost->frame_rate.num)
            ost->frame_rate = av_buffersink_get_frame_rate(sink);
        if (ist && !ost->frame_rate.num)
            ost->frame_rate = ist->framerate;
        if (ist && !ost->frame_rate.num)
            ost->frame_rate = ist->st->r_frame_rate;
        if (ist && !ost->frame_rate.num) {
            ost->frame_rate = AVRational{25, 1};
            av_log(nullptr, AV_LOG_WARNING,
                   "No information about the input framerate is available. Falling back to a default value of 25fps "
                   "for output stream #%d:%d. Use the -r option if you want a different framerate.\n",
                   ost->file_index, ost->index);
        }
        // Encoders with a fixed list of rates get the nearest one unless force_fps is set.
        if (ost->enc->supported_framerates && !ost->force_fps) {
            int idx = av_find_nearest_q_idx(ost->frame_rate, ost->enc->supported_framerates);
            ost->frame_rate = ost->enc->supported_framerates[idx];
        }
        // Both parts are limited to 65535 by rational approximation.
        if (enc_ctx->codec_id == AV_CODEC_ID_MPEG4)
            av_reduce(&ost->frame_rate.num, &ost->frame_rate.den, ost->frame_rate.num, ost->frame_rate.den, 65535);
    }
    switch (enc_ctx->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        enc_ctx->sample_fmt = (AVSampleFormat)av_buffersink_get_format(sink);
        if (dec_ctx)
            enc_ctx->bits_per_raw_sample = FFMIN(dec_ctx->bits_per_raw_sample, av_get_bytes_per_sample(enc_ctx->sample_fmt) << 3);
        enc_ctx->sample_rate = av_buffersink_get_sample_rate(sink);
        // The old layout is released before the sink's layout is copied in.
        av_channel_layout_uninit(&enc_ctx->ch_layout);
        int ret = av_buffersink_get_ch_layout(sink, &enc_ctx->ch_layout);
        if (ret < 0)
            return ret;
        // The default is 1/sample_rate, for example 1/48000.
        init_encoder_time_base(ctx, ost, av_make_q(1, enc_ctx->sample_rate));
        break;
    }
    case AVMEDIA_TYPE_VIDEO: {
        // The default is the inverse frame rate, for example 30000/1001 gives 1001/30000. If that
        // stays zero, the sink's time base is used.
        init_encoder_time_base(ctx, ost, av_inv_q(ost->frame_rate));
        if (!(enc_ctx->time_base.num && enc_ctx->time_base.den))
            enc_ctx->time_base = av_buffersink_get_time_base(sink);
        int vs = ctx->opts->video_sync_method;
        // The warning fires below 0.001 s per tick, that is more than 1000 ticks a second, under
        // constant-rate sync, or under auto sync with a muxer that lacks variable frame rate
        // support.
        if (av_q2d(enc_ctx->time_base) < 0.001 && vs != VSYNC_PASSTHROUGH &&
            (vs == VSYNC_CFR || vs == VSYNC_VSCFR || (vs == VSYNC_AUTO && !(oc->oformat->flags & AVFMT_VARIABLE_FPS))))
            av_log(oc, AV_LOG_WARNING,
                   "Frame rate very high for a muxer not efficiently supporting it.\nPlease consider specifying a "
                   "lower framerate, a different muxer or -vsync 2\n");
        enc_ctx->width = av_buffersink_get_w(sink);
        enc_ctx->height = av_buffersink_get_h(sink);
        enc_ctx->sample_aspect_ratio = ost->st->sample_aspect_ratio =
            ost->frame_aspect_ratio.num
                ? av_mul_q(ost->frame_aspect_ratio, AVRational{enc_ctx->height, enc_ctx->width})
                : av_buffersink_get_sample_aspect_ratio(sink);
        enc_ctx->pix_fmt = (AVPixelFormat)av_buffersink_get_format(sink);
        if (dec_ctx) {
            const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(enc_ctx->pix_fmt);
            // The depth of the pixel format's first component caps the decoder's bit depth.
            enc_ctx->bits_per_raw_sample = FFMIN(dec_ctx->bits_per_raw_sample, d ? d->comp[0].depth : 0);
        }
        if (ctx->opts->frame_bits_per_raw_sample)
            enc_ctx->bits_per_raw_sample = ctx->opts->frame_bits_per_raw_sample;
        ost->st->avg_frame_rate = ost->frame_rate;
        // A new size or format makes the source's bit depth meaningless.
        if (!dec_ctx || enc_ctx->width != dec_ctx->width || enc_ctx->height != dec_ctx->height ||
            enc_ctx->pix_fmt != dec_ctx->pix_fmt)
            enc_ctx->bits_per_raw_sample = ctx->opts->frame_bits_per_raw_sample;
        enc_ctx->framerate = ost->frame_rate;
        if (!ost->forced_keyframes.empty())
            init_forced_key_frames(ctx, ost);
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        // Subtitles are timed in AV_TIME_BASE units (microseconds).
        enc_ctx->time_base = AV_TIME_BASE_Q;
        // The input's canvas size is used when none was set.
        if (!enc_ctx->width && ist) {
            enc_ctx->width = ist->st->codecpar->width;
            enc_ctx->height = ist->st->codecpar->height;
        }
        break;
    default:
        break;
    }
    ost->mux_timebase = enc_ctx->time_base;
    return 0;
}

// Evaluates the "disposition" option ("+"/"-" list of names) against the
// stream's disposition flags.
int apply_disposition(OutputStream *ost)
{
    // A local option table with one flags option and a constant per disposition name, all in unit
    // "flags", lets av_opt_eval_flags parse the names.
    static const AVOption opts[] = {
        {"disposition", nullptr, 0, AV_OPT_TYPE_FLAGS, {.i64 = 0}, (double)INT64_MIN, (double)INT64_MAX, 0, "flags"},
        {"default", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_DEFAULT}, 0, 0, 0, "flags"},
        {"dub", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_DUB}, 0, 0, 0, "flags"},
        {"original", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_ORIGINAL}, 0, 0, 0, "flags"},
        {"comment", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_COMMENT}, 0, 0, 0, "flags"},
        {"lyrics", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_LYRICS}, 0, 0, 0, "flags"},
        {"karaoke", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_KARAOKE}, 0, 0, 0, "flags"},
        {"forced", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_FORCED}, 0, 0, 0, "flags"},
        {"hearing_impaired", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_HEARING_IMPAIRED}, 0, 0, 0, "flags"},
        {"visual_impaired", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_VISUAL_IMPAIRED}, 0, 0, 0, "flags"},
        {"clean_effects", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_CLEAN_EFFECTS}, 0, 0, 0, "flags"},
        {"attached_pic", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_ATTACHED_PIC}, 0, 0, 0, "flags"},
        {"captions", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_CAPTIONS}, 0, 0, 0, "flags"},
        {"descriptions", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_DESCRIPTIONS}, 0, 0, 0, "flags"},
        {"dependent", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_DEPENDENT}, 0, 0, 0, "flags"},
        {"metadata", nullptr, 0, AV_OPT_TYPE_CONST, {.i64 = AV_DISPOSITION_METADATA}, 0, 0, 0, "flags"},
        {},
    };
    static const AVClass cls = flags_option_class(opts);
    const AVClass *pclass = &cls;
    // Evaluation starts from the current disposition, so "+forced" adds a flag and "-default"
    // removes one. The stream is changed only on success.
    int flags = ost->st->disposition;
    int ret = av_opt_eval_flags(&pclass, &opts[0], ost->disposition.c_str(), &flags);
    if (ret >= 0)
        ost->st->disposition = flags;
    return ret;
}

// Initializes one output stream: the encoder is set up and opened, or stream copy is prepared.
// Then come disposition, bitstream filters, the initialized flag and a header attempt. error
// receives a message for some failures, and the caller falls back to error_text when it stays
// empty.
int init_output_stream(TranscodeContext *ctx, OutputStream *ost, std::string &error)
{
    int ret = 0;
    if (ost->encoding_needed) {
        const AVCodec *codec = ost->enc;
        ret = init_output_stream_encode(ctx, ost);
        if (ret < 0)
            return ret;
        if (!av_dict_get(ost->encoder_opts, "threads", nullptr, 0))
            av_dict_set(&ost->encoder_opts, "threads", "auto", 0);
        // opaque points at the run, so callbacks from encoder threads can reach this context.
        ost->enc_ctx->opaque = ctx; // routes messages of encoder threads to this run
        InputStream *src_ist = source_of(ctx, ost);
        if (src_ist && src_ist->dec && src_ist->dec->type == AVMEDIA_TYPE_SUBTITLE && codec->type == AVMEDIA_TYPE_SUBTITLE) {
            if (src_ist->dec_ctx->subtitle_header) {
                // The ASS header ends with a NUL the encoder relies on.
                ost->enc_ctx->subtitle_header = (uint8_t *)av_mallocz(src_ist->dec_ctx->subtitle_header_size + 1);
                if (!ost->enc_ctx->subtitle_header)
                    return AVERROR(ENOMEM);
                memcpy(ost->enc_ctx->subtitle_header, src_ist->dec_ctx->subtitle_header,
                       src_ist->dec_ctx->subtitle_header_size);
                ost->enc_ctx->subtitle_header_size = src_ist->dec_ctx->subtitle_header_size;
            }
            const AVCodecDescriptor *in = avcodec_descriptor_get(src_ist->dec->id);
            const AVCodecDescriptor *out = avcodec_descriptor_get(codec->id);
            int input_props = in ? in->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
            int output_props = out ? out->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
            // Conversion between text and bitmap subtitles is refused; an unknown kind on either
            // side is let through.
            if (input_props && output_props && input_props != output_props) {
                error = "Subtitle encoding currently only possible from text to text or bitmap to bitmap";
                return AVERROR_INVALIDDATA;
            }
        }
        // Audio encoders that carry no bit-rate default of their own get 128 kbit/s.
        if (codec->type == AVMEDIA_TYPE_AUDIO && strcmp(codec->name, "aac") && strcmp(codec->name, "libmp3lame") &&
            !av_dict_get(ost->encoder_opts, "b", nullptr, 0) && !av_dict_get(ost->encoder_opts, "ab", nullptr, 0))
            av_dict_set(&ost->encoder_opts, "b", "128000", 0);
        ret = hw_device_setup_for_encode(ctx, ost);
        if (ret < 0) {
            error = "Device setup failed for encoder on output stream #" + std::to_string(ost->file_index) + ":" +
                    std::to_string(ost->index) + " : " + error_text(ret);
            return ret;
        }
        ret = check_pass2_statistics(ost, codec);
        // The encoder is opened only if the second-pass statistics check passed.
        if (ret >= 0)
            ret = avcodec_open2(ost->enc_ctx, codec, &ost->encoder_opts);
        if (ret < 0) {
            // An experimental encoder ends the run quietly.
            if (ret == AVERROR_EXPERIMENTAL)
                abort_codec_experimental(ctx, codec, 1);
            char buf[1024];
            snprintf(buf, sizeof(buf),
                     "Error while opening encoder for output stream #%d:%d - maybe incorrect parameters such as "
                     "bit_rate, rate, width or height",
                     ost->file_index, ost->index);
            error = buf;
            return ret;
        }
        // For audio encoders with a fixed frame size, the sink hands out frames of exactly
        // frame_size samples, for example 1024.
        if (ost->enc->type == AVMEDIA_TYPE_AUDIO && !(ost->enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
            ost->enc_ctx->frame_size > 0)
            av_buffersink_set_frame_size(ost->filter->filter, ost->enc_ctx->frame_size);
        assert_avoptions(ctx, ost->encoder_opts);
        // Values below 1000 likely mean kbit/s were given, since the unit is bits/s; codec2 is
        // exempt.
        if (ost->enc_ctx->bit_rate && ost->enc_ctx->bit_rate < 1000 && ost->enc_ctx->codec_id != AV_CODEC_ID_CODEC2)
            av_log(nullptr, AV_LOG_WARNING,
                   "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s\n");
        // The stream parameters come from the opened encoder, so they reflect what open decided.
        ret = avcodec_parameters_from_context(ost->st->codecpar, ost->enc_ctx);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_FATAL, "Error initializing the output stream codec context.\n");
            fatal_quiet(ctx);
        }
        if (ost->enc_ctx->nb_coded_side_data) {
            for (int i = 0; i < ost->enc_ctx->nb_coded_side_data; i++) {
                const AVPacketSideData *sd_src = &ost->enc_ctx->coded_side_data[i];
                uint8_t *dst_data = av_stream_new_side_data(ost->st, sd_src->type, sd_src->size);
                if (!dst_data)
                    return AVERROR(ENOMEM);
                memcpy(dst_data, sd_src->data, sd_src->size);
            }
        }
        InputStream *ist = source_of(ctx, ost);
        if (ist) {
            // Input side data is copied after the encoder's, except CPB properties.
            for (int i = 0; i < ist->st->nb_side_data; i++) {
                const AVPacketSideData *sd = &ist->st->side_data[i];
                if (sd->type == AV_PKT_DATA_CPB_PROPERTIES)
                    continue;
                uint8_t *dst = av_stream_new_side_data(ost->st, sd->type, sd->size);
                if (!dst)
                    return AVERROR(ENOMEM);
                memcpy(dst, sd->data, sd->size);
                // With autorotate, the copied display matrix is reset to zero rotation.
                if (ist->autorotate && sd->type == AV_PKT_DATA_DISPLAYMATRIX)
                    av_display_rotation_set((int32_t *)dst, 0);
            }
        }
        // When the muxer time base is unset, the reduced encoder time base is used.
        if (ost->st->time_base.num <= 0 || ost->st->time_base.den <= 0)
            ost->st->time_base = av_add_q(ost->enc_ctx->time_base, AVRational{0, 1});
        // The source's duration, as a hint to the muxer.
        if (ost->st->duration <= 0 && ist && ist->st->duration > 0)
            ost->st->duration = av_rescale_q(ist->st->duration, ist->st->time_base, ost->st->time_base);
        ost->st->codecpar->codec_tag = ost->enc_ctx->codec_tag;
    } else if (ost->stream_copy) {
        ret = init_output_stream_streamcopy(ctx, ost);
        if (ret < 0)
            return ret;
    }
    // Disposition is applied after the encoder or copy set-up wrote its own, so the option has the
    // last word.
    if (!ost->disposition.empty()) {
        ret = apply_disposition(ost);
        if (ret < 0) {
            error = "Invalid disposition '" + ost->disposition + "'";
            return ret;
        }
    }
    // Bitstream filters come after the parameters are final, since they copy from codecpar.
    ret = init_output_bsfs(ost);
    if (ret < 0)
        return ret;
    // The flag is set before the check so this stream counts as ready.
    ost->initialized = 1;
    ret = check_init_output_file(ctx, ctx->output_files[ost->file_index], ost->file_index);
    if (ret < 0)
        return ret;
    return ret;
}

// Opens the decoder when one is needed, then marks next_pts and next_dts unset. This makes
// process_input skip its timestamp checks until the first packet.
int init_input_stream(TranscodeContext *ctx, int ist_index, std::string &error)
{
    InputStream *ist = ctx->input_streams[ist_index];
    if (ist->decoding_needed) {
        const AVCodec *codec = ist->dec;
        if (!codec) {
            error = "Decoder (codec " + std::string(avcodec_get_name(ist->dec_ctx->codec_id)) +
                    ") not found for input stream #" + std::to_string(ist->file_index) + ":" +
                    std::to_string(ist->st->index);
            return AVERROR(EINVAL);
        }
        ist->dec_ctx->opaque = ctx; // routes messages of decoder threads to this run
        // Threads default to "auto", but attached pictures are always forced to one thread.
        if (!av_dict_get(ist->decoder_opts, "threads", nullptr, 0))
            av_dict_set(&ist->decoder_opts, "threads", "auto", 0);
        if (ist->st->disposition & AV_DISPOSITION_ATTACHED_PIC)
            av_dict_set(&ist->decoder_opts, "threads", "1", 0);
        ist->dec_ctx->pkt_timebase = ist->st->time_base;
        int ret = hw_device_setup_for_decode(ctx, ist);
        if (ret < 0) {
            error = "Device setup failed for decoder on input stream #" + std::to_string(ist->file_index) + ":" +
                    std::to_string(ist->st->index) + " : " + error_text(ret);
            return ret;
        }
        ret = avcodec_open2(ist->dec_ctx, codec, &ist->decoder_opts);
        if (ret < 0) {
            if (ret == AVERROR_EXPERIMENTAL)
                abort_codec_experimental(ctx, codec, 0);
            error = "Error while opening decoder for input stream #" + std::to_string(ist->file_index) + ":" +
                    std::to_string(ist->st->index) + " : " + error_text(ret);
            return ret;
        }
        // Leftover decoder options are fatal, as for encoders.
        assert_avoptions(ctx, ist->decoder_opts);
    }
    ist->next_pts = AV_NOPTS_VALUE;
    ist->next_dts = AV_NOPTS_VALUE;
    return 0;
}

} // namespace

// Wraps init_output_stream and ends the run with a message on failure.
void init_output_stream_or_stop(TranscodeContext *ctx, OutputStream *ost)
{
    std::string error;
    int ret = init_output_stream(ctx, ost, error);
    if (ret < 0) {
        if (error.empty())
            error = error_text(ret);
        fatal(ctx, "Error initializing output stream %d:%d -- %s\n", ost->file_index, ost->index, error.c_str());
    }
}

// Prepares the run. It sets stream start times for rate emulation, opens the decoders and
// initializes outputs that have no filter. Files whose format has no streams get their header, the
// stream mapping is logged, and the run is marked initialized.
void transcode_init(TranscodeContext *ctx)
{
    borrow_graph_sources(ctx);
    // All start times are taken before any decoder opens.
    for (int i = 0; i < ctx->nb_input_streams; i++)
        ctx->input_streams[i]->start = av_gettime_relative();
    for (int i = 0; i < ctx->nb_input_streams; i++) {
        std::string error;
        if (init_input_stream(ctx, i, error) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "%s\n", error.c_str());
            fatal_quiet(ctx);
        }
    }
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        // Streams fed by a filter are not initialized here.
        if (ctx->output_streams[i]->filter)
            continue;
        init_output_stream_or_stop(ctx, ctx->output_streams[i]);
    }
    for (int i = 0; i < ctx->nb_output_files; i++) {
        OutputFile *of = ctx->output_files[i];
        // These files have no streams to wait for, so check_init_output_file writes their header
        // right away.
        if (of->ctx->oformat->flags & AVFMT_NOSTREAMS) {
            if (check_init_output_file(ctx, of, i) < 0)
                fatal_quiet(ctx);
        }
    }
    // Logs one line per output stream showing where its data comes from.
    av_log(nullptr, AV_LOG_INFO, "Stream mapping:\n");
    log_graph_mapping(ctx);
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        if (!ost->attachment_filename.empty()) {
            av_log(nullptr, AV_LOG_INFO, "  File %s -> Stream #%d:%d\n", ost->attachment_filename.c_str(),
                   ost->file_index, ost->index);
            continue;
        }
        if (ost->filter && !filtergraph_is_simple(ost->filter->graph)) {
            av_log(nullptr, AV_LOG_INFO, "  %s", ost->filter->name.c_str());
            if (ctx->nb_filtergraphs > 1)
                av_log(nullptr, AV_LOG_INFO, " (graph %d)", ost->filter->graph->index);
            av_log(nullptr, AV_LOG_INFO, " -> Stream #%d:%d (%s)\n", ost->file_index, ost->index,
                   ost->enc ? ost->enc->name : "?");
            continue;
        }
        if (ost->source_index < 0)
            continue;
        InputStream *ist = ctx->input_streams[ost->source_index];
        av_log(nullptr, AV_LOG_INFO, "  Stream #%d:%d -> #%d:%d", ist->file_index, ist->st->index, ost->file_index,
               ost->index);
        if (ost->stream_copy) {
            av_log(nullptr, AV_LOG_INFO, " (copy)");
        } else {
            const AVCodec *in_codec = ist->dec;
            const AVCodec *out_codec = ost->enc;
            const char *decoder_name = "?", *in_codec_name = "?", *encoder_name = "?", *out_codec_name = "?";
            if (in_codec) {
                decoder_name = in_codec->name;
                in_codec_name = avcodec_descriptor_get(in_codec->id)->name;
                // "native" is shown when the decoder's name equals its codec's name.
                if (!strcmp(decoder_name, in_codec_name))
                    decoder_name = "native";
            }
            if (out_codec) {
                encoder_name = out_codec->name;
                out_codec_name = avcodec_descriptor_get(out_codec->id)->name;
                // The same "native" rule applies to the encoder.
                if (!strcmp(encoder_name, out_codec_name))
                    encoder_name = "native";
            }
            av_log(nullptr, AV_LOG_INFO, " (%s (%s) -> %s (%s))", in_codec_name, decoder_name, out_codec_name,
                   encoder_name);
        }
        av_log(nullptr, AV_LOG_INFO, "\n");
    }
    ctx->transcode_init_done = 1;
}

} // namespace lumaret_transcode
