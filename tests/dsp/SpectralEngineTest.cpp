/*
 * Drives spectral engines frame by frame and checks their band layout, timing, phase handling and
 * sharing of work against hand-set values, known sinusoids or a second engine that reaches the
 * same result another way. A frame passes through analyseInputFrame, analyseBands and
 * synthesizeFrame in that order, and the trajectory returned by the first is handed to the last.
 * An engine keeps state from frame to frame, so tests that follow the output move the input on by
 * one hop per frame. The kernel level is a setting outside the engines, so the tests that change
 * it set the best level again at their end.
 */
#include "dsp/SpectralEngine.h"
#include "dsp/SpectralMath.h"

#include "HarmonicSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace harlune
{

// Equal sound cannot show whether an engine used shared tracks or built the same ones itself, so
// the sharing test compares this pointer as well. The struct stands in harlune and not in the
// unnamed namespace below, where a friend declaration in the engine's header could not name it.
struct SpectralEngineProbe
{
    /** The engine whose band tracks the last synthesizeFrame read. */
    static const SpectralEngine* bandTracksOfLastFrame (const SpectralEngine& engine) { return engine.bandTracks; }
};

namespace
{

using test::sampleRate;
using test::twoPiD;

// The hop is a sixteenth of the frame. Spacings are given in bins of the N-point frame, f0 /
// sampleRate * N: 147 Hz at 44.1 kHz is 147 / 44100 * 4096, about 13.65 bins.
constexpr int N = 4096, H = 256;

// Gives 0 for an empty vector. Tests use it to express a difference relative to loudness and to
// rule out a match between two silent outputs.
double peakOf (const std::vector<float>& x)
{
    double peak = 0.0;
    for (const float v : x)
        peak = std::max (peak, (double) std::abs (v));
    return peak;
}

// Compares up to the shorter length and gives 0 when either vector is empty. Samples are paired by
// index with no search for a delay, so an output that is merely shifted in time counts as
// different.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    return worst;
}

/** Runs one full frame (the three calls) at input position start, output length = hop. */
const float* runFrame (SpectralEngine& engine, const std::vector<float>& input, size_t start, float spacing, bool restart,
                       std::vector<float>& block, int* alignment = nullptr, bool lock = false)
{
    // Gives the analysis a place to write when the caller has no use for the alignment.
    int unused = 0;
    // Callers read the trajectory from 0 to H inclusive, one value more than the hop, so that the
    // end of one frame can be compared with the start of the next.
    const float* trajectory = engine.analyseInputFrame (input.data() + start, H, restart, false,
                                                        alignment != nullptr ? alignment : &unused, spacing, 1.0f, 1.0f);
    engine.analyseBands (input.data() + start, false, spacing);
    // Pitch and formant ratios are 1, so tests built on this helper see the engine without any
    // shift.
    engine.synthesizeFrame (block.data(), H, false, lock, H, spacing, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, trajectory);
    return trajectory;
}

TEST (SpectralEngineTest, BandSizesFollowTheSpacingRange)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    // At a spacing of 10 bins, 2048 / 10 would allow 204 bands; the count stays at the 200 given
    // to the constructor.
    EXPECT_EQ (engine.getBandCount(), 200);

    // Sizes are powers of two that never fall as the band number rises, and from band 17 on they
    // are the whole frame. Other tests turn a size into a number of band samples with 2 * H * size
    // / N, which gives 16 for size 128 and 512 for size 4096.
    const int expected[] = { 128, 256, 512, 512, 1024, 1024, 1024, 1024, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048 };
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ (engine.getBandFftSize (k), expected[k]) << "band " << k;
    for (int k = 17; k < 200; ++k)
        EXPECT_EQ (engine.getBandFftSize (k), 4096) << "band " << k;

    // Rebuilt from scratch: a narrower range gives fewer, smaller bands; tiny spacings clamp to 64.
    engine.setHarmonicFftSizes (20.0f, 10.0f);
    // 2048 / 20 is 102.4, rounded down. Bands 0 to 2 had sizes 128, 256 and 512 before this call,
    // so nothing of the old layout may remain.
    EXPECT_EQ (engine.getBandCount(), 102);
    EXPECT_EQ (engine.getBandFftSize (0), 64);
    EXPECT_EQ (engine.getBandFftSize (1), 64);
    EXPECT_EQ (engine.getBandFftSize (2), 64);
    EXPECT_EQ (engine.getBandFftSize (3), 128);

    SpectralEngine high (8192, 512, 400, 10.0f, 60.0f);
    EXPECT_EQ (high.getBandCount(), 400);
    // Doubling the frame does not double every size: band 0 stays at 128, as in the 4096-point
    // engine, while the top band again takes the whole frame.
    EXPECT_EQ (high.getBandFftSize (0), 128);
    EXPECT_EQ (high.getBandFftSize (399), 8192);
    EXPECT_EQ (high.getSlotCount(), 9);
}

TEST (SpectralEngineTest, QuadraticTableHasBothBreakpointSets)
{
    // With x = 20 the 400 in the expected values is x squared. The middle entries come to about
    // 18.98, 89.29 and 220.67 for the first set and 19.00, 77.53 and 189.39 for the second, so
    // both sets rise from 0 to a constant end value.
    const float x = 20.0f;
    const auto a = SpectralEngine::buildQuadraticTable (true, x);
    const auto b = SpectralEngine::buildQuadraticTable (false, x);
    ASSERT_EQ (a.size(), 5u);
    ASSERT_EQ (b.size(), 5u);
    const float expectedA[] = { 0.0f, 0.000443f * 400 + 0.94f * 20, 0.00138f * 400 + 1.305368f * 20 + 62.627735f,
                                0.000781f * 400 + 0.480854f * 20 + 210.74284f, 320.88446f };
    const float expectedB[] = { 0.0f, 0.950027f * 20, 0.004062f * 400 + 1.276786f * 20 + 50.369762f,
                                0.00665f * 400 + 0.18915f * 20 + 182.94362f, 263.23663f };
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_FLOAT_EQ (a[(size_t) j], expectedA[j]) << j;
        EXPECT_FLOAT_EQ (b[(size_t) j], expectedB[j]) << j;
    }
}

TEST (SpectralEngineTest, WarmUpFramesReportNoAlignmentAndLeaveTheTrajectory)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const auto input = test::makeVowel ({ .f0 = 147.0, .seconds = 0.5 });
    const float spacing = (float) (147.0 / sampleRate * N);
    std::vector<float> block ((size_t) (4 * N));

    // Give the trajectory known contents, then reset.
    for (int f = 0; f < 12; ++f)
        runFrame (engine, input, (size_t) (f * H), spacing, f == 2, block);
    engine.reset();

    // 99 cannot be mistaken for the expected 0, so the check fails if the call leaves the value
    // unwritten.
    int alignment = 99;
    const float* trajectory = engine.analyseInputFrame (input.data(), H, true, false, &alignment, spacing, 1.0f, 1.0f);
    // Copied out, so the comparison with the next call's trajectory holds even if both calls
    // return the same storage.
    const std::vector<float> before (trajectory, trajectory + H + 1);
    EXPECT_EQ (alignment, 0);
    engine.analyseBands (input.data(), false, spacing);
    engine.synthesizeFrame (block.data(), H, false, false, H, spacing, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, trajectory);

    alignment = 99;
    trajectory = engine.analyseInputFrame (input.data() + H, H, false, false, &alignment, spacing, 1.0f, 1.0f);
    EXPECT_EQ (alignment, 0);
    EXPECT_EQ (std::vector<float> (trajectory, trajectory + H + 1), before);
}

TEST (SpectralEngineTest, OutputStartsOnTheEighthCallAndTrajectoriesContinue)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const auto input = test::makeVowel ({ .f0 = 147.0, .seconds = 0.6 });
    const float spacing = (float) (147.0 / sampleRate * N);
    std::vector<float> block ((size_t) (4 * N));

    // Each trajectory must begin where the previous one ended, up to whole turns, which is why the
    // wrapped end is kept. The comparison starts with the fourth call, since the third restarts
    // and need not continue from the second.
    float lastWrapped = 0.0f;
    for (int call = 1; call <= 12; ++call)
    {
        const float* trajectory = runFrame (engine, input, (size_t) ((call - 1) * H), spacing, call == 3, block);
        if (call > 3)
        {
            EXPECT_NEAR (trajectory[0], lastWrapped, 1e-6f) << "call " << call;
        }
        lastWrapped = spectral::wrap (trajectory[H]);

        // The comparator orders by magnitude but the element keeps its sign, hence the abs further
        // down. A peak equal to 0 means that the whole hop is silent.
        const float peak = *std::max_element (block.begin(), block.begin() + H,
                                              [] (float a, float b) { return std::abs (a) < std::abs (b); });
        // The slot of the restarting third call is heard five calls later, so calls 1 to 7 must
        // give exact zeros and the eighth must give sound.
        if (call < 8)
            EXPECT_EQ (peak, 0.0f) << "call " << call;
        else
            EXPECT_GT (std::abs (peak), 0.05f) << "call " << call;
    }
}

TEST (SpectralEngineTest, RestartAlignsTheOutputFundamentalWithTheInput)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const auto input = test::makeVowel ({ .f0 = 210.0, .seconds = 0.6 });
    const float spacing = (float) (210.0 / sampleRate * N);
    std::vector<float> block ((size_t) (4 * N));

    for (int call = 1; call <= 14; ++call)
    {
        int alignment = -1;
        runFrame (engine, input, (size_t) ((call - 1) * H), spacing, call == 3, block, &alignment);
        // With unit ratios a correct restart leaves nothing to shift, so the alignment is exactly
        // 0. Earlier calls are not checked, because no slot from the restart onwards has come up
        // yet.
        if (call >= 8) // the slot analysed by the restarting third call and the ones after it
        {
            EXPECT_EQ (alignment, 0) << "call " << call;
        }
    }
}

/** A band of size s is evaluated directly at its centre samples; with every instruction set's
    kernels it must agree with the plain inverse transform for every band, low and high, narrow
    and wide (up to a single band over the whole spectrum, evaluated in several chunks of bins). */
TEST (SpectralEngineTest, DirectBandEvaluationMatchesTheInverseTransform)
{
    const auto levels = spectral::availableKernelLevels();
    for (const auto level : levels)
    {
        // Set before the engines are built, so that their construction and their analysis both run
        // at this level.
        spectral::setKernelLevel (level);
        // f0 in Hz; the last runs the analysis at a spacing that leaves a single band.
        for (const double f0 : { 98.0, 147.0, 294.0, 520.0, 20000.0 })
        {
            SpectralEngine direct (N, H, 200, 10.0f, 60.0f);
            SpectralEngine plain (N, H, 200, 10.0f, 60.0f);
            plain.setUseDirectBandEvaluation (false);

            // Noise puts signal into bands that the vowel leaves almost empty; there the relative
            // error would otherwise measure little but rounding. The fixed seed repeats the same
            // noise at every kernel level.
            std::mt19937 random (3);
            std::normal_distribution<float> noise (0.0f, 0.05f);
            auto input = test::makeVowel ({ .f0 = std::min (f0, 520.0), .seconds = 0.2 });
            for (auto& v : input)
                v += noise (random);

            const float spacing = (float) (f0 / sampleRate * N);
            direct.analyseBands (input.data(), false, spacing);
            plain.analyseBands (input.data(), false, spacing);

            // Counts the bands that fit below half the sample rate, between 1 and 200. 520 Hz is
            // about 48.3 bins and gives 42 bands; 20000 Hz is about 1858 bins and gives 1.
            const int bands = std::max (1, std::min (200, (int) std::floor (2048.0 / (double) spacing)));
            for (int k = 0; k < bands; ++k)
            {
                const int count = 2 * H * direct.getBandFftSize (k) / N;
                double peak = 1e-9, worst = 0.0;
                for (int i = 0; i < count; ++i)
                {
                    // The error is measured against the peak of the same band, so weak high bands
                    // are held to the same accuracy as strong low ones. The starting value of 1e-9
                    // keeps the division defined for a band of zeros.
                    peak = std::max (peak, (double) std::hypot (plain.getLastBandReal (k)[i], plain.getLastBandImag (k)[i]));
                    worst = std::max (worst, (double) std::hypot (direct.getLastBandReal (k)[i] - plain.getLastBandReal (k)[i],
                                                                  direct.getLastBandImag (k)[i] - plain.getLastBandImag (k)[i]));
                }
                EXPECT_GT (peak, 1e-3) << "f0 " << f0 << " band " << k;
                EXPECT_LT (worst / peak, 2e-5) << "kernel level " << (int) level << " f0 " << f0 << " band " << k;
            }
        }
    }
    // The checks above are EXPECTs, which do not leave the test on failure, so this line is
    // reached and later tests run at the default level.
    spectral::setKernelLevel (levels.back());
}

/** Synthesis evaluates each frame's band signals only at the samples that the overlap-add
    uses; the output must match an engine that takes them from the plain inverse transforms. */
TEST (SpectralEngineTest, SynthesisFromDirectBandsMatchesThePlainTransforms)
{
    SpectralEngine direct (N, H, 200, 10.0f, 60.0f);
    SpectralEngine plain (N, H, 200, 10.0f, 60.0f);
    plain.setUseDirectBandEvaluation (false);
    // The vibrato changes the spacing from frame to frame and the shift takes 131 Hz down to about
    // 110 Hz, so the comparison covers more than the steady unit-ratio case.
    const auto input = test::makeVowel ({ .f0 = 131.0, .seconds = 0.35, .vibratoDepthCents = 30.0 });
    const test::ShiftOptions shift { .f0 = 131.0, .semitones = -3.0, .vibratoDepthCents = 30.0 };
    const auto a = test::runEngine (direct, input, shift);
    const auto b = test::runEngine (plain, input, shift);
    EXPECT_GT (peakOf (b), 0.1);
    EXPECT_LT (largestDifference (a, b) / peakOf (b), 1e-4);
}

/** Every instruction set's kernels give the same sound, within float rounding. */
TEST (SpectralEngineTest, EveryKernelLevelGivesTheSameOutput)
{
    const auto input = test::makeVowel ({ .f0 = 175.0, .seconds = 0.3 });
    const test::ShiftOptions shift { .f0 = 175.0, .semitones = 2.0 };
    const auto levels = spectral::availableKernelLevels();
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    // Taken before the loop, while the default level is still in force. The same engine makes
    // every later run, so the match also needs one run to leave no trace in the next.
    const auto reference = test::runEngine (engine, input, shift); // the default, best level
    for (const auto level : levels)
    {
        spectral::setKernelLevel (level);
        const auto output = test::runEngine (engine, input, shift);
        EXPECT_GT (peakOf (reference), 0.1);
        EXPECT_LT (largestDifference (output, reference) / peakOf (reference), 1e-4) << "kernel level " << (int) level;
    }
    spectral::setKernelLevel (levels.back());
}

/** The analysis calls of one frame share its spectrum, but only for the same samples: a frame
    changed in place between the calls is analysed afresh. */
TEST (SpectralEngineTest, BandsFollowTheInputEvenWhenChangedInPlace)
{
    const float spacing = (float) (200.0 / sampleRate * N);
    auto input = test::makeVowel ({ .f0 = 200.0, .seconds = 0.2 });
    auto changed = test::makeVowel ({ .f0 = 200.0, .seconds = 0.2, .seed = 9 });

    SpectralEngine engine (N, H, 200, 10.0f, 60.0f), fresh (N, H, 200, 10.0f, 60.0f);
    int alignment = 0;
    engine.analyseInputFrame (input.data(), H, false, false, &alignment, spacing, 1.0f, 1.0f);
    // The copy changes the samples but keeps the address and the spacing, so a spectrum reused on
    // the strength of the pointer alone would belong to the old vowel. The fresh engine has never
    // seen that vowel.
    std::copy (changed.begin(), changed.end(), input.begin());
    engine.analyseBands (input.data(), false, spacing);
    fresh.analyseBands (changed.data(), false, spacing);

    for (const int k : { 1, 3, 20 })
        for (int i = 0; i < 2 * H; ++i)
        {
            ASSERT_EQ (engine.getLastBandReal (k)[i], fresh.getLastBandReal (k)[i]) << "band " << k << " sample " << i;
            ASSERT_EQ (engine.getLastBandImag (k)[i], fresh.getLastBandImag (k)[i]) << "band " << k << " sample " << i;
        }
}

/** A stationary sinusoid of amplitude A gives a band signal of magnitude A, also over a frame
    of twice the length. */
TEST (SpectralEngineTest, BandSignalsKeepTheAmplitude)
{
    for (const bool doubleLength : { false, true })
    {
        SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
        const double rate = doubleLength ? 2.0 * sampleRate : sampleRate;
        // The unit stays the same for the double frame: 8192 points at 88.2 kHz have the bin width
        // of 4096 points at 44.1 kHz, about 10.77 Hz. Harmonic 3 therefore lies at 60 bins, about
        // 646 Hz, in both runs.
        const float spacing = 20.0f;                   // bins of the 4096-point frame at 44.1 kHz
        const double hz = 3.0 * spacing * sampleRate / N; // harmonic 3
        std::vector<float> input ((size_t) (2 * N));
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = (float) (0.7 * std::cos (twoPiD * hz * (double) i / rate + 0.3));
        engine.analyseBands (input.data(), doubleLength, spacing);

        // The centre sample of a band signal carries the band window's full weight (1).
        const int count = 2 * H * engine.getBandFftSize (3) / N;
        // Band 3 has size 512, which makes count 64 and the centre sample 32.
        const float centre = std::hypot (engine.getLastBandReal (3)[count / 2], engine.getLastBandImag (3)[count / 2]);
        EXPECT_NEAR (centre, 0.7f, 0.01f) << "double length " << doubleLength;
    }
}

TEST (SpectralEngineTest, UnitRatiosGiveEveryHarmonicItsBandsOwnTrack)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const double f0 = 180.0;
    const float spacing = (float) (f0 / sampleRate * N);

    // Harmonics with known, slightly inharmonic frequencies: each band's own phase advance
    // differs from k times the fundamental's.
    std::vector<double> hz (12), amp (12);
    std::vector<float> input ((size_t) (N + 20 * H));
    for (int k = 1; k < 12; ++k)
    {
        // The last factor is 0 for the fundamental and 1 above it, so 180 Hz stays exact while
        // harmonic 2 becomes 358.5 Hz and harmonic 3 becomes 542.5 Hz.
        hz[(size_t) k] = k * f0 + (k % 3 == 0 ? 2.5 : -1.5) * (k > 1);
        amp[(size_t) k] = 0.3 / k;
    }
    for (size_t i = 0; i < input.size(); ++i)
    {
        double v = 0.0;
        for (int k = 1; k < 12; ++k)
            v += amp[(size_t) k] * std::cos (twoPiD * hz[(size_t) k] * (double) i / sampleRate + k);
        input[i] = (float) v;
    }

    std::vector<float> block ((size_t) (4 * N));
    for (int f = 0; f < 12; ++f)
        runFrame (engine, input, (size_t) (f * H), spacing, f == 2, block);

    // The slot before the current one in the ring. Adding the slot count first keeps the index
    // from going negative: current slot 0 gives the last slot.
    const int slot = (engine.getCurrentSlot() + engine.getSlotCount() - 1) % engine.getSlotCount();
    EXPECT_EQ (engine.getPhaseTrack (0, slot)[H], engine.getPhaseTrack (0, slot)[0]);
    for (int k = 1; k < 11; ++k)
    {
        // Harmonic 3 must advance by 2 pi * 542.5 * 256 / 44100, about 19.79 rad per hop. Three
        // times the fundamental's advance would be about 19.70, which is off by 0.09 and far
        // outside the tolerance of 0.002.
        const double advance = engine.getPhaseTrack (k, slot)[H] - engine.getPhaseTrack (k, slot)[0];
        EXPECT_NEAR (advance, twoPiD * hz[(size_t) k] * H / sampleRate, 2e-3) << "harmonic " << k;
        EXPECT_NEAR (engine.getMagnitudeTrack (k, slot)[H / 2], amp[(size_t) k], 0.01 * amp[(size_t) k]) << "harmonic " << k;
    }
}

/** Harmonics 0 to 4 are always pulled to the input's phase relations; higher ones only in
    slots flagged lockAllPhases. */
TEST (SpectralEngineTest, LowHarmonicsAreAlwaysPhaseCorrected)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const size_t from = 20 * H, to = 40 * H;

    struct Case { int first, last; bool lock; bool matches; };
    // The second case is the control: the same twelve harmonics without the lock must clearly miss
    // the input, or the match in the third case would say nothing about the flag.
    for (const auto& c : { Case { 1, 4, false, true }, Case { 1, 12, false, false }, Case { 1, 12, true, true } })
    {
        const auto input = test::makeVowel ({ .f0 = 200.0, .seconds = 0.5, .firstHarmonic = c.first, .lastHarmonic = c.last, .seed = 5 });
        const auto output = test::runEngine (engine, input, { .f0 = 200.0, .lockAllPhases = c.lock });
        const double db = test::errorDb (input, output, from, to);
        if (c.matches)
            EXPECT_LT (db, -40.0) << "harmonics " << c.first << ".." << c.last << " lock " << c.lock;
        else
            EXPECT_GT (db, -10.0) << "harmonics " << c.first << ".." << c.last << " lock " << c.lock;
    }
}

TEST (SpectralEngineTest, ZeroSpacingGivesSilence)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const auto input = test::makeVowel ({ .f0 = 147.0, .seconds = 0.4 });
    // Filled with ones, so that silence has to be written and cannot just be left over. The check
    // covers all 4 * N samples, which means that the first call must clear the block well beyond
    // the H samples it was asked for.
    std::vector<float> block ((size_t) (4 * N), 1.0f);
    for (int f = 0; f < 14; ++f)
    {
        int alignment = 0;
        const float* trajectory = engine.analyseInputFrame (input.data() + f * H, H, f == 2, false, &alignment, 0.0f, 1.0f, 1.0f);
        engine.analyseBands (input.data() + f * H, false, 0.0f);
        engine.synthesizeFrame (block.data(), H, false, false, H, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, trajectory);
        EXPECT_TRUE (std::all_of (block.begin(), block.end(), [] (float v) { return v == 0.0f; })) << "frame " << f;
    }
}

/** Engines that analyse the same frames (the harmony voices of a hop) take one engine's spectrum
    and prepared band tracks and sound exactly as when each computes its own; an engine that
    missed frames (a voice that was muted for a while) builds its own tracks until its three
    frames are the source's again. */
TEST (SpectralEngineTest, EnginesOfTheSameFramesShareTheirBandTracks)
{
    const auto input = test::makeVowel ({ .f0 = 165.0, .seconds = 0.5, .vibratoDepthCents = 40.0 });
    SpectralEngine source (N, H, 200, 10.0f, 60.0f), taker (N, H, 200, 10.0f, 60.0f), alone (N, H, 200, 10.0f, 60.0f);
    SpectralEngine skipping (N, H, 200, 10.0f, 60.0f), skippingAlone (N, H, 200, 10.0f, 60.0f);
    std::vector<float> block ((size_t) (4 * N)), reference ((size_t) (4 * N));
    constexpr int skippedFrom = 10, skippedTo = 13;   // frames skipping does not analyse
    const float ratio = std::exp2 (4.0f / 12.0f), formantRatio = std::exp2 (2.0f / 12.0f);
    double loudest = 0.0;

    for (int f = 0; f < 28; ++f)
    {
        const float* frame = input.data() + f * H;
        // The spacing swings by up to 0.4 semitone either way, so band tracks kept from an earlier
        // frame would belong to a different spacing.
        const float spacing = (float) (165.0 * std::exp2 (0.4 / 12.0 * std::sin (0.7 * f)) / sampleRate * N);
        const bool skips = f >= skippedFrom && f < skippedTo;
        std::vector<const float*> trajectories;
        // The source stands first, because its takers look to its analysis of the same frame. The
        // order also fixes the indices used below, 0 for source up to 4 for skippingAlone, which
        // is why a skipped engine still pushes a null entry.
        for (auto* engine : { &source, &taker, &alone, &skipping, &skippingAlone })
        {
            int alignment = 0;
            if (skips && (engine == &skipping || engine == &skippingAlone))
            {
                trajectories.push_back (nullptr);
                continue;
            }
            if (engine == &taker || engine == &skipping)
                engine->takeAnalysisOf (&source);
            trajectories.push_back (engine->analyseInputFrame (frame, H, f == 2, false, &alignment, spacing, ratio, 1.0f));
            engine->analyseBands (frame, false, spacing);
        }
        // Called once per frame, after the source's analysis and before any synthesis, so that the
        // tracks are ready when the takers come for them.
        source.prepareBandTracks();

        const auto synthesize = [&] (SpectralEngine& engine, const float* trajectory, std::vector<float>& out)
        {
            engine.synthesizeFrame (out.data(), H, false, false, H, spacing * ratio, ratio, formantRatio, 1.0f, 1.0f, 0.5f, trajectory);
        };
        synthesize (taker, trajectories[1], block);
        synthesize (alone, trajectories[2], reference);
        EXPECT_EQ (SpectralEngineProbe::bandTracksOfLastFrame (taker), &source) << "frame " << f;
        for (int i = 0; i < H; ++i)
            ASSERT_EQ (block[(size_t) i], reference[(size_t) i]) << "frame " << f << " sample " << i;
        loudest = std::max (loudest, peakOf (std::vector<float> (block.begin(), block.begin() + H)));

        if (! skips)
        {
            synthesize (skipping, trajectories[3], block);
            synthesize (skippingAlone, trajectories[4], reference);
            // The skipped frames are 10, 11 and 12. At frame 13 the engine's last three frames are
            // 8, 9 and 13, at 14 they are 9, 13 and 14, and only at 15 are they 13, 14 and 15 like
            // the source's.
            const bool sameFrames = f < skippedFrom || f >= skippedTo + 2;
            EXPECT_EQ (SpectralEngineProbe::bandTracksOfLastFrame (skipping), sameFrames ? &source : &skipping) << "frame " << f;
            for (int i = 0; i < H; ++i)
                ASSERT_EQ (block[(size_t) i], reference[(size_t) i]) << "frame " << f << " sample " << i;
        }

        // The source sounds last, so that the takers read its tracks before its own synthesis can
        // change its state.
        synthesize (source, trajectories[0], block);
        EXPECT_EQ (SpectralEngineProbe::bandTracksOfLastFrame (source), &source);
    }
    EXPECT_GT (loudest, 0.05);
}

} // namespace
} // namespace harlune
