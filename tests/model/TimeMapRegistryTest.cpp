/*
 * Checks the conversion of quarter notes into seconds, first through functions working on a plain
 * list of tempo records, then through a registry that keeps one map per key. The tests touch a
 * registry's map directly only under its read or write lock, while a host tempo is posted without
 * the write lock and reaches its map when applyPendingHostTempos runs. Expected times follow from
 * 60 / tempo seconds per quarter, and expected beat counts from a grid that runs to the first beat
 * at or past the map's length.
 */
#include "model/TimeMapRegistry.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune
{
namespace
{

TempoRecord record (double time, double position, double tempo)
{
    TempoRecord r;
    r.time = time;
    r.position = position;
    r.tempo = tempo;
    return r;
}

TEST (TimeMap, SecondsForQuarter)
{
    // The second record starts at 10 s and quarter 20. Quarter 10 lies before it and takes 10 * 60
    // / 120 = 5 s; quarter 30 lies 10 quarters past it and takes 10 + 10 * 60 / 60 = 20 s. A
    // negative quarter gives 0, not a negative time, and a tempo of 0 adds no time.
    const std::vector<TempoRecord> two { record (0.0, 0.0, 120.0), record (10.0, 20.0, 60.0) };
    struct Case { std::vector<TempoRecord> records; double quarters; double seconds; };
    const Case cases[] {
        { {}, 5.0, 0.0 },
        { { record (3.0, 7.0, 120.0) }, 8.0, 4.0 }, // one record: its own time and position unused
        { { record (0.0, 0.0, 0.0) }, 8.0, 0.0 },
        { two, 10.0, 5.0 },
        { two, 30.0, 20.0 },
        { two, -1.0, 0.0 },
        { { record (0.0, 0.0, 120.0), record (10.0, 20.0, 0.0) }, 30.0, 10.0 }, // tempo 0 at the end
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (secondsForQuarter (c.records, c.quarters), c.seconds) << c.quarters;
}

TEST (TimeMap, RecordedTemposMergeIntoTheSharedList)
{
    const auto placeholder = [] { auto r = record (0.0, 0.0, 120.0); r.placeholder = true; return r; }();
    const auto times = [] (const TimeMap& map)
    {
        std::vector<std::pair<double, double>> out;
        for (const auto& r : map.records)
            out.emplace_back (r.time, r.tempo);
        return out;
    };
    using List = std::vector<std::pair<double, double>>;
    struct Case { const char* what; std::vector<TempoRecord> shared, recorded; List merged; bool flags; };
    // The recorded span is half open, from the first recorded time up to but not including the
    // last. A single record spans nothing, so the shared record at 4 s stays, ahead of the
    // recorded one. In the last case 3 s drops out because it repeats the 100 of 0 s, while 8 s
    // stays although it is also 100, since its direct neighbour at 6 s is 120.
    const Case cases[] {
        { "nothing recorded leaves the map alone", { record (1.0, 2.0, 100.0) }, {}, { { 1.0, 100.0 } }, false },
        { "a placeholder goes", { placeholder }, { record (2.0, 4.0, 90.0) }, { { 2.0, 90.0 } }, true },
        { "[2 s, 5 s) makes way, 5 s survives",
          { record (0.0, 0.0, 100.0), record (2.0, 4.0, 110.0), record (3.0, 6.0, 130.0), record (5.0, 9.0, 140.0) },
          { record (2.0, 4.0, 90.0), record (5.0, 9.0, 95.0) },
          { { 0.0, 100.0 }, { 2.0, 90.0 }, { 5.0, 140.0 }, { 5.0, 95.0 } }, true },
        { "one recorded record replaces nothing", { record (0.0, 0.0, 100.0), record (4.0, 8.0, 110.0) },
          { record (4.0, 8.0, 70.0) }, { { 0.0, 100.0 }, { 4.0, 110.0 }, { 4.0, 70.0 } }, true },
        { "equal neighbours collapse to the earlier", { record (0.0, 0.0, 100.0), record (8.0, 16.0, 100.0) },
          { record (3.0, 5.0, 100.0), record (6.0, 10.0, 120.0) }, { { 0.0, 100.0 }, { 6.0, 120.0 }, { 8.0, 100.0 } },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TimeMap map;
        map.records = c.shared;
        mergeRecordedTempos (map, c.recorded);
        EXPECT_EQ (times (map), c.merged);
        EXPECT_EQ (map.initialised, c.flags);
        EXPECT_EQ (map.merged, c.flags);
    }

    // A changed signature is no equal neighbour.
    TimeMap map;
    // Has the tempo of the record before it, so the numerator alone keeps it from collapsing.
    auto threeFour = record (4.0, 8.0, 100.0);
    threeFour.numerator = 3;
    mergeRecordedTempos (map, { record (0.0, 0.0, 100.0), threeFour });
    EXPECT_EQ (map.records.size(), 2u);
}

TEST (TimeMapRegistry, MapsAreCreatedByKeyAndResetEmpty)
{
    TimeMapRegistry registry;
    EXPECT_DOUBLE_EQ (registry.timeMapSecondsForQuarter (7, 4.0), 0.0);

    {
        // The write lock covers the lookup, the changes and the rebuild, and the reference is not
        // used past this scope.
        const juce::ScopedWriteLock sl (registry.getLock());
        auto& map = registry.getOrCreateTimeMap (7);
        map.records = { record (0.0, 0.0, 120.0) };
        map.initialised = map.merged = true;
        map.length = 2.1f;
        registry.rebuildTempoMap (7);
        // Beats lie 0.5 s apart at 120 BPM: 0 to 2.0 s gives five, and a sixth at 2.5 s closes the
        // grid past 2.1 s.
        EXPECT_EQ (map.grid.beats.size(), 6u);
    }
    EXPECT_DOUBLE_EQ (registry.timeMapSecondsForQuarter (7, 8.0), 4.0);
    EXPECT_DOUBLE_EQ (registry.timeMapSecondsForQuarter (8, 8.0), 0.0);

    // Resetting empties the map but keeps it under its key, so the lookup below finds it instead
    // of null.
    registry.resetTimeMap (7);
    const juce::ScopedReadLock sl (registry.getLock());
    auto* map = registry.findTimeMap (7);
    ASSERT_NE (map, nullptr);
    EXPECT_FALSE (map->initialised);
    EXPECT_FALSE (map->merged);
    EXPECT_TRUE (map->records.empty());
    EXPECT_TRUE (map->grid.beats.empty());
    EXPECT_EQ (map->length, 0.0f);
}

TEST (TimeMapRegistry, CopyGridRaisesTheLengthOnly)
{
    TimeMapRegistry registry;
    EXPECT_EQ (registry.copyGrid (1, 2.1f).beats.size(), 6u);
    EXPECT_EQ (registry.copyGrid (1, 1.0f).beats.size(), 6u); // a shorter document keeps the length
    EXPECT_EQ (registry.copyGrid (1, 4.2f).beats.size(), 10u);
}

TEST (TimeMapRegistry, PostedHostTempoInitialisesOnlyAnEmptyMap)
{
    TimeMapRegistry registry;
    auto placeholder = record (0.0, 0.0, 60.0);
    placeholder.placeholder = true;

    // The audio thread posts without taking the write lock, even while a reader holds the read
    // side on another thread.
    {
        const juce::ScopedReadLock sl (registry.getLock());
        // Joining inside the read scope gives this check its force: if posting needed the write
        // lock, it would wait for this reader, the reader would wait for the join, and the test
        // would hang.
        std::thread audio ([&] { EXPECT_TRUE (registry.postHostTempo (3, placeholder)); });
        audio.join();
    }
    // Gives the map its length of 3 s before any tempo arrives, so applying the tempo has to bring
    // the grid up to date.
    registry.copyGrid (3, 3.0f);
    registry.applyPendingHostTempos();
    {
        const juce::ScopedReadLock sl (registry.getLock());
        auto* map = registry.findTimeMap (3);
        ASSERT_NE (map, nullptr);
        EXPECT_TRUE (map->initialised);
        EXPECT_EQ (map->records, std::vector<TempoRecord> { placeholder });
        EXPECT_EQ (map->grid.beats.size(), 4u); // 60 BPM over 3 s
    }

    // A map that has its records keeps them.
    registry.postHostTempo (3, record (0.0, 0.0, 90.0));
    registry.applyPendingHostTempos();
    // Two quarters still take 2 s at 60 BPM; the posted 90 would give about 1.33 s.
    EXPECT_DOUBLE_EQ (registry.timeMapSecondsForQuarter (3, 2.0), 2.0);
}

TEST (TimeMapRegistry, PostingDropsWhenAllSlotsAreTaken)
{
    TimeMapRegistry registry;
    int posted = 0;
    // The bound of 1000 ends the loop even if posting never fails, and the second check below then
    // reports it.
    while (registry.postHostTempo ((uint64_t) posted, record (0.0, 0.0, 100.0)) && posted < 1000)
        ++posted;
    EXPECT_GT (posted, 0);
    EXPECT_LT (posted, 1000);
    registry.applyPendingHostTempos();
    // Applying frees the slots, so posting works again. Key 0 was among those applied: 5 * 60 /
    // 100 = 3 s.
    EXPECT_TRUE (registry.postHostTempo (5000, record (0.0, 0.0, 100.0)));
    EXPECT_DOUBLE_EQ (registry.timeMapSecondsForQuarter (0, 5.0), 3.0);
}

TEST (TimeMapRegistry, ConcurrentPostersConvertersAndWriter)
{
    TimeMapRegistry registry;
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            while (! stop)
            {
                registry.postHostTempo ((uint64_t) t, record (0.0, 0.0, 120.0));
                volatile double s = registry.timeMapSecondsForQuarter ((uint64_t) t, 4.0);
                juce::ignoreUnused (s);
            }
        });

    auto allInitialised = [&]
    {
        const juce::ScopedReadLock sl (registry.getLock());
        // A key may have no map until the loop below has reached it, so null counts as not ready.
        for (uint64_t key = 0; key < 4; ++key)
            if (auto* map = registry.findTimeMap (key); map == nullptr || ! map->initialised)
                return false;
        return true;
    };
    // Ends the wait after 30 s if a map never becomes ready, so that the expectations at the end
    // fail instead of the test hanging.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    for (int i = 0; ! allInitialised() && juce::Time::getMillisecondCounter() < deadline; ++i)
    {
        registry.applyPendingHostTempos();
        registry.copyGrid ((uint64_t) (i % 4), (float) (i % 100));
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    for (uint64_t key = 0; key < 4; ++key)
        EXPECT_DOUBLE_EQ (registry.timeMapSecondsForQuarter (key, 4.0), 2.0);
}

TEST (TimeMapRegistry, TheProcessRegistryExists)
{
    auto& registry = TimeMapRegistry::getInstance();
    EXPECT_EQ (&registry, &TimeMapRegistry::getInstance());
}

} // namespace
} // namespace harlune
