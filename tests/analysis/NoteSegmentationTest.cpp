// Change frames and note segmentation: boundary pruning, silent-run edges, onset pull-back,
// splits at voicing gaps, the ends of the list, and the normalised score.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/NoteSegmentation.h"

#include <cmath>
#include <random>

namespace harlune
{
namespace
{
using namespace note_segmentation;
using testing::ElementsAre;

TEST (NoteSegmentation, PearsonCorrelation)
{
    const float x[] = { 1, 2, 3, 4 }, y[] = { 2, 4, 6, 8 }, z[] = { 4, 3, 2, 1 }, flat[] = { 1, 1, 1, 1 };
    EXPECT_NEAR (pearsonCorrelation (x, y, 4), 1.0, 1e-6);
    EXPECT_NEAR (pearsonCorrelation (x, z, 4), -1.0, 1e-6);
    EXPECT_EQ (pearsonCorrelation (x, flat, 4), 0.0f);   // no spread: 0, not NaN
}

TEST (NoteSegmentation, ChangeFramesAreTheEndsAndTheLocalMaxima)
{
    EXPECT_THAT (changeFrames ({ 0.0f, 0.01f, 0.0f, 0.004f, 0.0f, 0.02f, 0.02f, 0.0f }), ElementsAre (0, 1, 7));
    EXPECT_THAT (changeFrames ({}), ElementsAre (-1, 0));
}

TEST (NoteSegmentation, SpectralSimilarityLooksFourteenToThirtyNineFramesAhead)
{
    std::vector<std::vector<float>> spectra (60, std::vector<float> (180, 0.0f));
    for (size_t f = 0; f < spectra.size(); ++f)
        for (size_t b = 0; b < 180; ++b)
            spectra[f][b] = (float) ((b * (f < 30 ? 7 : 13)) % 17);   // two different spectra
    const auto sim = spectralSimilarity (spectra);
    EXPECT_NEAR (sim[0], 1.0, 1e-5);      // frames 14..29 are the same spectrum
    EXPECT_NEAR (sim[30], 1.0, 1e-5);
    EXPECT_EQ (sim[59], 0.0f);            // nothing later to compare with
    EXPECT_LT (sim[20], 1.0f - 1e-3f);    // 34..59 hold only the other spectrum
}

// The similarity takes each spectrum's own sums once and only the cross sum per pair: the same
// as the plain correlation of every pair.
TEST (NoteSegmentation, SpectralSimilarityEqualsThePairwiseCorrelation)
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> level (0.0f, 3.0f);
    std::vector<std::vector<float>> spectra (70, std::vector<float> (180));
    for (auto& spectrum : spectra)
        for (auto& v : spectrum)
            v = level (rng);
    spectra[40].assign (180, 0.5f);   // flat: no spread, correlation 0

    const auto sim = spectralSimilarity (spectra);
    for (size_t i = 0; i < spectra.size(); ++i)
    {
        float best = 0.0f;
        for (size_t j = i + 14; j < i + 40 && j < spectra.size(); ++j)
            best = std::max (best, pearsonCorrelation (spectra[i].data(), spectra[j].data(), 180));
        EXPECT_NEAR (sim[i], best, 1e-6f) << i;
    }
}

// The similarity taken frame by frame, keeping only the latest spectra, is exactly the one of
// the whole list, also for fewer frames than the comparison window and at the list's end.
TEST (NoteSegmentation, StreamedSpectralSimilarityIsTheSameAsTheWholeList)
{
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> level (0.0f, 3.0f);
    for (size_t frames : { 0u, 1u, 14u, 15u, 39u, 40u, 41u, 200u })
    {
        std::vector<std::vector<float>> spectra (frames, std::vector<float> (180));
        for (auto& spectrum : spectra)
            for (auto& v : spectrum)
                v = level (rng);
        if (frames > 60)
            spectra[60].assign (180, 0.5f);   // flat: correlation 0 with every frame

        SpectralSimilarityStream stream (180);
        for (const auto& spectrum : spectra)
            stream.add (spectrum.data());
        EXPECT_EQ (stream.getSimilarity(), spectralSimilarity (spectra)) << frames << " frames";
    }
}

// A score curve with peaks of the given heights at the given frames over a floor of 0.
std::vector<float> scoreWithPeaks (size_t length, std::vector<std::pair<int, float>> peaks, float floor = 0.0f)
{
    std::vector<float> s (length, floor);
    for (auto [frame, height] : peaks)
        s[(size_t) frame] = height;
    return s;
}

TEST (NoteSegmentation, CloseBoundariesLoseTheWeakerOne)
{
    struct Case { int gap; float valley; bool bothStay; };
    const Case cases[] = {
        { 11, 0.0f, false },    // always too close
        { 13, 0.5f, false },    // valley less than 0.07 below the lower peak
        { 13, 0.0f, true },     // a deep valley keeps both
        { 14, 0.5f, true },     // 14 frames or more: both stay
    };
    for (const auto& c : cases)
    {
        const int a = 40, b = 40 + c.gap;
        auto s = scoreWithPeaks (100, { { a, 0.6f }, { b, 0.55f } }, c.valley);
        for (int j = 0; j < 100; ++j)
            if (j < 30 || j > 70)
                s[(size_t) j] = 0.0f;
        const auto pruned = pruneBoundaries ({ 0, a, b, 99 }, s);
        if (c.bothStay)
            EXPECT_THAT (pruned, ElementsAre (0, a, b, 99)) << c.gap;
        else
            EXPECT_THAT (pruned, ElementsAre (0, a, 99)) << c.gap;
    }
    // The pair that starts at the first entry is never examined.
    const auto s = scoreWithPeaks (50, { { 5, 0.6f } });
    EXPECT_THAT (pruneBoundaries ({ 0, 5, 49 }, s), ElementsAre (0, 5, 49));
}

TEST (NoteSegmentation, ScorePeaksStartWithZeroAndEndWithTheLastFrame)
{
    const auto s = scoreWithPeaks (30, { { 5, 0.5f }, { 10, 0.1f }, { 20, 0.3f } });
    EXPECT_THAT (scorePeaks (s), ElementsAre (0, 5, 20, 29));
    EXPECT_THAT (scorePeaks ({}), ElementsAre (0));
}

TEST (NoteSegmentation, SilentRunEdgesFarFromBoundariesAreAdded)
{
    std::vector<int32_t> list { 0, 100 };
    addSilentRunEdges (list, { { 129, 160 } });    // start 29 frames from 100: dropped
    EXPECT_THAT (list, ElementsAre (0, 100, 160));

    list = { 0, 100 };
    addSilentRunEdges (list, { { 130, 160 } });
    EXPECT_THAT (list, ElementsAre (0, 100, 130, 160));

    list = {};
    addSilentRunEdges (list, { { 5, 9 } });
    EXPECT_THAT (list, ElementsAre (5, 9));
}

TEST (NoteSegmentation, SilentRunsAndJoining)
{
    std::vector<bool> flags (20, false);
    for (int j : { 2, 3, 8, 9, 18, 19 })
        flags[(size_t) j] = true;
    auto runs = flagRuns (flags);
    EXPECT_THAT (runs, ElementsAre (std::pair (2, 4), std::pair (8, 10), std::pair (18, 19)));

    std::vector<float> peak (20, 0.01f);
    peak[12] = 0.1f;    // loud between the second and third run
    joinSilentRuns (runs, peak);
    EXPECT_THAT (runs, ElementsAre (std::pair (2, 10), std::pair (18, 19)));
}

TEST (NoteSegmentation, OnsetsMoveBackOverShortVoicedStretches)
{
    auto voicedBefore = [] (int b, int count) {
        std::vector<bool> v (200, false);
        for (int j = b - count + 1; j <= b; ++j)
            v[(size_t) j] = true;
        return v;
    };
    // The walk counts frames b, b - 1, ... : k voiced frames down to the unvoiced one.
    std::vector<int32_t> list { 0, 100, 199 };
    pullBackOnsets (list, voicedBefore (100, 15));
    EXPECT_THAT (list, ElementsAre (0, 85, 199));

    list = { 0, 100, 199 };
    pullBackOnsets (list, voicedBefore (100, 16));
    EXPECT_THAT (list, ElementsAre (0, 100, 199));

    list = { 90, 100, 199 };    // (b - k) - a would not exceed 11
    pullBackOnsets (list, voicedBefore (100, 5));
    EXPECT_THAT (list, ElementsAre (90, 100, 199));
}

TEST (NoteSegmentation, NotesSplitAtVoicingGaps)
{
    std::vector<bool> voiced (100, false);
    std::vector<float> peak (100, 0.2f);
    for (int j = 5; j < 40; ++j)
        voiced[(size_t) j] = true;
    for (int j = 45; j < 90; ++j)
        voiced[(size_t) j] = true;
    peak[40] = 0.05f;     // the gap's first frame is quieter than the resumption frame

    std::vector<int32_t> list { 0, 99 };
    splitAtGaps (list, voiced, peak);
    EXPECT_THAT (list, ElementsAre (0, 40, 99));

    peak[40] = 0.3f;
    list = { 0, 99 };
    splitAtGaps (list, voiced, peak);
    EXPECT_THAT (list, ElementsAre (0, 45, 99));

    // A gap close to a boundary moves that boundary instead.
    list = { 35, 99 };
    splitAtGaps (list, voiced, peak);
    EXPECT_THAT (list, ElementsAre (45, 99));
}

TEST (NoteSegmentation, TheLastBoundaryReachesTheEnd)
{
    std::vector<int32_t> list { 3, 50, 83 };
    fixEnds (list, 101);     // 17 frames before the last frame: moved
    EXPECT_THAT (list, ElementsAre (0, 50, 100));

    list = { 3, 50, 82 };
    fixEnds (list, 101);     // 18 frames before: the last frame is added
    EXPECT_THAT (list, ElementsAre (0, 50, 82, 100));
}

TEST (NoteSegmentation, NormalisedScoreNeverHoldsNaN)
{
    EXPECT_THAT (normaliseScore ({ 1.0f, 3.0f, 2.0f }), ElementsAre (0.0f, 1.0f, 0.5f, 0.0f));
    EXPECT_THAT (normaliseScore ({}), ElementsAre (0.0f));
    // A constant curve would divide by zero: it becomes all zeros.
    EXPECT_THAT (normaliseScore ({ 0.4f, 0.4f, 0.4f }), ElementsAre (0.0f, 0.0f, 0.0f, 0.0f));
}

TEST (NoteSegmentation, CurveLengths)
{
    EXPECT_EQ (levelFluctuation (std::vector<float> (50, 0.1f)).size(), 45u);
    EXPECT_EQ (levelFluctuation (std::vector<float> (10, 0.1f)).size(), 5u);
    EXPECT_EQ (pitchFluctuation (std::vector<float> (200, 20.0f)).size(), 200u);
    EXPECT_EQ (pitchFluctuation (std::vector<float> (3, 20.0f)).size(), 8u);
    EXPECT_EQ (spectralChange (std::vector<float> (100, 0.5f)).size(), 99u);
    EXPECT_EQ (levelChange ({}).size(), 0u);
}

TEST (NoteSegmentation, EmptyAudioGivesNoNotes)
{
    const std::vector<float> none;
    const std::vector<bool> noFlags;
    const auto result = segmentNotes ({ none, none, none, noFlags, none, none, noFlags });
    EXPECT_THAT (result.boundaries, ElementsAre (-1));
    EXPECT_THAT (result.boundaryScore, ElementsAre (0.0f));
}

TEST (NoteSegmentation, ScoredFramesAreLimitedByTheShortestInput)
{
    // 60 frames: the level fluctuation has 55 values, the stored score 56.
    const size_t n = 60;
    const std::vector<float> change (n - 1, 0.0f), pitch (n, 20.0f), peak (n, 0.1f);
    const std::vector<bool> voiced (n, true), silent (n, false);
    const auto result = segmentNotes ({ change, change, pitch, voiced, peak, peak, silent });
    EXPECT_EQ (result.boundaryScore.size(), n - 4);
    for (float v : result.boundaryScore)
        EXPECT_TRUE (std::isfinite (v));
    ASSERT_FALSE (result.boundaries.empty());
    EXPECT_EQ (result.boundaries.front(), 0);
    EXPECT_EQ (result.boundaries.back(), (int32_t) n - 1);
}

} // namespace
} // namespace harlune
