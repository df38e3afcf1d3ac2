// The synthesis branches that rendering relies on beyond plain pitch shifts: harmonics that
// share their nearest source band, the fade of the phase correction towards locked slots, and
// the alignment offsets that are too far out to be used.

#include "dsp/SpectralEngine.h"

#include "HarmonicSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace harlune
{
namespace
{

using test::sampleRate;
using test::twoPiD;

constexpr int N = 4096, H = 256;

double semitoneRatio (double semitones) { return std::pow (2.0, semitones / 12.0); }

/** Harmonics 1..count of a fundamental at exactly `spacing` bins (so that every band level is
    exact), harmonic j at level 0.02 j, random phases. */
std::vector<float> exactHarmonics (float spacing, int count, size_t length)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> phase (0.0, twoPiD);
    std::vector<double> phases ((size_t) count + 1);
    for (auto& p : phases)
        p = phase (random);
    std::vector<float> x (length);
    for (size_t n = 0; n < length; ++n)
    {
        double v = 0.0;
        for (int j = 1; j <= count; ++j)
            v += 0.02 * j * std::cos (twoPiD * j * spacing * (double) n / N + phases[(size_t) j]);
        x[n] = (float) v;
    }
    return x;
}

//==============================================================================
// A lowered pitch puts several output harmonics nearest to one source band. From harmonic 6 on,
// a harmonic whose nearest band a lower one has taken keeps that band's own phase at half the
// level, unless every phase is locked; harmonic 5 never does.

struct HarmonicTrack { double level, advance; };

/** Level and phase advance over the hop of output harmonics 0..last in the slot of the 14th
    frame, at a constant spacing. The formant model is left out (a spacing scale far above its
    breakpoints), so that harmonic k lies at k p source harmonics. */
std::vector<HarmonicTrack> harmonicTracks (SpectralEngine& engine, const std::vector<float>& input, float spacing, double semitones,
                                           bool lockAllPhases, int last)
{
    const float ratio = (float) semitoneRatio (semitones);
    std::vector<float> block ((size_t) (4 * N));
    engine.reset();
    for (int f = 0; f < 14; ++f)
    {
        const float* frameIn = input.data() + (size_t) f * H;
        int alignment = 0;
        const float* trajectory = engine.analyseInputFrame (frameIn, H, f == 2, false, &alignment, spacing, ratio, 1.0f);
        engine.analyseBands (frameIn, false, spacing);
        engine.synthesizeFrame (block.data(), H, false, lockAllPhases, H, spacing * ratio, ratio, 1.0f, 1.0f, 1000.0f, 0.0f, trajectory);
    }
    const int slot = (engine.getCurrentSlot() + engine.getSlotCount() - 1) % engine.getSlotCount();
    std::vector<HarmonicTrack> tracks;
    for (int k = 0; k <= last; ++k)
        tracks.push_back ({ engine.getMagnitudeTrack (k, slot)[H / 2],
                            (double) engine.getPhaseTrack (k, slot)[H] - engine.getPhaseTrack (k, slot)[0] });
    return tracks;
}

TEST (SpectralEngineBranchTest, HarmonicsSharingTheirNearestBandKeepItsPhaseAtHalfLevelUnlessLocked)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const float spacing = 20.0f;
    const auto input = exactHarmonics (spacing, 16, (size_t) (N + 14 * H));
    const double p = semitoneRatio (-7.0); // 0.6674: harmonic k at 0.6674 k source harmonics

    const auto locked = harmonicTracks (engine, input, spacing, -7.0, true, 17);
    const auto unlocked = harmonicTracks (engine, input, spacing, -7.0, false, 17);

    // Worked out by hand: the nearest band of each harmonic from 5 on, and whether a lower
    // harmonic took it first (4 takes band 3 at 2.67, then 5 at 3.34; 7 and 8 are nearest to 5
    // at 4.67 and 5.34; 10 and 11 to 7; 13 and 14 to 9; 16 and 17 to 11).
    struct Case { int harmonic, nearest; bool taken; };
    const Case cases[] = {
        { 5, 3, true },  // taken, but harmonic 5 keeps its own phase and level
        { 6, 4, false }, { 7, 5, false }, { 8, 5, true }, { 9, 6, false }, { 10, 7, false }, { 11, 7, true },
        { 12, 8, false }, { 13, 9, false }, { 14, 9, true }, { 15, 10, false }, { 16, 11, false }, { 17, 11, true },
    };
    const double perBin = twoPiD * H / N; // phase advance over a hop of a component at one bin
    for (const auto& c : cases)
    {
        const auto k = (size_t) c.harmonic;
        const bool halved = c.taken && c.harmonic != 5;
        const double s = c.harmonic * p;
        // Locked: the nearest band's level matched to the level between the neighbouring
        // bands, and the harmonic's own frequency.
        EXPECT_NEAR (locked[k].level, 0.02 * (s + 0.01 * c.nearest) / 1.01, 1e-4) << "harmonic " << c.harmonic;
        EXPECT_NEAR (locked[k].advance, perBin * s * spacing, 1e-3) << "harmonic " << c.harmonic;

        EXPECT_NEAR (unlocked[k].level / locked[k].level, halved ? 0.5 : 1.0, 1e-4) << "harmonic " << c.harmonic;
        EXPECT_NEAR (unlocked[k].advance, perBin * (halved ? c.nearest : s) * spacing, 1e-3) << "harmonic " << c.harmonic;
    }
}

//==============================================================================
// Harmonics from 5 on are phase-corrected only in slots flagged lockAllPhases; next to a
// flagged slot the correction fades over one hop, so the corrected phase does not jump to the
// uncorrected one at the border.

/** Runs the engine at pitch ratio 1 with frame f's slot flagged lockAllPhases when lock(f);
    output aligned with the input as in test::runEngine. */
std::vector<float> runWithLocks (SpectralEngine& engine, const std::vector<float>& input, float spacing,
                                 const std::function<bool (int)>& lock)
{
    std::vector<float> output (input.size(), 0.0f), block ((size_t) (4 * N));
    engine.reset();
    int frame = 0;
    for (size_t start = 0; start + (size_t) N <= input.size(); start += (size_t) H, ++frame)
    {
        int alignment = 0;
        const float* trajectory = engine.analyseInputFrame (input.data() + start, H, frame == 2, false, &alignment, spacing, 1.0f, 1.0f);
        engine.analyseBands (input.data() + start, false, spacing);
        engine.synthesizeFrame (block.data(), H, false, lock (frame), H, spacing, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, trajectory);
        for (int i = 0; i < H; ++i)
            output[start + (size_t) (H + H / 2 + i)] = block[(size_t) i];
    }
    return output;
}

double distance (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t length)
{
    double sum = 0.0;
    for (size_t i = from; i < from + length; ++i)
        sum += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    return std::sqrt (sum);
}

TEST (SpectralEngineBranchTest, TheCorrectionFadesOverOneHopTowardsLockedNeighbours)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const double f0 = 200.0;
    const auto input = test::makeVowel ({ .f0 = f0, .seconds = 0.5, .lastHarmonic = 12, .seed = 5 });
    const float spacing = (float) (f0 / sampleRate * N);

    // At pitch ratio 1 the tracks do not depend on the flags, only the correction added at the
    // output does: every slot is one of the all-locked output, the all-unlocked one, or a fade
    // between them.
    const int firstUnlocked = 30, lastUnlocked = 35;
    const auto output = runWithLocks (engine, input, spacing, [&] (int f) { return f < firstUnlocked || f > lastUnlocked; });
    const auto locked = runWithLocks (engine, input, spacing, [] (int) { return true; });
    const auto unlocked = runWithLocks (engine, input, spacing, [] (int) { return false; });

    // The slot of frame f is output by the call five frames later, at input positions
    // (f + 5) H + 1.5 H onwards.
    const auto slotStart = [] (int f) { return (size_t) ((f + 5) * H + H + H / 2); };
    // Distance of the output from a reference over [from, from + length), relative to the
    // distance between the two references over the same stretch (their root mean square
    // difference over the slot that holds it, so that a window where they happen to agree does
    // not blow the ratio up).
    const auto relative = [&] (const std::vector<float>& reference, size_t from, size_t length)
    {
        const size_t slot = (from - slotStart (0)) / (size_t) H * (size_t) H + slotStart (0);
        const size_t span = std::max ((size_t) H, (from + length - slot + (size_t) H - 1) / (size_t) H * (size_t) H);
        const double between = distance (locked, unlocked, slot, span) * std::sqrt ((double) length / (double) span);
        return distance (output, reference, from, length) / between;
    };

    // The locked slots around the run, and the unlocked ones away from the locked ones.
    EXPECT_LT (relative (locked, slotStart (firstUnlocked - 1), (size_t) H), 1e-4);
    EXPECT_LT (relative (locked, slotStart (lastUnlocked + 1), (size_t) H), 1e-4);
    EXPECT_LT (relative (unlocked, slotStart (firstUnlocked + 1), (size_t) ((lastUnlocked - firstUnlocked - 1) * H)), 1e-4);

    // After a locked slot the correction falls from full to none over the hop; before one it
    // rises from none to full.
    const size_t edge = 32;
    const size_t first = slotStart (firstUnlocked), last = slotStart (lastUnlocked);
    const double firstStart = relative (locked, first, edge), firstEnd = relative (unlocked, first + H - edge, edge);
    const double lastStart = relative (unlocked, last, edge), lastEnd = relative (locked, last + H - edge, edge);
    EXPECT_LT (firstStart, 0.1);
    EXPECT_LT (firstEnd, 0.1);
    EXPECT_LT (lastStart, 0.1);
    EXPECT_LT (lastEnd, 0.1);
    // Half way through, both are some way off.
    EXPECT_GT (relative (locked, first + H / 2 - edge / 2, edge), 0.2);
    EXPECT_GT (relative (unlocked, first + H / 2 - edge / 2, edge), 0.2);
    std::printf ("after the locked slot: %.3f from the locked output at the start, %.3f from the unlocked at the end; before "
                 "the next: %.3f from the unlocked at the start, %.3f from the locked at the end\n",
                 firstStart, firstEnd, lastStart, lastEnd);
}

//==============================================================================
// The alignment offset: the shift of the output fundamental against the input one, within one
// period the shorter way round. An offset below -(H + H/2) or above N - (H + H/2) is reported
// as 0.

TEST (SpectralEngineBranchTest, AlignmentOffsetsOutsideTheFrameAreReportedAsZero)
{
    const int outputLength = 4 * H;     // four output samples per input sample: long output periods
    const double ratio = 1.03;          // the offset drifts by 0.03 output lengths per frame
    const int lowest = -(H + H / 2), highest = N - (H + H / 2);

    // 100 Hz: a period of 1764 output samples, offsets from -882 to 882; 20 Hz: 8820, offsets
    // from -4410 to 4410, reaching past both limits.
    for (const double f0 : { 100.0, 20.0 })
    {
        SpectralEngine engine (N, H, 200, 1.5f, 60.0f);
        const int frames = 320;
        const double omega = twoPiD * f0 / sampleRate; // per input sample
        std::vector<float> input ((size_t) (frames * H + N));
        for (size_t n = 0; n < input.size(); ++n)
            input[n] = (float) (0.5 * std::cos (omega * (double) n + 1.0));
        const float spacing = (float) (f0 / sampleRate * N);

        std::vector<float> block ((size_t) (4 * N));
        std::vector<double> expected;
        int inRange = 0, outOfRange = 0;
        for (int f = 0; f < frames; ++f)
        {
            const float* frameIn = input.data() + (size_t) f * H;
            int alignment = 12345;
            const float* trajectory = engine.analyseInputFrame (frameIn, outputLength, f == 2, false, &alignment, spacing,
                                                                (float) ratio, 1.0f);
            engine.analyseBands (frameIn, false, spacing);
            engine.synthesizeFrame (block.data(), outputLength, false, false, outputLength, spacing * (float) ratio, (float) ratio,
                                    1.0f, 1.0f, 1.0f, 0.0f, trajectory);

            // The offset of this frame, from the input's own phase where the engine measures it
            // (half a hop before the previous frame's centre) and the output trajectory's start.
            const double inputPhase = omega * (double) (f * H + N / 2 - H - H / 2) + 1.0;
            const double d = std::remainder ((double) trajectory[0] - inputPhase, twoPiD);
            // The phase step per output sample as the engine measures it, its trajectory's step
            // (at 20 Hz the fundamental's band holds only bins 1 and 2, and the step comes out
            // some 7 % below the true one).
            const double increment = ((double) trajectory[1] - trajectory[0]) / ratio;
            expected.push_back (f >= 2 ? d / increment : 0.0);

            // Each call reports the offset of the slot it outputs: the frame five calls back
            // (the first two frames after a reset fill no slot).
            const int reportedFrame = f - 5;
            if (reportedFrame < 2)
                continue;
            const double e = expected[(size_t) reportedFrame];
            if (e > lowest + 20 && e < highest - 20)
            {
                EXPECT_NEAR (alignment, e, 12.0) << f0 << " Hz, frame " << reportedFrame;
                ++inRange;
            }
            else if (e < lowest - 20 || e > highest + 20)
            {
                EXPECT_EQ (alignment, 0) << f0 << " Hz, frame " << reportedFrame << ", offset " << e;
                ++outOfRange;
            }
        }
        EXPECT_GT (inRange, 50) << f0 << " Hz";
        EXPECT_GT (outOfRange, 50) << f0 << " Hz";
    }
}

} // namespace
} // namespace harlune
