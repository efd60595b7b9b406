// Small synthetic clips for the tests, written and read back with the FFmpeg
// libraries. Qt-free; the Qt-facing fixtures (mediafixtures.h and the media
// library's own) are thin layers over it.
#ifndef LUMARET_TESTS_SUPPORT_MEDIAWRITER_H
#define LUMARET_TESTS_SUPPORT_MEDIAWRITER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ClipSpec {
    int width = 320;
    int height = 240;
    int fps = 25;
    double seconds = 2.0;
    bool video = true;
    bool audio = true;
    int sample_rate = 44100;
    int channels = 2;
    std::string video_codec = "mpeg4";
    std::string audio_codec = "aac";
    int rotation = 0; // display matrix rotation in degrees
    bool subtitles = false; // one ASS text event per second
    double corrupt_fraction = 0; // share of video packets (after the first) replaced by noise
    int gop = 12;                // distance of the video key frames
    bool textured = false;       // moving fine detail (realistic encoder load)
    double audio_delay = 0;      // seconds the audio starts after the video
    std::string cover_codec;     // when set ("png", "mjpeg"), a 64x48 attached picture stream
    int video_bit_rate = 400000; // 0: the encoder's own default (libx264: constant quality)
    int audio_bit_rate = 96000;
    int max_b_frames = -1;       // -1: the encoder's own default
    std::string x264_params;     // given to libx264 as "x264-params"
    bool silent_audio = false;   // zero samples in place of the tone
    // When set, paints each picture's luma plane (8 bits, stride bytes a row)
    // in place of the moving gradient; chroma then stays neutral.
    std::function<void(int index, unsigned char *luma, int stride, int width, int height)> luma_painter;
    // Subtitles: "ass" text events ("Line N"), or "dvdsub"/"dvbsub" bitmaps
    // (a white kSubRect box); one per second, shown for subtitle_ms.
    std::string subtitle_codec = "ass";
    int subtitle_ms = 800;
    bool dc_channels = false; // channel c holds the constant level kDcLevel[c] instead of a tone
};

// Where the bitmap subtitles are painted (x, y, w, h), and the levels of the
// constant channels.
constexpr int kSubRect[4] = {40, 40, 64, 32};
constexpr double kDcLevel[2] = {0.25, -0.5};

// Writes the clip; returns an empty string on success, else the reason.
std::string make_clip(const std::string &path, const ClipSpec &spec);

// The H.264 encoder's name when there is one, else "mpeg4".
std::string h264_or_mpeg4_encoder();
bool have_h264_encoder();

// The name of an encoder for an AVCodecID; empty when there is none.
std::string encoder_name(int codec_id);

// The number of pictures the decoder gives for the file's first video
// stream; 0 without one, -1 when the file or its decoder cannot be opened.
int count_decoded_frames(const std::string &path);

struct StreamFacts {
    std::string type;  // "video", "audio", ...
    std::string codec; // codec name
    int width = 0, height = 0;
    std::string pix_fmt;
    int sample_rate = 0, channels = 0;
    int profile = -99;
    int packets = 0;
    double duration = 0; // seconds, from packet timestamps
    std::string encoder_tag;
    double fps = 0;
    unsigned codec_tag = 0;
    std::vector<int> key_packets; // indices (in file order) of the stream's key packets
    int64_t bytes = 0;            // sum of the stream's packet sizes
    int disposition = 0;          // AV_DISPOSITION_* flags
};

struct FileFacts {
    bool ok = false;
    std::string format;
    double duration = 0;
    std::vector<StreamFacts> streams;
    std::string title; // global "title" tag
    int metadata_count = 0;
    std::vector<std::string> packet_hashes; // per packet: stream index + size + adler of data
};

FileFacts probe_file(const std::string &path, bool hashes = false);

#endif
