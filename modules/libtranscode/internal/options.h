// Option records of the engine: the option table, the run's option
// variables, per-file option values and the argument groups.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_OPTIONS_H
#define LUMARET_LIBTRANSCODE_INTERNAL_OPTIONS_H

#include "modules/libtranscode/transcode.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Forward declarations are enough here because this header only uses these library types through
// pointers.
struct AVCodec;
struct AVOption;
struct AVFormatContext;
struct AVStream;

namespace lumaret_transcode {

// Flag bits of an option table row.
enum : uint32_t {
    // Each value is a single bit, so a row's flags word is the OR of the properties it has and
    // each property can be tested on its own; for example TAKES_ARG | IS_INT | PER_FILE is 0x1 |
    // 0x80 | 0x2000 = 0x2081.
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

struct ArgumentGroup;
struct FileOptions;

using OptionHandler = int (*)(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);

// All text members are raw const char pointers, so a row owns no memory and the whole table can be
// a static constant array.
struct OptionEntry {
    const char *name;
    uint32_t flags;
    // Exactly one of the three targets is used: a RunOptions field, a
    // FileOptions field (FILE_FIELD/PER_STREAM) or a handler.
    size_t run_offset;
    size_t file_offset;
    OptionHandler handler;
    const char *help;
    const char *argname;
};

// kOptionTableSize is the row count of kOptionTable; both are extern, so every file shares the one
// defined table.
extern const OptionEntry kOptionTable[];
extern const size_t kOptionTableSize;

// Option variables and handler-kept values of one run.
struct RunOptions {
    // Each member initializer is a starting value for a new RunOptions; for example,
    // dts_error_threshold starts at 3600 * 30 = 108000, max_error_rate at 2.0f / 3 (about 0.667),
    // and video_sync_method at -1, the value of VSYNC_AUTO in run.h.
    int32_t y = 0, n = 0;
    int32_t ignore_unknown = 0, copy_unknown = 0;
    int32_t benchmark = 0, benchmark_all = 0;
    int32_t stdin_interaction = 1;
    int32_t dump = 0, hex = 0;
    float frame_drop_threshold = 0;
    int32_t audio_sync_method = 0;
    float audio_drift_threshold = 0.1f;
    int32_t copy_ts = 0, start_at_zero = 0;
    int32_t copy_tb = -1;
    float dts_delta_threshold = 10;
    float dts_error_threshold = 3600 * 30;
    int32_t exit_on_error = 0;
    int32_t filter_nbthreads = 0, filter_complex_nbthreads = 0;
    int32_t print_stats = -1;
    int32_t debug_ts = 0;
    float max_error_rate = 2.0f / 3;
    int32_t find_stream_info = 1;
    int32_t frame_bits_per_raw_sample = 0;
    int32_t intra_only = 0;
    int32_t do_deinterlace = 0;
    int32_t do_psnr = 0;
    int32_t vstats_version = 2;
    int32_t qp_hist = 0;
    int32_t audio_volume = 256;
    int32_t input_sync = 0;
    int32_t hide_banner = 0;
    // Handler-kept values.
    int32_t video_sync_method = -1;
    int32_t abort_on_flags = 0;
    // sdp_filename and vstats_filename are owned string copies and start empty.
    std::string sdp_filename;
    std::string vstats_filename;
    int32_t input_stream_potentially_available = 0;
    // Report throttle and QP histogram of the progress report.
    int64_t last_report_time = -1;
    // These are fifty-two counters, indexed 0 to 51 and zeroed by the empty brace initializer; any
    // index used with them has to stay within that range.
    int32_t qp_histogram[52] = {};
    int32_t warned_frames_unspecific = 0;
};

// One element of a per-stream option list.
struct ScopedValue {
    // specifier selects the streams an element applies to, and the five value members let one
    // element type serve string, 32-bit, 64-bit, float and double options.
    std::string specifier;
    std::string str;
    int32_t i = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
};
using ScopedList = std::vector<ScopedValue>;

// Every member defaults to zero or empty, so a freshly appended StreamMap refers to stream 0 of
// file 0 and is not disabled.
struct StreamMap {
    int disabled = 0;
    int file_index = 0, stream_index = 0;
    int sync_file_index = 0, sync_stream_index = 0;
    std::string linklabel;
};

// Unlike the neighbouring records, these members have no initializers, so an AudioChannelMap
// created without braces holds indeterminate values until each member is assigned.
struct AudioChannelMap {
    int file_idx, stream_idx, channel_idx;
    int ofile_idx, ostream_idx;
};

// start_time and start_time_eof start at AV_NOPTS_VALUE, libavutil's no-timestamp marker, which is
// distinct from 0. chapters_input_file, recording_time, stop_time and limit_filesize start at the
// maximum of their own types.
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

// row is a non-owning pointer to a table row, while key and val are owned string copies, so an
// OptionUse does not depend on the lifetime of the text it was built from.
struct OptionUse {
    const OptionEntry *row;
    std::string key;
    std::string val;
};

// The AVDictionary members start null, which libavutil's av_dict_* functions treat as an empty
// dictionary; av_dict_set allocates the dictionary when the first entry is added.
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

// Option engine.
int transcode_parse_and_open(TranscodeContext *ctx, int argc, char **argv);
int apply_option(TranscodeContext *ctx, FileOptions *o, const char *key, const char *val);
const OptionEntry *find_option_entry(const char *key);
int find_argument(int argc, char **argv, const char *name);
// The result is a double for every kind, so an integer above 2^53 = 9007199254740992 cannot come
// back exactly.
double read_number(TranscodeContext *ctx, const char *what, const char *text, int kind, double min, double max);
int64_t read_time(TranscodeContext *ctx, const char *what, const char *text, int is_duration);
int route_library_option(TranscodeContext *ctx, const char *key, const char *value);
int match_stream(TranscodeContext *ctx, AVFormatContext *s, AVStream *st, const char *spec);
AVDictionary *codec_options_for_stream(TranscodeContext *ctx, AVDictionary *opts, AVCodecID codec_id,
                                       AVFormatContext *s, AVStream *st, const AVCodec *codec);
void log_open_error(const char *name, int err);
bool check_option_table(TranscodeContext *ctx);
void set_log_level_text(TranscodeContext *ctx, const char *arg);

// The class that lets av_opt_eval_flags read a "+"/"-" flag list against
// a static option table.
inline AVClass flags_option_class(const AVOption *opts)
{
    // AVClass is returned by value, so the caller stores it and passes av_opt an object whose
    // first member points to it, because av_opt functions find the option table through that
    // leading AVClass pointer. opts is only referenced, not copied, so the table must outlive that
    // use.
    AVClass c{};
    c.class_name = "";
    c.item_name = av_default_item_name;
    c.option = opts;
    // The version field records the libavutil version the struct was built against, and AVClass
    // expects it to be set.
    c.version = LIBAVUTIL_VERSION_INT;
    return c;
}

// Codec options of a file's group that none of its streams took (input or
// output file): warnings, or a fatal stop for one of the wrong direction.
void check_unused_codec_options(TranscodeContext *ctx, const ArgumentGroup *g,
                                const std::vector<AVDictionary *> &stream_opts, bool output, int file_index,
                                const char *filename);

// A codec tag given as a number, or as up to four characters (padded with
// zero bytes).
uint32_t parse_codec_tag(const std::string &text);

// Per-stream option look-up (last match wins).
const ScopedValue *match_per_stream(TranscodeContext *ctx, const ScopedList &list, AVFormatContext *s, AVStream *st);

} // namespace lumaret_transcode

#endif
