// Informational output (help texts, listings, version), the report file and
// banner, option and encoder presets, and hardware devices.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_INFO_H
#define LUMARET_LIBTRANSCODE_INTERNAL_INFO_H

#include "modules/libtranscode/internal/context.h"
#include "modules/libtranscode/internal/options.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
}

#include <atomic>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVFilterGraph;
struct AVDictionary;

namespace lumaret_transcode {

struct InputStream;
struct OutputStream;

// Standard-output text of the run (log.cpp): to the caller's sink with
// TRANSCODE_PRINT_LEVEL, else to standard output.
void run_print(TranscodeContext *ctx, const char *fmt, ...) av_printf_format(2, 3);
void run_print_text(TranscodeContext *ctx, const char *text);

// Handlers of the informational rows (help.cpp); each prints and returns 0.
int opt_show_license(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_show_help(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_show_version(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_show_buildconf(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_show_listing(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_show_devices(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
void print_usage();

// Report file and banner (reportfile.cpp).
int open_report_file(TranscodeContext *ctx, const char *settings);
void write_report_command_line(TranscodeContext *ctx, int argc, char **argv);
// Appends one formatted line to the run's report (with the run's log lock held).
void write_report_line(TranscodeContext *ctx, const char *line);
void close_report_file(TranscodeContext *ctx);
void print_banner(TranscodeContext *ctx, int argc, char **argv);
enum { INDENT = 1, SHOW_VERSION = 2, SHOW_CONFIG = 4, SHOW_COPYRIGHT = 8 };
void print_program_info(int flags, int level);
void print_library_versions(TranscodeContext *ctx, int flags, int level);
void print_build_configuration(int level);

// Presets (presets.cpp).
int opt_option_preset(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
// Adds the lines of the encoder preset "preset" of the stream's encoder to
// its encoder options (keys already set win); a fatal stop when not found.
void apply_encoder_preset(TranscodeContext *ctx, OutputStream *ost, const char *preset);

// Hardware devices (hwdevice.cpp); the list belongs to the run.
struct HWDevice {
    std::string name;
    AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
    AVBufferRef *device_ref = nullptr;
};
enum { HWACCEL_NONE = 0, HWACCEL_AUTO, HWACCEL_GENERIC, HWACCEL_CUVID = 5 };
// The acceleration an input stream asked for, and its state while decoding.
struct InputHwAccel {
    int id = HWACCEL_NONE;
    // The decoder's opaque points here while it decodes with acceleration
    // (frame threads copy the decoder context, so its address cannot
    // identify the stream).
    TranscodeContext *run = nullptr;
    InputStream *ist = nullptr;
    AVHWDeviceType device_type = AV_HWDEVICE_TYPE_NONE;
    std::string device;                          // "-hwaccel_device"
    AVPixelFormat output_format = AV_PIX_FMT_NONE; // "-hwaccel_output_format"
    bool retrieve = false;                        // frames in pix_fmt are downloaded
    bool cuvid = false;                           // frames_ctx made by the cuvid set-up
    AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;      // the hardware format chosen
    AVPixelFormat retrieved_pix_fmt = AV_PIX_FMT_NONE;
    AVBufferRef *frames_ctx = nullptr;
    // Set by the format callback (possibly on a codec thread) when the
    // requested acceleration could not be set up; the run then stops.
    std::atomic<int> init_failed{0};
};
int opt_init_hw_device(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int opt_filter_hw_device(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg);
int hw_device_init_from_string(TranscodeContext *ctx, const char *arg, HWDevice **dev);
HWDevice *hw_device_get_by_name(TranscodeContext *ctx, const char *name);
HWDevice *hw_device_get_by_type(TranscodeContext *ctx, AVHWDeviceType type);
void hw_device_free_all(TranscodeContext *ctx);
// Reads "-hwaccel", "-hwaccel_device" and "-hwaccel_output_format" of an
// input stream (a fatal stop for an unknown name).
void parse_stream_hwaccel(TranscodeContext *ctx, InputStream *ist, const char *hwaccel, const char *device,
                          const char *output_format);
// Decoder set-up: installs the format and buffer callbacks and attaches a
// device; returns 0 or an error.
int hw_device_setup_for_decode(TranscodeContext *ctx, InputStream *ist);
int hw_device_setup_for_encode(TranscodeContext *ctx, OutputStream *ost);
// Downloads a hardware frame into the requested software format (when the
// stream asked for one); returns 0 or an error.
int hwaccel_retrieve_data(TranscodeContext *ctx, InputStream *ist, AVFrame *frame);
void hwaccel_uninit(InputStream *ist);
// A fatal stop when the format callback could not set up the acceleration
// the stream asked for (the message is already logged).
void hwaccel_check_failed(TranscodeContext *ctx, InputStream *ist);
// Gives every filter of the graph the filter device (or the cuvid device)
// when there is one; returns 0 or an error.
int attach_filter_hw_device(TranscodeContext *ctx, AVFilterGraph *graph);

} // namespace lumaret_transcode

#endif
