// Complex filter graphs ("filter_complex", "lavfi", "filter_complex_script"):
// their inputs bound to input streams, their outputs to output streams.
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/fifo.h>
}

#include <cstring>

namespace lumaret_transcode {

namespace {

// A bit ORed into InputStream::decoding_needed, so it can sit beside other bits set on the same
// stream.
enum { DECODING_FOR_FILTER = 2 };

// "filter" or "filter:pad" when the filter has more than one pad on that side.
std::string describe_filter_link(AVFilterInOut *inout, bool is_output)
{
    // Names a pad for logs and messages: the instance name, or the filter type's name if the
    // instance has none, plus ":" and the pad name only when that side has more than one pad.
    AVFilterContext *f = inout->filter_ctx;
    const AVFilterPad *pads = is_output ? f->output_pads : f->input_pads;
    unsigned nb_pads = is_output ? f->nb_outputs : f->nb_inputs;
    std::string name = f->name ? f->name : f->filter->name;
    if (nb_pads > 1) {
        name += ":";
        name += avfilter_pad_get_name(pads, inout->pad_idx);
    }
    return name;
}

// Linear search for the stream's slot in ctx->input_streams, -1 if absent; init_input_filter
// passes a stream taken from that table, so there it is always found.
int index_of_stream(TranscodeContext *ctx, InputStream *ist)
{
    for (int i = 0; i < ctx->nb_input_streams; i++)
        if (ctx->input_streams[i] == ist)
            return i;
    return -1;
}

void init_input_filter(TranscodeContext *ctx, FilterGraph *fg, AVFilterInOut *in)
{
    AVMediaType type = avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx);
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
        fatal(ctx, "Only video and audio filters supported currently.\n");
    InputStream *ist = nullptr;
    if (in->name) {
        char *p;
        // A label such as "1:a" parses as file 1 with p at ":a"; base 0 also accepts "0x1". A
        // label with no leading number gives file 0 with p at its start, so the whole label
        // becomes the specifier.
        int file_idx = (int)strtol(in->name, &p, 0);
        if (file_idx < 0 || file_idx >= ctx->nb_input_files)
            fatal(ctx, "Invalid file index %d in filtergraph description %s.\n", file_idx, fg->graph_desc.c_str());
        InputFile *f = ctx->input_files[file_idx];
        AVFormatContext *s = f->ctx;
        const char *spec = *p == ':' ? p + 1 : p;
        unsigned i;
        for (i = 0; i < s->nb_streams; i++) {
            AVMediaType stream_type = s->streams[i]->codecpar->codec_type;
            // A subtitle stream is accepted for a video pad; configure_input_video_filter later
            // prepares it through sub2video_prepare.
            if (stream_type != type && !(stream_type == AVMEDIA_TYPE_SUBTITLE && type == AVMEDIA_TYPE_VIDEO))
                continue;
            if (match_stream(ctx, s, s->streams[i], spec) == 1) {
                // File-local stream i maps to global slot f->ist_index + i.
                ist = ctx->input_streams[f->ist_index + i];
                break;
            }
        }
        if (!ist)
            fatal(ctx, "Stream specifier '%s' in filtergraph description %s matches no streams.\n", p,
                  fg->graph_desc.c_str());
        if (ist->user_set_discard == AVDISCARD_ALL)
            fatal(ctx, "Stream specifier '%s' in filtergraph description %s matches a disabled input stream.\n", p,
                  fg->graph_desc.c_str());
    } else {
        // The first stream of the pad's type that no output took yet.
        for (int i = 0; i < ctx->nb_input_streams; i++) {
            InputStream *cand = ctx->input_streams[i];
            if (cand->user_set_discard == AVDISCARD_ALL)
                continue;
            // A nonzero discard means no graph has taken the stream yet; since each bound stream
            // gets discard = 0 below, two unlabelled audio pads with audio streams 0 and 1
            // available receive 0 and then 1.
            if (cand->dec_ctx->codec_type == type && cand->discard) {
                ist = cand;
                break;
            }
        }
        if (!ist)
            fatal(ctx, "Cannot find a matching stream for unlabeled input pad %d on filter %s\n", in->pad_idx,
                  in->filter_ctx->name);
    }
    // Marks the stream as taken, asks for it to be decoded for filtering, and clears the AVStream
    // discard so the demuxer delivers its packets.
    ist->discard = 0;
    ist->decoding_needed |= DECODING_FOR_FILTER;
    ist->st->discard = AVDISCARD_NONE;

    // fg->inputs owns the new filter and free_filtergraph deletes it; ist->filters only points at
    // it.
    InputFilter *ifilter = new InputFilter();
    fg->inputs.push_back(ifilter);
    ifilter->ist_index = index_of_stream(ctx, ist);
    ifilter->graph = fg;
    ifilter->type = ist->st->codecpar->codec_type;
    ifilter->name = describe_filter_link(in, false);
    ifilter->format = -1;
    // Starts with room for 8 frame pointers and grows; frames wait here until the graph's input
    // formats are known.
    ifilter->frame_queue = av_fifo_alloc2(8, sizeof(AVFrame *), AV_FIFO_FLAG_AUTO_GROW);
    if (!ifilter->frame_queue)
        fatal(ctx, "Could not allocate the frame queue of a filter graph input.\n");
    ist->filters.push_back(ifilter);
}

// Parses the description once in a scratch graph to learn its inputs and
// outputs.
int init_complex_filtergraph(TranscodeContext *ctx, FilterGraph *fg)
{
    AVFilterGraph *graph = avfilter_graph_alloc();
    if (!graph)
        return AVERROR(ENOMEM);
    // One thread is enough, since this graph is only parsed and never configured or run.
    graph->nb_threads = 1;
    AVFilterInOut *inputs = nullptr, *outputs = nullptr;
    int ret = avfilter_graph_parse2(graph, fg->graph_desc.c_str(), &inputs, &outputs);
    if (ret < 0) {
        avfilter_graph_free(&graph);
        return ret;
    }
    // fatal inside init_input_filter leaves by a throw, so the pad lists and the scratch graph are
    // freed here before the throw continues.
    try {
        for (AVFilterInOut *cur = inputs; cur; cur = cur->next)
            init_input_filter(ctx, fg, cur);
    } catch (...) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        avfilter_graph_free(&graph);
        throw;
    }
    avfilter_inout_free(&inputs);
    for (AVFilterInOut *cur = outputs; cur;) {
        OutputFilter *ofilter = new OutputFilter();
        fg->outputs.push_back(ofilter);
        ofilter->graph = fg;
        ofilter->format = -1;
        // Each output keeps its own AVFilterInOut in out_tmp until a stream is bound; cutting next
        // below makes each one a single-element list that avfilter_inout_free releases on its own.
        ofilter->out_tmp = cur;
        ofilter->type = avfilter_pad_get_type(cur->filter_ctx->output_pads, cur->pad_idx);
        ofilter->name = describe_filter_link(cur, true);
        AVFilterInOut *next = cur->next;
        cur->next = nullptr;
        cur = next;
    }
    // The pads kept in out_tmp point into the scratch graph only through
    // their filter context, which is read (type, name) before this point;
    // binding needs nothing else from it.
    for (OutputFilter *o : fg->outputs)
        o->out_tmp->filter_ctx = nullptr;
    // The real graph is built later by configure_filtergraph from graph_desc; only the learned
    // inputs and outputs outlive this scratch graph.
    avfilter_graph_free(&graph);
    return 0;
}

// Creates a new video or audio stream in oc for ofilter and links the two; the stream's index is
// taken as the last slot of ctx->output_streams.
void bind_filter_output(TranscodeContext *ctx, OutputFilter *ofilter, FileOptions *o, AVFormatContext *oc)
{
    OutputStream *ost;
    switch (ofilter->type) {
    case AVMEDIA_TYPE_VIDEO: ost = new_video_stream(ctx, o, oc, -1); break;
    case AVMEDIA_TYPE_AUDIO: ost = new_audio_stream(ctx, o, oc, -1); break;
    default: fatal(ctx, "Only video and audio filters are supported currently.\n");
    }
    ost->filter = ofilter;
    ofilter->ost_index = ctx->nb_output_streams - 1;
    ofilter->format = -1;
    if (ost->stream_copy)
        fatal(ctx, "Streamcopy requested for output stream %d:%d, which is fed from a complex filtergraph. Filtering "
                   "and streamcopy cannot be used together.\n", ost->file_index, ost->index);
    // A per-stream filter option cannot also apply to a graph-fed stream; the message names
    // filters when it is set, otherwise filters_script.
    if (!ost->filters.empty() || !ost->filters_script.empty()) {
        const char *opt = !ost->filters.empty() ? "-vf/-af/-filter" : "-filter_script";
        fatal(ctx, "%s '%s' was specified through the %s option for output stream %d:%d, which is fed from a complex "
                   "filtergraph.\n%s and -filter_complex cannot be used together for the same stream.\n",
              !ost->filters.empty() ? "Filtergraph" : "Filtergraph script",
              !ost->filters.empty() ? ost->filters.c_str() : ost->filters_script.c_str(), opt, ost->file_index,
              ost->index, !ost->filters.empty() ? "Filtergraph" : "Filtergraph script");
    }
    // Freeing out_tmp also nulls it, which marks the output as bound: both bind functions skip
    // outputs whose out_tmp is null.
    avfilter_inout_free(&ofilter->out_tmp);
}

} // namespace

// Builds one FilterGraph per stored description, in order, and returns the first parse error;
// graphs already created stay in ctx->filtergraphs.
int init_complex_filtergraphs(TranscodeContext *ctx)
{
    for (const std::string &desc : ctx->state->complex_graph_descs) {
        grow_table(ctx, &ctx->filtergraphs, &ctx->nb_filtergraphs);
        FilterGraph *fg = new FilterGraph();
        ctx->filtergraphs[ctx->nb_filtergraphs - 1] = fg;
        fg->index = ctx->nb_filtergraphs - 1;
        fg->graph_desc = desc;
        int ret = init_complex_filtergraph(ctx, fg);
        if (ret < 0)
            return ret;
    }
    return 0;
}

// Binds each unbound, unlabelled output of every graph to the output file being opened, setting
// that file's disable flag for the output's media type first.
void bind_unlabelled_graph_outputs(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc)
{
    for (int i = 0; i < ctx->nb_filtergraphs; i++) {
        FilterGraph *fg = ctx->filtergraphs[i];
        for (OutputFilter *ofilter : fg->outputs) {
            if (!ofilter->out_tmp || ofilter->out_tmp->name)
                continue;
            switch (ofilter->type) {
            case AVMEDIA_TYPE_VIDEO: o->video_disable = 1; break;
            case AVMEDIA_TYPE_AUDIO: o->audio_disable = 1; break;
            case AVMEDIA_TYPE_SUBTITLE: o->subtitle_disable = 1; break;
            default: break;
            }
            bind_filter_output(ctx, ofilter, o, oc);
        }
    }
}

// Binds the first unbound output whose label equals label; using a label a second time finds that
// output already bound (out_tmp null) and stops the run.
void bind_labelled_graph_output(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, const std::string &label)
{
    for (int i = 0; i < ctx->nb_filtergraphs; i++) {
        for (OutputFilter *ofilter : ctx->filtergraphs[i]->outputs) {
            AVFilterInOut *out = ofilter->out_tmp;
            if (out && out->name && label == out->name) {
                bind_filter_output(ctx, ofilter, o, oc);
                return;
            }
        }
    }
    fatal(ctx, "Output with label '%s' does not exist in any defined filter graph, or was already used elsewhere.\n",
          label.c_str());
}

// Every output of every graph must be bound by now; the first one still at ost_index -1 stops the
// run.
void check_filter_outputs(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_filtergraphs; i++) {
        for (OutputFilter *ofilter : ctx->filtergraphs[i]->outputs) {
            if (ofilter->ost_index < 0)
                fatal(ctx, "Filter %s has an unconnected output\n", ofilter->name.c_str());
        }
    }
}

// For a complex graph with exactly one input, each of its output streams that has no source yet
// takes that input's stream index; graphs with several inputs leave sources unset.
void borrow_graph_sources(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_filtergraphs; i++) {
        FilterGraph *fg = ctx->filtergraphs[i];
        if (filtergraph_is_simple(fg) || fg->inputs.size() != 1)
            continue;
        for (OutputFilter *ofilter : fg->outputs) {
            OutputStream *ost = ctx->output_streams[ofilter->ost_index];
            if (ost->source_index >= 0)
                continue;
            ost->source_index = fg->inputs[0]->ist_index;
        }
    }
}

// Prints one line per input of each complex graph, e.g. "  Stream #0:1 (aac) -> name", adding "
// (graph 2)" only when more than one graph exists; "?" marks a stream with no decoder.
void log_graph_mapping(TranscodeContext *ctx)
{
    for (int i = 0; i < ctx->nb_filtergraphs; i++) {
        FilterGraph *fg = ctx->filtergraphs[i];
        if (filtergraph_is_simple(fg))
            continue;
        for (InputFilter *ifilter : fg->inputs) {
            InputStream *ist = ctx->input_streams[ifilter->ist_index];
            av_log(nullptr, AV_LOG_INFO, "  Stream #%d:%d (%s) -> %s", ist->file_index, ist->st->index,
                   ist->dec ? ist->dec->name : "?", ifilter->name.c_str());
            if (ctx->nb_filtergraphs > 1)
                av_log(nullptr, AV_LOG_INFO, " (graph %d)", fg->index);
            av_log(nullptr, AV_LOG_INFO, "\n");
        }
    }
}

} // namespace lumaret_transcode
