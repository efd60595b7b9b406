#pragma once

#include <QApplication>
#include <QString>

#include <memory>

class QLockFile;

// Application object that knows whether another process of the same identity
// already runs. The identity is the application's file path and the user
// name; the first process holds a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder) for as long as it lives. A
// lock left behind by a process that died is taken over. A process that finds
// the lock held only reads it and leaves no trace.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // guiEnabled is kept for the familiar signature; a QApplication always
    // has its GUI side in Qt 5.
    QtSingleApplication(int &argc, char **argv, bool guiEnabled = true);
    ~QtSingleApplication() override;

    // True when another process of the same identity holds the lock.
    bool isRunning();

    // The identity (a hash of application path and user name) and the lock
    // file that stands for it.
    QString id() const;
    QString lockFilePath() const;

private:
    bool tryLock();

    QString m_id;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_running = false;
};
