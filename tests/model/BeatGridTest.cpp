/*
 * These tests check buildBeatGrid, which turns tempo records and a length in seconds into beat
 * times, bar times and a downbeat flag for each beat. A record ties a time in seconds to a
 * position in quarter notes and sets the tempo and time signature from there on.
 */
#include "model/BeatGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

TempoRecord record (double time, double position, double tempo, int numerator = 4, int denominator = 4)
{
    TempoRecord r;
    r.time = time;
    r.position = position;
    r.tempo = tempo;
    r.numerator = numerator;
    r.denominator = denominator;
    return r;
}

// Multiplies instead of adding up steps, so no rounding error builds up and the tests can compare
// for equality.
std::vector<float> evenlySpaced (float step, int count)
{
    std::vector<float> result;
    for (int i = 0; i < count; ++i)
        result.push_back (step * (float) i);
    return result;
}

TEST (BeatGrid, WithoutRecordsTheGridIs120BeatsPerMinuteIn4)
{
    const auto grid = buildBeatGrid ({}, 2.1f);
    // Beats run on to the first one at or past the length, here 2.5 for 2.1 s; the bar list ends
    // at 2.0.
    EXPECT_EQ (grid.beats, (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f }));
    EXPECT_EQ (grid.bars, (std::vector<float> { 0.0f, 2.0f }));
    EXPECT_EQ (grid.downbeats, (std::vector<bool> { true, false, false, false, true, false }));
    EXPECT_TRUE (grid.extra.empty());
}

TEST (BeatGrid, OneRecordSetsTempoAndBarLength)
{
    const auto grid = buildBeatGrid ({ record (0.0, 0.0, 60.0, 3, 4) }, 3.5f);
    EXPECT_EQ (grid.beats, evenlySpaced (1.0f, 5));
    EXPECT_EQ (grid.bars, (std::vector<float> { 0.0f, 3.0f }));
}

TEST (BeatGrid, SixEightHasSixEighthNoteBeatsPerBar)
{
    const auto grid = buildBeatGrid ({ record (0.0, 0.0, 120.0, 6, 8) }, 6.0f);
    // An eighth note at 120 quarters per minute lasts 0.25 s; a bar of six lasts 1.5 s.
    EXPECT_EQ (grid.beats, evenlySpaced (0.25f, 25));
    // Both ends count: 6 s hold 24 eighth notes plus the one at 6.0, and four bars plus the one
    // that starts there.
    EXPECT_EQ (grid.bars, evenlySpaced (1.5f, 5));
}

TEST (BeatGrid, ASignatureChangeStartsABar)
{
    // 4/4 at 120 for 2 bars (8 quarters, 4 s), then 3/4 at 60.
    const auto grid = buildBeatGrid ({ record (0.0, 0.0, 120.0), record (4.0, 8.0, 60.0, 3, 4) }, 10.0f);
    // From 4 s on, a quarter lasts 1 s and a bar 3 s, which gives 7 and 10.
    EXPECT_EQ (grid.bars, (std::vector<float> { 0.0f, 2.0f, 4.0f, 7.0f, 10.0f }));
    ASSERT_GE (grid.beats.size(), 10u);
    // Eight beats of 0.5 s come before the change, so index 8 is the first beat of the new tempo.
    EXPECT_FLOAT_EQ (grid.beats[8], 4.0f);
    EXPECT_FLOAT_EQ (grid.beats[9], 5.0f);
    EXPECT_EQ (grid.downbeats.size(), grid.beats.size());
}

TEST (BeatGrid, ALengthOfZeroGivesAnEmptyGrid)
{
    EXPECT_EQ (buildBeatGrid ({}, 0.0f), BeatGrid {});
    EXPECT_EQ (buildBeatGrid ({ record (0.0, 0.0, 90.0) }, -1.0f), BeatGrid {});
}

TEST (BeatGrid, HostDataThatWouldDivideByZeroGivesAFiniteGrid)
{
    // The last case has two records at one time and position: a segment of 0 s and 0 quarters.
    const std::vector<std::vector<TempoRecord>> cases {
        { record (0.0, 0.0, 0.0) },
        { record (0.0, 0.0, 120.0, 0, 4) },
        { record (0.0, 0.0, 120.0, 4, 0) },
        { record (0.0, 0.0, -60.0, -3, -8) },
        { record (0.0, 0.0, 120.0), record (2.0, 4.0, 0.0, 0, 4) },
        { record (0.0, 0.0, 120.0), record (0.0, 0.0, 120.0) },
    };
    for (const auto& records : cases)
    {
        const auto grid = buildBeatGrid (records, 8.0f);
        ASSERT_FALSE (grid.beats.empty());
        // At 120 beats per minute 8 s need 17 beats; the bound catches a step that has become far
        // too small.
        ASSERT_LT (grid.beats.size(), 100u);
        for (auto beat : grid.beats)
            ASSERT_TRUE (std::isfinite (beat));
        EXPECT_GE (grid.beats.back(), 8.0f);
        EXPECT_FALSE (grid.bars.empty());
    }
}

} // namespace
} // namespace harlune
