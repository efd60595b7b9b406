#pragma once

#include "medialib/store/iplayengine.h"

#include <QMutex>

class QThread;

class PlayEngine : public IPlayEngine
{
    Q_OBJECT
public:
    // The one engine, made with its worker thread on first use (GUI thread)
    // and never deleted.
    static PlayEngine *instance();

    bool setFile(const QString &path) override;
    void play() override;
    void pause() override;
    void stop() override;

signals:
    void playSignal();
    void pauseSignal();
    void stopSignal();

private slots:
    void onPlay();
    void onPause();
    void onStop();

private:
    PlayEngine();

    mutable QMutex m_mutex;
    QString m_path;
    QThread *m_thread;
};
