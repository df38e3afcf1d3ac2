/*
 * A Clip maps between seconds on the timeline and frame indexes of its source, using the source's
 * table of frame times. Its constructor already looks up the source by id and works out the first
 * and last frame, so each test sets up the source and the editor's hostBound flag before it makes
 * the clip.
 */
#include "FakeDocumentEditor.h"

#include "model/Arrangement.h"
#include "model/Clip.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (ClipNearestFrame, TieGoesToTheLaterFrameAndOutsideValuesClamp)
{
    const std::vector<float> t { 0.0f, 0.1f, 0.2f };
    struct Case { float x; int expected; };
    for (const auto c : { Case { 0.05f, 1 }, Case { 0.04f, 0 }, Case { -3.0f, 0 }, Case { 7.0f, 2 },
                          Case { 0.1f, 1 }, Case { 0.16f, 2 }, Case { 0.2f, 2 } })
        EXPECT_EQ (Clip::nearestFrame (t, c.x), c.expected) << c.x;

    // An empty table has no frame to clamp to, so the result is -1 and must be checked before it
    // is used as an index.
    EXPECT_EQ (Clip::nearestFrame ({}, 1.0f), -1);
    for (const float x : { -1.0f, 0.0f, 5.0f })
        EXPECT_EQ (Clip::nearestFrame ({ 0.3f }, x), 0);
}

class ClipTest : public ::testing::Test
{
protected:
    // Call this before making a clip, since sourceId is only set here.
    void addSourceWithTimes (std::vector<float> times, float shift = 0.0f)
    {
        TrackAnalysis a;
        a.frameTimes = std::move (times);
        a.timeShift = shift;
        sourceId = arrangement.addSource (a);
    }

    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    int32_t sourceId = 0;
};

TEST_F (ClipTest, MapsBetweenTimelineAndFrames)
{
    // Frames every 0.5 s: frame 5 lies at 2.5 s of the source.
    std::vector<float> times;
    for (int f = 0; f < 20; ++f)
        times.push_back ((float) f * 0.5f);
    addSourceWithTimes (times);

    Clip clip (arrangement, sourceId, 10.0, 20.0, 2.0, 1.0, "Clip 1");
    // 2.0 s into the source, at 0.5 s per frame, is frame 4. Frame 5 lies 0.5 s later, so it falls
    // at 10.5 on the timeline.
    EXPECT_EQ (clip.firstFrame, 4);
    EXPECT_FLOAT_EQ (clip.timeAtFrame (5), 10.5f);
    EXPECT_EQ (clip.frameAtTime (10.5f), 5);

    // Frames outside the table clamp to its ends, 0 and 19.
    EXPECT_EQ (clip.timeAtFrame (-5), clip.timeAtFrame (0));
    EXPECT_EQ (clip.timeAtFrame (23), clip.timeAtFrame (19));
}

TEST_F (ClipTest, LastFrameIsTheLastThatStartsAtOrBeforeTheEnd)
{
    // Frame k = 10 at 1.0 s, k+1 at 1.0098 s; the end lies 0.0058 s after frame k, nearer k+1.
    std::vector<float> times;
    for (int f = 0; f < 40; ++f)
        times.push_back ((float) f * 0.0098f);
    const float end = times[10] + 0.0058f;
    addSourceWithTimes (times);

    Clip clip (arrangement, sourceId, 0.0, end, 0.0, 1.0, "Clip 1");
    // Frame 10 lies at 0.098 s, the end at 0.1038 s and frame 11 at 0.1078 s. The nearest frame
    // would be 11, which starts after the end, so nearestFrame does not serve here.
    EXPECT_EQ (clip.lastFrame, 10);
    EXPECT_FLOAT_EQ ((float) clip.endTime, times[10]);
    // endTime moves back to the last frame, while hostEndTime keeps the end as it was given.
    EXPECT_DOUBLE_EQ (clip.hostEndTime, (double) end);
}

TEST_F (ClipTest, HostBoundClipKeepsTheHostEnd)
{
    std::vector<float> times;
    for (int f = 0; f < 40; ++f)
        times.push_back ((float) f * 0.1f);
    addSourceWithTimes (times, 0.5f);
    // Set before the clip is made, as the constructor's results depend on it.
    editor.hostBound = true;

    Clip clip (arrangement, sourceId, 1.0, 2.34, 0.0, 1.0, "Clip 1");
    EXPECT_DOUBLE_EQ (clip.getClipEnd(), 2.34);
    // Analysis time of 2.34 on the timeline: 2.34 - 1 - 0.5 = 0.84 -> frame 8 (0.8 s).
    EXPECT_EQ (clip.lastFrame, 8);
    EXPECT_NEAR (clip.sourceEnd, 0.0 + 2.34 - 1.0 - 0.5, 1e-12);
    // The time of frame 8 taken back to the timeline: 1 + 0.8 + 0.5 = 2.3, slightly before the
    // 2.34 that getClipEnd keeps.
    EXPECT_FLOAT_EQ ((float) clip.endTime, 1.0f + (0.8f - 0.0f + 0.5f));
    editor.hostBound = false;
}

TEST_F (ClipTest, MissingSourceMapsEverythingToFrameZero)
{
    Clip clip (arrangement, 42, 3.0, 9.0, 1.0, 1.0, "Clip 1");
    EXPECT_EQ (clip.firstFrame, 0);
    EXPECT_EQ (clip.frameAtTime (5.0f), 0);
    // The result is 0 and not the clip's start, 3.0, which getStartTime still gives.
    EXPECT_EQ (clip.timeAtFrame (3), 0.0f);
    EXPECT_EQ (clip.getStartOffset(), 0.0f);
    EXPECT_EQ (clip.getStartTime(), 3.0);
    // Looking up an unknown id must not add an entry, as operator[] on a map would.
    EXPECT_EQ (arrangement.sources.count (42), 0u);
}

TEST_F (ClipTest, EmptyFrameTableGivesMinusOne)
{
    addSourceWithTimes ({});
    Clip clip (arrangement, sourceId, 0.0, 1.0, 0.0, 1.0, "Clip 1");
    // A source without frames gives -1, whereas a missing source gives 0.
    EXPECT_EQ (clip.firstFrame, -1);
    EXPECT_EQ (clip.frameAtTime (0.5f), -1);
    EXPECT_EQ (clip.endTimeFromFrames(), 0.0f);
}

TEST_F (ClipTest, StoredFramesOutsideTheTableAreKeptInside)
{
    addSourceWithTimes ({ 0.0f, 0.1f, 0.2f });
    Clip clip (arrangement, sourceId, 0.0, 0.2, 0.0, 1.0, "Clip 1");
    clip.firstFrame = -7;
    clip.lastFrame = 1000;
    // The stored frames are limited to 0 and 2 when read: 0.2 - 0.0 after a start at 0.
    EXPECT_FLOAT_EQ (clip.endTimeFromFrames(), 0.2f);
}

} // namespace
} // namespace harlune
