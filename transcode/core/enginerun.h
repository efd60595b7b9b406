#pragma once

// Helpers around one engine run of a worker: the run's log, filtered to
// warnings and errors, and a stop that reaches the run whenever it arrives.
#include "transcode/core/engineapi.h"

#include <QByteArray>
#include <QMutex>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>

// Receives the log lines of a worker's runs. Lines at warning level and above
// go to standard error as the engine formats them; the last few are kept for
// the message of a failed job. Everything else (banner, stream maps, the
// per-second statistics) is dropped.
class EngineLogTail
{
public:
    static constexpr int kKeptLines = 8;

    // Makes this object the context's log receiver; the engine keeps the
    // receiver across runs.
    void attach(TranscodeContext *ctx);
    void clear();
    QStringList lines() const;
    void setEcho(bool echo);

private:
    static void sink(void *opaque, int level, const char *text);
    void take(int level, const char *text);

    mutable QMutex m_lock;
    QStringList m_lines;
    QByteArray m_partial;   // a line whose end has not come yet
    bool m_echo = true;
};

// Delivers a stop to an engine run. The engine clears its stop request when a
// run starts, so a stop that lands between the worker's last look at its flag
// and that moment would be lost; while a run executes, a helper thread
// re-applies a requested stop until the run returns.
class EngineStopRelay
{
public:
    // Forgets an earlier request; called before a job is handed out.
    void rearm();
    // Any thread. Reaches the run that is executing or about to execute.
    void requestStop();
    bool stopRequested() const;
    // Calls run() on the calling thread while relaying stops to `ctx`.
    int relayDuring(const TranscodeEngine &engine, TranscodeContext *ctx,
                    const std::function<int()> &run);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_runDone = true;
};
