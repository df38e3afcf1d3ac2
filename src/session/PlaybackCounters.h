#pragma once

#include <atomic>
#include <cstdint>

namespace harlune
{

/** What the audio callback counts, for the level display, diagnostics and tests.

    Threads: incremented by the audio thread (relaxed; real-time safe), read anywhere. */
struct PlaybackCounters
{
    /** Blocks the callback was asked for. */
    std::atomic<int64_t> blocks { 0 };
    /** Track blocks that ran short at their deadline; the rest of them was left silent. */
    std::atomic<int64_t> underruns { 0 };
    /** Blocks played silent because the playback lock was busy (players being replaced). */
    std::atomic<int64_t> busyBlocks { 0 };
};

} // namespace harlune
