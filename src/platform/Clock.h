#pragma once

#include <cstdint>

namespace harlune
{

/** Where a timed behaviour reads the time: its guard times, hold and reopen delays, the moments it
    stores and the deadlines of its waits. An object with such a behaviour takes a Clock (the
    system's unless it is handed another), so a test can hand it one it steps instead of sleeping
    or racing the machine.

    Threads: nowMs may be called on any thread at any time, the audio thread included (the
    system's clock takes no lock and allocates nothing); an implementation must allow that. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds since midnight, 1 January 1970 (UTC). Intervals are differences of two
        readings. */
    virtual int64_t nowMs() const noexcept = 0;

    /** The system's clock (juce::Time::currentTimeMillis). */
    static const Clock& system() noexcept;
};

} // namespace harlune
