/*
 * Transcodes one file per start, on its own thread. run() emits begin and rejects kinds other than
 * video, picture and audio. decodeFile then creates the output folder, probes the source, names
 * the output and builds an engine plan. It writes under a staged name and commits or discards that
 * file before the end signal carries the result: 0 done, 1 missing source or write failure, -1
 * unsupported, 255 stopped, otherwise the engine's code. stopDecode and decodeSeconds come from
 * other threads and reach the run through the atomic flags, the stop relay and the engine context.
 * The naming methods are static so the pool can predict the same output paths for its collision
 * check.
 */
#include "transcode/core/decodethread.h"
#include "platform/crashdump/crashdump.h"

#include "transcode/core/mediafilemetaprobe.h"
#include "transcode/core/outputstaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Still images are never written larger than this without a user limit.
const int kStillLimit = 12000;

int floorTo4(int value)
{
    // Division truncates toward zero: 1082 gives 1080.
    return value / 4 * 4;
}

QByteArray encodePath(const QString &path)
{
    // Paths reach the engine as UTF-8 whatever the locale, so that the names
    // on disk are the names outputFilePath reports.
    return path.toUtf8();
}

} // namespace

DecodeThread::DecodeThread(QObject *parent)
    : QThread(parent)
    , m_engine(&currentTranscodeEngine())
    , context(*m_engine)
{
    registerDecodeMetaTypes();
    m_log.attach(context.get());
}

DecodeThread::~DecodeThread()
{
    // The thread must have left run() before its members are destroyed.
    stopDecode();
    wait();
}

bool DecodeThread::isDecodable(const QString &path)
{
    const int type = decodeFileType(path);
    return type == DecodeFileVideo || type == DecodeFileImage || type == DecodeFileAudio;
}

void DecodeThread::startDecode(DecodeJobData newJob)
{
    // A worker still inside run() ignores the new job.
    if (inRun.load())
        return;
    // The previous run may still be between its last statement and the end
    // of the thread; wait for that so start() is not a no-op.
    wait();
    job = newJob;
    m_generation.store(newJob.generation);
    // Until runEngine resets the context, decodeSeconds reports 0 instead of the previous job's
    // position.
    m_engineActive.store(false);
    // A stop requested for the earlier job does not carry over to this one.
    m_stopRelay.rearm();
    jobArmed.store(true);
    start(QThread::InheritPriority);
}

void DecodeThread::stopDecode()
{
    // Clearing this first makes a run that has not reached the engine return 255 at its check in
    // runEngine.
    jobArmed.store(false);
    m_engine->cancel(context.get());
    m_stopRelay.requestStop();
}

qint64 DecodeThread::decodeSeconds() const
{
    // With a limit of 90, an engine position of -3 gives 0 and 95 gives 90; a limit of 0, from an
    // unknown duration, keeps the result at 0.
    if (!m_engineActive.load())
        return 0;
    qint64 seconds = m_engine->progress(context.get());
    if (seconds < 0)
        seconds = 0;
    const qint64 limit = m_progressLimit.load();
    if (limit >= 0 && seconds > limit)
        seconds = limit;
    return seconds;
}

void DecodeThread::run()
{
    installThreadCrashStack();
    inRun.store(true);
    if (jobArmed.load()) {
        // A local copy, so the begin and end signals of one run carry the same file and
        // generation.
        const DecodeJobData current = job;
        const QVariant fileData = QVariant::fromValue(current.srcFile());
        // Each event goes out twice; the pool connects to the form that carries the generation.
        emit decodeBeginSignal(fileData);
        emit jobBegun(fileData, current.generation);

        int result;
        if (!isDecodable(current.strSrcFilePath)) {
            emit decodeError(tr("不支持文件解码:") + current.strSrcFilePath);
            result = -1;
        } else {
            result = decodeFile(current);
        }
        emit decodeEndSignal(fileData, result);
        emit jobEnded(fileData, result, current.generation);
    }
    // Cleared only after the end signals, so startDecode ignores new jobs until those signals are
    // sent.
    inRun.store(false);
}

// ---------------------------------------------------------------------------
// Naming

QString DecodeThread::audioSuffixForCodec(const QString &codecName, int audioMode)
{
    // Mode 0 and every mode outside 1 to 3 give m4a. In copy mode the source codec picks a
    // container: "pcm_s24le" gives wav, "wmav2" gives wma, and an empty or unknown codec gives
    // mov.
    switch (audioMode) {
    case 1:
        return QStringLiteral("mp3");
    case 2:
        return QStringLiteral("wav");
    case 3: {
        const QString codec = codecName.toLower();
        if (codec == QLatin1String("aac"))
            return QStringLiteral("m4a");
        if (codec == QLatin1String("mp3"))
            return QStringLiteral("mp3");
        if (codec == QLatin1String("ac3"))
            return QStringLiteral("ac3");
        // No muxer writes bare ALAC or APE streams; use containers that hold them.
        if (codec == QLatin1String("ape"))
            return QStringLiteral("mka");
        if (codec == QLatin1String("alac"))
            return QStringLiteral("m4a");
        if (codec == QLatin1String("flac"))
            return QStringLiteral("flac");
        if (codec.startsWith(QLatin1String("pcm")))
            return QStringLiteral("wav");
        if (codec.startsWith(QLatin1String("wma")))
            return QStringLiteral("wma");
        return QStringLiteral("mov");
    }
    default:
        return QStringLiteral("m4a");
    }
}

QString DecodeThread::audioSuffix(const QString &path, int audioMode)
{
    QString codec;
    // Only copy mode needs the source codec, so other modes skip the probe.
    if (audioMode == 3)
        MediaFileMetaProbe::instance()->audioCodecName(path, codec);
    return audioSuffixForCodec(codec, audioMode);
}

QString DecodeThread::outputFilePathFor(const QString &source, const QString &outDir,
                                        const QString &subFolder, int videoMode,
                                        int videoQuality, int audioMode, int fileType,
                                        bool alpha, const QString &audioCodec)
{
    // The name is the source's complete base name, an underscore, the tag and the suffix, under
    // outDir and the optional sub-folder. For "/in/clip.v2.mp4" with outDir "/out", video mode 1
    // and quality 1, it is "/out/clip.v2_" plus the base tag, "_MPEG2" and ".ts".
    const QString base = QFileInfo(source).completeBaseName();
    QString tag = tr("Lumaret优化");
    QString suffix;

    switch (fileType) {
    case DecodeFileVideo:
        suffix = QStringLiteral("mov");
        switch (videoMode) {
        case 0:
            tag += QStringLiteral("_H264");
            if (videoQuality == 0)
                tag += tr("_高质量");
            break;
        case 1:
            suffix = QStringLiteral("ts");
            tag += QStringLiteral("_MPEG2");
            if (videoQuality == 0)
                tag += tr("_高质量");
            break;
        case 2:
            tag += QStringLiteral("_HAP");
            if (videoQuality == 0)
                tag += tr("_透明");
            else if (videoQuality == 2)
                tag += tr("Q");
            break;
        case 3:
            tag += QString::fromUtf8("_复制");
            break;
        // With no video the suffix follows the audio mode, and copied audio takes its suffix from
        // the source codec, as for audio files.
        case 5:
            switch (audioMode) {
            case 0:
                suffix = QStringLiteral("m4a");
                break;
            case 1:
                suffix = QStringLiteral("mp3");
                break;
            case 2:
                suffix = QStringLiteral("wav");
                break;
            case 3:
                suffix = audioSuffixForCodec(audioCodec, 3);
                break;
            default:
                suffix = QStringLiteral("mov");
                break;
            }
            break;
        default:
            break;
        }
        break;
    case DecodeFileImage:
        suffix = alpha ? QStringLiteral("png") : QStringLiteral("jpg");
        break;
    case DecodeFileAudio:
        suffix = audioSuffixForCodec(audioCodec, audioMode);
        break;
    default:
        break;
    }

    QString path = outDir + QLatin1Char('/');
    if (!subFolder.isEmpty())
        path += subFolder + QLatin1Char('/');
    path += base + QLatin1Char('_') + tag + QLatin1Char('.') + suffix;
    return path;
}

QString DecodeThread::outputFilePath(const QString &source, const QString &outDir,
                                     const QString &subFolder, int videoMode,
                                     int videoQuality, int audioMode)
{
    // This probing matches what decodeFile passes to outputFilePathFor, so the pool's predicted
    // path and the worker's written path agree when the probes agree.
    const int type = decodeFileType(source);
    bool alpha = false;
    QString codec;
    if (type == DecodeFileImage)
        alpha = hasAlphaChannel(source);
    // Only copied audio takes its suffix from the source's codec.
    if ((type == DecodeFileVideo && videoMode == 5 && audioMode == 3)
        || (type == DecodeFileAudio && audioMode == 3))
        MediaFileMetaProbe::instance()->audioCodecName(source, codec);
    return outputFilePathFor(source, outDir, subFolder, videoMode, videoQuality, audioMode,
                             type, alpha, codec);
}

// ---------------------------------------------------------------------------
// Argument vectors

int DecodeThread::appendAudioArgs(QList<QByteArray> &argv, int count, int audioMode,
                                  int sampleRateCode, int bitRateCode)
{
    // Inserts at position count, clamped to the list's end, then moves count on, so the options
    // keep their order; callers pass argv.size() and so append. With 6 entries, "-acodec" lands at
    // 6 and "aac" at 7.
    auto put = [&argv, &count](const char *text) {
        argv.insert(std::min(count, argv.size()), QByteArray(text));
        ++count;
    };

    // Copying audio takes no sample rate or bit rate.
    if (audioMode == 3) {
        put("-acodec");
        put("copy");
        return count;
    }
    if (audioMode == 4) {
        put("-an");
        return count;
    }

    put("-acodec");
    if (audioMode == 1)
        put("mp3");
    else if (audioMode == 2)
        put("pcm_s16le");
    else
        put("aac");

    // Code 0 and unknown codes keep the source's sample rate.
    switch (sampleRateCode) {
    case 1:
        put("-ar");
        put("96000");
        break;
    case 2:
        put("-ar");
        put("48000");
        break;
    case 3:
        put("-ar");
        put("44100");
        break;
    default:
        break;
    }

    put("-b:a");
    switch (bitRateCode) {
    case 0:
        put("1024000");
        break;
    case 2:
        put("256000");
        break;
    default:
        put("320000");
        break;
    }
    return count;
}

DecodeScale DecodeThread::fitIntoLimit(int w0, int h0, int maxW, int maxH)
{
    DecodeScale s;
    s.width = w0;
    s.height = h0;
    // A zero or negative size or limit returns the source size unscaled.
    if (w0 < 1 || h0 < 1 || maxW < 1 || maxH < 1)
        return s;

    // Comparing the aspect ratios picks the limiting side. 4000x1000 into 1920x1080 (ratio 4
    // against about 1.78) gives 1920x480; 1000x2000 into the same limit gives height 1080 and
    // width 540. A source already inside the limit is left as it is, so nothing is enlarged.
    const float r = float(w0) / float(h0);
    const float rm = float(maxW) / float(maxH);
    if (r >= rm && w0 > maxW) {
        s.width = maxW;
        s.height = floorTo4(int(float(maxW) / r));
        s.scaled = true;
    } else if (r < rm && h0 > maxH) {
        s.height = floorTo4(maxH);
        s.width = int(float(s.height) * r);
        s.scaled = true;
    }
    return s;
}

DecodeScale DecodeThread::computeScale(const QSize &source, int fileType, bool useMaxSize,
                                       const QSize &maxSize, int rotation)
{
    // Negative sizes become 0 and so fall into the unscaled case below.
    int w0 = std::max(0, source.width());
    int h0 = std::max(0, source.height());
    // The engine turns rotated video upright before the user's filter runs, so
    // the limit applies to the displayed size.
    if (fileType == DecodeFileVideo && (rotation == 90 || rotation == 270))
        std::swap(w0, h0);

    DecodeScale s;
    s.width = w0;
    s.height = h0;
    if (w0 < 1 || h0 < 1)
        return s;   // an unreadable size is never scaled

    bool limited = false;
    int maxW = 0;
    int maxH = 0;
    // A user limit applies to every kind. Without one, only pictures are capped, at 12000 on each
    // side, and audio or video is not resized.
    if (useMaxSize) {
        limited = true;
        maxW = maxSize.width();
        maxH = maxSize.height();
    } else if (fileType == DecodeFileImage) {
        limited = true;
        maxW = kStillLimit;
        maxH = kStillLimit;
    }
    if (limited)
        s = fitIntoLimit(w0, h0, maxW, maxH);

    // Video sizes are rounded down to multiples of 4 and marked scaled so that a scale filter is
    // added: 1918x1080 becomes 1916x1080.
    if (fileType == DecodeFileVideo) {
        if (s.width % 4 != 0) {
            s.width = floorTo4(s.width);
            s.scaled = true;
        }
        if (s.height % 4 != 0) {
            s.height = floorTo4(s.height);
            s.scaled = true;
        }
    }
    return s;
}

DecodePlan DecodeThread::buildPlan(const DecodeJobData &job, const DecodeSourceInfo &info,
                                   const QString &outputPath)
{
    DecodePlan plan;
    plan.outputPath = outputPath;
    plan.alpha = info.alpha;
    plan.scale = computeScale(info.size, info.fileType, job.useMaxSize, job.maxSize,
                              info.rotation);

    const QByteArray source = encodePath(job.strSrcFilePath);
    const QByteArray output = encodePath(outputPath);
    const QByteArray scaleText = QStringLiteral("scale=w=%1:h=%2")
                                     .arg(plan.scale.width)
                                     .arg(plan.scale.height)
                                     .toUtf8();

    // For an unscaled video with video mode 0, quality 1, audio mode 0, sample-rate code 0 and
    // bit-rate code 1, the list becomes: ffmpeg -i src -vcodec libx264 -g 10 -profile:v baseline
    // -preset ultrafast -crf 20 -pix_fmt yuv420p -acodec aac -b:a 320000 -y out.
    QList<QByteArray> args{"ffmpeg", "-i", source};

    switch (info.fileType) {
    case DecodeFileVideo: {
        const int mode = job.videoMode;
        switch (mode) {
        case 0:
            args << "-vcodec" << "libx264" << "-g" << "10" << "-profile:v" << "baseline";
            if (job.videoQuality == 2) {
                // Mbps to bits per second, rounded: 8.5 gives 8500000.
                const qint64 rate = std::llround(job.customMbps * 1000000.0);
                args << "-preset" << "veryfast" << "-b:v" << QByteArray::number(rate);
            } else {
                args << "-preset" << "ultrafast" << "-crf"
                     << (job.videoQuality == 0 ? "16" : "20");
            }
            args << "-pix_fmt" << "yuv420p";
            break;
        case 1:
            args << "-vcodec" << "mpeg2video" << "-g" << "10" << "-q"
                 << (job.videoQuality == 0 ? "2" : "4") << "-strict" << "-1" << "-pix_fmt"
                 << "yuv420p";
            break;
        case 2:
            args << "-vcodec" << "hap" << "-format";
            if (job.videoQuality == 0)
                args << "hap_alpha";
            else if (job.videoQuality == 2)
                args << "hap_q";
            else
                args << "hap";
            args << "-chunks" << "8";
            break;
        case 3:
            args << "-vcodec" << "copy";
            break;
        case 5:
            // With video dropped and no audio codec found, no stream is left to write, so no
            // output is made.
            if (info.audioCodec.isEmpty()) {
                plan.action = DecodePlan::NothingToDo;
                return plan;
            }
            args << "-vn";
            break;
        default:
            break;
        }
        // Only the re-encoding modes take a filter; copy and no-video output are never scaled.
        if ((mode == 0 || mode == 1 || mode == 2) && plan.scale.scaled)
            args << "-vf" << scaleText;
        appendAudioArgs(args, args.size(), job.audioMode, job.sampleRateCode, job.bitRateCode);
        args << "-y" << output;
        plan.action = DecodePlan::RunEngine;
        plan.arguments = args;
        return plan;
    }
    case DecodeFileImage: {
        // Engine fall-back for pictures libvips cannot read. A '%' in a name
        // would be taken for a frame-number pattern by the image sequence
        // reader and writer; ask them to take the names literally.
        QList<QByteArray> still{"ffmpeg"};
        if (job.strSrcFilePath.contains(QLatin1Char('%')))
            still << "-f" << "image2" << "-pattern_type" << "none";
        still << "-i" << source;
        if (info.alpha)
            still << "-pix_fmt" << "rgba";
        if (plan.scale.scaled)
            still << "-vf" << scaleText;
        if (outputPath.contains(QLatin1Char('%')))
            still << "-update" << "1";
        still << "-y" << output;
        // runPlan first saves pictures with its still saver; arguments stays empty, and
        // stillFallback is used only when that fails.
        plan.action = DecodePlan::SaveStill;
        plan.stillFallback = still;
        return plan;
    }
    case DecodeFileAudio:
        // Audio with audio mode 4 would leave nothing to write, so nothing is done.
        if (job.audioMode == 4) {
            plan.action = DecodePlan::NothingToDo;
            return plan;
        }
        appendAudioArgs(args, args.size(), job.audioMode, job.sampleRateCode, job.bitRateCode);
        args << "-y" << output;
        plan.action = DecodePlan::RunEngine;
        plan.arguments = args;
        return plan;
    default:
        plan.action = DecodePlan::NothingToDo;
        return plan;
    }
}

// ---------------------------------------------------------------------------
// Running a job

DecodeSourceInfo DecodeThread::probeSource(const QString &path)
{
    DecodeSourceInfo info;
    MediaFileMetaProbe *probe = MediaFileMetaProbe::instance();
    info.fileType = decodeFileType(path);
    info.size = probe->videoSize(path);
    // Rotation matters only to video, where computeScale swaps the sides for 90 and 270.
    if (info.fileType == DecodeFileVideo)
        info.rotation = probe->videoRotation(path);
    // Probed for every kind: buildPlan's no-video case and the copy suffix depend on it.
    probe->audioCodecName(path, info.audioCodec);
    if (info.fileType == DecodeFileImage)
        info.alpha = hasAlphaChannel(path);
    return info;
}

int DecodeThread::runEngine(const QList<QByteArray> &arguments)
{
    // The strings stay alive in `arguments` until the engine returns.
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    for (const QByteArray &arg : arguments)
        argv.push_back(const_cast<char *>(arg.constData()));
    // The engine gets the count without the trailing null, as a C main would.
    argv.push_back(nullptr);

    // Clear the last run's position before it can be read as this job's.
    m_engine->contextInit(context.get());
    // From here on the context's position belongs to this job (until the
    // next job is handed out).
    m_engineActive.store(true);
    // A stop that came since run() looked at the flag ends the job here; one
    // that lands while the run is starting is relayed to it.
    if (!jobArmed.load() || m_stopRelay.stopRequested())
        return 255;
    // Set only once the engine is really entered, so decodeFile reports log lines only for a run
    // that produced them.
    m_engineRan = true;
    // Cleared so the lines reported on failure come from this run alone.
    m_log.clear();
    TranscodeContext *ctx = context.get();
    return m_stopRelay.relayDuring(*m_engine, ctx, [this, &argv, &arguments, ctx] {
        return m_engine->main(int(arguments.size()), argv.data(), ctx);
    });
}

int DecodeThread::runPlan(const DecodeJobData &current, DecodeSourceInfo info,
                          const QString &staged)
{
    DecodePlan plan = buildPlan(current, info, staged);
    if (plan.action != DecodePlan::SaveStill)
        return runEngine(plan.arguments);

    // The user's limit when set, otherwise 12000 on each side, as computeScale uses for pictures.
    const QSize limit = current.useMaxSize ? current.maxSize : QSize(kStillLimit, kStillLimit);
    if (saveScaledStill(current.strSrcFilePath, limit, staged, plan.alpha))
        return 0;
    // libvips cannot read it: the engine converts it, scaled by the size
    // the media probe finds (probing a picture decodes it whole, so it is
    // done only here).
    info.size = MediaFileMetaProbe::instance()->videoSize(current.strSrcFilePath);
    // Rebuilt so the scale filter uses the probed size; the first plan had no valid size and so no
    // scale.
    plan = buildPlan(current, info, staged);
    return runEngine(plan.stillFallback);
}

void DecodeThread::reportFailure(const QString &source, const QStringList &details)
{
    // Each detail goes on its own line after the source path.
    QString message = tr("转码失败:") + source;
    for (const QString &line : details)
        message += QLatin1Char('\n') + line;
    emit decodeError(message);
}

int DecodeThread::decodeFile(const DecodeJobData &current)
{
    QString target = current.outDir;
    if (!current.strSubDir.isEmpty())
        target += QLatin1Char('/') + current.strSubDir;
    // The folder is made before the source is checked, so a missing source still leaves the folder
    // behind.
    QDir().mkpath(target);

    const QString source = current.strSrcFilePath;
    // A missing source ends with 1 and no error signal.
    if (!QFileInfo::exists(source))
        return 1;

    DecodeSourceInfo info;
    if (decodeFileType(source) == DecodeFileImage) {
        // A picture's size matters only to the engine fall-back (above).
        info.fileType = DecodeFileImage;
        info.alpha = hasAlphaChannel(source);
    } else {
        info = probeSource(source);
    }
    // Folders and other kinds end here with -1.
    if (info.fileType != DecodeFileVideo && info.fileType != DecodeFileImage
        && info.fileType != DecodeFileAudio)
        return -1;

    const QString output = outputFilePathFor(source, current.outDir, current.strSubDir,
                                             current.videoMode, current.videoQuality,
                                             current.audioMode, info.fileType, info.alpha,
                                             info.audioCodec);
    // This plan only decides whether there is anything to do; an audio file with audio mode 4, for
    // example, returns 0 before any file is touched. runPlan builds the real plan for the staged
    // path.
    if (buildPlan(current, info, output).action == DecodePlan::NothingToDo)
        return 0;

    // The job writes under a temporary name beside the output; an earlier
    // output keeps its name until the new one is complete.
    OutputStaging::removeStale(output);
    const QString staged = OutputStaging::reserve(output);
    if (staged.isEmpty()) {
        reportFailure(source, {tr("无法写入:") + QFileInfo(output).path()});
        return 1;
    }
    // Reset per job so an engine run from the previous job does not make this one report log
    // lines.
    m_engineRan = false;
    int result = runPlan(current, info, staged);
    // Only a successful run is committed to the final name; a failed commit is reported as a write
    // failure.
    if (result == 0 && !OutputStaging::commit(staged, output)) {
        reportFailure(source, {tr("无法写入:") + output});
        return 1;
    }
    if (result != 0) {
        OutputStaging::discard(staged);
        // A stop is no failure; a failed run says why in its last log lines.
        if (result != 255 && m_engineRan)
            reportFailure(source, m_log.lines());
    }
    return result;
}
