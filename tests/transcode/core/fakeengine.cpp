/*
 * Implements the four engine entry points for tests, plus the controls tests use to script and
 * observe them, all around one process-wide Shared record. Tests call reset, then set scripts by
 * input path; each fakeMain call picks its script by its "-i" value, may wait at entry, appends a
 * Run and, when it has input, output and a stream, writes a partial output, advances a position
 * until the scripted wall time, a release or a stop, then writes the full output and records its
 * end. Progress and cancel reach a running call only through the ContextState found for its
 * context pointer. The mutex guards Shared's fields; positions, stop flags and the release counter
 * are atomics used without it.
 */
#include "fakeengine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Per-context state is kept aside, so the fake never depends on the layout
// of the engine's context record.
struct ContextState
{
    std::atomic<int32_t> position{0};
    std::atomic<int32_t> stop{0};
};

struct Shared
{
    QMutex mutex;
    // Entries are only ever added, and reset leaves them, so a reused context pointer finds its
    // old state, which fakeContextInit zeroes.
    std::map<const TranscodeContext *, std::shared_ptr<ContextState>> contexts;
    FakeEngine::Script defaultScript;
    QHash<QString, FakeEngine::Script> scripts;
    QList<FakeEngine::Run> runs;
    QElapsedTimer clock;
    int active = 0;
    int maxActive = 0;
    // Neither this nor releaseGeneration is cleared by reset.
    int atEntry = 0;
    // A waiting run notes this counter and waits for it to change, so one releaseHeld frees every
    // run waiting at that moment but none that starts waiting later.
    std::atomic<int> releaseGeneration{0};
};

using Script = FakeEngine::Script;

Shared &shared()
{
    static Shared s;
    return s;
}

// Creates the state on first lookup and returns it shared, so callers keep using it after the lock
// is released.
std::shared_ptr<ContextState> stateFor(const TranscodeContext *ctx)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    auto &slot = s.contexts[ctx];
    if (!slot)
        slot = std::make_shared<ContextState>();
    return slot;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

// Finds the first exact match that still has a value after it, so a trailing "-i" is not matched;
// otherwise returns a null string, which selects the default script.
QString argumentAfter(int argc, char **argv, const char *option)
{
    for (int i = 0; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], option))
            return QString::fromUtf8(argv[i + 1]);
    }
    return QString();
}

} // namespace

namespace FakeEngine {

// Restarting the clock makes now() and every later Run time count from this call.
void reset()
{
    setTranscodeEngine(&engine());
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    s.defaultScript = Script();
    s.scripts.clear();
    s.runs.clear();
    s.active = 0;
    s.maxActive = 0;
    s.clock.start();
}

void setDefaultScript(const Script &script)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    s.defaultScript = script;
}

void setScript(const QString &inputPath, const Script &script)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    s.scripts.insert(inputPath, script);
}

void releaseHeld()
{
    shared().releaseGeneration.fetch_add(1);
}

// Starts the clock on first use when reset was never called.
qint64 now()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    if (!s.clock.isValid())
        s.clock.start();
    return s.clock.elapsed();
}

QList<Run> runs()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.runs;
}

int runCount()
{
    return runs().size();
}

int activeRuns()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.active;
}

int runsAtEntry()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.atEntry;
}

int maxConcurrentRuns()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.maxActive;
}

} // namespace FakeEngine

namespace {

int32_t fakeContextInit(TranscodeContext *ctx)
{
    if (!ctx)
        return 0;
    auto state = stateFor(ctx);
    state->position.store(0);
    state->stop.store(0);
    return 0;
}

int32_t fakeProgress(TranscodeContext *ctx)
{
    if (!ctx)
        return 0;
    return stateFor(ctx)->position.load();
}

void fakeCancel(TranscodeContext *ctx)
{
    if (!ctx)
        return;
    stateFor(ctx)->stop.store(1);
}

int32_t fakeMain(int argc, char **argv, TranscodeContext *ctx)
{
    if (!ctx)
        return -1;
    Shared &s = shared();
    Script script;
    {
        QMutexLocker lock(&s.mutex);
        script = s.scripts.value(argumentAfter(argc, argv, "-i"), s.defaultScript);
    }
    if (script.holdAtEntry) {
        // The counter is read before atEntry is raised, so a test that releases as soon as
        // runsAtEntry shows this run can never miss it.
        const int released = s.releaseGeneration.load();
        {
            QMutexLocker lock(&s.mutex);
            ++s.atEntry;
        }
        while (s.releaseGeneration.load() == released)
            QThread::msleep(2);
        QMutexLocker lock(&s.mutex);
        --s.atEntry;
    }
    // Like the engine, a run starts by resetting its context: a stop asked
    // for before this point is forgotten.
    fakeContextInit(ctx);
    auto state = stateFor(ctx);

    FakeEngine::Run run;
    bool noVideo = false;
    bool noAudio = false;
    // Keeps every argument, argv[0] included; "-i" counts only when a value follows it.
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        run.args.append(arg);
        if (arg == "-i" && i + 1 < argc)
            run.input = QString::fromUtf8(argv[i + 1]);
        if (arg == "-vn")
            noVideo = true;
        if (arg == "-an")
            noAudio = true;
    }
    // The last argument is taken as output only with at least four arguments, e.g. ffmpeg -i in
    // out; with three, output stays empty and the run returns 1.
    if (argc >= 4)
        run.output = QString::fromUtf8(argv[argc - 1]);

    int index;
    {
        QMutexLocker lock(&s.mutex);
        if (!s.clock.isValid())
            s.clock.start();
        run.startMs = s.clock.elapsed();
        index = s.runs.size();
        s.runs.append(run);
        ++s.active;
        s.maxActive = qMax(s.maxActive, s.active);
    }

    // Log lines go out before the input checks, so even a run that returns 1 logs them.
    for (const auto &line : script.log) {
        if (ctx->log_sink)
            ctx->log_sink(ctx->log_opaque, line.first, line.second.constData());
        else
            std::fputs(line.second.constData(), stderr);
    }

    int result;
    bool cancelled = false;
    if (run.input.isEmpty() || run.output.isEmpty() || (noVideo && noAudio)) {
        // Nothing to read, or an output without any stream.
        result = 1;
    } else {
        // Writing at the output path first means a file exists there, with other content, for as
        // long as the run goes on, even if it never ends.
        writeFile(run.output, QByteArray("partial output of ") + run.input.toUtf8());
        QElapsedTimer wall;
        wall.start();
        const int released = s.releaseGeneration.load();
        for (;;) {
            // The stop is checked first in each 5 ms step, so a stop ends even a held run, after
            // cancelDelayMs.
            if (state->stop.load()) {
                if (script.cancelDelayMs > 0)
                    QThread::msleep(script.cancelDelayMs);
                cancelled = true;
                break;
            }
            if (script.hold) {
                state->position.store(script.heldPosition);
                if (s.releaseGeneration.load() != released)
                    break;
            } else {
                const qint64 elapsed = wall.elapsed();
                if (elapsed >= script.wallMs)
                    break;
                // Position grows in proportion to elapsed time: with mediaSeconds 2 and wallMs
                // 200, 150 ms gives 2 * 150 / 200 = 1.
                const qint64 pos = qint64(script.mediaSeconds) * elapsed / qMax(1, script.wallMs);
                state->position.store(int32_t(pos));
            }
            QThread::msleep(5);
        }
        // A held run keeps reporting heldPosition; a cancelled one keeps whatever position it had,
        // and its output keeps the partial content.
        if (!cancelled && !script.hold)
            state->position.store(script.mediaSeconds);
        if (!cancelled)
            writeFile(run.output, QByteArray("fake output of ") + run.input.toUtf8());
        result = cancelled ? 255 : script.result;
    }

    QMutexLocker lock(&s.mutex);
    s.runs[index].endMs = s.clock.elapsed();
    s.runs[index].result = result;
    s.runs[index].cancelled = cancelled;
    --s.active;
    return result;
}

// Aggregate initialisation fills TranscodeEngine's members in declaration order, so these four
// must follow that order.
const TranscodeEngine kFakeEngine{fakeContextInit, fakeMain, fakeProgress, fakeCancel};

} // namespace

namespace FakeEngine {

const TranscodeEngine &engine()
{
    return kFakeEngine;
}

} // namespace FakeEngine
