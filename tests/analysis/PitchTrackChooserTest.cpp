// The decision stage: run-length clean-up, silent stretches, sibilant ranges, candidate links,
// tracks claiming frames, gap filling and outliers, and the whole stage on a small state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/PitchTrackChooser.h"

#include <thread>

namespace harlune
{
namespace
{
using namespace pitch_choice;
using Span = FrameRange;

std::vector<bool> flags (const std::string& pattern)
{
    std::vector<bool> v;
    for (char c : pattern)
        v.push_back (c == '1');
    return v;
}

TEST (PitchTrackChooser, ShortVoicedRunsAreRemovedUnlessTheyReachTheEnd)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        { "0111000", "0000000" },    // 3 frames between unvoiced frames: removed
        { "0111100", "0111100" },    // 4 frames: kept
        { "1000011", "0000011" },    // 1 frame at the start removed, 2 at the very end kept
        { "0110110", "0000000" },
    };
    for (const auto& c : cases)
    {
        auto v = flags (c.in);
        removeShortVoicedRuns (v);
        EXPECT_EQ (v, flags (c.out)) << c.in;
    }
}

TEST (PitchTrackChooser, QuietRunsOfSixteenFramesAreSilent)
{
    auto peaks = [] (int quiet, bool loudAfter) {
        std::vector<float> p (5, 0.5f);
        p.insert (p.end(), (size_t) quiet, 0.001f);
        if (loudAfter)
            p.push_back (0.5f);
        return p;
    };
    auto silentCount = [] (const std::vector<float>& p, const std::vector<bool>& voiced) {
        const auto s = findSilentFrames (p, voiced);
        return std::count (s.begin(), s.end(), true);
    };

    EXPECT_EQ (silentCount (peaks (15, true), std::vector<bool> (21, false)), 0);
    EXPECT_EQ (silentCount (peaks (16, true), std::vector<bool> (22, false)), 16);
    EXPECT_EQ (silentCount (peaks (3, false), std::vector<bool> (8, false)), 3);   // run at the end

    // A voiced frame is never quiet: it breaks the run.
    auto voiced = std::vector<bool> (22, false);
    voiced[12] = true;
    EXPECT_EQ (silentCount (peaks (16, true), voiced), 0);
}

TEST (PitchTrackChooser, SibilantRanges)
{
    const std::vector<float> flat (30, 0.1f);

    { // A run over frames 10..19 is stored from one frame early; it does not grow into voiced frames.
        std::vector<float> peak (30, 0.001f);
        std::vector<bool> voiced (30, false);
        for (int j = 10; j < 20; ++j)
            peak[(size_t) j] = 0.01f;
        for (int j = 20; j < 30; ++j)
            voiced[(size_t) j] = true, peak[(size_t) j] = 0.01f;
        EXPECT_THAT (findSibilantRanges (peak, flat, voiced), testing::ElementsAre (Span { 9, 19 }));
    }
    { // A run from frame 0 to the end.
        std::vector<float> peak (30, 0.01f);
        EXPECT_THAT (findSibilantRanges (peak, flat, std::vector<bool> (30, false)), testing::ElementsAre (Span { 0, 29 }));
    }
    { // Gaps of 4 frames are bridged, of 5 are not (flat levels allow no growth).
        auto withGap = [] (int gap) {
            std::vector<float> peak (40, 0.001f);
            for (int j = 5; j < 10; ++j)
                peak[(size_t) j] = 0.01f;
            for (int j = 10 + gap; j < 10 + gap + 5; ++j)
                peak[(size_t) j] = 0.01f;
            return peak;
        };
        const std::vector<float> level (40, 0.1f);
        const std::vector<bool> unvoiced (40, false);
        EXPECT_THAT (findSibilantRanges (withGap (4), level, unvoiced), testing::ElementsAre (Span { 4, 18 }));
        EXPECT_THAT (findSibilantRanges (withGap (5), level, unvoiced), testing::ElementsAre (Span { 4, 9 }, Span { 14, 19 }));
    }
    { // Falling levels let a run grow backwards from its start and forwards after its end.
        std::vector<float> peak (20, 0.001f), level (20, 0.5f);
        for (int j = 8; j < 12; ++j)
            peak[(size_t) j] = 0.01f;
        level[7] = 0.4f, level[6] = 0.3f, level[8] = 0.45f;     // 6 < 7 < 8: grows back to 6
        level[11] = 0.6f, level[12] = 0.5f, level[13] = 0.2f, level[14] = 0.1f;   // falls after 12
        EXPECT_THAT (findSibilantRanges (peak, level, std::vector<bool> (20, false)), testing::ElementsAre (Span { 5, 14 }));
    }
}

std::vector<LagCandidate> lags (std::initializer_list<int> values)
{
    std::vector<LagCandidate> c;
    for (int v : values)
        c.push_back ({ v, 0.0f });
    return c;
}

TEST (PitchTrackChooser, OnlyMutualNearestNeighboursLink)
{
    // A single candidate in the next frame: only the nearest candidate of this frame links.
    EXPECT_THAT (linkToNextFrame (lags ({ 100, 200, 400 }), lags ({ 190 }), 4096), testing::ElementsAre (-1, 0, -1));
    // Equal distances: the first listed wins.
    EXPECT_THAT (linkToNextFrame (lags ({ 100, 100 }), lags ({ 100 }), 4096), testing::ElementsAre (0, -1));
    EXPECT_THAT (linkToNextFrame (lags ({ 100, 200 }), lags ({ 101, 199 }), 4096), testing::ElementsAre (0, 1));
    EXPECT_THAT (linkToNextFrame (lags ({ 100 }), {}, 4096), testing::ElementsAre (-1));
}

TEST (PitchTrackChooser, BoundariesEndTracks)
{
    // Five frames with candidates at lags 100 and 200. Lag 100 scores high in frames 0 and 1
    // only; lag 200 scores 0.6 throughout.
    PitchAnalysisState state;
    state.lagCandidates.assign (5, lags ({ 100, 200 }));
    const std::vector<std::vector<float>> scores = { { 0.9f, 0.6f }, { 0.9f, 0.6f }, { 0.1f, 0.6f }, { 0.1f, 0.6f }, { 0.1f, 0.6f } };

    // Unbroken, the lag-100 track averages 0.5 over four frames and the lag-200 track from
    // frame 1 (0.6) claims frames 1 to 4.
    std::vector<float> chosen (5, 800.0f);
    claimFramesFromTracks (state, scores, {}, chosen);
    EXPECT_THAT (chosen, testing::ElementsAre (100.0f, 200.0f, 200.0f, 200.0f, 200.0f));

    // A boundary at frame 2 ends the lag-100 track there (frame 2 appended without its score):
    // its mean is 0.9 and it claims frames 0 to 2.
    chosen.assign (5, 800.0f);
    claimFramesFromTracks (state, scores, { 2 }, chosen);
    EXPECT_THAT (chosen, testing::ElementsAre (100.0f, 100.0f, 100.0f, 200.0f, 200.0f));
}

TEST (PitchTrackChooser, GapsAndOutliers)
{
    struct Case { std::vector<float> in, out; };
    const Case cases[] = {
        { { 100, 100, 200, 100, 100 }, { 100, 100, 100, 100, 100 } },       // ratio 2.0: replaced
        { { 100, 100, 160, 100 }, { 100, 100, 160, 100 } },                 // ratio 1.6: kept
        { { 100, 800, 800, 120, 120 }, { 110, 110, 110, 120, 120 } },       // gap and the frame before it
        { { 100, 100, 800, 800 }, { 100, 450, 450, 800 } },                 // gap at the end: last frame stays
        { { 800, 800, 120, 120 }, { 460, 460, 290, 120 } },                 // gap at the start, then an outlier
    };
    for (const auto& c : cases)
    {
        auto v = c.in;
        fillLagGapsAndOutliers (v, 800.0f);
        EXPECT_EQ (v, c.out);
    }
}

// A state of n frames whose every frame has candidates at lags 100 and 200, both minima of
// the same depth, and the given voicing features.
PitchAnalysisState stateWithCandidates (const std::vector<VoicingFeatures>& frames)
{
    PitchAnalysisState state;
    const auto n = frames.size();
    state.frameCount = (int32_t) n;
    state.voicingFeatures = frames;
    for (const auto& f : frames)
    {
        state.framePeak.push_back (f.peak);
        state.frameLevel.push_back (f.peak);
        state.frameCrossingRate.push_back (f.crossingRate);
        state.lagCandidates.push_back (lags ({ 100, 200 }));
        CandidateFeatures a {}, b {};
        b[11] = 1.0f;
        state.candidateFeatures.push_back ({ a, b });
    }
    return state;
}

TEST (PitchTrackChooser, WholeStageOnASmallState)
{
    const VoicingFeatures voicedFrame { 0.3f, 0.02f, 0.1f, 0.05f, 30.0f };
    const VoicingFeatures silentFrame { 0.0f, 0.002f, 0.0f, 1.0f, 1.0f };
    std::vector<VoicingFeatures> frames (20, silentFrame);
    for (int j = 5; j < 15; ++j)
        frames[(size_t) j] = voicedFrame;

    auto state = stateWithCandidates (frames);
    std::set<int32_t> boundaries;
    choosePitchTrack (state, boundaries);

    ASSERT_EQ (state.voiced.size(), 20u);
    ASSERT_EQ (state.voicingScore.size(), 20u);
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ (state.voiced[(size_t) j], j >= 5 && j < 15) << j;
    EXPECT_THAT (boundaries, testing::ElementsAre (4, 15));
    EXPECT_EQ (state.chosenPitch, std::vector<float> (20, 100.0f));   // the period, not its double
    EXPECT_EQ (state.refinedPeriods.size(), 20u);
    EXPECT_EQ (state.frameCrossingRate.size(), 20u);
    EXPECT_EQ (state.silentFrames.size(), 20u);
}

TEST (PitchTrackChooser, ContextInputsCompareWithTheFirstPassLagsAround)
{
    // 400 frames, voiced but for frame 60; first-pass lag 100 everywhere but frame 0 (200)
    // and frame 120 (50). Candidate lag 100 in frame 20 and in frame 380.
    PitchAnalysisState state;
    state.lagCandidates.assign (400, lags ({ 100 }));
    CandidateFeatures features {};
    for (size_t i = 0; i < features.size(); ++i)
        features[i] = 0.5f + (float) i;
    state.candidateFeatures.assign (400, { features });
    state.voiced.assign (400, true);
    state.voiced[60] = false;
    std::vector<float> first (400, 100.0f);
    first[0] = 200.0f;
    first[120] = 50.0f;

    const auto at20 = contextInputs (state, first, 20, 0);
    EXPECT_TRUE (std::equal (features.begin(), features.end(), at20.begin()));
    // Pairs back and ahead for 20, 40, 80, 150, 300 frames. Back 20 is frame 0 (an octave
    // off), ahead 40 is the unvoiced frame 60, which stands in for itself, so frame 20 is
    // read; back 40 and more lies before the start and reads frame 0.
    EXPECT_THAT (std::vector<float> (at20.begin() + 12, at20.end()),
                 testing::ElementsAre (1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    // Ahead of frame 380 lies the end: the last frame is read.
    const auto at380 = contextInputs (state, first, 380, 0);
    EXPECT_THAT (std::vector<float> (at380.begin() + 12, at380.end()),
                 testing::ElementsAre (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    const auto at270 = contextInputs (state, first, 270, 0);   // 150 back: frame 120, lag 50
    EXPECT_FLOAT_EQ (at270[12 + 6], 1.0f);
}

struct RecordingObserver final : PitchChoiceObserver
{
    void decisionInputs (const PitchAnalysisState& state, const std::vector<float>& firstPassLags) override
    {
        ++calls;
        voiced = state.voiced;
        lags = firstPassLags;
    }

    int calls = 0;
    std::vector<bool> voiced;
    std::vector<float> lags;
};

TEST (PitchTrackChooser, AnObserverSeesTheDecisionInputsOfItsOwnThreadOnly)
{
    const VoicingFeatures voicedFrame { 0.3f, 0.02f, 0.1f, 0.05f, 30.0f };
    const auto analyse = [&] {
        auto state = stateWithCandidates (std::vector<VoicingFeatures> (8, voicedFrame));
        std::set<int32_t> boundaries;
        choosePitchTrack (state, boundaries);
        return state;
    };

    RecordingObserver observer;
    {
        ScopedPitchChoiceObserver observing (observer);
        const auto state = analyse();
        EXPECT_EQ (observer.calls, 1);
        EXPECT_EQ (observer.voiced, state.voiced);
        ASSERT_EQ (observer.lags.size(), 8u);
        for (float lag : observer.lags)
            EXPECT_TRUE (lag == 100.0f || lag == 200.0f) << lag;

        std::thread other (analyse);   // another thread's analysis is not observed
        other.join();
        EXPECT_EQ (observer.calls, 1);
    }
    analyse();   // nor one after the observer is gone
    EXPECT_EQ (observer.calls, 1);
}

TEST (PitchTrackChooser, EmptyStateYieldsEmptyDecisions)
{
    PitchAnalysisState state;
    std::set<int32_t> boundaries;
    choosePitchTrack (state, boundaries);
    EXPECT_TRUE (state.voiced.empty());
    EXPECT_TRUE (state.chosenPitch.empty());
    EXPECT_TRUE (state.sibilantRanges.empty());
    EXPECT_TRUE (boundaries.empty());
}

} // namespace
} // namespace harlune
