#pragma once

#include "model/TimeMap.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace harlune
{

// The process-wide time maps of the plug-in instances without host document, one per 64-bit key
// (each plug-in instance holds its key, so every editor with that key finds the same map), under
// one reader-writer lock for the registry and every map in it.
//
// Threads:
// - The audio thread converts positions (timeMapSecondsForQuarter: read lock only) and hands the
//   host's tempo to a map that has none yet through postHostTempo, which takes no lock and
//   allocates nothing. It never takes the write lock.
// - The message thread (the editor registry's timer, the track panel) takes the write lock to
//   insert keys, change records or lengths, rebuild grids and apply the posted host tempos
//   (applyPendingHostTempos), and the read lock to copy a grid.
// A reader never upgrades to a writer while it holds the read lock.
class TimeMapRegistry
{
public:
    TimeMapRegistry();
    ~TimeMapRegistry();

    // The registry of the process, created when the program is loaded and destroyed at exit.
    static TimeMapRegistry& getInstance();

    juce::ReadWriteLock& getLock() noexcept { return lock; }

    // Caller holds the lock (either side).
    TimeMap* findTimeMap (uint64_t key);

    // Caller holds the write lock. Creates an empty map for a new key.
    TimeMap& getOrCreateTimeMap (uint64_t key);

    // Takes the write lock: the key gets a new empty map.
    void resetTimeMap (uint64_t key);

    // Takes the read lock. A key without a map (or with an empty one) gives 0.
    double timeMapSecondsForQuarter (uint64_t key, double quarters);

    // Caller holds the write lock: recomputes the key's grid from its records and length,
    // creating the map if the key has none.
    void rebuildTempoMap (uint64_t key);

    // The grid for an editor whose document lasts documentLength seconds: raises the map's length
    // to it (rebuilding) when it is longer, then copies the grid. Takes the lock itself.
    BeatGrid copyGrid (uint64_t key, float documentLength);

    // Audio thread: offers the host's current tempo as the first record of a map that has none.
    // Lock-free and allocation-free; a record that finds no free slot is dropped (the audio
    // thread offers it again with its next block). Returns false when dropped.
    bool postHostTempo (uint64_t key, const TempoRecord& record);

    // Message thread: gives every posted record to its map when that map is still uninitialised
    // (as its only record, marked initialised) and rebuilds the map. Takes the write lock.
    void applyPendingHostTempos();

private:
    struct PendingTempo
    {
        std::atomic<int> state { 0 }; // 0 free, 1 being written, 2 ready, 3 being read
        uint64_t key = 0;
        TempoRecord record;
    };

    juce::ReadWriteLock lock;
    std::map<uint64_t, std::unique_ptr<TimeMap>> maps;
    std::array<PendingTempo, 32> pending;

    JUCE_DECLARE_NON_COPYABLE (TimeMapRegistry)
};

} // namespace harlune
