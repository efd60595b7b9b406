/*
 * Keeps the process-wide engine table: a fixed table of the library's four entry points, and an
 * atomic pointer that currentTranscodeEngine reads and setTranscodeEngine replaces, with nullptr
 * restoring the fixed table.
 */
#include "transcode/core/engineapi.h"

#include <atomic>

namespace {

const TranscodeEngine kRealEngine{transcode_context_init, transcode_main, transcode_progress,
                                  transcode_cancel};

std::atomic<const TranscodeEngine *> g_engine{&kRealEngine};

} // namespace

const TranscodeEngine &realTranscodeEngine()
{
    return kRealEngine;
}

const TranscodeEngine &currentTranscodeEngine()
{
    return *g_engine.load();
}

void setTranscodeEngine(const TranscodeEngine *engine)
{
    g_engine.store(engine ? engine : &kRealEngine);
}
