/*
 * Holds the out-of-line FFmpeg helpers: the output deleter that closes the I/O context before
 * freeing, opening an input by URL, and finding and opening the decoder of the first video stream.
 * openFirstVideoDecoder builds on firstStreamIndex and returns a VideoDecoder whose status records
 * how far it got. The codec context it owns is kept only when every step succeeded.
 */
#include "modules/avsupport/avsupport.h"

namespace avsupport {

void OutputFormatDeleter::operator()(AVFormatContext *context) const
{
    if (!context)
        return;
    // Muxers flagged AVFMT_NOFILE have no I/O context of their own, so only the others get pb
    // closed; avio_closep also nulls pb before the context is freed.
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

InputFormat openInput(const char *url, int *error)
{
    AVFormatContext *context = nullptr;
    const int result = avformat_open_input(&context, url, nullptr, nullptr);
    if (error)
        *error = result;
    // On failure the library has freed the context already.
    return InputFormat(result < 0 ? nullptr : context);
}

int firstStreamIndex(const AVFormatContext *format, AVMediaType type)
{
    if (!format)
        return -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->codecpar && stream->codecpar->codec_type == type)
            return int(i);
    }
    return -1;
}

VideoDecoder openFirstVideoDecoder(const AVFormatContext *format)
{
    VideoDecoder decoder;
    decoder.streamIndex = firstStreamIndex(format, AVMEDIA_TYPE_VIDEO);
    if (decoder.streamIndex < 0)
        return decoder;
    const AVCodecParameters *parameters = format->streams[decoder.streamIndex]->codecpar;
    decoder.codec = avcodec_find_decoder(parameters->codec_id);
    if (!decoder.codec) {
        decoder.status = DecoderStatus::NoDecoder;
        return decoder;
    }
    // Set before the three steps so every early return below reports OpenFailed, while the
    // unique_ptr frees a partly set-up context.
    decoder.status = DecoderStatus::OpenFailed;
    CodecContext context(avcodec_alloc_context3(decoder.codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0
        || avcodec_open2(context.get(), decoder.codec, nullptr) < 0)
        return decoder;
    decoder.context = std::move(context);
    decoder.status = DecoderStatus::Opened;
    return decoder;
}

} // namespace avsupport
