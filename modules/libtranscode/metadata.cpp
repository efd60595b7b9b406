// Metadata, chapters and programs of an output file: "-map_metadata",
// "-map_chapters", "-metadata" and what is copied from the inputs by default.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavutil/eval.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// Reads "g", "s[:spec]", "c[:index]" or "p[:index]"; an empty text means "g".
void parse_metadata_specifier(TranscodeContext *ctx, const char *arg, char *type, int *index, const char **stream_spec)
{
    // An empty specifier stands for the whole file; otherwise the first character picks the kind
    // and the rest is read for that kind. Example: "s:a:0" gives type 's' and stream spec "a:0",
    // and "c:2" gives type 'c' and index 2.
    if (*arg) {
        *type = *arg;
        switch (*arg) {
        case 'g':
            break;
        case 's':
            // For 's' the next character must be the end or ':', so a plain "s" gives an empty
            // stream spec, while "sx" stops the run.
            if (*(++arg) && *arg != ':')
                fatal(ctx, "Invalid metadata specifier %s.\n", arg);
            *stream_spec = *arg == ':' ? arg + 1 : "";
            break;
        case 'c':
        case 'p':
            // For 'c' and 'p' without ":index", the caller's index is left as it was, and every
            // caller here starts it at 0. strtol with base 0 also accepts hex and octal, so
            // "c:0x2" selects chapter 2.
            if (*(++arg) == ':')
                *index = (int)strtol(++arg, nullptr, 0);
            break;
        default:
            fatal(ctx, "Invalid metadata type %c.\n", *arg);
        }
    } else {
        *type = 'g';
    }
}

// The tags of the file ('g'), or of its chapter or program with the index
// ('c', 'p'); an index out of range is a fatal stop, worded for a metadata
// map or for "-metadata".
AVDictionary **tags_of(TranscodeContext *ctx, AVFormatContext *fc, char type, int index, bool in_map)
{
    // The file's own tags need no index, so the index is not checked for 'g'.
    if (type == 'g')
        return &fc->metadata;
    const char *kind = type == 'c' ? "chapter" : "program";
    const unsigned count = type == 'c' ? fc->nb_chapters : fc->nb_programs;
    // The negative test comes before the unsigned cast, so -1 is rejected rather than wrapping.
    // Example: with 3 chapters, index 3 stops the run and index 2 returns the tags of chapters[2].
    if (index < 0 || (unsigned)index >= count) {
        // in_map only chooses the wording of the message.
        if (in_map)
            fatal(ctx, "Invalid %s index %d while processing metadata maps.\n", kind, index);
        fatal(ctx, "Invalid %s index %d in metadata specifier.\n", kind, index);
    }
    return type == 'c' ? &fc->chapters[index]->metadata : &fc->programs[index]->metadata;
}

// Parses both specifiers and records which kinds of output tags were set by hand, so that the
// default copying in copy_output_metadata skips them. Then it copies the chosen input tags into
// the chosen output tags without replacing keys already there. When ic is null (a negative input
// file index), only the flags are recorded, so a map such as "-1" turns off default copying
// without copying anything.
void copy_metadata_map(TranscodeContext *ctx, const char *outspec, const char *inspec, AVFormatContext *oc,
                       AVFormatContext *ic, FileOptions *o, int ost_index)
{
    AVDictionary **meta_in = nullptr, **meta_out = nullptr;
    char type_in, type_out;
    const char *istream_spec = nullptr, *ostream_spec = nullptr;
    int idx_in = 0, idx_out = 0;
    parse_metadata_specifier(ctx, inspec, &type_in, &idx_in, &istream_spec);
    parse_metadata_specifier(ctx, outspec, &type_out, &idx_out, &ostream_spec);
    if (!ic) {
        // With no input, an empty output specifier marks the global, stream and chapter kinds at
        // once, and a non-empty one marks only its own kind; 'p' marks none of them.
        if (type_out == 'g' || !*outspec)
            o->metadata_global_manual = 1;
        if (type_out == 's' || !*outspec)
            o->metadata_streams_manual = 1;
        if (type_out == 'c' || !*outspec)
            o->metadata_chapters_manual = 1;
        return;
    }
    // A kind named on either side counts. Example: mapping input 'g' to output 's' turns off both
    // the default global copy and the default stream copy.
    if (type_in == 'g' || type_out == 'g')
        o->metadata_global_manual = 1;
    if (type_in == 's' || type_out == 's')
        o->metadata_streams_manual = 1;
    if (type_in == 'c' || type_out == 'c')
        o->metadata_chapters_manual = 1;

    // Stream sides are resolved by matching below; the other kinds are looked up here, and a bad
    // chapter or program index stops the run.
    if (type_in != 's')
        meta_in = tags_of(ctx, ic, type_in, idx_in, true);
    if (type_out != 's')
        meta_out = tags_of(ctx, oc, type_out, idx_out, true);
    if (type_in == 's') {
        // Only the first matching input stream is used as the source, and later matches are
        // ignored.
        for (unsigned i = 0; i < ic->nb_streams; i++) {
            int ret = match_stream(ctx, ic, ic->streams[i], istream_spec);
            if (ret > 0) {
                meta_in = &ic->streams[i]->metadata;
                break;
            } else if (ret < 0) {
                // A negative result means the specifier itself is invalid; match_stream has
                // already logged it.
                fatal_quiet(ctx);
            }
        }
        if (!meta_in)
            fatal(ctx, "Stream specifier %s does not match  any streams.\n", istream_spec);
    }
    if (type_out == 's') {
        // Every matching output stream receives the tags. If no output stream matches, nothing is
        // copied and no error is raised.
        for (unsigned i = 0; i < oc->nb_streams; i++) {
            int ret = match_stream(ctx, oc, oc->streams[i], ostream_spec);
            if (ret > 0)
                av_dict_copy(&oc->streams[i]->metadata, *meta_in, AV_DICT_DONT_OVERWRITE);
            else if (ret < 0)
                fatal_quiet(ctx);
        }
    } else if (meta_out && meta_in) {
        // AV_DICT_DONT_OVERWRITE keeps keys that are already set, so when several maps target the
        // same tags the earliest one wins. Later "-metadata" values still override, because they
        // are set without that flag.
        av_dict_copy(meta_out, *meta_in, AV_DICT_DONT_OVERWRITE);
    }
    (void)ost_index;
}

// Chapters from the chosen input, or from the first input that has some.
void copy_chapters(TranscodeContext *ctx, FileOptions *o, OutputFile *of)
{
    AVFormatContext *oc = of->ctx;
    int chapters_input = o->chapters_input_file;
    // INT32_MAX means no input was chosen; any other index must name an existing input. A negative
    // index passes this check and copies no chapters.
    if (chapters_input >= ctx->nb_input_files && chapters_input != INT32_MAX)
        fatal(ctx, "Invalid input file index %d in chapter mapping.\n", chapters_input);
    // With no choice made, the first input with chapters is used; if no input has chapters, -1
    // leaves the output without chapters.
    if (chapters_input == INT32_MAX) {
        chapters_input = -1;
        for (int i = 0; i < ctx->nb_input_files; i++)
            if (ctx->input_files[i]->ctx->nb_chapters) {
                chapters_input = i;
                break;
            }
    }
    if (chapters_input >= 0) {
        InputFile *ifile = ctx->input_files[chapters_input];
        AVFormatContext *is = ifile->ctx;
        // Where the output starts on the input's time line, in microseconds;
        // every comparison below is in the chapter's own time base.
        int64_t out_start_us = (of->start_time == AV_NOPTS_VALUE ? 0 : of->start_time) - ifile->ts_offset;
        for (unsigned i = 0; i < is->nb_chapters; i++) {
            AVChapter *in_ch = is->chapters[i];
            // The start is rescaled per chapter because each chapter has its own time base.
            // Example: 8,000,000 us in a 1/1000 time base is 8000.
            int64_t start = av_rescale_q(out_start_us, AV_TIME_BASE_Q, in_ch->time_base);
            // INT64_MAX is kept as the "no limit" marker instead of being rescaled.
            int64_t rt = (of->recording_time == INT64_MAX) ? INT64_MAX
                                                           : av_rescale_q(of->recording_time, AV_TIME_BASE_Q, in_ch->time_base);
            // Chapters that end before the output starts are dropped, and the loop goes on to the
            // next chapter.
            if (in_ch->end < start)
                continue;
            // The loop stops at the first chapter that starts past start + duration, so every
            // chapter after it is skipped as well.
            if (rt != INT64_MAX && in_ch->start > rt + start)
                break;
            // The array grows by one entry per kept chapter. oc->chapters is updated before the
            // chapter itself is allocated, so a failed av_mallocz leaves a valid array pointer
            // behind.
            AVChapter **chs = (AVChapter **)av_realloc_array(oc->chapters, oc->nb_chapters + 1, sizeof(*chs));
            if (!chs)
                fatal_quiet(ctx);
            oc->chapters = chs;
            AVChapter *out_ch = (AVChapter *)av_mallocz(sizeof(AVChapter));
            if (!out_ch)
                fatal_quiet(ctx);
            out_ch->id = in_ch->id;
            out_ch->time_base = in_ch->time_base;
            // Times are shifted so that the output starts at 0, and clamped to the window.
            // Example: chapter 5000–20000 with start 8000 and rt 10000 becomes 0–10000, because
            // the start -3000 clamps to 0 and the end is min(10000, 12000).
            out_ch->start = FFMAX(0, in_ch->start - start);
            out_ch->end = FFMIN(rt, in_ch->end - start);
            // Chapter tags are copied only when no map touched chapter metadata.
            if (!o->metadata_chapters_manual)
                av_dict_copy(&out_ch->metadata, in_ch->metadata, 0);
            // nb_chapters is increased only once the pointer is stored, so the count never covers
            // an empty slot.
            oc->chapters[oc->nb_chapters++] = out_ch;
        }
    }
}

} // namespace

namespace {

// Splits "key=value:key=value" into its tokens.
std::vector<std::string> program_tokens(const std::string &text)
{
    // Example: "title=A:st=1" gives "title=A" and "st=1".
    std::vector<std::string> tokens;
    size_t pos = 0;
    // Using <= lets the token after the last colon be read. Empty tokens, from "::" or a trailing
    // ':', are skipped because colon == pos.
    while (pos <= text.size()) {
        size_t colon = text.find(':', pos);
        if (colon == std::string::npos)
            colon = text.size();
        if (colon > pos)
            tokens.push_back(text.substr(pos, colon - pos));
        pos = colon + 1;
    }
    return tokens;
}

void add_programs(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc)
{
    for (size_t i = 0; i < o->program.size(); i++) {
        const std::string &text = o->program[i].str;
        std::vector<std::string> tokens = program_tokens(text);
        // A program's id defaults to the 1-based position of its "-program" option, unless a
        // "program_num" key overrides it.
        int progid = (int)i + 1;
        // The first pass only looks for program_num. It stops at the first token without a value
        // and leaves the reporting of that error to the second pass.
        for (const std::string &t : tokens) {
            size_t eq = t.find('=');
            if (eq == std::string::npos || eq + 1 >= t.size())
                break;
            if (t.compare(0, eq, "program_num") == 0)
                progid = (int)strtol(t.c_str() + eq + 1, nullptr, 0);
        }
        AVProgram *program = av_new_program(oc, progid);
        if (!program)
            fatal(ctx, "Could not create program %d.\n", progid);
        // The second pass applies each key in order; program_num was already used for the id and
        // is accepted here without further effect.
        for (const std::string &t : tokens) {
            size_t eq = t.find('=');
            if (eq == std::string::npos)
                fatal(ctx, "No '=' character in program string %s.\n", t.c_str());
            std::string key = t.substr(0, eq), value = t.substr(eq + 1);
            if (value.empty())
                fatal(ctx, "No value for program key %s.\n", key.c_str());
            if (key == "title") {
                av_dict_set(&program->metadata, "title", value.c_str(), 0);
            } else if (key == "program_num") {
            } else if (key == "st") {
                int st_num = (int)strtol(value.c_str(), nullptr, 0);
                // Each "st" token adds one output stream index to the program, so repeating the
                // key adds several streams.
                av_program_add_stream_index(oc, progid, st_num);
            } else {
                fatal(ctx, "Unknown program key %s.\n", key.c_str());
            }
        }
    }
}

} // namespace

// The order matters. Maps run first so that they set the manual flags. Chapters and the default
// global and stream copies come next, and the defaults skip any kind marked manual. Then programs
// are created. "-metadata" values are applied last; they overwrite existing keys, and "p:index"
// can find the programs made just before.
void copy_output_metadata(TranscodeContext *ctx, FileOptions *o, OutputFile *of)
{
    AVFormatContext *oc = of->ctx;
    for (const ScopedValue &v : o->metadata_map) {
        char *p;
        // The input file index is read from the start of the map value. After one separator
        // character, the rest is the input specifier. Example: "0:s:a" gives input 0 with
        // specifier "s:a", and "-1" passes no input at all.
        int in_file_index = (int)strtol(v.str.c_str(), &p, 0);
        if (in_file_index >= ctx->nb_input_files)
            fatal(ctx, "Invalid input file index %d while processing metadata maps\n", in_file_index);
        // When nothing follows the index, the input specifier is empty, which
        // parse_metadata_specifier reads as global.
        copy_metadata_map(ctx, v.specifier.c_str(), *p ? p + 1 : p, oc,
                          in_file_index >= 0 ? ctx->input_files[in_file_index]->ctx : nullptr, o, of->ost_index);
    }
    copy_chapters(ctx, o, of);
    // Default global tags come only from the first input file.
    if (!o->metadata_global_manual && ctx->nb_input_files) {
        av_dict_copy(&oc->metadata, ctx->input_files[0]->ctx->metadata, AV_DICT_DONT_OVERWRITE);
        // "duration" is dropped when "-t" shortens the output; "creation_time" is always dropped.
        if (of->recording_time != INT64_MAX)
            av_dict_set(&oc->metadata, "duration", nullptr, 0);
        av_dict_set(&oc->metadata, "creation_time", nullptr, 0);
    }
    if (!o->metadata_streams_manual) {
        // Streams of this file start at ost_index in the shared output stream list.
        for (int i = of->ost_index; i < ctx->nb_output_streams; i++) {
            OutputStream *ost = ctx->output_streams[i];
            // Output streams without an input source have no tags to inherit.
            if (ost->source_index < 0)
                continue;
            InputStream *ist = ctx->input_streams[ost->source_index];
            av_dict_copy(&ost->st->metadata, ist->st->metadata, AV_DICT_DONT_OVERWRITE);
            // A stream copy keeps the input's "encoder" tag; encoded streams lose it.
            if (!ost->stream_copy)
                av_dict_set(&ost->st->metadata, "encoder", nullptr, 0);
        }
    }
    add_programs(ctx, o, oc);
    for (const ScopedValue &v : o->metadata) {
        // The key is the text before the first '='. An empty value, as in "title=", passes nullptr
        // to av_dict_set, which deletes the key.
        const char *val = strchr(v.str.c_str(), '=');
        if (!val)
            fatal(ctx, "No '=' character in metadata string %s.\n", v.str.c_str());
        std::string key(v.str.c_str(), val - v.str.c_str());
        val++;
        char type;
        int index = 0;
        const char *sspec = nullptr;
        parse_metadata_specifier(ctx, v.specifier.c_str(), &type, &index, &sspec);
        if (type == 's') {
            for (unsigned j = 0; j < oc->nb_streams; j++) {
                // Output stream j of this file is ctx->output_streams[ost_index + j].
                OutputStream *ost = ctx->output_streams[of->ost_index + j];
                int r = match_stream(ctx, oc, oc->streams[j], sspec);
                if (r < 0)
                    fatal_quiet(ctx);
                if (r == 0)
                    continue;
                // "rotate" is not stored as a tag. A fully numeric value such as "90" becomes the
                // stream's rotation override, and any other value is ignored without a message.
                if (key == "rotate") {
                    char *tail;
                    double theta = av_strtod(val, &tail);
                    if (!*tail) {
                        ost->rotate_overridden = 1;
                        ost->rotate_override_value = theta;
                    }
                } else {
                    av_dict_set(&oc->streams[j]->metadata, key.c_str(), *val ? val : nullptr, 0);
                }
            }
            continue;
        }
        // Global, chapter and program tags are found through tags_of, with the "-metadata" wording
        // for a bad index.
        AVDictionary **m = tags_of(ctx, oc, type, index, false);
        av_dict_set(m, key.c_str(), *val ? val : nullptr, 0);
    }
}

} // namespace lumaret_transcode
