#include "model/VoicedPitchStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace harlune
{

TEST (VoicedPitchStats, LinearFitOfALine)
{
    const float values[] = { 9.0f, 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 11.0f, -4.0f };
    const auto fit = linearFit (values, 1, 7); // y = 2x - 1 over x = 1 .. 6
    EXPECT_NEAR (fit.slope, 2.0f, 1e-5f);
    EXPECT_NEAR (fit.intercept, -1.0f, 1e-4f);
    EXPECT_NEAR (fit.spreadX, std::sqrt (35.0f / 12.0f), 1e-5f);
    EXPECT_NEAR (fit.spreadY, 2.0f * std::sqrt (35.0f / 12.0f), 1e-4f);

    const float flat[] = { 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f };
    const auto flatFit = linearFit (flat, 0, 6);
    EXPECT_EQ (flatFit.slope, 0.0f);
    EXPECT_EQ (flatFit.intercept, 4.0f);
}

TEST (VoicedPitchStats, MedianVoicedPitchDropsOutliersAroundTheFirstMedian)
{
    const std::vector<float> amplitude (3, 1.0f);
    const std::vector<bool> voiced (3, true);
    EXPECT_FLOAT_EQ (medianVoicedPitch (0, 3, 0, 2, { 60.0f, 60.2f, 64.0f }, amplitude, voiced), 60.1f);
    EXPECT_FLOAT_EQ (medianVoicedPitch (0, 3, 0, 2, { 60.0f, 70.0f, 60.5f }, amplitude, voiced), 60.5f);

    // Quiet frames are left out: frame 1 is below half the mean amplitude.
    EXPECT_FLOAT_EQ (medianVoicedPitch (0, 3, 0, 2, { 60.0f, 70.0f, 62.0f }, { 1.0f, 0.1f, 1.0f }, voiced), 61.0f);
}

TEST (VoicedPitchStats, MedianVoicedPitchFallbacks)
{
    //                              0      1      2      3      4      5      6      7
    const std::vector<float> pitch { 50.0f, 51.0f, 52.0f, 53.0f, 54.0f, 55.0f, 56.0f, 57.0f };
    const std::vector<float> amplitude { 1.0f, 1.0f, 4.0f, 4.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    // Voiced frames 3 and 4 are all quiet: the frame before the range is taken if voiced ...
    std::vector<bool> voiced { false, true, false, false, true, true, false, false };
    EXPECT_EQ (medianVoicedPitch (2, 6, 0, 7, pitch, { 1.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.1f, 6.0f, 1.0f }, voiced), 51.0f);
    // ... or frame 0 when the range starts at 0 or 1.
    voiced = { true, false, false, false, false, false, false, false };
    EXPECT_EQ (medianVoicedPitch (1, 3, 0, 7, pitch, amplitude, voiced), 50.0f);
    // Then the frame at the range's end.
    voiced = { false, false, false, false, false, false, true, false };
    EXPECT_EQ (medianVoicedPitch (2, 6, 0, 7, pitch, amplitude, voiced), 56.0f);
    // Then the voiced frame nearest the middle of [lo, hi], downwards first.
    voiced = { false, false, false, false, false, false, false, true };
    EXPECT_EQ (medianVoicedPitch (2, 4, 0, 7, pitch, amplitude, voiced), 57.0f);
    // Nothing voiced: the frame in the middle of the range.
    voiced.assign (8, false);
    EXPECT_EQ (medianVoicedPitch (2, 6, 0, 7, pitch, amplitude, voiced), 54.0f);
    // An empty range: the frame in the middle of [lo, hi].
    EXPECT_EQ (medianVoicedPitch (5, 5, 1, 4, pitch, amplitude, voiced), 53.0f);
}

TEST (VoicedPitchStats, TrimmedMeanVoiced)
{
    const std::vector<float> pitch { 60.0f, 61.0f, 62.0f, 63.0f, 64.0f, 90.0f };
    EXPECT_FLOAT_EQ (trimmedMeanVoiced (0, 6, pitch, { true, true, true, true, true, false }), 62.0f);
    EXPECT_FLOAT_EQ (trimmedMeanVoiced (0, 6, pitch, std::vector<bool> (6, false)), 400.0f / 6.0f);
    EXPECT_TRUE (std::isnan (trimmedMeanVoiced (3, 3, pitch, std::vector<bool> (6, true))));

    for (int n : { 7, 8, 12 })
        EXPECT_FLOAT_EQ (trimmedMeanVoiced (0, n, std::vector<float> ((size_t) n, 65.5f), std::vector<bool> ((size_t) n, true)), 65.5f);

    // A dense run near 60 with outliers on both sides: the window never reaches the outliers.
    const std::vector<float> cluster { 48.0f, 59.9f, 60.0f, 60.0f, 60.1f, 60.1f, 60.2f, 60.2f, 60.3f, 75.0f, 76.0f };
    const float mean = trimmedMeanVoiced (0, (int) cluster.size(), cluster, std::vector<bool> (cluster.size(), true));
    EXPECT_NEAR (mean, 60.1f, 0.1f);
}

TEST (VoicedPitchStats, TransitionBoundsOnAnUnvoicedBoundary)
{
    // Two notes, 60 then 64, with a glide over frames 18 .. 22.
    std::vector<float> pitch (40);
    for (int i = 0; i < 40; ++i)
        pitch[(size_t) i] = i < 18 ? 60.0f + 0.001f * (float) (i % 2) : (i > 22 ? 64.0f - 0.001f * (float) (i % 2) : 60.0f + 0.8f * (float) (i - 17));
    std::vector<bool> voiced (40, true);

    const auto voicedBounds = *findTransitionBounds (pitch, voiced, 20, 20, 20);
    EXPECT_EQ (voicedBounds.leftIfVoiced, voicedBounds.left);
    EXPECT_EQ (voicedBounds.rightIfVoiced, voicedBounds.right);
    EXPECT_LE (voicedBounds.left, 18);
    EXPECT_GE (voicedBounds.left, 11);
    EXPECT_GE (voicedBounds.right, 22);
    EXPECT_LE (voicedBounds.right, 29);

    voiced[20] = false;
    const auto unvoiced = *findTransitionBounds (pitch, voiced, 20, 20, 20);
    EXPECT_EQ (unvoiced.leftIfVoiced, 20);
    EXPECT_EQ (unvoiced.rightIfVoiced, 20);
    EXPECT_EQ (unvoiced.left, voicedBounds.left);
    EXPECT_EQ (unvoiced.right, voicedBounds.right);

    // An unvoiced frame inside the search limits bounds a voiced boundary.
    voiced[20] = true;
    voiced[16] = false;
    voiced[25] = false;
    const auto limited = *findTransitionBounds (pitch, voiced, 20, 20, 20);
    EXPECT_GE (limited.left, 16);
    EXPECT_LE (limited.right, 25);
}

TEST (VoicedPitchStats, TransitionBoundsWithZeroSpansSearchTheWholeCurve)
{
    // A smooth monotonic curve has no extremum, turning point or flat pair: the limits win.
    std::vector<float> pitch (30);
    for (int i = 0; i < 30; ++i)
        pitch[(size_t) i] = 50.0f + 0.5f * (float) i;
    const std::vector<bool> voiced (30, true);

    const auto bounds = *findTransitionBounds (pitch, voiced, 15, 0, 0);
    EXPECT_EQ (bounds.left, 0);
    EXPECT_EQ (bounds.right, 30);

    // A spike at frame f makes frame f + 1 a strict minimum, the first extremum met from above;
    // the search stops at frame limL + 2 = 2.
    for (const auto& [frame, expectedLeft] : { std::pair { 3, 4 }, { 2, 3 }, { 1, 2 }, { 0, 0 } })
    {
        auto spiked = pitch;
        spiked[(size_t) frame] += 1.0f;
        EXPECT_EQ (findTransitionBounds (spiked, voiced, 15, 0, 0)->left, expectedLeft) << frame;
    }
}

// Frames outside the curves are never read: a boundary whose search would leave them gives no
// bounds, a range reaching the last frame sees one unvoiced, silent frame past the end, and
// empty curves give the caller's answer.
TEST (VoicedPitchStats, EveryReadStaysInsideTheCurves)
{
    const std::vector<float> pitch { 60.0f, 60.0f, 62.0f, 62.0f, 64.0f };
    const std::vector<bool> voiced (5, true);
    const std::vector<float> amplitude (5, 1.0f);

    for (const auto& [c, left, right] : { std::tuple { -1, 0, 0 }, { 5, 0, 0 }, { 2, 3, 1 }, { 2, 1, 4 }, { 2, -1, 1 } })
        EXPECT_FALSE (findTransitionBounds (pitch, voiced, c, left, right).has_value())
            << c << " " << left << " " << right;
    EXPECT_TRUE (findTransitionBounds (pitch, voiced, 2, 2, 3).has_value());
    EXPECT_FALSE (findTransitionBounds (pitch, std::vector<bool> (3, true), 3, 1, 1).has_value());   // voicing shorter

    // A range at the end of the curves, and one reaching beyond them and before their start.
    EXPECT_FLOAT_EQ (medianVoicedPitch (4, 5, 4, 5, pitch, amplitude, voiced), 64.0f);
    EXPECT_FLOAT_EQ (medianVoicedPitch (-3, 40, -3, 40, pitch, amplitude, voiced), 62.0f);
    // With the loud frames unvoiced, the neighbour after the range is the frame past the end:
    // unvoiced, so the search falls back to the middle of [lo, hi].
    const std::vector<bool> firstTwo { true, true, false, false, false };
    EXPECT_FLOAT_EQ (medianVoicedPitch (3, 5, 0, 2, pitch, amplitude, firstTwo), 60.0f);
    // Curves of different lengths count as long as the shortest.
    EXPECT_FLOAT_EQ (medianVoicedPitch (0, 5, 0, 5, pitch, std::vector<float> (2, 1.0f), voiced), 60.0f);

    EXPECT_EQ (medianVoicedPitch (0, 3, 0, 3, {}, {}, {}, -7.0f), -7.0f);
    EXPECT_FLOAT_EQ (trimmedMeanVoiced (-2, 50, pitch, voiced), 61.6f);   // the mean of all five
}

// A boundary's bounds go to the fade-out side of the note before it and the fade-in side of the
// note after it.
TEST (VoicedPitchStats, BoundaryBoundsGoToTheNotesOnEitherSide)
{
    const TransitionBounds b { 12, 18, 10, 20 };
    NoteTransition left {}, right {};
    applyBoundaryToLeft (left, b);
    applyBoundaryToRight (right, b);
    EXPECT_EQ (left, (NoteTransition { 0, 0, 12, 18, 0, 10 }));
    EXPECT_EQ (right, (NoteTransition { 12, 18, 0, 0, 20, 0 }));
}

} // namespace harlune
