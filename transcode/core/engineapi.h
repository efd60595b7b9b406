#pragma once

// The transcoding engine as the workers see it. The engine library itself is
// linked by the program; this library only calls its four entry points.
#include "modules/libtranscode/transcode.h"

#include <memory>

// Owns one engine context for the lifetime of a worker.
class EngineContextHolder
{
public:
    EngineContextHolder() : m_ctx(new TranscodeContext) { transcode_context_init(m_ctx.get()); }
    TranscodeContext *get() const { return m_ctx.get(); }

private:
    std::unique_ptr<TranscodeContext> m_ctx;
};
