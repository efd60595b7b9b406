// Small synthetic clips for the engine tests, written with the libraries.
#ifndef LUMARET_TESTS_LIBTRANSCODE_TESTMEDIA_H
#define LUMARET_TESTS_LIBTRANSCODE_TESTMEDIA_H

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
};

// Writes the clip; returns an empty string on success, else the reason.
std::string make_clip(const std::string &path, const ClipSpec &spec);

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
