/*
 * Moves audio through circular storage in which samples and source positions share one frame
 * index. A write or read is split into at most two straight runs, one up to the end of the storage
 * and one from frame 0, and store or transfer copies each run before fill is adjusted. Neither
 * direction checks fill, so the caller must settle beforehand how many frames fit or are
 * available.
 */
#include "foundation/PreviewFifo.h"

namespace harlune
{

PreviewFifo::PreviewFifo (int channels, int frames)
    : numChannels (channels), capacity (frames), buffer (channels, frames), positions ((size_t) frames, 0)
{
    // Zeroed through the write pointers, which keeps the buffer's clear flag false: a reader
    // that strays past what was written then hears silence, not stale memory.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (c), capacity);
}

void PreviewFifo::store (const juce::AudioBuffer<float>& source, int sourceStart, int ringStart, int count, int firstPosition)
{
    jassert (source.getNumChannels() >= numChannels);
    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, ringStart, source, c, sourceStart, count);
    for (int k = 0; k < count; ++k)
        positions[(size_t) (ringStart + k)] = firstPosition + k;
}

void PreviewFifo::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples, int firstPosition)
{
    jassert (numSamples <= capacity);
    numSamples = juce::jlimit (0, capacity, numSamples);

    // With capacity 32768 and writePos 32700, a block of 100 frames stores 68 here and the other
    // 32 from frame 0, leaving writePos at 32.
    const int first = std::min (numSamples, capacity - writePos);
    if (first > 0)
        store (source, startSample, writePos, first, firstPosition);
    fill += std::max (first, 0);

    if (numSamples > capacity - writePos)
    {
        const int firstWritten = std::max (first, 0);
        const int rest = numSamples - firstWritten;
        store (source, startSample + firstWritten, 0, rest, firstPosition + firstWritten);
        fill += rest;
        writePos = rest;
    }
    else
    {
        // An exact fit leaves writePos equal to capacity, not 0; the next write then finds no room
        // before the end and starts at frame 0.
        writePos += first;
    }
}

void PreviewFifo::transfer (const juce::AudioSourceChannelInfo& destination, int destinationOffset, int ringStart,
                            int count, int channels, bool overwrite)
{
    auto& target = *destination.buffer;
    for (int c = 0; c < channels; ++c)
    {
        if (overwrite)
            target.copyFrom (c, destination.startSample + destinationOffset, buffer, c, ringStart, count);
        else
            target.addFrom (c, destination.startSample + destinationOffset, buffer, c, ringStart, count);
    }
}

int PreviewFifo::read (const juce::AudioSourceChannelInfo& destination, bool overwrite)
{
    jassert (destination.numSamples >= 0 && destination.numSamples <= capacity);
    const int n = juce::jlimit (0, capacity, destination.numSamples);
    const int first = std::min (n, capacity - readPos);
    // Destination channels beyond the ring's count stay untouched, even when overwriting.
    const int channels = std::min (destination.buffer->getNumChannels(), numChannels);

    // Looked up before readPos moves. The modulo covers a middle frame past the wrap: readPos
    // 32740 with n = 100 gives 32790 mod 32768 = 22.
    const int result = positions[(size_t) ((n / 2 + readPos) % capacity)];

    if (first > 0)
        transfer (destination, 0, readPos, first, channels, overwrite);
    fill -= first;

    if (n > first)
    {
        const int second = n - first;
        transfer (destination, first, 0, second, channels, overwrite);
        fill -= second;
        readPos = second;
    }
    else
    {
        readPos += first;
    }
    return result;
}

} // namespace harlune
