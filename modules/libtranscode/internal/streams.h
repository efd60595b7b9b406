// Input and output file and stream records of the engine.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_STREAMS_H
#define LUMARET_LIBTRANSCODE_INTERNAL_STREAMS_H

#include "modules/libtranscode/internal/info.h"
#include "modules/libtranscode/internal/options.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <string>
#include <vector>

// Only pointers to these library types appear below, so declarations without definitions are
// enough.
struct AVBSFContext;
struct AVExpr;
struct AVFifo;

namespace lumaret_transcode {

// InputFilter and OutputFilter are likewise held only by pointer in these records.
struct InputFilter;
struct OutputFilter;

// Timestamp members start at AV_NOPTS_VALUE, libavutil's no-timestamp marker. min_pts starts at
// INT64_MAX and max_pts at INT64_MIN, so min_pts > max_pts marks an empty range until a timestamp
// is recorded.
struct InputStream {
    int file_index = 0;
    AVStream *st = nullptr;
    // discard starts at 1, while user_set_discard starts at AVDISCARD_NONE, libavcodec's value
    // that discards nothing.
    int discard = 1;
    int user_set_discard = AVDISCARD_NONE;
    int decoding_needed = 0;
    AVCodecContext *dec_ctx = nullptr;
    const AVCodec *dec = nullptr;
    AVFrame *decoded_frame = nullptr;
    AVFrame *filter_frame = nullptr;
    AVPacket *pkt = nullptr;
    int64_t start = AV_NOPTS_VALUE;
    int64_t next_dts = AV_NOPTS_VALUE;
    int64_t dts = AV_NOPTS_VALUE;
    int64_t next_pts = AV_NOPTS_VALUE;
    int64_t pts = AV_NOPTS_VALUE;
    int wrap_correction_done = 0;
    int64_t filter_in_rescale_delta_last = AV_NOPTS_VALUE;
    int64_t min_pts = INT64_MAX;
    int64_t max_pts = INT64_MIN;
    int64_t cfr_next_pts = AV_NOPTS_VALUE;
    int64_t nb_samples = 0;
    double ts_scale = 1.0;
    int saw_first_ts = 0;
    AVDictionary *decoder_opts = nullptr;
    // framerate starts as 0/0, a rational with a zero denominator, so it is not a usable rate
    // until it is assigned.
    AVRational framerate{0, 0};
    int top_field_first = -1;
    InputHwAccel hw; // "-hwaccel" and its state (hwdevice.cpp)
    int guess_layout_max = INT32_MAX;
    int autorotate = 1;
    int fix_sub_duration = 0;
    std::vector<InputFilter *> filters;
    int reinit_filters = -1;
    // These counters are unsigned 64-bit, so going past 2^64 - 1 wraps to 0 instead of being
    // undefined behaviour.
    uint64_t data_size = 0, nb_packets = 0, frames_decoded = 0, samples_decoded = 0;
    std::vector<int64_t> dts_buffer;
    int got_output = 0;
    // Subtitles painted onto a canvas for a video filter graph.
    struct {
        int64_t last_pts = INT64_MIN, end_pts = INT64_MIN;
        AVFifo *sub_queue = nullptr; // of AVSubtitle, while the graph is unconfigured
        AVFrame *frame = nullptr;
        int w = 0, h = 0;
    } sub2video;
    // The subtitle held back by "fix_sub_duration" until the next one is seen.
    struct {
        int got_output = 0;
        int ret = 0;
        // The subtitle is value-initialised with {}, so the held subtitle starts with no
        // rectangles and null pointers.
        AVSubtitle subtitle{};
    } prev_sub;
};

// time_base starts at 1/1 rather than 0/0, so it has a nonzero denominator from the start.
struct InputFile {
    AVFormatContext *ctx = nullptr;
    int eof_reached = 0;
    int eagain = 0;
    int ist_index = 0;
    int loop = 0;
    int64_t duration = 0;
    AVRational time_base{1, 1};
    int64_t input_ts_offset = 0;
    int64_t ts_offset = 0;
    int64_t last_ts = 0;
    int64_t start_time = AV_NOPTS_VALUE;
    int seek_timestamp = 0;
    int64_t recording_time = INT64_MAX;
    int nb_streams = 0;
    int nb_streams_warn = 0;
    int rate_emu = 0;
    int accurate_seek = 1;
    AVPacket *pkt = nullptr;
};

// source_index starts at -1, outside every valid stream index, and the pointer members such as
// sync_ist, enc_ctx and enc start null.
struct OutputStream {
    int file_index = 0;
    int index = 0;
    int source_index = -1;
    AVStream *st = nullptr;
    int encoding_needed = 0;
    int frame_number = 0;
    InputStream *sync_ist = nullptr;
    int64_t sync_opts = 0;
    int64_t first_pts = 0;
    int64_t last_mux_dts = AV_NOPTS_VALUE;
    // mux_timebase starts as 0/1 and enc_timebase as 0/0; both have a zero numerator, so neither
    // is a usable time base until it is set.
    AVRational mux_timebase{0, 1};
    AVRational enc_timebase{0, 0};
    // bsf_ctx is a vector of raw library context pointers and starts empty.
    std::vector<AVBSFContext *> bsf_ctx;
    AVCodecContext *enc_ctx = nullptr;
    AVCodecParameters *ref_par = nullptr;
    const AVCodec *enc = nullptr;
    int64_t max_frames = INT64_MAX;
    AVFrame *filtered_frame = nullptr;
    AVFrame *last_frame = nullptr;
    int last_dropped = 0;
    int last_nb0_frames[3] = {0, 0, 0};
    AVRational frame_rate{0, 0};
    int is_cfr = 0;
    int force_fps = 0;
    int top_field_first = -1;
    int rotate_overridden = 0;
    double rotate_override_value = 0;
    AVRational frame_aspect_ratio{0, 0};
    int64_t forced_kf_ref_pts = AV_NOPTS_VALUE;
    std::vector<int64_t> forced_kf_pts;
    int forced_kf_index = 0;
    std::string forced_keyframes;
    // "force_key_frames" given as "expr:..." (parsed) or as "source".
    AVExpr *forced_keyframes_pexpr = nullptr;
    // There are five slots, one for each variable index FKF_N through FKF_T (0 to 4) declared in
    // run.h, so the expression's values can be indexed by those names.
    double forced_keyframes_expr_const_values[5] = {0, 0, 0, 0, 0};
    int forced_keyframes_source = 0;
    std::vector<int> audio_channels_map;
    std::string logfile_prefix;
    OutputFilter *filter = nullptr;
    std::string avfilter;
    std::string filters;
    std::string filters_script;
    AVDictionary *encoder_opts = nullptr;
    AVDictionary *sws_dict = nullptr;
    AVDictionary *swr_opts = nullptr;
    AVDictionary *resample_opts = nullptr;
    std::string apad;
    int finished = 0; // 1 encoder finished, 2 muxer finished
    int unavailable = 0;
    int stream_copy = 0;
    int initialized = 0;
    int inputs_done = 0;
    int copy_initial_nonkeyframes = 0;
    int copy_prior_start = -1;
    std::string disposition;
    int keep_pix_fmt = 0;
    uint64_t data_size = 0, packets_written = 0, frames_encoded = 0, samples_encoded = 0;
    int quality = 0;
    int max_muxing_queue_size = 128;
    AVFifo *muxing_queue = nullptr; // of AVPacket*
    int pict_type = 0;
    int64_t error[4] = {0, 0, 0, 0};
    AVPacket *pkt = nullptr;
    int seen_kf = 0;
    std::string attachment_filename; // an attachment stream's source file
    FILE *logfile = nullptr;          // first-pass statistics, under logfile_name + ".temp"
    std::string logfile_name;
};

// These name the values of OutputStream::finished. 1 and 2 are separate bits, so ENCODER_FINISHED
// | MUXER_FINISHED = 3 records both, and a test with & MUXER_FINISHED still holds in that case.
enum { ENCODER_FINISHED = 1, MUXER_FINISHED = 2 };

// recording_time and limit_filesize start at their types' maximum and start_time at
// AV_NOPTS_VALUE, the same starting values as the matching FileOptions fields.
struct OutputFile {
    AVFormatContext *ctx = nullptr;
    AVDictionary *opts = nullptr;
    int ost_index = 0;
    int64_t recording_time = INT64_MAX;
    int64_t start_time = AV_NOPTS_VALUE;
    uint64_t limit_filesize = UINT64_MAX;
    int shortest = 0;
    int header_written = 0;
};

// Files and streams.
int open_input(TranscodeContext *ctx, FileOptions *o, const char *filename);
int open_output(TranscodeContext *ctx, FileOptions *o, const char *filename);
const AVCodec *find_codec_by_name(TranscodeContext *ctx, const char *name, AVMediaType type, int encoder);
double display_rotation(AVStream *st);
void guess_input_channel_layout(InputStream *ist);

// Output streams of one output file (output.cpp) and the choice of them
// (streamselect.cpp), metadata and chapters (metadata.cpp).
OutputStream *new_video_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, int source_index);
OutputStream *new_audio_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, int source_index);
OutputStream *new_other_stream(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, AVMediaType type,
                               int source_index);
void select_output_streams(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, const char *filename);
void copy_output_metadata(TranscodeContext *ctx, FileOptions *o, OutputFile *of);
void check_output_overwrite(TranscodeContext *ctx, const char *filename);

// Attachments (attachments.cpp).
void add_attachments(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc);
void dump_attachments(TranscodeContext *ctx, FileOptions *o, AVFormatContext *ic, int file_index);

} // namespace lumaret_transcode

#endif
