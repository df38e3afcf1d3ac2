// Analysis rate and frame sizes, and the first pass's per-frame measurements.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/AnalysisParameters.h"
#include "analysis/OverlapAddFftProcessor.h"
#include "analysis/PitchFrameAnalyser.h"
#include "analysis/SpectralChangeAnalyser.h"
#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"

#include <cmath>
#include <random>

namespace harlune
{
namespace
{

// Pins how each source rate maps to an analysis rate. In the listed cases 8000 and 22050 Hz go up
// to 44100, 64000 goes down to 48000, and 176400 and 192000 are halved. At the 88200 and 96000
// rates the frame, hop, longest lag and DFT size are double those at 44100 and 48000, so a frame
// keeps its duration: 4096 / 44100 equals 8192 / 88200, about 93 ms.
TEST (AnalysisParameters, RateTable)
{
    struct Case { double source; int rate, n, hop, maxLag, minLag, highRangeLagEnd, dft; };
    const Case cases[] = {
        { 44100, 44100, 4096, 256, 800, 38, 63, 5120 },
        { 22050, 44100, 4096, 256, 800, 38, 63, 5120 },
        { 8000, 44100, 4096, 256, 800, 38, 63, 5120 },
        { 48000, 48000, 4096, 256, 800, 41, 68, 5120 },
        { 50000, 48000, 4096, 256, 800, 41, 68, 5120 },
        { 88200, 88200, 8192, 512, 1600, 76, 126, 10240 },
        { 96000, 96000, 8192, 512, 1600, 82, 137, 10240 },
        { 64000, 48000, 4096, 256, 800, 41, 68, 5120 },
        { 176400, 88200, 8192, 512, 1600, 76, 126, 10240 },
        { 192000, 96000, 8192, 512, 1600, 82, 137, 10240 },
        { 44100.7, 44100, 4096, 256, 800, 38, 63, 5120 },   // the integer part of the rate counts
    };
    for (const auto& c : cases)
    {
        const auto p = AnalysisParameters::forSourceRate (c.source);
        EXPECT_EQ (p.analysisRate, c.rate) << c.source;
        EXPECT_EQ (p.frameSize, c.n) << c.source;
        EXPECT_EQ (p.hopSize, c.hop) << c.source;
        EXPECT_EQ (p.maxLag, c.maxLag) << c.source;
        EXPECT_EQ (p.minLag, c.minLag) << c.source;
        EXPECT_EQ (p.highRangeLagEnd, c.highRangeLagEnd) << c.source;
        EXPECT_EQ (p.dftSize, c.dft) << c.source;
        // The smallest lag stands for at least 1110 Hz (a soprano's C6 a semitone sharp), and
        // the high range starts above 700 Hz: below it every lag is measured as it always was.
        EXPECT_GE ((double) p.analysisRate / p.minLag, 1110.0) << c.source;
        // Together with the next check this holds the boundary lag in a narrow window. At 44100 Hz
        // lag 63 is exactly 700 Hz and lag 62 is 711.3 Hz; at 96000 Hz lag 137 is 700.7 Hz and lag
        // 136 is 705.9 Hz.
        EXPECT_GE ((double) p.analysisRate / p.highRangeLagEnd, 700.0) << c.source;
        EXPECT_LT ((double) p.analysisRate / (p.highRangeLagEnd - 1), 720.0) << c.source;
    }
    // Frames per second are the analysis rate over the hop: 96000 / 512 and 44100 / 256. Both
    // quotients are exact in binary.
    EXPECT_DOUBLE_EQ (AnalysisParameters::forSourceRate (96000).frameRate(), 187.5);
    EXPECT_DOUBLE_EQ (AnalysisParameters::forSourceRate (44100).frameRate(), 172.265625);
}

// The table fits three steps applied in order: subtract t above t, zero what then lies strictly
// within t, add t below -t. So 1.5 becomes 0.5 and is then zeroed, while -1.5 passes the middle
// step and ends at -0.5. A value of exactly -1 meets none of the three and stays. Swapping the
// steps would change these results.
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
        // The curve is 1 everywhere except around the two dips, so no other lag can become a
        // minimum.
        std::vector<float> d (800, 1.0f);
        d[100] = 0.1f, d[99] = 0.2f, d[101] = 0.105f;
        // The plateau of 0.105 is above both dips of 0.1 but below 1.1 times their mean, 0.11. The
        // height between them is therefore the same in both cases and the distance alone decides
        // the result.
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

// Three harmonics weighted 1, 1/2 and 1/3. Their weights add up to 1.83, but the sum peaks near
// 1.44, so with the divisor 1.8 the highest sample is about 0.8 times the amplitude. The phase
// starts at zero on each call, so equal arguments give equal frames.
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
    // The three signals are the raw frame, the 600 Hz copy that gives the longer lags and the 1200
    // Hz copy that gives the high range. The results are appended to the state as its next frame.
    analyser.analyseFrame (silence.data(), silence.data(), silence.data(), state);

    ASSERT_EQ (state.frameCount, 1);
    EXPECT_TRUE (state.lagCandidates[0].empty());
    EXPECT_TRUE (state.candidateFeatures[0].empty());
    // Without energy the normalisation would divide zero by zero. The minimum has to come out as
    // 1, the value the normalised curve has at lag 0, and not as NaN.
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
        analyser.analyseFrame (tone.data(), tone.data(), tone.data(), state);

        // The period is rarely a whole lag: 200.45 samples at 44100 Hz and 436.36 at 96000 Hz.
        // Hence the search below allows one lag either way. It looks through the list because the
        // period need not be the first candidate.
        const double period = rate / 220.0;
        const auto& candidates = state.lagCandidates[0];
        ASSERT_FALSE (candidates.empty());
        const auto best = std::find_if (candidates.begin(), candidates.end(),
                                        [&] (const LagCandidate& c) { return std::abs (c.lag - period) <= 1.0; });
        ASSERT_NE (best, candidates.end()) << rate;
        // Candidates and their features are parallel lists, so the position in one is the index
        // into the other. Feature 11 stores that same position.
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

// The analysis job hands each frame the spectrum that the low-pass filter's forward transform
// took of the same window: every measurement, candidate and feature is what the frame's own
// transform gives.
TEST (PitchFrameAnalyser, TheFilterWindowsSpectrumIsTheFramesOwn)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto p = AnalysisParameters::forSourceRate (rate);
        const auto tone = harmonicTone (247.0, rate, p.frameSize, 0.4);
        // The cutoff is given as a fraction of the sample rate, hence 1200 / rate. Frame and hop
        // size must be the analyser's own, or the spectrum would belong to another window.
        OverlapAddFftProcessor filter (1200.0f / (float) rate, 160, p.frameSize, p.hopSize);
        // This runs the forward transform, so it has to come before the window spectrum is read
        // below.
        filter.process (tone.data());

        PitchFrameAnalyser own (p), handed (p);
        PitchAnalysisState a, b;
        own.analyseFrame (tone.data(), tone.data(), tone.data(), a);
        handed.analyseFrame (tone.data(), tone.data(), tone.data(), b, filter.getWindowSpectrumReal(), filter.getWindowSpectrumImag());

        // Without a candidate the loops and comparisons below would pass on empty lists. From here
        // on equality is exact, with no tolerance, because both spectra should be the same
        // numbers.
        ASSERT_FALSE (a.lagCandidates[0].empty());
        ASSERT_EQ (a.lagCandidates[0].size(), b.lagCandidates[0].size());
        for (size_t c = 0; c < a.lagCandidates[0].size(); ++c)
            EXPECT_EQ (a.lagCandidates[0][c].lag, b.lagCandidates[0][c].lag);
        EXPECT_EQ (a.candidateFeatures, b.candidateFeatures);
        const auto& va = a.voicingFeatures[0];
        const auto& vb = b.voicingFeatures[0];
        EXPECT_EQ (va.bandRatio, vb.bandRatio);
        EXPECT_EQ (va.spectralPeakRatio, vb.spectralPeakRatio);
        EXPECT_TRUE (std::equal (own.unscaledMagnitudes(), own.unscaledMagnitudes() + p.frameSize, handed.unscaledMagnitudes()));
    }
}

TEST (PitchFrameAnalyser, TheWideCopyMovesOnlyTheHighRange)
{
    // The same frame with two different 1200 Hz copies: the candidates of 700 Hz and below, their
    // features (but for the index, which counts the high range's candidates before them) and the
    // voicing inputs come from the 600 Hz copy alone.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto p = AnalysisParameters::forSourceRate (rate);
        const auto tone = harmonicTone (196.0, rate, p.frameSize, 0.4);
        // 1046.5 Hz has a period of 42.1 samples at 44100 Hz, 45.9 at 48000 Hz and 91.7 at 96000
        // Hz. Each lies between the smallest lag and the end of the high range, while the 196 Hz
        // tone's period of 225 samples at 44100 Hz is far outside it.
        const auto high = harmonicTone (1046.5, rate, p.frameSize, 0.3);
        PitchFrameAnalyser analyser (p);
        PitchAnalysisState state;
        // One state takes both frames: index 0 has the low tone as its wide copy, index 1 the high
        // one.
        analyser.analyseFrame (tone.data(), tone.data(), tone.data(), state);
        analyser.analyseFrame (tone.data(), tone.data(), high.data(), state);

        // High-range candidates come first in the list, so their count is also the offset of the
        // first candidate from the 600 Hz copy.
        auto fromHighRange = [&] (int frame) {
            const auto& c = state.lagCandidates[(size_t) frame];
            return (size_t) std::count_if (c.begin(), c.end(), [&] (const LagCandidate& x) { return x.lag < p.highRangeLagEnd; });
        };
        const size_t skip[] = { fromHighRange (0), fromHighRange (1) };
        ASSERT_GE (skip[1], 1u);
        EXPECT_NEAR (state.lagCandidates[1][0].lag, rate / 1046.5, 1.0);
        ASSERT_EQ (state.lagCandidates[0].size() - skip[0], state.lagCandidates[1].size() - skip[1]);
        for (size_t i = 0; i + skip[0] < state.lagCandidates[0].size(); ++i)
        {
            const auto& a = state.lagCandidates[0][i + skip[0]];
            const auto& b = state.lagCandidates[1][i + skip[1]];
            EXPECT_EQ (a.lag, b.lag);
            EXPECT_EQ (a.value, b.value);
            const auto& fa = state.candidateFeatures[0][i + skip[0]];
            const auto& fb = state.candidateFeatures[1][i + skip[1]];
            // The index feature counts from the start of the whole list, so it differs between the
            // frames when their high ranges hold different numbers of candidates. That is why the
            // comparison below stops after the first 11 features.
            EXPECT_EQ (fa[11], (float) (i + skip[0]));
            EXPECT_EQ (fb[11], (float) (i + skip[1]));
            EXPECT_TRUE (std::equal (fa.begin(), fa.begin() + 11, fb.begin())) << "candidate at lag " << a.lag;
        }
        EXPECT_EQ (state.minNormalisedDifference[0], state.minNormalisedDifference[1]);
        EXPECT_EQ (state.voicingFeatures[0].minNormalisedDifference, state.voicingFeatures[1].minNormalisedDifference);
        EXPECT_EQ (state.voicingFeatures[0].bandRatio, state.voicingFeatures[1].bandRatio);
    }
}

TEST (SpectralChangeAnalyser, KeepsASimilarityAndALevelPerFrame)
{
    const auto p = AnalysisParameters::forSourceRate (44100);
    SpectralChangeAnalyser analyser (p);
    const auto tone = harmonicTone (220.0, 44100.0, p.frameSize);
    const std::vector<float> silence ((size_t) p.frameSize, 0.0f);
    analyser.analyseFrame (tone.data());
    analyser.analyseFrame (silence.data());

    ASSERT_EQ (analyser.getSimilarity().size(), 2u);
    ASSERT_EQ (analyser.getLevels().size(), 2u);
    // Since log10 (0.5) is -0.30103, a silent frame has a level of almost exactly 0.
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
        // Enough frames of changing pitch for every frame's similarity to compare band spectra.
        SpectralChangeAnalyser own (p), handed (p);
        PitchFrameAnalyser first (p);
        PitchAnalysisState state;
        for (int f = 0; f < 45; ++f)
        {
            // The pitch climbs in semitones from 330 Hz to 466.7 Hz and starts again every seven
            // frames, so neighbouring frames differ.
            const auto tone = harmonicTone (330.0 * std::pow (2.0, (f % 7) / 12.0), rate, p.frameSize);
            own.analyseFrame (tone.data());
            first.analyseFrame (tone.data(), tone.data(), tone.data(), state);
            // The magnitudes are taken from the first pass straight after it analysed this very
            // tone. Moving this call before the analysis would pair the samples with an earlier
            // frame's spectrum.
            handed.addFrame (tone.data(), first.unscaledMagnitudes());
        }

        EXPECT_EQ (own.getSimilarity(), handed.getSimilarity()) << rate;
        EXPECT_EQ (own.getLevels(), handed.getLevels()) << rate;
    }
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

// The first pass's measurements of one frame in their plain form, in double precision and without
// fast transforms: the autocorrelation summed directly, the spectrum and the cepstrum as plain
// discrete Fourier sums. The analyser takes half spectra of its real transforms, clips and sums
// in vector form and takes a fast logarithm; it must agree with this within float rounding
// (and the rounding of its float transforms).
struct PlainFrame
{
    // In list order, with the high range's lags first; the features below use the same index.
    std::vector<int> lags;
    // The lowest point of the 600 Hz copy's curve; the wide copy has no part in it.
    double g = 0.0;
    double bandRatio = 0.0, spectralPeakRatio = 0.0;
    std::vector<std::vector<double>> features;
};

// The normalised difference function of a low-passed frame for the lags 0 .. lags - 1.
std::vector<double> plainNormalisedDifference (const std::vector<float>& filtered, int lags)
{
    const int n = (int) filtered.size(), half = n / 2;
    float peakFirst = 0.0f, peakSecond = 0.0f;
    for (int i = 0; i < n; ++i)
        (i < half ? peakFirst : peakSecond) = std::max (i < half ? peakFirst : peakSecond, std::abs (filtered[(size_t) i]));
    // Taking the smaller of the two half-frame peaks keeps the threshold below the quieter half's
    // peak. With peaks of 0.5 and 0.1 it is 0.02, whereas the louder peak alone would give 0.1 and
    // could wipe out the quiet half.
    const float t = 0.2f * std::min (peakFirst, peakSecond);
    // Entry i holds the sum of the first i squares, so the energy of any stretch is a difference
    // of two entries.
    std::vector<double> y ((size_t) n), energy ((size_t) n + 1, 0.0);
    for (int i = 0; i < n; ++i)
    {
        y[(size_t) i] = PitchFrameAnalyser::clipSample (filtered[(size_t) i], t);
        energy[(size_t) i + 1] = energy[(size_t) i] + y[(size_t) i] * y[(size_t) i];
    }

    std::vector<double> d ((size_t) lags);
    for (int tau = 0; tau < lags; ++tau)
    {
        double r = 0.0;
        for (int i = 0; i + tau < n; ++i)
            r += y[(size_t) i] * y[(size_t) (i + tau)];
        // The squared differences multiplied out: the energy of the leading part plus that of the
        // part shifted by tau, less twice their product sum.
        d[(size_t) tau] = energy[(size_t) (n - 1 - tau)] + energy[(size_t) n] - energy[(size_t) tau] - 2.0 * r;
    }
    // At lag 0 the terms above leave minus the square of the last clipped sample. If that sample
    // is 0.1, d[0] is -0.01, every lag is raised by 0.02 and d[0] ends at 0.01.
    const double raise = 2.0 * std::abs (d[0]);
    for (auto& v : d)
        v += raise;
    // Each lag is divided by the mean of the curve from lag 1 up to itself, so lag 1 is 1 whenever
    // its difference is not zero. With d[1] = 4 and d[2] = 2, lag 2 gives 2 * 2 / 6 = 0.67. The
    // sum has to start at lag 1 even if only long lags are wanted. Lag 0 keeps the initial 1.
    std::vector<double> normalised ((size_t) lags, 1.0);
    double running = 0.0;
    for (int tau = 1; tau < lags; ++tau)
    {
        running += d[(size_t) tau];
        normalised[(size_t) tau] = tau * d[(size_t) tau] / running;
    }
    return normalised;
}

PlainFrame plainFrame (const std::vector<float>& raw, const std::vector<float>& filtered, const std::vector<float>& wide,
                       const AnalysisParameters& p)
{
    const int n = p.frameSize, half = n / 2;
    // Whole turns are dropped in integer arithmetic, so sine and cosine get angles below one turn
    // and lose no precision to large products.
    auto twoPi = [n] (long long product) { return 2.0 * M_PI * (double) (product % n) / (double) n; };

    // The high range's candidates from the wide copy, then the others from the 600 Hz copy.
    const auto normalised = plainNormalisedDifference (filtered, p.maxLag);
    // One lag more than the high range needs, so that its last lag, 62 at 44100 Hz, still has a
    // right neighbour on the curve.
    const auto highRange = plainNormalisedDifference (wide, p.highRangeLagEnd + 1);
    PlainFrame out;
    const std::vector<float> rounded (normalised.begin(), normalised.end());
    const std::vector<float> highRounded (highRange.begin(), highRange.end());
    // The candidate search is the analyser's own function and takes float curves, hence the
    // rounded copies. The features further down read the unrounded curves.
    auto candidates = PitchFrameAnalyser::findLagCandidates (highRounded, p.minLag, p.highRangeLagEnd + 1);
    const auto highRangeCount = candidates.size();
    const auto rest = PitchFrameAnalyser::findLagCandidates (rounded, p.highRangeLagEnd, p.maxLag);
    candidates.insert (candidates.end(), rest.begin(), rest.end());
    out.g = *std::min_element (normalised.begin(), normalised.end());

    const auto window = makeHannWindow (n, false);
    std::vector<double> magnitude ((size_t) n);
    for (int k = 0; k <= half; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // The product is formed in float and only then widened, so the plain sum starts from a
            // windowed sample rounded to float.
            const double x = (double) (raw[(size_t) j] * window[(size_t) j]);
            re += x * std::cos (twoPi ((long long) j * k));
            im -= x * std::sin (twoPi ((long long) j * k));
        }
        magnitude[(size_t) k] = std::sqrt (re * re + im * im) * p.magnitudeScale;
        // The spectrum of a real signal is symmetric, so the upper half is copied instead of
        // summed. Bin 0 has no mirror image: n - 0 would lie past the end.
        if (k > 0)
            magnitude[(size_t) (n - k)] = magnitude[(size_t) k];
    }

    double low = 0.0, high = 0.0, peak = 0.0, sum = 0.0;
    // Bin 400 splits the bands at about 4307 Hz for 44100 Hz and at 4687.5 Hz for 96000 Hz.
    for (int k = 0; k < p.highBandEnd; ++k)
        (k < 400 ? low : high) += magnitude[(size_t) k];
    // Bins 2 to 1599 are 1598 terms, while the mean below divides by 1600. The two numbers differ
    // by 0.125 percent, far more than the test's relative tolerance of 1e-5, so the divisor has to
    // match the analyser's. The 0.1 added per bin keeps the sum above zero.
    for (int k = 2; k < 1600; ++k)
    {
        peak = std::max (peak, magnitude[(size_t) k] + 0.1);
        sum += magnitude[(size_t) k] + 0.1;
    }
    out.bandRatio = high / (low + 0.000001);
    out.spectralPeakRatio = peak / (sum / 1600.0);

    std::vector<double> logSpectrum ((size_t) n), cepstrum ((size_t) p.lifterLength);
    // The small offset keeps the logarithm finite: an empty bin gives -9.
    for (int k = 0; k < n; ++k)
        logSpectrum[(size_t) k] = std::log10 (magnitude[(size_t) k] + 0.000000001);
    for (int m = 0; m < p.lifterLength; ++m)
    {
        double c = 0.0;
        for (int k = 0; k < n; ++k)
            c += logSpectrum[(size_t) k] * std::cos (twoPi ((long long) k * m));
        // The first coefficient is halved because the features double the whole smoothed sum.
        // Doubling restores it to full weight and gives the others the factor 2 that stands for
        // their mirrored partners.
        cepstrum[(size_t) m] = c / n * (m == 0 ? 0.5 : 1.0);
    }
    auto smoothed = [&] (int k) {
        double v = 0.0;
        for (int m = 0; m < p.lifterLength; ++m)
            v += cepstrum[(size_t) m] * std::cos (twoPi ((long long) k * m));
        return v;
    };

    double runningMin = std::numeric_limits<double>::max();
    int start = 0;
    for (size_t c = 0; c < candidates.size(); ++c)
    {
        if (c == highRangeCount)   // each copy's candidates have a running minimum of their own
        {
            runningMin = std::numeric_limits<double>::max();
            start = 0;
        }
        const auto& d = c < highRangeCount ? highRange : normalised;
        const int lag = candidates[c].lag;
        const double v = d[(size_t) lag];
        std::vector<double> f (12);
        f[0] = v - out.g;
        // Scans on from where the previous candidate stopped and ends 8 lags short of this one,
        // which keeps the candidate's own dip out of the minimum. Candidates at 100 and 200 read
        // lags 0 to 91, then 92 to 191. This relies on ascending lags within each copy. Feature 1
        // is negative when the candidate is deeper than all that was scanned before it.
        for (int tau = start; tau < lag - 8; ++tau)
            runningMin = std::min (runningMin, d[(size_t) tau]);
        f[1] = v - runningMin;
        start = lag - 8;
        // The bin of the candidate's fundamental. For lag 200 in a frame of 4096 it is 20.48, so
        // the eight ratios read bins 5, 10, 20, 31, 41, 51, 61 and 82.
        const float b = (float) n / (float) lag;
        const float ratios[] = { 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f };
        for (int r = 0; r < 8; ++r)
            f[(size_t) (2 + r)] = 2.0 * smoothed (roundHalfAwayFromZero (ratios[r] * b));
        // Correlates the first 200 bins of the log spectrum with themselves, shifted by one
        // harmonic spacing; peaks that repeat at this spacing push the result towards 1. At lag 38
        // with 4096 samples the shift is 108 bins, which still leaves 92 pairs.
        const int i0 = roundHalfAwayFromZero (b), count = 200 - i0;
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (int j = 0; j < count; ++j)
        {
            const double x = logSpectrum[(size_t) (j + i0)], yy = logSpectrum[(size_t) j];
            sx += x, sy += yy, sxx += x * x, syy += yy * yy, sxy += x * yy;
        }
        const double spread = std::sqrt ((count * sxx - sx * sx) * (count * syy - sy * sy));
        // A flat spectrum has no variance, so the correlation would be zero over zero; it counts
        // as 0.
        f[10] = spread > 1e-16 ? (count * sxy - sx * sy) / spread : 0.0;
        f[11] = (double) c;
        out.lags.push_back (lag);
        out.features.push_back (f);
    }
    return out;
}

TEST (PitchFrameAnalyser, AgreesWithThePlainComputation)
{
    // A fixed seed makes every run see the same noise. All frames draw from this one generator, so
    // an extra draw would change every frame after it.
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto p = AnalysisParameters::forSourceRate (rate);
        // Noise keeps every bin far above the floor of float rounding, where a spectrum (and
        // its logarithm) would measure only the arithmetic.
        std::vector<float> tone = harmonicTone (196.0, rate, p.frameSize, 0.4);
        std::vector<float> breathy = harmonicTone (311.0, rate, p.frameSize, 0.2);
        // The tone gets a tenth of the noise, a deviation of 0.005, against 0.05 for the breathy
        // frame.
        for (auto& v : tone)
            v += 0.1f * noise (rng);
        for (auto& v : breathy)
            v += noise (rng);

        for (const std::vector<float>* frame : { &tone, &breathy })
        {
            SCOPED_TRACE (testing::Message() << rate << (frame == &tone ? " tone" : " breathy"));
            // The wide copy holds a high voice besides, so that the high range has a candidate.
            auto wide = *frame;
            // 1050 Hz has a period of exactly 42 samples at 44100 Hz and 91.4 at 96000 Hz, inside
            // the high range at both rates.
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] += 0.3f * (float) std::sin (2.0 * M_PI * 1050.0 * (double) i / rate);
            PitchFrameAnalyser analyser (p);
            PitchAnalysisState state;
            analyser.analyseFrame (frame->data(), frame->data(), wide.data(), state);
            const auto plain = plainFrame (*frame, *frame, wide, p);

            std::vector<int> lags;
            for (const auto& c : state.lagCandidates[0])
                lags.push_back (c.lag);
            // This has to stop the test on a mismatch, because the loops below use one index for
            // both feature lists.
            ASSERT_EQ (lags, plain.lags);
            ASSERT_FALSE (lags.empty());
            // Shows that a high-range candidate was really found, so the comparison covers both
            // copies.
            EXPECT_LT (lags[0], p.highRangeLagEnd);

            const auto& v = state.voicingFeatures[0];
            EXPECT_NEAR (v.minNormalisedDifference, plain.g, 1e-4);
            EXPECT_NEAR (v.bandRatio, plain.bandRatio, 1e-5 * plain.bandRatio);
            EXPECT_NEAR (v.spectralPeakRatio, plain.spectralPeakRatio, 1e-5 * plain.spectralPeakRatio);
            // The bound is absolute, unlike that of the two ratios above, since a feature such as
            // the distance to the global minimum can be zero, where a relative bound would allow
            // no rounding at all.
            for (size_t c = 0; c < lags.size(); ++c)
                for (size_t i = 0; i < 12; ++i)
                    EXPECT_NEAR (state.candidateFeatures[0][c][i], plain.features[c][i], 2e-4) << "candidate " << c << " feature " << i;
        }
    }
}

} // namespace
} // namespace harlune
