// libvips (through GLib) must come before Qt, which defines "signals".
#include <vips/vips.h>

#include "transcode/core/decodethread.h"

#include "transcode/core/mediafilemetaprobe.h"
#include "transcode/core/vipsinit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Still images are never written larger than this without a user limit.
const int kStillLimit = 12000;

int floorTo4(int value)
{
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
{
    registerDecodeMetaTypes();
}

DecodeThread::~DecodeThread()
{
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
    if (inRun.load())
        return;
    // The previous run may still be between its last statement and the end
    // of the thread; wait for that so start() is not a no-op.
    wait();
    job = newJob;
    m_generation.store(newJob.generation);
    m_engineActive.store(false);
    jobArmed.store(true);
    start(QThread::InheritPriority);
}

void DecodeThread::stopDecode()
{
    jobArmed.store(false);
    transcode_cancel(context.get());
}

qint64 DecodeThread::decodeSeconds() const
{
    if (!m_engineActive.load())
        return 0;
    qint64 seconds = transcode_progress(context.get());
    if (seconds < 0)
        seconds = 0;
    const qint64 limit = m_progressLimit.load();
    if (limit >= 0 && seconds > limit)
        seconds = limit;
    return seconds;
}

void DecodeThread::run()
{
    inRun.store(true);
    if (jobArmed.load()) {
        const DecodeJobData current = job;
        const QVariant fileData = QVariant::fromValue(current.srcFile());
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
    inRun.store(false);
}

// ---------------------------------------------------------------------------
// Naming

QString DecodeThread::audioSuffixForCodec(const QString &codecName, int audioMode)
{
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
    if (audioMode == 3)
        MediaFileMetaProbe::instance()->audioCodecName(path, codec);
    return audioSuffixForCodec(codec, audioMode);
}

bool DecodeThread::hasAlphaChannel(const QString &path)
{
    QImageReader reader(path);
    switch (reader.imageFormat()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB8565_Premultiplied:
    case QImage::Format_ARGB6666_Premultiplied:
    case QImage::Format_ARGB8555_Premultiplied:
    case QImage::Format_ARGB4444_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}

QString DecodeThread::outputFilePathFor(const QString &source, const QString &outDir,
                                        const QString &subFolder, int videoMode,
                                        int videoQuality, int audioMode, int fileType,
                                        bool alpha, const QString &audioCodec)
{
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
    auto put = [&argv, &count](const char *text) {
        argv.insert(std::min(count, argv.size()), QByteArray(text));
        ++count;
    };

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
    if (w0 < 1 || h0 < 1 || maxW < 1 || maxH < 1)
        return s;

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

    QList<QByteArray> args{"ffmpeg", "-i", source};

    switch (info.fileType) {
    case DecodeFileVideo: {
        const int mode = job.videoMode;
        switch (mode) {
        case 0:
            args << "-vcodec" << "libx264" << "-g" << "10" << "-profile:v" << "baseline";
            if (job.videoQuality == 2) {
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
            if (info.audioCodec.isEmpty()) {
                plan.action = DecodePlan::NothingToDo;
                return plan;
            }
            args << "-vn";
            break;
        default:
            break;
        }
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
        plan.action = DecodePlan::SaveStill;
        plan.stillFallback = still;
        return plan;
    }
    case DecodeFileAudio:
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
    if (info.fileType == DecodeFileVideo)
        info.rotation = probe->videoRotation(path);
    probe->audioCodecName(path, info.audioCodec);
    if (info.fileType == DecodeFileImage)
        info.alpha = hasAlphaChannel(path);
    return info;
}

QImage DecodeThread::loadScaledImage(const QString &path, const QSize &maxSize)
{
    if (!lumaretInitVips())
        return QImage();
    const QByteArray file = path.toUtf8();

    VipsImage *header = vips_image_new_from_file(file.constData(), nullptr);
    if (!header) {
        vips_error_clear();
        return QImage();
    }
    const int w0 = vips_image_get_width(header);
    const int h0 = vips_image_get_height(header);
    g_object_unref(header);
    if (w0 < 1 || h0 < 1)
        return QImage();

    const DecodeScale fit = fitIntoLimit(w0, h0, maxSize.width(), maxSize.height());
    if (fit.width < 1 || fit.height < 1)
        return QImage();

    VipsImage *thumb = nullptr;
    if (vips_thumbnail(file.constData(), &thumb, fit.width, "height", fit.height, "size",
                       VIPS_SIZE_FORCE, "auto_rotate", FALSE, nullptr)
        != 0) {
        vips_error_clear();
        return QImage();
    }
    VipsImage *srgb = nullptr;
    const int converted = vips_colourspace(thumb, &srgb, VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(thumb);
    if (converted != 0) {
        vips_error_clear();
        return QImage();
    }

    QImage result;
    if (vips_image_wio_input(srgb) == 0 && srgb->BandFmt == VIPS_FORMAT_UCHAR) {
        const int w = vips_image_get_width(srgb);
        const int h = vips_image_get_height(srgb);
        const int bands = vips_image_get_bands(srgb);
        const uchar *pixels = static_cast<const uchar *>(VIPS_IMAGE_ADDR(srgb, 0, 0));
        if (pixels && (bands == 3 || bands == 4)) {
            const QImage view(pixels, w, h, w * bands,
                              bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
            result = view.copy();
        }
    } else {
        vips_error_clear();
    }
    g_object_unref(srgb);
    return result;
}

bool DecodeThread::saveStill(const QImage &image, const QString &outputPath, bool alpha)
{
    // Written through our own file so that a failed flush (a full disk) is
    // seen, not only a failing encoder.
    QFile file(outputPath);
    bool saved = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (saved) {
        QImageWriter writer(&file, alpha ? "PNG" : "JPG");
        writer.setQuality(90);
        saved = writer.write(image) && file.flush();
        file.close();
        saved = saved && file.error() == QFileDevice::NoError;
    }
    if (!saved)
        QFile::remove(outputPath);
    return saved;
}

int DecodeThread::runEngine(const QList<QByteArray> &arguments, const QString &outputPath)
{
    // The strings stay alive in `arguments` until the engine returns.
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    for (const QByteArray &arg : arguments)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);

    // Clear the last run's position before it can be read as this job's.
    transcode_context_init(context.get());
    // From here on the context's position belongs to this job (until the
    // next job is handed out).
    m_engineActive.store(true);
    // A stop that came after run() looked at the flag would be lost: the
    // engine clears its stop request when it starts.
    if (!jobArmed.load()) {
        QFile::remove(outputPath);
        return 255;
    }
    const int result = transcode_main(int(arguments.size()), argv.data(), context.get());
    if (result != 0)
        QFile::remove(outputPath);
    return result;
}

int DecodeThread::decodeFile(const DecodeJobData &current)
{
    QString target = current.outDir;
    if (!current.strSubDir.isEmpty())
        target += QLatin1Char('/') + current.strSubDir;
    QDir().mkpath(target);

    const QString source = current.strSrcFilePath;
    if (!QFileInfo::exists(source))
        return 1;

    const DecodeSourceInfo info = probeSource(source);
    if (info.fileType != DecodeFileVideo && info.fileType != DecodeFileImage
        && info.fileType != DecodeFileAudio)
        return -1;

    const QString output = outputFilePathFor(source, current.outDir, current.strSubDir,
                                             current.videoMode, current.videoQuality,
                                             current.audioMode, info.fileType, info.alpha,
                                             info.audioCodec);
    const DecodePlan plan = buildPlan(current, info, output);

    switch (plan.action) {
    case DecodePlan::NothingToDo:
        return 0;
    case DecodePlan::SaveStill: {
        const QSize limit = current.useMaxSize ? current.maxSize : QSize(kStillLimit, kStillLimit);
        const QImage picture = loadScaledImage(source, limit);
        if (!picture.isNull())
            return saveStill(picture, output, plan.alpha) ? 0 : 1;
        return runEngine(plan.stillFallback, output);
    }
    case DecodePlan::RunEngine:
        return runEngine(plan.arguments, output);
    }
    return 0;
}
