#pragma once

// The clock of the RTP-MIDI sessions: a steady clock in units of 100
// microseconds (AppleMIDI's 10 kHz timestamps), replaceable in tests.

#include <cstdint>
#include <functional>

std::uint64_t rtpClockNow();
// Replaces the clock; an empty function restores the steady clock.
void rtpSetClockForTest(std::function<std::uint64_t()> clock);
