// Reference transcode for the engine benchmark: a plain decode -> encode loop
// over libavformat/libavcodec/libswscale/libswresample with fixed settings, no
// option engine and no filter graph. It does the job of the engine argument
// vector
//
//   -i IN -vcodec libx264 -preset PRESET -b:v VBITRATE -acodec aac -b:a ABITRATE -y OUT
//
// Usage: lumaret_bench_refpipeline IN OUT [PRESET] [VBITRATE] [ABITRATE]
// At the end it prints "wall <s> s", "maxrss <kB> kB" and "cpu <s> s" (user
// plus system time) to standard error.
#include "modules/avsupport/avsupport.h"
#include "modules/avsupport/processstats.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Per-stream state. in_index stays -1 when the input has no stream of that kind. next_pts counts
// in the encoder's time base: frames for video (time base 1/rate) and samples for audio
// (1/sample_rate).
struct Stream {
    int in_index = -1;
    avsupport::CodecContext dec;
    avsupport::CodecContext enc;
    AVStream *out = nullptr;
    int64_t next_pts = 0;
};

// Released at the end of main, or by exit() after an error.
avsupport::InputFormat ic;
avsupport::OutputFormat oc;
Stream video, audio;
// Built once, from the first frame whose format or size differs from the encoder's, and reused for
// every later frame; scaled is the frame it writes into.
avsupport::Scaler sws;
avsupport::Frame scaled;
avsupport::Resampler swr;
// Collects resampled audio so the encoder is always fed frames of exactly frame_size samples.
avsupport::AudioFifo fifo;
// One output packet shared by both streams; write_packets refills it on each receive.
avsupport::Packet opkt;

// Turns a libav error code into text, prints it after the name of the failing step, and ends the
// process with status 1.
[[noreturn]] void die(const char *what, int err)
{
    char buf[128];
    av_strerror(err, buf, sizeof(buf));
    fprintf(stderr, "%s: %s\n", what, buf);
    exit(1);
}

// Setting pkt_timebase keeps the decoder's frame timestamps in the stream's time base, which
// encode_video rescales from. "threads" "auto" lets libavcodec pick the thread count.
avsupport::CodecContext open_decoder(AVStream *st)
{
    const AVCodec *c = avcodec_find_decoder(st->codecpar->codec_id);
    avsupport::CodecContext owner(avcodec_alloc_context3(c));
    AVCodecContext *d = owner.get();
    avcodec_parameters_to_context(d, st->codecpar);
    d->pkt_timebase = st->time_base;
    AVDictionary *o = nullptr;
    av_dict_set(&o, "threads", "auto", 0);
    int ret = avcodec_open2(d, c, &o);
    av_dict_free(&o);
    if (ret < 0)
        die("open decoder", ret);
    return owner;
}

// Drains every packet the encoder has ready. EAGAIN means it needs more input; EOF means it is
// fully flushed after a null frame. Each packet is rescaled to the muxer stream's time base, which
// avformat_write_header may have changed.
void write_packets(Stream &s)
{
    while (true) {
        int ret = avcodec_receive_packet(s.enc.get(), opkt.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return;
        if (ret < 0)
            die("encode", ret);
        av_packet_rescale_ts(opkt.get(), s.enc->time_base, s.out->time_base);
        opkt->stream_index = s.out->index;
        if ((ret = av_interleaved_write_frame(oc.get(), opkt.get())) < 0)
            die("write", ret);
    }
}

// A null frame flushes the encoder. Because the encoder's size is copied from the decoder, a
// mismatch is normally only the pixel format, for example a 10-bit source converted to 8-bit YUV
// 4:2:0.
void encode_video(AVFrame *frame)
{
    AVFrame *in = frame;
    if (frame && (frame->format != video.enc->pix_fmt || frame->width != video.enc->width ||
                  frame->height != video.enc->height)) {
        if (!sws)
            sws.reset(sws_getContext(frame->width, frame->height, (AVPixelFormat)frame->format, video.enc->width,
                                 video.enc->height, video.enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        // The old buffer is released and a new one allocated for each conversion, so a picture the
        // encoder still holds is not painted over.
        av_frame_unref(scaled.get());
        scaled->format = video.enc->pix_fmt;
        scaled->width = video.enc->width;
        scaled->height = video.enc->height;
        av_frame_get_buffer(scaled.get(), 0);
        sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, scaled->data, scaled->linesize);
        in = scaled.get();
    }
    if (in) {
        // Rescales to the 1/rate time base: with a 1/90000 stream and 25 fps, ts 7200 becomes 2. A
        // missing timestamp takes next_pts. The clamp keeps pts strictly increasing: if two frames
        // both round to 2, the second gets 3.
        int64_t ts = frame->best_effort_timestamp;
        in->pts = ts == AV_NOPTS_VALUE ? video.next_pts
                                       : av_rescale_q(ts, ic->streams[video.in_index]->time_base, video.enc->time_base);
        if (in->pts < video.next_pts)
            in->pts = video.next_pts;
        video.next_pts = in->pts + 1;
        // Clears the decoder's frame type so the encoder chooses its own frame types.
        in->pict_type = AV_PICTURE_TYPE_NONE;
    }
    int ret = avcodec_send_frame(video.enc.get(), in);
    if (ret < 0)
        die("send video frame", ret);
    write_packets(video);
}

// Sends whole frames of frame_size samples, 1024 for AAC. With 2500 samples queued and flush
// false, two frames go out and 452 samples wait; with flush true, a final 452-sample frame
// follows. pts is the running sample count: 0, 1024, 2048.
void encode_audio_fifo(bool flush)
{
    const int n = audio.enc->frame_size;
    while (av_audio_fifo_size(fifo.get()) >= n || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
        avsupport::Frame owner = avsupport::allocFrame();
        AVFrame *f = owner.get();
        f->nb_samples = FFMIN(n, av_audio_fifo_size(fifo.get()));
        f->format = audio.enc->sample_fmt;
        f->sample_rate = audio.enc->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &audio.enc->ch_layout);
        av_frame_get_buffer(f, 0);
        av_audio_fifo_read(fifo.get(), (void **)f->data, f->nb_samples);
        f->pts = audio.next_pts;
        audio.next_pts += f->nb_samples;
        int ret = avcodec_send_frame(audio.enc.get(), f);
        if (ret < 0)
            die("send audio frame", ret);
        write_packets(audio);
    }
}

// swr_get_out_samples gives an upper bound that includes samples buffered in the resampler; 1024
// input samples at 44100 Hz give about 1115 at 48000 Hz. The converted samples go into a temporary
// buffer, are appended to the fifo, and the buffer is freed.
void push_audio(AVFrame *frame)
{
    uint8_t **conv = nullptr;
    int out_samples = swr_get_out_samples(swr.get(), frame->nb_samples);
    av_samples_alloc_array_and_samples(&conv, nullptr, audio.enc->ch_layout.nb_channels, out_samples,
                                       audio.enc->sample_fmt, 0);
    int got = swr_convert(swr.get(), conv, out_samples, (const uint8_t **)frame->extended_data, frame->nb_samples);
    if (got > 0)
        av_audio_fifo_write(fifo.get(), (void **)conv, got);
    av_freep(&conv[0]);
    av_freep(&conv);
    encode_audio_fifo(false);
}

// A null packet puts the decoder into draining. A send error other than EOF drops that packet
// without decoding it. Every frame the decoder yields is routed by the Stream's address, then
// unreferenced for reuse.
void decode(Stream &s, AVPacket *pkt, AVFrame *frame)
{
    int ret = avcodec_send_packet(s.dec.get(), pkt);
    if (ret < 0 && ret != AVERROR_EOF)
        return;
    while ((ret = avcodec_receive_frame(s.dec.get(), frame)) >= 0) {
        if (&s == &video)
            encode_video(frame);
        else
            push_audio(frame);
        av_frame_unref(frame);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s IN OUT [PRESET] [VBITRATE] [ABITRATE]\n", argv[0]);
        return 2;
    }
    const char *preset = argc > 3 ? argv[3] : "veryfast";
    const int64_t vbitrate = argc > 4 ? atoll(argv[4]) : 8000000;
    const int64_t abitrate = argc > 5 ? atoll(argv[5]) : 320000;
    av_log_set_level(AV_LOG_ERROR);
    const int64_t start = av_gettime_relative();

    int ret = 0;
    ic = avsupport::openInput(argv[1], &ret);
    if (!ic)
        die("open input", ret);
    if ((ret = avformat_find_stream_info(ic.get(), nullptr)) < 0)
        die("stream info", ret);
    // Yields a negative value when the input lacks that kind of stream, and the matching block
    // below is then skipped.
    video.in_index = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio.in_index = av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVFormatContext *output = nullptr;
    if ((ret = avformat_alloc_output_context2(&output, nullptr, nullptr, argv[2])) < 0)
        die("output format", ret);
    oc.reset(output);

    if (video.in_index >= 0) {
        AVStream *ist = ic->streams[video.in_index];
        video.dec = open_decoder(ist);
        const AVCodec *c = avcodec_find_encoder_by_name("libx264");
        video.enc.reset(avcodec_alloc_context3(c));
        video.enc->width = video.dec->width;
        video.enc->height = video.dec->height;
        video.enc->pix_fmt = AV_PIX_FMT_YUV420P;
        video.enc->sample_aspect_ratio = video.dec->sample_aspect_ratio;
        // Falls back to 25 fps when no rate can be guessed. The time base is its inverse, one tick
        // per frame.
        AVRational rate = av_guess_frame_rate(ic.get(), ist, nullptr);
        if (!rate.num)
            rate = AVRational{25, 1};
        video.enc->framerate = rate;
        video.enc->time_base = av_inv_q(rate);
        video.enc->bit_rate = vbitrate;
        // Must be set before avcodec_open2 so the encoder puts its headers in extradata for the
        // container.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            video.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *o = nullptr;
        av_dict_set(&o, "preset", preset, 0);
        av_dict_set(&o, "threads", "auto", 0);
        if ((ret = avcodec_open2(video.enc.get(), c, &o)) < 0)
            die("open video encoder", ret);
        av_dict_free(&o);
        // Created after the encoder is opened so that codecpar receives the encoder's extradata.
        video.out = avformat_new_stream(oc.get(), nullptr);
        avcodec_parameters_from_context(video.out->codecpar, video.enc.get());
        video.out->time_base = video.enc->time_base;
        video.out->avg_frame_rate = rate;
        scaled = avsupport::allocFrame();
    }
    if (audio.in_index >= 0) {
        AVStream *ist = ic->streams[audio.in_index];
        audio.dec = open_decoder(ist);
        const AVCodec *c = avcodec_find_encoder_by_name("aac");
        audio.enc.reset(avcodec_alloc_context3(c));
        audio.enc->sample_rate = audio.dec->sample_rate;
        av_channel_layout_copy(&audio.enc->ch_layout, &audio.dec->ch_layout);
        // An input with an unknown channel layout is encoded as default stereo.
        if (!audio.enc->ch_layout.nb_channels)
            av_channel_layout_default(&audio.enc->ch_layout, 2);
        // Planar float, the sample format libavcodec's AAC encoder takes.
        audio.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio.enc->time_base = AVRational{1, audio.enc->sample_rate};
        audio.enc->bit_rate = abitrate;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            audio.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *o = nullptr;
        av_dict_set(&o, "threads", "auto", 0);
        if ((ret = avcodec_open2(audio.enc.get(), c, &o)) < 0)
            die("open audio encoder", ret);
        av_dict_free(&o);
        audio.out = avformat_new_stream(oc.get(), nullptr);
        avcodec_parameters_from_context(audio.out->codecpar, audio.enc.get());
        audio.out->time_base = audio.enc->time_base;
        SwrContext *resampler = nullptr;
        // Converts from the decoder's layout, format and rate to the encoder's in one step.
        swr_alloc_set_opts2(&resampler, &audio.enc->ch_layout, audio.enc->sample_fmt, audio.enc->sample_rate,
                            &audio.dec->ch_layout, audio.dec->sample_fmt, audio.dec->sample_rate, 0, nullptr);
        swr.reset(resampler);
        if (!swr || swr_init(swr.get()) < 0)
            die("resampler", AVERROR(EINVAL));
        // Starts with room for one frame; av_audio_fifo_write grows it as needed.
        fifo.reset(av_audio_fifo_alloc(audio.enc->sample_fmt, audio.enc->ch_layout.nb_channels, audio.enc->frame_size));
    }
    // Formats flagged AVFMT_NOFILE do their own I/O, so no file is opened for them.
    if (!(oc->oformat->flags & AVFMT_NOFILE) && (ret = avio_open(&oc->pb, argv[2], AVIO_FLAG_WRITE)) < 0)
        die("open output", ret);
    if ((ret = avformat_write_header(oc.get(), nullptr)) < 0)
        die("write header", ret);

    opkt = avsupport::allocPacket();
    avsupport::Packet packet = avsupport::allocPacket();
    avsupport::Frame decoded = avsupport::allocFrame();
    AVPacket *pkt = packet.get();
    AVFrame *frame = decoded.get();
    // Packets from streams other than the two chosen ones are dropped.
    while (av_read_frame(ic.get(), pkt) >= 0) {
        if (pkt->stream_index == video.in_index)
            decode(video, pkt, frame);
        else if (pkt->stream_index == audio.in_index)
            decode(audio, pkt, frame);
        av_packet_unref(pkt);
    }
    // End of input: the decoder is drained with a null packet, then the encoder with a null frame.
    if (video.dec) {
        decode(video, nullptr, frame);
        encode_video(nullptr);
    }
    // Audio drains in three steps: the decoder, the fifo's partial last frame, and finally the
    // encoder.
    if (audio.dec) {
        decode(audio, nullptr, frame);
        encode_audio_fifo(true);
        avcodec_send_frame(audio.enc.get(), nullptr);
        write_packets(audio);
    }
    av_write_trailer(oc.get());
    avio_closep(&oc->pb);
    fprintf(stderr, "wall %.3f s\n", (av_gettime_relative() - start) / 1e6);
    avsupport::printProcessStats(stderr);
    return 0;
}
