#pragma once

// The transcoding engine as the workers see it: a table of its four entry
// points. Workers take the process-wide table when they are created; tests
// and tools install a stand-in before creating any worker.
#include "modules/libtranscode/transcode.h"

#include <memory>

struct TranscodeEngine
{
    int32_t (*contextInit)(TranscodeContext *ctx);
    int32_t (*main)(int argc, char **argv, TranscodeContext *ctx);
    int32_t (*progress)(TranscodeContext *ctx);
    void (*cancel)(TranscodeContext *ctx);
};

// The engine library's own entry points.
const TranscodeEngine &realTranscodeEngine();
// The table that workers created from now on use (the real engine unless
// replaced).
const TranscodeEngine &currentTranscodeEngine();
// Replaces the table for workers created afterwards; nullptr restores the real
// engine. The table must outlive every worker that took it.
void setTranscodeEngine(const TranscodeEngine *engine);

// Owns one engine context for the lifetime of a worker.
class EngineContextHolder
{
public:
    explicit EngineContextHolder(const TranscodeEngine &engine = realTranscodeEngine())
        : m_ctx(new TranscodeContext)
    {
        engine.contextInit(m_ctx.get());
    }
    TranscodeContext *get() const { return m_ctx.get(); }

private:
    std::unique_ptr<TranscodeContext> m_ctx;
};
