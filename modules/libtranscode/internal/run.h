// Functions shared by the run-time files of the engine: set-up, the main
// loop, decoding, encoding, muxing, the progress report and clean-up.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_RUN_H
#define LUMARET_LIBTRANSCODE_INTERNAL_RUN_H

#include "modules/libtranscode/internal/context.h"
#include "modules/libtranscode/internal/filters.h"
#include "modules/libtranscode/internal/options.h"
#include "modules/libtranscode/internal/pipelineoptions.h"
#include "modules/libtranscode/internal/streams.h"

namespace lumaret_transcode {

enum { VSYNC_AUTO = -1, VSYNC_PASSTHROUGH = 0, VSYNC_CFR = 1, VSYNC_VFR = 2, VSYNC_VSCFR = 0xfe, VSYNC_DROP = 0xff };

// Variables of a "force_key_frames" expression, in this order.
enum { FKF_N, FKF_N_FORCED, FKF_PREV_FORCED_N, FKF_PREV_FORCED_T, FKF_T };

// After a stop request a video encoder is drained for at most this long once
// its stream has a packet; the frames still inside the encoder after that are
// dropped. Every packet given out is complete and in decoding order, so any
// prefix of them makes a valid track, finished with its trailer as usual.
// A stream that has no packet yet is drained until it gets one, so that a
// track the encoder was fed does not vanish (an encoder with frame threads
// and look-ahead can hold a second of pictures before its first packet).
constexpr int64_t kStopFlushBudgetUs = 100000;

// Run set-up (setup.cpp).
void init_output_stream_or_stop(TranscodeContext *ctx, OutputStream *ost);
void transcode_init(TranscodeContext *ctx);

// Main loop (schedule.cpp).
int transcode_run(TranscodeContext *ctx);

// Decoding and filter input (decode.cpp).
int ifilter_parameters_from_codecpar(InputFilter *ifilter, AVCodecParameters *par);
int process_input_packet(TranscodeContext *ctx, InputStream *ist, const AVPacket *pkt, int no_eof);

// Subtitle decoding and the subtitle canvas (subtitles.cpp).
int transcode_subtitles(TranscodeContext *ctx, InputStream *ist, AVPacket *pkt, int *got_output, int *decode_failed);
int sub2video_prepare(TranscodeContext *ctx, InputStream *ist, InputFilter *ifilter);
void sub2video_heartbeat(TranscodeContext *ctx, InputStream *ist, int64_t pts);
int sub2video_drain_queued(TranscodeContext *ctx, FilterGraph *fg);
void free_subtitle_state(InputStream *ist);
void count_decode_result(TranscodeContext *ctx, InputStream *ist, int *got_output, int ret);

// Two-pass encoding (twopass.cpp).
void setup_two_pass(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, OutputStream *ost);
void write_pass_log(OutputStream *ost);
void close_pass_log(OutputStream *ost, bool complete);
// Refuses, before the encoder is opened, second-pass statistics and rates
// that the encoder's rate control would refuse by aborting the process;
// returns 0 or the error after logging the reason.
int check_pass2_statistics(OutputStream *ost, const AVCodec *codec);

// Encoding (encode.cpp).
int reap_filters(TranscodeContext *ctx, int flush);
void do_subtitle_out(TranscodeContext *ctx, OutputFile *of, OutputStream *ost, AVSubtitle *sub);
void flush_encoders(TranscodeContext *ctx, int64_t deadline);

// Muxing (mux.cpp).
InputStream *source_of(TranscodeContext *ctx, OutputStream *ost);
void close_output_stream(TranscodeContext *ctx, OutputStream *ost);
void finish_output_stream(TranscodeContext *ctx, OutputStream *ost);
int check_recording_time(TranscodeContext *ctx, OutputStream *ost);
void write_packet(TranscodeContext *ctx, OutputFile *of, AVPacket *pkt, OutputStream *ost, int unqueue);
void output_packet(TranscodeContext *ctx, OutputFile *of, AVPacket *pkt, OutputStream *ost, int eof);
int check_output_constraints(TranscodeContext *ctx, InputStream *ist, OutputStream *ost);
void do_streamcopy(TranscodeContext *ctx, InputStream *ist, OutputStream *ost, const AVPacket *pkt);

// Progress report and statistics (report.cpp).
void write_video_stats(TranscodeContext *ctx, OutputStream *ost, int frame_size);
void print_report(TranscodeContext *ctx, int is_last_report, int64_t timer_start, int64_t cur_time);

// Clean-up (cleanup.cpp).
void ffmpeg_cleanup(TranscodeContext *ctx, int ret);

} // namespace lumaret_transcode

#endif
