// Subtitle decoding: held subtitles for "fix_sub_duration", subtitles sent to
// subtitle encoders, and bitmap subtitles painted onto a canvas that feeds a
// video filter graph ("sub2video").
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavfilter/buffersrc.h>
#include <libavutil/fifo.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// Resets the shared canvas to an RGB32 image sized from the decoder when it reports a size, else
// from the canvas chosen in sub2video_prepare. Zeroing height times linesize clears every byte,
// including alpha, so the canvas is fully transparent.
int sub2video_get_blank_frame(InputStream *ist)
{
    AVFrame *frame = ist->sub2video.frame;
    av_frame_unref(frame);
    frame->width = ist->dec_ctx->width ? ist->dec_ctx->width : ist->sub2video.w;
    frame->height = ist->dec_ctx->height ? ist->dec_ctx->height : ist->sub2video.h;
    frame->format = AV_PIX_FMT_RGB32;
    int ret = av_frame_get_buffer(frame, 0);
    if (ret < 0)
        return ret;
    memset(frame->data[0], 0, (size_t)frame->height * frame->linesize[0]);
    return 0;
}

// Expands one palettised bitmap rectangle into the RGB32 canvas at its position, one palette entry
// per index byte. Text rectangles and rectangles not fully inside w by h are skipped with a
// warning, those without pixels or palette silently.
void sub2video_copy_rect(uint8_t *dst, int dst_linesize, int w, int h, const AVSubtitleRect *r)
{
    if (r->type != SUBTITLE_BITMAP) {
        av_log(nullptr, AV_LOG_WARNING, "sub2video: non-bitmap subtitle\n");
        return;
    }
    if (r->x < 0 || r->x + r->w > w || r->y < 0 || r->y + r->h > h) {
        av_log(nullptr, AV_LOG_WARNING, "sub2video: rectangle (%d %d %d %d) overflowing %d %d\n", r->x, r->y, r->w,
               r->h, w, h);
        return;
    }
    if (!r->data[0] || !r->data[1])
        return;
    // Four bytes per pixel: at x=10, y=2 with linesize 2880 painting starts 5800 bytes in.
    dst += r->y * dst_linesize + r->x * 4;
    const uint8_t *src = r->data[0];
    const uint32_t *pal = (const uint32_t *)r->data[1];
    // Indices past the palette the decoder gave are painted transparent.
    const int nb_colors = r->nb_colors > 0 ? r->nb_colors : 256;
    for (int y = 0; y < r->h; y++) {
        uint32_t *dst2 = (uint32_t *)dst;
        for (int x = 0; x < r->w; x++)
            *(dst2++) = src[x] < nb_colors ? pal[src[x]] : 0;
        dst += dst_linesize;
        src += r->linesize[0];
    }
}

// KEEP_REF leaves the canvas owned here, so the same image can be pushed again by heartbeats;
// last_pts records the time of that push.
void sub2video_push_ref(InputStream *ist, int64_t pts)
{
    AVFrame *frame = ist->sub2video.frame;
    frame->pts = pts;
    ist->sub2video.last_pts = pts;
    for (InputFilter *ifilter : ist->filters) {
        if (!ifilter->filter)
            continue;
        int ret = av_buffersrc_add_frame_flags(ifilter->filter, frame,
                                               AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
        // End of file from a buffer source is expected after flushing and is not reported.
        if (ret != AVERROR_EOF && ret < 0)
            av_log(nullptr, AV_LOG_WARNING, "Error while add the frame to buffer source(%s).\n",
                   error_text(ret).c_str());
    }
}

// Times combine sub->pts in AV_TIME_BASE units with display times in milliseconds: pts 5,000,000
// and start 200 give 5,200,000, which is 468,000 in a 1/90000 time base. A null subtitle draws an
// empty canvas at the previous end and sets end_pts to INT64_MAX, meaning no end is pending.
void sub2video_update(InputStream *ist, AVSubtitle *sub)
{
    AVFrame *frame = ist->sub2video.frame;
    if (!frame)
        return;
    int64_t pts, end_pts;
    unsigned num_rects;
    if (sub) {
        pts = av_rescale_q(sub->pts + sub->start_display_time * 1000LL, AV_TIME_BASE_Q, ist->st->time_base);
        end_pts = av_rescale_q(sub->pts + sub->end_display_time * 1000LL, AV_TIME_BASE_Q, ist->st->time_base);
        num_rects = sub->num_rects;
    } else {
        pts = ist->sub2video.end_pts;
        end_pts = INT64_MAX;
        num_rects = 0;
    }
    if (sub2video_get_blank_frame(ist) < 0) {
        av_log(ist->dec_ctx, AV_LOG_ERROR, "Impossible to get a blank canvas.\n");
        return;
    }
    for (unsigned i = 0; i < num_rects; i++)
        sub2video_copy_rect(frame->data[0], frame->linesize[0], frame->width, frame->height, sub->rects[i]);
    sub2video_push_ref(ist, pts);
    ist->sub2video.end_pts = end_pts;
}

// A pending end first pushes an empty canvas so the last subtitle disappears; then each buffer
// source receives a null frame marking end of input.
void sub2video_flush(InputStream *ist)
{
    if (ist->sub2video.end_pts < INT64_MAX)
        sub2video_update(ist, nullptr);
    for (InputFilter *ifilter : ist->filters) {
        if (!ifilter->filter)
            continue;
        int ret = av_buffersrc_add_frame(ifilter->filter, nullptr);
        if (ret != AVERROR_EOF && ret < 0)
            av_log(nullptr, AV_LOG_WARNING, "Flush the frame error.\n");
    }
}

} // namespace

int sub2video_prepare(TranscodeContext *ctx, InputStream *ist, InputFilter *ifilter)
{
    AVFormatContext *avf = ctx->input_files[ist->file_index]->ctx;
    // The canvas: the size the subtitle stream gives, else the largest
    // video of its file, else PAL.
    int w = ifilter->width, h = ifilter->height;
    // Width and height are maximised separately: videos of 1920x800 and 1280x1080 give 1920x1080.
    if (!(w && h)) {
        for (unsigned i = 0; i < avf->nb_streams; i++) {
            if (avf->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                w = FFMAX(w, avf->streams[i]->codecpar->width);
                h = FFMAX(h, avf->streams[i]->codecpar->height);
            }
        }
        if (!(w && h)) {
            w = FFMAX(w, 720);
            h = FFMAX(h, 576);
        }
        av_log(avf, AV_LOG_INFO, "sub2video: using %dx%d canvas\n", w, h);
    }
    ist->sub2video.w = ifilter->width = w;
    ist->sub2video.h = ifilter->height = h;
    // The filter input takes the decoder's size when it has one, overriding the canvas size just
    // stored.
    ifilter->width = ist->dec_ctx->width ? ist->dec_ctx->width : ist->sub2video.w;
    ifilter->height = ist->dec_ctx->height ? ist->dec_ctx->height : ist->sub2video.h;
    // Rectangles are palettised, but their palettes need not agree.
    ifilter->format = AV_PIX_FMT_RGB32;
    // The allocated frame is what the other functions test to choose canvas drawing; an earlier
    // one is released first.
    av_frame_free(&ist->sub2video.frame);
    ist->sub2video.frame = av_frame_alloc();
    if (!ist->sub2video.frame)
        return AVERROR(ENOMEM);
    // With both times at INT64_MIN, the first heartbeat with a time passes the last_pts check and
    // redraws an empty canvas.
    ist->sub2video.last_pts = INT64_MIN;
    ist->sub2video.end_pts = INT64_MIN;
    return 0;
}

// Every stream of the same input file that owns a canvas is checked against this packet's time.
void sub2video_heartbeat(TranscodeContext *ctx, InputStream *ist, int64_t pts)
{
    // Keeps video graphs fed by a subtitle canvas moving between subtitles.
    // A packet without a time says nothing about where the input stands.
    if (pts == AV_NOPTS_VALUE)
        return;
    InputFile *infile = ctx->input_files[ist->file_index];
    for (int i = 0; i < infile->nb_streams; i++) {
        InputStream *ist2 = ctx->input_streams[infile->ist_index + i];
        if (!ist2->sub2video.frame)
            continue;
        // The time is converted to that stream's time base and moved one tick earlier.
        int64_t pts2 = av_rescale_q(pts, ist->st->time_base, ist2->st->time_base) - 1;
        if (pts2 <= ist2->sub2video.last_pts)
            continue;
        // The canvas is cleared when the shown subtitle has ended, or when it holds no image while
        // an end is pending.
        if (pts2 >= ist2->sub2video.end_pts ||
            (!ist2->sub2video.frame->data[0] && ist2->sub2video.end_pts < INT64_MAX))
            sub2video_update(ist2, nullptr);
        // The canvas is resent only when a buffer source reports requests it could not satisfy.
        int nb_reqs = 0;
        for (InputFilter *ifilter : ist2->filters)
            if (ifilter->filter)
                nb_reqs += av_buffersrc_get_nb_failed_requests(ifilter->filter);
        if (nb_reqs)
            sub2video_push_ref(ist2, pts2);
    }
}

// Subtitles queued before a canvas existed are drawn in decode order and freed; the result is
// always 0.
int sub2video_drain_queued(TranscodeContext *ctx, FilterGraph *fg)
{
    for (InputFilter *ifilter : fg->inputs) {
        InputStream *ist = ctx->input_streams[ifilter->ist_index];
        if (!ist->sub2video.sub_queue || !ist->sub2video.frame)
            continue;
        AVSubtitle tmp;
        while (av_fifo_read(ist->sub2video.sub_queue, &tmp, 1) >= 0) {
            sub2video_update(ist, &tmp);
            avsubtitle_free(&tmp);
        }
    }
    return 0;
}

int transcode_subtitles(TranscodeContext *ctx, InputStream *ist, AVPacket *pkt, int *got_output, int *decode_failed)
{
    AVSubtitle subtitle;
    memset(&subtitle, 0, sizeof(subtitle));
    bool free_sub = true;
    int ret = avcodec_decode_subtitle2(ist->dec_ctx, &subtitle, got_output, pkt);
    count_decode_result(ctx, nullptr, got_output, ret);
    // An empty packet marks end of input, so the canvas is flushed as well.
    if (ret < 0 || !*got_output) {
        *decode_failed = 1;
        if (!pkt->size)
            sub2video_flush(ist);
        return ret;
    }
    // With fix_sub_duration output lags one subtitle: the held one is emitted, capped to the gap
    // before the new one. Held pts 10,000,000 with 5000 ms display and new pts 12,000,000 give end
    // 2000, shortening it to 2000 ms.
    if (ist->fix_sub_duration) {
        int end = 1;
        if (ist->prev_sub.got_output) {
            end = (int)av_rescale(subtitle.pts - ist->prev_sub.subtitle.pts, 1, 1000);
            if (end < (int64_t)ist->prev_sub.subtitle.end_display_time) {
                av_log(ist->dec_ctx, AV_LOG_DEBUG, "Subtitle duration reduced from %" PRIu32 " to %d%s\n",
                       ist->prev_sub.subtitle.end_display_time, end, end <= 0 ? ", dropping it" : "");
                ist->prev_sub.subtitle.end_display_time = end;
            }
        }
        // After the swaps the locals hold the previous subtitle and its results, while the newly
        // decoded one waits in prev_sub.
        std::swap(*got_output, ist->prev_sub.got_output);
        std::swap(ret, ist->prev_sub.ret);
        std::swap(subtitle, ist->prev_sub.subtitle);
        // A held subtitle with no remaining duration is dropped, returning its decode result.
        if (end <= 0) {
            avsubtitle_free(&subtitle);
            return ret;
        }
    }
    if (!*got_output)
        return ret;
    if (ist->sub2video.frame) {
        sub2video_update(ist, &subtitle);
    } else if (!ist->filters.empty()) {
        if (!ist->sub2video.sub_queue)
            ist->sub2video.sub_queue = av_fifo_alloc2(8, sizeof(AVSubtitle), AV_FIFO_FLAG_AUTO_GROW);
        if (!ist->sub2video.sub_queue || av_fifo_write(ist->sub2video.sub_queue, &subtitle, 1) < 0) {
            avsubtitle_free(&subtitle);
            fatal(ctx, "Could not queue a subtitle for its filter graph.\n");
        }
        free_sub = false;
    }
    // Only subtitles with rectangles count as decoded frames and reach subtitle encoders.
    if (subtitle.num_rects) {
        ist->frames_decoded++;
        for (int i = 0; i < ctx->nb_output_streams; i++) {
            OutputStream *ost = ctx->output_streams[i];
            if (!check_output_constraints(ctx, ist, ost) || !ost->encoding_needed ||
                ost->enc->type != AVMEDIA_TYPE_SUBTITLE)
                continue;
            // The subtitle is freed before any exception from encoding propagates, unless the
            // queue owns it.
            try {
                do_subtitle_out(ctx, ctx->output_files[ost->file_index], ost, &subtitle);
            } catch (...) {
                if (free_sub)
                    avsubtitle_free(&subtitle);
                throw;
            }
        }
    }
    if (free_sub)
        avsubtitle_free(&subtitle);
    return ret;
}

// Releases the canvas, every queued subtitle and the subtitle held for fix_sub_duration.
void free_subtitle_state(InputStream *ist)
{
    av_frame_free(&ist->sub2video.frame);
    if (ist->sub2video.sub_queue) {
        AVSubtitle sub;
        while (av_fifo_read(ist->sub2video.sub_queue, &sub, 1) >= 0)
            avsubtitle_free(&sub);
        av_fifo_freep2(&ist->sub2video.sub_queue);
    }
    avsubtitle_free(&ist->prev_sub.subtitle);
}

} // namespace lumaret_transcode
