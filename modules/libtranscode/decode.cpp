// Decoding and filter input: packets into the decoders, decoded frames into
// the filter graphs.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/fifo.h>
#include <cstring>
}

namespace lumaret_transcode {

namespace {

// Pushes one decoded frame into a filter graph input, rebuilding the graph first when format,
// size, sample rate, channel layout or hardware frames context differ from the input's. While
// other inputs of the graph still lack a format, the frame is queued on this input instead. Before
// a rebuild, reap_filters drains what the old graph holds.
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
    // With reinit_filters off, format and size changes are ignored once a graph exists; a hardware
    // frames change below still forces a rebuild.
    if (!ist->reinit_filters && fg->graph)
        need_reinit = 0;
    // Presence is compared first, then the underlying frames context, so a software frame after
    // hardware ones rebuilds the graph.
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
            // A clone keeps the data on the queue while the caller's frame is emptied for reuse.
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
    // AV_BUFFERSRC_FLAG_PUSH runs the filters on the frame at once; AVERROR_EOF means the input
    // was already closed and is returned without logging.
    ret = av_buffersrc_add_frame_flags(ifilter->filter, frame, AV_BUFFERSRC_FLAG_PUSH);
    if (ret < 0) {
        if (ret != AVERROR_EOF)
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
        return ret;
    }
    return 0;
}

// Closes a filter input at pts. An input whose graph was never built takes its parameters from the
// stream instead, and an audio or video input that still has no format fails.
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

int send_frame_to_filters(TranscodeContext *ctx, InputStream *ist, AVFrame *decoded_frame)
{
    int ret = 0;
    for (size_t i = 0; i < ist->filters.size(); i++) {
        AVFrame *f = decoded_frame;
        // Every filter but the last receives a new reference in filter_frame; the last receives
        // decoded_frame itself.
        if (i < ist->filters.size() - 1) {
            f = ist->filter_frame;
            ret = av_frame_ref(f, decoded_frame);
            if (ret < 0)
                break;
        }
        ret = ifilter_send_frame(ctx, ist->filters[i], f);
        // A filter input that is already closed is not an error for the other filters.
        if (ret == AVERROR_EOF)
            ret = 0;
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to inject frame into filter network: %s\n", error_text(ret).c_str());
            break;
        }
    }
    return ret;
}

// Sends at most one packet and receives at most one frame; EOF from the send and EAGAIN from the
// receive are not errors, and a null pkt only drains, so callers loop until got_frame stays 0.
int decode(AVCodecContext *avctx, AVFrame *frame, int *got_frame, AVPacket *pkt)
{
    *got_frame = 0;
    if (pkt) {
        int ret = avcodec_send_packet(avctx, pkt);
        if (ret < 0 && ret != AVERROR_EOF)
            return ret;
    }
    int ret = avcodec_receive_frame(avctx, frame);
    if (ret < 0 && ret != AVERROR(EAGAIN))
        return ret;
    if (ret >= 0)
        *got_frame = 1;
    return 0;
}

void check_decode_result(TranscodeContext *ctx, InputStream *ist, int *got_output, int ret)
{
    count_decode_result(ctx, ist, got_output, ret);
}

} // namespace

void count_decode_result(TranscodeContext *ctx, InputStream *ist, int *got_output, int ret)
{
    // decode_error_stat[0] counts frames and [1] errors; a call with neither counts nothing.
    if (*got_output || ret < 0)
        ctx->decode_error_stat[ret < 0]++;
    if (ret < 0 && ctx->opts->exit_on_error)
        fatal_quiet(ctx);
    // A frame the decoder flags as damaged only warns unless exit_on_error is set.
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

namespace {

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
    // A missing sample rate is treated as bad data because the timestamps below divide by it.
    if (ret >= 0 && avctx->sample_rate <= 0) {
        av_log(avctx, AV_LOG_ERROR, "Sample rate %d invalid\n", avctx->sample_rate);
        ret = AVERROR_INVALIDDATA;
    }
    // EOF is the end of the stream, not a decode error, so it is not counted.
    if (ret != AVERROR_EOF)
        check_decode_result(ctx, ist, got_output, ret);
    if (!*got_output || ret < 0)
        return ret;
    ist->samples_decoded += decoded_frame->nb_samples;
    ist->frames_decoded++;
    // Both clocks advance by the frame's duration in AV_TIME_BASE units; e.g. 1024 samples at
    // 48000 Hz add 21333 µs.
    ist->next_pts += ((int64_t)AV_TIME_BASE * decoded_frame->nb_samples) / avctx->sample_rate;
    ist->next_dts += ((int64_t)AV_TIME_BASE * decoded_frame->nb_samples) / avctx->sample_rate;
    AVRational decoded_frame_tb;
    // The frame's own pts is used first, then the packet's, and last the running dts, which is in
    // AV_TIME_BASE units.
    if (decoded_frame->pts != AV_NOPTS_VALUE) {
        decoded_frame_tb = ist->st->time_base;
    } else if (pkt && pkt->pts != AV_NOPTS_VALUE) {
        decoded_frame->pts = pkt->pts;
        decoded_frame_tb = ist->st->time_base;
    } else {
        decoded_frame->pts = ist->dts;
        decoded_frame_tb = AV_TIME_BASE_Q;
    }
    // av_rescale_delta converts to 1/sample_rate units and keeps filter_in_rescale_delta_last, so
    // rounding does not drift across consecutive frames.
    if (decoded_frame->pts != AV_NOPTS_VALUE)
        decoded_frame->pts = av_rescale_delta(decoded_frame_tb, decoded_frame->pts, AVRational{1, avctx->sample_rate},
                                              decoded_frame->nb_samples, &ist->filter_in_rescale_delta_last,
                                              AVRational{1, avctx->sample_rate});
    ist->nb_samples = decoded_frame->nb_samples;
    int err = send_frame_to_filters(ctx, ist, decoded_frame);
    // Both frames are emptied for reuse by the next call.
    av_frame_unref(ist->filter_frame);
    av_frame_unref(decoded_frame);
    return err < 0 ? err : ret;
}

int decode_video(TranscodeContext *ctx, InputStream *ist, AVPacket *pkt, int *got_output, int64_t *duration_pts,
                 int eof, int *decode_failed)
{
    // An empty packet before the end carries nothing and is skipped; at the end an empty packet is
    // the flush request.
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
    // The packet's dts becomes the running dts converted to the stream time base.
    if (pkt)
        pkt->dts = dts;
    // At the end each flushing call records its dts, which supplies timestamps for flushed frames
    // that have none.
    if (eof && pkt)
        ist->dts_buffer.push_back(dts);
    int ret = decode(ist->dec_ctx, decoded_frame, got_output, pkt);
    hwaccel_check_failed(ctx, ist);
    if (ret < 0)
        *decode_failed = 1;
    // When the decoder needs more reordering than the demuxer reported, video_delay is raised for
    // H.264 and only warned about otherwise.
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
    if (ist->hw.retrieve && decoded_frame->format == ist->hw.pix_fmt) {
        int err = hwaccel_retrieve_data(ctx, ist, decoded_frame);
        if (err < 0) {
            av_frame_unref(decoded_frame);
            return err;
        }
    }
    int64_t best_effort_timestamp = decoded_frame->best_effort_timestamp;
    *duration_pts = decoded_frame->pkt_duration;
    // With a forced frame rate, frames are numbered consecutively instead of using decoded
    // timestamps.
    if (ist->framerate.num)
        best_effort_timestamp = ist->cfr_next_pts++;
    if (eof && best_effort_timestamp == AV_NOPTS_VALUE && !ist->dts_buffer.empty()) {
        best_effort_timestamp = ist->dts_buffer.front();
        ist->dts_buffer.erase(ist->dts_buffer.begin());
    }
    // The chosen timestamp becomes the frame's pts and, in AV_TIME_BASE units, the stream's
    // current and next pts.
    if (best_effort_timestamp != AV_NOPTS_VALUE) {
        int64_t ts = av_rescale_q(decoded_frame->pts = best_effort_timestamp, ist->st->time_base, AV_TIME_BASE_Q);
        if (ts != AV_NOPTS_VALUE)
            ist->next_pts = ist->pts = ts;
    }
    // A sample aspect ratio set on the stream overrides the decoder's.
    if (ist->st->sample_aspect_ratio.num)
        decoded_frame->sample_aspect_ratio = ist->st->sample_aspect_ratio;
    int err = send_frame_to_filters(ctx, ist, decoded_frame);
    av_frame_unref(ist->filter_frame);
    av_frame_unref(decoded_frame);
    return err < 0 ? err : ret;
}

int send_filter_eof(TranscodeContext *ctx, InputStream *ist)
{
    // AV_ROUND_PASS_MINMAX keeps an INT64_MIN or INT64_MAX pts unchanged rather than rescaling it.
    int64_t pts = av_rescale_q_rnd(ist->pts, AV_TIME_BASE_Q, ist->st->time_base,
                                   (AVRounding)(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    for (InputFilter *f : ist->filters) {
        int ret = ifilter_send_eof(ctx, f, pts);
        if (ret < 0)
            return ret;
    }
    return 0;
}

} // namespace

int ifilter_parameters_from_codecpar(InputFilter *ifilter, AVCodecParameters *par)
{
    ifilter->format = par->format;
    ifilter->sample_rate = par->sample_rate;
    ifilter->width = par->width;
    ifilter->height = par->height;
    ifilter->sample_aspect_ratio = par->sample_aspect_ratio;
    av_channel_layout_uninit(&ifilter->ch_layout);
    // The old layout is released before the copy, and the copy's result is returned.
    return av_channel_layout_copy(&ifilter->ch_layout, &par->ch_layout);
}

// Returns 1 while the decoder may still produce output, 0 at its end.
int process_input_packet(TranscodeContext *ctx, InputStream *ist, const AVPacket *pkt, int no_eof)
{
    int ret = 0, repeating = 0, eof_reached = 0;
    AVPacket *avpkt = ist->pkt;
    if (!avpkt && !(avpkt = ist->pkt = av_packet_alloc()))
        fatal_quiet(ctx);
    if (!ist->saw_first_ts) {
        // Before the first timestamp, dts starts as many frames early as the decoder has B-frames;
        // e.g. has_b_frames 2 at 25 fps gives -80000 µs.
        ist->dts = ist->st->avg_frame_rate.num
                       ? (int64_t)(-ist->dec_ctx->has_b_frames * AV_TIME_BASE / av_q2d(ist->st->avg_frame_rate))
                       : 0;
        ist->pts = 0;
        // For a stream that is not decoded, the first packet's pts shifts the start.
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

    // The stream's own packet is emptied and, when pkt is given, made a new reference to it; at
    // the end of input it stays empty and becomes the flush packet.
    av_packet_unref(avpkt);
    if (pkt) {
        if (av_packet_ref(avpkt, pkt) < 0)
            fatal_quiet(ctx);
    }
    if (pkt && pkt->dts != AV_NOPTS_VALUE) {
        ist->next_dts = ist->dts = av_rescale_q(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q);
        // Decoded video takes pts from its frames, so only dts follows the packet here.
        if (ist->dec_ctx->codec_type != AVMEDIA_TYPE_VIDEO || !ist->decoding_needed)
            ist->next_pts = ist->pts = ist->dts;
    }

    // The first pass sends the packet and later passes send none while frames keep coming, since
    // one packet can yield several frames; the loop stops at the first pass without output.
    while (ist->decoding_needed) {
        int64_t duration_dts = 0, duration_pts = 0;
        int got_output = 0, decode_failed = 0;
        ist->pts = ist->next_pts;
        ist->dts = ist->next_dts;
        switch (ist->dec_ctx->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            ret = decode_audio(ctx, ist, repeating ? nullptr : avpkt, &got_output, &decode_failed);
            break;
        case AVMEDIA_TYPE_VIDEO:
            ret = decode_video(ctx, ist, repeating ? nullptr : avpkt, &got_output, &duration_pts, !pkt, &decode_failed);
            // dts advances on the first pass, and on repeat passes only when flushing or when a
            // frame came out.
            if (!repeating || !pkt || got_output) {
                if (pkt && pkt->duration) {
                    duration_dts = av_rescale_q(pkt->duration, ist->st->time_base, AV_TIME_BASE_Q);
                } else if (ist->dec_ctx->framerate.num != 0 && ist->dec_ctx->framerate.den != 0) {
                    int ticks = 1;
                    AVCodecParserContext *parser = av_stream_get_parser(ist->st);
                    if (parser)
                        ticks = parser->repeat_pict + 1;
                    // Without a packet duration, one frame's time comes from the codec frame rate;
                    // e.g. 50/1 with ticks_per_frame 2 and no repeat_pict gives 1000000*1*1/50/2 =
                    // 10000 µs.
                    duration_dts = ((int64_t)AV_TIME_BASE * ist->dec_ctx->framerate.den * ticks) /
                                   ist->dec_ctx->framerate.num / ist->dec_ctx->ticks_per_frame;
                }
                if (ist->dts != AV_NOPTS_VALUE && duration_dts)
                    ist->next_dts += duration_dts;
                else
                    ist->next_dts = AV_NOPTS_VALUE;
            }
            if (got_output) {
                // pts advances by the frame's own duration when it has one, else by the dts step.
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
            // At the end of input a successful subtitle call still ends the loop as EOF.
            if (!pkt && ret >= 0)
                ret = AVERROR_EOF;
            break;
        default:
            ret = AVERROR_EOF;
            break;
        }
        // Subtitles are decoded once per packet, never on a repeat pass.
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
            // A decode error is logged and the rest of the packet dropped unless exit_on_error is
            // set; an error after decoding always stops the run.
            if (!decode_failed || ctx->opts->exit_on_error)
                fatal_quiet(ctx);
            break;
        }
        if (got_output)
            ist->got_output = 1;
        if (!got_output)
            break;
        repeating = 1;
    }
    // Filter inputs close only when input has ended, the decoder has drained and no_eof is not
    // set.
    if (!pkt && ist->decoding_needed && eof_reached && !no_eof) {
        if (send_filter_eof(ctx, ist) < 0)
            fatal(ctx, "Error marking filters as finished\n");
    }
    // A copied stream has no frames to time, so dts steps from packet and codec data.
    if (!ist->decoding_needed && pkt) {
        ist->dts = ist->next_dts;
        switch (ist->dec_ctx->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            // E.g. a frame_size of 1024 at 44100 Hz steps dts by 23219 µs.
            if (ist->dec_ctx->sample_rate)
                ist->next_dts += ((int64_t)AV_TIME_BASE * ist->dec_ctx->frame_size) / ist->dec_ctx->sample_rate;
            else
                ist->next_dts += av_rescale_q(pkt->duration, ist->st->time_base, AV_TIME_BASE_Q);
            break;
        case AVMEDIA_TYPE_VIDEO:
            if (ist->framerate.num) {
                AVRational time_base_q = AV_TIME_BASE_Q;
                // With a forced frame rate, dts moves to the next frame slot: it is counted in
                // frames, one is added and the result is converted back.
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
    // Each output stream fed from this input without encoding gets the packet as it is.
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        if (!check_output_constraints(ctx, ist, ost) || ost->encoding_needed)
            continue;
        do_streamcopy(ctx, ist, ost, pkt);
    }
    return !eof_reached;
}

} // namespace lumaret_transcode
