// Muxing: output packets through the bitstream filters into the muxer (or
// the queue that waits for the file header), and stream copy.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/fifo.h>
#include <libavutil/intreadwrite.h>
}

namespace lumaret_transcode {

namespace {

// ORs flags into every output stream of every file: this_stream goes to ost, and others goes to
// all the rest.
void close_all_output_streams(TranscodeContext *ctx, OutputStream *ost, int this_stream, int others)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *o = ctx->output_streams[i];
        o->finished |= (o == ost) ? this_stream : others;
    }
}

} // namespace

// Streams that have no input stream as their source give nullptr.
InputStream *source_of(TranscodeContext *ctx, OutputStream *ost)
{
    return ost->source_index >= 0 ? ctx->input_streams[ost->source_index] : nullptr;
}

// Marks only the encoder side as finished, so packets already produced can still be muxed. With
// "-shortest", the file's recording_time is cut down to this stream's length. Example: sync_opts
// 250, first_pts 0 and time base 1/25 give 10,000,000 us.
void close_output_stream(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    ost->finished |= ENCODER_FINISHED;
    if (of->shortest) {
        int64_t end = av_rescale_q(ost->sync_opts - ost->first_pts, ost->enc_ctx->time_base, AV_TIME_BASE_Q);
        of->recording_time = FFMIN(of->recording_time, end);
    }
}

// Sets both flags on this stream. With "-shortest", every stream of the same file is ended as
// well.
void finish_output_stream(TranscodeContext *ctx, OutputStream *ost)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    ost->finished = ENCODER_FINISHED | MUXER_FINISHED;
    if (of->shortest) {
        for (unsigned i = 0; i < of->ctx->nb_streams; i++)
            ctx->output_streams[of->ost_index + i]->finished = ENCODER_FINISHED | MUXER_FINISHED;
    }
}

// Returns 0 and closes the stream once its length reaches the file's "-t" limit, and returns 1
// otherwise. Example: with a limit of 5,000,000 us and time base 1/25, the stream closes when
// sync_opts - first_pts reaches 125.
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

// Takes over the packet's data: it is either moved into the queue or released at the end, so pkt
// is empty on return. unqueue is nonzero for packets replayed from the queue, so that they are not
// counted a second time.
void write_packet(TranscodeContext *ctx, OutputFile *of, AVPacket *pkt, OutputStream *ost, int unqueue)
{
    RunOptions *ro = ctx->opts;
    AVFormatContext *s = of->ctx;
    AVStream *st = ost->st;

    // Encoded video is counted when it is encoded (frames are reordered);
    // everything else is counted here, once: before the packet may wait in
    // the queue, so that stream copy sees that its stream has started.
    if (!(st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ost->encoding_needed) && !unqueue) {
        // Once max_frames is reached, packets are dropped without an error.
        if (ost->frame_number >= ost->max_frames) {
            av_packet_unref(pkt);
            return;
        }
        ost->frame_number++;
    }

    // Packets that arrive before the header is written wait in the queue.
    if (!of->header_written) {
        // The queue is bounded by max_muxing_queue_size; reaching that bound stops the run.
        if ((int)av_fifo_can_read(ost->muxing_queue) >= ost->max_muxing_queue_size) {
            av_log(nullptr, AV_LOG_ERROR, "Too many packets buffered for output stream %d:%d.\n", ost->file_index,
                   ost->st->index);
            fatal_quiet(ctx);
        }
        // The queue holds pointers to fresh packets. av_packet_move_ref leaves pkt empty, so the
        // caller can reuse it.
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

    if ((st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ro->video_sync_method == VSYNC_DROP) ||
        (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && ro->audio_sync_method < 0))
        pkt->pts = pkt->dts = AV_NOPTS_VALUE;

    // Constant-rate video packets with no duration get one frame's length in the mux time base.
    // Example: 25 fps with mux time base 1/12800 gives 512.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ost->frame_rate.num && ost->is_cfr && pkt->duration <= 0)
        pkt->duration = av_rescale_q(1, av_inv_q(ost->frame_rate), ost->mux_timebase);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        size_t size = 0;
        // The side data read here holds the quality as 32-bit little-endian at byte 0, the picture
        // type at byte 4, the error count at byte 5, and up to four 64-bit little-endian errors
        // from byte 8; errors that are absent are set to -1.
        uint8_t *sd = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
        ost->quality = sd ? (int)AV_RL32(sd) : -1;
        ost->pict_type = sd ? sd[4] : (int)AV_PICTURE_TYPE_NONE;
        for (int i = 0; i < 4; i++) {
            if (sd && i < sd[5])
                ost->error[i] = AV_RL64(sd + 8 + 8 * i);
            else
                ost->error[i] = -1;
        }
    }
    // From here on, timestamps are in the time base of the muxer's stream.
    av_packet_rescale_ts(pkt, ost->mux_timebase, ost->st->time_base);

    if (!(s->oformat->flags & AVFMT_NOTIMESTAMPS)) {
        // A DTS after the PTS is replaced in both fields by the median of pts, dts and
        // last_mux_dts + 1, found as their sum minus the smallest and the largest. Example: pts
        // 10, dts 12 and last 5 give 10 + 12 + 6 - 6 - 12 = 10.
        if (pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->dts > pkt->pts) {
            av_log(s, AV_LOG_WARNING, "Invalid DTS: %" PRId64 " PTS: %" PRId64 " in output stream %d:%d, replacing by guess\n",
                   pkt->dts, pkt->pts, ost->file_index, ost->st->index);
            pkt->pts = pkt->dts = pkt->pts + pkt->dts + ost->last_mux_dts + 1 -
                                  FFMIN3(pkt->pts, pkt->dts, ost->last_mux_dts + 1) -
                                  FFMAX3(pkt->pts, pkt->dts, ost->last_mux_dts + 1);
        }
        AVMediaType type = st->codecpar->codec_type;
        if ((type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE) &&
            pkt->dts != AV_NOPTS_VALUE && ost->last_mux_dts != AV_NOPTS_VALUE) {
            // Strict formats need each DTS to be at least one above the last; formats with
            // AVFMT_TS_NONSTRICT also allow an equal DTS.
            int64_t max = ost->last_mux_dts + !(s->oformat->flags & AVFMT_TS_NONSTRICT);
            if (pkt->dts < max) {
                // Gaps larger than 2, and any gap in video, are warnings; small audio or subtitle
                // gaps are only logged at debug level.
                int loglevel = max - pkt->dts > 2 || type == AVMEDIA_TYPE_VIDEO ? AV_LOG_WARNING : AV_LOG_DEBUG;
                av_log(s, loglevel, "Non-monotonous DTS in output stream %d:%d; previous: %" PRId64 ", current: %" PRId64 "; ",
                       ost->file_index, ost->st->index, ost->last_mux_dts, pkt->dts);
                if (ro->exit_on_error)
                    fatal(ctx, "aborting.\n");
                av_log(s, loglevel, "changing to %" PRId64 ". This may result in incorrect timestamps in the output file.\n", max);
                // The PTS is raised only when it was not already below the DTS, which keeps pts >=
                // dts after the correction.
                if (pkt->pts >= pkt->dts)
                    pkt->pts = FFMAX(pkt->pts, max);
                pkt->dts = max;
            }
        }
    }
    // The corrected DTS becomes the floor that the next packet of this stream is checked against.
    ost->last_mux_dts = pkt->dts;
    ost->data_size += pkt->size;
    ost->packets_written++;
    pkt->stream_index = ost->index;

    int ret = av_interleaved_write_frame(s, pkt);
    // On a write failure this stream is fully finished and all other streams are marked
    // encoder-finished, so the whole run winds down and returns 1.
    if (ret < 0) {
        log_open_error("av_interleaved_write_frame()", ret);
        ctx->main_return_code = 1;
        close_all_output_streams(ctx, ost, MUXER_FINISHED | ENCODER_FINISHED, ENCODER_FINISHED);
    }
    av_packet_unref(pkt);
}

// Passes a packet through the stream's bitstream filters, or straight to write_packet when there
// are none. When eof is set, nullptr is sent to flush the chain. idx is one above the filter being
// drained. Output of filter i is sent to filter i+1, output of the last filter is written, and
// EAGAIN steps back to the previous filter. The loop ends when the first filter has nothing left.
void output_packet(TranscodeContext *ctx, OutputFile *of, AVPacket *pkt, OutputStream *ost, int eof)
{
    int ret = 0;
    if (!ost->bsf_ctx.empty()) {
        int idx = 1;
        ret = av_bsf_send_packet(ost->bsf_ctx[0], eof ? nullptr : pkt);
        if (ret < 0)
            goto finish;
        // After the first send, eof tracks only whether the filter being drained has reported
        // AVERROR_EOF.
        eof = 0;
        while (idx) {
            ret = av_bsf_receive_packet(ost->bsf_ctx[idx - 1], pkt);
            if (ret == AVERROR(EAGAIN)) {
                ret = 0;
                idx--;
                continue;
            } else if (ret == AVERROR_EOF) {
                // End of stream from one filter is passed on as a flush to the next; at the last
                // filter, it ends the loop.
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
    // AVERROR_EOF is a normal end and is not reported. Other errors are logged, and stop the run
    // only with exit_on_error.
    if (ret < 0 && ret != AVERROR_EOF) {
        av_log(nullptr, AV_LOG_ERROR, "Error applying bitstream filters to an output packet for stream #%d:%d.\n",
               ost->file_index, ost->index);
        if (ctx->opts->exit_on_error)
            fatal_quiet(ctx);
    }
}

// Returns 1 only when ost is fed by ist, ost is not finished, and ist has reached the output's
// "-ss" start; otherwise it returns 0. The index of ist is found by a linear search of the input
// streams.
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

// Copies one input packet to ost, shifting timestamps so that the output's "-ss" point becomes 0.
// A null pkt flushes the bitstream filters instead.
void do_streamcopy(TranscodeContext *ctx, InputStream *ist, OutputStream *ost, const AVPacket *pkt)
{
    OutputFile *of = ctx->output_files[ost->file_index];
    InputFile *f = ctx->input_files[ist->file_index];
    int64_t start_time = (of->start_time == AV_NOPTS_VALUE) ? 0 : of->start_time;
    int64_t ost_tb_start_time = av_rescale_q(start_time, AV_TIME_BASE_Q, ost->mux_timebase);
    AVPacket *opkt = ost->pkt;
    // opkt is the stream's reusable packet; this releases whatever it held before.
    av_packet_unref(opkt);
    if (!pkt) {
        output_packet(ctx, of, opkt, ost, 1);
        return;
    }
    // Until the first packet is accepted (frame_number 0), non-key packets are dropped unless
    // copy_initial_nonkeyframes is set. write_packet counts copied packets, so after the first one
    // every packet passes this test.
    if ((!ost->frame_number && !(pkt->flags & AV_PKT_FLAG_KEY)) && !ost->copy_initial_nonkeyframes)
        return;
    // Before the first accepted packet, packets earlier than the start are dropped. With copy_ts
    // the start is the later of "-ss" and the input's own start plus offset. The test uses the
    // packet's PTS in its stream time base when it has one, and otherwise ist->pts in
    // microseconds.
    if (!ost->frame_number && !ost->copy_prior_start) {
        int64_t comp_start = start_time;
        if (ctx->opts->copy_ts && f->start_time != AV_NOPTS_VALUE)
            comp_start = FFMAX(start_time, f->start_time + f->ts_offset);
        if (pkt->pts == AV_NOPTS_VALUE ? ist->pts < comp_start
                                       : pkt->pts < av_rescale_q(comp_start, AV_TIME_BASE_Q, ist->st->time_base))
            return;
    }
    // The output's "-t" ends the copy once the input reaches start + duration.
    if (of->recording_time != INT64_MAX && ist->pts >= of->recording_time + start_time) {
        close_output_stream(ctx, ost);
        return;
    }
    // The input's "-t" is measured from the input file's start, to which the input "-ss" is added
    // when copy_ts is set.
    if (f->recording_time != INT64_MAX) {
        int64_t st = f->ctx->start_time == AV_NOPTS_VALUE ? 0 : f->ctx->start_time;
        if (f->start_time != AV_NOPTS_VALUE && ctx->opts->copy_ts)
            st += f->start_time;
        if (ist->pts >= f->recording_time + st) {
            close_output_stream(ctx, ost);
            return;
        }
    }
    // For copied video, sync_opts counts packets, which check_recording_time and "-shortest" use
    // as the stream length.
    if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        ost->sync_opts++;
    if (av_packet_ref(opkt, pkt) < 0)
        fatal_quiet(ctx);
    if (pkt->pts != AV_NOPTS_VALUE)
        opkt->pts = av_rescale_q(pkt->pts, ist->st->time_base, ost->mux_timebase) - ost_tb_start_time;
    // A packet without a DTS takes ist->dts, which is in microseconds.
    if (pkt->dts == AV_NOPTS_VALUE)
        opkt->dts = av_rescale_q(ist->dts, AV_TIME_BASE_Q, ost->mux_timebase);
    else
        opkt->dts = av_rescale_q(pkt->dts, ist->st->time_base, ost->mux_timebase);
    opkt->dts -= ost_tb_start_time;
    // For audio, DTS and PTS are rebuilt from sample counts with av_rescale_delta, which carries
    // the rounding remainder in filter_in_rescale_delta_last across packets. When the length
    // cannot be worked out from the packet size, frame_size is used.
    if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->dts != AV_NOPTS_VALUE) {
        int duration = av_get_audio_frame_duration(ist->dec_ctx, pkt->size);
        if (!duration)
            duration = ist->dec_ctx->frame_size;
        if (ist->dec_ctx->sample_rate > 0)
            opkt->dts = opkt->pts = av_rescale_delta(ist->st->time_base, pkt->dts, AVRational{1, ist->dec_ctx->sample_rate},
                                                     duration, &ist->filter_in_rescale_delta_last, ost->mux_timebase) -
                                    ost_tb_start_time;
    }
    // The duration is only rescaled; it is not shifted by the start time.
    opkt->duration = av_rescale_q(pkt->duration, ist->st->time_base, ost->mux_timebase);
    output_packet(ctx, of, opkt, ost, 0);
}

} // namespace lumaret_transcode
