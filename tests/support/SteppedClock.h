#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace harlune::test
{

/** A clock that moves only when the test steps it, so a timed behaviour is checked on either side
    of its time however fast the machine runs. It starts at a fixed moment (27 December 2024,
    00:40 UTC) and may be read from any thread. */
class SteppedClock final : public Clock
{
public:
    static constexpr int64_t startMs = 1735260000000;

    explicit SteppedClock (int64_t start = startMs) noexcept : now (start) {}

    int64_t nowMs() const noexcept override { return now.load(); }
    void advance (int64_t ms) noexcept { now += ms; }
    void set (int64_t ms) noexcept { now = ms; }

private:
    std::atomic<int64_t> now;
};

} // namespace harlune::test
