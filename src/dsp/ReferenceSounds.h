#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace harlune
{

class TrackAnalysis;
class EditorRenderState;

/** The harmonic amplitudes of the synth reference sound, indexed by the FFT bin (of a
    frame-length transform) of a harmonic's frequency: 512 entries, zero up to bin 9, rising in
    equal steps of 0.00377 to 0.0984 at bin 35, then falling exponentially through 0.0667 (64),
    0.0294 (96), 0.0124 (128), 0.0042 (160), 0.0013 (192) and 0.0001 (288), and on at the last
    slope. Built once; any thread. */
const std::array<float, 512>& referenceSoundTable();

/** Adds the diagnostic reference sounds of the note under the block to n samples of block (at
    the track's render rate, sampleRate): "Play Synth Sound" (20 harmonics of the note's pitch
    through the table, following the note's level and fading out over the note) and "Play Click
    Sound" (a four-frame decaying click at the start of each note). frame is the analysis frame
    of the block; the phases live in the editor's render state.

    Threads: the render step's thread, under the document lock. */
void addReferenceSounds (EditorRenderState& state, const TrackAnalysis& analysis, int frame, bool synth, bool click,
                         float referenceFrequency, double sampleRate, juce::AudioBuffer<float>& block, int n);

} // namespace harlune
