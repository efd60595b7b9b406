// Writes a synthetic test clip: mkclip OUT [seconds] [WxH] [video codec] [audio codec|none]
#include "tests/modules/libtranscode/testmedia.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each optional argument overrides the default-constructed ClipSpec only when it is given, so
// "mkclip out.mkv 2" changes the length and keeps every other setting as ClipSpec starts it.
int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: mkclip OUT [seconds] [WxH] [vcodec|none] [acodec|none] [subs|subs=dvdsub|subs=dvbsub|textured|corrupt=F]\n");
        return 2;
    }
    ClipSpec s;
    if (argc > 2)
        s.seconds = atof(argv[2]);
    // "640x360" sets both width and height, "640" sets only the width, and text that does not
    // start with a number leaves both unchanged.
    if (argc > 3)
        sscanf(argv[3], "%dx%d", &s.width, &s.height);
    if (argc > 4) {
        if (!strcmp(argv[4], "none"))
            s.video = false;
        else
            s.video_codec = argv[4];
    }
    if (argc > 5) {
        if (!strcmp(argv[5], "none"))
            s.audio = false;
        else
            s.audio_codec = argv[5];
    }
    // At most one of the four sixth-argument forms can match: "subs" must match exactly, while
    // "subs=" and "corrupt=" are prefixes.
    if (argc > 6 && !strcmp(argv[6], "textured"))
        s.textured = true;
    if (argc > 6 && !strcmp(argv[6], "subs"))
        s.subtitles = true;
    if (argc > 6 && !strncmp(argv[6], "subs=", 5)) {
        s.subtitles = true;
        // The codec name is the text after the prefix, so "subs=dvbsub" gives "dvbsub".
        s.subtitle_codec = argv[6] + 5;
    }
    if (argc > 6 && !strncmp(argv[6], "corrupt=", 8))
        s.corrupt_fraction = atof(argv[6] + 8);
    // An empty string from make_clip means success. A message means exit code 1, as distinct from
    // 2 for a usage error.
    std::string e = make_clip(argv[1], s);
    if (!e.empty()) {
        fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    return 0;
}
