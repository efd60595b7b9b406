// Choosing the streams of an output file: automatically (the best video and
// audio stream, subtitles and data a muxer can take) or from "-map".
#include "modules/libtranscode/internal/run.h"

#include <cstring>

namespace lumaret_transcode {

namespace {

// A stream counts as having frames when the demuxer has flagged new packets for it or its header
// gives a positive frame count; both automatic choosers weight this most heavily.
bool stream_has_frames(AVStream *st)
{
    return (st->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) || st->nb_frames > 0;
}

// Adds at most one video stream, at most one audio stream and at most one subtitle stream, then
// every matching data stream; each kind is tried only when its disable flag is clear and, for
// video, audio and data, when a codec can be guessed for the filename.
void select_automatic_streams(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, const char *filename)
{
    // Video: the largest picture, preferring streams with frames and default ones.
    if (!o->video_disable && av_guess_codec(oc->oformat, nullptr, filename, nullptr, AVMEDIA_TYPE_VIDEO) != AV_CODEC_ID_NONE) {
        int64_t area = 0;
        int idx = -1;
        // When this query result equals the APIC tag, the check below lets only attached pictures
        // win.
        int qcr = avformat_query_codec(oc->oformat, oc->oformat->video_codec, 0);
        for (int i = 0; i < ctx->nb_input_streams; i++) {
            InputStream *ist = ctx->input_streams[i];
            if (ist->st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || ist->user_set_discard == AVDISCARD_ALL)
                continue;
            // Example: a 1920x1080 stream with frames scores 2,073,600 + 100,000,000 =
            // 102,073,600, while a default 3840x2160 stream without frames scores 8,294,400 +
            // 5,000,000 = 13,294,400, so the stream with frames wins.
            int64_t new_area = (int64_t)ist->st->codecpar->width * ist->st->codecpar->height +
                               100000000 * (stream_has_frames(ist->st) ? 1 : 0) +
                               5000000 * !!(ist->st->disposition & AV_DISPOSITION_DEFAULT);
            // An attached picture scores 1, so it wins only if no other video stream scores above
            // 1; since area starts at 0, a stream scoring 0 is never picked.
            if (ist->st->disposition & AV_DISPOSITION_ATTACHED_PIC)
                new_area = 1;
            if (new_area > area) {
                // The skip applies only to a candidate that would otherwise win, so area always
                // holds the best accepted score.
                if ((qcr == MKTAG('A', 'P', 'I', 'C')) && !(ist->st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                    continue;
                area = new_area;
                idx = i;
            }
        }
        if (idx >= 0)
            new_video_stream(ctx, o, oc, idx);
    }
    if (!o->audio_disable && av_guess_codec(oc->oformat, nullptr, filename, nullptr, AVMEDIA_TYPE_AUDIO) != AV_CODEC_ID_NONE) {
        int64_t best_score = 0;
        int idx = -1;
        for (int i = 0; i < ctx->nb_input_streams; i++) {
            InputStream *ist = ctx->input_streams[i];
            if (ist->st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || ist->user_set_discard == AVDISCARD_ALL)
                continue;
            // Same scheme with the channel count in place of the area: stereo with frames scores
            // 100,000,002 and beats a default 6-channel stream without frames at 5,000,006. Ties
            // keep the earlier stream because the comparison is strict.
            int64_t score = ist->st->codecpar->ch_layout.nb_channels +
                            100000000 * (stream_has_frames(ist->st) ? 1 : 0) +
                            5000000 * !!(ist->st->disposition & AV_DISPOSITION_DEFAULT);
            if (score > best_score) {
                best_score = score;
                idx = i;
            }
        }
        if (idx >= 0)
            new_audio_stream(ctx, o, oc, idx);
    }
    if (!o->subtitle_disable) {
        // Subtitles are considered only when the format's default subtitle codec has an encoder or
        // a codec name was given with specifier "s".
        const AVCodec *enc = avcodec_find_encoder(oc->oformat->subtitle_codec);
        bool named = false;
        for (const ScopedValue &v : o->codec_names)
            named = named || v.specifier == "s";
        if (enc || named) {
            for (int i = 0; i < ctx->nb_input_streams; i++) {
                InputStream *ist = ctx->input_streams[i];
                if (ist->st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || ist->user_set_discard == AVDISCARD_ALL)
                    continue;
                const AVCodecDescriptor *input_descriptor = avcodec_descriptor_get(ist->st->codecpar->codec_id);
                const AVCodecDescriptor *output_descriptor = enc ? avcodec_descriptor_get(enc->id) : nullptr;
                int input_props = 0, output_props = 0;
                if (input_descriptor)
                    input_props = input_descriptor->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB);
                if (output_descriptor)
                    output_props = output_descriptor->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB);
                // Accepted when a codec was named, when input and output share the text or bitmap
                // kind, or when either descriptor has no properties at all; the break stops at the
                // first accepted stream.
                if (named || (input_props & output_props) ||
                    (input_descriptor && output_descriptor && (!input_descriptor->props || !output_descriptor->props))) {
                    new_other_stream(ctx, o, oc, AVMEDIA_TYPE_SUBTITLE, i);
                    break;
                }
            }
        }
    }
    if (!o->data_disable) {
        AVCodecID codec_id = av_guess_codec(oc->oformat, nullptr, filename, nullptr, AVMEDIA_TYPE_DATA);
        // Every non-discarded data stream whose codec equals the guessed one is added; when
        // nothing is guessed the loop does not run.
        for (int i = 0; codec_id != AV_CODEC_ID_NONE && i < ctx->nb_input_streams; i++) {
            InputStream *ist = ctx->input_streams[i];
            if (ist->user_set_discard == AVDISCARD_ALL)
                continue;
            if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_DATA && ist->st->codecpar->codec_id == codec_id)
                new_other_stream(ctx, o, oc, AVMEDIA_TYPE_DATA, i);
        }
    }
}

// Maps are handled in order, so output streams are created in map order.
void select_mapped_streams(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc)
{
    RunOptions *ro = ctx->opts;
    for (const StreamMap &map : o->stream_maps) {
        if (map.disabled)
            continue;
        // A labelled map takes a filter graph output instead of an input stream.
        if (!map.linklabel.empty()) {
            bind_labelled_graph_output(ctx, o, oc, map.linklabel);
            continue;
        }
        // Input streams of all files share one array, and a file's streams start at its ist_index;
        // if file 1 starts at 3, map 1:2 picks entry 5.
        int src_idx = ctx->input_files[map.file_index]->ist_index + map.stream_index;
        InputStream *ist = ctx->input_streams[src_idx];
        if (ist->user_set_discard == AVDISCARD_ALL)
            fatal(ctx, "Stream #%d:%d is disabled and cannot be mapped.\n", map.file_index, ist->st->index);
        AVMediaType type = ist->st->codecpar->codec_type;
        // A mapped stream of a disabled kind is skipped without a message.
        if ((o->subtitle_disable && type == AVMEDIA_TYPE_SUBTITLE) || (o->audio_disable && type == AVMEDIA_TYPE_AUDIO) ||
            (o->video_disable && type == AVMEDIA_TYPE_VIDEO) || (o->data_disable && type == AVMEDIA_TYPE_DATA))
            continue;
        OutputStream *ost = nullptr;
        switch (type) {
        case AVMEDIA_TYPE_VIDEO: ost = new_video_stream(ctx, o, oc, src_idx); break;
        case AVMEDIA_TYPE_AUDIO: ost = new_audio_stream(ctx, o, oc, src_idx); break;
        case AVMEDIA_TYPE_SUBTITLE:
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT: ost = new_other_stream(ctx, o, oc, type, src_idx); break;
        // Unknown types are copied only with copy_unknown; otherwise they fall through to the
        // unsupported path, which is fatal unless ignore_unknown is set.
        case AVMEDIA_TYPE_UNKNOWN:
            if (ro->copy_unknown) {
                ost = new_other_stream(ctx, o, oc, AVMEDIA_TYPE_UNKNOWN, src_idx);
                break;
            }
            /* fall through */
        default:
            av_log(nullptr, ro->ignore_unknown ? AV_LOG_WARNING : AV_LOG_FATAL,
                   "Cannot map stream #%d:%d - unsupported type.\n", map.file_index, map.stream_index);
            if (!ro->ignore_unknown)
                fatal(ctx, "If you want unsupported types ignored instead of failing, please use the -ignore_unknown "
                           "option\nIf you want them copied, please use -copy_unknown\n");
        }
        // The sync stream uses the same file-offset rule; it is set only when a stream was
        // created.
        if (ost)
            ost->sync_ist = ctx->input_streams[ctx->input_files[map.sync_file_index]->ist_index + map.sync_stream_index];
    }
}

} // namespace

void select_output_streams(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc, const char *filename)
{
    // Unlabelled filter graph outputs are bound in both cases; automatic selection runs only when
    // no maps were given.
    bind_unlabelled_graph_outputs(ctx, o, oc);
    if (o->stream_maps.empty())
        select_automatic_streams(ctx, o, oc, filename);
    else
        select_mapped_streams(ctx, o, oc);
}

} // namespace lumaret_transcode
