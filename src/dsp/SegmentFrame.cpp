/*
 * Turns one analysis frame into rendering parameters and decides whether the hop runs the engines
 * or plays the dry source. prepareRenderSegment calls computeSegmentFrame first, then, unless a
 * voice is soloed, passes its needs flag to decideSegment. The first leaves the player alone; the
 * second advances the player's frameRunCount and lastFrame, so calling it twice for one hop would
 * distort later decisions.
 */
#include "dsp/SegmentFrame.h"

#include "dsp/EditorRenderState.h"
#include "dsp/RenderEditor.h"
#include "dsp/TrackPlayer.h"
#include "foundation/Rounding.h"
#include "model/Clip.h"
#include "model/TrackAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace harlune
{
namespace
{

float meanOf (const std::vector<float>& curve, int index)
{
    return threeFrameMean (curve.data(), (int) curve.size(), index);
}

template <typename T>
T at (const std::vector<T>& curve, int index, T fallback)
{
    if (curve.empty())
        return fallback;
    return curve[(size_t) juce::jlimit (0, (int) curve.size() - 1, index)];
}

/** The rendering gain of a frame: gain x (edited + 0.0001) / (source + 0.0001), limited to 20. */
float levelFactor (const TrackAnalysis& a, int frame)
{
    const float gain = at (a.muteGain, frame, 1.0f);
    const float edited = at (a.amplitude, frame, 0.0f), source = at (a.analysedAmplitude, frame, 0.0f);
    // The offsets keep the quotient finite over a silent source: edited 0.5 over source 0 gives
    // 5001, cut to 20.
    return std::min (20.0f, gain * (edited + 0.0001f) / (source + 0.0001f));
}

} // namespace

float threeFrameMean (const float* curve, int size, int index) noexcept
{
    if (size <= 0 || index < 0)
        return 0.0f;
    index = std::min (index, size - 1);
    float sum = 0.0f;
    int n = 0;
    // Near the start fewer frames are averaged: index 1 takes frames 1 and 0 and divides by 2.
    for (int k = index; k >= 0 && k > index - 3; --k, ++n)
        sum += curve[k];
    return sum / (float) n;
}

SegmentFrame computeSegmentFrame (RenderEditor& editor, const TrackAnalysis& a, const Clip& clip, const EngineSet& set,
                                  int i, bool realtime)
{
    SegmentFrame f;
    f.index = i;
    f.hop = a.hopSize;
    f.sampleRate = a.sampleRate;
    f.highRate = a.highRate;
    f.variant = (! realtime && a.highRate) ? 1 : 0;
    f.doubleLength = realtime && a.highRate;

    const float mainPitch = editor.getMainVoicePitch();
    const float formantShift = editor.getFormantShift();
    const float pitchEdit = meanOf (a.pitch, i) - meanOf (a.analysedPitch, i);
    const float meanFormant = meanOf (a.formantShift, i);
    f.pitchRatio = std::exp2 ((mainPitch + pitchEdit) / 12.0f);
    f.editPitchFactor = std::exp2 (pitchEdit / 12.0f);
    f.formantRatio = std::exp2 ((meanFormant - formantShift) / 12.0f);
    // The harmony job halves the semitones it is given (its voice's own formant slider works at
    // half strength): twice the note's formant edit gives each voice the main voice's formant
    // ratio from the note edits.
    f.harmonyFormantBase = 2.0f * meanFormant;

    f.spacing = at (a.rawPitch, i, 0.0f);
    f.meanSpacing = meanOf (a.rawPitch, i);

    f.outputSamples = roundHalfAwayFromZero ((double) at (a.frameLengths, i, a.hopSize) * clip.rate);
    // The hop is doubled until it holds the frame: with hop 256, 600 samples give 1024. Longer
    // frames stay capped at 1024, or 2048 for variant 1.
    int length = f.hop;
    while (length < f.outputSamples)
        length *= 2;
    const int longest = 1024 << f.variant;
    f.outputLength = std::max (f.hop, std::min (length, longest));
    f.frequencyFactor = (float) f.outputSamples / (float) f.hop;
    // Spacings are bins at the analysis rate; the formant model counts bins at 44.1 kHz
    // (88.2 kHz for high-rate frames).
    f.spacingScale = (float) (a.sampleRate / (a.highRate ? 88200.0 : 44100.0));

    f.lockBit = at (a.voiced, i, false);
    f.formantSet = a.highMeanPitch;
    // Set by an earlier hop: prepareRenderSegment appends this frame's own outputLength only after
    // rendering, so the delay line must not be empty here.
    f.count = set.parameterDelay.front().first;
    f.needs = std::abs (mainPitch) > 0.00001f || std::abs (formantShift) > 0.00001f || f.outputSamples != f.hop;

    if (i >= 6)
    {
        const int last = a.getFrameCount() - 1;
        f.levelStart = levelFactor (a, i - 6);
        f.levelEnd = levelFactor (a, std::min (i - 5, last));
    }
    return f;
}

SegmentDecision decideSegment (const TrackAnalysis& a, TrackPlayer& player, int i, bool needs, bool primeOnly)
{
    const int last = a.getFrameCount() - 1;
    const auto active = [&a] (int k) { return a.isFrameActive (k); };
    const auto anyActive = [&] (int from, int to) {
        for (int k = from; k <= to; ++k)
            if (active (k))
                return true;
        return false;
    };

    SegmentDecision d;
    d.needs = needs;
    d.activeNow = active (i);
    // Counts the inactive stretch around i, up to 20 frames each way. For an active i this loop
    // stops at once, leaving only the frames before it.
    for (int k = i; k <= std::min (i + 19, last) && ! active (k); ++k)
        ++d.inactiveRun;
    for (int k = i - 1; k >= std::max (0, i - 20) && ! active (k); --k)
        ++d.inactiveRun;

    if (d.inactiveRun < 20 || d.activeNow)
    {
        // Until seven warm hops have been counted the engines run but the dry source is heard,
        // unless needs forces processing.
        d.process = player.frameRunCount >= 7 || needs;
        d.warm = ! d.process;
    }
    else if (! needs)
    {
        // If frame 100 is the last active one, the tail covers 101 to 108 and the fade falls on
        // 108. If 100 is the next active one, warming covers 90 to 99, enough to reach seven.
        d.tail = i > 0 && anyActive (std::max (0, i - 8), i - 1);
        d.endFade = i >= 8 && active (i - 8) && ! active (i - 7);
        d.warm = anyActive (i + 1, std::min (i + 10, last));
        if (d.endFade)
        {
            // The fade shifts frameStart by the alignment, so the following hop can round to the
            // same index; it then stays dry instead of fading again.
            if (player.lastFrame == i)
                d.endFade = d.tail = false;
            player.lastFrame = i;
        }
    }

    d.used = d.process || needs;
    // Priming hops count as warm even when processed, so the first audible block can already be
    // processed.
    d.warm = d.warm || (primeOnly && d.used);
    if (d.warm)
        ++player.frameRunCount;
    d.startFade = i != 0 && d.process && d.inactiveRun >= 20 && ! active (i - 1) && ! needs;
    return d;
}

} // namespace harlune
