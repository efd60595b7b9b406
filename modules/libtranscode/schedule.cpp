// The main loop: which output is served next, reading and correcting input
// packets, one step of the run, and the end of the run.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/time.h>
#include <libavutil/timestamp.h>
}

namespace lumaret_transcode {

namespace {

// Returns 1 as soon as one output stream can still take data, and 0 when none can. Along the way,
// a stream that has reached max_frames closes every stream of its file, so one capped stream ends
// the whole file. The loop then moves on without returning 1 for that stream.
int need_output(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        OutputFile *of = ctx->output_files[ost->file_index];
        AVFormatContext *os = of->ctx;
        // A stream is passed over once it is finished, or once its file's write position has
        // reached limit_filesize. Files without an AVIOContext have no size check.
        if (ost->finished || (os->pb && (uint64_t)avio_tell(os->pb) >= of->limit_filesize))
            continue;
        if (ost->frame_number >= ost->max_frames) {
            // The file's streams sit at of->ost_index onward in output_streams, one for each
            // AVStream of the muxer.
            for (unsigned j = 0; j < of->ctx->nb_streams; j++)
                close_output_stream(ctx, ctx->output_streams[of->ost_index + j]);
            continue;
        }
        return 1;
    }
    return 0;
}

// Picks the output stream to serve next. It takes the one whose last muxed DTS, rescaled to
// AV_TIME_BASE units, is lowest, so the outputs advance roughly in step. The result is null when
// every stream is finished, or when the stream holding the final minimum is marked unavailable.
OutputStream *choose_output(TranscodeContext *ctx)
{
    int64_t opts_min = INT64_MAX;
    OutputStream *ost_min = nullptr;
    for (int i = 0; i < ctx->nb_output_streams; i++) {
        OutputStream *ost = ctx->output_streams[i];
        // A stream with nothing muxed yet counts as INT64_MIN and wins over any stream that has a
        // timestamp. For example, DTS 90000 in 1/90000 becomes 1,000,000 µs.
        int64_t opts = ost->last_mux_dts == AV_NOPTS_VALUE
                           ? INT64_MIN
                           : av_rescale_q(ost->last_mux_dts, ost->st->time_base, AV_TIME_BASE_Q);
        if (ost->last_mux_dts == AV_NOPTS_VALUE)
            av_log(nullptr, AV_LOG_DEBUG, "cur_dts is invalid st:%d (%d) [init:%d i_done:%d finish:%d] (this is harmless if it occurs once at the start per stream)\n",
                   ost->st->index, ost->st->id, ost->initialized, ost->inputs_done, ost->finished);
        // An uninitialized stream whose inputs are not all done is returned at once, ahead of
        // timestamp order, so it can receive data and get initialized.
        if (!ost->initialized && !ost->inputs_done)
            return ost;
        if (!ost->finished && opts < opts_min) {
            opts_min = opts;
            // The strict less-than means that on equal times the earlier stream in the array keeps
            // the slot.
            ost_min = ost->unavailable ? nullptr : ost;
        }
    }
    return ost_min;
}

// Reports whether any output was marked unavailable since the last reset_eagain.
int got_eagain(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_output_streams; i++)
        if (ctx->output_streams[i]->unavailable)
            return 1;
    return 0;
}

// Clears the eagain flag of every input file and the unavailable mark of every output stream, so
// all of them are tried again.
void reset_eagain(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_input_files; i++)
        ctx->input_files[i]->eagain = 0;
    for (int i = 0; i < ctx->nb_output_streams; i++)
        ctx->output_streams[i]->unavailable = 0;
}

// With rate emulation, reading waits for real time to catch up. If any stream's DTS in µs is ahead
// of the time elapsed since that stream's start, EAGAIN is returned without reading. For example,
// DTS 2,000,000 after 1.5 s elapsed waits.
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
    // A zero duration means nothing is stored yet, so the first value is taken together with its
    // time base.
    if (!*duration) {
        *duration = tmp;
        return tmp_time_base;
    }
    // av_compare_ts is negative when the stored duration is shorter. For example, stored 9500 in
    // 1/1000 against 900000 in 1/90000 (10 s) replaces it and returns 1/90000. The returned base
    // always matches the value left in *duration.
    int ret = av_compare_ts(*duration, time_base, tmp, tmp_time_base);
    if (ret < 0) {
        *duration = tmp;
        return tmp_time_base;
    }
    return time_base;
}

// Seeks the file back to its start for another loop and grows ifile->duration to the longest
// stream span played so far. Each span is max_pts − min_pts plus one frame or one audio block.
// When any audio stream has decoded samples, only those audio streams count. Returns the seek
// result.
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
            // For example, 1024 samples at 48000 Hz in time base 1/48000 add 1024 ticks.
            if (avctx->codec_type == AVMEDIA_TYPE_AUDIO && ist->nb_samples && avctx->sample_rate > 0)
                duration = av_rescale_q(ist->nb_samples, AVRational{1, avctx->sample_rate}, ist->st->time_base);
            else
                continue;
        } else {
            // For example, a frame rate of 25 in time base 1/90000 adds 3600 ticks. Without any
            // rate, one tick is added.
            if (ist->framerate.num)
                duration = av_rescale_q(1, av_inv_q(ist->framerate), ist->st->time_base);
            else if (ist->st->avg_frame_rate.num)
                duration = av_rescale_q(1, av_inv_q(ist->st->avg_frame_rate), ist->st->time_base);
            else
                duration = 1;
        }
        // A stream that never saw a pts (max_pts still INT64_MIN) does not count.
        if (ist->max_pts == INT64_MIN)
            continue;
        // The first counted stream sets the file time base, so duration_max compares against a
        // real base.
        if (!ifile->duration)
            ifile->time_base = ist->st->time_base;
        duration += ist->max_pts - ist->min_pts;
        ifile->time_base = duration_max(duration, &ifile->duration, ist->st->time_base, ifile->time_base);
    }
    // A positive loop count goes down by one per restart. Zero or negative values stay as they
    // are.
    if (ifile->loop > 0)
        ifile->loop--;
    return ret;
}

// Reads one packet from input file file_index, corrects its timestamps and hands it to
// process_input_packet. Returns 0 after handling or dropping a packet, or AVERROR(EAGAIN) when
// nothing can be read now or the file has ended.
int process_input(TranscodeContext *ctx, int file_index)
{
    RunOptions *ro = ctx->opts;
    InputFile *ifile = ctx->input_files[file_index];
    AVFormatContext *is = ifile->ctx;
    AVPacket *pkt = ifile->pkt;
    int ret = get_input_packet(ctx, ifile, pkt);
    // The eagain flag lets transcode_step mark the waiting output unavailable.
    if (ret == AVERROR(EAGAIN)) {
        ifile->eagain = 1;
        return ret;
    }
    // When looping, each decoder is drained with a null packet. A positive result returns early
    // and the drain repeats on a later step. Only then are the buffers flushed and the file
    // rewound, so old and restarted frames do not mix.
    if (ret < 0 && ifile->loop) {
        // Drain the decoders without ending the filters, then start over.
        for (int i = 0; i < ifile->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[ifile->ist_index + i];
            if (ist->decoding_needed) {
                int r = process_input_packet(ctx, ist, nullptr, 1);
                if (r > 0)
                    return 0;
                avcodec_flush_buffers(ist->dec_ctx);
            }
        }
        // A failed seek leaves ret negative, so the file then ends below as if at EOF.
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
            // Only real read errors are logged; AVERROR_EOF is the normal end.
            log_open_error(is->url, ret);
            if (ro->exit_on_error)
                fatal_quiet(ctx);
        }
        for (int i = 0; i < ifile->nb_streams; i++) {
            InputStream *ist = ctx->input_streams[ifile->ist_index + i];
            if (ist->decoding_needed) {
                // A null packet drains the decoder. A positive result returns so draining
                // continues on a later step.
                ret = process_input_packet(ctx, ist, nullptr, 0);
                if (ret > 0)
                    return 0;
            }
            // Outputs fed directly by this stream that copy it or encode subtitles are finished
            // here.
            for (int j = 0; j < ctx->nb_output_streams; j++) {
                OutputStream *ost = ctx->output_streams[j];
                if (ost->source_index == ifile->ist_index + i && (ost->stream_copy || ost->enc->type == AVMEDIA_TYPE_SUBTITLE))
                    finish_output_stream(ctx, ost);
            }
        }
        ifile->eof_reached = 1;
        // EAGAIN rather than EOF lets transcode_step carry on with other files, while eof_reached
        // keeps this one out of later choices.
        return AVERROR(EAGAIN);
    }
    // A packet arrived, so every stalled input and output gets another try.
    reset_eagain(ctx);
    if (ro->dump)
        av_pkt_dump_log2(nullptr, AV_LOG_INFO, pkt, ro->hex, is->streams[pkt->stream_index]);
    // Streams that appeared after the file was opened have no InputStream, so their packets are
    // dropped. nb_streams_warn limits the warning to once per new highest index.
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
    // Counted before the discard check, so the statistics include discarded packets.
    ist->data_size += pkt->size;
    ist->nb_packets++;
    if (ist->discard) {
        av_packet_unref(pkt);
        return 0;
    }
    // A corrupt packet is still processed unless exit_on_error stops the run.
    if (pkt->flags & AV_PKT_FLAG_CORRUPT) {
        av_log(nullptr, ro->exit_on_error ? AV_LOG_FATAL : AV_LOG_WARNING, "%s: corrupt input packet in stream %d\n",
               is->url, pkt->stream_index);
        if (ro->exit_on_error)
            fatal_quiet(ctx);
    }
    // Wrap correction runs at a stream's first packet only (next_dts unset). It also needs
    // ts_offset to exactly cancel the start time and the format to allow discontinuities.
    if (!ist->wrap_correction_done && is->start_time != AV_NOPTS_VALUE && ist->st->pts_wrap_bits < 64) {
        if (ist->next_dts == AV_NOPTS_VALUE && ifile->ts_offset == -is->start_time &&
            (is->iformat->flags & AVFMT_TS_DISCONT)) {
            // Correct starting timestamps that wrapped close to the start.
            int64_t stime = av_rescale_q(is->start_time, AV_TIME_BASE_Q, ist->st->time_base);
            int64_t stime2 = stime + (1ULL << ist->st->pts_wrap_bits);
            ist->wrap_correction_done = 1;
            // With 33 wrap bits the half range is 4,294,967,296. If stime is 90000, a DTS of
            // 8,589,930,000 lies beyond stime plus that half, so 8,589,934,592 is subtracted,
            // giving −4,592, just before the start. Clearing wrap_correction_done keeps checking
            // later packets.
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
    // ts_offset is in µs and is rescaled to stream ticks. For example, −1,000,000 in 1/90000
    // becomes −90000.
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts += av_rescale_q(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts += av_rescale_q(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
    // ts_scale applies after the offset. For example, 1.5 turns pts 90000 into 135000.
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts = (int64_t)(pkt->pts * ist->ts_scale);
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts = (int64_t)(pkt->dts * ist->ts_scale);
    {
        // Looped input continues after the duration played so far.
        int64_t duration = av_rescale_q(ifile->duration, ifile->time_base, ist->st->time_base);
        // After a loop restart, duration holds the span already played, so timestamps keep rising.
        // max_pts and min_pts record the span for the next restart.
        if (pkt->pts != AV_NOPTS_VALUE) {
            pkt->pts += duration;
            ist->max_pts = FFMAX(pkt->pts, ist->max_pts);
            ist->min_pts = FFMIN(pkt->pts, ist->min_pts);
        }
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts += duration;
    }

    // PASS_MINMAX keeps AV_NOPTS_VALUE as it is instead of rescaling it, so the check below still
    // sees it as unset.
    int64_t pkt_dts = av_rescale_q_rnd(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q,
                                       (AVRounding)(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // The check is skipped with copy_ts and before a stream's first expected DTS is known.
    if (pkt_dts != AV_NOPTS_VALUE && ist->next_dts != AV_NOPTS_VALUE && !ro->copy_ts) {
        int64_t delta = pkt_dts - ist->next_dts;
        if (is->iformat->flags & AVFMT_TS_DISCONT) {
            // For formats with discontinuities, two cases are absorbed into ts_offset, which
            // shifts this and later packets back in line. One is a jump beyond dts_delta_threshold
            // seconds either way. The other is a DTS more than 0.1 s behind the stream's current
            // pts/dts. With threshold 10, a delta of +15,000,000 µs moves the offset and this
            // packet back by 15 s.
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
            // For other formats, a DTS farther than dts_error_threshold seconds from the expected
            // one is cleared rather than shifted.
            if (delta < -1LL * ro->dts_error_threshold * AV_TIME_BASE ||
                delta > 1LL * ro->dts_error_threshold * AV_TIME_BASE) {
                av_log(nullptr, AV_LOG_WARNING, "DTS %" PRId64 ", next:%" PRId64 " st:%d invalid dropping\n", pkt->dts,
                       ist->next_dts, pkt->stream_index);
                pkt->dts = AV_NOPTS_VALUE;
            }
            // The pts is checked separately against the same expected next_dts and is cleared on
            // its own.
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
    // last_ts keeps the corrected DTS in µs.
    if (pkt->dts != AV_NOPTS_VALUE)
        ifile->last_ts = av_rescale_q(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q);
    sub2video_heartbeat(ctx, ist, pkt->pts);
    process_input_packet(ctx, ist, pkt, 0);
    // The packet is unreferenced so the same AVPacket can be reused by the next read.
    av_packet_unref(pkt);
    return 0;
}

// Advances a configured filter graph by asking it for a frame and reaping what it filtered. When
// the graph ends, all its outputs are closed. On EAGAIN it points best_ist at the input whose
// buffer source has the most failed requests, skipping stalled or ended files. With no such input,
// the graph's outputs are marked unavailable so choose_output passes them over until reset.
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

// Runs one scheduling step: choose an output, find the input to read for it, read one packet, reap
// filters. Returns 0 to continue, AVERROR_EOF when nothing is left to read, and other negatives on
// errors.
int transcode_step(TranscodeContext *ctx)
{
    OutputStream *ost = choose_output(ctx);
    InputStream *ist = nullptr;
    if (!ost) {
        // When the only outputs left are temporarily blocked, the marks are cleared and the step
        // sleeps 10000 µs (10 ms) before retrying, instead of ending.
        if (got_eagain(ctx)) {
            reset_eagain(ctx);
            av_usleep(10000);
            return 0;
        }
        av_log(nullptr, AV_LOG_VERBOSE, "No more inputs to read from, finishing.\n");
        return AVERROR_EOF;
    }
    // An unbuilt graph is configured once all its inputs know their formats. Until then, the
    // branch below feeds it.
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
        // For an unbuilt graph, the first input that has produced no output and is not at EOF is
        // read, so its format becomes known. When none is left, inputs_done stops choose_output
        // from returning this stream early.
        for (InputFilter *ifilter : ost->filter->graph->inputs) {
            InputStream *cand = ctx->input_streams[ifilter->ist_index];
            if (!cand->got_output && !ctx->input_files[cand->file_index]->eof_reached) {
                ist = cand;
                break;
            }
        }
        if (!ist) {
            ost->inputs_done = 1;
            return 0;
        }
    } else {
        ist = ctx->input_streams[ost->source_index];
    }
    int ret = process_input(ctx, ist->file_index);
    // EAGAIN from a stalled read marks the output unavailable. EAGAIN from an ended file, where
    // eagain is not set, just continues.
    if (ret == AVERROR(EAGAIN)) {
        if (ctx->input_files[ist->file_index]->eagain)
            ost->unavailable = 1;
        return 0;
    }
    if (ret < 0)
        return ret == AVERROR_EOF ? 0 : ret;
    return reap_filters(ctx, 0);
}

} // namespace

// Runs the whole transcode: set-up, then steps until no output needs data, a stop signal arrives
// or a step fails. Afterwards it drains decoders, flushes encoders, writes trailers and prints the
// final report. It returns 0; failures are recorded in main_return_code or end the run through
// fatal.
int transcode_run(TranscodeContext *ctx)
{
    transcode_init(ctx);
    int64_t timer_start = av_gettime_relative();
    int ret = 0;
    // A relaxed load is enough because only the flag itself is read.
    while (!ctx->received_sigterm.load(std::memory_order_relaxed)) {
        int64_t cur_time = av_gettime_relative();
        if (!need_output(ctx)) {
            av_log(nullptr, AV_LOG_VERBOSE, "No more output streams to write to, finishing.\n");
            break;
        }
        ret = transcode_step(ctx);
        // AVERROR_EOF from a step is not a failure here.
        if (ret < 0 && ret != AVERROR_EOF) {
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
            // A failure while filtering ends the run with a failure.
            ctx->main_return_code = 1;
            break;
        }
        print_report(ctx, 0, timer_start, cur_time);
    }
    // The stop state is read once, so the decoder drain and the encoder flush below agree on it.
    const bool stopped = ctx->received_sigterm.load(std::memory_order_relaxed) != 0;
    for (int i = 0; i < ctx->nb_input_streams; i++) {
        InputStream *ist = ctx->input_streams[i];
        // Files at EOF were already drained in process_input.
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
        // A null packet drains this stream's decoder.
        process_input_packet(ctx, ist, nullptr, 0);
    }
    // After a stop, the encoder flush is bounded by a deadline kStopFlushBudgetUs from now.
    // Otherwise INT64_MAX sets no limit.
    flush_encoders(ctx, stopped ? av_gettime_relative() + kStopFlushBudgetUs : INT64_MAX);
    for (int i = 0; i < ctx->nb_output_files; i++) {
        OutputFile *of = ctx->output_files[i];
        AVFormatContext *os = of->ctx;
        // Without a header there is nothing to finish with a trailer.
        if (!of->header_written) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Nothing was written into output file %d (%s), because at least one of its streams received no "
                   "packets.\n",
                   i, os->url);
            // A file without a header is a failed run.
            ctx->main_return_code = 1;
            continue;
        }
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
    // When the lowest bit of abort_on_flags is set, a run that wrote no packets at all is fatal.
    if (ctx->opts->abort_on_flags & 1) {
        uint64_t total = 0;
        for (int i = 0; i < ctx->nb_output_streams; i++)
            total += ctx->output_streams[i]->packets_written;
        if (!total)
            fatal(ctx, "Empty output\n");
    }
    return 0;
}

} // namespace lumaret_transcode
