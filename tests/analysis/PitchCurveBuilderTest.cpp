// Period refinement, voicing clean-up by note range, and the pitch curve.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/PitchCurveBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace harlune
{
namespace
{
using namespace pitch_curve;

std::vector<float> sawtooth (int length, double period)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) std::fmod (i / period, 1.0) - 0.5f;
    return x;
}

TEST (PitchCurveBuilder, PeriodSearchStaysWithinItsRadius)
{
    const auto x104 = sawtooth (4096, 104.0);
    EXPECT_EQ (refinePeriod (x104.data(), 2048, 100.0f, 8), 104);
    EXPECT_EQ (refinePeriod (x104.data(), 2048, 100.4f, 8), 104);    // the lag is rounded first

    const auto x120 = sawtooth (4096, 120.0);   // outside 92 .. 108: the nearest edge wins
    EXPECT_EQ (refinePeriod (x120.data(), 2048, 100.0f, 8), 108);
    EXPECT_EQ (refinePeriod (x120.data(), 2048, 100.0f, 16), 116);
}

// The search runs all offsets side by side; each offset's sum keeps its order of terms, so the
// choice is exactly that of searching one offset after another, ties included.
TEST (PitchCurveBuilder, PeriodSearchEqualsTheSearchOneOffsetAfterAnother)
{
    auto plainSearch = [] (const float* x, int position, float lag, int radius) {
        const int p0 = (int) std::lround (lag);
        int best = p0;
        float bestSum = std::numeric_limits<float>::infinity();
        for (int d = -radius; d <= radius; ++d)
        {
            float sum = 0.0f;
            for (int j = 0; j < p0; ++j)
                sum += std::abs (x[position + j] - x[position + j + p0 + d]);
            if (sum < bestSum)
            {
                bestSum = sum;
                best = p0 + d;
            }
        }
        return best;
    };

    std::mt19937 rng (4);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    auto x = sawtooth (8192, 151.3);
    for (auto& v : x)
        v += noise (rng);
    const std::vector<float> flat (8192, 0.25f);   // every sum equal: the most negative offset

    for (int radius : { 8, 16 })
        for (float lag : { 50.0f, 99.6f, 151.0f, 300.0f, 799.0f, 1600.0f })
        {
            if (radius == 8 && lag > 800.0f)
                continue;
            EXPECT_EQ (refinePeriod (x.data(), 4096, lag, radius), plainSearch (x.data(), 4096, lag, radius)) << lag;
            EXPECT_EQ (refinePeriod (flat.data(), 4096, lag, radius), (int) std::lround (lag) - radius) << lag;
        }
}

TEST (PitchCurveBuilder, MeanPeriodsAndUnvoicedRuns)
{
    EXPECT_THAT (meanPeriods ({ { 100, 102 }, {}, { 99 } }), testing::ElementsAre (101.0f, -1.0f, 99.0f));
    const std::vector<bool> voiced { false, true, true, false, false, true, false };
    EXPECT_THAT (unvoicedRuns (voiced), testing::ElementsAre (std::pair (0, 1), std::pair (3, 5), std::pair (6, 6)));
}

TEST (PitchCurveBuilder, NoteOfLag)
{
    EXPECT_EQ (noteOfLag (44100.0, 100.0f), 69);     // 441 Hz
    EXPECT_EQ (noteOfLag (44100.0, 200.0f), 57);
    EXPECT_EQ (noteOfLag (48000.0, 48000.0f / 261.63f), 60);
}

// Lags that sound the given MIDI notes at 44100 Hz.
float lagOfNote (double note)
{
    return (float) (44100.0 / (440.0 * std::pow (2.0, (note - 69.0) / 12.0)));
}

TEST (PitchCurveBuilder, VoicingEdgesOutsideTheSungRangeAreTrimmed)
{
    // 100 voiced frames on note 60, whose first 3 and last 3 frames sit on note 72 (an octave
    // error at the edges), between unvoiced frames. The walks start at the unvoiced run's own
    // frames, so those after the voiced stretch carry note 72 too.
    const int n = 110;
    std::vector<bool> voiced (n, false);
    std::vector<float> lags (n, lagOfNote (60)), score (n, 0.6f);
    for (int j = 5; j < 105; ++j)
        voiced[(size_t) j] = true;
    for (int j : { 5, 6, 7, 102, 103, 104, 105, 106, 107, 108, 109 })
        lags[(size_t) j] = lagOfNote (72);

    auto trimmed = voiced;
    trimVoicing (trimmed, lags, score, 44100.0);
    for (int j = 0; j < n; ++j)
        EXPECT_EQ (trimmed[(size_t) j], j >= 8 && j < 102) << j;

    // A score above 0.85 protects a frame and stops the walk.
    score[104] = 0.9f;
    trimmed = voiced;
    trimVoicing (trimmed, lags, score, 44100.0);
    EXPECT_TRUE (trimmed[104]);
    EXPECT_TRUE (trimmed[103]);
}

// The note range that the histogram supports, seen through the trimming: the voiced frames are laid
// out as blocks of one note each, in the given order, between unvoiced runs whose frames carry the
// note of the block next to them, so that a walk from either end trims a block exactly when its
// note lies outside the range (the score never protects here).
TEST (PitchCurveBuilder, NoteRangeLimitsFromTheHistogram)
{
    struct Block { int note, frames; bool kept; };
    struct Case { const char* name; std::vector<Block> blocks; };
    const Case cases[] {
        // Lower limit: the first note above the lowest with 51 frames or more, the highest included.
        { "short lowest, long highest", { { 58, 3, true }, { 60, 97, true } } },
        { "short lowest, highest at 51", { { 58, 3, true }, { 60, 51, true } } },
        { "two short below the long highest", { { 57, 3, false }, { 58, 3, true }, { 60, 97, true } } },
        { "long note between", { { 58, 3, true }, { 59, 60, true }, { 60, 3, true } } },
        { "lowest long enough", { { 58, 51, true }, { 61, 60, true } } },
        { "lowest one frame short", { { 58, 50, false }, { 61, 60, true } } },
        // No note with 51 frames: a = hi - 1 and b = lo + 2.
        { "no note long enough", { { 58, 3, false }, { 60, 50, true } } },
        // Upper limit: the first note below the highest with 51 frames or more.
        { "long lowest, short highest far above", { { 58, 60, true }, { 62, 3, false } } },
        { "long lowest, short highest near", { { 58, 60, true }, { 60, 3, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int margin = 5;
        std::vector<bool> voiced;
        std::vector<float> lags;
        auto append = [&] (int frames, int note, bool isVoiced) {
            voiced.insert (voiced.end(), (size_t) frames, isVoiced);
            lags.insert (lags.end(), (size_t) frames, lagOfNote (note));
        };
        append (margin, c.blocks.front().note, false);
        for (const auto& b : c.blocks)
            append (b.frames, b.note, true);
        append (margin, c.blocks.back().note, false);
        const std::vector<float> score (voiced.size(), 0.6f);

        auto trimmed = voiced;
        trimVoicing (trimmed, lags, score, 44100.0);

        auto frame = trimmed.begin() + margin;
        for (const auto& b : c.blocks)
        {
            EXPECT_EQ (std::count (frame, frame + b.frames, true), b.kept ? b.frames : 0) << "note " << b.note;
            frame += b.frames;
        }
    }
}

TEST (PitchCurveBuilder, NoTrimmingWhenNoNoteHasEnoughFrames)
{
    // Four voiced notes of 20 frames each: no note has 51 frames, the span is more than three
    // notes, so nothing is trimmed.
    const int n = 90;
    std::vector<bool> voiced (n, false);
    std::vector<float> lags (n, lagOfNote (60)), score (n, 0.6f);
    for (int j = 5; j < 85; ++j)
    {
        voiced[(size_t) j] = true;
        lags[(size_t) j] = lagOfNote (60 + 2 * ((j - 5) / 20));
    }
    auto trimmed = voiced;
    trimVoicing (trimmed, lags, score, 44100.0);
    EXPECT_EQ (trimmed, voiced);
}

TEST (PitchCurveBuilder, PitchCurveFromPeriods)
{
    // All unvoiced: every frame takes the last frame's period.
    const auto flat = buildPitchCurve ({ 90.0f, 95.0f, -1.0f, 100.0f }, std::vector<bool> (4, false), 4096);
    EXPECT_THAT (flat, testing::Each (testing::FloatEq (40.96f)));

    // A period above N gives a value below 1 bin: stored as 1.0.
    const auto low = buildPitchCurve ({ 5000.0f, 5000.0f }, { true, true }, 4096);
    EXPECT_THAT (low, testing::Each (testing::FloatEq (1.0f)));

    // A gap inside voiced frames takes the run's first value, then its second from the middle.
    std::vector<bool> voiced (40, true);
    std::vector<float> p (40, 100.0f);
    for (int j = 10; j < 20; ++j)
        voiced[(size_t) j] = false, p[(size_t) j] = -1.0f;
    p[10] = 120.0f;
    for (int j = 20; j < 40; ++j)
        p[(size_t) j] = 80.0f;
    const auto curve = buildPitchCurve (p, voiced, 4096);
    ASSERT_EQ (curve.size(), 40u);
    for (float v : curve)
        EXPECT_TRUE (std::isfinite (v) && v >= 1.0f);
    EXPECT_NEAR (curve[2], 40.96f, 0.05f);
    EXPECT_NEAR (curve[37], 51.2f, 0.05f);
}

} // namespace
} // namespace harlune
