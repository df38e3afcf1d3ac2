#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace harlune::test
{

/** A clock that moves only when the test steps it, so a timed behaviour is checked on either side
    of its time however fast the machine runs. It starts at a fixed moment (27 December 2024,
    00:40 UTC) and may be read from any thread. A clock that is to run out a wait inside the code
    (the audio callback's budget) can step itself on every reading instead, by a fixed amount: the
    outcome then depends on how often the code looks, never on how fast it runs. */
class SteppedClock final : public Clock
{
public:
    static constexpr int64_t startMs = 1735260000000;

    explicit SteppedClock (int64_t start = startMs) noexcept : now ((double) start) {}

    double preciseMs() const noexcept override
    {
        readings.fetch_add (1);
        return now.fetch_add (stepPerReading.load());
    }

    void advance (double ms) noexcept { now.fetch_add (ms); }
    void set (double ms) noexcept { now.store (ms); }
    /** From now on every reading moves the clock on by ms after it is taken (0 stops that). */
    void stepOnEveryReading (double ms) noexcept { stepPerReading.store (ms); }
    /** How many readings were taken so far. */
    int64_t getReadings() const noexcept { return readings.load(); }

private:
    mutable std::atomic<double> now;
    std::atomic<double> stepPerReading { 0.0 };
    mutable std::atomic<int64_t> readings { 0 };
};

} // namespace harlune::test
