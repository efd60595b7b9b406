/*
 * Turns a MediaFixtures::Spec into the writer's ClipSpec, adding a fixed frame rate, keyframe
 * interval and audio settings, and hands make_clip's error text back as a QString.
 */
#include "tests/support/mediafixtures.h"

#include "tests/support/mediawriter.h"

namespace MediaFixtures {

bool haveH264Encoder()
{
    return have_h264_encoder();
}

QString write(const QString &path, const Spec &spec)
{
    ClipSpec clip;
    clip.video = spec.video;
    clip.width = spec.width;
    clip.height = spec.height;
    // With 10 frames per second and gop 10, one keyframe falls in each second.
    clip.fps = 10;
    clip.gop = 10;
    clip.video_codec = h264_or_mpeg4_encoder();
    // A bit rate of 0 leaves the encoder's default, because make_clip sets bit_rate only when it
    // is above 0.
    clip.video_bit_rate = 0;
    // The writer's rotation is the display angle clockwise; ours counter-clockwise.
    clip.rotation = -spec.rotation;
    clip.audio = spec.audio;
    if (spec.audioCodecId) {
        clip.audio_codec = encoder_name(spec.audioCodecId);
        if (clip.audio_codec.empty())
            return QStringLiteral("no audio encoder");
    }
    clip.audio_bit_rate = 64000;
    clip.silent_audio = true;
    clip.seconds = spec.seconds;
    return QString::fromStdString(make_clip(path.toStdString(), clip));
}

} // namespace MediaFixtures
