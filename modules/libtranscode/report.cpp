// The progress report, the end-of-run statistics and the video statistics
// file.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/avstring.h>
#include <cmath>
#include <cstring>
}

namespace lumaret_transcode {

namespace {

// Prints per-type sizes and the muxing overhead, then warns when nothing was written at all.
void print_final_stats(TranscodeContext *ctx, int64_t total_size)
{
    uint64_t video_size = 0, audio_size = 0, extra_size = 0, other_size = 0, subtitle_size = 0;
    uint64_t data_size = 0;
    float percent = -1.0;
    // pass1_used stays 1 only if every stream has PASS1 set without PASS2, and it also stays 1
    // when there are no streams. In that case the warning omits the -ss / -t / -frames hint.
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
        if ((ost->enc_ctx->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) != AV_CODEC_FLAG_PASS1)
            pass1_used = 0;
    }
    // The overhead is the share of container bytes beyond the stream payload. For example, a total
    // of 1,050,000 bytes and data of 1,000,000 bytes give 5%. It stays unknown when there is no
    // payload or the file is smaller than the payload.
    if (data_size && total_size > 0 && (uint64_t)total_size >= data_size)
        percent = 100.0 * (total_size - data_size) / data_size;
    av_log(nullptr, AV_LOG_INFO, "video:%1.0fkB audio:%1.0fkB subtitle:%1.0fkB other streams:%1.0fkB global headers:%1.0fkB muxing overhead: ",
           video_size / 1024.0, audio_size / 1024.0, subtitle_size / 1024.0, other_size / 1024.0, extra_size / 1024.0);
    if (percent >= 0.0)
        av_log(nullptr, AV_LOG_INFO, "%f%%", percent);
    else
        av_log(nullptr, AV_LOG_INFO, "unknown");
    av_log(nullptr, AV_LOG_INFO, "\n");
    if (video_size + data_size + audio_size + subtitle_size + extra_size == 0) {
        av_log(nullptr, AV_LOG_WARNING, "Output file is empty, nothing was encoded ");
        if (pass1_used)
            av_log(nullptr, AV_LOG_WARNING, "\n");
        else
            av_log(nullptr, AV_LOG_WARNING, "(check -ss / -t / -frames parameters if used)\n");
    }
}

} // namespace

// One line of the video statistics file for an encoded picture.
void write_video_stats(TranscodeContext *ctx, OutputStream *ost, int frame_size)
{
    RunOptions *ro = ctx->opts;
    // The file is opened on the first call and truncated by "w". This happens even when the call
    // is for a non-video stream that then returns early.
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
    // Version 2 and above prefix each line with the output file and stream index.
    if (ro->vstats_version <= 1)
        fprintf(f, "frame= %5d q= %2.1f ", frame_number, ost->quality / (float)FF_QP2LAMBDA);
    else
        fprintf(f, "out= %2d st= %2d frame= %5d q= %2.1f ", ost->file_index, ost->index, frame_number,
                ost->quality / (float)FF_QP2LAMBDA);
    if (ost->error[0] >= 0 && (enc->flags & AV_CODEC_FLAG_PSNR))
        fprintf(f, "PSNR= %6.2f ", -10.0 * log10(ost->error[0] / (enc->width * enc->height * 255.0 * 255.0)));
    fprintf(f, "f_size= %6d ", frame_size);
    int64_t end = av_stream_get_end_pts(ost->st);
    double ti1 = end != AV_NOPTS_VALUE ? end * av_q2d(ost->st->time_base) : 0;
    // The clamp keeps the average bitrate finite before any time has passed.
    if (ti1 < 0.01)
        ti1 = 0.01;
    // The instant rate treats one encoder time-base tick as the frame's duration. For example,
    // 5000 bytes at 1/25 give 40000 / 0.04 / 1000 = 1000 kbit/s.
    double bitrate = (frame_size * 8) / av_q2d(enc->time_base) / 1000.0;
    double avg_bitrate = (double)(ost->data_size * 8) / ti1 / 1000.0;
    fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ", (double)ost->data_size / 1024, ti1,
            bitrate, avg_bitrate);
    fprintf(f, "type= %c\n", av_get_picture_type_char((AVPictureType)ost->pict_type));
}

// Times are in microseconds. The status line goes to the log and the key=value block goes to the
// -progress output.
void print_report(TranscodeContext *ctx, int is_last_report, int64_t timer_start, int64_t cur_time)
{
    RunOptions *ro = ctx->opts;
    if (!ro->print_stats && !is_last_report && !ctx->progress_avio)
        return;
    if (!is_last_report) {
        // The first non-final call only records the time. After that, reports come at most every
        // 0.5 s, and the final report is never throttled.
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
    // Only the first output file's size is shown. avio_tell is the fallback when the size is
    // unknown, and a negative result later prints as N/A.
    int64_t total_size = (of0 && of0->ctx->pb) ? avio_size(of0->ctx->pb) : 0;
    if (total_size <= 0 && of0 && of0->ctx->pb)
        total_size = avio_tell(of0->ctx->pb);
    char buf[1024];
    buf[0] = 0;
    // The key=value block for "-progress" is only built when there is one.
    const bool block = ctx->progress_avio != nullptr;
    std::string buf_script;
    auto script = [&](const char *fmt, auto... args) {
        if (!block)
            return;
        char line[256];
        // Each scripted line is cut at 255 characters by snprintf.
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
        // Only the first video stream reports frame and fps. Later video streams add just their q,
        // and stream-copied streams show q as -1.
        if (vid && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            av_strlcatf(buf, sizeof(buf), "q=%2.1f ", q);
            script("stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, q);
        }
        if (!vid && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            int frame_number = ost->frame_number;
            // fps stays 0 during the first second of elapsed time.
            float fps = t > 1 ? frame_number / t : 0;
            // The precision argument is fps < 9.95, so rates below 9.95 get one decimal place and
            // higher ones none. For example, 5.3 prints as "5.3" and 30 as " 30".
            av_strlcatf(buf, sizeof(buf), "frame=%5d fps=%3.*f q=%3.1f ", frame_number, fps < 9.95, fps, q);
            script("frame=%d\n", frame_number);
            script("fps=%.2f\n", fps);
            script("stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, q);
            if (is_last_report)
                av_strlcatf(buf, sizeof(buf), "L");
            if (ro->qp_hist) {
                int qp = (int)lrintf(q);
                if (qp >= 0 && qp < (int)FF_ARRAY_ELEMS(ro->qp_histogram))
                    ro->qp_histogram[qp]++;
                // Prints 32 hex digits, each the log2 of one bucket's count plus one.
                for (int j = 0; j < 32; j++)
                    av_strlcatf(buf, sizeof(buf), "%X", av_log2(ro->qp_histogram[j] + 1));
            }
            if ((enc->flags & AV_CODEC_FLAG_PSNR) && (ost->pict_type != AV_PICTURE_TYPE_NONE || is_last_report)) {
                double error, error_sum = 0;
                double scale, scale_sum = 0;
                const char type[3] = {'Y', 'U', 'V'};
                av_strlcatf(buf, sizeof(buf), "PSNR=");
                for (int j = 0; j < 3; j++) {
                    // The final report uses the encoder's totals over all frame_number frames.
                    // Other reports use the last frame's error.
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
                    // OR-ing with 32 lowercases the plane letter, for example 'Y' to 'y'.
                    script("stream_%d_%d_psnr_%c=%2.2f\n", ost->file_index, ost->index, type[j] | 32, p);
                }
                double p = -10.0 * log10(error_sum / scale_sum);
                av_strlcatf(buf, sizeof(buf), "*:%2.2f ", p);
                script("stream_%d_%d_psnr_all=%2.2f\n", ost->file_index, ost->index, p);
            }
            vid = 1;
        }
        // The shown time is the largest end pts, in microseconds, among streams whose file header
        // has been written. pts starts near INT64_MIN so that any real value replaces it.
        if (ost->initialized && ctx->output_files[ost->file_index]->header_written) {
            int64_t end = av_stream_get_end_pts(ost->st);
            if (end != AV_NOPTS_VALUE) {
                pts = FFMAX(pts, av_rescale_q(end, ost->st->time_base, AV_TIME_BASE_Q));
                have_pts = true;
            }
        }
        if (is_last_report)
            ctx->nb_frames_drop += ost->last_dropped;
    }
    int secs = 0, mins = 0, hours = 0, us = 0;
    int64_t apts = have_pts ? FFABS(pts) : 0;
    // For example, pts 3,723,450,000 gives secs 3723 and us 450000, then mins 62 and secs 3, then
    // hours 1 and mins 2, printed as 01:02:03.45.
    secs = (int)(apts / AV_TIME_BASE);
    us = (int)(apts % AV_TIME_BASE);
    mins = secs / 60;
    secs %= 60;
    hours = mins / 60;
    mins %= 60;
    const char *hours_sign = (have_pts && pts < 0) ? "-" : "";
    // Bits divided by milliseconds give kbit/s. For example, 1,000,000 bytes over 8 s gives
    // 8,000,000 / 8000 = 1000 kbits/s.
    double bitrate = have_pts && pts && total_size >= 0 ? total_size * 8 / (pts / 1000.0) : -1;
    // Speed is output media seconds per wall-clock second.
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
        int32_t v = (int32_t)FFMIN(s, (int64_t)INT32_MAX);
        // The value is clamped to INT32_MAX and stored only when it is larger than the current
        // one.
        if (v > ctx->progress_seconds.load(std::memory_order_relaxed))
            ctx->progress_seconds.store(v, std::memory_order_relaxed);
    }
    if (ro->print_stats || is_last_report) {
        // '\r' makes each interim report overwrite the previous one on the console, and the final
        // report ends the line.
        const char end = is_last_report ? '\n' : '\r';
        av_log(nullptr, AV_LOG_INFO, "%s    %c", buf, end);
    }
    if (ctx->progress_avio) {
        // The block always ends with progress=continue, or with progress=end on the last report.
        // It is flushed so a reader sees each block as soon as it is built.
        script("progress=%s\n", is_last_report ? "end" : "continue");
        avio_write(ctx->progress_avio, (const unsigned char *)buf_script.data(), (int)buf_script.size());
        avio_flush(ctx->progress_avio);
        if (is_last_report) {
            int ret = avio_closep(&ctx->progress_avio);
            if (ret < 0)
                av_log(nullptr, AV_LOG_ERROR, "Error closing progress log, loss of information possible: %s\n",
                       error_text(ret).c_str());
        }
    }
    // The final statistics use the same total_size shown in the last status line.
    if (is_last_report)
        print_final_stats(ctx, total_size);
}

} // namespace lumaret_transcode
