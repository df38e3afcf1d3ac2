#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace harlune
{

/** The per-track ring of rendered audio between the renderers and playback. Next to every
    stored frame it keeps the source position (sample index in the track's timeline) that the
    frame was rendered for.

    The ring executes what it is asked: it never looks at fill. Writers decide from fill how
    much to render, the reader reads at most fill frames and may drop frames by moving readPos
    (modulo capacity) and lowering fill itself; the owner resets it with reset().

    Threads: no lock of its own. Render threads write and the audio thread reads, each only
    while holding the owning track player's lock, so calls never overlap. read() and write()
    allocate nothing. */
class PreviewFifo
{
public:
    PreviewFifo (int numChannels = 2, int capacity = 32768);

    /** Stores numSamples frames of source (from startSample; at least numChannels channels)
        at writePos, wrapping at the end, with positions firstPosition, firstPosition + 1, ...
        A source marked clear stores zeros. numSamples must not exceed capacity. */
    void write (const juce::AudioBuffer<float>& source, int startSample, int numSamples, int firstPosition);

    /** Moves destination.numSamples frames from readPos into the destination, copying
        (overwrite) or adding, into at most the ring's channel count. Returns the source
        position of the block's middle frame, positions[(n / 2 + readPos) mod capacity]. */
    int read (const juce::AudioSourceChannelInfo& destination, bool overwrite);

    /** Empties the ring; samples and positions are left as they are. */
    void reset() noexcept { writePos = readPos = fill = 0; }

    const int numChannels;
    const int capacity;
    juce::AudioBuffer<float> buffer; // never marked clear
    int writePos = 0;
    int readPos = 0;
    int fill = 0;
    std::vector<int> positions;

private:
    void store (const juce::AudioBuffer<float>& source, int sourceStart, int ringStart, int count, int firstPosition);
    void transfer (const juce::AudioSourceChannelInfo& destination, int destinationOffset, int ringStart, int count,
                   int channels, bool overwrite);

    JUCE_DECLARE_NON_COPYABLE (PreviewFifo)
};

} // namespace harlune
