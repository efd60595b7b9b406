// Attachments: files added to an output as attachment streams ("attach"),
// and attachment streams of an input written out as files
// ("dump_attachment").
#include "modules/libtranscode/internal/run.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avstring.h>
}

#include <cstdio>
#include <cstring>

namespace lumaret_transcode {

namespace {

// Attachments are fonts, cover pictures and small documents; a larger file
// is refused rather than read into memory and into the container header.
constexpr int64_t kMaxAttachmentBytes = 64 * 1024 * 1024;

// Writes a stream's extradata, which holds the attached file's bytes, to name or, when name is
// empty, to the stream's "filename" tag; no extradata only warns, while no name at all ends the
// run.
void write_attachment_file(TranscodeContext *ctx, AVStream *st, const char *name, int file_index)
{
    if (!st->codecpar->extradata_size) {
        av_log(nullptr, AV_LOG_WARNING, "No extradata to dump in stream #%d:%d.\n", file_index, st->index);
        return;
    }
    std::string filename = name;
    if (filename.empty()) {
        const AVDictionaryEntry *e = av_dict_get(st->metadata, "filename", nullptr, 0);
        if (e)
            filename = e->value;
    }
    if (filename.empty())
        fatal(ctx, "No filename specified and no 'filename' tag in stream #%d:%d.\n", file_index, st->index);
    check_output_overwrite(ctx, filename.c_str());

    // Written under a temporary name and renamed once complete, so a
    // reader never sees half a file under the final name.
    const char *proto = avio_find_protocol_name(filename.c_str());
    // Only a local file can be renamed, so other protocols are written straight to the final name.
    const bool plain_file = proto && !strcmp(proto, "file");
    std::string target = plain_file ? filename + ".part" : filename;
    AVIOContext *out = nullptr;
    if (avio_open2(&out, target.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) < 0)
        fatal(ctx, "Could not open file %s for writing.\n", filename.c_str());
    avio_write(out, st->codecpar->extradata, st->codecpar->extradata_size);
    avio_flush(out);
    // The error is read before closing, because avio_closep frees the context that holds it.
    int err = out->error;
    avio_closep(&out);
    if (plain_file) {
        const char *from = target.c_str(), *to = filename.c_str();
        // rename and remove take plain paths, so a "file:" prefix is stripped from both, e.g.
        // "file:a.ttf.part" becomes "a.ttf.part".
        av_strstart(from, "file:", &from);
        av_strstart(to, "file:", &to);
        // A write error or failed rename removes the partial file, so no .part file stays behind.
        if (err < 0 || rename(from, to) != 0) {
            remove(from);
            fatal(ctx, "Could not open file %s for writing.\n", filename.c_str());
        }
    }
}

} // namespace

void dump_attachments(TranscodeContext *ctx, FileOptions *o, AVFormatContext *ic, int file_index)
{
    for (const ScopedValue &v : o->dump_attachment) {
        for (unsigned j = 0; j < ic->nb_streams; j++) {
            // Every -dump_attachment value is tried against every stream, so a stream matched by
            // two specifiers is written twice.
            if (match_stream(ctx, ic, ic->streams[j], v.specifier.c_str()) == 1)
                write_attachment_file(ctx, ic->streams[j], v.str.c_str(), file_index);
        }
    }
}

void add_attachments(TranscodeContext *ctx, FileOptions *o, AVFormatContext *oc)
{
    for (const std::string &name : o->attachments) {
        AVIOContext *pb = nullptr;
        if (avio_open2(&pb, name.c_str(), AVIO_FLAG_READ, nullptr, nullptr) < 0)
            fatal(ctx, "Could not open attachment file %s.\n", name.c_str());
        int64_t len = avio_size(pb);
        // The whole file is read in one call, so a size of zero or below, from an empty file or a
        // protocol that cannot tell its size, is refused.
        if (len <= 0) {
            avio_closep(&pb);
            fatal(ctx, "Could not get size of the attachment %s.\n", name.c_str());
        }
        // The library requires zeroed padding after extradata; it is cleared once the read has
        // succeeded.
        uint8_t *attachment = len <= kMaxAttachmentBytes ? (uint8_t *)av_malloc(len + AV_INPUT_BUFFER_PADDING_SIZE)
                                                         : nullptr;
        if (!attachment) {
            avio_closep(&pb);
            fatal(ctx, "Attachment %s too large to fit into memory.\n", name.c_str());
        }
        int got = avio_read(pb, attachment, (int)len);
        avio_closep(&pb);
        if (got != len) {
            av_free(attachment);
            fatal(ctx, "Could not open attachment file %s.\n", name.c_str());
        }
        memset(attachment + len, 0, AV_INPUT_BUFFER_PADDING_SIZE);

        OutputStream *ost = new_other_stream(ctx, o, oc, AVMEDIA_TYPE_ATTACHMENT, -1);
        ost->stream_copy = 0;
        ost->encoding_needed = 0;
        // Both stages are marked finished because the stream sends no packets; its content travels
        // in the header as extradata.
        ost->finished = ENCODER_FINISHED | MUXER_FINISHED;
        ost->attachment_filename = name;
        // The stream's parameters take ownership of the attachment buffer, replacing any extradata
        // they had.
        av_freep(&ost->st->codecpar->extradata);
        ost->st->codecpar->extradata = attachment;
        ost->st->codecpar->extradata_size = (int)len;
        const char *p = strrchr(name.c_str(), '/');
        // The tag gets the part after the last slash, e.g. "fonts/a.ttf" gives "a.ttf"; a name
        // ending in a slash is used whole, and AV_DICT_DONT_OVERWRITE keeps a filename tag already
        // on the stream.
        av_dict_set(&ost->st->metadata, "filename", (p && p[1]) ? p + 1 : name.c_str(), AV_DICT_DONT_OVERWRITE);
    }
}

} // namespace lumaret_transcode
