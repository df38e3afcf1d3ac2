/*
 * Checks scale detection in two stages: the voiced frames of an arrangement's sources are gathered
 * into a pitch class histogram, which is then scored against 24 candidates, one for each of 12
 * roots and two scales. Pitches are note numbers in which 60 is a C, so the class is the remainder
 * after 12. Scale index 0 is major and 1 is minor.
 */
#include "analysis/ScaleDetection.h"

#include "model/Arrangement.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct ScaleDetectionTest : ::testing::Test
{
    /** Adds a source whose frames carry these pitches, all voiced unless listed otherwise. */
    void addSource (const std::vector<float>& pitches, std::vector<bool> voiced = {})
    {
        TrackAnalysis record;
        record.pitch = pitches;
        record.voiced = voiced.empty() ? std::vector<bool> (pitches.size(), true) : std::move (voiced);
        arrangement.addSource (record);
    }

    std::vector<ScaleCandidate> rank() const { return rankScaleCandidates (pitchClassHistogram (arrangement)); }

    // Must stay declared before the arrangement, which is constructed with it.
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
};

TEST_F (ScaleDetectionTest, CMajorNotesRankCMajorFirstThenFMajorAndAMinor)
{
    addSource ({ 60.0f, 62.0f, 64.0f, 65.0f, 67.0f, 69.0f, 71.0f });
    const auto c = rank();

    ASSERT_EQ (c.size(), 24u);
    EXPECT_EQ (c[0].root, 0);  EXPECT_EQ (c[0].scaleIndex, 0);  EXPECT_NEAR (c[0].score, 0.924f, 0.001f);
    EXPECT_EQ (c[1].root, 5);  EXPECT_EQ (c[1].scaleIndex, 0);  EXPECT_NEAR (c[1].score, 0.897f, 0.001f);
    EXPECT_EQ (c[2].root, 9);  EXPECT_EQ (c[2].scaleIndex, 1);  EXPECT_NEAR (c[2].score, 0.876f, 0.001f);

    // The top three are pinned above; this makes sure the rest of the ranking never rises either.
    for (size_t i = 1; i < c.size(); ++i)
        EXPECT_GE (c[i - 1].score, c[i].score);
}

TEST_F (ScaleDetectionTest, FramesAllOnGRankEMinorFirst)
{
    // All four pitches are class 7 in different octaves. G is the minor third of E, the major
    // third of E flat and the fifth of C, which are the three leaders below.
    addSource ({ 67.0f, 55.0f, 79.0f, 67.0f });
    const auto c = rank();
    EXPECT_EQ (c[0].root, 4);  EXPECT_EQ (c[0].scaleIndex, 1);  EXPECT_NEAR (c[0].score, 0.919f, 0.001f);
    EXPECT_EQ (c[1].root, 3);  EXPECT_EQ (c[1].scaleIndex, 0);
    EXPECT_EQ (c[2].root, 0);  EXPECT_EQ (c[2].scaleIndex, 0);
}

TEST_F (ScaleDetectionTest, EmptyDocumentGivesTwentyFourEvenCandidatesInStableOrder)
{
    const auto c = rank();

    ASSERT_EQ (c.size(), 24u);
    for (size_t i = 0; i < 24; ++i)
    {
        EXPECT_EQ (c[i].score, 0.5f);
        // Ties stay ordered by root, then scale: candidate 5 is root 2, scale 1.
        EXPECT_EQ (c[i].root, (int) i / 2);
        EXPECT_EQ (c[i].scaleIndex, (int) i % 2);
    }
}

TEST_F (ScaleDetectionTest, HistogramSharesFractionalPitchesAndSkipsUnvoicedAndBrokenFrames)
{
    addSource ({ 60.25f, 62.0f, 64.0f, std::numeric_limits<float>::quiet_NaN(), 71.0f },
               { true, true, false, true, true });
    addSource ({ 1.5f });

    const auto h = pitchClassHistogram (arrangement);
    // 60.25 gives 0.75 to class 0 and 0.25 to class 1, and the second source's 1.5 adds 0.5 to
    // classes 1 and 2. The NaN frame is marked voiced yet adds nothing.
    EXPECT_FLOAT_EQ (h[0], 0.75f);
    EXPECT_FLOAT_EQ (h[1], 0.25f + 0.5f);
    EXPECT_FLOAT_EQ (h[2], 1.0f + 0.5f);
    EXPECT_FLOAT_EQ (h[4], 0.0f);
    EXPECT_FLOAT_EQ (h[11], 1.0f);
}

} // namespace
} // namespace harlune
