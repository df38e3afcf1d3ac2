/*
 * Checks the beat grid from its construction to its use in the panel. The free functions that
 * build, subdivide, snap to and label lines are tried on grids made from a tempo, a signature and
 * a length, or on short literal lists. The last test takes one panel through three grid sources in
 * turn. Its steps build on each other: the resolution and host flags set earlier stay set while a
 * later source takes over.
 */
#include "TrackPanelTestSupport.h"

#include "ui/trackpanel/BeatGridQueries.h"

#include "model/TimeMapRegistry.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (BeatGrid, OwnGridRunsOneBarPastTheTimeline)
{
    // At 120 bpm a beat lasts 0.5 s and a 4/4 bar 2 s, so 60 s plus one bar ends at 62 s. That
    // makes 62 / 0.5 + 1 = 125 beats, and bars at 0, 2 and so on to 62 make 32.
    const auto grid = buildOwnBeatGrid (120.0, 4, 4, 60.0f);
    ASSERT_EQ (grid.beats.size(), 125u);
    EXPECT_FLOAT_EQ (grid.beats.front(), 0.0f);
    EXPECT_FLOAT_EQ (grid.beats.back(), 62.0f);
    ASSERT_EQ (grid.bars.size(), 32u);
    EXPECT_FLOAT_EQ (grid.bars[1], 2.0f);
    // The flags run parallel to the beats, so index 4 is the beat at 2 s that opens the second
    // bar.
    ASSERT_EQ (grid.downbeats.size(), grid.beats.size());
    EXPECT_TRUE (grid.downbeats[0]);
    EXPECT_FALSE (grid.downbeats[1]);
    EXPECT_TRUE (grid.downbeats[4]);
}

TEST (BeatGrid, TempoAndSignatureFallbacks)
{
    // A beat lasts 60 / bpm * 4 / u seconds and a bar holds barEvery of them: 6/8 at 120 gives
    // 0.25 s beats and 1.5 s bars.
    struct Case { double bpm; int n, u; float beat; int barEvery; };
    const Case cases[] = {
        { 0.0,   4, 4, 0.5f,  4 },   // no tempo: 120
        { 0.05,  4, 4, 0.5f,  4 },
        { 120.0, 6, 8, 0.25f, 6 },
        { 120.0, 0, 0, 0.5f,  4 },   // a signature of zeros is 4/4
        { 0.1,   4, 4, 600.0f, 4 },  // 0.1 is used as it is
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        const auto grid = buildOwnBeatGrid (c.bpm, c.n, c.u, 10.0f);
        // Even when a beat of 600 s dwarfs the 10 s timeline, the extra bar supplies the second
        // beat that the next line measures.
        ASSERT_GE (grid.beats.size(), 2u);
        EXPECT_FLOAT_EQ (grid.beats[1] - grid.beats[0], c.beat);
        EXPECT_FLOAT_EQ (grid.bars[1], c.beat * (float) c.barEvery);
    }

    EXPECT_TRUE (buildOwnBeatGrid (120.0, 4, -4, 10.0f).beats.empty());   // a negative beat: no grid
}

TEST (BeatGrid, GridLinesSubdivideEveryBeatButTheLast)
{
    const std::vector<float> beats { 0.0f, 0.5f, 1.0f };
    EXPECT_EQ (makeGridLines (beats, 1), beats);

    // Resolution 3 puts four lines in each beat, 0.125 s apart. The last beat only closes the gap
    // before it, so two gaps give eight lines and 1.0 is absent, whereas resolution 1 returns the
    // beats with the last one included.
    const auto four = makeGridLines (beats, 3);
    const std::vector<float> expected { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f };
    ASSERT_EQ (four.size(), expected.size());
    for (size_t i = 0; i < four.size(); ++i)
        EXPECT_FLOAT_EQ (four[i], expected[i]);

    EXPECT_TRUE (makeGridLines ({ 0.0f }, 3).empty());
    EXPECT_TRUE (makeGridLines (beats, 0).empty());   // half a line per beat
}

TEST (BeatGrid, SnapToLinesByDirection)
{
    const std::vector<float> v { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f };
    // The direction is a plain int, so a value outside the known ones can be passed. The two
    // neighbour directions find the nearest line, then step once and stop at the ends: 0.9 goes to
    // 1.0 and back to 0.5, but 0.1 stays at 0.0.
    struct Case { float time; int direction; float expected; };
    const Case cases[] = {
        { 0.7f,  SnapDirection::nearest,           0.5f },
        { 0.75f, SnapDirection::nearest,           1.0f },   // a tie takes the later line
        { 0.9f,  SnapDirection::atOrBefore,        0.5f },
        { 1.0f,  SnapDirection::atOrBefore,        1.0f },
        { 0.6f,  SnapDirection::atOrAfter,         1.0f },
        { 1.0f,  SnapDirection::atOrAfter,         1.0f },
        { 0.9f,  SnapDirection::lineBeforeNearest, 0.5f },
        { 0.1f,  SnapDirection::lineBeforeNearest, 0.0f },
        { 0.9f,  SnapDirection::lineAfterNearest,  1.5f },
        { 1.9f,  SnapDirection::lineAfterNearest,  2.0f },
        { -3.0f, SnapDirection::nearest,           0.0f },   // before the first line
        { 9.0f,  SnapDirection::atOrAfter,         2.0f },   // after the last
        { 0.9f,  17,                                1.0f },   // unknown direction: the nearest
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.time << " direction " << c.direction);
        EXPECT_FLOAT_EQ (snapToLines (v, c.time, c.direction), c.expected);
    }
    EXPECT_EQ (snapToLines ({}, 3.0f, SnapDirection::nearest), 0.0f);
}

TEST (BeatGrid, SnapRangeWidensToWholeLines)
{
    const auto grid = buildOwnBeatGrid (120.0, 4, 4, 4.0f);   // beats every 0.5 s to 6 s
    const auto& v = grid.beats;
    EXPECT_EQ (snapRangeToLines (v, 1.02f, 1.98f), std::make_pair (1.0f, 2.0f));
    // Both ends lie nearest to 1.0, which would leave an empty range, so the end moves on to 1.5.
    EXPECT_EQ (snapRangeToLines (v, 1.1f, 1.2f), std::make_pair (1.0f, 1.5f));
    EXPECT_EQ (snapRangeToLines (v, 1.4f, 1.45f), std::make_pair (1.0f, 1.5f));   // starting 0.1 s before its line, it takes the one before
    EXPECT_EQ (snapRangeToLines (v, 5.0f, 9.0f), std::make_pair (0.0f, 0.0f));   // past the last line
    // One line cannot bound a range, so the result is the same zero pair as past the end.
    EXPECT_EQ (snapRangeToLines ({ 1.0f }, 0.0f, 1.0f), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (snapRangeToLines (v, 0.0f, 0.1f), std::make_pair (0.0f, 0.5f));   // at the first line it widens forward
}

TEST (BeatGrid, BarBeatLabels)
{
    const auto common = buildOwnBeatGrid (120.0, 4, 4, 20.0f);
    EXPECT_EQ (formatBarBeat (common, 4.0f, 4), "3.1");
    EXPECT_EQ (formatBarBeat (common, 4.6f, 4), "3.2");
    // The label names the beat that has begun, not the nearest: 3.9 is still in the beat from 3.5,
    // the fourth of bar 2.
    EXPECT_EQ (formatBarBeat (common, 3.9f, 4), "2.4");
    EXPECT_EQ (formatBarBeat (common, -0.1f, 4), "");
    EXPECT_EQ (formatBarBeat (common, 100.0f, 4), "");

    const auto twelveEight = buildOwnBeatGrid (120.0, 12, 8, 20.0f);
    // Beats are 0.25 s apart, so 1.5 s is the seventh; with twelve to a bar its number is padded
    // to two digits.
    EXPECT_EQ (formatBarBeat (twelveEight, 1.5f, 12), "1.07");
}

TEST (BeatGrid, PanelUsesItsOwnGridUnlessAPluginFollowsTheHost)
{
    test::PanelFixture f (true);
    auto& panel = *f.panel;
    panel.timelineLength = 10.0f;
    panel.tempoBpm = 60.0;
    panel.gridResolution = 2;

    auto grid = panel.buildBeatGrid();
    EXPECT_FLOAT_EQ (grid.beats[1], 1.0f);
    EXPECT_FLOAT_EQ (grid.extra[1], 0.5f);   // two lines per beat
    // True snaps to bars, here 4 s long; the nearest beat would have been 3.0.
    EXPECT_FLOAT_EQ (panel.snapToBeatGrid (3.3f, true, SnapDirection::nearest), 4.0f);
    EXPECT_EQ (panel.formatTimePosition (grid, 5.0f), "2.2");

    // A plug-in without host document: the time map of its key (no records: 120 in 4/4).
    panel.hostTempoActive = true;
    f.editor.timeMapKey = 0x7E570023;
    // The registry is a shared instance, so the key is cleared first to make the 120 bpm fallback
    // certain.
    TimeMapRegistry::getInstance().resetTimeMap (f.editor.timeMapKey);
    grid = panel.buildBeatGrid();
    EXPECT_FLOAT_EQ (grid.beats[1], 0.5f);
    EXPECT_GE (grid.beats.back(), 10.0f);
    EXPECT_EQ (grid.extra.size(), 2 * (grid.beats.size() - 1));

    // Bound to a host document: the document's grid.
    f.editor.hostBound = true;
    f.editor.hostDocumentGrid.beats = { 0.0f, 0.8f, 1.6f };
    f.editor.hostDocumentGrid.bars = { 0.0f, 1.6f };
    f.editor.hostDocumentGrid.downbeats = { true, false, true };
    // Bars again: the nearest beat to 1.0 would be 0.8.
    EXPECT_FLOAT_EQ (panel.snapToBeatGrid (1.0f, true, SnapDirection::nearest), 1.6f);
    EXPECT_EQ (panel.snapRangeToBeatGrid (0.1f, 0.7f, false), std::make_pair (0.0f, 0.8f));
}

} // namespace
} // namespace harlune
