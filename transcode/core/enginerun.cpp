#include "transcode/core/enginerun.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QMutexLocker>

#include <chrono>
#include <cstdio>
#include <thread>

void EngineLogTail::attach(TranscodeContext *ctx)
{
    ctx->log_sink = &EngineLogTail::sink;
    ctx->log_opaque = this;
}

void EngineLogTail::clear()
{
    QMutexLocker lock(&m_lock);
    m_lines.clear();
    m_partial.clear();
}

QStringList EngineLogTail::lines() const
{
    QMutexLocker lock(&m_lock);
    QStringList out = m_lines;
    if (!m_partial.trimmed().isEmpty())
        out << QString::fromUtf8(m_partial.trimmed());
    while (out.size() > kKeptLines)
        out.removeFirst();
    return out;
}

void EngineLogTail::setEcho(bool echo)
{
    QMutexLocker lock(&m_lock);
    m_echo = echo;
}

void EngineLogTail::sink(void *opaque, int level, const char *text)
{
    static_cast<EngineLogTail *>(opaque)->take(level, text);
}

void EngineLogTail::take(int level, const char *text)
{
    // Codec threads of the run may log at the same time as the run's thread.
    if ((level & 0xff) > AV_LOG_WARNING || !text)
        return;
    QMutexLocker lock(&m_lock);
    if (m_echo) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    // A line can arrive in pieces; only complete lines are kept.
    m_partial += text;
    int end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end).trimmed();
        m_partial.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        m_lines << QString::fromUtf8(line);
        if (m_lines.size() > kKeptLines)
            m_lines.removeFirst();
    }
    // Bound a piece that never ends its line.
    if (m_partial.size() > 4096)
        m_partial = m_partial.right(4096);
}

void EngineStopRelay::rearm()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = false;
}

void EngineStopRelay::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
}

bool EngineStopRelay::stopRequested() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stop;
}

int EngineStopRelay::relayDuring(const TranscodeEngine &engine, TranscodeContext *ctx,
                                 const std::function<int()> &run)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_runDone = false;
    }
    std::thread relay([this, &engine, ctx] {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_stop || m_runDone; });
        // The run may not have reset its context yet: repeat until it returns.
        // Each pass is one atomic store, and a stopped run ends soon after.
        while (!m_runDone) {
            lock.unlock();
            engine.cancel(ctx);
            lock.lock();
            m_changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_runDone; });
        }
    });
    auto finish = [this, &relay] {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_runDone = true;
        }
        m_changed.notify_all();
        relay.join();
    };
    int result;
    try {
        result = run();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}
