/*
 * Owns the time maps by key and carries host tempos from the audio thread to them. postHostTempo
 * parks a record in a slot without touching the lock, and applyPendingHostTempos later moves it
 * into its map under the write lock. A slot's state runs 0, 1, 2, 3 and back to 0, and its key and
 * record belong to whichever side made the last claim. Grids are derived data, rebuilt here when a
 * length grows or a first tempo arrives.
 */
#include "model/TimeMapRegistry.h"

namespace harlune
{

namespace
{
    // Built at load time, so that no thread (least of all the audio thread) creates it on first use.
    TimeMapRegistry processRegistry;
}

TimeMapRegistry::TimeMapRegistry() = default;
TimeMapRegistry::~TimeMapRegistry() = default;

TimeMapRegistry& TimeMapRegistry::getInstance()
{
    return processRegistry;
}

TimeMap* TimeMapRegistry::findTimeMap (uint64_t key)
{
    auto it = maps.find (key);
    return it != maps.end() ? it->second.get() : nullptr;
}

TimeMap& TimeMapRegistry::getOrCreateTimeMap (uint64_t key)
{
    auto& map = maps[key];
    if (map == nullptr)
        map = std::make_unique<TimeMap>();
    return *map;
}

void TimeMapRegistry::resetTimeMap (uint64_t key)
{
    const juce::ScopedWriteLock sl (lock);
    // The old map is destroyed here, so pointers and references to it end with this call.
    maps[key] = std::make_unique<TimeMap>();
}

double TimeMapRegistry::timeMapSecondsForQuarter (uint64_t key, double quarters)
{
    const juce::ScopedReadLock sl (lock);
    // Looks up without inserting, since a read lock does not permit a change to the registry.
    if (auto* map = findTimeMap (key))
        return secondsForQuarter (map->records, quarters);
    return 0.0;
}

void TimeMapRegistry::rebuildTempoMap (uint64_t key)
{
    const juce::ScopedWriteLock sl (lock); // the caller's write lock, taken again
    auto& map = getOrCreateTimeMap (key);
    map.grid = buildBeatGrid (map.records, map.length);
}

BeatGrid TimeMapRegistry::copyGrid (uint64_t key, float documentLength)
{
    {
        // The inner scope releases the read lock before the write lock is requested.
        const juce::ScopedReadLock sl (lock);
        auto* map = findTimeMap (key);
        if (map != nullptr && map->length >= documentLength)
            return map->grid;
    }

    const juce::ScopedWriteLock sl (lock);
    auto& map = getOrCreateTimeMap (key);
    // Tested again because another thread may have raised the length between the two locks.
    if (documentLength > map.length)
    {
        map.length = documentLength;
        rebuildTempoMap (key);
    }
    return map.grid;
}

bool TimeMapRegistry::postHostTempo (uint64_t key, const TempoRecord& record)
{
    for (auto& slot : pending)
    {
        // Reset for each slot, as a failed exchange overwrites it with the state found.
        int expected = 0;
        if (slot.state.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        {
            slot.key = key;
            slot.record = record;
            // Pairs with the acquire in applyPendingHostTempos: a reader that sees 2 also sees the
            // key and record written above.
            slot.state.store (2, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void TimeMapRegistry::applyPendingHostTempos()
{
    const juce::ScopedWriteLock sl (lock);
    for (auto& slot : pending)
    {
        int expected = 2;
        if (! slot.state.compare_exchange_strong (expected, 3, std::memory_order_acquire))
            continue;

        const auto key = slot.key;
        const auto record = slot.record;
        // Freed as soon as the copies exist, so the audio thread can reuse the slot while the grid
        // is rebuilt.
        slot.state.store (0, std::memory_order_release);

        auto& map = getOrCreateTimeMap (key);
        // If several slots hold the same key, the first in slot order wins; the others find the
        // map initialised and are discarded.
        if (! map.initialised)
        {
            map.records = { record };
            map.initialised = true;
            rebuildTempoMap (key);
        }
    }
}

} // namespace harlune
