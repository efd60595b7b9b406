// Internal records and helpers of the transcoding engine.
#ifndef LUMARET_LIBTRANSCODE_ENGINE_H
#define LUMARET_LIBTRANSCODE_ENGINE_H

#include "modules/libtranscode/transcode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/cpu.h>
#include <libavutil/eval.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libavutil/timestamp.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace lumaret_transcode {

// Flag bits of an option table row.
enum : uint32_t {
    // Each value is a single distinct bit, so one row's flags field can OR several together; the
    // comment in OptionEntry ties FILE_FIELD and PER_STREAM to its file_offset target.
    TAKES_ARG = 0x1,
    IS_BOOL = 0x2,
    IS_EXPERT = 0x4,
    IS_STRING = 0x8,
    IS_VIDEO = 0x10,
    IS_AUDIO = 0x20,
    IS_INT = 0x80,
    IS_FLOAT = 0x100,
    IS_SUBTITLE = 0x200,
    IS_INT64 = 0x400,
    ENDS_RUN = 0x800,
    IS_DATA = 0x1000,
    PER_FILE = 0x2000,
    FILE_FIELD = 0x4000,
    PER_STREAM = 0x8000,
    IS_TIME = 0x10000,
    IS_DOUBLE = 0x20000,
    FOR_INPUT = 0x40000,
    FOR_OUTPUT = 0x80000,
};

// The single abandon path of a run: thrown by engine code only (never from a
// callback the libraries call), caught by transcode_main.
struct FatalStop {
    // Exit status carried by an abandoning throw up to transcode_main's catch; code that holds
    // resources across a call that may throw must free them in a catch and rethrow, as
    // init_complex_filtergraph does with its scratch graph.
    int status;
};

// Ends the run after an informational option (status 0).
struct EndsRun {
    int status;
};

// Forward declarations, needed because OptionHandler's signature and FileOptions::g use these
// types before their full definitions below.
struct ArgumentGroup;
struct FileOptions;

using OptionHandler = int (*)(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);

// One row of kOptionTable; find_option_entry returns rows and OptionUse::row keeps them, and the
// three target fields below decide where an option's value lands.
struct OptionEntry {
    const char *name;
    uint32_t flags;
    // Exactly one of the three targets is used: a RunOptions field, a
    // FileOptions field (FILE_FIELD/PER_STREAM) or a handler.
    size_t run_offset;
    // An offset rather than a pointer, because one static row must address the field of whichever
    // FileOptions object is being filled at the time.
    size_t file_offset;
    OptionHandler handler;
    const char *help;
    const char *argname;
};

// A read-only table shared by every run in the process; kOptionTableSize is its count of rows.
extern const OptionEntry kOptionTable[];
extern const size_t kOptionTableSize;

// Option variables and handler-kept values of one run.
struct RunOptions {
    // Every field starts at the default written here and keeps it unless an option of the run sets
    // it, so a default is what a run uses when its command line never names that option.
    int32_t y = 0, n = 0;
    int32_t ignore_unknown = 0, copy_unknown = 0;
    int32_t benchmark = 0, benchmark_all = 0;
    int32_t stdin_interaction = 1;
    int32_t dump = 0, hex = 0;
    float frame_drop_threshold = 0;
    // Above 0, configure_input_audio_filter puts an aresample filter with async set to this value
    // into each audio input chain it builds; 0 or below adds no such filter there.
    int32_t audio_sync_method = 0;
    // Passed to that aresample as min_hard_comp through %f, so the default becomes
    // "min_hard_comp=0.100000".
    float audio_drift_threshold = 0.1f;
    // Both are read by insert_input_trim: with copy_ts the input trim start is shifted by the
    // file's own start time, and also by the container's start time unless start_at_zero is set.
    int32_t copy_ts = 0, start_at_zero = 0;
    int32_t copy_tb = -1;
    float dts_delta_threshold = 10;
    float dts_error_threshold = 3600 * 30;
    int32_t exit_on_error = 0;
    // configure_filtergraph gives filter_nbthreads to simple graphs and filter_complex_nbthreads
    // to complex ones as AVFilterGraph::nb_threads, where 0 leaves the thread count to the
    // library.
    int32_t filter_nbthreads = 0, filter_complex_nbthreads = 0;
    int32_t print_stats = -1;
    int32_t debug_ts = 0;
    // Written as 2.0f / 3 so the division happens in float and gives about 0.667; 2 / 3 would be
    // integer division and give 0.
    float max_error_rate = 2.0f / 3;
    int32_t find_stream_info = 1;
    int32_t frame_bits_per_raw_sample = 0;
    int32_t intra_only = 0;
    // Nonzero makes configure_input_video_filter add a yadif filter after the buffer source and
    // any rotation filters of each video input chain.
    int32_t do_deinterlace = 0;
    int32_t do_psnr = 0;
    int32_t vstats_version = 2;
    int32_t qp_hist = 0;
    // 256 is unity: any other value makes configure_input_audio_filter log a deprecation warning
    // and add a volume filter of value / 256, e.g. 512 gives "2.000000" and 128 gives "0.500000".
    int32_t audio_volume = 256;
    int32_t input_sync = 0;
    int32_t hide_banner = 0;
    // Handler-kept values.
    int32_t video_sync_method = -1;
    int32_t abort_on_flags = 0;
    std::string sdp_filename;
    std::string vstats_filename;
    int32_t input_stream_potentially_available = 0;
    // Report throttle and QP histogram of the progress report.
    int64_t last_report_time = -1;
    int32_t qp_histogram[52] = {};
    int32_t warned_frames_unspecific = 0;
};

// One element of a per-stream option list.
struct ScopedValue {
    // Stream specifier tested by match_per_stream against one stream at a time; with an entry for
    // "v" followed by one for "v:0", stream v:0 gets the second value and every other video stream
    // the first.
    std::string specifier;
    std::string str;
    int32_t i = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
};
using ScopedList = std::vector<ScopedValue>;

struct StreamMap {
    int disabled = 0;
    int file_index = 0, stream_index = 0;
    int sync_file_index = 0, sync_stream_index = 0;
    std::string linklabel;
};

struct AudioChannelMap {
    int file_idx, stream_idx, channel_idx;
    int ofile_idx, ostream_idx;
};

// Options gathered for one input or output file, handed to open_input or open_output.
// AV_NOPTS_VALUE and INT64_MAX mean "not given": the same sentinels in InputFile and OutputFile
// make insert_trim add no trim filter at all.
struct FileOptions {
    ArgumentGroup *g = nullptr;
    int64_t start_time = AV_NOPTS_VALUE;
    int64_t start_time_eof = AV_NOPTS_VALUE;
    int32_t seek_timestamp = 0;
    std::string format;
    ScopedList codec_names;
    ScopedList audio_channels;
    ScopedList audio_sample_rate;
    ScopedList frame_rates;
    ScopedList frame_sizes;
    ScopedList frame_pix_fmts;
    int64_t input_ts_offset = 0;
    int32_t loop = 0;
    int32_t rate_emu = 0;
    int32_t accurate_seek = 1;
    int32_t thread_queue_size = 0;
    ScopedList ts_scale;
    ScopedList dump_attachment;
    ScopedList hwaccels;
    ScopedList hwaccel_devices;
    ScopedList hwaccel_output_formats;
    ScopedList autorotate;
    std::vector<StreamMap> stream_maps;
    std::vector<AudioChannelMap> audio_channel_maps;
    int32_t metadata_global_manual = 0;
    int32_t metadata_streams_manual = 0;
    int32_t metadata_chapters_manual = 0;
    std::vector<std::string> attachments;
    int32_t chapters_input_file = INT32_MAX;
    int64_t recording_time = INT64_MAX;
    int64_t stop_time = INT64_MAX;
    uint64_t limit_filesize = UINT64_MAX;
    float mux_preload = 0;
    float mux_max_delay = 0.7f;
    int32_t shortest = 0;
    int32_t bitexact = 0;
    // bind_unlabelled_graph_outputs sets video_disable, audio_disable or subtitle_disable here
    // when it binds an unlabelled complex-graph output of that media type to this file.
    int32_t video_disable = 0, audio_disable = 0, subtitle_disable = 0, data_disable = 0;
    std::vector<int32_t> streamid_map;
    ScopedList metadata;
    ScopedList max_frames;
    ScopedList bitstream_filters;
    ScopedList codec_tags;
    ScopedList sample_fmts;
    ScopedList qscale;
    ScopedList forced_key_frames;
    ScopedList force_fps;
    ScopedList frame_aspect_ratios;
    ScopedList rc_overrides;
    ScopedList intra_matrices;
    ScopedList inter_matrices;
    ScopedList chroma_intra_matrices;
    ScopedList top_field_first;
    ScopedList metadata_map;
    ScopedList presets;
    ScopedList copy_initial_nonkeyframes;
    ScopedList copy_prior_start;
    ScopedList filters;
    ScopedList filter_scripts;
    ScopedList reinit_filters;
    ScopedList fix_sub_duration;
    ScopedList canvas_sizes;
    ScopedList passes;
    ScopedList passlogfiles;
    ScopedList max_muxing_queue_size;
    ScopedList guess_layout_max;
    ScopedList apad;
    ScopedList discard;
    ScopedList disposition;
    ScopedList program;
    ScopedList time_bases;
    ScopedList enc_time_bases;
};

// One option as it appeared: row points at its kOptionTable entry, while key and val keep the text
// exactly as given.
struct OptionUse {
    const OptionEntry *row;
    std::string key;
    std::string val;
};

// The options of one section of the command line, kind telling which; the dictionaries collect
// library options, and a null AVDictionary pointer is a valid empty dictionary for av_dict_get and
// av_dict_set.
struct ArgumentGroup {
    int kind = -1; // -1 global, 0 output, 1 input
    std::string arg;
    std::vector<OptionUse> opts;
    AVDictionary *codec_opts = nullptr;
    AVDictionary *format_opts = nullptr;
    AVDictionary *resample_opts = nullptr;
    AVDictionary *sws_dict = nullptr;
    AVDictionary *swr_opts = nullptr;
};

struct InputFilter;
struct OutputFilter;

// A graph is simple exactly when graph_desc is empty; index is its slot in ctx->filtergraphs;
// graph stays null until configure_filtergraph builds it, and each later call rebuilds it from
// scratch.
struct FilterGraph {
    int index = 0;
    std::string graph_desc;
    AVFilterGraph *graph = nullptr;
    int reconfiguration = 0;
    // Both vectors own their elements: free_filtergraph deletes each one.
    std::vector<InputFilter *> inputs;
    std::vector<OutputFilter *> outputs;
};

// Binds one graph input pad to one input stream. format stays -1 until
// ifilter_parameters_from_frame copies a decoded frame's parameters, and until then
// ifilter_has_all_input_formats reports the graph as not ready.
struct InputFilter {
    AVFilterContext *filter = nullptr;
    int ist_index = -1;
    FilterGraph *graph = nullptr;
    std::string name;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVFifo *frame_queue = nullptr; // of AVFrame*
    int format = -1;
    int width = 0, height = 0;
    // configure_input_video_filter turns a zero-denominator value into 0/1 before writing the
    // buffer source arguments.
    AVRational sample_aspect_ratio{0, 1};
    int sample_rate = 0;
    AVChannelLayout ch_layout{};
    // A reference held by this filter: ifilter_parameters_from_frame drops the old one before
    // taking the frame's, and free_filtergraph drops it at the end.
    AVBufferRef *hw_frames_ctx = nullptr;
    // Once set, each configure_filtergraph sends a null frame to the rebuilt buffer source, so the
    // new graph also sees the end of this input.
    int eof = 0;
};

// ost_index stays -1 until a stream is bound; check_filter_outputs and configure_output_filter
// both stop the run on a negative value. After a successful configure_filtergraph, format, width,
// height, sample_rate and ch_layout hold what the sink negotiated.
struct OutputFilter {
    AVFilterContext *filter = nullptr;
    int ost_index = -1;
    FilterGraph *graph = nullptr;
    std::string name;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int width = 0, height = 0;
    AVRational frame_rate{0, 0};
    int format = -1;
    int sample_rate = 0;
    AVChannelLayout ch_layout{};
    std::vector<int> formats;          // allowed pixel/sample formats
    // configure_output_audio_filter uses these lists only when the matching exact value (format,
    // sample_rate, ch_layout) is unset; empty lists add nothing to the aformat arguments.
    std::vector<AVChannelLayout> ch_layouts;
    std::vector<int> sample_rates;
};

// discard starts at 1 and becomes 0 once a filter graph takes the stream; init_input_filter's
// search for unlabelled pads only picks streams whose discard is still nonzero.
struct InputStream {
    int file_index = 0;
    AVStream *st = nullptr;
    int discard = 1;
    int user_set_discard = AVDISCARD_NONE;
    int decoding_needed = 0;
    // Must be set before complex graphs are initialised, because the unlabelled-pad search reads
    // dec_ctx->codec_type of every candidate.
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
    AVRational framerate{0, 0};
    int top_field_first = -1;
    int guess_layout_max = INT32_MAX;
    int autorotate = 1;
    int fix_sub_duration = 0;
    // Non-owning: each InputFilter here also sits in its graph's inputs, which owns it; a stream
    // feeding several graphs has several entries.
    std::vector<InputFilter *> filters;
    int reinit_filters = -1;
    uint64_t data_size = 0, nb_packets = 0, frames_decoded = 0, samples_decoded = 0;
    std::vector<int64_t> dts_buffer;
    int got_output = 0;
};

struct InputFile {
    AVFormatContext *ctx = nullptr;
    int eof_reached = 0;
    int eagain = 0;
    // Global slot of this file's first stream in ctx->input_streams, so the file's stream i is at
    // ist_index + i.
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
    // With 0, insert_input_trim drops the start and trims by recording_time alone.
    int accurate_seek = 1;
    AVPacket *pkt = nullptr;
};

struct OutputStream {
    int file_index = 0;
    int index = 0;
    // -1 until set; borrow_graph_sources fills it for outputs of a complex graph that has exactly
    // one input.
    int source_index = -1;
    AVStream *st = nullptr;
    int encoding_needed = 0;
    int frame_number = 0;
    InputStream *sync_ist = nullptr;
    int64_t sync_opts = 0;
    int64_t first_pts = 0;
    int64_t last_mux_dts = AV_NOPTS_VALUE;
    AVRational mux_timebase{0, 1};
    AVRational enc_timebase{0, 0};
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
    double forced_keyframes_expr_const_values[5] = {0, 0, 0, 0, 0};
    int forced_keyframes_source = 0;
    // Input channel for each output channel, -1 for none; configure_output_audio_filter turns it
    // into a pan filter.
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
    // Nonzero makes choose_pix_fmts return an empty string, so no format filter is inserted before
    // the sink.
    int keep_pix_fmt = 0;
    uint64_t data_size = 0, packets_written = 0, frames_encoded = 0, samples_encoded = 0;
    int quality = 0;
    int max_muxing_queue_size = 128;
    AVFifo *muxing_queue = nullptr; // of AVPacket*
    int pict_type = 0;
    int64_t error[4] = {0, 0, 0, 0};
    AVPacket *pkt = nullptr;
    int seen_kf = 0;
};

enum { ENCODER_FINISHED = 1, MUXER_FINISHED = 2 };

struct OutputFile {
    AVFormatContext *ctx = nullptr;
    AVDictionary *opts = nullptr;
    int ost_index = 0;
    int64_t recording_time = INT64_MAX;
    // start_time and recording_time build the trim that ends each output filter chain of this
    // file.
    int64_t start_time = AV_NOPTS_VALUE;
    uint64_t limit_filesize = UINT64_MAX;
    int shortest = 0;
    int header_written = 0;
};

// Internal state of the running run.
struct RunState {
    std::mutex log_lock; // the run's thread and its codec threads both log
    int log_level = AV_LOG_INFO;
    int log_flags = AV_LOG_SKIP_REPEATED;
    int print_prefix = 1;
    std::string last_line;
    int repeat_count = 0;
    bool silenced = false;
    int filter_failed = 0;
    int64_t timer_start = 0;
    std::vector<std::string> complex_graph_descs;
    // Process-wide library settings this run changed (given back at its end).
    bool owns_process_settings = false;
    bool max_alloc_changed = false;
    size_t saved_max_alloc = 0;
    bool cpu_flags_changed = false;
    int saved_cpu_flags = 0;
};

// Logging through the per-run dispatcher.
void install_log_dispatcher();
struct CurrentRun {
    explicit CurrentRun(TranscodeContext *ctx);
    ~CurrentRun();
    TranscodeContext *previous;
};
TranscodeContext *current_run();

// Never returns, which lets callers such as bind_filter_output leave a switch default without
// setting a value; av_printf_format(2, 3) has the compiler check fmt against the arguments from
// the third on.
[[noreturn]] void fatal(TranscodeContext *ctx, const char *fmt, ...) av_printf_format(2, 3);
[[noreturn]] void fatal_quiet(TranscodeContext *ctx);
std::string error_text(int err);

// Library settings that exist once per process ("max_alloc", "cpuflags"):
// only a run that is alone may change them; it gives them back at its end,
// and no other run starts until then.
void set_process_max_alloc(TranscodeContext *ctx, const char *option, size_t max);
void set_process_cpu_flags(TranscodeContext *ctx, const char *option, int flags);

// Option engine.
int transcode_parse_and_open(TranscodeContext *ctx, int argc, char **argv);
int apply_option(TranscodeContext *ctx, FileOptions *o, const char *key, const char *val);
const OptionEntry *find_option_entry(const char *key);
int find_argument(int argc, char **argv, const char *name);
double read_number(TranscodeContext *ctx, const char *what, const char *text, int kind, double min, double max);
int64_t read_time(TranscodeContext *ctx, const char *what, const char *text, int is_duration);
int route_library_option(TranscodeContext *ctx, const char *key, const char *value);
int match_stream(TranscodeContext *ctx, AVFormatContext *s, AVStream *st, const char *spec);
AVDictionary *codec_options_for_stream(TranscodeContext *ctx, AVDictionary *opts, AVCodecID codec_id,
                                       AVFormatContext *s, AVStream *st, const AVCodec *codec);
void log_open_error(const char *name, int err);
bool check_option_table(TranscodeContext *ctx);
void set_log_level_text(TranscodeContext *ctx, const char *arg);

// Per-stream option look-up (last match wins).
const ScopedValue *match_per_stream(TranscodeContext *ctx, const ScopedList &list, AVFormatContext *s, AVStream *st);

// Files and streams.
int open_input(TranscodeContext *ctx, FileOptions *o, const char *filename);
int open_output(TranscodeContext *ctx, FileOptions *o, const char *filename);
const AVCodec *find_codec_by_name(TranscodeContext *ctx, const char *name, AVMediaType type, int encoder);
// An angle in degrees; configure_input_video_filter treats values within 1 degree of 90, 180 or
// 270 as exact quarter turns.
double display_rotation(AVStream *st);
void guess_input_channel_layout(InputStream *ist);

// Filter graphs.
int init_simple_filtergraph(TranscodeContext *ctx, InputStream *ist, OutputStream *ost);
int configure_filtergraph(TranscodeContext *ctx, FilterGraph *fg);
int filtergraph_is_simple(FilterGraph *fg);
int ifilter_has_all_input_formats(FilterGraph *fg);
int ifilter_parameters_from_frame(InputFilter *ifilter, const AVFrame *frame);
void free_filtergraph(FilterGraph *fg);

// Running.
int transcode_run(TranscodeContext *ctx);
void ffmpeg_cleanup(TranscodeContext *ctx, int ret);
void print_report(TranscodeContext *ctx, int is_last_report, int64_t timer_start, int64_t cur_time);

// Appends one null slot to a table allocated with av_realloc_array and raises *count; the caller
// then fills slot *count - 1. An oversized table or a failed allocation ends the run through
// fatal_quiet, so a return always means success.
template <typename T>
void grow_table(TranscodeContext *ctx, T ***table, int32_t *count)
{
    // Keeps (*count + 1) * sizeof(T *) below INT32_MAX: with 8-byte pointers the limit is
    // 2147483647 / 8 - 1 = 268435454 entries.
    if (*count >= INT32_MAX / (int)sizeof(T *) - 1) {
        av_log(nullptr, AV_LOG_ERROR, "Array too big.\n");
        fatal_quiet(ctx);
    }
    T **n = (T **)av_realloc_array(*table, *count + 1, sizeof(T *));
    if (!n) {
        av_log(nullptr, AV_LOG_ERROR, "Could not alloc buffer.\n");
        fatal_quiet(ctx);
    }
    n[*count] = nullptr;
    *table = n;
    (*count)++;
}

} // namespace lumaret_transcode

#endif
