// Option presets (".ffpreset", rows apre/vpre/spre/fpre) and encoder presets
// (".avpreset", row pre).
#include "modules/libtranscode/internal/info.h"
#include "modules/libtranscode/internal/streams.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/dict.h>
}

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumaret_transcode {

namespace {

// Preset files are small; anything larger is refused rather than read.
constexpr long kMaxPresetLines = 10000;
// This is also the fgets buffer size in opt_option_preset, so a longer line arrives there as
// several pieces. read_preset_line instead drops the characters past this length.
constexpr size_t kMaxPresetLine = 1000;
// Any candidate path of this length or more is skipped, not opened.
constexpr size_t kMaxPresetName = 1000;

// The folder of the running program, from the kernel's link to it.
std::string program_folder()
{
    char buf[PATH_MAX];
    // readlink does not add a terminating NUL, so the string is built from the returned length n.
    // The result is empty when the link cannot be read or holds no slash.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return std::string();
    std::string path(buf, (size_t)n);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Option preset places: FFMPEG_DATADIR, $HOME/.ffmpeg, the program's folder
// + "/ffpresets", then the system's FFmpeg data folder.
std::vector<std::string> option_preset_places()
{
    std::vector<std::string> places;
    // An unset variable simply leaves its place out of the list.
    if (const char *d = getenv("FFMPEG_DATADIR"))
        places.push_back(d);
    if (const char *h = getenv("HOME"))
        places.push_back(std::string(h) + "/.ffmpeg");
    std::string exe = program_folder();
    if (!exe.empty())
        places.push_back(exe + "/ffpresets");
    places.push_back("/usr/share/ffmpeg");
    return places;
}

using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

// A too-long name yields an empty FilePtr. unique_ptr never calls fclose on a null pointer, so the
// empty result is harmless to destroy.
FilePtr open_if_short(const std::string &name)
{
    if (name.size() >= kMaxPresetName)
        return FilePtr(nullptr, fclose);
    return FilePtr(fopen(name.c_str(), "r"), fclose);
}

// With is_path, preset is the file name itself. Otherwise each place is tried with
// "<preset>.ffpreset" and then "<codec>-<preset>.ffpreset". For example, "fast" with libx264 in
// /usr/share/ffmpeg tries /usr/share/ffmpeg/fast.ffpreset and then
// /usr/share/ffmpeg/libx264-fast.ffpreset. filename keeps the last name tried, which the caller
// uses in its messages.
FilePtr find_option_preset(std::string &filename, const char *preset, bool is_path, const char *codec_name)
{
    if (is_path) {
        filename = preset;
        return open_if_short(filename);
    }
    for (const std::string &place : option_preset_places()) {
        filename = place + "/" + preset + ".ffpreset";
        FilePtr f = open_if_short(filename);
        if (f)
            return f;
        if (codec_name) {
            filename = place + "/" + codec_name + "-" + preset + ".ffpreset";
            f = open_if_short(filename);
            if (f)
                return f;
        }
    }
    return FilePtr(nullptr, fclose);
}

// Routes one preset option into the group's dictionaries, replacing keys
// already there; false when no library takes it.
bool route_preset_option(TranscodeContext *ctx, FileOptions *o, const char *key, const char *value)
{
    // The global dictionaries are swapped out for empty ones, so that whatever
    // route_library_option adds can be told apart from earlier global options. The originals are
    // restored afterwards.
    AVDictionary *saved[4] = {ctx->codec_opts, ctx->format_opts, ctx->sws_dict, ctx->swr_opts};
    ctx->codec_opts = ctx->format_opts = ctx->sws_dict = ctx->swr_opts = nullptr;
    const int ret = route_library_option(ctx, key, value);
    AVDictionary *got[4] = {ctx->codec_opts, ctx->format_opts, ctx->sws_dict, ctx->swr_opts};
    AVDictionary **dst[4] = {&o->g->codec_opts, &o->g->format_opts, &o->g->sws_dict, &o->g->swr_opts};
    for (int i = 0; i < 4; i++) {
        // Copy flags of 0 let preset values overwrite the group's. The captured entries are freed
        // whether or not the routing succeeded.
        if (ret >= 0)
            av_dict_copy(dst[i], got[i], 0);
        av_dict_free(&got[i]);
    }
    ctx->codec_opts = saved[0];
    ctx->format_opts = saved[1];
    ctx->sws_dict = saved[2];
    ctx->swr_opts = saved[3];
    return ret >= 0;
}

// The encoder preset "preset" of the encoder: AVCONV_DATADIR, $HOME/.avconv,
// then the system's FFmpeg data folder; "<encoder>-<preset>.avpreset" before
// "<preset>.avpreset" in each.
int find_encoder_preset(const char *preset, const char *encoder, AVIOContext **io)
{
    std::vector<std::string> places;
    if (const char *d = getenv("AVCONV_DATADIR"))
        places.push_back(d);
    if (const char *h = getenv("HOME"))
        places.push_back(std::string(h) + "/.avconv");
    places.push_back("/usr/share/ffmpeg");
    // ret keeps the last open error. If every candidate name is too long, the result stays ENOENT.
    int ret = AVERROR(ENOENT);
    for (const std::string &place : places) {
        // named == 1 builds the encoder-prefixed name and named == 0 the plain one.
        for (int named = 1; named >= 0; named--) {
            std::string name = place + "/" + (named ? std::string(encoder) + "-" : std::string()) + preset + ".avpreset";
            if (name.size() >= kMaxPresetName)
                continue;
            ret = avio_open2(io, name.c_str(), AVIO_FLAG_READ, nullptr, nullptr);
            if (ret >= 0)
                return ret;
        }
    }
    return ret;
}

// One line of an encoder preset: up to a newline, a NUL byte or the end.
bool read_preset_line(AVIOContext *io, std::string &line)
{
    // Once the end is reached, no further empty line is produced. A final line without a newline
    // is still returned first.
    if (avio_feof(io))
        return false;
    line.clear();
    int c;
    while ((c = avio_r8(io)) && c != '\n') { // avio_r8 gives 0 at the end
        if (line.size() < kMaxPresetLine)
            line += (char)c;
    }
    return true;
}

} // namespace

// key[0] is the first letter of the option name: 'a', 'v' or 's' selects the stream kind whose
// codec name helps locate the file, and 'f' means arg is a path.
int opt_option_preset(TranscodeContext *ctx, FileOptions *o, const char *key, const char *arg)
{
    // The codec chosen for this kind of stream in the same output group.
    const char *codec_name = nullptr;
    const char spec[2] = {key[0], '\0'};
    // If several codec entries match the kind, the last one wins.
    for (const ScopedValue &v : o->codec_names)
        if (v.specifier == spec)
            codec_name = v.str.c_str();
    std::string filename;
    FilePtr f = find_option_preset(filename, arg, key[0] == 'f', codec_name);
    if (!f) {
        if (!strncmp(arg, "libx264-lossless", strlen("libx264-lossless")))
            fatal(ctx, "Please use -preset <speed> -qp 0\n");
        fatal(ctx, "File for preset '%s' not found\n", arg);
    }
    char line[kMaxPresetLine];
    long lines = 0;
    while (fgets(line, sizeof(line), f.get())) {
        // The count includes comment and blank lines.
        if (++lines > kMaxPresetLines)
            fatal(ctx, "%s: preset file too long\n", filename.c_str());
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r' || line[0] == '\0')
            continue;
        // Strips the trailing CR and LF so that they do not end up in the value.
        line[strcspn(line, "\r\n")] = '\0';
        const char *eq = strchr(line, '=');
        // A key and a non-empty value are both required. For example, "=x", "b=" and "bx" are all
        // rejected.
        if (!eq || eq == line || !eq[1])
            fatal(ctx, "%s: Invalid syntax: '%s'\n", filename.c_str(), line);
        const std::string k(line, eq - line), value(eq + 1);
        av_log(nullptr, AV_LOG_DEBUG, "ffpreset[%s]: set '%s' = '%s'\n", filename.c_str(), k.c_str(), value.c_str());
        static const char *const kCodecKeys[][2] = {
            {"acodec", "codec:a"}, {"vcodec", "codec:v"}, {"scodec", "codec:s"}, {"dcodec", "codec:d"}};
        const char *redispatch = nullptr;
        // The shorthand codec keys are turned into their codec:<kind> form and applied through the
        // option table rather than routed to a library.
        for (const auto &ck : kCodecKeys)
            if (k == ck[0])
                redispatch = ck[1];
        if (redispatch) {
            int ret = apply_option(ctx, o, redispatch, value.c_str());
            if (ret < 0)
                fatal_quiet(ctx);
        } else if (!route_preset_option(ctx, o, k.c_str(), value.c_str())) {
            fatal(ctx, "%s: Invalid option or argument: '%s', parsed as '%s' = '%s'\n", filename.c_str(), line,
                  k.c_str(), value.c_str());
        }
    }
    return 0;
}

// Adds the preset's key=value lines to the stream's encoder options. The file is looked up under
// the encoder's name.
void apply_encoder_preset(TranscodeContext *ctx, OutputStream *ost, const char *preset)
{
    AVIOContext *io = nullptr;
    if (find_encoder_preset(preset, ost->enc->name, &io) < 0)
        fatal(ctx, "Preset %s specified for stream %d:%d, but could not be opened.\n", preset, ost->file_index,
              ost->index);
    std::string line;
    long lines = 0;
    const char *error = nullptr;
    // The error is only recorded inside the loop. The file is closed before fatal is called.
    while (!error && read_preset_line(io, line)) {
        if (++lines > kMaxPresetLines) {
            error = "Preset file too long.\n";
            break;
        }
        // Empty lines also cover the extra call that reads a trailing newline at the end of the
        // file.
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "Invalid line found in the preset file.\n";
            break;
        }
        // Options given on the command line win.
        av_dict_set(&ost->encoder_opts, line.substr(0, eq).c_str(), line.c_str() + eq + 1, AV_DICT_DONT_OVERWRITE);
    }
    avio_closep(&io);
    if (error)
        fatal(ctx, "%s", error);
}

} // namespace lumaret_transcode
