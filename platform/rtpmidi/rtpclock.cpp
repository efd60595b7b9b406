/*
 * Returns the session time in 100-microsecond ticks from the steady clock, unless a test has
 * installed its own function. While one is installed, that function answers every call.
 */
#include "platform/rtpmidi/rtpclock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {
std::mutex g_clockLock;
std::function<std::uint64_t()> g_testClock;
std::atomic<bool> g_hasTestClock{false};
} // namespace

std::uint64_t rtpClockNow()
{
    // The atomic flag lets the usual path skip the mutex. The function is tested again under the
    // lock because it may have been cleared in between.
    if (g_hasTestClock.load()) {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_testClock)
            return g_testClock();
    }
    using Tick = std::chrono::duration<std::uint64_t, std::ratio<1, 10000>>;
    return std::chrono::duration_cast<Tick>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void rtpSetClockForTest(std::function<std::uint64_t()> clock)
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_testClock = std::move(clock);
    g_hasTestClock = bool(g_testClock);
}
