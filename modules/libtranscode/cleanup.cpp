// Clean-up: releases everything a run allocated; ends every run.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/eval.h>
#include <libavutil/fifo.h>
}

namespace lumaret_transcode {

// Frees filter graphs, output files and streams, input files and streams, then the run-wide arrays
// and dictionaries; each entry is checked for null, so a run stopped half-way through setup can
// still be cleaned. ret is the run's exit status: zero closes pass logs as successful, and a
// non-zero value after setup logs a failure.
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
        // As in OutputFormatDeleter, the I/O context is closed only for muxers that own a file.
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
        close_pass_log(ost, ret == 0);
        // av_bsf_free nulls only the loop's copy b, so the vector keeps stale pointers until ost
        // is deleted below.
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
        if (ost->enc_ctx) {
            // Neither is released with the context.
            av_freep(&ost->enc_ctx->chroma_intra_matrix);
            av_freep(&ost->enc_ctx->stats_in);
        }
        avcodec_free_context(&ost->enc_ctx);
        avcodec_parameters_free(&ost->ref_par);
        // The queue holds pointers to packets not yet written out; each packet is freed before the
        // fifo itself.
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
        free_subtitle_state(ist);
        av_frame_free(&ist->decoded_frame);
        av_frame_free(&ist->filter_frame);
        av_packet_free(&ist->pkt);
        av_dict_free(&ist->decoder_opts);
        avcodec_free_context(&ist->dec_ctx);
        hwaccel_uninit(ist);
        delete ist;
    }
    if (ctx->vstats_file) {
        // The file buffers its writes, so a failed fclose can mean lost statistics.
        if (fclose(ctx->vstats_file))
            av_log(nullptr, AV_LOG_ERROR, "Error closing vstats file, loss of information possible: %s\n",
                   error_text(AVERROR(errno)).c_str());
        ctx->vstats_file = nullptr;
    }
    if (ctx->progress_avio)
        avio_closep(&ctx->progress_avio);
    // The pointer arrays go only after every element has been freed through them.
    av_freep(&ctx->input_streams);
    av_freep(&ctx->input_files);
    av_freep(&ctx->output_streams);
    av_freep(&ctx->output_files);
    av_dict_free(&ctx->swr_opts);
    av_dict_free(&ctx->sws_dict);
    av_dict_free(&ctx->format_opts);
    av_dict_free(&ctx->codec_opts);
    av_dict_free(&ctx->resample_opts);
    // A stop request takes precedence over a failure code in the final message, and "Conversion
    // failed!" appears only once setup had finished.
    if (ctx->received_sigterm.load()) {
        av_log(nullptr, AV_LOG_INFO, "Exiting normally, received signal %d.\n", (int)ctx->received_sigterm.load());
    } else if (ret && ctx->transcode_init_done) {
        av_log(nullptr, AV_LOG_INFO, "Conversion failed!\n");
    }
    hw_device_free_all(ctx);
    close_report_file(ctx);
    ctx->ffmpeg_exited = 1;
}

} // namespace lumaret_transcode
