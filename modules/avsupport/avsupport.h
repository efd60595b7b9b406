#pragma once

// Owning handles for FFmpeg objects: each releases its object with the
// library's own free function when it goes out of scope, whatever way a
// function ends. Plain std::unique_ptr, so get(), reset() and release() work
// as usual; the raw pointer goes to the FFmpeg calls.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace avsupport {

struct InputFormatDeleter
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
// An opened input (avformat_open_input).
using InputFormat = std::unique_ptr<AVFormatContext, InputFormatDeleter>;

struct OutputFormatDeleter
{
    // Closes the output's file, when the muxer has one and it was opened.
    void operator()(AVFormatContext *context) const;
};
// An output (avformat_alloc_output_context2), with its I/O context.
using OutputFormat = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;

struct CodecContextDeleter
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

struct ScalerDeleter
{
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

struct ResamplerDeleter
{
    void operator()(SwrContext *resampler) const { swr_free(&resampler); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerDeleter>;

struct AudioFifoDeleter
{
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

struct BufferDeleter
{
    void operator()(uint8_t *buffer) const { av_free(buffer); }
};
// A buffer from av_malloc.
using Buffer = std::unique_ptr<uint8_t, BufferDeleter>;

inline Frame allocFrame()
{
    return Frame(av_frame_alloc());
}

inline Packet allocPacket()
{
    return Packet(av_packet_alloc());
}

// Opens url with the format found by probing and no options; null on
// failure, with the library's code in *error when asked.
InputFormat openInput(const char *url, int *error = nullptr);

// The index of the first stream of that media type, or -1.
int firstStreamIndex(const AVFormatContext *format, AVMediaType type);

// How far opening the first video stream's decoder got.
enum class DecoderStatus {
    Opened,
    NoVideoStream,
    NoDecoder,  // no decoder for the stream's codec
    OpenFailed, // the context could not be made, filled or opened
};

struct VideoDecoder
{
    DecoderStatus status = DecoderStatus::NoVideoStream;
    int streamIndex = -1;         // the first video stream, when there is one
    const AVCodec *codec = nullptr; // its decoder, when found
    CodecContext context;         // open only with status Opened
};

// The first video stream of an opened input and its decoder, set up from the
// stream's parameters and opened without options.
VideoDecoder openFirstVideoDecoder(const AVFormatContext *format);

} // namespace avsupport
