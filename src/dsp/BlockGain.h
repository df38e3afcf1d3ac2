#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace harlune
{

// A buffer marked clear holds zeros (the framework keeps that true), so adding into one copies:
// juce::AudioBuffer::addFrom already copies into a clear buffer and skips a clear source.

/** The renderers' gain rule on a buffer that honours its clear mark: a buffer marked clear is
    left alone, a gain of exactly 1 leaves the samples untouched, 0 clears them, any other value
    multiplies them. Any thread; allocates nothing. */
inline void applyBlockGain (juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples, float gain)
{
    if (buffer.hasBeenCleared() || gain == 1.0f || numSamples <= 0)
        return;
    if (gain == 0.0f)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel, startSample), numSamples);
    else
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, startSample), gain, numSamples);
}

/** Clears the first numSamples samples of every channel unless the buffer is marked clear, and
    marks it clear when that covers the whole buffer. */
inline void clearBlockStart (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (buffer.hasBeenCleared())
        return;
    if (numSamples >= buffer.getNumSamples())
        buffer.clear();
    else if (numSamples > 0)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
}

} // namespace harlune
