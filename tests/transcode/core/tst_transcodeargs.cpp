// Naming, scaling and argument vectors of the transcode worker, as tables.

#include "transcode/core/decodethread.h"

#include "tests/support/testmain.h"

#include <QTranslator>
#include <QtTest>

namespace {

// Decodes each argument as UTF-8 and joins with '|', e.g. {"-acodec", "copy"} gives "-acodec|copy"
// and an empty list gives an empty string.
QString joined(const QList<QByteArray> &args)
{
    QStringList parts;
    for (const QByteArray &a : args)
        parts << QString::fromUtf8(a);
    return parts.join(QLatin1Char('|'));
}

// Stands in for the English catalogue: answers only the texts of the worker's
// context, so a text looked up elsewhere stays Chinese and shows up.
class EnglishNames : public QTranslator
{
public:
    // A QTranslator with no catalogue loaded reports itself empty, and installTranslator then
    // returns false, which would fail the check where it is installed.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        // A null string means no translation, so Qt falls back to the source text; any lookup
        // outside this context therefore keeps its Chinese.
        if (qstrcmp(context, "DecodeThread") != 0)
            return QString();
        const QString text = QString::fromUtf8(sourceText);
        if (text == QString::fromUtf8("Lumaret优化"))
            return QStringLiteral("LumaretOpt");
        if (text == QString::fromUtf8("_高质量"))
            return QStringLiteral("_High quality");
        if (text == QString::fromUtf8("_透明"))
            return QStringLiteral("_ transparent");
        if (text == QStringLiteral("Q"))
            return QStringLiteral("Q");
        return QString();
    }
};

} // namespace

// Checks DecodeThread's static naming, scaling and argument builders directly from tables; no
// engine runs.
class TestTranscodeArgs : public QObject
{
    Q_OBJECT
private slots:
    void outputName_data();
    void outputName();
    void englishOutputName_data();
    void englishOutputName();
    void audioSuffix_data();
    void audioSuffix();
    void audioArgs_data();
    void audioArgs();
    void audioArgsInsertAtPosition();
    void scale_data();
    void scale();
    void vectors_data();
    void vectors();
    void pathsAreUtf8();
};

void TestTranscodeArgs::outputName_data()
{
    // Rows use fileType 2 for video sources, 10 for stills, 14 for audio files and 0 for the text
    // file; codec is the source's audio codec name, which matters only where a suffix follows from
    // it.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("videoMode");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("expected");

    const QString u = QString::fromUtf8("_Lumaret优化");
    // For video, videoMode 0 names H264 and 1 names MPEG2 in a .ts file; quality 0 adds the
    // high-quality tag while 1 and 2 add nothing, e.g. mode 0, quality 0 gives
    // show_Lumaret优化_H264_高质量.mov.
    QTest::newRow("h264 quality") << "/m/show.mp4" << "" << 2 << 0 << 0 << 0 << false << "AAC"
                                  << "/o/show" + u + QString::fromUtf8("_H264_高质量.mov");
    QTest::newRow("h264 smooth") << "/m/show.mp4" << "" << 2 << 0 << 1 << 0 << false << "AAC"
                                 << "/o/show" + u + "_H264.mov";
    QTest::newRow("h264 custom") << "/m/show.mp4" << "" << 2 << 0 << 2 << 0 << false << "AAC"
                                 << "/o/show" + u + "_H264.mov";
    QTest::newRow("mpeg2 quality") << "/m/show.mp4" << "" << 2 << 1 << 0 << 0 << false << ""
                                   << "/o/show" + u + QString::fromUtf8("_MPEG2_高质量.ts");
    QTest::newRow("mpeg2 smooth") << "/m/show.mp4" << "" << 2 << 1 << 1 << 0 << false << ""
                                  << "/o/show" + u + "_MPEG2.ts";
    // With videoMode 2, quality picks the HAP tag: 0 the transparent one, 1 plain HAP, 2 HAPQ.
    QTest::newRow("hap alpha") << "/m/show.mp4" << "" << 2 << 2 << 0 << 0 << false << ""
                               << "/o/show" + u + QString::fromUtf8("_HAP_透明.mov");
    QTest::newRow("hap plain") << "/m/show.mp4" << "" << 2 << 2 << 1 << 0 << false << ""
                               << "/o/show" + u + "_HAP.mov";
    QTest::newRow("hap q") << "/m/show.mp4" << "" << 2 << 2 << 2 << 0 << false << ""
                           << "/o/show" + u + "_HAPQ.mov";
    QTest::newRow("copy") << "/m/show.mp4" << "" << 2 << 3 << 0 << 0 << false << ""
                          << "/o/show" + u + QString::fromUtf8("_复制.mov");
    // videoMode 5 drops video, so the suffix comes from audioMode: 0 gives .m4a, 1 .mp3, 2 .wav, 3
    // the codec's own suffix (FLAC gives .flac, VORBIS falls back to .mov) and 4 .mov.
    QTest::newRow("no video aac") << "/m/show.mp4" << "" << 2 << 5 << -1 << 0 << false << ""
                                  << "/o/show" + u + ".m4a";
    QTest::newRow("no video mp3") << "/m/show.mp4" << "" << 2 << 5 << -1 << 1 << false << ""
                                  << "/o/show" + u + ".mp3";
    QTest::newRow("no video pcm") << "/m/show.mp4" << "" << 2 << 5 << -1 << 2 << false << ""
                                  << "/o/show" + u + ".wav";
    QTest::newRow("no video copy flac") << "/m/a.mkv" << "" << 2 << 5 << -1 << 3 << false
                                        << "FLAC" << "/o/a" + u + ".flac";
    QTest::newRow("no video copy vorbis") << "/m/a.mkv" << "" << 2 << 5 << -1 << 3 << false
                                          << "VORBIS" << "/o/a" + u + ".mov";
    QTest::newRow("no video no audio") << "/m/show.mp4" << "" << 2 << 5 << -1 << 4 << false
                                       << "" << "/o/show" + u + ".mov";
    // A still with alpha becomes .png, an opaque one .jpg.
    QTest::newRow("still alpha") << "/m/logo.png" << "" << 10 << 0 << 1 << 0 << true << ""
                                 << "/o/logo" + u + ".png";
    QTest::newRow("still opaque") << "/m/logo.png" << "" << 10 << 0 << 1 << 0 << false << ""
                                  << "/o/logo" + u + ".jpg";
    // An audio source follows audioMode although videoMode is 0: mp3 mode gives .mp3, and copying
    // PCM gives .wav.
    QTest::newRow("audio mp3") << "/m/song.wav" << "" << 14 << 0 << 1 << 1 << false << "PCM_S16LE"
                               << "/o/song" + u + ".mp3";
    QTest::newRow("audio copy pcm") << "/m/song.wav" << "" << 14 << 0 << 1 << 3 << false
                                    << "PCM_S16LE" << "/o/song" + u + ".wav";
    QTest::newRow("audio aac") << "/m/song.mp3" << "" << 14 << 0 << 1 << 0 << false << "MP3"
                               << "/o/song" + u + ".m4a";
    // A type with no rule gets an empty suffix, so the name ends in a bare dot.
    QTest::newRow("other type") << "/m/notes.txt" << "" << 0 << 0 << 1 << 0 << false << ""
                                << "/o/notes" + u + ".";
    // Only the last suffix is removed, so a.b.c.mp4 keeps a.b.c.
    QTest::newRow("complete base name") << "/m/a.b.c.mp4" << "" << 2 << 3 << 0 << 0 << false
                                        << "" << "/o/a.b.c" + u + QString::fromUtf8("_复制.mov");
    // The sub-folder sits between the output folder and the name; the source's own folders play no
    // other part.
    QTest::newRow("sub-folder") << "/m/clips/day1/x.mp4" << "clips/day1" << 2 << 0 << 1 << 0
                                << false << "" << "/o/clips/day1/x" + u + "_H264.mov";
    QTest::newRow("chinese names") << QString::fromUtf8("/m/素材/第1集.mp4")
                                   << QString::fromUtf8("素材") << 2 << 0 << 1 << 0 << false
                                   << "AAC"
                                   << QString::fromUtf8("/o/素材/第1集_Lumaret优化_H264.mov");
}

void TestTranscodeArgs::outputName()
{
    QFETCH(QString, source);
    QFETCH(QString, sub);
    QFETCH(int, fileType);
    QFETCH(int, videoMode);
    QFETCH(int, quality);
    QFETCH(int, audioMode);
    QFETCH(bool, alpha);
    QFETCH(QString, codec);
    QFETCH(QString, expected);
    // The call's argument order differs from the column order: videoMode, quality and audioMode
    // come before fileType.
    QCOMPARE(DecodeThread::outputFilePathFor(source, QStringLiteral("/o"), sub, videoMode,
                                             quality, audioMode, fileType, alpha, codec),
             expected);
}

void TestTranscodeArgs::englishOutputName_data()
{
    QTest::addColumn<int>("videoMode");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("expected");
    // Tags the translator answers are replaced verbatim, e.g. _透明 becomes "_ transparent".
    QTest::newRow("hap alpha") << 2 << 0 << "/o/show_LumaretOpt_HAP_ transparent.mov";
    QTest::newRow("hap q") << 2 << 2 << "/o/show_LumaretOpt_HAPQ.mov";
    QTest::newRow("h264 quality") << 0 << 0 << "/o/show_LumaretOpt_H264_High quality.mov";
    QTest::newRow("copy stays chinese") << 3 << 0
                                        << QString::fromUtf8("/o/show_LumaretOpt_复制.mov");
}

void TestTranscodeArgs::englishOutputName()
{
    QFETCH(int, videoMode);
    QFETCH(int, quality);
    QFETCH(QString, expected);
    EnglishNames english;
    QVERIFY(QCoreApplication::installTranslator(&english));
    // audioMode 0, fileType 2, no alpha and no codec, so only videoMode and quality vary the name.
    const QString name = DecodeThread::outputFilePathFor(
        QStringLiteral("/m/show.mp4"), QStringLiteral("/o"), QString(), videoMode, quality, 0,
        2, false, QString());
    // Removed before the comparison, since QCOMPARE returns on failure and the translator lives on
    // the stack.
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(name, expected);
}

void TestTranscodeArgs::audioSuffix_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<QString>("suffix");
    // Modes other than copy give a fixed suffix whatever the codec: 0 and unlisted modes such as 4
    // or 9 give m4a, 1 gives mp3, 2 gives wav.
    QTest::newRow("aac mode") << "MP3" << 0 << "m4a";
    QTest::newRow("mp3 mode") << "AAC" << 1 << "mp3";
    QTest::newRow("pcm mode") << "AAC" << 2 << "wav";
    QTest::newRow("none mode") << "AAC" << 4 << "m4a";
    QTest::newRow("unknown mode") << "AAC" << 9 << "m4a";
    // In copy mode the codec name decides, and a lower-case "mp3" is recognised too; PCM_S24LE
    // gives wav, and VORBIS or no codec gives mov.
    QTest::newRow("copy aac") << "AAC" << 3 << "m4a";
    QTest::newRow("copy mp3") << "mp3" << 3 << "mp3";
    QTest::newRow("copy ac3") << "AC3" << 3 << "ac3";
    QTest::newRow("copy flac") << "FLAC" << 3 << "flac";
    QTest::newRow("copy pcm") << "PCM_S24LE" << 3 << "wav";
    QTest::newRow("copy wma") << "WMAV2" << 3 << "wma";
    QTest::newRow("copy vorbis") << "VORBIS" << 3 << "mov";
    QTest::newRow("copy without audio") << "" << 3 << "mov";
    // No muxer writes these streams bare; they go into containers that hold them.
    QTest::newRow("copy alac") << "ALAC" << 3 << "m4a";
    QTest::newRow("copy ape") << "APE" << 3 << "mka";
}

void TestTranscodeArgs::audioSuffix()
{
    QFETCH(QString, codec);
    QFETCH(int, audioMode);
    QFETCH(QString, suffix);
    QCOMPARE(DecodeThread::audioSuffixForCodec(codec, audioMode), suffix);
}

void TestTranscodeArgs::audioArgs_data()
{
    // rateCode selects -ar: 0 or an unlisted code adds none, 1 is 96000, 2 is 48000, 3 is 44100;
    // bitCode selects -b:a: 0 is 1024000, 1 is 320000, 2 is 256000, anything else 320000.
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<int>("bitCode");
    QTest::addColumn<QString>("expected");
    // Copy ignores both codes and "none" becomes a lone -an; an unlisted mode such as 7 encodes
    // AAC.
    QTest::newRow("copy") << 3 << 1 << 0 << "-acodec|copy";
    QTest::newRow("none") << 4 << 2 << 2 << "-an";
    QTest::newRow("aac keep 320k") << 0 << 0 << 1 << "-acodec|aac|-b:a|320000";
    QTest::newRow("aac 96k 1024k") << 0 << 1 << 0 << "-acodec|aac|-ar|96000|-b:a|1024000";
    QTest::newRow("mp3 48k 256k") << 1 << 2 << 2 << "-acodec|mp3|-ar|48000|-b:a|256000";
    QTest::newRow("pcm 44.1k other bit code") << 2 << 3 << 7
                                              << "-acodec|pcm_s16le|-ar|44100|-b:a|320000";
    QTest::newRow("unknown rate code") << 2 << 9 << -1 << "-acodec|pcm_s16le|-b:a|320000";
    QTest::newRow("unknown mode is aac") << 7 << 0 << 2 << "-acodec|aac|-b:a|256000";
}

void TestTranscodeArgs::audioArgs()
{
    QFETCH(int, audioMode);
    QFETCH(int, rateCode);
    QFETCH(int, bitCode);
    QFETCH(QString, expected);
    QList<QByteArray> args;
    // Inserting at 0 into an empty list, the returned count equals the list's size, the index just
    // past the inserted arguments.
    const int count = DecodeThread::appendAudioArgs(args, 0, audioMode, rateCode, bitCode);
    QCOMPARE(joined(args), expected);
    QCOMPARE(count, args.size());
}

void TestTranscodeArgs::audioArgsInsertAtPosition()
{
    QList<QByteArray> args{"ffmpeg", "-i", "in", "-y", "out"};
    // Mode 1, rate 2 and bit 0 give six arguments (mp3, 48000, 1024000) inserted at index 3,
    // before "-y"; the return, 9, is the index just past them.
    const int count = DecodeThread::appendAudioArgs(args, 3, 1, 2, 0);
    QCOMPARE(count, 3 + 6);
    QCOMPARE(joined(args), QStringLiteral("ffmpeg|-i|in|-acodec|mp3|-ar|48000|-b:a|1024000|-y|out"));
}

void TestTranscodeArgs::scale_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("useMax");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("scaled");

    const QSize fhd(1920, 1080);
    // With no limit only rounding applies: 1919x1079 drops to the multiples of 4 below, 1916x1076,
    // while 1920x1080 already fits and is not marked scaled.
    QTest::newRow("odd video, no limit") << QSize(1919, 1079) << 2 << false << QSize() << 0
                                         << QSize(1916, 1076) << true;
    QTest::newRow("1080p, no limit") << fhd << 2 << false << QSize() << 0 << fhd << false;
    QTest::newRow("4k into 1080p") << QSize(3840, 2160) << 2 << true << fhd << 0 << fhd << true;
    // A limit keeps the aspect ratio and is set by the tighter side: 4096x2160 into 1920x1080
    // scales by 1920/4096, so the height is 2160 * 0.46875 = 1012.5, rounded down to 1012.
    QTest::newRow("4096x2160 into 1080p") << QSize(4096, 2160) << 2 << true << fhd << 0
                                          << QSize(1920, 1012) << true;
    // Portrait 1080x1920 is limited by its height: 1080 * 1080/1920 = 607.5, rounded down to the
    // multiple of 4 below, 604.
    QTest::newRow("portrait into 1080p") << QSize(1080, 1920) << 2 << true << fhd << 0
                                         << QSize(604, 1080) << true;
    QTest::newRow("square into 1080p") << QSize(2000, 2000) << 2 << true << fhd << 0
                                       << QSize(1080, 1080) << true;
    // A size already inside the limit and divisible by 4 stays and is not marked scaled.
    QTest::newRow("pal unchanged") << QSize(720, 576) << 2 << true << fhd << 0 << QSize(720, 576)
                                   << false;
    // 1366x768 into 1280x720 is width-limited; its height 768 * 1280/1366 ≈ 719.6 drops to 716.
    QTest::newRow("1366x768 into 720p") << QSize(1366, 768) << 2 << true << QSize(1280, 720) << 0
                                        << QSize(1280, 716) << true;
    // An unreadable 0x0 size stays 0x0 and unscaled.
    QTest::newRow("unreadable size") << QSize(0, 0) << 2 << true << fhd << 0 << QSize(0, 0)
                                     << false;
    // A 0x0 limit is ignored, leaving only the rounding of 1918 to 1916.
    QTest::newRow("zero limit ignored") << QSize(1918, 1080) << 2 << true << QSize(0, 0) << 0
                                        << QSize(1916, 1080) << true;
    // Audio files keep any size, odd or not.
    QTest::newRow("audio never scaled") << QSize(1919, 1079) << 14 << false << QSize() << 0
                                        << QSize(1919, 1079) << false;
    // Stills without a user limit are capped at 12000 on their longer side: 20000x10000 halves to
    // 12000x6000.
    QTest::newRow("still 20000x10000") << QSize(20000, 10000) << 10 << false << QSize() << 0
                                       << QSize(12000, 6000) << true;
    QTest::newRow("still 13000 square") << QSize(13000, 13000) << 10 << false << QSize() << 0
                                        << QSize(12000, 12000) << true;
    // An unscaled still keeps odd sides.
    QTest::newRow("still odd size kept") << QSize(1001, 999) << 10 << false << QSize() << 0
                                         << QSize(1001, 999) << false;
    // A user limit applies to stills too: 4000x3000 into 1920x1080 scales by 1080/3000 = 0.36,
    // giving 1440x1080.
    QTest::newRow("still user limit") << QSize(4000, 3000) << 10 << true << fhd << 0
                                      << QSize(1440, 1080) << true;
    // The engine turns rotated video upright before the scale filter.
    QTest::newRow("rotated 90") << fhd << 2 << true << QSize(1280, 720) << 90
                                << QSize(404, 720) << true;
    // For 90 and 270 the limit is applied to the upright 1080x1920: 720/1920 = 0.375, width 1080 *
    // 0.375 = 405, rounded down to 404; a half turn keeps the sides.
    QTest::newRow("rotated 270") << fhd << 2 << true << QSize(1280, 720) << 270
                                 << QSize(404, 720) << true;
    QTest::newRow("rotated 180") << fhd << 2 << true << QSize(1280, 720) << 180
                                 << QSize(1280, 720) << true;
    // A still is not swapped: 400x200 into 100x100 scales by 0.25 to 100x50, whose height rounds
    // down to 48.
    QTest::newRow("rotated still not swapped") << QSize(400, 200) << 10 << true << QSize(100, 100)
                                               << 90 << QSize(100, 48) << true;
}

void TestTranscodeArgs::scale()
{
    QFETCH(QSize, source);
    QFETCH(int, fileType);
    QFETCH(bool, useMax);
    QFETCH(QSize, maxSize);
    QFETCH(int, rotation);
    QFETCH(QSize, target);
    QFETCH(bool, scaled);
    const DecodeScale s = DecodeThread::computeScale(source, fileType, useMax, maxSize, rotation);
    QCOMPARE(QSize(s.width, s.height), target);
    QCOMPARE(s.scaled, scaled);
}

void TestTranscodeArgs::vectors_data()
{
    // Each row gives, in this order, the source's file type, path, size, rotation, audio codec and
    // alpha, the job's options, the expected action and the joined argument list with the source
    // path as SRC and the output path as OUT.
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("videoMode");
    QTest::addColumn<int>("quality");
    QTest::addColumn<double>("mbps");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<int>("bitCode");
    QTest::addColumn<bool>("useMax");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("expected");

    const QString clip = QStringLiteral("/m/clip.mp4");
    const QSize fhd(1920, 1080);
    const QSize odd(1919, 1079);
    const int run = DecodePlan::RunEngine;
    const int still = DecodePlan::SaveStill;
    const int none = DecodePlan::NothingToDo;
    // The shared prefix of every H264 row, and the AAC audio that audioMode 0, rateCode 0 and
    // bitCode 1 give in most rows.
    const QString h264 = QStringLiteral("-vcodec|libx264|-g|10|-profile:v|baseline|");
    const QString aac320 = QStringLiteral("-acodec|aac|-b:a|320000|");

    // Quality 0 encodes with -crf 16 and the ultrafast preset, quality 1 with -crf 20; custom
    // quality uses veryfast and a bit rate of mbps million, 8.5 giving 8500000.
    QTest::newRow("h264 q0")
        << 2 << clip << fhd << 0 << "AAC" << false << 0 << 0 << 0.0 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|" + h264 + "-preset|ultrafast|-crf|16|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    QTest::newRow("h264 q1, odd size scaled down to multiples of 4")
        << 2 << clip << odd << 0 << "AAC" << false << 0 << 1 << 0.0 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|" + h264
               + "-preset|ultrafast|-crf|20|-pix_fmt|yuv420p|-vf|scale=w=1916:h=1076|" + aac320
               + "-y|OUT";
    QTest::newRow("h264 custom 8.5")
        << 2 << clip << fhd << 0 << "AAC" << false << 0 << 2 << 8.5 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|" + h264 + "-preset|veryfast|-b:v|8500000|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    // 0.57, 4.1 and 2.05 have no exact binary form, so these rows check that the bit rate still
    // comes out as the intended whole number.
    QTest::newRow("h264 custom 0.57 is whole")
        << 2 << clip << fhd << 0 << "AAC" << false << 0 << 2 << 0.57 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|" + h264 + "-preset|veryfast|-b:v|570000|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    QTest::newRow("h264 custom 4.1 is whole")
        << 2 << clip << fhd << 0 << "AAC" << false << 0 << 2 << 4.1 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|" + h264 + "-preset|veryfast|-b:v|4100000|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    QTest::newRow("h264 custom 2.05 is whole")
        << 2 << clip << fhd << 0 << "AAC" << false << 0 << 2 << 2.05 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|" + h264 + "-preset|veryfast|-b:v|2050000|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    // The scale filter comes after -pix_fmt and before the audio arguments; 3840x2160 under a
    // 1920x1080 limit scales to exactly 1920x1080.
    QTest::newRow("h264 4k limited")
        << 2 << clip << QSize(3840, 2160) << 0 << "AAC" << false << 0 << 1 << 0.0 << 0 << 0 << 1
        << true << fhd << run
        << "ffmpeg|-i|SRC|" + h264
               + "-preset|ultrafast|-crf|20|-pix_fmt|yuv420p|-vf|scale=w=1920:h=1080|" + aac320
               + "-y|OUT";
    QTest::newRow("h264 portrait limited")
        << 2 << clip << QSize(1080, 1920) << 0 << "AAC" << false << 0 << 1 << 0.0 << 0 << 0 << 1
        << true << fhd << run
        << "ffmpeg|-i|SRC|" + h264
               + "-preset|ultrafast|-crf|20|-pix_fmt|yuv420p|-vf|scale=w=604:h=1080|" + aac320
               + "-y|OUT";
    // MPEG-2 uses -q 2 for quality 0 and -q 4 otherwise, custom included, where mbps is ignored;
    // this row also takes audioMode 2, pcm_s16le.
    QTest::newRow("mpeg2 q0")
        << 2 << clip << fhd << 0 << "AAC" << false << 1 << 0 << 0.0 << 2 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|-vcodec|mpeg2video|-g|10|-q|2|-strict|-1|-pix_fmt|yuv420p|"
           "-acodec|pcm_s16le|-b:a|320000|-y|OUT";
    QTest::newRow("mpeg2 q1")
        << 2 << clip << fhd << 0 << "AAC" << false << 1 << 1 << 0.0 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|-vcodec|mpeg2video|-g|10|-q|4|-strict|-1|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    QTest::newRow("mpeg2 custom encodes as q1")
        << 2 << clip << fhd << 0 << "AAC" << false << 1 << 2 << 8.5 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|-vcodec|mpeg2video|-g|10|-q|4|-strict|-1|-pix_fmt|yuv420p|" + aac320
               + "-y|OUT";
    // HAP rows carry no pixel format or preset, only the format chosen by quality and 8 chunks.
    QTest::newRow("hap alpha")
        << 2 << clip << fhd << 0 << "AAC" << false << 2 << 0 << 0.0 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|-vcodec|hap|-format|hap_alpha|-chunks|8|" + aac320 + "-y|OUT";
    QTest::newRow("hap plain, odd size")
        << 2 << clip << odd << 0 << "AAC" << false << 2 << 1 << 0.0 << 0 << 0 << 1 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|-vcodec|hap|-format|hap|-chunks|8|-vf|scale=w=1916:h=1076|" + aac320
               + "-y|OUT";
    QTest::newRow("hap q with mp3 48k")
        << 2 << clip << fhd << 0 << "AAC" << false << 2 << 2 << 0.0 << 1 << 2 << 2 << false
        << QSize() << run
        << "ffmpeg|-i|SRC|-vcodec|hap|-format|hap_q|-chunks|8|-acodec|mp3|-ar|48000|-b:a|256000|"
           "-y|OUT";
    // Copy gives only -vcodec copy, with no scale filter even for an odd size under a limit.
    QTest::newRow("copy is never scaled")
        << 2 << clip << odd << 0 << "AAC" << false << 3 << 0 << 0.0 << 3 << 0 << 1 << true << fhd
        << run << "ffmpeg|-i|SRC|-vcodec|copy|-acodec|copy|-y|OUT";
    // Without video, -vn precedes the audio arguments; here rateCode 1 and bitCode 0 give 96000
    // and 1024000.
    QTest::newRow("no video")
        << 2 << clip << odd << 0 << "AAC" << false << 5 << -1 << 0.0 << 0 << 1 << 0 << false
        << QSize() << run << "ffmpeg|-i|SRC|-vn|-acodec|aac|-ar|96000|-b:a|1024000|-y|OUT";
    // No video and an empty codec leave nothing to do, so no list is joined and the expected text
    // is empty.
    QTest::newRow("no video, no audio stream")
        << 2 << clip << fhd << 0 << "" << false << 5 << -1 << 0.0 << 0 << 0 << 1 << false
        << QSize() << none << "";
    // Asking for neither video nor audio still runs the engine, with -vn -an.
    QTest::newRow("no video and no audio")
        << 2 << clip << fhd << 0 << "AAC" << false << 5 << -1 << 0.0 << 4 << 0 << 1 << false
        << QSize() << run << "ffmpeg|-i|SRC|-vn|-an|-y|OUT";
    QTest::newRow("rotated source limited")
        << 2 << clip << fhd << 90 << "AAC" << false << 0 << 1 << 0.0 << 4 << 0 << 1 << true
        << QSize(1280, 720) << run
        << "ffmpeg|-i|SRC|" + h264
               + "-preset|ultrafast|-crf|20|-pix_fmt|yuv420p|-vf|scale=w=404:h=720|-an|-y|OUT";
    // An audio file gets only audio arguments whatever videoMode says; rateCode 3 gives 44100.
    QTest::newRow("audio file")
        << 14 << "/m/song.wav" << QSize() << 0 << "PCM_S16LE" << false << 2 << 0 << 0.0 << 1 << 3
        << 2 << true << fhd << run << "ffmpeg|-i|SRC|-acodec|mp3|-ar|44100|-b:a|256000|-y|OUT";
    QTest::newRow("audio file, no audio")
        << 14 << "/m/song.mp3" << QSize() << 0 << "MP3" << false << 0 << 0 << 0.0 << 4 << 0 << 1
        << false << QSize() << none << "";
    // A still yields a SaveStill plan whose stillFallback list is compared: rgba keeps alpha, and
    // the 12000x6000 cap adds a scale filter.
    QTest::newRow("still with alpha")
        << 10 << "/m/big.png" << QSize(20000, 10000) << 0 << "" << true << 0 << 1 << 0.0 << 0
        << 0 << 1 << false << QSize() << still
        << "ffmpeg|-i|SRC|-pix_fmt|rgba|-vf|scale=w=12000:h=6000|-y|OUT";
    QTest::newRow("still opaque, small")
        << 10 << "/m/photo.jpg" << QSize(800, 600) << 0 << "" << false << 0 << 1 << 0.0 << 0 << 0
        << 1 << false << QSize() << still << "ffmpeg|-i|SRC|-y|OUT";
    // FFmpeg's image2 demuxer would read a percent sign in the name as a sequence pattern;
    // -pattern_type none and -update 1 make it read and write one single file.
    QTest::newRow("still with percent in the name")
        << 10 << "/m/p50%d.png" << QSize(800, 600) << 0 << "" << false << 0 << 1 << 0.0 << 0 << 0
        << 1 << false << QSize() << still
        << "ffmpeg|-f|image2|-pattern_type|none|-i|SRC|-update|1|-y|OUT";
}

void TestTranscodeArgs::vectors()
{
    QFETCH(int, fileType);
    QFETCH(QString, source);
    QFETCH(QSize, size);
    QFETCH(int, rotation);
    QFETCH(QString, codec);
    QFETCH(bool, alpha);
    QFETCH(int, videoMode);
    QFETCH(int, quality);
    QFETCH(double, mbps);
    QFETCH(int, audioMode);
    QFETCH(int, rateCode);
    QFETCH(int, bitCode);
    QFETCH(bool, useMax);
    QFETCH(QSize, maxSize);
    QFETCH(int, action);
    QFETCH(QString, expected);

    DecodeJobData job;
    job.strSrcFilePath = source;
    job.outDir = QStringLiteral("/o");
    job.videoMode = videoMode;
    job.videoQuality = quality;
    job.customMbps = mbps;
    job.audioMode = audioMode;
    job.sampleRateCode = rateCode;
    job.bitRateCode = bitCode;
    job.useMaxSize = useMax;
    job.maxSize = maxSize;

    DecodeSourceInfo info;
    info.fileType = fileType;
    info.size = size;
    info.rotation = rotation;
    info.audioCodec = codec;
    info.alpha = alpha;

    // Computing the output here and passing it in checks that buildPlan keeps the given path as
    // outputPath.
    const QString output = DecodeThread::outputFilePathFor(source, job.outDir, QString(),
                                                           videoMode, quality, audioMode,
                                                           fileType, alpha, codec);
    const DecodePlan plan = DecodeThread::buildPlan(job, info, output);
    QCOMPARE(int(plan.action), action);
    QCOMPARE(plan.outputPath, output);

    QString got;
    // For NothingToDo got stays empty, matching the empty expected text.
    if (plan.action == DecodePlan::RunEngine)
        got = joined(plan.arguments);
    else if (plan.action == DecodePlan::SaveStill)
        got = joined(plan.stillFallback);
    // Replacing both paths keeps the expected strings independent of how names are built.
    got.replace(source, QStringLiteral("SRC"));
    got.replace(output, QStringLiteral("OUT"));
    QCOMPARE(got, expected);
}

void TestTranscodeArgs::pathsAreUtf8()
{
    // Whatever the locale, both paths reach the engine as UTF-8 bytes.
    DecodeJobData job;
    job.strSrcFilePath = QString::fromUtf8("/m/素材/第1集.mp4");
    job.strSubDir = QString::fromUtf8("素材");
    job.outDir = QString::fromUtf8("/输出");
    job.videoMode = 0;
    job.videoQuality = 1;
    DecodeSourceInfo info;
    info.fileType = 2;
    info.size = QSize(1919, 1079);
    info.audioCodec = QStringLiteral("AAC");
    const QString output = DecodeThread::outputFilePathFor(job.strSrcFilePath, job.outDir,
                                                           job.strSubDir, 0, 1, 0, 2, false,
                                                           info.audioCodec);
    const DecodePlan plan = DecodeThread::buildPlan(job, info, output);
    // Index 2 is the source after "ffmpeg" and "-i"; the expected bytes are spelled out as
    // escapes, so the check does not itself rely on a conversion.
    QCOMPARE(plan.arguments.at(2), QByteArray("/m/\xe7\xb4\xa0\xe6\x9d\x90/\xe7\xac\xac" "1"
                                              "\xe9\x9b\x86.mp4"));
    QCOMPARE(plan.arguments.last(), output.toUtf8());
    // The output ends in the sub-folder under the non-ASCII output folder, so both joined parts
    // reach the engine as UTF-8.
    QCOMPARE(plan.arguments.last(),
             QString::fromUtf8("/输出/素材/第1集_Lumaret优化_H264.mov").toUtf8());
}

LUMARET_MEDIA_TEST_MAIN(QCoreApplication, TestTranscodeArgs)
#include "tst_transcodeargs.moc"
