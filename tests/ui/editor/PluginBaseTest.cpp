/*
 * Checks how a track takes over the host's cycle, how uses of a live editor are counted, and which
 * playback requests a host receives. The cycle tests put a tempo into a time map, pass quarter
 * positions to setHostCycle, then read back seconds, samples and the changed flag. The time maps
 * sit in one registry shared by the whole process, so each cycle test uses keys of its own. The
 * tempo has to be there first, because setHostCycle converts as it is called.
 */
#include "EditorTestSupport.h"

#include "model/TimeMapRegistry.h"
#include "session/HostPlaybackRequests.h"
#include "support/SimulatedHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune::test
{

namespace
{
    /** Counts the conversions of its cycle. */
    class CountingTrack final : public PluginBase
    {
    public:
        using PluginBase::PluginBase;
        int conversions = 0;

    protected:
        double secondsForQuarter (double q) override
        {
            // The call from setHostCycle arrives here through the virtual function, so the base
            // conversion is counted without being replaced.
            ++conversions;
            return PluginBase::secondsForQuarter (q);
        }
    };

    // Replaces all records of the key's time map with a single tempo. The write lock covers
    // lookup, change and rebuild, since map refers into the registry and no reader may see new
    // records beside the old tempo map.
    void giveTempo (uint64_t key, double bpm)
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedWriteLock wl (registry.getLock());
        auto& map = registry.getOrCreateTimeMap (key);
        TempoRecord record;
        record.tempo = bpm;
        map.records = { record };
        registry.rebuildTempoMap (key);
    }
}

TEST (PluginBase, TheHostCycleConvertsOnceForEqualValues)
{
    auto settings = makeSettings();
    CountingTrack track (nullptr, settings.get());
    track.timeMapKey = 0x5eed0001;
    giveTempo (track.timeMapKey, 120.0);

    track.setHostCycle (true, 8.0, 16.0);
    EXPECT_TRUE (track.takeCycleChanged());
    track.setHostCycle (true, 8.0, 16.0);
    // Taking the flag cleared it, and the equal second call did not raise it again.
    EXPECT_FALSE (track.takeCycleChanged());
    EXPECT_EQ (track.conversions, 2);   // start and end, once

    const auto c = track.getCycle();
    // At 120 beats a minute a quarter lasts 0.5 s, so quarters 8 and 16 fall at 4 s and 8 s, which
    // are samples 176400 and 352800 at 44100 Hz.
    EXPECT_FLOAT_EQ (c.start, 4.0f);
    EXPECT_FLOAT_EQ (c.end, 8.0f);
    EXPECT_EQ (c.startSample, 176400);
    EXPECT_EQ (c.endSample, 352800);
    EXPECT_TRUE (c.hostOn);

    // The registry's timer makes the same values convert again.
    track.forgetHostCycle();
    track.setHostCycle (true, 8.0, 16.0);
    EXPECT_EQ (track.conversions, 4);
}

TEST (PluginBase, AReversedCycleKeepsTheRangeButStoresTheQuartersAndRaisesTheFlag)
{
    auto settings = makeSettings();
    PluginBase track (nullptr, settings.get());
    track.timeMapKey = 0x5eed0002;
    giveTempo (track.timeMapKey, 120.0);
    track.setHostCycle (true, 8.0, 16.0);
    // Clears the flag from the first call, so that the next true can come only from the reversed
    // cycle.
    track.takeCycleChanged();

    track.setHostCycle (false, 20.0, 10.0);
    EXPECT_TRUE (track.takeCycleChanged());
    const auto c = track.getCycle();
    EXPECT_FLOAT_EQ (c.start, 4.0f);
    EXPECT_FLOAT_EQ (c.end, 8.0f);
    EXPECT_EQ (c.hostStart, 20.0);
    EXPECT_EQ (c.hostEnd, 10.0);
    EXPECT_FALSE (c.hostOn);

    // Without a time map every position is 0.
    PluginBase empty (nullptr, settings.get());
    empty.timeMapKey = 0x5eed0003;
    empty.setHostCycle (true, 8.0, 16.0);
    EXPECT_EQ (empty.getCycle().start, 0.0f);
    EXPECT_EQ (empty.getCycle().end, 0.0f);
}

// Both threads write cycles of eight quarters, which last 4 s or 176400 samples at this tempo.
// Whichever wrote last, another length would mean that start and end came from different writes.
TEST (PluginBase, TwoWritersNeverLeaveAHalfUpdatedCycle)
{
    auto settings = makeSettings();
    PluginBase track (nullptr, settings.get());
    track.timeMapKey = 0x5eed0004;
    giveTempo (track.timeMapKey, 120.0);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        for (int k = 0; ! stop.load(); ++k)
            track.setHostCycle (true, (double) (k % 50), (double) (k % 50) + 8.0);
    });
    for (int k = 0; k < 20000; ++k)
    {
        // This holds for k = 0 too, so a cycle is in place before the first read even if the other
        // thread has not begun.
        if (k % 3 == 0)
        {
            track.forgetHostCycle();
            track.setHostCycle (true, 100.0, 108.0);
        }
        const auto c = track.getCycle();
        ASSERT_FLOAT_EQ (c.end - c.start, 4.0f);
        ASSERT_EQ (c.endSample - c.startSample, 176400);
    }
    stop = true;
    audio.join();
}

TEST (PluginBase, LiveEditorsCountTheirUsesAndForgetADestroyedTrack)
{
    auto settings = makeSettings();
    const MainComponent* editor = nullptr;
    {
        PluginBase track (nullptr, settings.get());
        editor = &track.editor;
        ASSERT_TRUE (LiveEditors::beginUse (editor));
        EXPECT_EQ (LiveEditors::getUseCount (editor), 1);
        LiveEditors::endUse (editor);
        EXPECT_EQ (LiveEditors::getUseCount (editor), 0);
    }
    // The track is gone, so the pointer serves only as a key from here on and the test must not
    // dereference it.
    EXPECT_FALSE (LiveEditors::contains (editor));
    EXPECT_FALSE (LiveEditors::beginUse (editor));
}

TEST (HostPlaybackRequests, OneHostIsStoppedMovedAndStartedWhilePlaying)
{
    struct Case
    {
        HostKind host;
        bool playing;
        std::vector<SimulatedHost::PlaybackRequest> expected;
    };
    using R = SimulatedHost::PlaybackRequest;
    const Case cases[] = {
        { HostKind::reaper, true, { R::stop, R::setPosition, R::start } },
        { HostKind::reaper, false, { R::setPosition } },
        { HostKind::logicPro, true, { R::setPosition } },
        { HostKind::other, true, { R::setPosition } },
    };
    for (const auto& c : cases)
    {
        SimulatedHost host;
        requestHostPlaybackPosition (&host, c.host, c.playing, 2.5f);
        std::vector<R> got;
        for (const auto& r : host.getPlaybackRequests())
            got.push_back (r.request);
        EXPECT_EQ (got, c.expected);
    }
    requestHostPlaybackPosition (nullptr, HostKind::reaper, true, 1.0f);   // no controller: nothing
}

} // namespace harlune::test
