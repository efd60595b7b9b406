// Filter-graph records of the engine and the functions that build them.
#ifndef LUMARET_LIBTRANSCODE_INTERNAL_FILTERS_H
#define LUMARET_LIBTRANSCODE_INTERNAL_FILTERS_H

#include "modules/libtranscode/transcode.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
}

#include <string>
#include <vector>

struct AVBufferRef;
struct AVFifo;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFilterInOut;
struct AVFormatContext;
struct AVFrame;

namespace lumaret_transcode {

struct InputFilter;
struct OutputFilter;
struct InputStream;
struct OutputStream;

// A graph description with its built graph and the filter records of its inputs and outputs; each
// record points back through its graph field.
struct FilterGraph {
    int index = 0;
    std::string graph_desc;
    AVFilterGraph *graph = nullptr;
    int reconfiguration = 0;
    std::vector<InputFilter *> inputs;
    std::vector<OutputFilter *> outputs;
};

struct InputFilter {
    AVFilterContext *filter = nullptr;
    // -1 while no input stream is bound.
    int ist_index = -1;
    FilterGraph *graph = nullptr;
    std::string name;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVFifo *frame_queue = nullptr; // of AVFrame*
    int format = -1;
    int width = 0, height = 0;
    AVRational sample_aspect_ratio{0, 1};
    int sample_rate = 0;
    // Zero-initialized, which is AV_CHANNEL_ORDER_UNSPEC with no channels.
    AVChannelLayout ch_layout{};
    AVBufferRef *hw_frames_ctx = nullptr;
    int eof = 0;
};

struct OutputFilter {
    AVFilterContext *filter = nullptr;
    // -1 while no output stream is bound.
    int ost_index = -1;
    FilterGraph *graph = nullptr;
    std::string name;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int width = 0, height = 0;
    // 0/0 while no frame rate is set.
    AVRational frame_rate{0, 0};
    int format = -1;
    int sample_rate = 0;
    AVChannelLayout ch_layout{};
    // Lists of allowed values; the names describe each list.
    std::vector<int> formats;          // allowed pixel/sample formats
    std::vector<AVChannelLayout> ch_layouts;
    std::vector<int> sample_rates;
    // The parsed pad of a complex graph output, kept until a stream is bound
    // to it (so an output with this set is still free).
    AVFilterInOut *out_tmp = nullptr;
};

// Filter graphs.
int init_simple_filtergraph(TranscodeContext *ctx, InputStream *ist, OutputStream *ost);
// configure_filtergraph builds or rebuilds the graph of fg, and free_filtergraph releases it.
int configure_filtergraph(TranscodeContext *ctx, FilterGraph *fg);
int filtergraph_is_simple(FilterGraph *fg);
int ifilter_has_all_input_formats(FilterGraph *fg);
int ifilter_parameters_from_frame(InputFilter *ifilter, const AVFrame *frame);
void free_filtergraph(FilterGraph *fg);

// Complex filter graphs (filtergraph_complex.cpp).
struct FileOptions;
// These complex-graph functions bind graph outputs to output streams; an output whose out_tmp is
// still set has no stream bound yet.
int init_complex_filtergraphs(TranscodeContext *ctx);
void bind_unlabelled_graph_outputs(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc);
void bind_labelled_graph_output(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, const std::string &label);
void check_filter_outputs(TranscodeContext *ctx);
void borrow_graph_sources(TranscodeContext *ctx);
void log_graph_mapping(TranscodeContext *ctx);

} // namespace lumaret_transcode

#endif
