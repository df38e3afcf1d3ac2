// Analysis rate and frame sizes, and the first pass's per-frame measurements.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/AnalysisParameters.h"
#include "analysis/PitchFrameAnalyser.h"
#include "analysis/SpectralChangeAnalyser.h"

#include <cmath>
#include <random>

namespace harlune
{
namespace
{

TEST (AnalysisParameters, RateTable)
{
    struct Case { double source; int rate, n, hop, maxLag, minLag, dft; };
    const Case cases[] = {
        { 44100, 44100, 4096, 256, 800, 50, 5120 },
        { 22050, 44100, 4096, 256, 800, 50, 5120 },
        { 8000, 44100, 4096, 256, 800, 50, 5120 },
        { 48000, 48000, 4096, 256, 800, 50, 5120 },
        { 50000, 48000, 4096, 256, 800, 50, 5120 },
        { 88200, 88200, 8192, 512, 1600, 100, 10240 },
        { 96000, 96000, 8192, 512, 1600, 100, 10240 },
        { 64000, 48000, 4096, 256, 800, 50, 5120 },
        { 176400, 88200, 8192, 512, 1600, 100, 10240 },
        { 192000, 96000, 8192, 512, 1600, 100, 10240 },
        { 44100.7, 44100, 4096, 256, 800, 50, 5120 },   // the integer part of the rate counts
    };
    for (const auto& c : cases)
    {
        const auto p = AnalysisParameters::forSourceRate (c.source);
        EXPECT_EQ (p.analysisRate, c.rate) << c.source;
        EXPECT_EQ (p.frameSize, c.n) << c.source;
        EXPECT_EQ (p.hopSize, c.hop) << c.source;
        EXPECT_EQ (p.maxLag, c.maxLag) << c.source;
        EXPECT_EQ (p.minLag, c.minLag) << c.source;
        EXPECT_EQ (p.dftSize, c.dft) << c.source;
    }
    EXPECT_DOUBLE_EQ (AnalysisParameters::forSourceRate (96000).frameRate(), 187.5);
    EXPECT_DOUBLE_EQ (AnalysisParameters::forSourceRate (44100).frameRate(), 172.265625);
}

TEST (PitchFrameAnalyser, ClippingInThreeSteps)
{
    const float t = 1.0f;
    struct Case { float in, out; };
    const Case cases[] = { { 0.5f, 0.0f }, { 1.5f, 0.0f }, { 2.0f, 1.0f }, { 3.0f, 2.0f },
                           { -0.5f, 0.0f }, { -1.5f, -0.5f }, { -1.0f, -1.0f }, { 0.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (PitchFrameAnalyser::clipSample (c.in, t), c.out) << c.in;
}

TEST (PitchFrameAnalyser, CloseMinimaArePruned)
{
    // Two minima 5 lags apart with no rise above 1.1 times their mean between them: only the
    // shorter lag stays; 10 lags apart both stay.
    auto curve = [] (int second) {
        std::vector<float> d (800, 1.0f);
        d[100] = 0.1f, d[99] = 0.2f, d[101] = 0.105f;
        for (int tau = 101; tau < second; ++tau)
            d[(size_t) tau] = 0.105f;
        d[(size_t) second] = 0.1f;
        d[(size_t) second + 1] = 0.2f;
        return d;
    };
    auto lagsOf = [] (const std::vector<LagCandidate>& c) {
        std::vector<int> l;
        for (auto x : c)
            l.push_back (x.lag);
        return l;
    };
    EXPECT_THAT (lagsOf (PitchFrameAnalyser::findLagCandidates (curve (105), 50, 800)), testing::ElementsAre (100));
    EXPECT_THAT (lagsOf (PitchFrameAnalyser::findLagCandidates (curve (110), 50, 800)), testing::ElementsAre (100, 110));
}

std::vector<float> harmonicTone (double frequency, double rate, int length, double amplitude = 0.3)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        double v = 0;
        for (int h = 1; h <= 3; ++h)
            v += std::sin (2.0 * M_PI * frequency * h * i / rate) / h;
        x[(size_t) i] = (float) (amplitude * v / 1.8);
    }
    return x;
}

TEST (PitchFrameAnalyser, SilentFrameHasNoCandidatesAndMinimumOne)
{
    const auto p = AnalysisParameters::forSourceRate (44100);
    PitchFrameAnalyser analyser (p);
    PitchAnalysisState state;
    const std::vector<float> silence ((size_t) p.frameSize, 0.0f);
    analyser.analyseFrame (silence.data(), silence.data(), state);

    ASSERT_EQ (state.frameCount, 1);
    EXPECT_TRUE (state.lagCandidates[0].empty());
    EXPECT_TRUE (state.candidateFeatures[0].empty());
    EXPECT_EQ (state.minNormalisedDifference[0], 1.0f);
    EXPECT_EQ (state.voicingFeatures[0].minNormalisedDifference, 1.0f);
    EXPECT_EQ (state.framePeak[0], 0.0f);
}

TEST (PitchFrameAnalyser, PeriodicFrameHasItsPeriodAsADeepCandidate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto p = AnalysisParameters::forSourceRate (rate);
        PitchFrameAnalyser analyser (p);
        PitchAnalysisState state;
        const auto tone = harmonicTone (220.0, rate, p.frameSize);
        analyser.analyseFrame (tone.data(), tone.data(), state);

        const double period = rate / 220.0;
        const auto& candidates = state.lagCandidates[0];
        ASSERT_FALSE (candidates.empty());
        const auto best = std::find_if (candidates.begin(), candidates.end(),
                                        [&] (const LagCandidate& c) { return std::abs (c.lag - period) <= 1.0; });
        ASSERT_NE (best, candidates.end()) << rate;
        const auto& features = state.candidateFeatures[0][(size_t) (best - candidates.begin())];
        ASSERT_EQ (features.size(), 12u);
        EXPECT_LT (features[0], 0.05f) << rate;            // near the frame's global minimum
        EXPECT_EQ (features[11], (float) (best - candidates.begin()));
        EXPECT_LT (state.minNormalisedDifference[0], 0.1f);
        EXPECT_NEAR (state.framePeak[0], 0.3f * 1.4f / 1.8f, 0.1f);
        for (float f : features)
            EXPECT_TRUE (std::isfinite (f));
    }
}

TEST (SpectralChangeAnalyser, KeepsABandSpectrumAndALevelPerFrame)
{
    const auto p = AnalysisParameters::forSourceRate (44100);
    SpectralChangeAnalyser analyser (p);
    const auto tone = harmonicTone (220.0, 44100.0, p.frameSize);
    const std::vector<float> silence ((size_t) p.frameSize, 0.0f);
    analyser.analyseFrame (tone.data());
    analyser.analyseFrame (silence.data());

    ASSERT_EQ (analyser.getBandSpectra().size(), 2u);
    EXPECT_EQ (analyser.getBandSpectra()[0].size(), 180u);
    ASSERT_EQ (analyser.getLevels().size(), 2u);
    EXPECT_NEAR (analyser.getLevels()[1], std::log10 (0.5f) + 0.30103f, 1e-5);   // silence: log10 (0.5) + 0.30103
    EXPECT_GT (analyser.getLevels()[0], analyser.getLevels()[1]);
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

TEST (SpectralChangeAnalyser, FirstPassSpectrumGivesTheSameBandSpectrum)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto p = AnalysisParameters::forSourceRate (rate);
        const auto tone = harmonicTone (330.0, rate, p.frameSize);
        SpectralChangeAnalyser own (p), handed (p);
        own.analyseFrame (tone.data());

        PitchFrameAnalyser first (p);
        PitchAnalysisState state;
        first.analyseFrame (tone.data(), tone.data(), state);
        handed.addFrame (tone.data(), first.unscaledMagnitudes());

        EXPECT_EQ (own.getBandSpectra(), handed.getBandSpectra()) << rate;
        EXPECT_EQ (own.getLevels(), handed.getLevels()) << rate;
    }
}

} // namespace
} // namespace harlune
