/*
 * Runs batches that remove, move or copy files on a worker thread owned by the object. Each public
 * request claims mBusy with a compare-and-swap, clears mStop and emits a request signal. Because
 * the object lives on the worker thread, the handlers run there. They walk the batch, emit a
 * success or error signal per file plus progress, and release mBusy in finishRequest. The per-file
 * helpers poll the file system with short sleeps and check mStop on each pass. Copies go through a
 * temporary file that is renamed into place.
 */
#include "medialib/browser/filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QTemporaryFile>
#include <QThread>

namespace {

// 1000 passes of 10 ms give each removal or wait about ten seconds of sleeping before it gives up.
constexpr int kRetryPasses = 1000;
constexpr int kRetrySleepMs = 10;
// 1 << 20 is 1,048,576 bytes. A 3.5 MiB file is read in four blocks, with a stop check before
// each.
constexpr qint64 kCopyBlock = 1 << 20;

} // namespace

FileSystem::FileSystem()
    : mThread(new QThread)
{
    // Registered so the map can travel through queued connections to the worker thread.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    connect(this, &FileSystem::removeFileRequestSignal, this, &FileSystem::onRemoveFileRequest);
    connect(this, &FileSystem::clipFileRequestSignal, this, &FileSystem::onClipFileRequest);
    connect(this, &FileSystem::copyFileRequestSignal, this, &FileSystem::onCopyFileRequest);
    // The connections are automatic. Once the object lives on mThread, signals emitted on the GUI
    // thread are queued and the handlers run on the worker.
    moveToThread(mThread);
    mThread->start(QThread::InheritPriority);
}

FileSystem::~FileSystem()
{
    // The flag is set first so a running handler leaves its retry loops and copy blocks, letting
    // wait() return.
    mStop = true;
    mThread->quit();
    mThread->wait();
    delete mThread;
}

void FileSystem::removeFiles(const QStringList &paths)
{
    bool idle = false;
    // Only the caller that turns mBusy from false to true goes on. A request made while one runs
    // returns with no signal at all, not even an error.
    if (!mBusy.compare_exchange_strong(idle, true))
        return;
    // Cleared here, so a requestStop made while idle does not affect the new batch.
    mStop = false;
    emit removeFileRequestSignal(paths);
}

void FileSystem::clipFiles(const QMap<QString, QString> &srcToDest, bool cover)
{
    bool idle = false;
    if (!mBusy.compare_exchange_strong(idle, true))
        return;
    mStop = false;
    emit clipFileRequestSignal(srcToDest, cover);
}

void FileSystem::copyFiles(const QMap<QString, QString> &srcToDest, bool cover)
{
    bool idle = false;
    if (!mBusy.compare_exchange_strong(idle, true))
        return;
    mStop = false;
    emit copyFileRequestSignal(srcToDest, cover);
}

bool FileSystem::isBusy() const
{
    return mBusy;
}

void FileSystem::requestStop()
{
    mStop = true;
}

bool FileSystem::removeFileWithRetry(const QString &path)
{
    // The loop stops early when the path is gone or mStop is set. The final exists check decides
    // the result, so a stop reports failure if the file is still there.
    for (int pass = 0; pass < kRetryPasses && !mStop; ++pass) {
        if (!QFileInfo::exists(path))
            break;
        QCoreApplication::processEvents();
        QFile::remove(path);
        if (!QFileInfo::exists(path))
            break;
        QThread::msleep(kRetrySleepMs);
    }
    // Success only means the path no longer exists, whoever removed it.
    return !QFileInfo::exists(path);
}

bool FileSystem::waitForFile(const QString &path)
{
    for (int pass = 0; pass < kRetryPasses && !mStop; ++pass) {
        if (QFileInfo::exists(path))
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(kRetrySleepMs);
    }
    return QFileInfo::exists(path);
}

bool FileSystem::clearDestination(const QString &dest, bool cover)
{
    // exists() follows links and reports false for a dangling symlink, so isSymLink makes such a
    // link count as an existing destination.
    if (!QFileInfo::exists(dest) && !QFileInfo(dest).isSymLink())
        return true;
    // Without cover, any existing destination fails the file. With cover, the result is whether
    // the removal succeeded.
    return cover && removeFileWithRetry(dest);
}

// Copies block by block into a temporary file beside the destination, so a
// stop or a failure never leaves a partial file under the final name, and the
// rename refuses to replace a file that appeared meanwhile.
bool FileSystem::copyThroughTemporary(const QString &src, const QString &dest)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo target(dest);
    // The temporary file sits in the destination's folder, e.g. /a/b/pic.jpg gives
    // /a/b/.pic.jpg.XXXXXX.part with the X's filled in, so the final rename stays on one file
    // system.
    QTemporaryFile out(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                       + QStringLiteral(".XXXXXX.part"));
    if (!out.open())
        return false;
    QByteArray block;
    while (!in.atEnd()) {
        // Every early return leaves auto-remove on, so the partial temporary file is deleted when
        // out goes out of scope.
        if (mStop)
            return false;
        block = in.read(kCopyBlock);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(block) != block.size())
            return false;
    }
    if (!out.flush())
        return false;
    // The copy takes the source file's permissions.
    out.setPermissions(in.permissions());
    out.close();
    QFile finished(out.fileName());
    if (!finished.rename(dest))
        return false;
    // The file now has its final name; nothing is left to remove.
    out.setAutoRemove(false);
    return true;
}

bool FileSystem::copyFile(const QString &src, const QString &dest, bool cover)
{
    if (!clearDestination(dest, cover))
        return false;
    if (!copyThroughTemporary(src, dest))
        return false;
    // A copy counts only once its destination is seen to exist.
    return waitForFile(dest);
}

bool FileSystem::clipFile(const QString &src, const QString &dest, bool cover)
{
    if (!clearDestination(dest, cover))
        return false;
    // QFile::rename never replaces an existing file; across file systems it
    // copies and removes the source.
    if (!QFile::rename(src, dest))
        return false;
    return waitForFile(dest);
}

void FileSystem::finishRequest(int max)
{
    // mBusy is released before processFinished, so a slot reacting to that signal can start the
    // next request.
    mBusy = false;
    emit processFinished(max);
}

void FileSystem::onRemoveFileRequest(QStringList sFilePathList)
{
    // processBegin gets the count, processChanged the zero-based index after each file, and
    // processFinished the count again; three files give 0, 1, 2.
    emit processBegin(sFilePathList.size());
    for (int i = 0; i < sFilePathList.size(); ++i) {
        const QString &path = sFilePathList.at(i);
        // Once mStop is set, every remaining path is reported through fileRemoveError without
        // being touched.
        if (!mStop && removeFileWithRetry(path))
            emit fileRemoved(path);
        else
            emit fileRemoveError(path);
        emit processChanged(i);
    }
    finishRequest(sFilePathList.size());
}

void FileSystem::onClipFileRequest(QMap<QString, QString> srcPathAndDesPathMap, bool cover)
{
    emit processBegin(srcPathAndDesPathMap.size());
    int i = 0;
    // QMap iterates in key order, so the sources are handled sorted by path, and i counts
    // positions.
    for (auto it = srcPathAndDesPathMap.cbegin(); it != srcPathAndDesPathMap.cend(); ++it, ++i) {
        if (!mStop && clipFile(it.key(), it.value(), cover))
            emit fileCliped(it.key(), it.value());
        else
            emit fileClipError(it.key(), it.value());
        emit processChanged(i);
    }
    finishRequest(srcPathAndDesPathMap.size());
}

void FileSystem::onCopyFileRequest(QMap<QString, QString> srcPathAndDesPathMap, bool cover)
{
    emit processBegin(srcPathAndDesPathMap.size());
    int i = 0;
    for (auto it = srcPathAndDesPathMap.cbegin(); it != srcPathAndDesPathMap.cend(); ++it, ++i) {
        if (!mStop && copyFile(it.key(), it.value(), cover))
            emit fileCopyed(it.key(), it.value());
        else
            emit fileCopyError(it.key(), it.value());
        emit processChanged(i);
    }
    finishRequest(srcPathAndDesPathMap.size());
}
