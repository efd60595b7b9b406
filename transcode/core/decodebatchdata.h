#pragma once

#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

// One source file of a batch: its path and the relative output sub-folder.
struct SrcFileData
{
    QString strSrcFilePath;
    QString strSubDir;

    bool operator==(const SrcFileData &other) const
    {
        return strSrcFilePath == other.strSrcFilePath && strSubDir == other.strSubDir;
    }
    bool operator!=(const SrcFileData &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(SrcFileData)

// One batch as the transcode page builds it and the pool keeps it while it runs.
struct DecodeBatchData
{
    QList<SrcFileData> jobs;
    QList<qint64> durationsMs;   // parallel to jobs
    QString outDir;
    int videoMode = 0;           // 0 H.264, 1 MPEG-2, 2 HAP, 3 copy, 5 no video
    int videoQuality = 0;
    int audioMode = 0;           // 0 AAC, 1 MP3, 2 PCM, 3 copy, 4 none
    int sampleRateCode = 0;      // 0 keep, 1 96000, 2 48000, 3 44100
    int bitRateCode = 0;         // 0 1024000, 1 320000, 2 256000, else 320000
    bool useMaxSize = false;
    QSize maxSize;
    double customMbps = 0.0;
};
Q_DECLARE_METATYPE(DecodeBatchData)

// One worker's job: the source and the batch's options.
struct DecodeJobData
{
    QString strSrcFilePath;
    QString strSubDir;
    QString outDir;
    int videoMode = 0;
    int videoQuality = 0;
    int audioMode = 0;
    int sampleRateCode = 0;
    int bitRateCode = 0;
    bool useMaxSize = false;
    QSize maxSize;
    double customMbps = 0.0;
    // Batch generation the job belongs to; ends of older batches are ignored.
    quint64 generation = 0;

    SrcFileData srcFile() const { return SrcFileData{strSrcFilePath, strSubDir}; }
};
Q_DECLARE_METATYPE(DecodeJobData)

// File kinds as far as transcoding is concerned.
enum DecodeFileType {
    DecodeFileOther = 0,
    DecodeFileFolder = 1,
    DecodeFileVideo = 2,
    DecodeFileImage = 10,
    DecodeFileWebPage = 11,
    DecodeFileAudio = 14,
    DecodeFileLighting = 16
};

// Classifies a path by folder-ness and then by its last suffix (case-insensitive).
int decodeFileType(const QString &path);

// One worker's job: the source plus the batch's option fields.
DecodeJobData makeDecodeJob(const DecodeBatchData &batch, const SrcFileData &file);

// Registers the records with Qt's meta-type system (safe to call repeatedly).
void registerDecodeMetaTypes();
