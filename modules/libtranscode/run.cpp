// Run set-up, the main loop, decoding, encoding, muxing, progress and clean-up.
#include "modules/libtranscode/engine.h"

#include <cmath>
#include <cstring>

namespace lumaret_transcode {

namespace {

// Video sync methods. AUTO is resolved for each picture in do_video_out. CFR duplicates and drops
// pictures to hold a fixed rate; VSCFR does the same without filling the gap before the first
// picture; VFR only drops; PASSTHROUGH and DROP give each picture its own time, and DROP also
// makes write_packet clear the packet timestamps.
enum { VSYNC_AUTO = -1, VSYNC_PASSTHROUGH = 0, VSYNC_CFR = 1, VSYNC_VFR = 2, VSYNC_VSCFR = 0xfe, VSYNC_DROP = 0xff };

// avcodec_open2 removes the options it used, so any entry left names an option nobody knew. The
// empty key with AV_DICT_IGNORE_SUFFIX matches the first entry, and the run stops naming it.
void assert_avoptions(TranscodeContext *ctx, AVDictionary *m)
{
    const AVDictionaryEntry *t = av_dict_get(m, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (t)
        fatal(ctx, "Option %s not found.\n", t->key);
}

// Both arguments are ignored; the run ends through fatal_quiet with no message of its own.
void abort_codec_experimental(TranscodeContext *ctx, const AVCodec *c, int encoder)
{
    (void)c;
    (void)encoder;
    fatal_quiet(ctx);
}

// A negative source_index means the output has no input stream of its own; such outputs get null,
// which callers test before use.
InputStream *source_of(TranscodeContext *ctx, OutputStream *ost)
{
    return ost->source_index >= 0 ? ctx->input_streams[ost->source_index] : nullptr;
}

// Sets only ENCODER_FINISHED, so packets still in flight can still be muxed. With shortest, the
// file's recording_time is lowered to this stream's length so the other streams of the file stop
// at the same point through check_recording_time: 250 ticks at 1/25 is 10 s, which becomes
// 10000000 µs.
void close_output_stream(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    ost->finished |= ENCODER_FINISHED;
    if (of->shortest) {
        int64_t end = av_rescale_q(ost->sync_opts - ost->first_pts, ost->enc_ctx->time_base, AV_TIME_BASE_Q);
        of->recording_time = FFMIN(of->recording_time, end);
    }
}

// Marks the stream done for both encoding and muxing; with shortest, every stream of the same
// file, found at ost_index onward, is finished with it.
void finish_output_stream(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    ost->finished = ENCODER_FINISHED | MUXER_FINISHED;
    if (of->shortest) {
        for (unsigned i = 0; i < of->ctx->nb_streams; i++)
            ctx->output_streams[of->ost_index + i]->finished = ENCODER_FINISHED | MUXER_FINISHED;
    }
}

// ORs this_stream into ost's flags and others into every other output stream's, leaving flags
// already set untouched.
void close_all_output_streams(TranscodeContext *ctx, OutputStream *ost, int this_stream, int others)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *o = ctx->output_streams[i];
        o->finished |= (o == ost) ? this_stream : others;
    }
}

// Returns 0 and closes the stream once its elapsed time, sync_opts minus first_pts in encoder
// ticks, reaches the file's recording_time in µs; INT64_MAX means no limit. With a 5 s limit and
// time base 1/25, 125 elapsed ticks compare equal, so the picture at 5.0 s is not encoded.
int check_recording_time(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    if (of->recording_time != INT64_MAX &&
        av_compare_ts(ost->sync_opts - ost->first_pts, ost->enc_ctx->time_base, of->recording_time, AV_TIME_BASE_Q) >= 0) {
        close_output_stream(ctx, ost);
        return 0;
    }
    return 1;
}

// Last step before the muxer: counts the packet against max_frames, holds it in the queue while
// the file header is not yet written, then moves its timestamps into the stream's time base and
// into non-decreasing order and hands it to av_interleaved_write_frame. unqueue is 1 for packets
// replayed from the queue, which were counted when they were queued. Each normal return leaves pkt
// empty.
void write_packet(TranscodeContext *ctx, OutputFile *of, AVPacket *pkt, OutputStream *ost, int unqueue)
{
    RunOptions *ro = ctx->opts;
    AVFormatContext *s = of->ctx;
    AVStream *st = ost->st;

    // Encoded video is counted when it is encoded (frames are reordered);
    // everything else is counted here, once: before the packet may wait in
    // the queue, so that stream copy sees that its stream has started.
    if (!(st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ost->encoding_needed) && !unqueue) {
        // A packet beyond max_frames is dropped without a message.
        if (ost->frame_number >= ost->max_frames) {
            av_packet_unref(pkt);
            return;
        }
        ost->frame_number++;
    }

    // Packets that arrive before the header is written wait in the queue.
    if (!of->header_written) {
        // The queue is bounded by max_muxing_queue_size; a stream whose header waits on a sibling
        // stream that has not started would otherwise keep growing, so a full queue ends the run.
        if ((int)av_fifo_can_read(ost->muxing_queue) >= ost->max_muxing_queue_size) {
            av_log(nullptr, AV_LOG_ERROR, "Too many packets buffered for output stream %d:%d.\n", ost->file_index,
                   ost->st->index);
            fatal_quiet(ctx);
        }
        // The FIFO holds AVPacket pointers, so each queued packet gets its own allocation and
        // takes over pkt's data, leaving pkt free for reuse by the caller.
        AVPacket *tmp = av_packet_alloc();
        if (!tmp)
            fatal_quiet(ctx);
        av_packet_move_ref(tmp, pkt);
        if (av_fifo_write(ost->muxing_queue, &tmp, 1) < 0) {
            av_packet_free(&tmp);
            fatal_quiet(ctx);
        }
        return;
    }

    // With timestamps cleared, the muxer has to supply its own.
    if ((st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ro->video_sync_method == VSYNC_DROP) ||
        (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && ro->audio_sync_method < 0))
        pkt->pts = pkt->dts = AV_NOPTS_VALUE;

    // CFR video packets without a duration get one frame's worth in mux_timebase: 25 fps with
    // mux_timebase 1/90000 gives 3600.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ost->frame_rate.num && ost->is_cfr && pkt->duration <= 0)
        pkt->duration = av_rescale_q(1, av_inv_q(ost->frame_rate), ost->mux_timebase);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        size_t size = 0;
        // The side data holds a 32-bit little-endian quality at offset 0, the picture type at byte
        // 4, the count of error values at byte 5 and the 64-bit errors from offset 8. Without it,
        // quality and every error become -1, which print_report and write_video_stats read as not
        // available.
        uint8_t *sd = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
        ost->quality = sd ? (int)AV_RL32(sd) : -1;
        ost->pict_type = sd ? sd[4] : AV_PICTURE_TYPE_NONE;
        for (int i = 0; i < 4; i++) {
            if (sd && i < sd[5])
                ost->error[i] = AV_RL64(sd + 8 + 8 * i);
            else
                ost->error[i] = -1;
        }
    }
    // Timestamps arrive in mux_timebase and must reach the muxer in the time base of its own
    // stream.
    av_packet_rescale_ts(pkt, ost->mux_timebase, ost->st->time_base);

    if (!(s->oformat->flags & AVFMT_NOTIMESTAMPS)) {
        if (pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->dts > pkt->pts) {
            av_log(s, AV_LOG_WARNING, "Invalid DTS: %" PRId64 " PTS: %" PRId64 " in output stream %d:%d, replacing by guess\n",
                   pkt->dts, pkt->pts, ost->file_index, ost->st->index);
            // When DTS is past PTS, both become the median of pts, dts and last_mux_dts + 1,
            // computed as the sum minus the minimum minus the maximum: pts 10, dts 12 and last 4
            // give 10, 12 and 5, so 27 - 5 - 12 = 10.
            pkt->pts = pkt->dts = pkt->pts + pkt->dts + ost->last_mux_dts + 1 -
                                  FFMIN3(pkt->pts, pkt->dts, ost->last_mux_dts + 1) -
                                  FFMAX3(pkt->pts, pkt->dts, ost->last_mux_dts + 1);
        }
        AVMediaType type = st->codecpar->codec_type;
        if ((type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE) &&
            pkt->dts != AV_NOPTS_VALUE && ost->last_mux_dts != AV_NOPTS_VALUE) {
            // max is the smallest DTS this packet may have: one past the last for strict muxers,
            // equal to the last for muxers flagged AVFMT_TS_NONSTRICT.
            int64_t max = ost->last_mux_dts + !(s->oformat->flags & AVFMT_TS_NONSTRICT);
            if (pkt->dts < max) {
                // A backward step of at most 2 in audio or subtitles is logged only at debug
                // level. PTS is raised only when it was not already below DTS, so a packet keeps
                // pts >= dts after DTS is moved up.
                int loglevel = max - pkt->dts > 2 || type == AVMEDIA_TYPE_VIDEO ? AV_LOG_WARNING : AV_LOG_DEBUG;
                av_log(s, loglevel, "Non-monotonous DTS in output stream %d:%d; previous: %" PRId64 ", current: %" PRId64 "; ",
                       ost->file_index, ost->st->index, ost->last_mux_dts, pkt->dts);
                if (ro->exit_on_error)
                    fatal(ctx, "aborting.\n");
                av_log(s, loglevel, "changing to %" PRId64 ". This may result in incorrect timestamps in the output file.\n", max);
                if (pkt->pts >= pkt->dts)
                    pkt->pts = FFMAX(pkt->pts, max);
                pkt->dts = max;
            }
        }
    }
    // last_mux_dts is also what choose_output compares to pick the stream furthest behind.
    ost->last_mux_dts = pkt->dts;
    ost->data_size += pkt->size;
    ost->packets_written++;
    pkt->stream_index = ost->index;

    // After a write error this stream is finished for muxing as well, the others only stop
    // encoding, and the run's return code marks a failure.
    int ret = av_interleaved_write_frame(s, pkt);
    if (ret < 0) {
        log_open_error("av_interleaved_write_frame()", ret);
        ctx->main_return_code = 1;
        close_all_output_streams(ctx, ost, MUXER_FINISHED | ENCODER_FINISHED, ENCODER_FINISHED);
    }
    av_packet_unref(pkt);
}

// Runs the packet through the stream's bitstream filter chain, if any, and writes each packet that
// comes out of the last filter. eof sends a null packet to flush the chain; with no filters an eof
// call does nothing. idx is one past the filter being drained: output moves forward to the next
// filter, EAGAIN steps back to an earlier one, and the loop ends at 0, when the first filter has
// nothing left.
void output_packet(TranscodeContext *ctx, OutputFile *of, AVPacket *pkt, OutputStream *ost, int eof)
{
    int ret = 0;
    if (!ost->bsf_ctx.empty()) {
        int idx = 1;
        ret = av_bsf_send_packet(ost->bsf_ctx[0], eof ? nullptr : pkt);
        if (ret < 0)
            goto finish;
        // From here eof tracks an EOF coming out of a filter, which is passed on to the next
        // filter as a null packet.
        eof = 0;
        while (idx) {
            ret = av_bsf_receive_packet(ost->bsf_ctx[idx - 1], pkt);
            if (ret == AVERROR(EAGAIN)) {
                ret = 0;
                idx--;
                continue;
            } else if (ret == AVERROR_EOF) {
                eof = 1;
            } else if (ret < 0) {
                goto finish;
            }
            if (idx < (int)ost->bsf_ctx.size()) {
                ret = av_bsf_send_packet(ost->bsf_ctx[idx], eof ? nullptr : pkt);
                if (ret < 0)
                    goto finish;
                idx++;
                eof = 0;
            } else if (eof) {
                goto finish;
            } else {
                write_packet(ctx, of, pkt, ost, 0);
            }
        }
    } else if (!eof) {
        write_packet(ctx, of, pkt, ost, 0);
    }
finish:
    // EOF is the normal end of a flush and is not reported.
    if (ret < 0 && ret != AVERROR_EOF) {
        av_log(nullptr, AV_LOG_ERROR, "Error applying bitstream filters to an output packet for stream #%d:%d.\n",
               ost->file_index, ost->index);
        if (ctx->opts->exit_on_error)
            fatal_quiet(ctx);
    }
}

// Encodes one filtered audio frame and writes every packet the encoder has ready. A frame without
// pts, or any frame when audio_sync_method is negative, takes sync_opts as its pts; sync_opts then
// moves to pts + nb_samples, so pts 4096 with 1024 samples leaves it at 5120. EAGAIN from receive
// means the encoder wants more input.
void do_audio_out(TranscodeContext *ctx, OutputFile *of, OutputStream *ost, AVFrame *frame)
{
    AVCodecContext *enc = ost->enc_ctx;
    if (!check_recording_time(ctx, ost))
        return;
    if (frame->pts == AV_NOPTS_VALUE || ctx->opts->audio_sync_method < 0)
        frame->pts = ost->sync_opts;
    ost->sync_opts = frame->pts + frame->nb_samples;
    ost->samples_encoded += frame->nb_samples;
    ost->frames_encoded++;
    int ret = avcodec_send_frame(enc, frame);
    if (ret < 0)
        fatal(ctx, "Audio encoding failed\n");
    while (1) {
        ret = avcodec_receive_packet(enc, ost->pkt);
        if (ret == AVERROR(EAGAIN))
            break;
        if (ret < 0)
            fatal(ctx, "Audio encoding failed\n");
        output_packet(ctx, of, ost->pkt, ost, 0);
    }
}

// Median of three by three compare-and-swap steps: (3, 1, 2) returns 2.
int mid_pred(int a, int b, int c)
{
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    return b;
}

bool force_key_frame(OutputStream *ost, const AVFrame *in_picture, bool is_new_picture, double pts_time);

// One line of the video statistics file for an encoded picture.
void write_video_stats(TranscodeContext *ctx, OutputStream *ost, int frame_size)
{
    RunOptions *ro = ctx->opts;
    // The statistics file is opened on first use and stays open for the run; ffmpeg_cleanup closes
    // it. The open happens before the video check below.
    if (!ctx->vstats_file) {
        ctx->vstats_file = fopen(ro->vstats_filename.c_str(), "w");
        if (!ctx->vstats_file) {
            av_log(nullptr, AV_LOG_FATAL, "fopen: %s\n", strerror(errno));
            fatal_quiet(ctx);
        }
    }
    FILE *f = ctx->vstats_file;
    AVCodecContext *enc = ost->enc_ctx;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    int frame_number = (int)ost->st->nb_frames;
    // Version 1 or lower leaves out the output file and stream indexes.
    if (ro->vstats_version <= 1)
        fprintf(f, "frame= %5d q= %2.1f ", frame_number, ost->quality / (float)FF_QP2LAMBDA);
    else
        fprintf(f, "out= %2d st= %2d frame= %5d q= %2.1f ", ost->file_index, ost->index, frame_number,
                ost->quality / (float)FF_QP2LAMBDA);
    // PSNR from the luma error: -10 log10(error / (w * h * 255^2)); an error of one thousandth of
    // w * h * 255^2 gives 30.00 dB. Printed only when the encoder reported an error value and PSNR
    // is enabled.
    if (ost->error[0] >= 0 && (enc->flags & AV_CODEC_FLAG_PSNR))
        fprintf(f, "PSNR= %6.2f ", -10.0 * log10(ost->error[0] / (enc->width * enc->height * 255.0 * 255.0)));
    fprintf(f, "f_size= %6d ", frame_size);
    int64_t end = av_stream_get_end_pts(ost->st);
    // ti1 is the stream's end time in seconds, floored at 0.01 so the average bitrate below never
    // divides by zero.
    double ti1 = end != AV_NOPTS_VALUE ? end * av_q2d(ost->st->time_base) : 0;
    if (ti1 < 0.01)
        ti1 = 0.01;
    // The per-frame rate takes one tick of the encoder time base as the frame's span: 1000 bytes
    // at 1/25 gives 200 kbit/s.
    double bitrate = (frame_size * 8) / av_q2d(enc->time_base) / 1000.0;
    double avg_bitrate = (double)(ost->data_size * 8) / ti1 / 1000.0;
    fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ", (double)ost->data_size / 1024, ti1,
            bitrate, avg_bitrate);
    fprintf(f, "type= %c\n", av_get_picture_type_char((AVPictureType)ost->pict_type));
}

// Decides how many times a filtered picture is encoded (0 drops it, more than 1 duplicates) from
// where its time sync_ipts lies against the next output slot sync_opts, both in encoder ticks,
// then encodes those copies. nb0_frames counts the leading copies taken from the previous picture,
// which fill a gap before the new one. A null next_picture is the end call from reap_filters,
// which repeats the median of the last three nb0_frames counts using last_frame.
void do_video_out(TranscodeContext *ctx, OutputFile *of, OutputStream *ost, AVFrame *next_picture, double sync_ipts)
{
    RunOptions *ro = ctx->opts;
    AVCodecContext *enc = ost->enc_ctx;
    InputStream *ist = source_of(ctx, ost);
    int nb_frames, nb0_frames;
    double delta, delta0;
    double duration = 0;
    // duration is one frame in encoder ticks, 1 / (fps * time base): 25 fps at 1/25 gives 1, at
    // 1/50 gives 2.
    AVRational frame_rate = av_buffersink_get_frame_rate(ost->filter->filter);
    if (frame_rate.num > 0 && frame_rate.den > 0)
        duration = 1 / (av_q2d(frame_rate) * av_q2d(enc->time_base));
    // A set output frame rate can only shorten the duration.
    if (ist && ist->st->start_time != AV_NOPTS_VALUE && ost->frame_rate.num)
        duration = FFMIN(duration, 1 / (av_q2d(ost->frame_rate) * av_q2d(enc->time_base)));
    // With no user filters and a source frame duration that rounds to a positive number of ticks,
    // that duration wins.
    if (ost->filters_script.empty() && ost->filters.empty() && next_picture && ist &&
        lrintf(next_picture->pkt_duration * av_q2d(ist->st->time_base) / av_q2d(enc->time_base)) > 0)
        duration = lrintf(next_picture->pkt_duration * av_q2d(ist->st->time_base) / av_q2d(enc->time_base));

    if (!next_picture) {
        nb0_frames = nb_frames = mid_pred(ost->last_nb0_frames[0], ost->last_nb0_frames[1], ost->last_nb0_frames[2]);
    } else {
        // delta0 is how far the picture starts after (positive) or before (negative) the next
        // slot, delta where it ends: sync_opts 10, sync_ipts 12.0 and duration 1 give delta0 2 and
        // delta 3.
        delta0 = sync_ipts - ost->sync_opts;
        delta = delta0 + duration;
        nb0_frames = 0;
        nb_frames = 1;
        int format_video_sync = ro->video_sync_method;
        // AUTO picks VFR for avi; VFR for other muxers with variable frame rate, or PASSTHROUGH if
        // they also carry no timestamps; CFR otherwise.
        if (format_video_sync == VSYNC_AUTO) {
            if (!strcmp(of->ctx->oformat->name, "avi")) {
                format_video_sync = VSYNC_VFR;
            } else {
                format_video_sync = (of->ctx->oformat->flags & AVFMT_VARIABLE_FPS)
                                        ? ((of->ctx->oformat->flags & AVFMT_NOTIMESTAMPS) ? VSYNC_PASSTHROUGH : VSYNC_VFR)
                                        : VSYNC_CFR;
            }
            // CFR becomes VSCFR when the source file has a single stream and no offset, or with
            // copy_ts, so the gap before the first picture is not filled with copies.
            if (ist && format_video_sync == VSYNC_CFR && ctx->input_files[ist->file_index]->ctx->nb_streams == 1 &&
                ctx->input_files[ist->file_index]->input_ts_offset == 0)
                format_video_sync = VSYNC_VSCFR;
            if (format_video_sync == VSYNC_CFR && ro->copy_ts)
                format_video_sync = VSYNC_VSCFR;
        }
        // write_packet reads is_cfr to fill in missing packet durations.
        ost->is_cfr = (format_video_sync == VSYNC_CFR || format_video_sync == VSYNC_VSCFR);
        // A picture that starts before the slot but ends after it is clipped: it moves to the slot
        // and loses the overlap, so delta0 -0.3 with duration 1 leaves duration 0.7.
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
            // For the very first picture, a gap of half a tick or more is not filled; the output
            // clock jumps to the picture's time instead.
            if (ost->frame_number == 0 && delta0 >= 0.5) {
                av_log(nullptr, AV_LOG_DEBUG, "Not duplicating %d initial frames\n", (int)lrintf(delta0));
                delta = duration;
                delta0 = 0;
                ost->sync_opts = llrint(sync_ipts);
            }
            /* fall through */
        case VSYNC_CFR:
            // A picture is dropped when it ends below frame_drop_threshold (not for the first one)
            // or more than 1.1 ticks before the slot. Ending more than 1.1 ticks after it, it is
            // duplicated: delta 3.0 gives 3 encodes, and delta0 2.0 makes lrintf(1.4) = 1 of them
            // a copy of the previous picture.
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
            // VFR drops a picture that ends 0.6 ticks or more before the slot; one ending more
            // than 0.6 ticks after it moves the clock to its own time instead of being duplicated.
            if (delta <= -0.6)
                nb_frames = 0;
            else if (delta > 0.6)
                ost->sync_opts = llrint(sync_ipts);
            break;
        case VSYNC_DROP:
        // Each picture keeps its own time and is encoded once.
        case VSYNC_PASSTHROUGH:
            ost->sync_opts = llrint(sync_ipts);
            break;
        default:
            break;
        }
    }
    // The count is capped by the frames left under max_frames, and nb0_frames cannot exceed it.
    nb_frames = (int)FFMIN((int64_t)nb_frames, ost->max_frames - ost->frame_number);
    nb0_frames = FFMIN(nb0_frames, nb_frames);
    // Index 0 holds the newest count; the three feed mid_pred on the end call.
    memmove(ost->last_nb0_frames + 1, ost->last_nb0_frames, sizeof(ost->last_nb0_frames[0]) * 2);
    ost->last_nb0_frames[0] = nb0_frames;

    // A previous picture that got no encode of its own and gets no copies now is never encoded, so
    // it counts as dropped.
    if (nb0_frames == 0 && ost->last_dropped) {
        ctx->nb_frames_drop++;
        av_log(nullptr, AV_LOG_VERBOSE, "*** dropping frame %d from stream %d at ts %" PRId64 "\n", ost->frame_number,
               ost->st->index, ost->last_frame ? ost->last_frame->pts : 0);
    }
    // Duplicates are nb_frames minus the new picture's own encode (when nb_frames > nb0_frames)
    // minus the first copy of a previously dropped picture, which is its first appearance:
    // nb_frames 3, nb0_frames 1 and no earlier drop give 2 duplicates.
    if (nb_frames > (nb0_frames && ost->last_dropped) + (nb_frames > nb0_frames)) {
        // More than dts_error_threshold * 30 copies is taken as a broken timestamp and the picture
        // is skipped.
        if (nb_frames > ro->dts_error_threshold * 30) {
            av_log(nullptr, AV_LOG_ERROR, "%d frame duplication too large, skipping\n", nb_frames - 1);
            ctx->nb_frames_drop++;
            return;
        }
        ctx->nb_frames_dup += nb_frames - (nb0_frames && ost->last_dropped) - (nb_frames > nb0_frames);
        av_log(nullptr, AV_LOG_VERBOSE, "*** %d dup!\n", nb_frames - 1);
        // The warning threshold grows tenfold each time it is passed, so the warning thins out as
        // duplicates grow.
        if (ctx->nb_frames_dup > ctx->dup_warning) {
            av_log(nullptr, AV_LOG_WARNING, "More than %d frames duplicated\n", ctx->dup_warning);
            ctx->dup_warning *= 10;
        }
    }
    // last_dropped is set when the new picture got no encode of its own, so a later call can count
    // it as dropped.
    ost->last_dropped = nb_frames == nb0_frames && next_picture;

    for (int i = 0; i < nb_frames; i++) {
        // The first nb0_frames encodes reuse the previous picture; without one, the new picture is
        // used.
        AVFrame *in_picture = (i < nb0_frames && ost->last_frame) ? ost->last_frame : next_picture;
        if (!in_picture)
            return;
        // Each copy is stamped with the current slot, so output timestamps advance one tick per
        // encode.
        in_picture->pts = ost->sync_opts;
        if (!check_recording_time(ctx, ost))
            return;
        in_picture->quality = enc->global_quality;
        in_picture->pict_type = AV_PICTURE_TYPE_NONE;
        // The first timestamp seen becomes the origin, so t in force_key_frames counts from the
        // stream's first encoded picture.
        if (ost->forced_kf_ref_pts == AV_NOPTS_VALUE && in_picture->pts != AV_NOPTS_VALUE)
            ost->forced_kf_ref_pts = in_picture->pts;
        double pts_time = in_picture->pts != AV_NOPTS_VALUE
                              ? (in_picture->pts - ost->forced_kf_ref_pts) * av_q2d(enc->time_base)
                              : NAN;
        // Only the first encode of the new picture counts as new, so "source" key frames are not
        // repeated on its duplicates.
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
            // An encoder without delay gives packets in input order, so a packet without pts takes
            // the current slot.
            if (ost->pkt->pts == AV_NOPTS_VALUE && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY))
                ost->pkt->pts = ost->sync_opts;
            frame_size = ost->pkt->size;
            output_packet(ctx, of, ost->pkt, ost, 0);
        }
        ost->sync_opts++;
        ost->frame_number++;
        // Statistics use the size of the last packet this encode produced; an encode that produced
        // none writes no line.
        if (!ro->vstats_filename.empty() && frame_size)
            write_video_stats(ctx, ost, frame_size);
    }
    // last_frame keeps a reference to the new picture for later copies; on the end call, or when
    // it cannot be allocated, it is freed and later copies have nothing to reuse.
    if (!ost->last_frame)
        ost->last_frame = av_frame_alloc();
    av_frame_unref(ost->last_frame);
    if (next_picture && ost->last_frame)
        av_frame_ref(ost->last_frame, next_picture);
    else
        av_frame_free(&ost->last_frame);
}

// Variables of a "force_key_frames" expression, in this order.
const char *const kForcedKeyframeVarNames[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};
// Indexes into forced_keyframes_expr_const_values; each must match the position of its name in
// kForcedKeyframeVarNames, because av_expr_eval pairs values with names by position.
enum { FKF_N, FKF_N_FORCED, FKF_PREV_FORCED_N, FKF_PREV_FORCED_T, FKF_T };

// Reads a comma-separated list of times, converts each from µs to encoder ticks and sorts the
// result, so force_key_frame can walk it with one index: "5,2" at 1/25 gives [50, 125]. An item
// starting with "chapters" expands to every chapter start of the output file, moved by the time
// written after the word. Empty items are skipped.
void parse_forced_key_frames(TranscodeContext *ctx, OutputStream *ost)
{
    const AVCodecContext *enc = ost->enc_ctx;
    AVFormatContext *oc = ctx->output_files[ost->file_index]->ctx;
    std::string s = ost->forced_keyframes;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t comma = s.find(',', pos);
        std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // strncmp over 8 characters matches any item that begins with "chapters".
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
    std::sort(ost->forced_kf_pts.begin(), ost->forced_kf_pts.end());
}

// Three modes: "expr:" parses an expression and starts n and n_forced at 0 and the other variables
// at NaN; "source" follows the key frames of the source; anything else is a list of times.
void init_forced_key_frames(TranscodeContext *ctx, OutputStream *ost)
{
    const char *kf = ost->forced_keyframes.c_str();
    if (!strncmp(kf, "expr:", 5)) {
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

// Whether the picture about to be encoded must become a key frame.
bool force_key_frame(OutputStream *ost, const AVFrame *in_picture, bool is_new_picture, double pts_time)
{
    // List mode: the picture becomes a key frame when it reaches the next listed time not yet
    // used. The index moves by one per forced picture, so with [50, 52] a picture at 60 takes the
    // first time and the next picture, at 61, takes the second.
    if (ost->forced_kf_index < (int)ost->forced_kf_pts.size() && in_picture->pts != AV_NOPTS_VALUE &&
        in_picture->pts >= ost->forced_kf_pts[ost->forced_kf_index]) {
        ost->forced_kf_index++;
        return true;
    }
    // Expression mode: t is the picture's time and n counts evaluations. A nonzero result forces a
    // key frame and records it in prev_forced_n, prev_forced_t and n_forced; "gte(t,n_forced*2)"
    // forces one about every 2 s.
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
    // Source mode forces a key frame only where the decoded picture was one, on its first encode.
    return ost->forced_keyframes_source && is_new_picture && in_picture->key_frame == 1;
}

// A positive enc_timebase is used as given; a negative one means the source stream's time base,
// falling back with a warning when there is no source; zero uses default_time_base. Video passes
// the inverse frame rate, so 30000/1001 fps gives 1001/30000.
void init_encoder_time_base(TranscodeContext *ctx, OutputStream *ost, AVRational default_time_base)
{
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
    std::vector<AVFormatContext *> avc;
    // Returns until every output file has its header, so only the last header write prints the
    // SDP.
    for (int i = 0; i < ctx->nb_output_files; i++) {
        if (!ctx->output_files[i]->header_written)
            return;
    }
    for (int i = 0; i < ctx->nb_output_files; i++) {
        if (!strcmp(ctx->output_files[i]->ctx->oformat->name, "rtp"))
            avc.push_back(ctx->output_files[i]->ctx);
    }
    if (avc.empty())
        return;
    // The SDP text goes into a 16 KiB buffer; av_sdp_create's return value is not checked.
    std::vector<char> sdp(16384);
    av_sdp_create(avc.data(), (int)avc.size(), sdp.data(), (int)sdp.size());
    std::string &name = ctx->opts->sdp_filename;
    // Without a file name the SDP goes to stdout.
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
    // Clearing the name means later header writes call print_sdp only when want_sdp is set, and
    // then print to stdout.
    name.clear();
}

// Writes the file header once every stream of the file is initialized, and returns 0 without
// effect before that. The file's streams occupy output_streams from ost_index onward. After the
// header come the format dump, the SDP when asked for, and the packets that waited in each
// stream's queue.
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
        // Queued packets are written in arrival order with unqueue 1, so they are not counted
        // twice, and freed after.
        while (av_fifo_read(ost->muxing_queue, &pkt, 1) >= 0) {
            write_packet(ctx, of, pkt, ost, 1);
            av_packet_free(&pkt);
        }
    }
    return 0;
}

// The first filter takes the stream's codec parameters and time base, each later one the output of
// the filter before it; after all are initialized, the stream takes the last filter's output
// parameters and time base, so the muxer sees what the chain produces. With no filters nothing
// changes.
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

// Sets up an output stream that copies packets. The source's codec parameters go through enc_ctx
// so user codec options apply, into ref_par, then into the stream; frame rate, timing, duration,
// disposition and side data come from the source stream. ist is dereferenced without a check, so a
// copied stream must have a source. mux_timebase becomes the source time base, so do_streamcopy
// only rescales.
int init_output_stream_streamcopy(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    InputStream *ist = source_of(ctx, ost);
    AVCodecParameters *par_dst = ost->st->codecpar;
    AVCodecParameters *par_src = ost->ref_par;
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
    // A user tag is kept. Otherwise the source tag is used when the muxer has no tag table, maps
    // that tag back to the same codec, or has no tag at all for the codec; else 0 is left for the
    // muxer to fill.
    if (!codec_tag) {
        unsigned int codec_tag_tmp;
        if (!of->ctx->oformat->codec_tag ||
            av_codec_get_id(of->ctx->oformat->codec_tag, par_src->codec_tag) == par_src->codec_id ||
            !av_codec_get_tag2(of->ctx->oformat->codec_tag, par_src->codec_id, &codec_tag_tmp))
            codec_tag = par_src->codec_tag;
    }
    ret = avcodec_parameters_copy(par_dst, par_src);
    if (ret < 0)
        return ret;
    par_dst->codec_tag = codec_tag;
    // Without a user frame rate, the source stream's framerate setting is used.
    if (!ost->frame_rate.num)
        ost->frame_rate = ist->framerate;
    ost->st->avg_frame_rate = ost->frame_rate;
    ret = avformat_transfer_internal_stream_timing_info(of->ctx->oformat, ost->st, ist->st,
                                                        (AVTimebaseSource)ctx->opts->copy_tb);
    if (ret < 0)
        return ret;
    // A time base still missing after the timing transfer takes the codec time base; adding 0/1
    // reduces the fraction.
    if (ost->st->time_base.num <= 0 || ost->st->time_base.den <= 0)
        ost->st->time_base = av_add_q(av_stream_get_codec_timebase(ost->st), AVRational{0, 1});
    if (ost->st->duration <= 0 && ist->st->duration > 0)
        ost->st->duration = av_rescale_q(ist->st->duration, ist->st->time_base, ost->st->time_base);
    ost->st->disposition = ist->st->disposition;
    // Side data is copied byte for byte; an allocation failure ends the setup with ENOMEM.
    for (int i = 0; i < ist->st->nb_side_data; i++) {
        const AVPacketSideData *sd_src = &ist->st->side_data[i];
        uint8_t *dst_data = av_stream_new_side_data(ost->st, sd_src->type, sd_src->size);
        if (!dst_data)
            return AVERROR(ENOMEM);
        memcpy(dst_data, sd_src->data, sd_src->size);
    }
    // An overridden rotation adds a display matrix set to the negated override angle.
    if (ost->rotate_overridden) {
        uint8_t *sd = av_stream_new_side_data(ost->st, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9);
        if (sd)
            av_display_rotation_set((int32_t *)sd, -ost->rotate_override_value);
    }
    switch (par_dst->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // 256 is unit volume; any other value needs decoded samples, which stream copy never has.
        if (ctx->opts->audio_volume != 256)
            fatal(ctx, "-acodec copy and -vol are incompatible (frames are not decoded)\n");
        // block_align is cleared for MP3 with 1, 1152 or 576 and for AC-3 with any value.
        if ((par_dst->block_align == 1 || par_dst->block_align == 1152 || par_dst->block_align == 576) &&
            par_dst->codec_id == AV_CODEC_ID_MP3)
            par_dst->block_align = 0;
        if (par_dst->codec_id == AV_CODEC_ID_AC3)
            par_dst->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        AVRational sar;
        // A user display aspect becomes a sample aspect by multiplying by height / width: 16:9 at
        // 1440x1080 gives 17280/12960 = 4:3.
        if (ost->frame_aspect_ratio.num) {
            sar = av_mul_q(ost->frame_aspect_ratio, AVRational{par_dst->height, par_dst->width});
            av_log(nullptr, AV_LOG_WARNING, "Overriding aspect ratio with stream copy may produce invalid files\n");
        }
        else if (ist->st->sample_aspect_ratio.num)
            sar = ist->st->sample_aspect_ratio;
        else
            sar = par_src->sample_aspect_ratio;
        ost->st->sample_aspect_ratio = par_dst->sample_aspect_ratio = sar;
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

// Sets the stream's "encoder" tag unless one exists: the full library ident and encoder name
// normally, but just "Lavc " and the name when bitexact is set in the file's fflags or the
// encoder's flags. Both flag strings are evaluated from the option dictionaries, since the
// contexts may not hold them yet.
void set_encoder_id(OutputFile *of, OutputStream *ost)
{
    if (av_dict_get(ost->st->metadata, "encoder", nullptr, 0))
        return;
    int format_flags = 0, codec_flags = ost->enc_ctx->flags;
    const AVDictionaryEntry *e = av_dict_get(of->opts, "fflags", nullptr, 0);
    if (e) {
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
    return std::find(std::begin(kImageCodecs), std::end(kImageCodecs), id) != std::end(kImageCodecs);
}

// Fills the encoder context from the filter graph's sink before the encoder is opened: frame rate
// and time base, then sample format, rate and layout for audio, or size, aspect, pixel format and
// bit depth for video. The source stream may be absent; dec_ctx is then null. Ends by setting
// mux_timebase to the encoder time base, the unit of the encoder's packets.
int init_output_stream_encode(TranscodeContext *ctx, OutputStream *ost)
{
    InputStream *ist = source_of(ctx, ost);
    AVCodecContext *enc_ctx = ost->enc_ctx;
    AVCodecContext *dec_ctx = ist ? ist->dec_ctx : nullptr;
    OutputFile *of = ctx->output_files[ost->file_index];
    AVFormatContext *oc = of->ctx;
    AVFilterContext *sink = ost->filter ? ost->filter->filter : nullptr;

    set_encoder_id(of, ost);
    // Any "rotate" tag is removed from the output stream's metadata.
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
        for (unsigned j = 0; j < oc->nb_streams; j++)
            same_kind += oc->streams[j]->codecpar->codec_type == ost->st->codecpar->codec_type;
        if (same_kind == 1)
            ost->st->disposition = AV_DISPOSITION_DEFAULT;
    }
    if (enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Frame rate fallbacks in order: user value, sink rate, source framerate setting, source
        // r_frame_rate, then 25 fps with a warning; the last three need a source stream.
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
        // An encoder with a fixed rate list gets the nearest listed rate unless force_fps is set,
        // so 29 with a list of 24, 25 and 30 becomes 30.
        if (ost->enc->supported_framerates && !ost->force_fps) {
            int idx = av_find_nearest_q_idx(ost->frame_rate, ost->enc->supported_framerates);
            ost->frame_rate = ost->enc->supported_framerates[idx];
        }
        // MPEG-4 keeps numerator and denominator at most 65535; av_reduce finds the closest such
        // fraction.
        if (enc_ctx->codec_id == AV_CODEC_ID_MPEG4)
            av_reduce(&ost->frame_rate.num, &ost->frame_rate.den, ost->frame_rate.num, ost->frame_rate.den, 65535);
    }
    switch (enc_ctx->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        enc_ctx->sample_fmt = (AVSampleFormat)av_buffersink_get_format(sink);
        // The bit depth is the smaller of the decoder's and the sample format's: a 24-bit source
        // into 16-bit samples gives 16.
        if (dec_ctx)
            enc_ctx->bits_per_raw_sample = FFMIN(dec_ctx->bits_per_raw_sample, av_get_bytes_per_sample(enc_ctx->sample_fmt) << 3);
        enc_ctx->sample_rate = av_buffersink_get_sample_rate(sink);
        av_channel_layout_uninit(&enc_ctx->ch_layout);
        int ret = av_buffersink_get_ch_layout(sink, &enc_ctx->ch_layout);
        if (ret < 0)
            return ret;
        // The default time base of 1/sample_rate lets pts count samples, as do_audio_out assumes.
        init_encoder_time_base(ctx, ost, av_make_q(1, enc_ctx->sample_rate));
        break;
    }
    case AVMEDIA_TYPE_VIDEO: {
        init_encoder_time_base(ctx, ost, av_inv_q(ost->frame_rate));
        // A time base with a zero part falls back to the sink's.
        if (!(enc_ctx->time_base.num && enc_ctx->time_base.den))
            enc_ctx->time_base = av_buffersink_get_time_base(sink);
        int vs = ctx->opts->video_sync_method;
        // Warns when the time base is finer than 1 ms while the sync method will fill every tick
        // with frames.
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
        // Forced key frames are read here because their times are converted with the final encoder
        // time base.
        if (!ost->forced_keyframes.empty())
            init_forced_key_frames(ctx, ost);
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        // Subtitles use the microsecond time base that AVSubtitle timestamps are in.
        enc_ctx->time_base = AV_TIME_BASE_Q;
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
    // A one-option class: "disposition" is a flags option and the names below are its constants in
    // unit "flags". av_opt_eval_flags reads the class through the object's first member, which
    // pclass stands in for. Evaluation starts from the stream's current flags, and on a parse
    // error the disposition is left as it was.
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
        {nullptr},
    };
    static const AVClass cls = {"", av_default_item_name, opts, LIBAVUTIL_VERSION_INT};
    const AVClass *pclass = &cls;
    int flags = ost->st->disposition;
    int ret = av_opt_eval_flags(&pclass, &opts[0], ost->disposition.c_str(), &flags);
    if (ret >= 0)
        ost->st->disposition = flags;
    return ret;
}

// Prepares one output stream. Encoded streams are filled, opened, and their parameters and side
// data copied to the stream; copied streams are set up from the source. Then the disposition is
// applied, bitstream filters set up, the stream marked initialized and the file header tried.
// error gets a message where the failure has one; otherwise the caller builds one from the code.
int init_output_stream(TranscodeContext *ctx, OutputStream *ost, std::string &error)
{
    int ret = 0;
    if (ost->encoding_needed) {
        const AVCodec *codec = ost->enc;
        ret = init_output_stream_encode(ctx, ost);
        if (ret < 0)
            return ret;
        // Encoder threads default to "auto" unless the user chose a count.
        if (!av_dict_get(ost->encoder_opts, "threads", nullptr, 0))
            av_dict_set(&ost->encoder_opts, "threads", "auto", 0);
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
            // Text and bitmap subtitles cannot be converted into each other; a codec whose kind is
            // unknown passes the check.
            const AVCodecDescriptor *in = avcodec_descriptor_get(src_ist->dec->id);
            const AVCodecDescriptor *out = avcodec_descriptor_get(codec->id);
            int input_props = in ? in->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
            int output_props = out ? out->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
            if (input_props && output_props && input_props != output_props) {
                error = "Subtitle encoding currently only possible from text to text or bitmap to bitmap";
                return AVERROR_INVALIDDATA;
            }
        }
        // Audio encoders that carry no bit-rate default of their own get 128 kbit/s.
        if (codec->type == AVMEDIA_TYPE_AUDIO && strcmp(codec->name, "aac") && strcmp(codec->name, "libmp3lame") &&
            !av_dict_get(ost->encoder_opts, "b", nullptr, 0) && !av_dict_get(ost->encoder_opts, "ab", nullptr, 0))
            av_dict_set(&ost->encoder_opts, "b", "128000", 0);
        // avcodec_open2 removes the options it used; what is left is checked by assert_avoptions
        // after the open.
        ret = avcodec_open2(ost->enc_ctx, codec, &ost->encoder_opts);
        if (ret < 0) {
            // An experimental encoder ends the run here.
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
        // A fixed-frame-size audio encoder has the sink cut frames of exactly frame_size samples,
        // for instance 1024.
        if (ost->enc->type == AVMEDIA_TYPE_AUDIO && !(ost->enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
            ost->enc_ctx->frame_size > 0)
            av_buffersink_set_frame_size(ost->filter->filter, ost->enc_ctx->frame_size);
        assert_avoptions(ctx, ost->encoder_opts);
        // A nonzero rate below 1000 bit/s usually means kbit/s were given; CODEC2 is exempt from
        // the warning.
        if (ost->enc_ctx->bit_rate && ost->enc_ctx->bit_rate < 1000 && ost->enc_ctx->codec_id != AV_CODEC_ID_CODEC2)
            av_log(nullptr, AV_LOG_WARNING,
                   "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s\n");
        ret = avcodec_parameters_from_context(ost->st->codecpar, ost->enc_ctx);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_FATAL, "Error initializing the output stream codec context.\n");
            fatal_quiet(ctx);
        }
        // Side data the encoder produced is copied to the stream byte for byte.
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
            // Source side data is carried over except CPB properties; with autorotate the copied
            // display matrix is reset to no rotation.
            for (int i = 0; i < ist->st->nb_side_data; i++) {
                const AVPacketSideData *sd = &ist->st->side_data[i];
                if (sd->type == AV_PKT_DATA_CPB_PROPERTIES)
                    continue;
                uint8_t *dst = av_stream_new_side_data(ost->st, sd->type, sd->size);
                if (!dst)
                    return AVERROR(ENOMEM);
                memcpy(dst, sd->data, sd->size);
                if (ist->autorotate && sd->type == AV_PKT_DATA_DISPLAYMATRIX)
                    av_display_rotation_set((int32_t *)dst, 0);
            }
        }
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
    if (!ost->disposition.empty()) {
        ret = apply_disposition(ost);
        if (ret < 0) {
            error = "Invalid disposition '" + ost->disposition + "'";
            return ret;
        }
    }
    ret = init_output_bsfs(ost);
    if (ret < 0)
        return ret;
    // initialized is set first because check_init_output_file waits for every stream of the file,
    // this one included.
    ost->initialized = 1;
    ret = check_init_output_file(ctx, ctx->output_files[ost->file_index], ost->file_index);
    if (ret < 0)
        return ret;
    return ret;
}

// Turns any setup failure into a fatal error that names the stream and the message or error code
// text.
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

// Takes every frame the filter graphs have ready and passes it to the encoder of its output
// stream, initializing the stream on first use. AV_BUFFERSINK_FLAG_NO_REQUEST takes only frames
// already waiting, without making the graph read more input. With flush, EOF from a video sink
// triggers do_video_out's end call. Returns 0, or ENOMEM when a frame cannot be allocated.
int reap_filters(TranscodeContext *ctx, int flush)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        OutputFile *of = ctx->output_files[ost->file_index];
        // Outputs not fed by a filter, or whose graph is not configured yet, are skipped.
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
                if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
                    av_log(nullptr, AV_LOG_WARNING, "Error in av_buffersink_get_frame_flags(): %s\n",
                           error_text(ret).c_str());
                } else if (flush && ret == AVERROR_EOF) {
                    if (av_buffersink_get_type(filter) == AVMEDIA_TYPE_VIDEO)
                        do_video_out(ctx, of, ost, nullptr, AV_NOPTS_VALUE);
                }
                break;
            }
            // Frames for a finished stream are still taken from the sink and dropped.
            if (ost->finished) {
                av_frame_unref(filtered_frame);
                continue;
            }
            // float_pts is the frame time in encoder ticks with fractions kept, relative to the
            // output start; the integer pts is converted the same way.
            if (filtered_frame->pts != AV_NOPTS_VALUE) {
                int64_t start_time = (of->start_time == AV_NOPTS_VALUE) ? 0 : of->start_time;
                AVRational filter_tb = av_buffersink_get_time_base(filter);
                AVRational tb = enc->time_base;
                // The denominator is shifted up to about 2^29 so rescaling keeps fractions of a
                // tick: at 1/25, av_log2(25) is 4 and 29 - 4 is clipped to 16, so a tick is split
                // 65536 ways before dividing back.
                int extra_bits = av_clip(29 - av_log2(tb.den), 0, 16);
                tb.den <<= extra_bits;
                float_pts = av_rescale_q(filtered_frame->pts, filter_tb, tb) - av_rescale_q(start_time, AV_TIME_BASE_Q, tb);
                float_pts /= 1 << extra_bits;
                // Adds 1/131072 of a tick away from zero.
                float_pts += FFSIGN(float_pts) * 1.0 / (1 << 17);
                filtered_frame->pts = av_rescale_q(filtered_frame->pts, filter_tb, enc->time_base) -
                                      av_rescale_q(start_time, AV_TIME_BASE_Q, enc->time_base);
            }
            switch (av_buffersink_get_type(filter)) {
            case AVMEDIA_TYPE_VIDEO:
                // The frame's sample aspect is used unless the user set an aspect ratio.
                if (!ost->frame_aspect_ratio.num)
                    enc->sample_aspect_ratio = filtered_frame->sample_aspect_ratio;
                do_video_out(ctx, of, ost, filtered_frame, float_pts);
                break;
            case AVMEDIA_TYPE_AUDIO:
                // A channel count that differs from the encoder's, with an encoder that cannot
                // change parameters, drops the frame with an error.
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

// Feeds a decoded frame to one filter graph input. A change of format, sample rate, channel layout
// or size means the graph must be rebuilt, unless reinit_filters is off and a graph exists; a
// change of hardware frames context always does. Until every input of the graph knows its format,
// frames wait in frame_queue. Before a rebuild, reap_filters with flush drains the old graph.
int ifilter_send_frame(TranscodeContext *ctx, InputFilter *ifilter, AVFrame *frame)
{
    FilterGraph *fg = ifilter->graph;
    InputStream *ist = ctx->input_streams[ifilter->ist_index];
    int need_reinit = ifilter->format != frame->format;
    switch (ifilter->type) {
    case AVMEDIA_TYPE_AUDIO:
        need_reinit |= ifilter->sample_rate != frame->sample_rate ||
                       av_channel_layout_compare(&ifilter->ch_layout, &frame->ch_layout);
        break;
    case AVMEDIA_TYPE_VIDEO:
        need_reinit |= ifilter->width != frame->width || ifilter->height != frame->height;
        break;
    default:
        break;
    }
    // With reinit_filters off, parameter changes are ignored once a graph exists; a hardware
    // context change still forces a rebuild.
    if (!ist->reinit_filters && fg->graph)
        need_reinit = 0;
    if (!!ifilter->hw_frames_ctx != !!frame->hw_frames_ctx ||
        (ifilter->hw_frames_ctx && ifilter->hw_frames_ctx->data != frame->hw_frames_ctx->data))
        need_reinit = 1;
    int ret;
    if (need_reinit) {
        ret = ifilter_parameters_from_frame(ifilter, frame);
        if (ret < 0)
            return ret;
    }
    if (need_reinit || !fg->graph) {
        if (!ifilter_has_all_input_formats(fg)) {
            // The queue gets its own reference and the caller's frame is left empty, as it is
            // after a normal send.
            AVFrame *tmp = av_frame_clone(frame);
            if (!tmp)
                return AVERROR(ENOMEM);
            av_frame_unref(frame);
            if (av_fifo_write(ifilter->frame_queue, &tmp, 1) < 0) {
                av_frame_free(&tmp);
                return AVERROR(ENOMEM);
            }
            return 0;
        }
        ret = reap_filters(ctx, 1);
        if (ret < 0 && ret != AVERROR_EOF) {
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
            return ret;
        }
        ret = configure_filtergraph(ctx, fg);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error reinitializing filters!\n");
            return ret;
        }
    }
    // AV_BUFFERSRC_FLAG_PUSH runs the frame through the graph at once instead of leaving it
    // buffered.
    ret = av_buffersrc_add_frame_flags(ifilter->filter, frame, AV_BUFFERSRC_FLAG_PUSH);
    if (ret < 0) {
        // EOF means the graph input is closed; it is returned without a message.
        if (ret != AVERROR_EOF)
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
        return ret;
    }
    return 0;
}

// Takes the input parameters from the stream header when no frame has supplied them; the channel
// layout is copied deeply and its result returned.
int ifilter_parameters_from_codecpar(InputFilter *ifilter, AVCodecParameters *par)
{
    ifilter->format = par->format;
    ifilter->sample_rate = par->sample_rate;
    ifilter->width = par->width;
    ifilter->height = par->height;
    ifilter->sample_aspect_ratio = par->sample_aspect_ratio;
    av_channel_layout_uninit(&ifilter->ch_layout);
    return av_channel_layout_copy(&ifilter->ch_layout, &par->ch_layout);
}

// With a configured source the buffer source is closed at pts. Without one, parameters come from
// the stream header so the graph can still be configured; audio or video whose format is still
// unknown fails.
int ifilter_send_eof(TranscodeContext *ctx, InputFilter *ifilter, int64_t pts)
{
    ifilter->eof = 1;
    if (ifilter->filter) {
        int ret = av_buffersrc_close(ifilter->filter, pts, AV_BUFFERSRC_FLAG_PUSH);
        if (ret < 0)
            return ret;
    } else {
        InputStream *ist = ctx->input_streams[ifilter->ist_index];
        if (ifilter->format < 0)
            ifilter_parameters_from_codecpar(ifilter, ist->st->codecpar);
        if (ifilter->format < 0 && (ifilter->type == AVMEDIA_TYPE_AUDIO || ifilter->type == AVMEDIA_TYPE_VIDEO)) {
            av_log(nullptr, AV_LOG_ERROR, "Cannot determine format of input stream %d:%d after EOF\n", ist->file_index,
                   ist->st->index);
            return AVERROR_INVALIDDATA;
        }
    }
    return 0;
}

// Sends one decoded frame to every filter the stream feeds. Each input but the last gets a new
// reference through filter_frame, the last gets decoded_frame itself; each send takes the
// reference away, leaving filter_frame empty for the next. EOF from one input counts as success.
int send_frame_to_filters(TranscodeContext *ctx, InputStream *ist, AVFrame *decoded_frame)
{
    int ret = 0;
    for (size_t i = 0; i < ist->filters.size(); i++) {
        AVFrame *f = decoded_frame;
        if (i < ist->filters.size() - 1) {
            f = ist->filter_frame;
            ret = av_frame_ref(f, decoded_frame);
            if (ret < 0)
                break;
        }
        ret = ifilter_send_frame(ctx, ist->filters[i], f);
        if (ret == AVERROR_EOF)
            ret = 0;
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to inject frame into filter network: %s\n", error_text(ret).c_str());
            break;
        }
    }
    return ret;
}

// Sends pkt, if given, then receives at most one frame. A null pkt only receives; an empty packet
// starts the decoder's drain.
int decode(AVCodecContext *avctx, AVFrame *frame, int *got_frame, AVPacket *pkt)
{
    *got_frame = 0;
    if (pkt) {
        int ret = avcodec_send_packet(avctx, pkt);
        // EOF from send means the decoder is already draining; receiving still goes on.
        if (ret < 0 && ret != AVERROR_EOF)
            return ret;
    }
    int ret = avcodec_receive_frame(avctx, frame);
    // EAGAIN returns 0 with got_frame 0: the decoder needs more input.
    if (ret < 0 && ret != AVERROR(EAGAIN))
        return ret;
    if (ret >= 0)
        *got_frame = 1;
    return 0;
}

// decode_error_stat[0] counts frames decoded, [1] decode errors. With exit_on_error an error or
// corrupt frame ends the run; a null ist skips the frame check.
void check_decode_result(TranscodeContext *ctx, InputStream *ist, int *got_output, int ret)
{
    if (*got_output || ret < 0)
        ctx->decode_error_stat[ret < 0]++;
    if (ret < 0 && ctx->opts->exit_on_error)
        fatal_quiet(ctx);
    if (*got_output && ist) {
        if (ist->decoded_frame->decode_error_flags || (ist->decoded_frame->flags & AV_FRAME_FLAG_CORRUPT)) {
            av_log(nullptr, ctx->opts->exit_on_error ? AV_LOG_FATAL : AV_LOG_WARNING,
                   "%s: corrupt decoded frame in stream %d\n", ctx->input_files[ist->file_index]->ctx->url,
                   ist->st->index);
            if (ctx->opts->exit_on_error)
                fatal_quiet(ctx);
        }
    }
}

// Decodes one step. For a frame it advances next_pts and next_dts by the frame's length in µs
// (1024 samples at 48000 Hz add 21333), picks a pts from the frame, the packet or ist->dts,
// converts it to 1/sample_rate and sends the frame to the filters.
int decode_audio(TranscodeContext *ctx, InputStream *ist, AVPacket *pkt, int *got_output, int *decode_failed)
{
    AVCodecContext *avctx = ist->dec_ctx;
    if (!ist->decoded_frame && !(ist->decoded_frame = av_frame_alloc()))
        return AVERROR(ENOMEM);
    if (!ist->filter_frame && !(ist->filter_frame = av_frame_alloc()))
        return AVERROR(ENOMEM);
    AVFrame *decoded_frame = ist->decoded_frame;
    int ret = decode(avctx, decoded_frame, got_output, pkt);
    if (ret < 0)
        *decode_failed = 1;
    // A missing or negative sample rate makes even a successful decode fail.
    if (ret >= 0 && avctx->sample_rate <= 0) {
        av_log(avctx, AV_LOG_ERROR, "Sample rate %d invalid\n", avctx->sample_rate);
        ret = AVERROR_INVALIDDATA;
    }
    // EOF is the normal end of draining and is not counted as an error.
    if (ret != AVERROR_EOF)
        check_decode_result(ctx, ist, got_output, ret);
    if (!*got_output || ret < 0)
        return ret;
    ist->samples_decoded += decoded_frame->nb_samples;
    ist->frames_decoded++;
    ist->next_pts += ((int64_t)AV_TIME_BASE * decoded_frame->nb_samples) / avctx->sample_rate;
    ist->next_dts += ((int64_t)AV_TIME_BASE * decoded_frame->nb_samples) / avctx->sample_rate;
    AVRational decoded_frame_tb;
    if (decoded_frame->pts != AV_NOPTS_VALUE) {
        decoded_frame_tb = ist->st->time_base;
    } else if (pkt && pkt->pts != AV_NOPTS_VALUE) {
        decoded_frame->pts = pkt->pts;
        decoded_frame_tb = ist->st->time_base;
    } else {
        decoded_frame->pts = ist->dts;
        decoded_frame_tb = AV_TIME_BASE_Q;
    }
    // av_rescale_delta keeps the rounding remainder in filter_in_rescale_delta_last, so
    // consecutive frames join without gaps or overlaps.
    if (decoded_frame->pts != AV_NOPTS_VALUE)
        decoded_frame->pts = av_rescale_delta(decoded_frame_tb, decoded_frame->pts, AVRational{1, avctx->sample_rate},
                                              decoded_frame->nb_samples, &ist->filter_in_rescale_delta_last,
                                              AVRational{1, avctx->sample_rate});
    // The last frame's sample count is kept for seek_to_start to work out a loop's length.
    ist->nb_samples = decoded_frame->nb_samples;
    int err = send_frame_to_filters(ctx, ist, decoded_frame);
    av_frame_unref(ist->filter_frame);
    av_frame_unref(decoded_frame);
    return err < 0 ? err : ret;
}

// Decodes one step. The packet's dts is replaced by the stream's running dts; during the drain
// each such dts is kept in dts_buffer for frames that come out without a timestamp. With a forced
// frame rate, frames are numbered from cfr_next_pts instead. The chosen timestamp becomes the
// frame's pts and updates ist->pts and next_pts.
int decode_video(TranscodeContext *ctx, InputStream *ist, AVPacket *pkt, int *got_output, int64_t *duration_pts,
                 int eof, int *decode_failed)
{
    // An empty packet outside the drain is skipped.
    if (!eof && pkt && pkt->size == 0)
        return 0;
    if (!ist->decoded_frame && !(ist->decoded_frame = av_frame_alloc()))
        return AVERROR(ENOMEM);
    if (!ist->filter_frame && !(ist->filter_frame = av_frame_alloc()))
        return AVERROR(ENOMEM);
    AVFrame *decoded_frame = ist->decoded_frame;
    int64_t dts = AV_NOPTS_VALUE;
    if (ist->dts != AV_NOPTS_VALUE)
        dts = av_rescale_q(ist->dts, AV_TIME_BASE_Q, ist->st->time_base);
    if (pkt)
        pkt->dts = dts;
    if (eof && pkt)
        ist->dts_buffer.push_back(dts);
    int ret = decode(ist->dec_ctx, decoded_frame, got_output, pkt);
    if (ret < 0)
        *decode_failed = 1;
    // The decoder reports more reordering delay than the demuxer; H.264 updates the stream's
    // value, other codecs only warn.
    if (ist->st->codecpar->video_delay < ist->dec_ctx->has_b_frames) {
        if (ist->dec_ctx->codec_id == AV_CODEC_ID_H264) {
            ist->st->codecpar->video_delay = ist->dec_ctx->has_b_frames;
        } else {
            av_log(ist->dec_ctx, AV_LOG_WARNING,
                   "video_delay is larger in decoder than demuxer %d > %d.\nIf you want to help, upload a sample of "
                   "this file to https://streams.videolan.org/upload/ and contact the ffmpeg-devel mailing list. "
                   "(ffmpeg-devel@ffmpeg.org)\n",
                   ist->dec_ctx->has_b_frames, ist->st->codecpar->video_delay);
        }
    }
    if (ret != AVERROR_EOF)
        check_decode_result(ctx, ist, got_output, ret);
    if (!*got_output || ret < 0)
        return ret;
    if (ist->top_field_first >= 0)
        decoded_frame->top_field_first = ist->top_field_first;
    ist->frames_decoded++;
    int64_t best_effort_timestamp = decoded_frame->best_effort_timestamp;
    *duration_pts = decoded_frame->pkt_duration;
    if (ist->framerate.num)
        best_effort_timestamp = ist->cfr_next_pts++;
    // A frame drained without a timestamp takes the oldest dts kept in dts_buffer.
    if (eof && best_effort_timestamp == AV_NOPTS_VALUE && !ist->dts_buffer.empty()) {
        best_effort_timestamp = ist->dts_buffer.front();
        ist->dts_buffer.erase(ist->dts_buffer.begin());
    }
    if (best_effort_timestamp != AV_NOPTS_VALUE) {
        int64_t ts = av_rescale_q(decoded_frame->pts = best_effort_timestamp, ist->st->time_base, AV_TIME_BASE_Q);
        if (ts != AV_NOPTS_VALUE)
            ist->next_pts = ist->pts = ts;
    }
    // A stream-level sample aspect overrides the frame's.
    if (ist->st->sample_aspect_ratio.num)
        decoded_frame->sample_aspect_ratio = ist->st->sample_aspect_ratio;
    int err = send_frame_to_filters(ctx, ist, decoded_frame);
    av_frame_unref(ist->filter_frame);
    av_frame_unref(decoded_frame);
    return err < 0 ? err : ret;
}

// Converts the stream's current pts from µs to its time base, rounding to nearest;
// AV_ROUND_PASS_MINMAX passes AV_NOPTS_VALUE through unchanged.
int send_filter_eof(TranscodeContext *ctx, InputStream *ist)
{
    int64_t pts = av_rescale_q_rnd(ist->pts, AV_TIME_BASE_Q, ist->st->time_base,
                                   (AVRounding)(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    for (InputFilter *f : ist->filters) {
        int ret = ifilter_send_eof(ctx, f, pts);
        if (ret < 0)
            return ret;
    }
    return 0;
}

// Returns 1 when ost is fed directly by ist, is not finished, and ist has reached the output's
// start time. ist's index is found by a linear search.
int check_output_constraints(TranscodeContext *ctx, InputStream *ist, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    int ist_index = -1;
    for (int i = 0; i < ctx->nb_input_streams; i++)
        if (ctx->input_streams[i] == ist)
            ist_index = i;
    if (ost->source_index != ist_index)
        return 0;
    if (ost->finished)
        return 0;
    if (of->start_time != AV_NOPTS_VALUE && ist->pts < of->start_time)
        return 0;
    return 1;
}

// Copies one demuxed packet to an output stream, or flushes its bitstream filters when pkt is
// null. Packets before the first key frame and before the output start are skipped unless the
// options allow them; a packet past the output or input recording time closes the stream.
// Timestamps go from the source time base to mux_timebase, minus the output start.
void do_streamcopy(TranscodeContext *ctx, InputStream *ist, OutputStream *ost, const AVPacket *pkt)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    InputFile *f = ctx->input_files[ist->file_index];
    int64_t start_time = (of->start_time == AV_NOPTS_VALUE) ? 0 : of->start_time;
    int64_t ost_tb_start_time = av_rescale_q(start_time, AV_TIME_BASE_Q, ost->mux_timebase);
    AVPacket *opkt = ost->pkt;
    av_packet_unref(opkt);
    if (!pkt) {
        output_packet(ctx, of, opkt, ost, 1);
        return;
    }
    // frame_number 0 means nothing was written yet; write_packet counts copied packets.
    if ((!ost->frame_number && !(pkt->flags & AV_PKT_FLAG_KEY)) && !ost->copy_initial_nonkeyframes)
        return;
    // With copy_ts the start to compare with is at least the input file's start plus its offset.
    if (!ost->frame_number && !ost->copy_prior_start) {
        int64_t comp_start = start_time;
        if (ctx->opts->copy_ts && f->start_time != AV_NOPTS_VALUE)
            comp_start = FFMAX(start_time, f->start_time + f->ts_offset);
        if (pkt->pts == AV_NOPTS_VALUE ? ist->pts < comp_start
                                       : pkt->pts < av_rescale_q(comp_start, AV_TIME_BASE_Q, ist->st->time_base))
            return;
    }
    // The output recording time counts from the output start.
    if (of->recording_time != INT64_MAX && ist->pts >= of->recording_time + start_time) {
        close_output_stream(ctx, ost);
        return;
    }
    if (f->recording_time != INT64_MAX) {
        int64_t st = f->ctx->start_time == AV_NOPTS_VALUE ? 0 : f->ctx->start_time;
        if (f->start_time != AV_NOPTS_VALUE && ctx->opts->copy_ts)
            st += f->start_time;
        if (ist->pts >= f->recording_time + st) {
            close_output_stream(ctx, ost);
            return;
        }
    }
    // sync_opts counts copied video packets; close_output_stream reads it for shortest.
    if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        ost->sync_opts++;
    if (av_packet_ref(opkt, pkt) < 0)
        fatal_quiet(ctx);
    if (pkt->pts != AV_NOPTS_VALUE)
        opkt->pts = av_rescale_q(pkt->pts, ist->st->time_base, ost->mux_timebase) - ost_tb_start_time;
    // A packet without dts takes the stream's running dts, which is in µs.
    if (pkt->dts == AV_NOPTS_VALUE)
        opkt->dts = av_rescale_q(ist->dts, AV_TIME_BASE_Q, ost->mux_timebase);
    else
        opkt->dts = av_rescale_q(pkt->dts, ist->st->time_base, ost->mux_timebase);
    opkt->dts -= ost_tb_start_time;
    // Audio timestamps are rebuilt from the sample count with av_rescale_delta, so rounding does
    // not pile up; the sample count comes from the packet size, or frame_size when that gives 0.
    if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->dts != AV_NOPTS_VALUE) {
        int duration = av_get_audio_frame_duration(ist->dec_ctx, pkt->size);
        if (!duration)
            duration = ist->dec_ctx->frame_size;
        if (ist->dec_ctx->sample_rate > 0)
            opkt->dts = opkt->pts = av_rescale_delta(ist->st->time_base, pkt->dts, AVRational{1, ist->dec_ctx->sample_rate},
                                                     duration, &ist->filter_in_rescale_delta_last, ost->mux_timebase) -
                                    ost_tb_start_time;
    }
    opkt->duration = av_rescale_q(pkt->duration, ist->st->time_base, ost->mux_timebase);
    output_packet(ctx, of, opkt, ost, 0);
}

// Encodes a decoded subtitle into a 1 MiB buffer. Its pts is made relative to the output start,
// the display start is folded into pts and the display end made relative to it: pts 10 s with
// start 500 ms and end 2500 ms gives a packet at 10.5 s lasting 2000 ms. DVB gets a second packet
// with no rectangles.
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
    if (!ctx->subtitle_out && !(ctx->subtitle_out = (uint8_t *)av_malloc(subtitle_out_max_size)))
        fatal(ctx, "Failed to allocate subtitle_out\n");
    // DVB subtitles need one packet to draw and one to clear.
    int nb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
    int64_t pts = sub->pts;
    if (of->start_time != AV_NOPTS_VALUE)
        pts -= of->start_time;
    for (int i = 0; i < nb; i++) {
        // The second DVB packet is encoded with no rectangles; the count is restored after so
        // avsubtitle_free releases them.
        unsigned save_num_rects = sub->num_rects;
        ost->sync_opts = av_rescale_q(pts, AV_TIME_BASE_Q, enc->time_base);
        // sync_opts is set to the subtitle time so the recording time check applies to it.
        if (!check_recording_time(ctx, ost))
            return;
        sub->pts = pts;
        sub->pts += av_rescale_q(sub->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        sub->end_display_time -= sub->start_display_time;
        sub->start_display_time = 0;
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
            if (i == 0)
                pkt->pts += av_rescale_q(sub->start_display_time, AVRational{1, 1000}, ost->mux_timebase);
            else
                pkt->pts += av_rescale_q(sub->end_display_time, AVRational{1, 1000}, ost->mux_timebase);
        }
        pkt->dts = pkt->pts;
        output_packet(ctx, of, pkt, ost, 0);
    }
}

int transcode_subtitles(TranscodeContext *ctx, InputStream *ist, AVPacket *pkt, int *got_output, int *decode_failed)
{
    AVSubtitle subtitle;
    memset(&subtitle, 0, sizeof(subtitle));
    int ret = avcodec_decode_subtitle2(ist->dec_ctx, &subtitle, got_output, pkt);
    check_decode_result(ctx, nullptr, got_output, ret);
    // No subtitle from a packet also sets decode_failed.
    if (ret < 0 || !*got_output) {
        *decode_failed = 1;
        return ret;
    }
    ist->frames_decoded++;
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        if (!check_output_constraints(ctx, ist, ost) || !ost->encoding_needed || ost->enc->type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        do_subtitle_out(ctx, ctx->output_files[ost->file_index], ost, &subtitle);
    }
    avsubtitle_free(&subtitle);
    return ret;
}

// Returns 1 while the decoder may still produce output, 0 at its end.
int process_input_packet(TranscodeContext *ctx, InputStream *ist, const AVPacket *pkt, int no_eof)
{
    // A null pkt means the input ended: the decoder is drained until it gives no more frames, and
    // no_eof set to 1 keeps the filters open. repeating marks the calls after the first, which
    // pass no packet and only pull more frames out of the same input.
    int ret = 0, repeating = 0, eof_reached = 0;
    AVPacket *avpkt = ist->pkt;
    if (!avpkt && !(avpkt = ist->pkt = av_packet_alloc()))
        fatal_quiet(ctx);
    // On the first packet, dts starts early by the decoder's reordering delay: has_b_frames 2 at
    // 25 fps gives -80000 µs. A copied stream is moved to its first packet's pts.
    if (!ist->saw_first_ts) {
        ist->dts = ist->st->avg_frame_rate.num
                       ? (int64_t)(-ist->dec_ctx->has_b_frames * AV_TIME_BASE / av_q2d(ist->st->avg_frame_rate))
                       : 0;
        ist->pts = 0;
        if (pkt && pkt->pts != AV_NOPTS_VALUE && !ist->decoding_needed) {
            ist->dts += av_rescale_q(pkt->pts, ist->st->time_base, AV_TIME_BASE_Q);
            ist->pts = ist->dts;
        }
        ist->saw_first_ts = 1;
    }
    if (ist->next_dts == AV_NOPTS_VALUE)
        ist->next_dts = ist->dts;
    if (ist->next_pts == AV_NOPTS_VALUE)
        ist->next_pts = ist->pts;

    av_packet_unref(avpkt);
    if (pkt) {
        if (av_packet_ref(avpkt, pkt) < 0)
            fatal_quiet(ctx);
    }
    // The packet's dts sets the stream time; decoded video takes its pts from the frames instead.
    if (pkt && pkt->dts != AV_NOPTS_VALUE) {
        ist->next_dts = ist->dts = av_rescale_q(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q);
        if (ist->dec_ctx->codec_type != AVMEDIA_TYPE_VIDEO || !ist->decoding_needed)
            ist->next_pts = ist->pts = ist->dts;
    }

    while (ist->decoding_needed) {
        int64_t duration_dts = 0, duration_pts = 0;
        int got_output = 0, decode_failed = 0;
        // Each decode starts from the time the previous frame predicted.
        ist->pts = ist->next_pts;
        ist->dts = ist->next_dts;
        switch (ist->dec_ctx->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            ret = decode_audio(ctx, ist, repeating ? nullptr : avpkt, &got_output, &decode_failed);
            break;
        case AVMEDIA_TYPE_VIDEO:
            ret = decode_video(ctx, ist, repeating ? nullptr : avpkt, &got_output, &duration_pts, !pkt, &decode_failed);
            // next_dts moves once per packet, or on the drain, or when a frame came out: by the
            // packet duration, else by the codec frame rate times repeat_pict + 1, divided by
            // ticks_per_frame, so 25 fps gives 40000 µs.
            if (!repeating || !pkt || got_output) {
                if (pkt && pkt->duration) {
                    duration_dts = av_rescale_q(pkt->duration, ist->st->time_base, AV_TIME_BASE_Q);
                } else if (ist->dec_ctx->framerate.num != 0 && ist->dec_ctx->framerate.den != 0) {
                    int ticks = 1;
                    AVCodecParserContext *parser = av_stream_get_parser(ist->st);
                    if (parser)
                        ticks = parser->repeat_pict + 1;
                    duration_dts = ((int64_t)AV_TIME_BASE * ist->dec_ctx->framerate.den * ticks) /
                                   ist->dec_ctx->framerate.num / ist->dec_ctx->ticks_per_frame;
                }
                if (ist->dts != AV_NOPTS_VALUE && duration_dts)
                    ist->next_dts += duration_dts;
                else
                    ist->next_dts = AV_NOPTS_VALUE;
            }
            // next_pts moves by the frame's own duration when it has one, else by the dts step.
            if (got_output) {
                if (duration_pts > 0)
                    ist->next_pts += av_rescale_q(duration_pts, ist->st->time_base, AV_TIME_BASE_Q);
                else
                    ist->next_pts += duration_dts;
            }
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            if (repeating)
                break;
            ret = transcode_subtitles(ctx, ist, avpkt, &got_output, &decode_failed);
            // A subtitle call for the end of input counts as EOF.
            if (!pkt && ret >= 0)
                ret = AVERROR_EOF;
            break;
        default:
            ret = AVERROR_EOF;
            break;
        }
        // Subtitles decode once per packet, so repeating ends the loop.
        if (repeating && ist->dec_ctx->codec_type == AVMEDIA_TYPE_SUBTITLE)
            break;
        if (ret == AVERROR_EOF) {
            eof_reached = 1;
            break;
        }
        if (ret < 0) {
            if (decode_failed) {
                av_log(nullptr, AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist->file_index,
                       ist->st->index, error_text(ret).c_str());
            } else {
                av_log(nullptr, AV_LOG_FATAL, "Error while processing the decoded data for stream #%d:%d\n",
                       ist->file_index, ist->st->index);
            }
            // A failure after decoding succeeded always ends the run; a decode failure does so
            // only with exit_on_error.
            if (!decode_failed || ctx->opts->exit_on_error)
                fatal_quiet(ctx);
            break;
        }
        if (got_output)
            ist->got_output = 1;
        // No frame means nothing more for now; otherwise the loop pulls again.
        if (!got_output)
            break;
        repeating = 1;
    }
    // The filters get EOF only once the decoder is fully drained, and not when no_eof asks to keep
    // them open.
    if (!pkt && ist->decoding_needed && eof_reached && !no_eof) {
        if (send_filter_eof(ctx, ist) < 0)
            fatal(ctx, "Error marking filters as finished\n");
    }
    // Streams that are not decoded predict their next dts from the packet: audio by frame_size
    // over sample_rate, so 1152 at 44100 Hz adds 26122 µs.
    if (!ist->decoding_needed && pkt) {
        ist->dts = ist->next_dts;
        switch (ist->dec_ctx->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            if (ist->dec_ctx->sample_rate)
                ist->next_dts += ((int64_t)AV_TIME_BASE * ist->dec_ctx->frame_size) / ist->dec_ctx->sample_rate;
            else
                ist->next_dts += av_rescale_q(pkt->duration, ist->st->time_base, AV_TIME_BASE_Q);
            break;
        case AVMEDIA_TYPE_VIDEO:
            if (ist->framerate.num) {
                AVRational time_base_q = AV_TIME_BASE_Q;
                // With a forced frame rate, dts moves to the next frame boundary: at 25 fps, 80000
                // µs is frame 2, so the next dts is frame 3 at 120000 µs.
                int64_t next_dts = av_rescale_q(ist->next_dts, time_base_q, av_inv_q(ist->framerate));
                ist->next_dts = av_rescale_q(next_dts + 1, av_inv_q(ist->framerate), time_base_q);
            } else if (pkt->duration) {
                ist->next_dts += av_rescale_q(pkt->duration, ist->st->time_base, AV_TIME_BASE_Q);
            } else if (ist->dec_ctx->framerate.num != 0) {
                AVCodecParserContext *parser = av_stream_get_parser(ist->st);
                int ticks = parser ? parser->repeat_pict + 1 : ist->dec_ctx->ticks_per_frame;
                ist->next_dts += ((int64_t)AV_TIME_BASE * ist->dec_ctx->framerate.den * ticks) /
                                 ist->dec_ctx->framerate.num / ist->dec_ctx->ticks_per_frame;
            }
            break;
        default:
            break;
        }
        ist->pts = ist->dts;
        ist->next_pts = ist->next_dts;
    }
    // Copied outputs of this stream get the packet, or the flush when pkt is null.
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        if (!check_output_constraints(ctx, ist, ost) || ost->encoding_needed)
            continue;
        do_streamcopy(ctx, ist, ost, pkt);
    }
    return !eof_reached;
}

// Opens the decoder when the stream is decoded and resets next_pts and next_dts so the first
// packet sets them. error gets a message for each failure.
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
        if (!av_dict_get(ist->decoder_opts, "threads", nullptr, 0))
            av_dict_set(&ist->decoder_opts, "threads", "auto", 0);
        // Attached pictures force a single decoder thread, overriding a user setting.
        if (ist->st->disposition & AV_DISPOSITION_ATTACHED_PIC)
            av_dict_set(&ist->decoder_opts, "threads", "1", 0);
        ist->dec_ctx->pkt_timebase = ist->st->time_base;
        int ret = avcodec_open2(ist->dec_ctx, codec, &ist->decoder_opts);
        if (ret < 0) {
            if (ret == AVERROR_EXPERIMENTAL)
                abort_codec_experimental(ctx, codec, 0);
            error = "Error while opening decoder for input stream #" + std::to_string(ist->file_index) + ":" +
                    std::to_string(ist->st->index) + " : " + error_text(ret);
            return ret;
        }
        assert_avoptions(ctx, ist->decoder_opts);
    }
    ist->next_pts = AV_NOPTS_VALUE;
    ist->next_dts = AV_NOPTS_VALUE;
    return 0;
}

void transcode_init(TranscodeContext *ctx)
{
    // start is the origin for the rate emulation in get_input_packet.
    for (int i = 0; i < ctx->nb_input_streams; i++)
        ctx->input_streams[i]->start = av_gettime_relative();
    for (int i = 0; i < ctx->nb_input_streams; i++) {
        std::string error;
        if (init_input_stream(ctx, i, error) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "%s\n", error.c_str());
            fatal_quiet(ctx);
        }
    }
    // Filter-fed outputs are initialized later, in reap_filters, once their graph has produced
    // output.
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        if (ctx->output_streams[i]->filter)
            continue;
        init_output_stream_or_stop(ctx, ctx->output_streams[i]);
    }
    for (int i = 0; i < ctx->nb_output_files; i++) {
        OutputFile *of = ctx->output_files[i];
        // Muxers that take no streams get their header at once.
        if (of->ctx->oformat->flags & AVFMT_NOSTREAMS) {
            if (check_init_output_file(ctx, of, i) < 0)
                fatal_quiet(ctx);
        }
    }
    av_log(nullptr, AV_LOG_INFO, "Stream mapping:\n");
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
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
                // "native" marks a coder whose name equals its codec's name.
                if (!strcmp(decoder_name, in_codec_name))
                    decoder_name = "native";
            }
            if (out_codec) {
                encoder_name = out_codec->name;
                out_codec_name = avcodec_descriptor_get(out_codec->id)->name;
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

// Returns 1 while some stream still wants data: not finished, its file under the size limit and
// the stream under max_frames. A stream at max_frames closes every stream of its file.
int need_output(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        OutputFile *of = ctx->output_files[ost->file_index];
        AVFormatContext *os = of->ctx;
        if (ost->finished || (os->pb && (uint64_t)avio_tell(os->pb) >= of->limit_filesize))
            continue;
        if (ost->frame_number >= ost->max_frames) {
            for (unsigned j = 0; j < of->ctx->nb_streams; j++)
                close_output_stream(ctx, ctx->output_streams[of->ost_index + j]);
            continue;
        }
        return 1;
    }
    return 0;
}

// Returns the output stream furthest behind by last muxed dts, so inputs are read in an
// interleaved order. A stream not initialized whose inputs are not done is returned at once so it
// can get its first data. When the stream furthest behind is unavailable, null comes back instead
// of the next one.
OutputStream *choose_output(TranscodeContext *ctx)
{
    int64_t opts_min = INT64_MAX;
    OutputStream *ost_min = nullptr;
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        // A stream with no packet yet counts as earliest of all.
        int64_t opts = ost->last_mux_dts == AV_NOPTS_VALUE
                           ? INT64_MIN
                           : av_rescale_q(ost->last_mux_dts, ost->st->time_base, AV_TIME_BASE_Q);
        if (ost->last_mux_dts == AV_NOPTS_VALUE)
            av_log(nullptr, AV_LOG_DEBUG, "cur_dts is invalid st:%d (%d) [init:%d i_done:%d finish:%d] (this is harmless if it occurs once at the start per stream)\n",
                   ost->st->index, ost->st->id, ost->initialized, ost->inputs_done, ost->finished);
        if (!ost->initialized && !ost->inputs_done)
            return ost;
        if (!ost->finished && opts < opts_min) {
            opts_min = opts;
            ost_min = ost->unavailable ? nullptr : ost;
        }
    }
    return ost_min;
}

// Any stream marked unavailable means the run is waiting for input, not finished.
int got_eagain(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_output_streams; i++)
        if (ctx->output_streams[i]->unavailable)
            return 1;
    return 0;
}

// Clears every wait flag, on input files and output streams.
void reset_eagain(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_input_files; i++)
        ctx->input_files[i]->eagain = 0;
    for (int i = 0; i < ctx->nb_output_streams; i++)
        ctx->output_streams[i]->unavailable = 0;
}

// With rate emulation, returns EAGAIN while any stream of the file is ahead of the wall clock
// since its start: dts 2 s after 1.5 s of real time waits.
int get_input_packet(TranscodeContext *ctx, InputFile *f, AVPacket *pkt)
{
    if (f->rate_emu) {
        for (int i = 0; i < f->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[f->ist_index + i];
            int64_t pts = av_rescale(ist->dts, 1000000, AV_TIME_BASE);
            int64_t now = av_gettime_relative() - ist->start;
            if (pts > now)
                return AVERROR(EAGAIN);
        }
    }
    return av_read_frame(f->ctx, pkt);
}

// Keeps the longer of two durations given in different time bases.
AVRational duration_max(int64_t tmp, int64_t *duration, AVRational tmp_time_base, AVRational time_base)
{
    // An empty duration takes tmp and its time base; otherwise av_compare_ts compares exactly
    // across the two bases.
    if (!*duration) {
        *duration = tmp;
        return tmp_time_base;
    }
    int ret = av_compare_ts(*duration, time_base, tmp, tmp_time_base);
    if (ret < 0) {
        *duration = tmp;
        return tmp_time_base;
    }
    return time_base;
}

// Seeks the input back to its start and adds the length just played to ifile->duration, so looped
// timestamps carry on. With audio present only audio streams count, and the last frame's samples
// add its length; otherwise one frame is added. A stream at 1/25 with pts 0 to 249 gives 249 + 1 =
// 250 ticks, 10 s.
int seek_to_start(TranscodeContext *ctx, InputFile *ifile, AVFormatContext *is)
{
    int ret = avformat_seek_file(is, -1, INT64_MIN, is->start_time, is->start_time, 0);
    if (ret < 0)
        return ret;
    bool has_audio = false;
    for (int i = 0; i < ifile->nb_streams; i++) {
        InputStream *ist = ctx->input_streams[ifile->ist_index + i];
        if (ist->dec_ctx->codec_type == AVMEDIA_TYPE_AUDIO && ist->nb_samples)
            has_audio = true;
    }
    for (int i = 0; i < ifile->nb_streams; i++) {
        InputStream *ist = ctx->input_streams[ifile->ist_index + i];
        AVCodecContext *avctx = ist->dec_ctx;
        int64_t duration = 0;
        if (has_audio) {
            if (avctx->codec_type == AVMEDIA_TYPE_AUDIO && ist->nb_samples && avctx->sample_rate > 0)
                duration = av_rescale_q(ist->nb_samples, AVRational{1, avctx->sample_rate}, ist->st->time_base);
            else
                continue;
        } else {
            if (ist->framerate.num)
                duration = av_rescale_q(1, av_inv_q(ist->framerate), ist->st->time_base);
            else if (ist->st->avg_frame_rate.num)
                duration = av_rescale_q(1, av_inv_q(ist->st->avg_frame_rate), ist->st->time_base);
            else
                duration = 1;
        }
        // Streams that never had a pts are skipped.
        if (ist->max_pts == INT64_MIN)
            continue;
        if (!ifile->duration)
            ifile->time_base = ist->st->time_base;
        duration += ist->max_pts - ist->min_pts;
        ifile->time_base = duration_max(duration, &ifile->duration, ist->st->time_base, ifile->time_base);
    }
    // A positive loop count goes down by one; a negative one stays and loops without end.
    if (ifile->loop > 0)
        ifile->loop--;
    return ret;
}

// Reads one packet from the file, corrects its timestamps and processes it. EAGAIN marks the file
// as waiting. At the end with loop set, decoders drain without ending the filters and the file
// starts over; at the final end, decoders drain, copy and subtitle outputs are finished, and
// EAGAIN tells the caller to pick again.
int process_input(TranscodeContext *ctx, int file_index)
{
    RunOptions *ro = ctx->opts;
    InputFile *ifile = ctx->input_files[file_index];
    AVFormatContext *is = ifile->ctx;
    AVPacket *pkt = ifile->pkt;
    int ret = get_input_packet(ctx, ifile, pkt);
    if (ret == AVERROR(EAGAIN)) {
        ifile->eagain = 1;
        return ret;
    }
    if (ret < 0 && ifile->loop) {
        // Drain the decoders without ending the filters, then start over.
        for (int i = 0; i < ifile->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[ifile->ist_index + i];
            if (ist->decoding_needed) {
                int r = process_input_packet(ctx, ist, nullptr, 1);
                // A decoder still giving frames returns 0, so the caller comes back to this file
                // and the drain resumes.
                if (r > 0)
                    return 0;
                avcodec_flush_buffers(ist->dec_ctx);
            }
        }
        ret = seek_to_start(ctx, ifile, is);
        if (ret < 0)
            av_log(nullptr, AV_LOG_WARNING, "Seek to start failed.\n");
        else
            ret = get_input_packet(ctx, ifile, pkt);
        if (ret == AVERROR(EAGAIN)) {
            ifile->eagain = 1;
            return ret;
        }
    }
    if (ret < 0) {
        if (ret != AVERROR_EOF) {
            log_open_error(is->url, ret);
            if (ro->exit_on_error)
                fatal_quiet(ctx);
        }
        for (int i = 0; i < ifile->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[ifile->ist_index + i];
            if (ist->decoding_needed) {
                ret = process_input_packet(ctx, ist, nullptr, 0);
                if (ret > 0)
                    return 0;
            }
            // Copy and subtitle outputs get no EOF through a filter graph, so they are finished
            // here.
            for (int j = 0; j < ctx->nb_output_streams; j++) {
                OutputStream *ost = ctx->output_streams[j];
                if (ost->source_index == ifile->ist_index + i && (ost->stream_copy || ost->enc->type == AVMEDIA_TYPE_SUBTITLE))
                    finish_output_stream(ctx, ost);
            }
        }
        ifile->eof_reached = 1;
        // EAGAIN instead of EOF makes transcode_step go on with other inputs.
        return AVERROR(EAGAIN);
    }
    reset_eagain(ctx);
    if (ro->dump)
        av_pkt_dump_log2(nullptr, AV_LOG_INFO, pkt, ro->hex, is->streams[pkt->stream_index]);
    // Streams that appeared after the file was opened are ignored, with a warning once for each
    // new highest index.
    if (pkt->stream_index >= ifile->nb_streams) {
        if (pkt->stream_index >= ifile->nb_streams_warn) {
            char tsbuf[AV_TS_MAX_STRING_SIZE];
            av_log(nullptr, AV_LOG_WARNING, "New %s stream %d:%d at pos:%" PRId64 " and DTS:%ss\n",
                   av_get_media_type_string(is->streams[pkt->stream_index]->codecpar->codec_type), file_index,
                   pkt->stream_index, pkt->pos, av_ts_make_time_string(tsbuf, pkt->dts, &is->streams[pkt->stream_index]->time_base));
            ifile->nb_streams_warn = pkt->stream_index + 1;
        }
        av_packet_unref(pkt);
        return 0;
    }
    InputStream *ist = ctx->input_streams[ifile->ist_index + pkt->stream_index];
    ist->data_size += pkt->size;
    ist->nb_packets++;
    if (ist->discard) {
        av_packet_unref(pkt);
        return 0;
    }
    if (pkt->flags & AV_PKT_FLAG_CORRUPT) {
        av_log(nullptr, ro->exit_on_error ? AV_LOG_FATAL : AV_LOG_WARNING, "%s: corrupt input packet in stream %d\n",
               is->url, pkt->stream_index);
        if (ro->exit_on_error)
            fatal_quiet(ctx);
    }
    // Once for each stream, before its timing starts: in a discontinuous format whose offset
    // undoes the start time, a timestamp more than half the wrap range above the start is taken as
    // wrapped and moved down by the whole range. The flag stays clear while corrections happen, so
    // following packets are checked too.
    if (!ist->wrap_correction_done && is->start_time != AV_NOPTS_VALUE && ist->st->pts_wrap_bits < 64) {
        if (ist->next_dts == AV_NOPTS_VALUE && ifile->ts_offset == -is->start_time &&
            (is->iformat->flags & AVFMT_TS_DISCONT)) {
            // Correct starting timestamps that wrapped close to the start.
            int64_t stime = av_rescale_q(is->start_time, AV_TIME_BASE_Q, ist->st->time_base);
            // stime2 > stime is false only when adding the wrap range overflowed.
            int64_t stime2 = stime + (1ULL << ist->st->pts_wrap_bits);
            ist->wrap_correction_done = 1;
            if (stime2 > stime && pkt->dts != AV_NOPTS_VALUE && pkt->dts > stime + (1LL << (ist->st->pts_wrap_bits - 1))) {
                pkt->dts -= 1ULL << ist->st->pts_wrap_bits;
                ist->wrap_correction_done = 0;
            }
            if (stime2 > stime && pkt->pts != AV_NOPTS_VALUE && pkt->pts > stime + (1LL << (ist->st->pts_wrap_bits - 1))) {
                pkt->pts -= 1ULL << ist->st->pts_wrap_bits;
                ist->wrap_correction_done = 0;
            }
        }
    }
    // The file offset, in µs, is added first; ts_scale then multiplies both timestamps.
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts += av_rescale_q(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts += av_rescale_q(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts = (int64_t)(pkt->pts * ist->ts_scale);
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts = (int64_t)(pkt->dts * ist->ts_scale);
    {
        // Looped input continues after the duration played so far.
        int64_t duration = av_rescale_q(ifile->duration, ifile->time_base, ist->st->time_base);
        if (pkt->pts != AV_NOPTS_VALUE) {
            pkt->pts += duration;
            // min_pts and max_pts give seek_to_start the played length.
            ist->max_pts = FFMAX(pkt->pts, ist->max_pts);
            ist->min_pts = FFMIN(pkt->pts, ist->min_pts);
        }
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts += duration;
    }

    // The dts in µs, rounded to nearest, with AV_NOPTS_VALUE passed through.
    int64_t pkt_dts = av_rescale_q_rnd(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q,
                                       (AVRounding)(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (pkt_dts != AV_NOPTS_VALUE && ist->next_dts != AV_NOPTS_VALUE && !ro->copy_ts) {
        int64_t delta = pkt_dts - ist->next_dts;
        // In discontinuous formats, a jump beyond dts_delta_threshold seconds, or a step back more
        // than 0.1 s behind the current time, moves ts_offset by -delta so the stream carries on;
        // later packets get the shift through ts_offset. Next 5 s, a packet at 100 s and threshold
        // 10 give delta 95 s, removed from this packet and the offset.
        if (is->iformat->flags & AVFMT_TS_DISCONT) {
            if (delta < -1LL * ro->dts_delta_threshold * AV_TIME_BASE ||
                delta > 1LL * ro->dts_delta_threshold * AV_TIME_BASE ||
                pkt_dts + AV_TIME_BASE / 10 < FFMAX(ist->pts, ist->dts)) {
                ifile->ts_offset -= delta;
                av_log(nullptr, AV_LOG_DEBUG, "timestamp discontinuity for stream #%d:%d (id=%d, type=%s): %" PRId64 ", new offset= %" PRId64 "\n",
                       ist->file_index, ist->st->index, ist->st->id,
                       av_get_media_type_string(ist->dec_ctx->codec_type), delta, ifile->ts_offset);
                pkt->dts -= av_rescale_q(delta, AV_TIME_BASE_Q, ist->st->time_base);
                if (pkt->pts != AV_NOPTS_VALUE)
                    pkt->pts -= av_rescale_q(delta, AV_TIME_BASE_Q, ist->st->time_base);
            }
        } else {
            // Elsewhere, a timestamp more than dts_error_threshold seconds from the expected one
            // is dropped to AV_NOPTS_VALUE instead.
            if (delta < -1LL * ro->dts_error_threshold * AV_TIME_BASE ||
                delta > 1LL * ro->dts_error_threshold * AV_TIME_BASE) {
                av_log(nullptr, AV_LOG_WARNING, "DTS %" PRId64 ", next:%" PRId64 " st:%d invalid dropping\n", pkt->dts,
                       ist->next_dts, pkt->stream_index);
                pkt->dts = AV_NOPTS_VALUE;
            }
            if (pkt->pts != AV_NOPTS_VALUE) {
                int64_t pkt_pts = av_rescale_q(pkt->pts, ist->st->time_base, AV_TIME_BASE_Q);
                delta = pkt_pts - ist->next_dts;
                if (delta < -1LL * ro->dts_error_threshold * AV_TIME_BASE ||
                    delta > 1LL * ro->dts_error_threshold * AV_TIME_BASE) {
                    av_log(nullptr, AV_LOG_WARNING, "PTS %" PRId64 ", next:%" PRId64 " invalid dropping st:%d\n",
                           pkt->pts, ist->next_dts, pkt->stream_index);
                    pkt->pts = AV_NOPTS_VALUE;
                }
            }
        }
    }
    // last_ts records the latest dts in µs.
    if (pkt->dts != AV_NOPTS_VALUE)
        ifile->last_ts = av_rescale_q(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q);
    process_input_packet(ctx, ist, pkt, 0);
    av_packet_unref(pkt);
    return 0;
}

// Asks the graph for output on its oldest sink link. Success takes the frames; EOF flushes and
// closes every output of the graph. On EAGAIN, best_ist becomes the input whose buffer source
// failed most requests, among files neither waiting nor ended; with none, the graph's outputs are
// marked unavailable.
int transcode_from_filter(TranscodeContext *ctx, FilterGraph *graph, InputStream **best_ist)
{
    *best_ist = nullptr;
    int ret = avfilter_graph_request_oldest(graph->graph);
    if (ret >= 0)
        return reap_filters(ctx, 0);
    if (ret == AVERROR_EOF) {
        ret = reap_filters(ctx, 1);
        for (OutputFilter *of : graph->outputs)
            close_output_stream(ctx, ctx->output_streams[of->ost_index]);
        return ret;
    }
    if (ret != AVERROR(EAGAIN))
        return ret;
    int nb_requests_max = 0;
    for (InputFilter *ifilter : graph->inputs) {
        InputStream *ist = ctx->input_streams[ifilter->ist_index];
        if (ctx->input_files[ist->file_index]->eagain || ctx->input_files[ist->file_index]->eof_reached)
            continue;
        int nb_requests = av_buffersrc_get_nb_failed_requests(ifilter->filter);
        if (nb_requests > nb_requests_max) {
            nb_requests_max = nb_requests;
            *best_ist = ist;
        }
    }
    if (!*best_ist)
        for (OutputFilter *of : graph->outputs)
            ctx->output_streams[of->ost_index]->unavailable = 1;
    return 0;
}

// One step: chooses the output furthest behind, configures its graph once all input formats are
// known, picks the input to read, reads one packet and takes the filtered frames. Without a
// choice, waiting streams are reset after a 10 ms sleep; with none waiting, returns EOF.
int transcode_step(TranscodeContext *ctx)
{
    OutputStream *ost = choose_output(ctx);
    InputStream *ist = nullptr;
    if (!ost) {
        if (got_eagain(ctx)) {
            reset_eagain(ctx);
            av_usleep(10000);
            return 0;
        }
        av_log(nullptr, AV_LOG_VERBOSE, "No more inputs to read from, finishing.\n");
        return AVERROR_EOF;
    }
    if (ost->filter && !ost->filter->graph->graph) {
        if (ifilter_has_all_input_formats(ost->filter->graph)) {
            int ret = configure_filtergraph(ctx, ost->filter->graph);
            if (ret < 0)
                fatal(ctx, "Error reinitializing filters!\n");
        }
    }
    if (ost->filter && ost->filter->graph->graph) {
        int ret = transcode_from_filter(ctx, ost->filter->graph, &ist);
        if (ret < 0)
            return ret;
        if (!ist)
            return 0;
    } else if (ost->filter) {
        // An unconfigured graph reads from an input that has not produced a frame yet, so its
        // format becomes known.
        for (InputFilter *ifilter : ost->filter->graph->inputs) {
            InputStream *cand = ctx->input_streams[ifilter->ist_index];
            if (!cand->got_output && !ctx->input_files[cand->file_index]->eof_reached) {
                ist = cand;
                break;
            }
        }
        if (!ist) {
            // inputs_done stops choose_output from picking this stream first again.
            ost->inputs_done = 1;
            return 0;
        }
    } else {
        ist = ctx->input_streams[ost->source_index];
    }
    int ret = process_input(ctx, ist->file_index);
    // EAGAIN marks the stream unavailable only when its file is waiting; at the end of a file it
    // is picked again.
    if (ret == AVERROR(EAGAIN)) {
        if (ctx->input_files[ist->file_index]->eagain)
            ost->unavailable = 1;
        return 0;
    }
    if (ret < 0)
        return ret == AVERROR_EOF ? 0 : ret;
    return reap_filters(ctx, 0);
}

// After a stop request a video encoder is drained for at most this long once
// its stream has a packet; the frames still inside the encoder after that are
// dropped. Every packet given out is complete and in decoding order, so any
// prefix of them makes a valid track, finished with its trailer as usual.
// A stream that has no packet yet is drained until it gets one, so that a
// track the encoder was fed does not vanish (an encoder with frame threads
// and look-ahead can hold a second of pictures before its first packet).
const int64_t kStopFlushBudgetUs = 100000;

// Whether a packet of the stream was written or waits for the file header.
bool stream_has_packets(OutputStream *ost)
{
    return ost->packets_written > 0 || (ost->muxing_queue && av_fifo_can_read(ost->muxing_queue) > 0);
}

// Drains each audio and video encoder with a null frame and writes what comes out, then flushes
// the bitstream filters. A stream never initialized gets its graph set up from the stream headers;
// it is finished before its encoder is opened, so its packets are discarded, while
// init_output_stream_or_stop can still write its file's header. deadline applies to video only.
void flush_encoders(TranscodeContext *ctx, int64_t deadline)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        AVCodecContext *enc = ost->enc_ctx;
        OutputFile *of = ctx->output_files[ost->file_index];
        if (!ost->encoding_needed)
            continue;
        // Streams without a filter graph that never got data are skipped.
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
        // Audio encoders with frame_size 1 or less are not drained.
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1)
            continue;
        if (enc->codec_type != AVMEDIA_TYPE_VIDEO && enc->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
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
            // Packets for a finished muxer are discarded, but draining continues until EOF.
            if (ost->finished & MUXER_FINISHED) {
                av_packet_unref(ost->pkt);
                continue;
            }
            // A packet the encoder has given out is always kept.
            int pkt_size = ost->pkt->size;
            output_packet(ctx, of, ost->pkt, ost, 0);
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && !ctx->opts->vstats_filename.empty())
                write_video_stats(ctx, ost, pkt_size);
            // The deadline is checked only after a packet, and only stops a stream that already
            // has one.
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && av_gettime_relative() > deadline &&
                stream_has_packets(ost)) {
                av_log(nullptr, AV_LOG_VERBOSE,
                       "Stop requested: dropping the frames still queued in the encoder of output stream %d:%d.\n",
                       ost->file_index, ost->index);
                break;
            }
        }
        // The null packet flushes the bitstream filter chain.
        output_packet(ctx, of, ost->pkt, ost, 1);
    }
}

// Sums written bytes per media type and codec extradata, then logs the muxing overhead as file
// size minus data, over data: 1050000 bytes for 1000000 of data gives 5%.
void print_final_stats(TranscodeContext *ctx, int64_t total_size)
{
    uint64_t video_size = 0, audio_size = 0, extra_size = 0, other_size = 0, subtitle_size = 0;
    uint64_t data_size = 0;
    float percent = -1.0;
    int pass1_used = 1;
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        switch (ost->enc_ctx->codec_type) {
        case AVMEDIA_TYPE_VIDEO: video_size += ost->data_size; break;
        case AVMEDIA_TYPE_AUDIO: audio_size += ost->data_size; break;
        case AVMEDIA_TYPE_SUBTITLE: subtitle_size += ost->data_size; break;
        default: other_size += ost->data_size; break;
        }
        extra_size += ost->enc_ctx->extradata_size;
        data_size += ost->data_size;
        // pass1_used stays set only when every stream is a first pass, where an empty output is
        // expected.
        if ((ost->enc_ctx->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) != AV_CODEC_FLAG_PASS1)
            pass1_used = 0;
    }
    // Overhead is unknown when the size is missing or smaller than the data.
    if (data_size && total_size > 0 && (uint64_t)total_size >= data_size)
        percent = 100.0 * (total_size - data_size) / data_size;
    av_log(nullptr, AV_LOG_INFO, "video:%1.0fkB audio:%1.0fkB subtitle:%1.0fkB other streams:%1.0fkB global headers:%1.0fkB muxing overhead: ",
           video_size / 1024.0, audio_size / 1024.0, subtitle_size / 1024.0, other_size / 1024.0, extra_size / 1024.0);
    if (percent >= 0.0)
        av_log(nullptr, AV_LOG_INFO, "%f%%", percent);
    else
        av_log(nullptr, AV_LOG_INFO, "unknown");
    av_log(nullptr, AV_LOG_INFO, "\n");
    // The hint about time and frame limits is left out for first-pass runs.
    if (video_size + data_size + audio_size + subtitle_size + extra_size == 0) {
        av_log(nullptr, AV_LOG_WARNING, "Output file is empty, nothing was encoded ");
        if (pass1_used)
            av_log(nullptr, AV_LOG_WARNING, "\n");
        else
            av_log(nullptr, AV_LOG_WARNING, "(check -ss / -t / -frames parameters if used)\n");
    }
}

} // namespace

// The first call only records the time; later calls report at most every 0.5 s, except the last
// report. Builds the status line and, with -progress, a key=value block.
void print_report(TranscodeContext *ctx, int is_last_report, int64_t timer_start, int64_t cur_time)
{
    RunOptions *ro = ctx->opts;
    if (!ro->print_stats && !is_last_report && !ctx->progress_avio)
        return;
    // last_report_time -1 means no report was made yet.
    if (!is_last_report) {
        if (ro->last_report_time == -1) {
            ro->last_report_time = cur_time;
            return;
        }
        if ((cur_time - ro->last_report_time) < 500000)
            return;
        ro->last_report_time = cur_time;
    }
    double t = (cur_time - timer_start) / 1000000.0;
    OutputFile *of0 = ctx->nb_output_files ? ctx->output_files[0] : nullptr;
    int64_t total_size = (of0 && of0->ctx->pb) ? avio_size(of0->ctx->pb) : 0;
    if (total_size <= 0 && of0 && of0->ctx->pb)
        total_size = avio_tell(of0->ctx->pb);
    char buf[1024];
    buf[0] = 0;
    // The key=value block for "-progress" is only built when there is one.
    const bool block = ctx->progress_avio != nullptr;
    std::string buf_script;
    // Formats only when there is a progress output; a line longer than 255 characters is cut off.
    auto script = [&](const char *fmt, auto... args) {
        if (!block)
            return;
        char line[256];
        snprintf(line, sizeof(line), fmt, args...);
        buf_script += line;
    };
    int vid = 0;
    int64_t pts = INT64_MIN + 1;
    bool have_pts = false;
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        AVCodecContext *enc = ost->enc_ctx;
        float q = ost->stream_copy ? -1 : ost->quality / (float)FF_QP2LAMBDA;
        // The first video stream gets frame, fps and q; later ones only add their q.
        if (vid && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            av_strlcatf(buf, sizeof(buf), "q=%2.1f ", q);
            script("stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, q);
        }
        if (!vid && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            int frame_number = ost->frame_number;
            float fps = t > 1 ? frame_number / t : 0;
            // The precision argument is fps < 9.95, so rates below that show one decimal and
            // others none.
            av_strlcatf(buf, sizeof(buf), "frame=%5d fps=%3.*f q=%3.1f ", frame_number, fps < 9.95, fps, q);
            script("frame=%d\n", frame_number);
            script("fps=%.2f\n", fps);
            script("stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, q);
            if (is_last_report)
                av_strlcatf(buf, sizeof(buf), "L");
            // The histogram prints one hex digit per QP from 0 to 31, the log2 of its count plus
            // one: a count of 15 prints 4.
            if (ro->qp_hist) {
                int qp = (int)lrintf(q);
                if (qp >= 0 && qp < (int)FF_ARRAY_ELEMS(ro->qp_histogram))
                    ro->qp_histogram[qp]++;
                for (int j = 0; j < 32; j++)
                    av_strlcatf(buf, sizeof(buf), "%X", av_log2(ro->qp_histogram[j] + 1));
            }
            // The two chroma planes are scaled by a quarter of the luma size. The last report uses
            // the encoder's totals over all frames; type[j] | 32 gives the lower-case letter for
            // the key.
            if ((enc->flags & AV_CODEC_FLAG_PSNR) && (ost->pict_type != AV_PICTURE_TYPE_NONE || is_last_report)) {
                double error, error_sum = 0;
                double scale, scale_sum = 0;
                const char type[3] = {'Y', 'U', 'V'};
                av_strlcatf(buf, sizeof(buf), "PSNR=");
                for (int j = 0; j < 3; j++) {
                    if (is_last_report) {
                        error = enc->error[j];
                        scale = enc->width * enc->height * 255.0 * 255.0 * frame_number;
                    } else {
                        error = ost->error[j];
                        scale = enc->width * enc->height * 255.0 * 255.0;
                    }
                    if (j)
                        scale /= 4;
                    error_sum += error;
                    scale_sum += scale;
                    double p = -10.0 * log10(error / scale);
                    av_strlcatf(buf, sizeof(buf), "%c:%2.2f ", type[j], p);
                    script("stream_%d_%d_psnr_%c=%2.2f\n", ost->file_index, ost->index, type[j] | 32, p);
                }
                double p = -10.0 * log10(error_sum / scale_sum);
                av_strlcatf(buf, sizeof(buf), "*:%2.2f ", p);
                script("stream_%d_%d_psnr_all=%2.2f\n", ost->file_index, ost->index, p);
            }
            vid = 1;
        }
        // The time shown is the largest end pts among streams whose file has a header.
        if (ost->initialized && ctx->output_files[ost->file_index]->header_written) {
            int64_t end = av_stream_get_end_pts(ost->st);
            if (end != AV_NOPTS_VALUE) {
                pts = FFMAX(pts, av_rescale_q(end, ost->st->time_base, AV_TIME_BASE_Q));
                have_pts = true;
            }
        }
        // A picture left unencoded at the end counts as dropped.
        if (is_last_report)
            ctx->nb_frames_drop += ost->last_dropped;
    }
    int secs = 0, mins = 0, hours = 0, us = 0;
    // The absolute time is split into hours, minutes, seconds and µs: 3723500000 µs shows as
    // 01:02:03.50.
    int64_t apts = have_pts ? FFABS(pts) : 0;
    secs = (int)(apts / AV_TIME_BASE);
    us = (int)(apts % AV_TIME_BASE);
    mins = secs / 60;
    secs %= 60;
    hours = mins / 60;
    mins %= 60;
    const char *hours_sign = (have_pts && pts < 0) ? "-" : "";
    // Bytes times 8 over milliseconds is kbit/s: 1000000 bytes at 8000 ms gives 1000. speed is
    // media seconds per wall second, so 20 s done in 10 s is 2x.
    double bitrate = have_pts && pts && total_size >= 0 ? total_size * 8 / (pts / 1000.0) : -1;
    double speed = have_pts && t != 0.0 ? (double)pts / AV_TIME_BASE / t : -1;
    if (total_size < 0)
        av_strlcat(buf, "size=N/A time=", sizeof(buf));
    else
        av_strlcatf(buf, sizeof(buf), "size=%8.0fkB time=", total_size / 1024.0);
    if (!have_pts)
        av_strlcat(buf, "N/A ", sizeof(buf));
    else
        av_strlcatf(buf, sizeof(buf), "%s%02d:%02d:%02d.%02d ", hours_sign, hours, mins, secs, (100 * us) / AV_TIME_BASE);
    if (bitrate < 0) {
        av_strlcat(buf, "bitrate=N/A", sizeof(buf));
        script("bitrate=N/A\n");
    } else {
        av_strlcatf(buf, sizeof(buf), "bitrate=%6.1fkbits/s", bitrate);
        script("bitrate=%6.1fkbits/s\n", bitrate);
    }
    if (total_size < 0)
        script("total_size=N/A\n");
    else
        script("total_size=%" PRId64 "\n", total_size);
    if (!have_pts) {
        script("out_time_us=N/A\n");
        script("out_time_ms=N/A\n");
        script("out_time=N/A\n");
    } else {
        script("out_time_us=%" PRId64 "\n", pts);
        script("out_time_ms=%" PRId64 "\n", pts);
        script("out_time=%s%02d:%02d:%02d.%06d\n", hours_sign, hours, mins, secs, us);
    }
    if (ctx->nb_frames_dup || ctx->nb_frames_drop)
        av_strlcatf(buf, sizeof(buf), " dup=%d drop=%d", ctx->nb_frames_dup, ctx->nb_frames_drop);
    script("dup_frames=%d\n", ctx->nb_frames_dup);
    script("drop_frames=%d\n", ctx->nb_frames_drop);
    if (speed < 0) {
        av_strlcat(buf, " speed=N/A", sizeof(buf));
        script("speed=N/A\n");
    } else {
        av_strlcatf(buf, sizeof(buf), " speed=%4.3gx", speed);
        script("speed=%4.3gx\n", speed);
    }

    // The position value only moves forward and starts once a stream has one.
    if (have_pts && pts >= 0) {
        int64_t s = pts / AV_TIME_BASE;
        // Whole seconds, clamped to INT32_MAX before the cast: 90.7 s stores 90.
        int32_t v = (int32_t)FFMIN(s, (int64_t)INT32_MAX);
        if (v > ctx->progress_seconds.load(std::memory_order_relaxed))
            ctx->progress_seconds.store(v, std::memory_order_relaxed);
    }
    if (ro->print_stats || is_last_report) {
        // During the run '\r' rewrites the same console line; the last report ends it.
        const char end = is_last_report ? '\n' : '\r';
        av_log(nullptr, AV_LOG_INFO, "%s    %c", buf, end);
    }
    if (ctx->progress_avio) {
        script("progress=%s\n", is_last_report ? "end" : "continue");
        avio_write(ctx->progress_avio, (const unsigned char *)buf_script.data(), (int)buf_script.size());
        avio_flush(ctx->progress_avio);
        // The progress output is closed after its last block, which says "progress=end".
        if (is_last_report) {
            int ret = avio_closep(&ctx->progress_avio);
            if (ret < 0)
                av_log(nullptr, AV_LOG_ERROR, "Error closing progress log, loss of information possible: %s\n",
                       error_text(ret).c_str());
        }
    }
    if (is_last_report)
        print_final_stats(ctx, total_size);
}

// Runs until a stop signal, no output wanting data, or an error. Then drains decoders (skipped for
// decoded streams after a stop), drains encoders, writes trailers and prints the last report.
// Always returns 0; failures set main_return_code or stop the run through fatal.
int transcode_run(TranscodeContext *ctx)
{
    transcode_init(ctx);
    int64_t timer_start = av_gettime_relative();
    int ret = 0;
    // The stop flag is read once per step, so a stop takes effect after the current step returns.
    while (!ctx->received_sigterm.load(std::memory_order_relaxed)) {
        int64_t cur_time = av_gettime_relative();
        if (!need_output(ctx)) {
            av_log(nullptr, AV_LOG_VERBOSE, "No more output streams to write to, finishing.\n");
            break;
        }
        ret = transcode_step(ctx);
        if (ret < 0 && ret != AVERROR_EOF) {
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
            // A failure while filtering ends the run with a failure.
            ctx->main_return_code = 1;
            break;
        }
        print_report(ctx, 0, timer_start, cur_time);
    }
    const bool stopped = ctx->received_sigterm.load(std::memory_order_relaxed) != 0;
    // Inputs that reached EOF were already drained in process_input; the rest get the drain here,
    // which also flushes their copied outputs.
    for (int i = 0; i < ctx->nb_input_streams; i++) {
        InputStream *ist = ctx->input_streams[i];
        if (ctx->input_files[ist->file_index]->eof_reached)
            continue;
        if (stopped && ist->decoding_needed) {
            // After a stop nothing reads the filter graphs again, so the frames
            // still inside the decoders would be decoded and filtered only to
            // be dropped; skip that work and just end the copied streams.
            for (int j = 0; j < ctx->nb_output_streams; j++) {
                OutputStream *ost = ctx->output_streams[j];
                if (check_output_constraints(ctx, ist, ost) && !ost->encoding_needed)
                    do_streamcopy(ctx, ist, ost, nullptr);
            }
            continue;
        }
        process_input_packet(ctx, ist, nullptr, 0);
    }
    // After a stop video draining gets the budget from now; otherwise it has no limit.
    flush_encoders(ctx, stopped ? av_gettime_relative() + kStopFlushBudgetUs : INT64_MAX);
    for (int i = 0; i < ctx->nb_output_files; i++) {
        OutputFile *of = ctx->output_files[i];
        AVFormatContext *os = of->ctx;
        if (!of->header_written) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Nothing was written into output file %d (%s), because at least one of its streams received no "
                   "packets.\n",
                   i, os->url);
            // A file without a header is a failed run.
            ctx->main_return_code = 1;
            continue;
        }
        // A file whose header was never written gets no trailer.
        if ((ret = av_write_trailer(os)) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error writing trailer of %s: %s\n", os->url, error_text(ret).c_str());
            if (ctx->opts->exit_on_error)
                fatal_quiet(ctx);
            // The trailer also flushes the last buffered bytes: the file is
            // incomplete, which must not read as success.
            ctx->main_return_code = 1;
        }
    }
    print_report(ctx, 1, timer_start, av_gettime_relative());
    // Bit 0 of abort_on_flags makes an output with no packets fatal.
    if (ctx->opts->abort_on_flags & 1) {
        uint64_t total = 0;
        for (int i = 0; i < ctx->nb_output_streams; i++)
            total += ctx->output_streams[i]->packets_written;
        if (!total)
            fatal(ctx, "Empty output\n");
    }
    return 0;
}

// Frees the filter graphs, output files and streams, input files and streams, the statistics and
// progress outputs, and the option dictionaries, skipping null entries. Logs the stop signal or
// the failure, then sets ffmpeg_exited.
void ffmpeg_cleanup(TranscodeContext *ctx, int ret)
{
    if (ctx->opts && ctx->opts->benchmark)
        av_log(nullptr, AV_LOG_INFO, "bench: maxrss=%ikB\n", 0);
    for (int i = 0; i < ctx->nb_filtergraphs; i++)
        if (ctx->filtergraphs[i])
            free_filtergraph(ctx->filtergraphs[i]);
    av_freep(&ctx->filtergraphs);
    av_freep(&ctx->subtitle_out);
    for (int i = 0; i < ctx->nb_output_files; i++) {
        OutputFile *of = ctx->output_files[i];
        if (!of)
            continue;
        AVFormatContext *s = of->ctx;
        // Muxers flagged AVFMT_NOFILE own no I/O context, so only the others close pb.
        if (s && s->oformat && !(s->oformat->flags & AVFMT_NOFILE))
            avio_closep(&s->pb);
        avformat_free_context(s);
        av_dict_free(&of->opts);
        delete of;
    }
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        if (!ost)
            continue;
        for (AVBSFContext *b : ost->bsf_ctx)
            av_bsf_free(&b);
        av_frame_free(&ost->filtered_frame);
        av_frame_free(&ost->last_frame);
        av_expr_free(ost->forced_keyframes_pexpr);
        ost->forced_keyframes_pexpr = nullptr;
        av_dict_free(&ost->encoder_opts);
        av_dict_free(&ost->sws_dict);
        av_dict_free(&ost->swr_opts);
        av_dict_free(&ost->resample_opts);
        if (ost->enc_ctx)
            av_freep(&ost->enc_ctx->chroma_intra_matrix); // not released with the context
        avcodec_free_context(&ost->enc_ctx);
        avcodec_parameters_free(&ost->ref_par);
        // Packets still waiting for a header are freed before the queue itself.
        if (ost->muxing_queue) {
            AVPacket *pkt;
            while (av_fifo_read(ost->muxing_queue, &pkt, 1) >= 0)
                av_packet_free(&pkt);
            av_fifo_freep2(&ost->muxing_queue);
        }
        av_packet_free(&ost->pkt);
        delete ost;
    }
    for (int i = 0; i < ctx->nb_input_files; i++) {
        InputFile *f = ctx->input_files[i];
        if (!f)
            continue;
        avformat_close_input(&f->ctx);
        av_packet_free(&f->pkt);
        delete f;
    }
    for (int i = 0; i < ctx->nb_input_streams; i++) {
        InputStream *ist = ctx->input_streams[i];
        if (!ist)
            continue;
        av_frame_free(&ist->decoded_frame);
        av_frame_free(&ist->filter_frame);
        av_packet_free(&ist->pkt);
        av_dict_free(&ist->decoder_opts);
        avcodec_free_context(&ist->dec_ctx);
        delete ist;
    }
    if (ctx->vstats_file) {
        if (fclose(ctx->vstats_file))
            av_log(nullptr, AV_LOG_ERROR, "Error closing vstats file, loss of information possible: %s\n",
                   error_text(AVERROR(errno)).c_str());
        ctx->vstats_file = nullptr;
    }
    if (ctx->progress_avio)
        avio_closep(&ctx->progress_avio);
    av_freep(&ctx->input_streams);
    av_freep(&ctx->input_files);
    av_freep(&ctx->output_streams);
    av_freep(&ctx->output_files);
    av_dict_free(&ctx->swr_opts);
    av_dict_free(&ctx->sws_dict);
    av_dict_free(&ctx->format_opts);
    av_dict_free(&ctx->codec_opts);
    av_dict_free(&ctx->resample_opts);
    // A stop signal counts as a normal exit; "Conversion failed!" appears only for an error after
    // set-up finished.
    if (ctx->received_sigterm.load()) {
        av_log(nullptr, AV_LOG_INFO, "Exiting normally, received signal %d.\n", (int)ctx->received_sigterm.load());
    } else if (ret && ctx->transcode_init_done) {
        av_log(nullptr, AV_LOG_INFO, "Conversion failed!\n");
    }
    ctx->ffmpeg_exited = 1;
}

} // namespace lumaret_transcode
