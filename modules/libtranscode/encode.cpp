// Encoding: filtered frames into the encoders (video sync, forced key
// frames, subtitles) and draining the encoders at the end of a run.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/eval.h>
#include <libavutil/fifo.h>
#include <libavutil/time.h>
#include <cmath>
#include <cstring>
}

namespace lumaret_transcode {

namespace {

// Stamps the frame with a pts, sends it to the encoder and passes on every packet the encoder has
// ready; it returns early, sending nothing, once the stream's recording time has been reached.
void do_audio_out(TranscodeContext *ctx, OutputFile *of, OutputStream *ost, AVFrame *frame)
{
    AVCodecContext *enc = ost->enc_ctx;
    if (!check_recording_time(ctx, ost))
        return;
    // A frame with no pts, or any frame when audio_sync_method is negative, takes the running
    // sync_opts, so the output timeline continues where the previous frame ended.
    if (frame->pts == AV_NOPTS_VALUE || ctx->opts->audio_sync_method < 0)
        frame->pts = ost->sync_opts;
    // The next expected pts is this pts plus the sample count; for example, pts 1024 with 1024
    // samples gives 2048.
    ost->sync_opts = frame->pts + frame->nb_samples;
    ost->samples_encoded += frame->nb_samples;
    ost->frames_encoded++;
    int ret = avcodec_send_frame(enc, frame);
    if (ret < 0)
        fatal(ctx, "Audio encoding failed\n");
    // Drains packets until the encoder asks for more input; any other negative return is fatal.
    while (1) {
        ret = avcodec_receive_packet(enc, ost->pkt);
        if (ret == AVERROR(EAGAIN))
            break;
        if (ret < 0)
            fatal(ctx, "Audio encoding failed\n");
        output_packet(ctx, of, ost->pkt, ost, 0);
    }
}

// Returns the median of three values with three compare-and-swaps; for example, (3, 1, 2) becomes
// (1, 3, 2), then (1, 2, 3), and returns 2.
int mid_pred(int a, int b, int c)
{
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    return b;
}

bool force_key_frame(OutputStream *ost, const AVFrame *in_picture, bool is_new_picture, double pts_time);

// Decides how many times to encode the picture (nb_frames), and how many of those repeat the
// previous picture (nb0_frames), from the gap between the input time sync_ipts and the output
// counter sync_opts. Both are in encoder time-base ticks, and a null picture means the filter
// graph has ended.
void do_video_out(TranscodeContext *ctx, OutputFile *of, OutputStream *ost, AVFrame *next_picture, double sync_ipts)
{
    RunOptions *ro = ctx->opts;
    AVCodecContext *enc = ost->enc_ctx;
    InputStream *ist = source_of(ctx, ost);
    int nb_frames, nb0_frames;
    double delta, delta0;
    double duration = 0;
    // Duration is one frame in encoder ticks; for example, 25 fps with time base 1/90000 gives 1 /
    // (25 * (1/90000)) = 3600.
    AVRational frame_rate = av_buffersink_get_frame_rate(ost->filter->filter);
    if (frame_rate.num > 0 && frame_rate.den > 0)
        duration = 1 / (av_q2d(frame_rate) * av_q2d(enc->time_base));
    if (ist && ist->st->start_time != AV_NOPTS_VALUE && ost->frame_rate.num)
        duration = FFMIN(duration, 1 / (av_q2d(ost->frame_rate) * av_q2d(enc->time_base)));
    // With no user filters, the packet duration of the frame, converted into encoder ticks,
    // overrides the rate-derived duration when it rounds to at least one tick.
    if (ost->filters_script.empty() && ost->filters.empty() && next_picture && ist &&
        lrintf(next_picture->pkt_duration * av_q2d(ist->st->time_base) / av_q2d(enc->time_base)) > 0)
        duration = lrintf(next_picture->pkt_duration * av_q2d(ist->st->time_base) / av_q2d(enc->time_base));

    // At the end of the stream, the median of the last three nb0_frames values is used for both
    // counts, so the held last frame is repeated about as often as recent frames were.
    if (!next_picture) {
        nb0_frames = nb_frames = mid_pred(ost->last_nb0_frames[0], ost->last_nb0_frames[1], ost->last_nb0_frames[2]);
    } else {
        delta0 = sync_ipts - ost->sync_opts;
        delta = delta0 + duration;
        nb0_frames = 0;
        nb_frames = 1;
        int format_video_sync = ro->video_sync_method;
        // Auto mode picks VFR for avi, passthrough for variable-fps formats without timestamps,
        // VFR for other variable-fps formats and CFR otherwise. It then relaxes CFR to VSCFR for a
        // single-stream input with no ts offset, or when timestamps are copied.
        if (format_video_sync == VSYNC_AUTO) {
            if (!strcmp(of->ctx->oformat->name, "avi")) {
                format_video_sync = VSYNC_VFR;
            } else {
                format_video_sync = (of->ctx->oformat->flags & AVFMT_VARIABLE_FPS)
                                        ? ((of->ctx->oformat->flags & AVFMT_NOTIMESTAMPS) ? VSYNC_PASSTHROUGH : VSYNC_VFR)
                                        : VSYNC_CFR;
            }
            if (ist && format_video_sync == VSYNC_CFR && ctx->input_files[ist->file_index]->ctx->nb_streams == 1 &&
                ctx->input_files[ist->file_index]->input_ts_offset == 0)
                format_video_sync = VSYNC_VSCFR;
            if (format_video_sync == VSYNC_CFR && ro->copy_ts)
                format_video_sync = VSYNC_VSCFR;
        }
        ost->is_cfr = (format_video_sync == VSYNC_CFR || format_video_sync == VSYNC_VSCFR);
        // A frame that starts a little early but still overlaps the slot is clipped. For example,
        // delta0 = -0.3 and duration = 1 give delta = 0.7, so duration becomes 0.7, delta0 becomes
        // 0 and the frame counts as starting exactly at sync_opts.
        if (delta0 < 0 && delta > 0 && format_video_sync != VSYNC_PASSTHROUGH && format_video_sync != VSYNC_DROP) {
            if (delta0 < -0.6)
                av_log(nullptr, AV_LOG_VERBOSE, "Past duration %f too large\n", -delta0);
            else
                av_log(nullptr, AV_LOG_DEBUG, "Clipping frame in rate conversion by %f\n", -delta0);
            sync_ipts = ost->sync_opts;
            duration += delta0;
            delta0 = 0;
        }
        switch (format_video_sync) {
        case VSYNC_VSCFR:
            // On the first frame, VSCFR jumps the output counter forward to the input time instead
            // of filling the initial gap with copies.
            if (ost->frame_number == 0 && delta0 >= 0.5) {
                av_log(nullptr, AV_LOG_DEBUG, "Not duplicating %d initial frames\n", (int)lrintf(delta0));
                delta = duration;
                delta0 = 0;
                ost->sync_opts = llrint(sync_ipts);
            }
            /* fall through */
        case VSYNC_CFR:
            // CFR example: sync_ipts 10, sync_opts 8 and duration 1 give delta0 = 2 and delta = 3.
            // That yields nb_frames = 3 and nb0_frames = lrintf(1.4) = 1, so the previous picture
            // is repeated once and the new one is encoded twice.
            if (ro->frame_drop_threshold && delta < ro->frame_drop_threshold && ost->frame_number) {
                nb_frames = 0;
            } else if (delta < -1.1) {
                nb_frames = 0;
            } else if (delta > 1.1) {
                nb_frames = (int)lrintf(delta);
                if (delta0 > 1.1)
                    nb0_frames = (int)lrintf(delta0 - 0.6);
            }
            break;
        case VSYNC_VFR:
            // VFR drops a frame at least 0.6 ticks late, and resynchronises the counter to the
            // input time when the frame is more than 0.6 ticks ahead.
            if (delta <= -0.6)
                nb_frames = 0;
            else if (delta > 0.6)
                ost->sync_opts = llrint(sync_ipts);
            break;
        case VSYNC_DROP:
        case VSYNC_PASSTHROUGH:
            ost->sync_opts = llrint(sync_ipts);
            break;
        default:
            break;
        }
    }
    // Clamps to the frames still allowed by max_frames, and nb0_frames never exceeds nb_frames.
    nb_frames = (int)FFMIN((int64_t)nb_frames, ost->max_frames - ost->frame_number);
    nb0_frames = FFMIN(nb0_frames, nb_frames);
    // Keeps a three-entry history of nb0_frames with the newest at index 0; the end-of-stream
    // branch above takes its median.
    memmove(ost->last_nb0_frames + 1, ost->last_nb0_frames, sizeof(ost->last_nb0_frames[0]) * 2);
    ost->last_nb0_frames[0] = nb0_frames;

    // The previous picture was held back and none of its copies is being emitted now, so it counts
    // as dropped.
    if (nb0_frames == 0 && ost->last_dropped) {
        ctx->nb_frames_drop++;
        av_log(nullptr, AV_LOG_VERBOSE, "*** dropping frame %d from stream %d at ts %" PRId64 "\n", ost->frame_number,
               ost->st->index, ost->last_frame ? ost->last_frame->pts : 0);
    }
    // The expected count is one for the new picture plus one for a previously held picture now
    // emitted; anything beyond that is duplication. For example, nb_frames 3 with nb0_frames 1 and
    // no held picture adds 2 duplicates.
    if (nb_frames > (nb0_frames && ost->last_dropped) + (nb_frames > nb0_frames)) {
        if (nb_frames > ro->dts_error_threshold * 30) {
            av_log(nullptr, AV_LOG_ERROR, "%d frame duplication too large, skipping\n", nb_frames - 1);
            ctx->nb_frames_drop++;
            return;
        }
        ctx->nb_frames_dup += nb_frames - (nb0_frames && ost->last_dropped) - (nb_frames > nb0_frames);
        av_log(nullptr, AV_LOG_VERBOSE, "*** %d dup!\n", nb_frames - 1);
        // The warning threshold grows tenfold each time it fires, so the warning repeats only at
        // each order of magnitude.
        if (ctx->nb_frames_dup > ctx->dup_warning) {
            av_log(nullptr, AV_LOG_WARNING, "More than %d frames duplicated\n", ctx->dup_warning);
            ctx->dup_warning *= 10;
        }
    }
    // Marks the new picture as held back when every copy emitted this call (possibly none) was of
    // the previous picture.
    ost->last_dropped = nb_frames == nb0_frames && next_picture;

    for (int i = 0; i < nb_frames; i++) {
        // The first nb0_frames iterations re-encode the stored previous picture, if there is one.
        AVFrame *in_picture = (i < nb0_frames && ost->last_frame) ? ost->last_frame : next_picture;
        if (!in_picture)
            return;
        // Output pts comes from the frame counter, which advances by one per encoded frame further
        // down.
        in_picture->pts = ost->sync_opts;
        if (!check_recording_time(ctx, ost))
            return;
        in_picture->quality = enc->global_quality;
        // Clearing the picture type leaves the choice to the encoder unless a key frame is forced
        // just below.
        in_picture->pict_type = AV_PICTURE_TYPE_NONE;
        // Forced key-frame times are measured from the first pts the stream encodes.
        if (ost->forced_kf_ref_pts == AV_NOPTS_VALUE && in_picture->pts != AV_NOPTS_VALUE)
            ost->forced_kf_ref_pts = in_picture->pts;
        double pts_time = in_picture->pts != AV_NOPTS_VALUE
                              ? (in_picture->pts - ost->forced_kf_ref_pts) * av_q2d(enc->time_base)
                              : NAN;
        // Only the first encoding of the new picture counts as new, so copies never inherit a key
        // frame from the source.
        if (force_key_frame(ost, in_picture, in_picture == next_picture && i == nb0_frames, pts_time)) {
            in_picture->pict_type = AV_PICTURE_TYPE_I;
            av_log(nullptr, AV_LOG_DEBUG, "Forced keyframe at time %f\n", pts_time);
        }
        ost->frames_encoded++;
        int ret = avcodec_send_frame(enc, in_picture);
        if (ret < 0)
            fatal(ctx, "Video encoding failed\n");
        int frame_size = 0;
        while (1) {
            ret = avcodec_receive_packet(enc, ost->pkt);
            if (ret == AVERROR(EAGAIN))
                break;
            if (ret < 0)
                fatal(ctx, "Video encoding failed\n");
            // Encoders without delay capability get the counter value, which still equals the pts
            // of the frame just sent because the increment comes after this loop.
            if (ost->pkt->pts == AV_NOPTS_VALUE && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY))
                ost->pkt->pts = ost->sync_opts;
            frame_size = ost->pkt->size;
            output_packet(ctx, of, ost->pkt, ost, 0);
            // The statistics belong to the packet just taken: the library
            // clears them on the next call.
            write_pass_log(ost);
        }
        ost->sync_opts++;
        ost->frame_number++;
        if (!ro->vstats_filename.empty() && frame_size)
            write_video_stats(ctx, ost, frame_size);
    }
    // Keeps a reference to this picture so the next call can repeat it; at the end of the stream
    // the stored frame is freed instead.
    if (!ost->last_frame)
        ost->last_frame = av_frame_alloc();
    av_frame_unref(ost->last_frame);
    if (next_picture && ost->last_frame)
        av_frame_ref(ost->last_frame, next_picture);
    else
        av_frame_free(&ost->last_frame);
}

// Whether the picture about to be encoded must become a key frame.
bool force_key_frame(OutputStream *ost, const AVFrame *in_picture, bool is_new_picture, double pts_time)
{
    // The first rule is an explicit time list, consumed one entry per call, so if several listed
    // times have passed, each following frame is forced until the list catches up.
    if (ost->forced_kf_index < (int)ost->forced_kf_pts.size() && in_picture->pts != AV_NOPTS_VALUE &&
        in_picture->pts >= ost->forced_kf_pts[ost->forced_kf_index]) {
        ost->forced_kf_index++;
        return true;
    }
    // The second rule is an expression; its time variable is set to pts_time, a non-zero result
    // records the frame count and time of this forced frame, and the frame counter grows on every
    // call.
    if (ost->forced_keyframes_pexpr) {
        double *v = ost->forced_keyframes_expr_const_values;
        v[FKF_T] = pts_time;
        double res = av_expr_eval(ost->forced_keyframes_pexpr, v, nullptr);
        bool forced = false;
        if (res) {
            v[FKF_PREV_FORCED_N] = v[FKF_N];
            v[FKF_PREV_FORCED_T] = v[FKF_T];
            v[FKF_N_FORCED] += 1;
            forced = true;
        }
        v[FKF_N] += 1;
        return forced;
    }
    // The last rule follows the source: only a new picture that was a key frame at input is
    // forced.
    return ost->forced_keyframes_source && is_new_picture && in_picture->key_frame == 1;
}

// Whether a packet of the stream was written or waits for the file header.
bool stream_has_packets(OutputStream *ost)
{
    return ost->packets_written > 0 || (ost->muxing_queue && av_fifo_can_read(ost->muxing_queue) > 0);
}

} // namespace

// Pulls every frame already waiting in each output stream's buffer sink, without asking the graph
// for more, and routes it to the audio or video path. It returns 0, or ENOMEM if the reusable
// frame cannot be allocated.
int reap_filters(TranscodeContext *ctx, int flush)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        OutputFile *of = ctx->output_files[ost->file_index];
        if (!ost->filter || !ost->filter->graph->graph)
            continue;
        AVFilterContext *filter = ost->filter->filter;
        if (!ost->initialized)
            init_output_stream_or_stop(ctx, ost);
        if (!ost->filtered_frame && !(ost->filtered_frame = av_frame_alloc()))
            return AVERROR(ENOMEM);
        AVFrame *filtered_frame = ost->filtered_frame;
        AVCodecContext *enc = ost->enc_ctx;
        while (1) {
            double float_pts = AV_NOPTS_VALUE;
            int ret = av_buffersink_get_frame_flags(filter, filtered_frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
            if (ret < 0) {
                // EAGAIN and EOF end this stream's loop normally; with flush set, EOF on video
                // makes one last call with no picture, to emit the held frame.
                if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
                    av_log(nullptr, AV_LOG_WARNING, "Error in av_buffersink_get_frame_flags(): %s\n",
                           error_text(ret).c_str());
                } else if (flush && ret == AVERROR_EOF) {
                    if (av_buffersink_get_type(filter) == AVMEDIA_TYPE_VIDEO)
                        do_video_out(ctx, of, ost, nullptr, AV_NOPTS_VALUE);
                }
                break;
            }
            // Frames for a finished stream are still drained from the sink, then discarded.
            if (ost->finished) {
                av_frame_unref(filtered_frame);
                continue;
            }
            if (filtered_frame->pts != AV_NOPTS_VALUE) {
                int64_t start_time = (of->start_time == AV_NOPTS_VALUE) ? 0 : of->start_time;
                AVRational filter_tb = av_buffersink_get_time_base(filter);
                AVRational tb = enc->time_base;
                // The encoder time base is temporarily given up to 16 extra denominator bits, so
                // that float_pts keeps the sub-tick fraction. For example, den 90000 has av_log2
                // 16, so 13 extra bits are used, and den 25 gets the full 16.
                int extra_bits = av_clip(29 - av_log2(tb.den), 0, 16);
                tb.den <<= extra_bits;
                float_pts = av_rescale_q(filtered_frame->pts, filter_tb, tb) - av_rescale_q(start_time, AV_TIME_BASE_Q, tb);
                float_pts /= 1 << extra_bits;
                // Adds 1/131072 away from zero, so that values landing just under a whole tick
                // round as intended.
                float_pts += FFSIGN(float_pts) * 1.0 / (1 << 17);
                // The integer pts is rescaled separately into encoder ticks, relative to the
                // output start time, or to zero when none is set.
                filtered_frame->pts = av_rescale_q(filtered_frame->pts, filter_tb, enc->time_base) -
                                      av_rescale_q(start_time, AV_TIME_BASE_Q, enc->time_base);
            }
            switch (av_buffersink_get_type(filter)) {
            case AVMEDIA_TYPE_VIDEO:
                // The frame's aspect ratio is adopted unless one was set on the stream.
                if (!ost->frame_aspect_ratio.num)
                    enc->sample_aspect_ratio = filtered_frame->sample_aspect_ratio;
                do_video_out(ctx, of, ost, filtered_frame, float_pts);
                break;
            case AVMEDIA_TYPE_AUDIO:
                // A channel-count change that the encoder cannot follow is reported, and that
                // frame is skipped.
                if (!(enc->codec->capabilities & AV_CODEC_CAP_PARAM_CHANGE) &&
                    enc->ch_layout.nb_channels != filtered_frame->ch_layout.nb_channels) {
                    av_log(nullptr, AV_LOG_ERROR,
                           "Audio filter graph output is not normalized and encoder does not support parameter "
                           "changes\n");
                    break;
                }
                do_audio_out(ctx, of, ost, filtered_frame);
                break;
            default:
                break;
            }
            av_frame_unref(filtered_frame);
        }
    }
    return 0;
}

// Encodes one subtitle into one packet, or two for DVB, with packet pts and duration in the mux
// time base. A subtitle without a pts is refused, and is fatal only when exit_on_error is set.
void do_subtitle_out(TranscodeContext *ctx, OutputFile *of, OutputStream *ost, AVSubtitle *sub)
{
    const int subtitle_out_max_size = 1024 * 1024;
    if (sub->pts == AV_NOPTS_VALUE) {
        av_log(nullptr, AV_LOG_ERROR, "Subtitle packets must have a pts\n");
        if (ctx->opts->exit_on_error)
            fatal_quiet(ctx);
        return;
    }
    AVCodecContext *enc = ost->enc_ctx;
    // One 1 MiB buffer is allocated on first use and shared by all subtitle streams in the
    // context.
    if (!ctx->subtitle_out && !(ctx->subtitle_out = (uint8_t *)av_malloc(subtitle_out_max_size)))
        fatal(ctx, "Failed to allocate subtitle_out\n");
    // DVB subtitles need one packet to draw and one to clear.
    int nb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
    int64_t pts = sub->pts;
    if (of->start_time != AV_NOPTS_VALUE)
        pts -= of->start_time;
    for (int i = 0; i < nb; i++) {
        unsigned save_num_rects = sub->num_rects;
        ost->sync_opts = av_rescale_q(pts, AV_TIME_BASE_Q, enc->time_base);
        if (!check_recording_time(ctx, ost))
            return;
        sub->pts = pts;
        // Folds the display start (milliseconds) into pts (AV_TIME_BASE units) and makes the end
        // time relative to it, so start_display_time is zero from here on.
        sub->pts += av_rescale_q(sub->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        sub->end_display_time -= sub->start_display_time;
        sub->start_display_time = 0;
        // The second DVB packet is encoded with no rectangles, which clears the display; the count
        // is restored afterwards.
        if (i == 1)
            sub->num_rects = 0;
        ost->frames_encoded++;
        int size = avcodec_encode_subtitle(enc, ctx->subtitle_out, subtitle_out_max_size, sub);
        if (i == 1)
            sub->num_rects = save_num_rects;
        if (size < 0)
            fatal(ctx, "Subtitle encoding failed\n");
        AVPacket *pkt = ost->pkt;
        av_packet_unref(pkt);
        if (av_new_packet(pkt, size) < 0)
            fatal_quiet(ctx);
        memcpy(pkt->data, ctx->subtitle_out, size);
        pkt->pts = av_rescale_q(sub->pts, AV_TIME_BASE_Q, ost->mux_timebase);
        pkt->duration = av_rescale_q(sub->end_display_time, AVRational{1, 1000}, ost->mux_timebase);
        if (enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE) {
            // Since the start offset is already zero, the first packet keeps the base pts; the
            // clearing packet is placed end_display_time later.
            if (i == 0)
                pkt->pts += av_rescale_q(sub->start_display_time, AVRational{1, 1000}, ost->mux_timebase);
            else
                pkt->pts += av_rescale_q(sub->end_display_time, AVRational{1, 1000}, ost->mux_timebase);
        }
        pkt->dts = pkt->pts;
        output_packet(ctx, of, pkt, ost, 0);
    }
}

// Drains every opened audio and video encoder at the end of a run. For video, it stops once the
// deadline (in av_gettime_relative microseconds) has passed and the stream has a written or queued
// packet.
void flush_encoders(TranscodeContext *ctx, int64_t deadline)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        AVCodecContext *enc = ost->enc_ctx;
        OutputFile *of = ctx->output_files[ost->file_index];
        if (!ost->encoding_needed)
            continue;
        // A stream that never got data still has its graph configured, from the input streams'
        // codec parameters, when the graph was not built yet, so its encoder can be opened and
        // flushed; if some input format is still unknown, the stream is skipped.
        if (!ost->initialized) {
            FilterGraph *fg = ost->filter ? ost->filter->graph : nullptr;
            av_log(nullptr, AV_LOG_WARNING, "Finishing stream %d:%d without any data written to it.\n",
                   ost->file_index, ost->st->index);
            if (fg && !fg->graph) {
                for (InputFilter *ifilter : fg->inputs) {
                    if (ifilter->format < 0)
                        ifilter_parameters_from_codecpar(ifilter, ctx->input_streams[ifilter->ist_index]->st->codecpar);
                }
                if (!ifilter_has_all_input_formats(fg))
                    continue;
                if (configure_filtergraph(ctx, fg) < 0)
                    fatal(ctx, "Error configuring filter graph\n");
                finish_output_stream(ctx, ost);
            }
            if (!fg || !fg->graph)
                continue;
            init_output_stream_or_stop(ctx, ost);
        }
        if (!avcodec_is_open(enc))
            continue;
        // Audio encoders with a frame size of 1 or less are skipped.
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1)
            continue;
        if (enc->codec_type != AVMEDIA_TYPE_VIDEO && enc->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        // A null frame starts draining; EOF here means draining had already started, which is
        // accepted.
        int ret = avcodec_send_frame(enc, nullptr);
        if (ret < 0 && ret != AVERROR_EOF)
            fatal(ctx, "%s encoding failed: %s\n", enc->codec_type == AVMEDIA_TYPE_VIDEO ? "Video" : "Audio",
                  error_text(ret).c_str());
        while (1) {
            ret = avcodec_receive_packet(enc, ost->pkt);
            if (ret == AVERROR_EOF)
                break;
            if (ret < 0)
                fatal(ctx, "%s encoding failed: %s\n", enc->codec_type == AVMEDIA_TYPE_VIDEO ? "Video" : "Audio",
                      error_text(ret).c_str());
            // Once the muxer side is finished, remaining packets are only drained and discarded.
            if (ost->finished & MUXER_FINISHED) {
                av_packet_unref(ost->pkt);
                continue;
            }
            // A packet the encoder has given out is always kept.
            int pkt_size = ost->pkt->size;
            output_packet(ctx, of, ost->pkt, ost, 0);
            write_pass_log(ost);
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && !ctx->opts->vstats_filename.empty())
                write_video_stats(ctx, ost, pkt_size);
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && av_gettime_relative() > deadline &&
                stream_has_packets(ost)) {
                av_log(nullptr, AV_LOG_VERBOSE,
                       "Stop requested: dropping the frames still queued in the encoder of output stream %d:%d.\n",
                       ost->file_index, ost->index);
                break;
            }
        }
        // Each drained stream gets one final call with the end flag set, also when the deadline
        // ended the loop.
        output_packet(ctx, of, ost->pkt, ost, 1);
    }
}

} // namespace lumaret_transcode
