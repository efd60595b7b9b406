#pragma once

// Small media files made with the FFmpeg libraries, for the tests.

#include <QString>

namespace MediaFixtures {

struct Spec
{
    bool video = true;
    int width = 64;
    int height = 48;
    int rotation = 0;          // display rotation tag, degrees counter-clockwise
    bool audio = true;
    int audioCodecId = 0;      // 0: AAC; otherwise an AVCodecID for the audio encoder
    double seconds = 1.0;
};

// Writes a file whose container follows the file name's suffix. Returns an
// empty string on success, else a description of what failed.
QString write(const QString &path, const Spec &spec);

// True when an H.264 encoder is available (the codec text then reads H264).
bool haveH264Encoder();

} // namespace MediaFixtures
