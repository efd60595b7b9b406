// The run's report file ("-report", FFREPORT) and the banner, version and
// build-configuration texts.
#include "modules/libtranscode/internal/info.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <unistd.h>

namespace lumaret_transcode {

namespace {

// Report names held by runs in progress: a second run that would open the
// same name (FFREPORT's "%p-%t.log" has a resolution of one second) gets
// "-2", "-3", ... before ".log" instead of overwriting the first one's report.
std::mutex g_report_names_lock;
std::set<std::string> g_report_names;

// Puts "-n" just before a trailing ".log", or at the end when the name has no such ending:
// ("a.log", 3) gives "a-3.log", ("a.txt", 3) gives "a.txt-3". The size test needs a name longer
// than the extension, so a name that is exactly ".log" becomes ".log-3". sizeof counts the
// terminating NUL, hence the minus one, which makes ext 4.
std::string numbered_name(const std::string &name, int n)
{
    const std::string suffix = "-" + std::to_string(n);
    static const char kExt[] = ".log";
    const size_t ext = sizeof(kExt) - 1;
    if (name.size() > ext && name.compare(name.size() - ext, ext, kExt) == 0)
        return name.substr(0, name.size() - ext) + suffix + kExt;
    return name + suffix;
}

// Returns the first name not yet held among name, name-2, name-3, and so on, and records it as
// held. The search always starts again from the bare name: with "x.log" and "x-2.log" held it
// returns "x-3.log". The lock makes the lookup and the insert one step, so two runs starting at
// once cannot both come away with the same name.
std::string reserve_report_name(const std::string &name)
{
    std::lock_guard<std::mutex> g(g_report_names_lock);
    std::string candidate = name;
    // Counting starts at 2 because the bare name is the first one.
    for (int n = 2; g_report_names.count(candidate); n++)
        candidate = numbered_name(name, n);
    g_report_names.insert(candidate);
    return candidate;
}

// Makes a reserved name available to later runs; erasing a name that is not in the set does
// nothing.
void release_report_name(const std::string &name)
{
    std::lock_guard<std::mutex> g(g_report_names_lock);
    g_report_names.erase(name);
}

// Expands the report file template: %p gives "ffmpeg", %t the local start time as year, month and
// day, then "-", then hour, minute and second, each part zero-padded, and %% gives one percent
// sign. Any other character after % is dropped together with the %, and a lone % at the end is
// dropped, so "a%qb" gives "ab".
std::string expand_report_name(const std::string &tmpl, const struct tm &tm)
{
    std::string out;
    for (size_t i = 0; i < tmpl.size(); i++) {
        char c = tmpl[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= tmpl.size())
            break;
        switch (tmpl[i]) {
        case 'p': out += "ffmpeg"; break;
        case 't': {
            char buf[32];
            // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
            snprintf(buf, sizeof(buf), "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
            out += buf;
            break;
        }
        case '%': out += '%'; break;
        default: break;
        }
    }
    return out;
}

// One argument of the command line as the report shows it: unchanged when
// it holds only "safe" characters, else quoted with escapes.
void write_report_argument(FILE *f, const char *a)
{
    const unsigned char *p = (const unsigned char *)a;
    bool plain = true;
    for (; *p; p++) {
        unsigned c = *p;
        // The plain set is '+' through ':' (which covers , - . / and the digits), '@' and the
        // capital letters, '_' and the lower-case letters. Any other byte, space included, sends
        // the whole argument to the quoted form. An empty argument passes the loop untouched and
        // is printed as nothing.
        if (!((c >= '+' && c <= ':') || (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z'))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        fputs(a, f);
        return;
    }
    fputc('"', f);
    for (p = (const unsigned char *)a; *p; p++) {
        unsigned c = *p;
        // Backslash, double quote, $ and ` get a backslash in front; bytes below space or above
        // '~' become \xNN, so a tab prints as \x09 and each byte of a multi-byte character gets
        // its own escape.
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            fprintf(f, "\\%c", c);
        else if (c < ' ' || c > '~')
            fprintf(f, "\\x%02x", c);
        else
            fputc(c, f);
    }
    fputc('"', f);
}

} // namespace

// Opens the report at most once per context: while one is open, the call returns 0 at once.
// settings holds "key=value" pairs separated by ':'; "file" sets the name template, "level" the
// report's log level, and other keys are logged and skipped. Returns 0, or a negative AVERROR code
// when the file cannot be created.
int open_report_file(TranscodeContext *ctx, const char *settings)
{
    if (ctx->report_file)
        return 0;
    time_t now = time(nullptr);
    struct tm tm;
    // localtime_r fills a local struct rather than a shared static one; the same moment stamps
    // both the file name and the "started on" line.
    localtime_r(&now, &tm);
    std::string tmpl;
    if (settings) {
        const char *env = settings;
        int count = 0;
        while (*env) {
            char *key = nullptr, *val = nullptr;
            // The parser advances env past the pair it read; the following step skips one
            // separator so the next pair starts cleanly.
            int ret = av_opt_get_key_value(&env, "=", ":", 0, &key, &val);
            if (ret < 0) {
                // A pair that cannot be parsed ends the loop and keeps what was read so far; the
                // error is logged only when at least one pair was accepted before it.
                if (count)
                    av_log(nullptr, AV_LOG_ERROR, "Failed to parse FFREPORT environment variable: %s\n",
                           error_text(ret).c_str());
                break;
            }
            if (*env)
                env++;
            count++;
            if (!strcmp(key, "file")) {
                tmpl = val;
            } else if (!strcmp(key, "level")) {
                char *tail;
                long level = strtol(val, &tail, 10);
                // Trailing text such as "32x" makes the level invalid. The strings are freed here
                // because the continue below skips the frees at the end of the loop.
                const bool bad = *tail != '\0';
                av_free(key);
                av_free(val);
                if (bad)
                    fatal(ctx, "Invalid report file level\n");
                ctx->report_file_level = (int32_t)level;
                continue;
            } else {
                av_log(nullptr, AV_LOG_ERROR, "Unknown key '%s' in FFREPORT\n", key);
            }
            av_free(key);
            av_free(val);
        }
    }
    // An absent or empty "file" key gives the default template. The expanded name is reserved
    // before anything is created, so no two runs in this process hold it at the same time.
    const std::string name = reserve_report_name(expand_report_name(tmpl.empty() ? "%p-%t.log" : tmpl, tm));
    // Written under a temporary name, renamed when the run ends.
    std::string tmp = name + ".XXXXXX";
    // mkstemp replaces the six X's in place and creates the file, so it needs the string's own
    // writable buffer.
    int fd = mkstemp(&tmp[0]);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        // errno is saved first because close and unlink may change it before it is logged.
        int err = errno;
        if (fd >= 0) {
            close(fd);
            unlink(tmp.c_str());
        }
        // Releasing the reservation on failure keeps the name from staying taken for the rest of
        // the process.
        release_report_name(name);
        av_log(nullptr, AV_LOG_ERROR, "Failed to open report \"%s\": %s\n", name.c_str(), strerror(err));
        return AVERROR(err);
    }
    {
        // The file and both names are set together under log_lock, the lock
        // write_report_command_line and close_report_file take, so those never see a file without
        // its names.
        std::lock_guard<std::mutex> g(ctx->state->log_lock);
        ctx->report_file = f;
        ctx->state->report_name = name;
        ctx->state->report_tmp_name = tmp;
        ctx->state->report_print_prefix = 1;
    }
    // The message gives the final name, not the temporary one the data goes into until
    // close_report_file renames it.
    av_log(nullptr, AV_LOG_INFO, "%s started on %04d-%02d-%02d at %02d:%02d:%02d\nReport written to \"%s\"\n",
           "ffmpeg", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, name.c_str());
    return 0;
}

// Writes "Command line:" and then each argument through write_report_argument, separated by spaces
// and ended by a newline; with argc 0 only the heading is written. Does nothing when no report is
// open, and flushes so the line reaches the file at once.
void write_report_command_line(TranscodeContext *ctx, int argc, char **argv)
{
    std::lock_guard<std::mutex> g(ctx->state->log_lock);
    FILE *f = ctx->report_file;
    if (!f)
        return;
    fputs("Command line:\n", f);
    for (int i = 0; i < argc; i++) {
        write_report_argument(f, argv[i]);
        fputc(i < argc - 1 ? ' ' : '\n', f);
    }
    fflush(f);
}

// Unlike write_report_command_line, this takes no lock and does not test report_file for null;
// both are left to the caller. The flush after each line keeps the file current.
void write_report_line(TranscodeContext *ctx, const char *line)
{
    fputs(line, ctx->report_file);
    fflush(ctx->report_file);
}

// Takes the file and both names out of the context under the lock, then closes and renames with
// the lock released. A context without state, or whose report was never opened or is already
// closed, returns with nothing done. On a close or rename error the temporary file is deleted and
// the error logged; the name is released in every case that reaches the end.
void close_report_file(TranscodeContext *ctx)
{
    if (!ctx->state)
        return;
    std::string name, tmp;
    FILE *f;
    {
        std::lock_guard<std::mutex> g(ctx->state->log_lock);
        f = ctx->report_file;
        ctx->report_file = nullptr;
        name.swap(ctx->state->report_name);
        tmp.swap(ctx->state->report_tmp_name);
    }
    if (!f)
        return;
    // fclose writes out what is still buffered, so its failure means the report may be incomplete
    // and it is not renamed into place.
    const bool written = fclose(f) == 0;
    if (!written || rename(tmp.c_str(), name.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        av_log(nullptr, AV_LOG_ERROR, "Error closing report \"%s\": %s\n", name.c_str(), strerror(err));
    }
    release_report_name(name);
}

// Banner and version texts. The build's configuration is that of the
// library the engine was linked with first (libavutil); another library that
// differs is reported.

void print_program_info(int flags, int level)
{
    const char *indent = (flags & INDENT) ? "  " : "";
    av_log(nullptr, level, "%s version %s", "ffmpeg", av_version_info());
    if (flags & SHOW_COPYRIGHT)
        av_log(nullptr, level, " Copyright (c) %d-%d the FFmpeg developers", 2000, 2022);
    av_log(nullptr, level, "\n");
    // __VERSION__ is the compiler's own version string, fixed when this code is compiled.
    av_log(nullptr, level, "%sbuilt with %s\n", indent, "gcc " __VERSION__);
    av_log(nullptr, level, "%sconfiguration: %s\n", indent, avutil_configuration());
}

// For each library, SHOW_VERSION prints the version compiled against and the version loaded at run
// time, unpacked from major << 16 | minor << 8 | micro: 0x3A1264 prints as "58. 18.100".
// SHOW_CONFIG prints only the libraries whose configuration text differs from libavutil's, after a
// warning that warned_cfg limits to once per context.
void print_library_versions(TranscodeContext *ctx, int flags, int level)
{
    const char *indent = (flags & INDENT) ? "  " : "";
    const struct {
        const char *name;
        unsigned built;
        unsigned loaded;
        const char *config;
    } libs[] = {
        {"avutil", LIBAVUTIL_VERSION_INT, avutil_version(), avutil_configuration()},
        {"avcodec", LIBAVCODEC_VERSION_INT, avcodec_version(), avcodec_configuration()},
        {"avformat", LIBAVFORMAT_VERSION_INT, avformat_version(), avformat_configuration()},
        {"avdevice", LIBAVDEVICE_VERSION_INT, avdevice_version(), avdevice_configuration()},
        {"avfilter", LIBAVFILTER_VERSION_INT, avfilter_version(), avfilter_configuration()},
        {"swscale", LIBSWSCALE_VERSION_INT, swscale_version(), swscale_configuration()},
        {"swresample", LIBSWRESAMPLE_VERSION_INT, swresample_version(), swresample_configuration()},
        {"postproc", LIBPOSTPROC_VERSION_INT, postproc_version(), postproc_configuration()},
    };
    // libavutil is the reference, so its own row never counts as a mismatch.
    const char *build_config = avutil_configuration();
    for (const auto &l : libs) {
        if (flags & SHOW_VERSION)
            av_log(nullptr, level, "%slib%-11s %2u.%3u.%3u / %2u.%3u.%3u\n", indent, l.name, l.built >> 16,
                   (l.built >> 8) & 0xff, l.built & 0xff, l.loaded >> 16, (l.loaded >> 8) & 0xff, l.loaded & 0xff);
        if ((flags & SHOW_CONFIG) && strcmp(build_config, l.config)) {
            if (!ctx->warned_cfg) {
                av_log(nullptr, level, "%sWARNING: library configuration mismatch\n", indent);
                ctx->warned_cfg = 1;
            }
            av_log(nullptr, level, "%s%-11s configuration: %s\n", indent, l.name, l.config);
        }
    }
}

// Prints one configure option per line: each " --" becomes "~--" so that '~' marks where an option
// starts, and "pkg-config~" is turned back into "pkg-config " so that text is not split there.
// "--a --b" becomes "--a~--b" and prints "--a" and "--b" on separate lines.
void print_build_configuration(int level)
{
    std::string conf = avutil_configuration();
    for (size_t p; (p = conf.find(" --")) != std::string::npos;)
        conf.replace(p, 3, "~--");
    for (size_t p; (p = conf.find("pkg-config~")) != std::string::npos;)
        conf.replace(p, 11, "pkg-config ");
    av_log(nullptr, level, "\n%sconfiguration:\n", "  ");
    size_t start = 0;
    // The <= bound lets the piece after the last '~' be taken; start then moves past the end and
    // the loop stops. Empty pieces are skipped.
    while (start <= conf.size()) {
        size_t end = conf.find('~', start);
        if (end == std::string::npos)
            end = conf.size();
        std::string opt = conf.substr(start, end - start);
        if (!opt.empty())
            av_log(nullptr, level, "%s%s%s\n", "  ", "  ", opt.c_str());
        start = end + 1;
    }
}

// Prints nothing when the banner is hidden or a "version" argument is present. Otherwise the
// program line comes first, then any configuration mismatches, then the library versions.
void print_banner(TranscodeContext *ctx, int argc, char **argv)
{
    if (ctx->hide_banner || find_argument(argc, argv, "version"))
        return;
    print_program_info(INDENT | SHOW_COPYRIGHT, AV_LOG_INFO);
    print_library_versions(ctx, INDENT | SHOW_CONFIG, AV_LOG_INFO);
    print_library_versions(ctx, INDENT | SHOW_VERSION, AV_LOG_INFO);
}

} // namespace lumaret_transcode
