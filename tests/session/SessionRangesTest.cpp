// The covered ranges a plug-in's own track records: added, merged, edited as the time bar edits
// them, and tested by the audio thread without waiting for the timing lock.

#include "session/SessionTestSupport.h"

#include "model/EditRecord.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune::test
{

using Ranges = std::vector<std::pair<float, float>>;

TEST (SessionRanges, OnlyAPlugInsOwnTrackCoversRangesAndOverlapsMergeInOrder)
{
    struct Case
    {
        SessionHosting hosting;
        Ranges expected;
    };
    const Case cases[] = {
        { SessionHosting::ownTrack, { { 0.5f, 3.0f }, { 4.0f, 5.0f } } },
        { SessionHosting::standalone, {} },
        { SessionHosting::hostDocumentTrack, {} },
    };
    for (const auto& c : cases)
    {
        Session session { c.hosting };
        const bool covered = session.coverRange (4.0f, 5.0f);
        session.coverRange (1.0f, 3.0f);
        session.coverRange (0.5f, 1.5f);
        EXPECT_EQ (covered, c.hosting == SessionHosting::ownTrack);
        EXPECT_EQ (session.getProcessingRegions(), c.expected);
        EXPECT_EQ (session.getWorkingRegions(), c.expected);
        EXPECT_EQ (session.getCoveredRangesCopy(), c.expected);
    }
}

TEST (SessionRanges, TheTimeBarsEditsWorkWithoutAnEditorAndACommitIsOneUndoStep)
{
    // A session without a window: a moved bound, then a cut, each committed once.
    Session session { SessionHosting::ownTrack };
    session.setRangeList ({ { 1.0f, 2.0f }, { 3.0f, 5.0f } });

    session.moveProcessingRegionBound (0, false, false, 3.5f);   // dragged into the next range
    EXPECT_EQ (session.getWorkingRegions(), (Ranges { { 1.0f, 5.0f } }));
    EXPECT_EQ (session.getProcessingRegions(), (Ranges { { 1.0f, 2.0f }, { 3.0f, 5.0f } }));
    EXPECT_EQ (session.getArrangement().getNumUndoSteps(), 0);

    session.moveProcessingRegionBound (0, false, true, 3.5f);
    EXPECT_EQ (session.getProcessingRegions(), (Ranges { { 1.0f, 5.0f } }));
    EXPECT_EQ (session.getCoveredRangesCopy(), session.getProcessingRegions());
    ASSERT_EQ (session.getArrangement().getNumUndoSteps(), 1);
    EXPECT_EQ (session.getArrangement().getUndoStep (0).records[0].kind, editProcessingRegion);

    session.cutProcessingRegion (true, 2.0f, 4.0f);
    EXPECT_EQ (session.getProcessingRegions(), (Ranges { { 1.0f, 2.0f }, { 4.0f, 5.0f } }));
    EXPECT_EQ (session.getWorkingRegions(), session.getProcessingRegions());
    EXPECT_EQ (session.getArrangement().getNumUndoSteps(), 2);
}

TEST (SessionRanges, TheAudioThreadsTestCountsABusyTimingLockAsNoRange)
{
    Session session { SessionHosting::ownTrack };
    session.setRangeList ({ { 1.0f, 2.0f } });

    struct Probe
    {
        float from, to;
        bool inside;
    };
    for (const auto& p : { Probe { 0.0f, 0.9f, false }, Probe { 0.5f, 1.0f, true }, Probe { 1.5f, 1.6f, true },
                           Probe { 2.0f, 3.0f, true }, Probe { 2.1f, 3.0f, false } })
    {
        bool busy = true;
        EXPECT_EQ (session.hasProcessingRegionIn (p.from, p.to, busy), p.inside) << p.from << " .. " << p.to;
        EXPECT_FALSE (busy);
    }

    // Another thread holds the timing lock: the test returns at once and says it was busy.
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&] {
        const juce::ScopedLock tl (session.getTimingLock());
        held = true;
        while (! release.load())
            std::this_thread::yield();
    });
    ASSERT_TRUE (waitUntil ([&] { return held.load(); }));
    bool busy = false;
    EXPECT_FALSE (session.hasProcessingRegionIn (1.5f, 1.6f, busy));
    EXPECT_TRUE (busy);
    release = true;
    holder.join();
}

} // namespace harlune::test
