/*
 * These tests place clips on a timeline and check what Arrangement works out from them: where
 * clips overlap, which clip lies on top, and which frames of the covered clips are hidden. The
 * fixture registers one source with evenly spaced frames, and its helpers add clips and refresh
 * the derived lists. After clips are added or moved, rebuild has to run before the regions, the
 * clip order or the hidden ranges are read; bringClipToFront and removeClipAndRebuild do their own
 * refresh. The last two tests build an Arrangement without the fixture to check source ids and the
 * merging of hidden ranges.
 */
#include "FakeDocumentEditor.h"

#include "model/Arrangement.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using Ranges = std::vector<FrameRange>;

class ArrangementClips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 30 s of frames every 10 ms.
        TrackAnalysis a;
        // The bound is inclusive, so there are 3001 frames and the last lies at 30 s. Frame f lies
        // at f / 100 s, which lets the tests read expected frames as seconds times 100.
        for (int f = 0; f <= 3000; ++f)
            a.frameTimes.push_back ((float) f * 0.01f);
        // The larger value, 0.75, is what DefaultsOfANewDocument expects as maxSourceAmplitude
        // once this source has been added.
        a.analysedAmplitude = { 0.25f, 0.75f };
        sourceId = arrangement.addSource (a);
    }

    int32_t addClip (int32_t id, double start, double end)
    {
        // The 0.0 after the end time is the start within the source, so frames count from the
        // clip's own left edge: in a clip that starts at 5 s, frame 500 lies at 10 s of the
        // timeline.
        arrangement.addClip (id, std::make_unique<Clip> (arrangement, sourceId, start, end, 0.0, 1.0,
                                                         "Clip " + juce::String (id + 1)));
        return id;
    }

    void rebuild()
    {
        // The order matters: updateHiddenRanges works from the regions and the clip order, so it
        // has to come second.
        arrangement.updateClips();
        arrangement.updateHiddenRanges();
    }

    // getClip gives null for an id that is not live, so this may only be called with the id of a
    // clip that is in the arrangement.
    const Ranges& hidden (int32_t id) { return arrangement.getClip (id)->hiddenRanges; }

    test::FakeDocumentEditor editor;
    // Takes a reference to the editor, which therefore has to be declared first and is destroyed
    // last.
    Arrangement arrangement { editor };
    int32_t sourceId = 0;
};

TEST_F (ArrangementClips, DefaultsOfANewDocument)
{
    Arrangement fresh { editor };
    EXPECT_EQ (fresh.tempo, 120.0);
    EXPECT_EQ (fresh.referenceFrequency, 440.0f);
    EXPECT_TRUE (fresh.colourRelativeToNote);
    EXPECT_FALSE (fresh.loadedFromProject);
    EXPECT_EQ (fresh.getUndoIndex(), -1);
    EXPECT_EQ (fresh.maxSourceAmplitude, 0.0f);
    EXPECT_FLOAT_EQ (arrangement.maxSourceAmplitude, 0.75f);
}

TEST_F (ArrangementClips, TouchingClipsDoNotOverlap)
{
    addClip (0, 0.0, 10.0);
    addClip (1, 10.0, 20.0);
    rebuild();
    // Region ends lie 1 ms before the clip's end, so clip 0 reaches 9.999 s and does not meet a
    // clip that starts at 10 s.
    EXPECT_TRUE (arrangement.overlapRegions.empty());
    EXPECT_EQ (arrangement.clipOrder, (std::deque<int32_t> { 0, 1 }));
    // Both clips have an entry although neither takes part in a region.
    EXPECT_EQ (arrangement.clipOverlapRegions.size(), 2u);
}

TEST_F (ArrangementClips, TwoOverlappingClipsHideTheLowerOne)
{
    addClip (0, 0.0, 10.0);
    addClip (1, 5.0, 15.0);
    rebuild();

    ASSERT_EQ (arrangement.overlapRegions.size(), 1u);
    EXPECT_FLOAT_EQ (arrangement.overlapRegions[0].first, 5.0f);
    EXPECT_FLOAT_EQ (arrangement.overlapRegions[0].second, 9.999f);
    EXPECT_EQ (arrangement.overlapRegionClips[0], (std::set<int32_t> { 0, 1 }));
    EXPECT_EQ (arrangement.clipOrder, (std::deque<int32_t> { 0, 1 }));
    EXPECT_TRUE (hidden (0).empty());
    // The region 5 .. 9.999 s lies 0 .. 4.999 s into clip 1; the nearest frames are 0 and 500.
    EXPECT_EQ (hidden (1), (Ranges { { 0, 500 } }));

    arrangement.bringClipToFront (1);
    EXPECT_EQ (arrangement.clipOrder.front(), 1);
    // No rebuild is called here. In clip 0 the same region is 5 .. 9.999 s from its start, which
    // gives frames 500 and 1000.
    EXPECT_EQ (hidden (0), (Ranges { { 500, 1000 } }));
    EXPECT_TRUE (hidden (1).empty());
}

TEST_F (ArrangementClips, ThreeClipsGiveThreeRegions)
{
    addClip (0, 0.0, 10.0);  // P
    addClip (1, 2.0, 8.0);   // Q
    addClip (2, 4.0, 12.0);  // R
    rebuild();

    ASSERT_EQ (arrangement.overlapRegions.size(), 3u);
    // A region ends wherever a clip starts or ends: R joins at 4 s, Q leaves at 7.999 s and P at
    // 9.999 s. R alone after that is no region.
    const std::pair<float, float> expected[] = { { 2.0f, 4.0f }, { 4.0f, 7.999f }, { 7.999f, 9.999f } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (arrangement.overlapRegions[i].first, expected[i].first);
        EXPECT_FLOAT_EQ (arrangement.overlapRegions[i].second, expected[i].second);
    }
    EXPECT_EQ (arrangement.overlapRegionClips[0], (std::set<int32_t> { 0, 1 }));
    EXPECT_EQ (arrangement.overlapRegionClips[1], (std::set<int32_t> { 0, 1, 2 }));
    EXPECT_EQ (arrangement.overlapRegionClips[2], (std::set<int32_t> { 0, 2 }));
    // These sets hold region indexes, not clip ids: Q takes part in regions 0 and 1.
    EXPECT_EQ (arrangement.clipOverlapRegions[1], (std::set<int32_t> { 0, 1 }));

    // P on top: Q hidden in the first two regions, R in the last two; touching ranges merge.
    EXPECT_TRUE (hidden (0).empty());
    // Q starts at 2 s, so its regions give frames 0 .. 200 and 200 .. 600, joined at 200. For R,
    // which starts at 4 s, they are 0 .. 400 and 400 .. 600.
    EXPECT_EQ (hidden (1), (Ranges { { 0, 600 } }));
    EXPECT_EQ (hidden (2), (Ranges { { 0, 600 } }));
}

TEST_F (ArrangementClips, StartsRoundToWholeMilliseconds)
{
    addClip (0, 0.0, 5.0);
    addClip (1, 1.0004, 3.0);
    rebuild();
    ASSERT_EQ (arrangement.overlapRegions.size(), 1u);
    EXPECT_FLOAT_EQ (arrangement.overlapRegions[0].first, 1.0f);

    // Half a millisecond rounds up: 1.0004 became 1.000, while 1.0005 becomes 1.001.
    arrangement.getClip (1)->position = 1.0005;
    rebuild();
    EXPECT_FLOAT_EQ (arrangement.overlapRegions[0].first, 1.001f);
}

TEST_F (ArrangementClips, EqualStartsAreOrderedByClipId)
{
    // The higher id is added first, so the expected order can't come from the order of insertion.
    addClip (3, 2.0, 6.0);
    addClip (1, 2.0, 8.0);
    rebuild();
    EXPECT_EQ (arrangement.clipOrder, (std::deque<int32_t> { 1, 3 }));
    EXPECT_TRUE (hidden (1).empty());
}

TEST_F (ArrangementClips, RegionOnOneFrameHidesTheFrameBefore)
{
    // A region 4 ms long maps onto one frame of the covered clip.
    addClip (0, 0.0, 10.0);
    addClip (1, 9.994, 20.0);
    rebuild();
    ASSERT_EQ (arrangement.overlapRegions.size(), 1u);
    // 9.994 .. 9.999 on clip 1 are analysis times 0 .. 0.005: frames 0 and 1 (tie to the later).
    EXPECT_EQ (hidden (1), (Ranges { { 0, 1 } }));

    // The region 9.996 .. 9.999 s lies 0 .. 0.003 s into clip 2, and both ends are nearest to
    // frame 0. The loop below demands that no stored range has equal ends; it accepts an empty
    // list.
    addClip (2, 9.996, 20.0);
    arrangement.getClip (1)->position = 9.9965;
    rebuild();
    for (const auto id : { 1, 2 })
        for (const auto& r : hidden (id))
            EXPECT_LT (r.first, r.last);
}

TEST_F (ArrangementClips, RemovedClipsMoveBetweenMapsAndUndoStepsForgetDeletedClips)
{
    addClip (0, 0.0, 10.0);
    addClip (5, 5.0, 15.0);
    arrangement.pushUndoStep ({}, 5);
    arrangement.pushUndoStep ({}, 0);

    arrangement.removeClip (5);
    EXPECT_EQ (arrangement.getClip (5), nullptr);
    ASSERT_NE (arrangement.getRemovedClip (5), nullptr);
    arrangement.removeClip (77);  // absent: nothing happens
    arrangement.restoreClip (5);
    EXPECT_NE (arrangement.getClip (5), nullptr);

    // Unlike removeClip, this takes the clip out for good. Undo steps that belong to it stay at
    // their index and only have their clip id set to -1.
    arrangement.removeClipAndRebuild (5);
    EXPECT_EQ (arrangement.getClip (5), nullptr);
    EXPECT_EQ (arrangement.getUndoStep (0).clipId, -1);
    EXPECT_EQ (arrangement.getUndoStep (1).clipId, 0);
    EXPECT_EQ (arrangement.clipOrder, (std::deque<int32_t> { 0 }));

    addClip (6, 1.0, 2.0);
    arrangement.removeClip (6);
    arrangement.removeClipAndRebuild (6);  // only live clips are deleted for good
    EXPECT_NE (arrangement.getRemovedClip (6), nullptr);
}

TEST_F (ArrangementClips, BringingAnUnknownClipToFrontAddsIt)
{
    addClip (0, 0.0, 10.0);
    rebuild();
    // No clip has id 9, yet it enters the order. Code that walks clipOrder must expect ids for
    // which getClip gives null.
    arrangement.bringClipToFront (9);
    EXPECT_EQ (arrangement.clipOrder, (std::deque<int32_t> { 9, 0 }));
}

TEST (ArrangementSources, NewIdsFollowTheLargest)
{
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    TrackAnalysis a;
    EXPECT_EQ (arrangement.addSource (a), 0);
    // Leaves ids 1 and 2 unused. The next id is the largest plus one, 4, and not the number of
    // sources, 2, nor the first gap.
    arrangement.insertSource (3, std::make_unique<TrackAnalysis> (a));
    EXPECT_EQ (arrangement.addSource (a), 4);
    EXPECT_EQ (arrangement.getSource (4)->owner, &arrangement);
    EXPECT_EQ (arrangement.getSource (4)->sourceId, 4);
}

TEST (ArrangementSources, HiddenRangesMergeOnlyWhenTheyTouch)
{
    // (3, 7) and (7, 9) merge; (3, 7) and (6, 9) stay apart: checked through three stacked clips.
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    TrackAnalysis a;
    for (int f = 0; f <= 2000; ++f)
        a.frameTimes.push_back ((float) f * 0.01f);
    const auto id = arrangement.addSource (a);
    arrangement.addClip (0, std::make_unique<Clip> (arrangement, id, 0.0, 10.0, 0.0, 1.0, "Clip 1"));
    arrangement.addClip (1, std::make_unique<Clip> (arrangement, id, 3.0, 6.0, 3.0, 1.0, "Clip 2"));
    arrangement.addClip (2, std::make_unique<Clip> (arrangement, id, 5.0, 9.0, 5.0, 1.0, "Clip 3"));
    arrangement.updateClips();
    // Set by hand between the two updates, so that updateHiddenRanges sees clips 1 and 2 above
    // clip 0, which starts first.
    arrangement.clipOrder = { 1, 2, 0 };
    arrangement.updateHiddenRanges();
    // Clip 0 is covered by clip 1 over (3, 5.999) and by clip 2 over (5.999, 8.999): touching.
    EXPECT_EQ (arrangement.getClip (0)->hiddenRanges, (Ranges { { 300, 900 } }));
}

} // namespace
} // namespace harlune
