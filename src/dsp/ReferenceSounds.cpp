/*
 * Mixes a harmonic tone and a decaying click, both tied to the note at one analysis frame, into
 * the first two channels of a block. Each call covers one frame: a note is picked, then levels
 * ramp across the n samples from this frame's value to the next one's. Oscillator phases stay in
 * the render state between calls, so waveforms and ramps join smoothly only when frames arrive in
 * order, one call per frame.
 */
#include "dsp/ReferenceSounds.h"

#include "dsp/EditorRenderState.h"
#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/TrackAnalysis.h"

#include <cmath>

namespace harlune
{
namespace
{

constexpr float pi = juce::MathConstants<float>::pi;

// Brings the phase into -pi to pi (7.0 becomes about 0.717), so a long-running oscillator doesn't
// lose float precision.
float wrapPhase (float phase)
{
    return std::remainder (phase, 2.0f * pi);
}

std::array<float, 512> buildTable()
{
    // The falling side: exponential between its points.
    struct Point { int bin; float value; };
    static constexpr Point fall[] = { { 35, 0.0984f }, { 64, 0.0667f }, { 96, 0.0294f }, { 128, 0.0124f },
                                      { 160, 0.0042f }, { 192, 0.0013f }, { 288, 0.0001f } };
    std::array<float, 512> t {};
    // The rising line is below zero up to bin 8, where the clamp holds it at 0.
    for (int k = 0; k <= 35; ++k)
        t[(size_t) k] = std::max (0.0f, 0.0984f - 0.00377f * (float) (35 - k));
    constexpr int points = (int) std::size (fall);
    for (int k = 36; k < 512; ++k)
    {
        int p = 0;
        // Stops at the last pair of points, so bins above 288 extend the 192 to 288 slope. A bin
        // on a point ends its segment: 64 uses 35 to 64, 65 uses 64 to 96.
        while (p < points - 2 && k > fall[p + 1].bin)
            ++p;
        const auto& a = fall[p];
        const auto& b = fall[p + 1];
        const float slope = (std::log (b.value) - std::log (a.value)) / (float) (b.bin - a.bin);
        t[(size_t) k] = std::exp (std::log (a.value) + slope * (float) (k - a.bin));
    }
    return t;
}

float levelAt (const TrackAnalysis& a, int frame)
{
    if (a.amplitude.empty())
        return 0.0f;
    return a.amplitude[(size_t) juce::jlimit (0, (int) a.amplitude.size() - 1, frame)];
}

void addSynth (EditorRenderState& state, const TrackAnalysis& a, const NoteRange& note, int i, float referenceFrequency,
               double sampleRate, juce::AudioBuffer<float>& block, int n)
{
    const auto& table = referenceSoundTable();
    const float f = std::exp2 ((note.pitch - 69.0f) / 12.0f) * referenceFrequency;
    const float x = (float) (f / sampleRate);
    const float length = (float) (note.end - note.start);
    // The caller guarantees start <= i < end, so length is at least 1. For a note over frames 10
    // to 14, frame 13 starts at 3 * sqrt(0.25) = 1.5 times the level and ramps to 0.
    const float a0 = 3.0f * std::sqrt (std::max (0.0f, 1.0f - (float) (i - note.start) / length)) * levelAt (a, i);
    const bool lastFrame = i + 1 >= a.getFrameCount();
    const float a1 = 3.0f * std::sqrt (std::max (0.0f, 1.0f - (float) (i + 1 - note.start) / length))
                     * levelAt (a, lastFrame ? i : i + 1);

    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1); // a buffer marked clear holds zeros
    for (int h = 1; h <= 20; ++h)
    {
        // x is in cycles per sample. With an fftSize of 2048, 440 Hz at 44100 gives 20.4 for the
        // first harmonic, hence bin 20 and weight 0.04185. Harmonics past bin 511 are silent, but
        // their phases still advance.
        const int bin = roundHalfAwayFromZero ((float) h * (float) a.fftSize * x);
        const float weight = bin >= 0 && bin <= 511 ? table[(size_t) bin] : 0.0f;
        const float d = 2.0f * pi * x * (float) h;
        float phase = state.synthPhases[(size_t) (h - 1)];
        for (int j = 0; j < n; ++j)
        {
            const float amplitude = a0 + (a1 - a0) * (float) j / (float) n;
            const float v = std::cos (phase) * weight * amplitude;
            left[j] += v;
            right[j] += v;
            phase += d;
        }
        state.synthPhases[(size_t) (h - 1)] = wrapPhase (phase);
    }

    if (i == note.start)
    {
        const auto window = makeHannWindow (n, false);
        for (int j = 0; j < n / 2; ++j)
        {
            left[j] *= window[(size_t) j];
            right[j] *= window[(size_t) j];
        }
    }
}

void addClick (EditorRenderState& state, const NoteRange& note, int i, juce::AudioBuffer<float>& block, int n)
{
    if (i == note.start)
        state.clickPhase = 0.0f;
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    // Falls by a quarter per frame: the third frame runs from 0.5 to 0.25, and the fourth ends at
    // 0.
    float amplitude = 1.0f - 0.25f * (float) (i - note.start);
    const float step = 0.25f / (float) n;
    float phase = state.clickPhase;
    for (int j = 0; j < n; ++j)
    {
        const float v = std::cos (phase) * amplitude;
        left[j] += v;
        right[j] += v;
        amplitude -= step;
        phase += 0.2513274f;
    }
    state.clickPhase = wrapPhase (phase);
}

} // namespace

const std::array<float, 512>& referenceSoundTable()
{
    static const auto table = buildTable();
    return table;
}

void addReferenceSounds (EditorRenderState& state, const TrackAnalysis& analysis, int i, bool synth, bool click,
                         float referenceFrequency, double sampleRate, juce::AudioBuffer<float>& block, int n)
{
    if (n <= 0)
        return;
    if (synth)
    {
        // The first matching note wins, since all notes share one set of phases.
        for (const auto& note : analysis.notes)
        {
            if (note.start <= i && i < note.end)
            {
                addSynth (state, analysis, note, i, referenceFrequency, sampleRate, block, n);
                break;
            }
        }
    }
    if (click)
    {
        for (const auto& note : analysis.notes)
        {
            // The span ignores note.end, so even a one-frame note can click for four frames.
            if (note.start <= i && i <= note.start + 3)
            {
                addClick (state, note, i, block, n);
                break;
            }
        }
    }
}

} // namespace harlune
