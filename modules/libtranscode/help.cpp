// Help texts and the listings of what the linked libraries provide. Every
// text goes through the run's own print path; help and version runs also
// print their log messages as plain text, for this run only.
#include "modules/libtranscode/internal/info.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lumaret_transcode {

namespace {

// Each listing calls P with a local named ctx in scope; the macro pastes that name into run_print,
// so any function that uses P needs a ctx variable or parameter.
#define P(...) run_print(ctx, __VA_ARGS__)

// Maps a media type to the one-letter column used by the codec, coder and filter listings. Any
// type outside the five listed, such as an unknown or negative value, shows as '?'.
char media_type_letter(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO: return 'V';
    case AVMEDIA_TYPE_AUDIO: return 'A';
    case AVMEDIA_TYPE_DATA: return 'D';
    case AVMEDIA_TYPE_SUBTITLE: return 'S';
    case AVMEDIA_TYPE_ATTACHMENT: return 'T';
    default: return '?';
    }
}

// A format without a private class has no category to test, so it never counts as a device.
bool is_device(const AVClass *cls)
{
    return cls && (AV_IS_INPUT_DEVICE(cls->category) || AV_IS_OUTPUT_DEVICE(cls->category));
}

enum { SHOW_DEFAULT, SHOW_DEMUXERS, SHOW_MUXERS };

// Prints the formats in name order by doing a fresh scan of every muxer and demuxer for each
// printed row. Each pass picks the smallest name that sorts after the last one printed. For
// example, if the last row was "avi" and the scans see "mp4", "flv" and "avi", this pass picks
// "flv". The cost grows with the square of the format count. which limits the scans to one side,
// and device_only drops formats whose class is not a device.
void list_formats(TranscodeContext *ctx, bool device_only, int which)
{
    P("%s\n D. = Demuxing supported\n .E = Muxing supported\n --\n", device_only ? "Devices:" : "File formats:");
    // The starting bound "000" sorts before the names the loop can pick, so the first pass finds
    // the smallest name.
    const char *last_name = "000";
    for (;;) {
        int decode = 0, encode = 0;
        const char *name = nullptr, *long_name = nullptr;
        // Muxers are scanned first. A muxer that becomes the candidate sets encode, and a smaller
        // demuxer found later resets encode to 0, because the two flags belong to whichever name
        // finally wins the pass.
        if (which != SHOW_DEMUXERS) {
            void *it = nullptr;
            const AVOutputFormat *ofmt;
            while ((ofmt = av_muxer_iterate(&it))) {
                if (device_only && !is_device(ofmt->priv_class))
                    continue;
                if ((!name || strcmp(ofmt->name, name) < 0) && strcmp(ofmt->name, last_name) > 0) {
                    name = ofmt->name;
                    long_name = ofmt->long_name;
                    encode = 1;
                }
            }
        }
        if (which != SHOW_MUXERS) {
            void *it = nullptr;
            const AVInputFormat *ifmt;
            while ((ifmt = av_demuxer_iterate(&it))) {
                if (device_only && !is_device(ifmt->priv_class))
                    continue;
                if ((!name || strcmp(ifmt->name, name) < 0) && strcmp(ifmt->name, last_name) > 0) {
                    name = ifmt->name;
                    long_name = ifmt->long_name;
                    encode = 0;
                }
                // Runs after the candidate may have changed on this same demuxer, so a demuxer
                // that shares the chosen name marks the row as demuxable. A name present on both
                // sides prints as "DE".
                if (name && !strcmp(ifmt->name, name))
                    decode = 1;
            }
        }
        // When no name remains above last_name, every format has been printed and the scan ends.
        if (!name)
            break;
        last_name = name;
        P(" %s%s %-15s %s\n", decode ? "D" : " ", encode ? "E" : " ", name, long_name ? long_name : " ");
    }
}

// Collects every codec descriptor the library knows and sorts it by media type, then by name. Both
// codec listings walk this order, so their rows come out grouped by type and alphabetical within
// each group.
std::vector<const AVCodecDescriptor *> sorted_descriptors()
{
    std::vector<const AVCodecDescriptor *> v;
    const AVCodecDescriptor *d = nullptr;
    while ((d = avcodec_descriptor_next(d)))
        v.push_back(d);
    std::sort(v.begin(), v.end(), [](const AVCodecDescriptor *a, const AVCodecDescriptor *b) {
        if (a->type != b->type)
            return a->type < b->type;
        return strcmp(a->name, b->name) < 0;
    });
    return v;
}

// Returns every registered encoder, or every decoder, whose codec id matches, in the library's
// iteration order. The vector is empty when no coder is built for that id.
std::vector<const AVCodec *> coders_of(AVCodecID id, bool encoder)
{
    std::vector<const AVCodec *> v;
    void *it = nullptr;
    const AVCodec *c;
    while ((c = av_codec_iterate(&it))) {
        if (c->id == id && (encoder ? av_codec_is_encoder(c) : av_codec_is_decoder(c)))
            v.push_back(c);
    }
    return v;
}

// Adds the coder names after a codec row only when at least one of them differs from the codec's
// own name. Example: codec "foo" with decoders "foo" and "foo_x" appends " (decoders: foo foo_x
// )". A codec with only a decoder named "foo", or with no coders at all, adds nothing.
void print_coders_for_id(TranscodeContext *ctx, const AVCodecDescriptor *desc, bool encoder)
{
    std::vector<const AVCodec *> coders = coders_of(desc->id, encoder);
    bool differs = false;
    for (const AVCodec *c : coders)
        differs = differs || strcmp(c->name, desc->name);
    if (!differs)
        return;
    P(" (%s: ", encoder ? "encoders" : "decoders");
    for (const AVCodec *c : coders)
        P("%s ", c->name);
    P(")");
}

void list_codecs(TranscodeContext *ctx)
{
    P("Codecs:\n D..... = Decoding supported\n .E.... = Encoding supported\n ..V... = Video codec\n"
      " ..A... = Audio codec\n ..S... = Subtitle codec\n ...I.. = Intra frame-only codec\n"
      " ....L. = Lossy compression\n .....S = Lossless compression\n -------\n");
    // Codec names containing "_deprecated" are skipped, so those descriptors never get a row.
    for (const AVCodecDescriptor *desc : sorted_descriptors()) {
        if (strstr(desc->name, "_deprecated"))
            continue;
        // The six flag columns follow the legend printed above. D and E only tell whether some
        // decoder or encoder exists for the id, not which ones.
        P(" %c%c%c%c%c%c", avcodec_find_decoder(desc->id) ? 'D' : '.', avcodec_find_encoder(desc->id) ? 'E' : '.',
          media_type_letter(desc->type), (desc->props & AV_CODEC_PROP_INTRA_ONLY) ? 'I' : '.',
          (desc->props & AV_CODEC_PROP_LOSSY) ? 'L' : '.', (desc->props & AV_CODEC_PROP_LOSSLESS) ? 'S' : '.');
        P(" %-20s %s", desc->name, desc->long_name ? desc->long_name : "");
        // Decoders are listed before encoders. Both go on the same line, before the newline below.
        print_coders_for_id(ctx, desc, false);
        print_coders_for_id(ctx, desc, true);
        P("\n");
    }
}

// Prints one row per encoder or decoder, walking the sorted descriptors so the coders appear
// grouped by media type and then by codec name.
void list_coders(TranscodeContext *ctx, bool encoder)
{
    P("%s:\n V..... = Video\n A..... = Audio\n S..... = Subtitle\n .F.... = Frame-level multithreading\n"
      " ..S... = Slice-level multithreading\n ...X.. = Codec is experimental\n ....B. = Supports draw_horiz_band\n"
      " .....D = Supports direct rendering method 1\n ------\n",
      encoder ? "Encoders" : "Decoders");
    for (const AVCodecDescriptor *desc : sorted_descriptors()) {
        for (const AVCodec *c : coders_of(desc->id, encoder)) {
            // The first column is the coder's own media type. The other five show capability bits
            // in the order of the legend above.
            P(" %c%c%c%c%c%c", media_type_letter(c->type), (c->capabilities & AV_CODEC_CAP_FRAME_THREADS) ? 'F' : '.',
              (c->capabilities & AV_CODEC_CAP_SLICE_THREADS) ? 'S' : '.',
              (c->capabilities & AV_CODEC_CAP_EXPERIMENTAL) ? 'X' : '.',
              (c->capabilities & AV_CODEC_CAP_DRAW_HORIZ_BAND) ? 'B' : '.',
              (c->capabilities & AV_CODEC_CAP_DR1) ? 'D' : '.');
            P(" %-20s %s", c->name, c->long_name ? c->long_name : "");
            // The owning codec is named only when the coder's name differs from it, as in coder
            // "foo_x" for codec "foo".
            if (strcmp(c->name, desc->name))
                P(" (codec %s)", desc->name);
            P("\n");
        }
    }
}

void list_bsfs(TranscodeContext *ctx)
{
    P("Bitstream filters:\n");
    void *it = nullptr;
    const AVBitStreamFilter *bsf;
    // Bitstream filters are printed in the library's iteration order, one name per line, without
    // sorting.
    while ((bsf = av_bsf_iterate(&it)))
        P("%s\n", bsf->name);
    P("\n");
}

void list_protocols(TranscodeContext *ctx)
{
    void *opaque = nullptr;
    const char *name;
    P("Supported file protocols:\nInput:\n");
    // The last argument selects the direction, 0 for input and 1 for output. The opaque cursor
    // must go back to null between the two walks, or the second walk would continue from where the
    // first one ended.
    while ((name = avio_enum_protocols(&opaque, 0)))
        P("  %s\n", name);
    P("Output:\n");
    opaque = nullptr;
    while ((name = avio_enum_protocols(&opaque, 1)))
        P("  %s\n", name);
}

// For each filter, builds a short text of its pad types, with inputs, then "->", then outputs. One
// video input and one video output give "V->V". A side with no pads shows 'N' when its dynamic
// flag is set and '|' otherwise, so a plain source with a video output reads "|->V".
void list_filters(TranscodeContext *ctx)
{
    P("Filters:\n  T.. = Timeline support\n  .S. = Slice threading\n  ..C = Command support\n"
      "  A = Audio input/output\n  V = Video input/output\n  N = Dynamic number and/or type of input/output\n"
      "  | = Source or sink filter\n");
    void *it = nullptr;
    const AVFilter *f;
    while ((f = av_filter_iterate(&it))) {
        char descr[64];
        char *d = descr;
        // i selects the side: 0 means inputs and 1 means outputs. The same index picks the pad
        // array, the pad count and the dynamic flag.
        for (int i = 0; i < 2; i++) {
            if (i) {
                *d++ = '-';
                *d++ = '>';
            }
            const AVFilterPad *pads = i ? f->outputs : f->inputs;
            unsigned count = avfilter_filter_pad_count(f, i);
            for (unsigned j = 0; j < count; j++) {
                // Stops adding pad letters once 60 bytes are used. That leaves room for the "->",
                // the possible 'N' or '|' of an empty side, and the terminating zero, so a filter
                // with many pads is cut short instead of running past the 64-byte buffer.
                if (d - descr >= (ptrdiff_t)sizeof(descr) - 4)
                    break;
                *d++ = media_type_letter(avfilter_pad_get_type(pads, (int)j));
            }
            if (!count) {
                const int dyn = i ? AVFILTER_FLAG_DYNAMIC_OUTPUTS : AVFILTER_FLAG_DYNAMIC_INPUTS;
                *d++ = (f->flags & dyn) ? 'N' : '|';
            }
        }
        *d = 0;
        // The 'C' column only tests whether the filter has a command handler.
        P(" %c%c%c %-17s %-10s %s\n", (f->flags & AVFILTER_FLAG_SUPPORT_TIMELINE) ? 'T' : '.',
          (f->flags & AVFILTER_FLAG_SLICE_THREADS) ? 'S' : '.', f->process_command ? 'C' : '.', f->name, descr,
          f->description ? f->description : "");
    }
}

void list_pix_fmts(TranscodeContext *ctx)
{
    P("Pixel formats:\n"
      "I.... = Supported Input  format for conversion\n"
      ".O... = Supported Output format for conversion\n"
      "..H.. = Hardware accelerated format\n"
      "...P. = Paletted format\n"
      "....B = Bitstream format\n"
      "FLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n"
      "-----\n");
    const AVPixFmtDescriptor *desc = nullptr;
    while ((desc = av_pix_fmt_desc_next(desc))) {
        AVPixelFormat fmt = av_pix_fmt_desc_get_id(desc);
        // The bits-per-pixel column is computed by the library from the descriptor's component
        // layout.
        P("%c%c%c%c%c %-16s       %d            %2d\n", sws_isSupportedInput(fmt) ? 'I' : '.',
          sws_isSupportedOutput(fmt) ? 'O' : '.', (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) ? 'H' : '.',
          (desc->flags & AV_PIX_FMT_FLAG_PAL) ? 'P' : '.', (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM) ? 'B' : '.',
          desc->name, desc->nb_components, av_get_bits_per_pixel(desc));
    }
}

void list_layouts(TranscodeContext *ctx)
{
    P("Individual channels:\nNAME           DESCRIPTION\n");
    char name[64], descr[128];
    // Tries channel ids 0 through 62 and skips any id the library cannot name. It also skips names
    // starting with "USR", so only channels with real names are listed.
    for (int i = 0; i < 63; i++) {
        if (av_channel_name(name, sizeof(name), (AVChannel)i) < 0 || !strncmp(name, "USR", 3))
            continue;
        av_channel_description(descr, sizeof(descr), (AVChannel)i);
        P("%-14s %s\n", name, descr);
    }
    P("\nStandard channel layouts:\nNAME           DECOMPOSITION\n");
    void *it = nullptr;
    const AVChannelLayout *layout;
    // For each standard layout, prints its name and then its channels joined by '+', as in "stereo
    // FL+FR". Each channel is looked up by index, in layout order.
    while ((layout = av_channel_layout_standard(&it))) {
        char lname[128];
        av_channel_layout_describe(layout, lname, sizeof(lname));
        P("%-14s ", lname);
        for (int c = 0; c < layout->nb_channels; c++) {
            av_channel_name(name, sizeof(name), av_channel_layout_channel_from_index(layout, c));
            // The first channel is printed without a leading '+'. Every later one gets a '+' in
            // front.
            P(c ? "+%s" : "%s", name);
        }
        P("\n");
    }
}

void list_sample_fmts(TranscodeContext *ctx)
{
    char buf[128];
    // Starts at -1 because the library writes the column header row when it is given a negative
    // format. It then prints one row for each format below AV_SAMPLE_FMT_NB.
    for (int i = -1; i < AV_SAMPLE_FMT_NB; i++)
        P("%s\n", av_get_sample_fmt_string(buf, sizeof(buf), (AVSampleFormat)i));
}

void list_colors(TranscodeContext *ctx)
{
    P("%-32s #RRGGBB\n", "name");
    const char *name;
    const uint8_t *rgb;
    // The index keeps rising until the library returns no name. The library's rgb pointer gives
    // the three components printed as hex.
    for (int i = 0; (name = av_get_known_color_name(i, &rgb)); i++)
        P("%-32s #%02x%02x%02x\n", name, rgb[0], rgb[1], rgb[2]);
}

void list_hwaccels(TranscodeContext *ctx)
{
    P("Hardware acceleration methods:\n");
    AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
    // The device type enumeration starts from NONE and returns NONE again after the last type,
    // which ends the loop.
    while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
        P("%s\n", av_hwdevice_get_type_name(type));
    P("cuvid\n");
    P("\n");
}

// Help texts.

void print_option_rows(TranscodeContext *ctx, const char *heading, uint32_t required, uint32_t rejected,
                       uint32_t alternative)
{
    // Walks kOptionTable up to its entry with a null name. A row is printed only if it has all the
    // required flag bits and none of the rejected ones. When alternative is nonzero, it must also
    // have at least one of those bits. The heading is printed only before the first row that
    // matches, but the closing blank line is printed every time.
    bool first = true;
    for (const OptionEntry *po = kOptionTable; po->name; po++) {
        if ((po->flags & required) != required || (po->flags & rejected))
            continue;
        if (alternative && !(po->flags & alternative))
            continue;
        if (first) {
            P("%s\n", heading);
            first = false;
        }
        // The name and its argument are joined into a 64-byte buffer; the strlcpy and strlcat
        // calls cut anything longer than that. Example: option "ss" with argname "pos" prints "-ss
        // pos", padded to 17 columns, and then its help text.
        char buf[64];
        av_strlcpy(buf, po->name, sizeof(buf));
        if (po->argname) {
            av_strlcat(buf, " ", sizeof(buf));
            av_strlcat(buf, po->argname, sizeof(buf));
        }
        P("-%-17s  %s\n", buf, po->help ? po->help : "");
    }
    P("\n");
}

// Prints the AVOption table of a class and then, recursively, of each child class that its
// iterator yields. Only options carrying the requested flags are shown. A class without options
// prints nothing itself, but its children are still visited.
void print_class_options(TranscodeContext *ctx, const AVClass *cls, int flags)
{
    if (cls->option) {
        // av_opt_show2 writes through the library log rather than through P. Only the blank line
        // that follows goes through the run's print path.
        av_opt_show2(&cls, nullptr, flags, 0);
        P("\n");
    }
    void *it = nullptr;
    const AVClass *child;
    // The iterator callback is checked before every call, because a class without one has no
    // children to visit.
    while (cls->child_class_iterate && (child = cls->child_class_iterate(&it)))
        print_class_options(ctx, child, flags);
}

void print_general_help(TranscodeContext *ctx, const char *mode)
{
    // An empty mode prints only the basic sections. "long" adds the advanced sections, and "full"
    // also adds every library class's AVOptions. Any other word logs an error and still prints the
    // basic help.
    int show_advanced = 0, show_avoptions = 0;
    if (*mode) {
        if (!strcmp(mode, "long")) {
            show_advanced = 1;
        } else if (!strcmp(mode, "full")) {
            show_advanced = show_avoptions = 1;
        } else {
            av_log(nullptr, AV_LOG_ERROR, "Unknown help option '%s'.\n", mode);
        }
    }
    print_usage();
    P("Getting help:\n"
      "    -h      -- print basic options\n"
      "    -h long -- print more options\n"
      "    -h full -- print all options (including all format and codec specific options, very long)\n"
      "    -h type=name -- print all options for the named decoder/encoder/demuxer/muxer/filter/bsf\n"
      "    See man %s for detailed description of the options.\n\n",
      "ffmpeg");
    // Options with any of these bits belong to a single file or stream. The global sections reject
    // them and the per-file sections require at least one of them, which keeps the two kinds of
    // sections apart.
    const uint32_t per_file = PER_STREAM | FILE_FIELD | PER_FILE;
    // Options flagged ENDS_RUN, such as help and the listings, get their own section and are
    // rejected from every other section except the video, audio and subtitle ones.
    print_option_rows(ctx, "Print help / information / capabilities:", ENDS_RUN, 0, 0);
    print_option_rows(ctx, "Global options (affect whole program instead of just one file:", 0,
                      per_file | ENDS_RUN | IS_EXPERT, 0);
    if (show_advanced)
        print_option_rows(ctx, "Advanced global options:", IS_EXPERT, per_file | ENDS_RUN, 0);
    print_option_rows(ctx, "Per-file main options:", 0, IS_EXPERT | IS_AUDIO | IS_VIDEO | IS_SUBTITLE | ENDS_RUN,
                      per_file);
    if (show_advanced)
        print_option_rows(ctx, "Advanced per-file options:", IS_EXPERT, IS_AUDIO | IS_VIDEO | IS_SUBTITLE, per_file);
    print_option_rows(ctx, "Video options:", IS_VIDEO, IS_EXPERT | IS_AUDIO, 0);
    if (show_advanced)
        print_option_rows(ctx, "Advanced Video options:", IS_EXPERT | IS_VIDEO, IS_AUDIO, 0);
    print_option_rows(ctx, "Audio options:", IS_AUDIO, IS_EXPERT | IS_VIDEO, 0);
    if (show_advanced)
        print_option_rows(ctx, "Advanced Audio options:", IS_EXPERT | IS_AUDIO, IS_VIDEO, 0);
    // The subtitle section requires only the subtitle bit and rejects nothing, so expert subtitle
    // options also appear here in basic help.
    print_option_rows(ctx, "Subtitle options:", IS_SUBTITLE, 0, 0);
    P("\n");
    // Only "full" gets here. Codec and format options are filtered on the decoding or encoding
    // bits, while the resampler, filter and bitstream filter classes use the flags they carry.
    if (show_avoptions) {
        const int coding = AV_OPT_FLAG_DECODING_PARAM | AV_OPT_FLAG_ENCODING_PARAM;
        print_class_options(ctx, avcodec_get_class(), coding);
        print_class_options(ctx, avformat_get_class(), coding);
        print_class_options(ctx, sws_get_class(), coding);
        print_class_options(ctx, swr_get_class(), AV_OPT_FLAG_AUDIO_PARAM);
        print_class_options(ctx, avfilter_get_class(),
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_FILTERING_PARAM);
        print_class_options(ctx, av_bsf_get_class(),
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_BSF_PARAM);
    }
}

// Prints one coder's details. Each section appears only when the coder provides that data, and the
// private options come last.
void print_codec_details(TranscodeContext *ctx, const AVCodec *c)
{
    const bool encoder = av_codec_is_encoder(c);
    P("%s %s [%s]:\n", encoder ? "Encoder" : "Decoder", c->name, c->long_name ? c->long_name : "");
    P("    General capabilities: ");
    // A coder's capabilities can match several entries, so every matching word is printed. The
    // "threads" entry matches any one of the three threading bits. The entries behind #ifdef are
    // present only when the library headers define those bits.
    static const struct {
        int bit;
        const char *word;
    } kWords[] = {
        {AV_CODEC_CAP_DRAW_HORIZ_BAND, "horizband "},
        {AV_CODEC_CAP_DR1, "dr1 "},
#ifdef AV_CODEC_CAP_TRUNCATED
        {AV_CODEC_CAP_TRUNCATED, "trunc "},
#endif
        {AV_CODEC_CAP_DELAY, "delay "},
        {AV_CODEC_CAP_SMALL_LAST_FRAME, "small "},
        {AV_CODEC_CAP_SUBFRAMES, "subframes "},
        {AV_CODEC_CAP_EXPERIMENTAL, "exp "},
        {AV_CODEC_CAP_CHANNEL_CONF, "chconf "},
        {AV_CODEC_CAP_PARAM_CHANGE, "paramchange "},
        {AV_CODEC_CAP_VARIABLE_FRAME_SIZE, "variable "},
        {AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS, "threads "},
        {AV_CODEC_CAP_AVOID_PROBING, "avoidprobe "},
#ifdef AV_CODEC_CAP_INTRA_ONLY
        {AV_CODEC_CAP_INTRA_ONLY, "intraonly "},
#endif
#ifdef AV_CODEC_CAP_LOSSLESS
        {(int)AV_CODEC_CAP_LOSSLESS, "lossless "},
#endif
        {AV_CODEC_CAP_HARDWARE, "hardware "},
        {AV_CODEC_CAP_HYBRID, "hybrid "},
    };
    for (const auto &w : kWords) {
        if (c->capabilities & w.bit)
            P("%s", w.word);
    }
    // "none" is printed only when the capability mask is entirely zero.
    if (!c->capabilities)
        P("none");
    P("\n");
    if (c->type == AVMEDIA_TYPE_VIDEO || c->type == AVMEDIA_TYPE_AUDIO) {
        P("    Threading capabilities: ");
        // Compares the masked threading bits as a whole value: frame and slice together, or one of
        // the three alone. Any other combination, including no bits at all, falls to "none".
        switch (c->capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS)) {
        case AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS: P("frame and slice"); break;
        case AV_CODEC_CAP_FRAME_THREADS: P("frame"); break;
        case AV_CODEC_CAP_SLICE_THREADS: P("slice"); break;
        case AV_CODEC_CAP_OTHER_THREADS: P("auto"); break;
        default: P("none"); break;
        }
        P("\n");
    }
    // Hardware configs are indexed from 0 until the library returns null. Probing index 0 first
    // skips the line entirely for coders that have none.
    if (avcodec_get_hw_config(c, 0)) {
        P("    Supported hardware devices: ");
        const AVCodecHWConfig *cfg;
        for (int i = 0; (cfg = avcodec_get_hw_config(c, i)); i++)
            P("%s ", av_hwdevice_get_type_name(cfg->device_type));
        P("\n");
    }
    // Each of these lists ends with a sentinel entry. For frame rates it is a numerator of 0, for
    // pixel and sample formats the NONE value, for sample rates 0, and for channel layouts a
    // layout with zero channels.
    if (c->supported_framerates) {
        P("    Supported framerates:");
        for (const AVRational *r = c->supported_framerates; r->num; r++)
            P(" %d/%d", r->num, r->den);
        P("\n");
    }
    if (c->pix_fmts) {
        P("    Supported pixel formats:");
        for (const AVPixelFormat *f = c->pix_fmts; *f != AV_PIX_FMT_NONE; f++)
            P(" %s", av_get_pix_fmt_name(*f));
        P("\n");
    }
    if (c->supported_samplerates) {
        P("    Supported sample rates:");
        for (const int *r = c->supported_samplerates; *r; r++)
            P(" %d", *r);
        P("\n");
    }
    if (c->sample_fmts) {
        P("    Supported sample formats:");
        for (const AVSampleFormat *f = c->sample_fmts; *f != AV_SAMPLE_FMT_NONE; f++)
            P(" %s", av_get_sample_fmt_name(*f));
        P("\n");
    }
    if (c->ch_layouts) {
        P("    Supported channel layouts:");
        char name[128];
        for (const AVChannelLayout *l = c->ch_layouts; l->nb_channels; l++) {
            av_channel_layout_describe(l, name, sizeof(name));
            P(" %s", name);
        }
        P("\n");
    }
    if (c->priv_class)
        print_class_options(ctx, c->priv_class,
                            AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_DECODING_PARAM);
}

// Tries the name first as a coder name. If no coder has that name, it is treated as a codec name,
// and every encoder or decoder for that codec is printed. Example: asking for the decoder "foo"
// when only "foo_x" decodes codec "foo" prints the details of "foo_x".
void show_help_codec(TranscodeContext *ctx, const char *name, bool encoder)
{
    if (!name) {
        av_log(nullptr, AV_LOG_ERROR, "No codec name specified.\n");
        return;
    }
    const AVCodec *c = encoder ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
    if (c) {
        print_codec_details(ctx, c);
        return;
    }
    const AVCodecDescriptor *desc = avcodec_descriptor_get_by_name(name);
    if (!desc) {
        av_log(nullptr, AV_LOG_ERROR, "Codec '%s' is not recognized by FFmpeg.\n", name);
        return;
    }
    std::vector<const AVCodec *> coders = coders_of(desc->id, encoder);
    for (const AVCodec *coder : coders)
        print_codec_details(ctx, coder);
    // The codec is known but no coder of the requested kind exists. This is reported through the
    // log, not through P.
    if (coders.empty())
        av_log(nullptr, AV_LOG_ERROR,
               "Codec '%s' is known to FFmpeg, but no %s for it are available. FFmpeg might need to be "
               "recompiled with additional external libraries.\n",
               name, encoder ? "encoders" : "decoders");
}

void show_help_demuxer(TranscodeContext *ctx, const char *name)
{
    // A null name and an unknown one both lead to the same "Unknown format" message, with an empty
    // name for null.
    const AVInputFormat *fmt = name ? av_find_input_format(name) : nullptr;
    if (!fmt) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown format '%s'.\n", name ? name : "");
        return;
    }
    P("Demuxer %s [%s]:\n", fmt->name, fmt->long_name ? fmt->long_name : "");
    if (fmt->extensions)
        P("    Common extensions: %s.\n", fmt->extensions);
    if (fmt->priv_class)
        print_class_options(ctx, fmt->priv_class, AV_OPT_FLAG_DECODING_PARAM);
}

void show_help_muxer(TranscodeContext *ctx, const char *name)
{
    // The muxer is looked up by its short name only, with no file name or MIME type given.
    const AVOutputFormat *fmt = name ? av_guess_format(name, nullptr, nullptr) : nullptr;
    if (!fmt) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown format '%s'.\n", name ? name : "");
        return;
    }
    P("Muxer %s [%s]:\n", fmt->name, fmt->long_name ? fmt->long_name : "");
    if (fmt->extensions)
        P("    Common extensions: %s.\n", fmt->extensions);
    if (fmt->mime_type)
        P("    Mime type: %s.\n", fmt->mime_type);
    // The default codec ids come from the muxer itself. Ids equal to NONE, or without a
    // descriptor, are left out, so only defaults that have a name get printed.
    const struct {
        AVCodecID id;
        const char *what;
    } defaults[] = {{fmt->video_codec, "video"}, {fmt->audio_codec, "audio"}, {fmt->subtitle_codec, "subtitle"}};
    for (const auto &d : defaults) {
        const AVCodecDescriptor *desc;
        if (d.id != AV_CODEC_ID_NONE && (desc = avcodec_descriptor_get(d.id)))
            P("    Default %s codec: %s.\n", d.what, desc->name);
    }
    if (fmt->priv_class)
        print_class_options(ctx, fmt->priv_class, AV_OPT_FLAG_ENCODING_PARAM);
}

void show_help_filter(TranscodeContext *ctx, const char *name)
{
    if (!name) {
        av_log(nullptr, AV_LOG_ERROR, "No filter name specified.\n");
        return;
    }
    const AVFilter *f = avfilter_get_by_name(name);
    if (!f) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown filter '%s'.\n", name);
        return;
    }
    P("Filter %s\n", f->name);
    if (f->description)
        P("  %s\n", f->description);
    if (f->flags & AVFILTER_FLAG_SLICE_THREADS)
        P("    slice threading supported\n");
    // As in the filter listing, i set to 0 is the inputs and 1 is the outputs. A dynamic flag
    // takes priority over the "none" text, so a dynamic side with no fixed pads is shown as
    // dynamic.
    for (int i = 0; i < 2; i++) {
        P(i ? "    Outputs:\n" : "    Inputs:\n");
        const AVFilterPad *pads = i ? f->outputs : f->inputs;
        unsigned count = avfilter_filter_pad_count(f, i);
        for (unsigned j = 0; j < count; j++)
            P("       #%d: %s (%s)\n", (int)j, avfilter_pad_get_name(pads, (int)j),
              av_get_media_type_string(avfilter_pad_get_type(pads, (int)j)));
        const int dyn = i ? AVFILTER_FLAG_DYNAMIC_OUTPUTS : AVFILTER_FLAG_DYNAMIC_INPUTS;
        if (f->flags & dyn)
            P("        dynamic (depending on the options)\n");
        else if (!count)
            P(i ? "        none (sink filter)\n" : "        none (source filter)\n");
    }
    if (f->priv_class)
        print_class_options(ctx, f->priv_class,
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_FILTERING_PARAM | AV_OPT_FLAG_AUDIO_PARAM);
    if (f->flags & AVFILTER_FLAG_SUPPORT_TIMELINE)
        P("This filter has support for timeline through the 'enable' option.\n");
}

void show_help_bsf(TranscodeContext *ctx, const char *name)
{
    if (!name) {
        av_log(nullptr, AV_LOG_ERROR, "No bitstream filter name specified.\n");
        return;
    }
    const AVBitStreamFilter *bsf = av_bsf_get_by_name(name);
    if (!bsf) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown bit stream filter '%s'.\n", name);
        return;
    }
    P("Bit stream filter %s\n", bsf->name);
    // The supported codec ids end at AV_CODEC_ID_NONE. An id without a descriptor prints '?'.
    if (bsf->codec_ids) {
        P("    Supported codecs:");
        for (const AVCodecID *id = bsf->codec_ids; *id != AV_CODEC_ID_NONE; id++) {
            const AVCodecDescriptor *desc = avcodec_descriptor_get(*id);
            P(" %s", desc ? desc->name : "?");
        }
        P("\n");
    }
    if (bsf->priv_class)
        print_class_options(ctx, bsf->priv_class, AV_OPT_FLAG_BSF_PARAM);
}

// Device sources and sinks; the run's log level is "error" meanwhile.
int list_devices(TranscodeContext *ctx, const char *arg, bool sources)
{
    // The argument has the form device,options. It is split at the first comma, and the rest is
    // parsed with '=' between key and value and ':' between pairs. Example: "dev,k1=v1:k2=v2"
    // gives dev "dev" and two options. With no device name, every device of the requested
    // direction is queried.
    std::string dev;
    AVDictionary *opts = nullptr;
    if (arg && *arg) {
        dev = arg;
        size_t comma = dev.find(',');
        if (comma != std::string::npos) {
            std::string rest = dev.substr(comma + 1);
            dev.resize(comma);
            if (!rest.empty()) {
                int ret = av_dict_parse_string(&opts, rest.c_str(), "=", ":", 0);
                if (ret < 0) {
                    av_dict_free(&opts);
                    // A parse failure returns the library's negative error before the log level is
                    // changed, so nothing needs restoring.
                    return ret;
                }
            }
        }
    } else {
        P("\nDevice name is not provided.\nYou can pass devicename[,opt1=val1[,opt2=val2...]] as an argument.\n\n");
    }
    RunState *rs = ctx->state;
    const int saved_level = rs->log_level;
    // Lowers the run's log level to errors while the devices are probed. The saved level is
    // restored once both walks are done.
    rs->log_level = AV_LOG_ERROR;
    // Queries one device. It returns early when the class is missing or is not a device of the
    // requested direction, or when a device name was given and does not match. list_fn and fmt
    // stay untyped so that the same body serves both input and output formats.
    auto show = [&](const AVClass *cls, const char *name, auto list_fn, const void *fmt) {
        if (!cls || !(sources ? AV_IS_INPUT_DEVICE(cls->category) : AV_IS_OUTPUT_DEVICE(cls->category)))
            return;
        if (!dev.empty() && !av_match_name(dev.c_str(), name))
            return;
        P(sources ? "Auto-detected sources for %s:\n" : "Auto-detected sinks for %s:\n", name);
        AVDeviceInfoList *list = nullptr;
        AVDictionary *o = nullptr;
        // Each query gets its own copy of the parsed options, which is freed right after the call.
        // The shared opts stay unchanged for the next device.
        av_dict_copy(&o, opts, 0);
        int ret = list_fn(fmt, nullptr, o, &list);
        av_dict_free(&o);
        // ENOSYS means the device cannot list itself. Any other negative result is a failure to
        // list. A non-negative result prints each device, with '*' marking the default index.
        if (ret == AVERROR(ENOSYS)) {
            P(sources ? "Cannot list sources. Not implemented.\n" : "Cannot list sinks. Not implemented.\n");
        } else if (ret < 0) {
            P(sources ? "Cannot list sources.\n" : "Cannot list sinks.\n");
        } else {
            for (int i = 0; i < list->nb_devices; i++)
                P("%s %s [%s]\n", list->default_device == i ? "*" : " ", list->devices[i]->device_name,
                  list->devices[i]->device_description);
        }
        // The list is freed on every path, including the failure paths.
        avdevice_free_list_devices(&list);
    };
    auto in_list = [](const void *f, const char *n, AVDictionary *o, AVDeviceInfoList **l) {
        return avdevice_list_input_sources((const AVInputFormat *)f, n, o, l);
    };
    auto out_list = [](const void *f, const char *n, AVDictionary *o, AVDeviceInfoList **l) {
        return avdevice_list_output_sinks((const AVOutputFormat *)f, n, o, l);
    };
    if (sources) {
        const AVInputFormat *f = nullptr;
        // Audio devices are walked before video devices. Each walk restarts from null, and the
        // "lavfi" input format is skipped on the source side.
        while ((f = av_input_audio_device_next(f)))
            if (strcmp(f->name, "lavfi"))
                show(f->priv_class, f->name, in_list, f);
        f = nullptr;
        while ((f = av_input_video_device_next(f)))
            if (strcmp(f->name, "lavfi"))
                show(f->priv_class, f->name, in_list, f);
    } else {
        const AVOutputFormat *f = nullptr;
        while ((f = av_output_audio_device_next(f)))
            show(f->priv_class, f->name, out_list, f);
        f = nullptr;
        while ((f = av_output_video_device_next(f)))
            show(f->priv_class, f->name, out_list, f);
    }
    // Restores the run's log level and frees the parsed options. Devices that failed to list still
    // return 0.
    rs->log_level = saved_level;
    av_dict_free(&opts);
    return 0;
}

#undef P

} // namespace

void print_usage()
{
    // The usage text goes to the library log at info level, not through the run's print path.
    av_log(nullptr, AV_LOG_INFO, "Hyper fast Audio and Video encoder\n");
    av_log(nullptr, AV_LOG_INFO,
           "usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n", "ffmpeg");
    av_log(nullptr, AV_LOG_INFO, "\n");
}

int opt_show_license(TranscodeContext *ctx, FileOptions *, const char *, const char *)
{
    // The library's license string is searched for the word "nonfree". When it is found, the
    // license name is not printed and the run reports that the build cannot be redistributed.
    const char *license = avcodec_license();
    if (strstr(license, "nonfree"))
        run_print(ctx, "This version of %s has nonfree parts compiled in.\nTherefore it is not legally "
                       "redistributable.\n", "ffmpeg");
    else
        run_print(ctx, "This version of %s is built on libraries licensed under the %s.\n", "ffmpeg", license);
    return 0;
}

// The argument has the form topic=name. The text before '=' picks the help kind and the text after
// it names the item. Without '=', the whole argument is the topic. Example: "decoder=foo" shows
// decoder foo, "decoder" alone gets a null name and logs "No codec name specified", and "long" or
// "full" go to general help as its mode.
int opt_show_help(TranscodeContext *ctx, FileOptions *, const char *, const char *arg)
{
    ctx->state->plain_print = true;
    std::string topic = arg ? arg : "";
    const char *par = nullptr;
    size_t eq = topic.find('=');
    // par points into topic, which is cut at the '=' by the next two lines. value copies the name
    // first and name points into value, so name stays valid after topic is changed.
    if (eq != std::string::npos) {
        par = topic.c_str() + eq + 1;
        topic[eq] = '\0';
        topic.resize(eq);
    }
    std::string value = par ? par : "";
    const char *name = par ? value.c_str() : nullptr;
    if (topic.empty())
        print_general_help(ctx, "");
    else if (topic == "decoder")
        show_help_codec(ctx, name, false);
    else if (topic == "encoder")
        show_help_codec(ctx, name, true);
    else if (topic == "demuxer")
        show_help_demuxer(ctx, name);
    else if (topic == "muxer")
        show_help_muxer(ctx, name);
    else if (topic == "filter")
        show_help_filter(ctx, name);
    else if (topic == "bsf")
        show_help_bsf(ctx, name);
    else
        print_general_help(ctx, topic.c_str());
    return 0;
}

int opt_show_version(TranscodeContext *ctx, FileOptions *, const char *, const char *)
{
    ctx->state->plain_print = true;
    print_program_info(SHOW_COPYRIGHT, AV_LOG_INFO);
    print_library_versions(ctx, SHOW_VERSION, AV_LOG_INFO);
    return 0;
}

int opt_show_buildconf(TranscodeContext *ctx, FileOptions *, const char *, const char *)
{
    ctx->state->plain_print = true;
    print_build_configuration(AV_LOG_INFO);
    return 0;
}

// The key of the option that was used selects the listing. A key that matches none of these prints
// nothing and still returns 0.
int opt_show_listing(TranscodeContext *ctx, FileOptions *, const char *key, const char *)
{
    const std::string k = key;
    if (k == "formats")
        list_formats(ctx, false, SHOW_DEFAULT);
    else if (k == "muxers")
        list_formats(ctx, false, SHOW_MUXERS);
    else if (k == "demuxers")
        list_formats(ctx, false, SHOW_DEMUXERS);
    else if (k == "devices")
        list_formats(ctx, true, SHOW_DEFAULT);
    else if (k == "codecs")
        list_codecs(ctx);
    else if (k == "decoders")
        list_coders(ctx, false);
    else if (k == "encoders")
        list_coders(ctx, true);
    else if (k == "bsfs")
        list_bsfs(ctx);
    else if (k == "protocols")
        list_protocols(ctx);
    else if (k == "filters")
        list_filters(ctx);
    else if (k == "pix_fmts")
        list_pix_fmts(ctx);
    else if (k == "layouts")
        list_layouts(ctx);
    else if (k == "sample_fmts")
        list_sample_fmts(ctx);
    else if (k == "colors")
        list_colors(ctx);
    else if (k == "hwaccels")
        list_hwaccels(ctx);
    return 0;
}

int opt_show_devices(TranscodeContext *ctx, FileOptions *, const char *key, const char *arg)
{
    // The key "sources" lists input devices. Any other key lists output sinks, and list_devices'
    // result, including a parse error, is returned.
    return list_devices(ctx, arg, !strcmp(key, "sources"));
}

} // namespace lumaret_transcode
