/*
 * Sorts paths into the file kinds the transcoder handles, builds one worker's job from a batch's
 * options and one source file, and registers the record types with Qt once.
 */
#include "transcode/core/decodebatchdata.h"

#include <QFileInfo>
#include <QStringList>

int decodeFileType(const QString &path)
{
    const QFileInfo info(path);
    // Checked before the suffix, so a folder named "clips.mp4" is a folder.
    if (info.isDir())
        return DecodeFileFolder;

    static const QStringList video = {
        "avi", "wmv", "rmvb", "rm", "mp4", "mid", "3gp", "mpg", "mkv", "mov", "mpeg",
        "m2v", "ts", "mts", "m2t", "m2ts", "flv", "f4v", "m4v", "dat", "vob", "webm"};
    static const QStringList image = {
        "bmp", "gif", "jpg", "jpeg", "png", "ico", "cur", "tiff", "tif", "tga"};
    static const QStringList audio = {
        "mp3", "wav", "wma", "ape", "aac", "amr", "ogg", "m4a"};

    // suffix() is the part after the last dot: "a.b.mp4" gives "mp4". A name without a dot has
    // none and counts as other.
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return DecodeFileOther;
    if (video.contains(suffix, Qt::CaseInsensitive))
        return DecodeFileVideo;
    if (image.contains(suffix, Qt::CaseInsensitive))
        return DecodeFileImage;
    if (suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return DecodeFileWebPage;
    if (audio.contains(suffix, Qt::CaseInsensitive))
        return DecodeFileAudio;
    if (suffix.compare(QLatin1String("dmx"), Qt::CaseInsensitive) == 0)
        return DecodeFileLighting;
    return DecodeFileOther;
}

DecodeJobData makeDecodeJob(const DecodeBatchData &batch, const SrcFileData &file)
{
    // The generation stays 0 and durations are not copied; the pool sets the generation after this
    // call.
    DecodeJobData job;
    job.strSrcFilePath = file.strSrcFilePath;
    job.strSubDir = file.strSubDir;
    job.outDir = batch.outDir;
    job.videoMode = batch.videoMode;
    job.videoQuality = batch.videoQuality;
    job.audioMode = batch.audioMode;
    job.sampleRateCode = batch.sampleRateCode;
    job.bitRateCode = batch.bitRateCode;
    job.useMaxSize = batch.useMaxSize;
    job.maxSize = batch.maxSize;
    job.customMbps = batch.customMbps;
    return job;
}

void registerDecodeMetaTypes()
{
    // A function-local static is initialised only once, even with concurrent first calls, so the
    // registrations run a single time.
    static const bool done = [] {
        qRegisterMetaType<SrcFileData>("SrcFileData");
        qRegisterMetaType<DecodeBatchData>("DecodeBatchData");
        qRegisterMetaType<DecodeJobData>("DecodeJobData");
        return true;
    }();
    Q_UNUSED(done);
}
