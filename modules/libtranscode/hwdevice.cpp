// Hardware devices of a run and decoder acceleration: the device list, the
// filter device and the cuvid device belong to the run and are freed by its
// clean-up, so runs never see each other's devices.
#include "modules/libtranscode/internal/info.h"
#include "modules/libtranscode/internal/streams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// Keeps the run's hardware devices in a list on its RunState and connects them to decoders,
// encoders and filter graphs. Devices are created from option strings or on demand by type. Each
// is named either explicitly or as "<type><n>", and is looked up by name or by a type that has
// exactly one device. Decoder set-up picks or creates a device and stores the stream's
// InputHwAccel in the codec's opaque pointer. It also installs get_format, which later chooses a
// hardware pixel format, builds the cuvid frame pool when asked and records failures for
// hwaccel_check_failed to turn into a fatal stop. Decoded hardware frames can be copied into the
// requested output format, and hw_device_free_all releases the run's device references.
std::string default_device_name(TranscodeContext *ctx, AVHWDeviceType type)
{
    const char *type_name = av_hwdevice_get_type_name(type);
    for (int index = 0; index < 1000; index++) {
        std::string name = std::string(type_name) + std::to_string(index);
        if (!hw_device_get_by_name(ctx, name.c_str()))
            return name;
    }
    // An empty result means all 1000 names are taken; callers report that as ENOMEM.
    return std::string();
}

// Takes over ref: the HWDevice lives in the run's list, and hw_device_free_all releases both the
// struct and its reference.
HWDevice *add_device(TranscodeContext *ctx, const std::string &name, AVHWDeviceType type, AVBufferRef *ref)
{
    HWDevice *dev = new HWDevice();
    dev->name = name;
    dev->type = type;
    dev->device_ref = ref;
    ctx->state->hw_devices.push_back(dev);
    return dev;
}

// The device string goes to the library unchanged, and null lets it choose a default. On failure
// *out is left untouched and nothing is added to the list.
int hw_device_init_from_type(TranscodeContext *ctx, AVHWDeviceType type, const char *device, HWDevice **out)
{
    // The name is picked before the device is created, so a name failure leaves no device
    // reference to release.
    std::string name = default_device_name(ctx, type);
    if (name.empty())
        return AVERROR(ENOMEM);
    AVBufferRef *ref = nullptr;
    int err = av_hwdevice_ctx_create(&ref, type, device, nullptr, 0);
    if (err < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Device creation failed: %d.\n", err);
        return err;
    }
    *out = add_device(ctx, name, type, ref);
    return 0;
}

// The device of the first hardware configuration of the codec that uses a
// device context and whose type has exactly one device in the run.
HWDevice *hw_device_match_by_codec(TranscodeContext *ctx, const AVCodec *codec)
{
    // Configurations are read by index until the library returns null. Types with no device or
    // with several devices in the run are skipped, so an ambiguous type never matches.
    for (int i = 0;; i++) {
        const AVCodecHWConfig *config = avcodec_get_hw_config(codec, i);
        if (!config)
            return nullptr;
        if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            continue;
        if (HWDevice *dev = hw_device_get_by_type(ctx, config->device_type))
            return dev;
    }
}

// The input stream of a decoder set up for acceleration.
InputStream *stream_of(AVCodecContext *avctx)
{
    // A null opaque yields a null stream, which makes get_format fall back to the library's
    // default choice.
    auto *hw = static_cast<InputHwAccel *>(avctx->opaque);
    return hw ? hw->ist : nullptr;
}

// The CUDA device is created once per run and shared by every cuvid stream. Each call builds a
// fresh frame pool for this stream from the decoder's current sw_pix_fmt, width and height.
int cuvid_init(AVCodecContext *s, InputStream *ist)
{
    RunState *rs = ist->hw.run->state;
    av_log(s, AV_LOG_VERBOSE, "Initializing cuvid hwaccel\n");
    int ret;
    if (!rs->cuvid_device_ref) {
        ret = av_hwdevice_ctx_create(&rs->cuvid_device_ref, AV_HWDEVICE_TYPE_CUDA,
                                     ist->hw.device.empty() ? nullptr : ist->hw.device.c_str(), nullptr, 0);
        if (ret < 0) {
            av_log(s, AV_LOG_ERROR, "Error creating a CUDA device\n");
            return ret;
        }
    }
    // Dropping the previous pool first means a renegotiation, where the decoder calls get_format
    // again, replaces it instead of keeping two.
    av_buffer_unref(&ist->hw.frames_ctx);
    ist->hw.frames_ctx = av_hwframe_ctx_alloc(rs->cuvid_device_ref);
    if (!ist->hw.frames_ctx) {
        av_log(s, AV_LOG_ERROR, "Error creating a CUDA frames context\n");
        return AVERROR(ENOMEM);
    }
    // The data of a frames-context buffer is its AVHWFramesContext, which must be filled in before
    // av_hwframe_ctx_init.
    auto *frames = reinterpret_cast<AVHWFramesContext *>(ist->hw.frames_ctx->data);
    frames->format = AV_PIX_FMT_CUDA;
    frames->sw_format = s->sw_pix_fmt;
    frames->width = s->width;
    frames->height = s->height;
    av_log(s, AV_LOG_DEBUG, "Initializing CUDA frames context: sw_format = %s, width = %d, height = %d\n",
           av_get_pix_fmt_name(frames->sw_format), frames->width, frames->height);
    // If init fails, the allocated pool stays in ist->hw.frames_ctx until the next call or
    // hwaccel_uninit.
    ret = av_hwframe_ctx_init(ist->hw.frames_ctx);
    if (ret < 0) {
        av_log(s, AV_LOG_ERROR, "Error initializing a CUDA frame pool\n");
        return ret;
    }
    ist->hw.cuvid = true;
    return 0;
}

// Decoder callbacks: never throw (they run inside the library); a failure
// is recorded on the stream and turned into a fatal stop after the call.
AVPixelFormat get_format(AVCodecContext *s, const AVPixelFormat *pix_fmts)
{
    InputStream *ist = stream_of(s);
    const AVPixelFormat *p = pix_fmts;
    if (!ist)
        return avcodec_default_get_format(s, pix_fmts);
    // Offered formats are tried in order. The first one without the hwaccel flag ends the loop and
    // is returned, which gives software decoding; reaching the NONE terminator returns NONE.
    // Example: offers {vaapi, cuda, yuv420p}, id GENERIC, device_type CUDA: vaapi's config type
    // differs and is skipped, then cuda matches and is returned.
    for (; *p != AV_PIX_FMT_NONE; p++) {
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(*p);
        if (!(desc->flags & AV_PIX_FMT_FLAG_HWACCEL))
            break;
        const AVCodecHWConfig *config = nullptr;
        // Only the generic and auto modes look for a device-context configuration, and for auto,
        // device_type was filled in by hw_device_setup_for_decode. For cuvid, config stays null.
        if (ist->hw.id == HWACCEL_GENERIC || ist->hw.id == HWACCEL_AUTO) {
            for (int i = 0;; i++) {
                config = avcodec_get_hw_config(s->codec, i);
                if (!config)
                    break;
                if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->pix_fmt == *p)
                    break;
            }
        }
        // If no configuration fits this format, config is null and the format falls to the branch
        // below, which accepts only cuvid on CUDA.
        if (config) {
            if (config->device_type != ist->hw.device_type)
                continue; // another acceleration than the one asked for
            ist->hw.retrieve = true;
        } else {
            // The named accelerations: only cuvid, on CUDA frames.
            if (*p != AV_PIX_FMT_CUDA || ist->hw.id != HWACCEL_CUVID)
                continue;
            if (cuvid_init(s, ist) < 0) {
                av_log(s, AV_LOG_FATAL, "%s hwaccel requested for input stream #%d:%d, but cannot be initialized.\n",
                       "cuvid", ist->file_index, ist->st->index);
                // Returning NONE makes the decoder fail. The flag lets hwaccel_check_failed stop
                // the run afterwards, outside the callback.
                ist->hw.init_failed.store(1);
                return AV_PIX_FMT_NONE;
            }
        }
        // frames_ctx is set only by cuvid_init. The decoder takes its own reference to the pool,
        // and the stream keeps the other.
        if (ist->hw.frames_ctx) {
            av_buffer_unref(&s->hw_frames_ctx);
            s->hw_frames_ctx = av_buffer_ref(ist->hw.frames_ctx);
            if (!s->hw_frames_ctx) {
                ist->hw.init_failed.store(1);
                return AV_PIX_FMT_NONE;
            }
        }
        ist->hw.pix_fmt = *p;
        break;
    }
    return *p;
}

} // namespace

// Examples: "cuda=gpu:0,a=1" gives type cuda, name gpu, device "0" and option a=1. "vaapi" alone
// gives name vaapi0 (if free) and the library's default device. "opencl=cl@gpu" derives from the
// existing device gpu. Spec errors log and return EINVAL. *out is written only on success, and out
// may be null.
int hw_device_init_from_string(TranscodeContext *ctx, const char *arg, HWDevice **out)
{
    // "type=name:device,key=value,key2=value2", "type:device" or
    // "type=name@source" (derived from an existing device).
    const char *errmsg = nullptr;
    std::string name, device;
    AVDictionary *options = nullptr;
    AVBufferRef *ref = nullptr;
    int err = 0;
    // type_name is the text before the first ':', '=' or '@'. p points at that separator or at the
    // terminating null.
    size_t k = strcspn(arg, ":=@");
    const std::string type_name(arg, k);
    const char *p = arg + k;
    AVHWDeviceType type = av_hwdevice_find_type_by_name(type_name.c_str());
    if (type == AV_HWDEVICE_TYPE_NONE) {
        errmsg = "unknown device type";
        goto invalid;
    }
    if (*p == '=') {
        // The name ends at ':', '@' or the end of the string, so "cuda=gpu:0" gives "gpu" and
        // leaves p on ':'.
        k = strcspn(p + 1, ":@");
        name.assign(p + 1, k);
        if (hw_device_get_by_name(ctx, name.c_str())) {
            errmsg = "named device already exists";
            goto invalid;
        }
        p += 1 + k;
    } else {
        name = default_device_name(ctx, type);
        if (name.empty())
            return AVERROR(ENOMEM);
    }
    if (!*p) {
        err = av_hwdevice_ctx_create(&ref, type, nullptr, nullptr, 0);
    } else if (*p == ':') {
        p++;
        // Everything after the first comma is options in key=value form separated by commas. An
        // empty device, as in "cuda:,a=1", is passed as null.
        const char *q = strchr(p, ',');
        if (q) {
            device.assign(p, q - p);
            if (av_dict_parse_string(&options, q + 1, "=", ",", 0) < 0) {
                errmsg = "failed to parse options";
                goto invalid;
            }
        } else {
            device = p;
        }
        err = av_hwdevice_ctx_create(&ref, type, device.empty() ? nullptr : device.c_str(), options, 0);
    } else if (*p == '@') {
        // The rest of the string is the source name. The derived device holds its own reference,
        // and the source stays in the list.
        HWDevice *src = hw_device_get_by_name(ctx, p + 1);
        if (!src) {
            errmsg = "invalid source device name";
            goto invalid;
        }
        err = av_hwdevice_ctx_create_derived(&ref, type, src->device_ref, 0);
    } else {
        errmsg = "parse error";
        goto invalid;
    }
    // Options are freed on both success and creation failure; ref exists only when creation
    // succeeded.
    av_dict_free(&options);
    if (err < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Device creation failed: %d.\n", err);
        return err;
    }
    {
        HWDevice *dev = add_device(ctx, name, type, ref);
        if (out)
            *out = dev;
    }
    return 0;
// This label is reached only before any device is created, so options are the only thing to free.
invalid:
    av_dict_free(&options);
    av_log(nullptr, AV_LOG_ERROR, "Invalid device specification \"%s\": %s\n", arg, errmsg);
    return AVERROR(EINVAL);
}

HWDevice *hw_device_get_by_name(TranscodeContext *ctx, const char *name)
{
    // Exact, case-sensitive comparison. Names stay unique because explicit names are refused when
    // taken and default names skip taken ones.
    for (HWDevice *d : ctx->state->hw_devices)
        if (d->name == name)
            return d;
    return nullptr;
}

HWDevice *hw_device_get_by_type(TranscodeContext *ctx, AVHWDeviceType type)
{
    // Returns null both when no device has the type and when several do. Example: with cuda0 and
    // cuda1 present, a CUDA lookup gives null, and generic decoder set-up then creates a third
    // device.
    HWDevice *found = nullptr;
    for (HWDevice *d : ctx->state->hw_devices) {
        if (d->type != type)
            continue;
        if (found)
            return nullptr; // more than one: none is "the" device of the type
        found = d;
    }
    return found;
}

void hw_device_free_all(TranscodeContext *ctx)
{
    RunState *rs = ctx->state;
    // Returns early without state. A second call finds an empty list and null references, so
    // nothing is freed twice.
    if (!rs)
        return;
    for (HWDevice *d : rs->hw_devices) {
        av_buffer_unref(&d->device_ref);
        delete d;
    }
    rs->hw_devices.clear();
    // filter_hw_device only pointed into the list just emptied.
    rs->filter_hw_device = nullptr;
    av_buffer_unref(&rs->cuvid_device_ref);
}

int opt_init_hw_device(TranscodeContext *ctx, FileOptions *, const char *, const char *arg)
{
    // "list" prints the supported types and ends the run with status 0 by throwing EndsRun. Any
    // other argument is a device spec.
    if (!strcmp(arg, "list")) {
        AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
        run_print(ctx, "Supported hardware device types:\n");
        while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
            run_print(ctx, "%s\n", av_hwdevice_get_type_name(type));
        run_print(ctx, "\n");
        throw EndsRun{0};
    }
    return hw_device_init_from_string(ctx, arg, nullptr);
}

int opt_filter_hw_device(TranscodeContext *ctx, FileOptions *, const char *, const char *arg)
{
    RunState *rs = ctx->state;
    // A second call fails even when it names the same device.
    if (rs->filter_hw_device) {
        av_log(nullptr, AV_LOG_ERROR, "Only one filter device can be used.\n");
        return AVERROR(EINVAL);
    }
    // The device must already exist, so the option has to come after the init_hw_device that
    // created it.
    rs->filter_hw_device = hw_device_get_by_name(ctx, arg);
    if (!rs->filter_hw_device) {
        av_log(nullptr, AV_LOG_ERROR, "Invalid filter device %s.\n", arg);
        return AVERROR(EINVAL);
    }
    return 0;
}

void parse_stream_hwaccel(TranscodeContext *ctx, InputStream *ist, const char *hwaccel, const char *device,
                          const char *output_format)
{
    if (hwaccel) {
        // The NVDEC accelerations work on a CUDA device.
        if (!strcmp(hwaccel, "nvdec"))
            hwaccel = "cuda";
        if (!strcmp(hwaccel, "none")) {
            ist->hw.id = HWACCEL_NONE;
        } else if (!strcmp(hwaccel, "auto")) {
            ist->hw.id = HWACCEL_AUTO;
        } else {
            AVHWDeviceType type = av_hwdevice_find_type_by_name(hwaccel);
            if (type != AV_HWDEVICE_TYPE_NONE) {
                ist->hw.id = HWACCEL_GENERIC;
                ist->hw.device_type = type;
            } else if (!strcmp(hwaccel, "cuvid")) {
                ist->hw.id = HWACCEL_CUVID;
            }
            // Reached with a zero id only when neither the library type lookup nor "cuvid"
            // matched.
            if (!ist->hw.id) {
                av_log(nullptr, AV_LOG_FATAL, "Unrecognized hwaccel: %s.\n", hwaccel);
                av_log(nullptr, AV_LOG_FATAL, "Supported hwaccels: ");
                type = AV_HWDEVICE_TYPE_NONE;
                while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
                    av_log(nullptr, AV_LOG_FATAL, "%s ", av_hwdevice_get_type_name(type));
                av_log(nullptr, AV_LOG_FATAL, "%s ", "cuvid");
                av_log(nullptr, AV_LOG_FATAL, "\n");
                fatal_quiet(ctx);
            }
        }
    }
    if (device)
        ist->hw.device = device;
    // Reset on every call, so a stream without the option has no output format.
    ist->hw.output_format = AV_PIX_FMT_NONE;
    if (output_format) {
        // An unknown format is reported and the decoder's own format kept.
        ist->hw.output_format = av_get_pix_fmt(output_format);
        if (ist->hw.output_format == AV_PIX_FMT_NONE)
            av_log(nullptr, AV_LOG_FATAL, "Unrecognised hwaccel output format: %s", output_format);
    }
    // get_format fills this in once a hardware format is chosen.
    ist->hw.pix_fmt = AV_PIX_FMT_NONE;
}

int hw_device_setup_for_decode(TranscodeContext *ctx, InputStream *ist)
{
    // The library's own buffers serve every acceleration of this engine (a
    // buffer callback of our own would also cost the decoder its frame
    // threads).
    if (ist->hw.id != HWACCEL_NONE) {
        ist->hw.run = ctx;
        ist->hw.ist = ist;
        // stream_of reads this pointer back inside get_format.
        ist->dec_ctx->opaque = &ist->hw;
        register_codec_owner(&ist->hw, ctx);
        ist->dec_ctx->get_format = get_format;
    }
    HWDevice *dev = nullptr;
    AVHWDeviceType type = ist->hw.device_type;
    bool auto_device = false;
    int err = AVERROR(EINVAL);
    const char *device = ist->hw.device.empty() ? nullptr : ist->hw.device.c_str();
    // Without acceleration, without a device string and without any device in the run, the decoder
    // is left untouched. With devices present, even HWACCEL_NONE goes on to codec matching below.
    if (ist->hw.id == HWACCEL_NONE && !device && ctx->state->hw_devices.empty())
        return 0;
    if (device) {
        dev = hw_device_get_by_name(ctx, device);
        if (!dev) {
            if (ist->hw.id == HWACCEL_AUTO) {
                auto_device = true;
            } else if (ist->hw.id == HWACCEL_GENERIC) {
                err = hw_device_init_from_type(ctx, type, device, &dev);
            } else {
                // For cuvid, an unknown name is not an error; cuvid_init passes the string to the
                // CUDA device creation.
                return 0; // the cuvid set-up uses the name itself
            }
        } else if (ist->hw.id == HWACCEL_AUTO) {
            // An existing named device fixes the auto type, which get_format then compares
            // against.
            ist->hw.device_type = dev->type;
        } else if (ist->hw.device_type != dev->type) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Invalid hwaccel device specified for decoder: device %s of type %s is not usable with hwaccel "
                   "%s.\n",
                   dev->name.c_str(), av_hwdevice_get_type_name(dev->type),
                   av_hwdevice_get_type_name(ist->hw.device_type));
            return AVERROR(EINVAL);
        }
    } else if (ist->hw.id == HWACCEL_AUTO) {
        auto_device = true;
    } else if (ist->hw.id == HWACCEL_GENERIC) {
        dev = hw_device_get_by_type(ctx, type);
        if (!dev)
            err = hw_device_init_from_type(ctx, type, nullptr, &dev);
    } else {
        // Reached for HWACCEL_NONE and for cuvid without a device string. The decoder gets a
        // device only when one of its configuration types has exactly one device in the run.
        dev = hw_device_match_by_codec(ctx, ist->dec);
        if (!dev)
            return 0; // no device for this decoder
    }
    if (auto_device) {
        if (!avcodec_get_hw_config(ist->dec, 0))
            return 0; // the decoder has no hardware configuration
        const AVCodecHWConfig *config;
        // The first pass prefers an existing device, in the decoder's configuration order.
        // Example: configs [vaapi, cuda] with one cuda device gives cuda; with none, the second
        // loop tries creating vaapi, then cuda.
        for (int i = 0; !dev && (config = avcodec_get_hw_config(ist->dec, i)); i++) {
            type = config->device_type;
            dev = hw_device_get_by_type(ctx, type);
            if (dev)
                av_log(nullptr, AV_LOG_INFO, "Using auto hwaccel type %s with existing device %s.\n",
                       av_hwdevice_get_type_name(type), dev->name.c_str());
        }
        // A failed creation just moves on to the next configuration type. The device string, if
        // any, is passed to each attempt.
        for (int i = 0; !dev && (config = avcodec_get_hw_config(ist->dec, i)); i++) {
            type = config->device_type;
            if (hw_device_init_from_type(ctx, type, device, &dev) < 0)
                continue;
            if (device)
                av_log(nullptr, AV_LOG_INFO, "Using auto hwaccel type %s with new device created from %s.\n",
                       av_hwdevice_get_type_name(type), device);
            else
                av_log(nullptr, AV_LOG_INFO, "Using auto hwaccel type %s with new default device.\n",
                       av_hwdevice_get_type_name(type));
        }
        if (!dev) {
            av_log(nullptr, AV_LOG_INFO, "Auto hwaccel disabled: no device found.\n");
            ist->hw.id = HWACCEL_NONE;
            return 0;
        }
        ist->hw.device_type = type;
    }
    // err is still EINVAL unless hw_device_init_from_type returned its own error.
    if (!dev) {
        av_log(nullptr, AV_LOG_ERROR, "No device available for decoder: device type %s needed for codec %s.\n",
               av_hwdevice_get_type_name(type), ist->dec->name);
        return err;
    }
    // The decoder gets its own reference, and the run's list keeps the original.
    ist->dec_ctx->hw_device_ctx = av_buffer_ref(dev->device_ref);
    return ist->dec_ctx->hw_device_ctx ? 0 : AVERROR(ENOMEM);
}

int hw_device_setup_for_encode(TranscodeContext *ctx, OutputStream *ost)
{
    // Encoders have no explicit device choice: only a configuration type with exactly one device
    // in the run is used.
    HWDevice *dev = ost->enc ? hw_device_match_by_codec(ctx, ost->enc) : nullptr;
    if (!dev)
        return 0;
    ost->enc_ctx->hw_device_ctx = av_buffer_ref(dev->device_ref);
    return ost->enc_ctx->hw_device_ctx ? 0 : AVERROR(ENOMEM);
}

int hwaccel_retrieve_data(TranscodeContext *, InputStream *ist, AVFrame *input)
{
    // Example: with output_format NV12 and an NV12 frame, the frame is passed through unchanged.
    if (input->format == ist->hw.output_format)
        return 0; // already in the requested format
    AVFrame *output = av_frame_alloc();
    if (!output)
        return AVERROR(ENOMEM);
    output->format = ist->hw.output_format;
    int err = av_hwframe_transfer_data(output, input, 0);
    if (err < 0) {
        av_log(ist->dec_ctx, AV_LOG_ERROR, "Failed to transfer data to output frame: %d.\n", err);
        av_frame_free(&output);
        return err;
    }
    err = av_frame_copy_props(output, input);
    if (err < 0) {
        av_frame_free(&output);
        return err;
    }
    // The converted frame replaces input in place, so the caller's pointer stays valid and now
    // refers to the transferred data.
    av_frame_unref(input);
    av_frame_move_ref(input, output);
    av_frame_free(&output);
    // The format actually produced by the transfer is recorded on the stream.
    ist->hw.retrieved_pix_fmt = (AVPixelFormat)input->format;
    return 0;
}

void hwaccel_uninit(InputStream *ist)
{
    // Only the stream's pool reference is dropped; the CUDA device stays with the run until
    // hw_device_free_all.
    av_buffer_unref(&ist->hw.frames_ctx);
    ist->hw.cuvid = false;
}

void hwaccel_check_failed(TranscodeContext *ctx, InputStream *ist)
{
    // Called after decoder calls, since get_format only sets the flag and cannot stop the run
    // itself.
    if (ist->hw.init_failed.load())
        fatal_quiet(ctx);
}

int attach_filter_hw_device(TranscodeContext *ctx, AVFilterGraph *graph)
{
    RunState *rs = ctx->state;
    // The filter device chosen by option takes precedence over the cuvid CUDA device. With
    // neither, filters keep whatever device they have.
    AVBufferRef *dev = rs->filter_hw_device ? rs->filter_hw_device->device_ref : rs->cuvid_device_ref;
    if (!dev)
        return 0;
    // Only filters already in the graph get a reference, so this has to run after the graph is
    // built. Each filter's earlier device reference is replaced.
    for (unsigned i = 0; i < graph->nb_filters; i++) {
        av_buffer_unref(&graph->filters[i]->hw_device_ctx);
        graph->filters[i]->hw_device_ctx = av_buffer_ref(dev);
        if (!graph->filters[i]->hw_device_ctx)
            return AVERROR(ENOMEM);
    }
    return 0;
}

} // namespace lumaret_transcode
