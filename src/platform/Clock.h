#pragma once

#include <cmath>
#include <cstdint>

namespace harlune
{

/** Where a timed behaviour reads the time: its guard times, hold and reopen delays, the moments it
    stores, the deadlines of its waits and the audio callback's budget. An object with such a
    behaviour takes a Clock (the system's unless it is handed another), so a test can hand it one
    it steps instead of sleeping or racing the machine.

    Threads: readings may be taken on any thread at any time, the audio thread included (the
    system's clock takes no lock and allocates nothing); an implementation must allow that. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds since midnight, 1 January 1970 (UTC), to a fraction of a millisecond; never
        less than an earlier reading. Intervals are differences of two readings. */
    virtual double preciseMs() const noexcept = 0;

    /** The same in whole milliseconds (rounded down). */
    int64_t nowMs() const noexcept { return (int64_t) std::floor (preciseMs()); }

    /** The system's clock: the calendar time at the program's start, advanced by the monotonic
        high-resolution counter (so a change of the system's time never moves it back). */
    static const Clock& system() noexcept;
};

} // namespace harlune
