#pragma once

#include "medialib/store/iplayengine.h"

#include <QMutex>

#include <atomic>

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
    void playFile(const QString &path, quint64 request);
    bool superseded(quint64 request) const { return m_request.load() != request; }

    mutable QMutex m_mutex;
    QString m_path;
    QThread *m_thread;
    // Bumped by every play and stop request, from the caller's thread, so a
    // running playback sees it before its next picture without waiting for
    // the queued slot.
    std::atomic<quint64> m_request{0};
    // A play request not yet taken up by the engine thread.
    std::atomic<bool> m_playPending{false};
    // Engine thread only: a playback runs (play requests served during its
    // waits must not start a nested one).
    bool m_playing = false;
};
