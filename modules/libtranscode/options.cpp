// Option parsing: splitting the argument vector into groups, storing values
// and routing unknown options to the libraries.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/eval.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// Holds the result of the first pass over argv, before any value is applied: options without file
// scope, one list of closed groups per url kind, and the options collected since the last url.
struct SplitArguments {
    ArgumentGroup global;
    std::vector<ArgumentGroup> groups[2]; // 0 output url, 1 input url
    ArgumentGroup cur;
};

// Both arrays are indexed by ArgumentGroup::kind, which matches the index into
// SplitArguments::groups.
const char *const kGroupName[2] = {"output url", "input url"};
const uint32_t kGroupFlag[2] = {FOR_OUTPUT, FOR_INPUT};

// A row with none of the file or stream flags applies once to the whole run, wherever it appears
// on the command line.
bool row_is_global(const OptionEntry *po)
{
    return !(po->flags & (PER_FILE | FILE_FIELD | PER_STREAM));
}

// Closes the options collected so far under the url arg. The library option dictionaries built
// since the previous url move into the group and ctx's pointers are reset, so each file gets only
// the options given before it. sws_dict is seeded again with flags=bicubic, so every group starts
// from that default.
void finish_group(TranscodeContext *ctx, SplitArguments *sa, int kind, const char *arg)
{
    ArgumentGroup g;
    g.kind = kind;
    g.arg = arg;
    g.opts = std::move(sa->cur.opts);
    g.codec_opts = ctx->codec_opts;
    g.format_opts = ctx->format_opts;
    g.resample_opts = ctx->resample_opts;
    g.sws_dict = ctx->sws_dict;
    g.swr_opts = ctx->swr_opts;
    ctx->codec_opts = ctx->format_opts = ctx->resample_opts = ctx->sws_dict = ctx->swr_opts = nullptr;
    av_dict_set(&ctx->sws_dict, "flags", "bicubic", 0);
    sa->groups[kind].push_back(std::move(g));
    sa->cur = ArgumentGroup();
}

// Only the dictionaries need freeing; the option list is released by its own destructor.
void free_group(ArgumentGroup &g)
{
    av_dict_free(&g.codec_opts);
    av_dict_free(&g.format_opts);
    av_dict_free(&g.resample_opts);
    av_dict_free(&g.sws_dict);
    av_dict_free(&g.swr_opts);
}

// Releases the dictionaries of the global group, the open group and every closed group.
// transcode_parse_and_open calls it on normal and exceptional exits alike.
void free_split(SplitArguments &sa)
{
    free_group(sa.global);
    free_group(sa.cur);
    for (auto &list : sa.groups)
        for (auto &g : list)
            free_group(g);
}

// Global rows go to the global group wherever they appear; all others join the group of the next
// url. A null value is stored as an empty string, and apply_group turns that back into null for
// ENDS_RUN rows.
void add_use(SplitArguments *sa, const OptionEntry *po, const char *key, const char *val)
{
    ArgumentGroup &g = row_is_global(po) ? sa->global : sa->cur;
    g.opts.push_back(OptionUse{po, key, val ? val : ""});
}

// Sorts argv into groups without applying any value. Each argument is tried in turn as "--", a
// url, "-i", a table option, a library AVOption, and finally a "no" prefix on a boolean option;
// anything else is an error.
int split_arguments(TranscodeContext *ctx, SplitArguments *sa, int argc, char **argv)
{
    av_dict_set(&ctx->sws_dict, "flags", "bicubic", 0);
    av_log(nullptr, AV_LOG_DEBUG, "Splitting the commandline.\n");
    int optindex = 1;
    // Starting at -2 keeps dashdash + 1 from matching any optindex until "--" is seen. After "--"
    // at argv[k], dashdash is k + 1, so only argv[k+1] is forced to be a url, even if it starts
    // with '-'.
    int dashdash = -2;
    while (optindex < argc) {
        const char *opt = argv[optindex++];
        av_log(nullptr, AV_LOG_DEBUG, "Reading option '%s' ...", opt);
        if (opt[0] == '-' && opt[1] == '-' && !opt[2]) {
            dashdash = optindex;
            continue;
        }
        // Anything not starting with '-', and a lone "-", closes an output group with that url.
        if (opt[0] != '-' || !opt[1] || dashdash + 1 == optindex) {
            finish_group(ctx, sa, 0, opt);
            av_log(nullptr, AV_LOG_DEBUG, " matched as %s.\n", kGroupName[0]);
            continue;
        }
        opt++;
        if (!strcmp(opt, "i")) {
            if (optindex >= argc) {
                av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", opt);
                return AVERROR(EINVAL);
            }
            const char *arg = argv[optindex++];
            finish_group(ctx, sa, 1, arg);
            av_log(nullptr, AV_LOG_DEBUG, " matched as %s with argument '%s'.\n", kGroupName[1], arg);
            continue;
        }
        const OptionEntry *po = find_option_entry(opt);
        if (po->name) {
            const char *arg;
            // ENDS_RUN options take an optional argument; at the end of argv it is null.
            if (po->flags & ENDS_RUN) {
                arg = optindex < argc ? argv[optindex++] : nullptr;
            } else if (po->flags & TAKES_ARG) {
                if (optindex >= argc) {
                    av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", opt);
                    return AVERROR(EINVAL);
                }
                arg = argv[optindex++];
            } else {
                // Options that take no argument are recorded with the value "1".
                arg = "1";
            }
            add_use(sa, po, opt, arg);
            av_log(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument '%s'.\n", po->name,
                   po->help, arg ? arg : "");
            continue;
        }
        // Library options always consume the next argument, so the last argv entry skips straight
        // to the "no" check.
        if (optindex < argc) {
            int ret = route_library_option(ctx, opt, argv[optindex]);
            if (ret >= 0) {
                av_log(nullptr, AV_LOG_DEBUG, " matched as AVOption '%s' with argument '%s'.\n", opt, argv[optindex]);
                optindex++;
                continue;
            } else if (ret != AVERROR_OPTION_NOT_FOUND) {
                av_log(nullptr, AV_LOG_ERROR, "Error parsing option '%s' with argument '%s'.\n", opt, argv[optindex]);
                return ret;
            }
        }
        // "-nofoo" is recorded as foo with value "0", but only when foo is a boolean table option;
        // a library option named "nofoo" is found before this point.
        if (opt[0] == 'n' && opt[1] == 'o') {
            po = find_option_entry(opt + 2);
            if (po->name && (po->flags & IS_BOOL)) {
                add_use(sa, po, opt, "0");
                av_log(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument 0.\n", po->name, po->help);
                continue;
            }
        }
        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'.\n", opt);
        return AVERROR_OPTION_NOT_FOUND;
    }
    // Options after the last url are never applied, only warned about. sws_dict is left out of
    // this test because it always holds the seeded flags.
    if (!sa->cur.opts.empty() || ctx->codec_opts || ctx->format_opts || ctx->resample_opts)
        av_log(nullptr, AV_LOG_WARNING, "Trailing options were found on the commandline.\n");
    av_log(nullptr, AV_LOG_DEBUG, "Finished splitting the commandline.\n");
    return 0;
}

// The row's file_offset locates its field inside FileOptions; T has to be the type the row's flags
// imply.
template <typename T>
T &file_field(FileOptions *o, const OptionEntry *po)
{
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(o) + po->file_offset);
}

template <typename T>
T &run_field(TranscodeContext *ctx, const OptionEntry *po)
{
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(ctx->opts) + po->run_offset);
}

// Stores one option value. A handler takes priority, then per-stream lists, then a scalar chosen
// by the first type flag that matches. FILE_FIELD and PER_STREAM rows write into FileOptions and
// the others into the run options. Any file-scoped row fails when there is no FileOptions.
int store_option(TranscodeContext *ctx, FileOptions *o, const OptionEntry *po, const char *key, const char *arg)
{
    const bool in_file = (po->flags & (FILE_FIELD | PER_STREAM)) != 0;
    if ((po->flags & (FILE_FIELD | PER_STREAM | PER_FILE)) && !o) {
        av_log(nullptr, AV_LOG_ERROR, "Option %s cannot be used here.\n", key);
        return AVERROR(EINVAL);
    }
    // The typed null pointer only selects the field type; it is never dereferenced.
    auto dst = [&](auto *tag) -> decltype(*tag) & {
        using T = std::remove_reference_t<decltype(*tag)>;
        return in_file ? file_field<T>(o, po) : run_field<T>(ctx, po);
    };
    if (po->handler) {
        // A handler gets the FileOptions only for PER_FILE rows, and nullptr otherwise.
        int ret = po->handler(ctx, (po->flags & PER_FILE) ? o : nullptr, key, arg);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to set value '%s' for option '%s': %s\n", arg ? arg : "", key,
                   error_text(ret).c_str());
            return ret;
        }
    } else if (po->flags & PER_STREAM) {
        ScopedList &list = file_field<ScopedList>(o, po);
        // The stream specifier is what follows the first colon of the key. Example: "c:v:0" gives
        // "v:0", and a key without a colon gives an empty specifier.
        const char *colon = strchr(key, ':');
        ScopedValue v;
        v.specifier = colon ? colon + 1 : "";
        if (po->flags & IS_STRING)
            v.str = arg;
        else if (po->flags & (IS_BOOL | IS_INT))
            v.i = (int32_t)read_number(ctx, key, arg, 1, INT32_MIN, INT32_MAX);
        else if (po->flags & IS_INT64)
            v.i64 = (int64_t)read_number(ctx, key, arg, 1, (double)INT64_MIN, (double)INT64_MAX);
        else if (po->flags & IS_TIME)
            v.i64 = read_time(ctx, key, arg, 1);
        else if (po->flags & IS_FLOAT)
            v.f = (float)read_number(ctx, key, arg, 2, -INFINITY, INFINITY);
        else if (po->flags & IS_DOUBLE)
            v.d = read_number(ctx, key, arg, 3, -INFINITY, INFINITY);
        // Values are appended in command-line order, and match_per_stream keeps the last one that
        // matches a stream.
        list.push_back(std::move(v));
    } else if (po->flags & IS_STRING) {
        dst((std::string *)nullptr) = arg;
    } else if (po->flags & (IS_BOOL | IS_INT)) {
        dst((int32_t *)nullptr) = (int32_t)read_number(ctx, key, arg, 1, INT32_MIN, INT32_MAX);
    } else if (po->flags & IS_INT64) {
        dst((int64_t *)nullptr) = (int64_t)read_number(ctx, key, arg, 1, (double)INT64_MIN, (double)INT64_MAX);
    } else if (po->flags & IS_TIME) {
        dst((int64_t *)nullptr) = read_time(ctx, key, arg, 1);
    } else if (po->flags & IS_FLOAT) {
        dst((float *)nullptr) = (float)read_number(ctx, key, arg, 2, -INFINITY, INFINITY);
    } else if (po->flags & IS_DOUBLE) {
        dst((double *)nullptr) = read_number(ctx, key, arg, 3, -INFINITY, INFINITY);
    }
    // ENDS_RUN rows throw after storing their value. The throw unwinds through
    // transcode_parse_and_open, which frees its dictionaries and rethrows.
    if (po->flags & ENDS_RUN)
        throw EndsRun{0};
    return 0;
}

int apply_group(TranscodeContext *ctx, FileOptions *o, ArgumentGroup *g)
{
    // A group with a negative kind is the global group, and it skips the input/output check below.
    const char *kind = g->kind >= 0 ? kGroupName[g->kind] : "global";
    av_log(nullptr, AV_LOG_DEBUG, "Parsing a group of options: %s %s.\n", kind, g->arg.c_str());
    for (const OptionUse &u : g->opts) {
        // Each option of a url group must carry the FOR_INPUT or FOR_OUTPUT flag matching the
        // group's kind.
        if (g->kind >= 0 && !(u.row->flags & kGroupFlag[g->kind])) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Option %s (%s) cannot be applied to %s %s -- you are trying to apply an input option to an "
                   "output file or vice versa. Move this option before the file it belongs to.\n",
                   u.key.c_str(), u.row->help, kind, g->arg.c_str());
            return AVERROR(EINVAL);
        }
        av_log(nullptr, AV_LOG_DEBUG, "Applying option %s (%s) with argument %s.\n", u.key.c_str(), u.row->help,
               u.val.c_str());
        // An empty value on an ENDS_RUN row is passed as null, undoing what add_use stored.
        int ret = store_option(ctx, o, u.row, u.key.c_str(), (u.row->flags & ENDS_RUN) && u.val.empty() ? nullptr : u.val.c_str());
        if (ret < 0)
            return ret;
    }
    av_log(nullptr, AV_LOG_DEBUG, "Successfully parsed a group of options.\n");
    return 0;
}

using Opener = int (*)(TranscodeContext *, FileOptions *, const char *);

// Each group gets a fresh FileOptions with all its options applied before open is called. The
// first failure stops the remaining groups.
int open_group_files(TranscodeContext *ctx, std::vector<ArgumentGroup> &list, const char *inout, Opener open)
{
    for (ArgumentGroup &g : list) {
        FileOptions o;
        o.g = &g;
        int ret = apply_group(ctx, &o, &g);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error parsing options for %s file %s.\n", inout, g.arg.c_str());
            return ret;
        }
        av_log(nullptr, AV_LOG_DEBUG, "Opening an %s file: %s.\n", inout, g.arg.c_str());
        ret = open(ctx, &o, g.arg.c_str());
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error opening %s file %s.\n", inout, g.arg.c_str());
            return ret;
        }
        av_log(nullptr, AV_LOG_DEBUG, "Successfully opened the file.\n");
    }
    return 0;
}

} // namespace

// Compares only the part of the key before ':', and the name must match it exactly. Example: "c:v"
// finds "c", while "co" does not. When nothing matches, it returns the table's closing entry,
// whose name is null, so callers test po->name.
const OptionEntry *find_option_entry(const char *key)
{
    const char *p = strchr(key, ':');
    size_t len = p ? (size_t)(p - key) : strlen(key);
    const OptionEntry *po = kOptionTable;
    for (; po->name; po++) {
        if (!strncmp(key, po->name, len) && strlen(po->name) == len)
            break;
    }
    return po;
}

// Accepts "-name" or "--name". It returns 0 when the option is absent, since argv[0] is never
// searched.
int find_argument(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; i++) {
        const char *cur = argv[i];
        if (*cur++ != '-')
            continue;
        if (*cur == '-')
            cur++;
        if (!strcmp(cur, name))
            return i;
    }
    return 0;
}

// Returns 1 when the option consumed a value, 0 when it did not, and a negative error otherwise,
// so a caller can advance its argument index.
int apply_option(TranscodeContext *ctx, FileOptions *o, const char *key, const char *val)
{
    const OptionEntry *po = find_option_entry(key);
    // The "no" prefix is tried only when the key itself is not an option; if the stripped name is
    // not a boolean, the original lookup is restored for the error below.
    if (!po->name && key[0] == 'n' && key[1] == 'o') {
        po = find_option_entry(key + 2);
        if (po->name && (po->flags & IS_BOOL))
            val = "0";
        else
            po = find_option_entry(key);
    }
    if (!po->name) {
        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'\n", key);
        return AVERROR(EINVAL);
    }
    if ((po->flags & TAKES_ARG) && !val) {
        av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'\n", key);
        return AVERROR(EINVAL);
    }
    int ret = store_option(ctx, o, po, key, val);
    if (ret < 0)
        return ret;
    return !!(po->flags & TAKES_ARG);
}

// kind 1 requires a whole number that fits in int64 and kind 0 a whole int, while 2 and 3 allow
// fractions. Example: "1e3" with kind 1 gives 1000, and "1.5" with kind 1 stops the run.
double read_number(TranscodeContext *ctx, const char *what, const char *text, int kind, double min, double max)
{
    char *tail;
    const char *error;
    double d = av_strtod(text, &tail);
    if (*tail)
        error = "Expected number for %s but found: %s\n";
    else if (d < min || d > max)
        error = "The value for %s was %s which is not within %f - %f\n";
    else if (kind == 1 && (double)(int64_t)d != d)
        error = "Expected int64 for %s but found %s\n";
    else if (kind == 0 && (double)(int)d != d)
        error = "Expected int for %s but found %s\n";
    else
        return d;
    // One format string serves every error; min and max are printed only by the range message.
    av_log(nullptr, AV_LOG_FATAL, error, what, text, min, max);
    fatal_quiet(ctx);
}

// Returns microseconds. Example: with is_duration set, "1:30" gives 90,000,000.
int64_t read_time(TranscodeContext *ctx, const char *what, const char *text, int is_duration)
{
    int64_t us;
    if (av_parse_time(&us, text, is_duration) < 0)
        fatal(ctx, "Invalid %s specification for %s: %s\n", is_duration ? "duration" : "date", what, text);
    return us;
}

// Offers an unknown option to the codec and format layers, which may both take it, and then to
// swscale and swresample, which are tried only if no earlier layer took it. Each accepted option
// is stored in the matching ctx dictionary under its full key. Returns 0 when taken,
// AVERROR_OPTION_NOT_FOUND when no layer knows it, or the error from a rejected value.
int route_library_option(TranscodeContext *ctx, const char *opt, const char *arg)
{
    const AVOption *o;
    int consumed = 0;
    char opt_stripped[128];
    const char *p;
    const AVClass *cc = avcodec_get_class(), *fc = avformat_get_class();
    const AVClass *sc = sws_get_class(), *swr_class = swr_get_class();

    if (!strcmp(opt, "debug") || !strcmp(opt, "fdebug"))
        ctx->state->log_level = AV_LOG_DEBUG;

    if (!(p = strchr(opt, ':')))
        p = opt + strlen(opt);
    // Copies the name before ':' into opt_stripped, keeping at most 127 characters plus the
    // terminator. Example: "b:v" gives "b".
    av_strlcpy(opt_stripped, opt, FFMIN(sizeof(opt_stripped), (size_t)(p - opt + 1)));

    // A flags value starting with '+' or '-' is appended to any earlier value for the same key, so
    // repeated flag options add up.
    auto dict_flags = [&](const AVOption *opt_found) {
        return (opt_found->type == AV_OPT_TYPE_FLAGS && (arg[0] == '-' || arg[0] == '+')) ? AV_DICT_APPEND : 0;
    };

    // The codec lookup uses the stripped name, so a stream-qualified key like "b:v" is found,
    // while the full key is stored.
    if ((o = av_opt_find(&cc, opt_stripped, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ)) && o->flags) {
        av_dict_set(&ctx->codec_opts, opt, arg, dict_flags(o));
        consumed = 1;
    } else if ((opt[0] == 'v' || opt[0] == 'a' || opt[0] == 's') &&
               (o = av_opt_find(&cc, opt + 1, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))) {
        av_dict_set(&ctx->codec_opts, opt, arg, dict_flags(o));
        consumed = 1;
    }
    if ((o = av_opt_find(&fc, opt, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ))) {
        av_dict_set(&ctx->format_opts, opt, arg, dict_flags(o));
        if (consumed)
            av_log(nullptr, AV_LOG_VERBOSE, "Routing option %s to both codec and muxer layer\n", opt);
        consumed = 1;
    }
    if (!consumed && (o = av_opt_find(&sc, opt, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ))) {
        // A throwaway context checks the value before it is stored, so a bad value fails here
        // rather than later.
        struct SwsContext *sws = sws_alloc_context();
        int ret = av_opt_set(sws, opt, arg, 0);
        sws_freeContext(sws);
        if (!strcmp(opt, "srcw") || !strcmp(opt, "srch") || !strcmp(opt, "dstw") || !strcmp(opt, "dsth") ||
            !strcmp(opt, "src_format") || !strcmp(opt, "dst_format")) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Directly using swscale dimensions/format options is not supported, please use the -s or "
                   "-pix_fmt options\n");
            return AVERROR(EINVAL);
        }
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error setting option %s.\n", opt);
            return ret;
        }
        av_dict_set(&ctx->sws_dict, opt, arg, dict_flags(o));
        consumed = 1;
    }
    // swresample values are checked the same way, with a throwaway context.
    if (!consumed && (o = av_opt_find(&swr_class, opt, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ))) {
        struct SwrContext *swr = swr_alloc();
        int ret = av_opt_set(swr, opt, arg, 0);
        swr_free(&swr);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error setting option %s.\n", opt);
            return ret;
        }
        av_dict_set(&ctx->swr_opts, opt, arg, dict_flags(o));
        consumed = 1;
    }
    return consumed ? 0 : AVERROR_OPTION_NOT_FOUND;
}

// Returns > 0 on a match, 0 on no match, and < 0 for an invalid specifier, which is also logged.
int match_stream(TranscodeContext *, AVFormatContext *s, AVStream *st, const char *spec)
{
    int ret = avformat_match_stream_specifier(s, st, spec);
    if (ret < 0)
        av_log(s, AV_LOG_ERROR, "Invalid stream specifier: %s.\n", spec);
    return ret;
}

// Codec options of a file's group that no stream took: a warning each, or a
// fatal stop for the first that is not a decoding (input) or encoding
// (output) option at all.
void check_unused_codec_options(TranscodeContext *ctx, const ArgumentGroup *g,
                                const std::vector<AVDictionary *> &stream_opts, bool output, int file_index,
                                const char *filename)
{
    // Collects the file-level codec option names without their specifiers, then removes every key
    // some stream actually took; what is left was unused.
    AVDictionary *unused_opts = nullptr;
    const AVDictionaryEntry *e = nullptr;
    while ((e = av_dict_get(g->codec_opts, "", e, AV_DICT_IGNORE_SUFFIX))) {
        std::string k = e->key;
        size_t c = k.find(':');
        if (c != std::string::npos)
            k.resize(c);
        av_dict_set(&unused_opts, k.c_str(), e->value, 0);
    }
    for (AVDictionary *d : stream_opts) {
        e = nullptr;
        while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX)))
            av_dict_set(&unused_opts, e->key, nullptr, 0);
    }
    const AVClass *cc = avcodec_get_class(), *fc = avformat_get_class();
    const int wanted = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    const char *io = output ? "output" : "input";
    e = nullptr;
    std::string badkey, badhelp;
    while ((e = av_dict_get(unused_opts, "", e, AV_DICT_IGNORE_SUFFIX))) {
        const AVOption *option = av_opt_find(&cc, e->key, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
        const AVOption *foption = av_opt_find(&fc, e->key, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
        // Options that the format layer also knows are skipped, since they may have been used
        // there.
        if (!option || foption)
            continue;
        // The first option meant for the wrong direction ends the scan; it is reported only after
        // the dictionary is freed.
        if (!(option->flags & wanted)) {
            badkey = e->key;
            badhelp = option->help ? option->help : "";
            break;
        }
        if (output && !strcmp(e->key, "gop_timecode"))
            continue;
        av_log(nullptr, AV_LOG_WARNING,
               "Codec AVOption %s (%s) specified for %s file #%d (%s) has not been used for any stream. The most "
               "likely reason is either wrong type (e.g. a video option with no video streams) or that it is a "
               "private option of some %s which was not actually used for any stream.\n",
               e->key, option->help ? option->help : "", io, file_index, filename, output ? "encoder" : "decoder");
    }
    av_dict_free(&unused_opts);
    if (!badkey.empty()) {
        av_log(nullptr, AV_LOG_ERROR, "Codec AVOption %s (%s) specified for %s file #%d (%s) is not %s option.\n",
               badkey.c_str(), badhelp.c_str(), io, file_index, filename, output ? "an encoding" : "a decoding");
        fatal_quiet(ctx);
    }
}

// Text that parses fully as a number (base 0) is used as the tag. Otherwise the first four
// characters, zero-padded, are packed little-endian, so the first character lands in the lowest
// byte. Example: "0x31" gives 0x31.
uint32_t parse_codec_tag(const std::string &text)
{
    char *next;
    uint32_t tag = (uint32_t)strtol(text.c_str(), &next, 0);
    if (*next) {
        char four[4] = {0, 0, 0, 0};
        memcpy(four, text.c_str(), FFMIN(text.size(), (size_t)4));
        tag = AV_RL32(four);
    }
    return tag;
}

// Every entry is checked, so an invalid specifier stops the run even after a match, and the last
// matching entry wins.
const ScopedValue *match_per_stream(TranscodeContext *ctx, const ScopedList &list, AVFormatContext *s, AVStream *st)
{
    const ScopedValue *found = nullptr;
    for (const ScopedValue &v : list) {
        int ret = match_stream(ctx, s, st, v.specifier.c_str());
        if (ret > 0)
            found = &v;
        else if (ret < 0)
            fatal_quiet(ctx);
    }
    return found;
}

// Picks out of a file's codec options those meant for this stream. Encoding or decoding options
// are chosen by whether the file is an output, further narrowed by media type. A key with a
// specifier is kept only when the stream matches, and the specifier is stripped. A key is kept
// when it is a generic codec option, a private option of the codec, or when no codec is known.
// Otherwise a "vb"-style prefix is stripped.
AVDictionary *codec_options_for_stream(TranscodeContext *ctx, AVDictionary *opts, AVCodecID codec_id,
                                       AVFormatContext *s, AVStream *st, const AVCodec *codec)
{
    AVDictionary *ret = nullptr;
    const AVDictionaryEntry *t = nullptr;
    int flags = s->oformat ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    char prefix = 0;
    const AVClass *cc = avcodec_get_class();
    if (!codec)
        codec = s->oformat ? avcodec_find_encoder(codec_id) : avcodec_find_decoder(codec_id);
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: prefix = 'v'; flags |= AV_OPT_FLAG_VIDEO_PARAM; break;
    case AVMEDIA_TYPE_AUDIO: prefix = 'a'; flags |= AV_OPT_FLAG_AUDIO_PARAM; break;
    case AVMEDIA_TYPE_SUBTITLE: prefix = 's'; flags |= AV_OPT_FLAG_SUBTITLE_PARAM; break;
    default: break;
    }
    while ((t = av_dict_get(opts, "", t, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = t->key;
        size_t colon = key.find(':');
        if (colon != std::string::npos) {
            int r = match_stream(ctx, s, st, key.c_str() + colon + 1);
            if (r == 0)
                continue;
            if (r < 0)
                fatal_quiet(ctx);
            key.resize(colon);
        }
        if (av_opt_find(&cc, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) || !codec ||
            (codec->priv_class && av_opt_find((void *)&codec->priv_class, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)))
            av_dict_set(&ret, key.c_str(), t->value, 0);
        else if (prefix && key[0] == prefix &&
                 av_opt_find(&cc, key.c_str() + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))
            av_dict_set(&ret, key.c_str() + 1, t->value, 0);
    }
    return ret;
}

void set_log_level_text(TranscodeContext *ctx, const char *arg)
{
    static const struct {
        const char *name;
        int level;
    } levels[] = {
        {"quiet", AV_LOG_QUIET}, {"panic", AV_LOG_PANIC},     {"fatal", AV_LOG_FATAL},
        {"error", AV_LOG_ERROR}, {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
        {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG}, {"trace", AV_LOG_TRACE},
    };
    RunState *rs = ctx->state;
    int flags = rs->log_flags;
    const char *token;
    // Reads leading "repeat" and "level" tokens, each with an optional '+' or '-'. "-repeat" sets
    // AV_LOG_SKIP_REPEATED, while "repeat" or "+repeat" clears it. Example: "+level+debug" turns
    // on the level prefix and then sets the level to debug.
    while (*arg) {
        token = arg;
        int cmd = 0;
        if (*token == '+' || *token == '-')
            cmd = *token++;
        if (!strncmp(token, "repeat", 6)) {
            if (cmd == '-')
                flags |= AV_LOG_SKIP_REPEATED;
            else
                flags &= ~AV_LOG_SKIP_REPEATED;
            arg = token + 6;
        } else if (!strncmp(token, "level", 5)) {
            if (cmd == '-')
                flags &= ~AV_LOG_PRINT_LEVEL;
            else
                flags |= AV_LOG_PRINT_LEVEL;
            arg = token + 5;
        } else {
            break;
        }
    }
    // When the text holds only flag tokens, the log level is left unchanged.
    if (!*arg) {
        rs->log_flags = flags;
        return;
    }
    if (*arg == '+')
        arg++;
    rs->log_flags = flags;
    for (const auto &l : levels) {
        if (!strcmp(l.name, arg)) {
            rs->log_level = l.level;
            return;
        }
    }
    char *tail;
    // Any whole number is accepted as a level.
    long level = strtol(arg, &tail, 10);
    if (*tail) {
        av_log(nullptr, AV_LOG_FATAL, "Invalid loglevel \"%s\". Possible levels are numbers or:\n", arg);
        for (const auto &l : levels)
            av_log(nullptr, AV_LOG_FATAL, "\"%s\"\n", l.name);
        fatal_quiet(ctx);
    }
    rs->log_level = (int)level;
}

// Every PER_FILE row must be marked for input or output, because apply_group accepts an option in
// a url group only by those flags.
bool check_option_table(TranscodeContext *)
{
    for (const OptionEntry *po = kOptionTable; po->name; po++) {
        if ((po->flags & PER_FILE) && !(po->flags & (FOR_INPUT | FOR_OUTPUT))) {
            av_log(nullptr, AV_LOG_FATAL, "Assertion %s failed at %s:%d\n", "po->flags & (0x40000 | 0x80000)",
                   "modules/libtranscode/options.cpp", __LINE__);
            return false;
        }
    }
    return true;
}

// Splits argv, applies the global options, opens the inputs, sets up complex filtergraphs, opens
// the outputs, and checks the filter outputs, stopping at the first failure. The option
// dictionaries are freed on every exit, including when an exception passes through, which is then
// rethrown.
int transcode_parse_and_open(TranscodeContext *ctx, int argc, char **argv)
{
    SplitArguments sa;
    const char *errmsg = nullptr;
    int ret;
    try {
        ret = split_arguments(ctx, &sa, argc, argv);
        if (ret < 0) {
            errmsg = "Error splitting the argument list: ";
        } else if ((ret = apply_group(ctx, nullptr, &sa.global)) < 0) {
            errmsg = "Error parsing global options: ";
        } else if ((ret = open_group_files(ctx, sa.groups[1], "input", open_input)) < 0) {
            errmsg = "Error opening input files: ";
        } else if ((ret = init_complex_filtergraphs(ctx)) < 0) {
            errmsg = "Error initializing complex filters.\n";
        } else if ((ret = open_group_files(ctx, sa.groups[0], "output", open_output)) < 0) {
            errmsg = "Error opening output files: ";
        } else {
            check_filter_outputs(ctx);
        }
    } catch (...) {
        free_split(sa);
        av_dict_free(&ctx->codec_opts);
        av_dict_free(&ctx->format_opts);
        av_dict_free(&ctx->resample_opts);
        av_dict_free(&ctx->sws_dict);
        av_dict_free(&ctx->swr_opts);
        throw;
    }
    free_split(sa);
    av_dict_free(&ctx->codec_opts);
    av_dict_free(&ctx->format_opts);
    av_dict_free(&ctx->resample_opts);
    av_dict_free(&ctx->sws_dict);
    av_dict_free(&ctx->swr_opts);
    if (ret < 0) {
        if (errmsg)
            av_log(nullptr, AV_LOG_FATAL, "%s", errmsg);
        av_log(nullptr, AV_LOG_FATAL, "%s\n", error_text(ret).c_str());
    }
    return ret;
}

} // namespace lumaret_transcode
