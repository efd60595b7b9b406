#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;

// File worker of the resource grid: copies, moves ("clips") or removes files
// on a thread of its own, one request at a time, and reports each file and
// the progress through queued signals. A request made while one runs is
// dropped. Copies are written under a temporary name in the destination
// folder and renamed into place when complete; without cover an existing
// destination is never replaced, even one that appears during the copy.
class FileSystem : public QObject
{
    Q_OBJECT
public:
    FileSystem();
    // Asks a running request to stop after the file (or copy block) at hand,
    // then quits and waits for the worker thread. Call on the GUI thread.
    ~FileSystem() override;

    void removeFiles(const QStringList &paths);
    void clipFiles(const QMap<QString, QString> &srcToDest, bool cover);
    void copyFiles(const QMap<QString, QString> &srcToDest, bool cover);
    bool isBusy() const;

    // The running request ends after the current file; the remaining files
    // are reported as failed. The next request runs normally.
    void requestStop();

    // Per-file operations (the request handlers use them too).
    bool copyFile(const QString &src, const QString &dest, bool cover);
    bool clipFile(const QString &src, const QString &dest, bool cover);
    bool removeFileWithRetry(const QString &path);

signals:
    void removeFileRequestSignal(QStringList sFilePathList);
    void clipFileRequestSignal(QMap<QString, QString> srcPathAndDesPathMap, bool cover);
    void copyFileRequestSignal(QMap<QString, QString> srcPathAndDesPathMap, bool cover);
    void fileRemoved(QString sFilePath);
    void fileCopyed(QString sSrcFilePath, QString sDesFilePath);
    void fileCliped(QString sSrcFilePath, QString sDesFilePath);
    void fileRemoveError(QString sFilePath);
    void fileCopyError(QString sSrcFilePath, QString sDesFilePath);
    void fileClipError(QString sSrcFilePath, QString sDesFilePath);
    void processBegin(int max);
    void processChanged(int n);
    void processFinished(int max);

private slots:
    void onRemoveFileRequest(QStringList sFilePathList);
    void onClipFileRequest(QMap<QString, QString> srcPathAndDesPathMap, bool cover);
    void onCopyFileRequest(QMap<QString, QString> srcPathAndDesPathMap, bool cover);

private:
    // An existing destination is removed under cover, else it fails the file.
    bool clearDestination(const QString &dest, bool cover);
    bool copyThroughTemporary(const QString &src, const QString &dest);
    bool waitForFile(const QString &path);
    void finishRequest(int max);

    // Not a child: the thread object stays on the GUI thread while this
    // object moves to the worker.
    QThread *mThread;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mStop{false};
};
