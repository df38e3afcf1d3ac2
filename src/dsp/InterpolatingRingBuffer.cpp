/*
 * Resamples a stream through a ring and a low-pass whose last inputs are carried from call to
 * call. The two directions swap the roles of the buffers: when decimating, inputBuffer is a
 * straight line with the history in front and convertedBuffer is the ring; otherwise inputBuffer
 * is the ring and convertedBuffer the line. A change of rate therefore has to go through setRate,
 * whose reset discards the old contents.
 */
#include "dsp/InterpolatingRingBuffer.h"

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"

#include <algorithm>

namespace harlune
{

InterpolatingRingBuffer::InterpolatingRingBuffer()
    : inputBuffer (2, 32768), convertedBuffer (2, 32768), historyBuffer (2, 32), kernel (makeLowPassKernel (32, 1.0f))
{
    inputBuffer.clear();
    convertedBuffer.clear();
    historyBuffer.clear();
    reset();
}

void InterpolatingRingBuffer::reset()
{
    // Clearing the first kernelLength samples of both buffers empties the history in either
    // direction. Old ring samples may stay, since available = 0 keeps them from being read.
    for (int c = 0; c < channelCount; ++c)
    {
        juce::FloatVectorOperations::clear (inputBuffer.getWritePointer (c), kernelLength);
        juce::FloatVectorOperations::clear (convertedBuffer.getWritePointer (c), kernelLength);
    }
    writePosition = readPosition = available = 0;
    fraction = 0.0f;
    // Measured in output samples: rate 2 drops 16 / 2 = 8, rate 0.5 drops 16.
    skipSamples = rate > 1.0f ? roundHalfAwayFromZero ((float) kernelLength * 0.5f / rate) : kernelLength / 2;
}

void InterpolatingRingBuffer::setRate (float newRate)
{
    rate = newRate;
    // Rates 2 and 0.5 both give a cut-off of 0.5. The rate must be stored before reset(), which
    // derives the start-up drop from it.
    kernel = makeLowPassKernel (kernelLength, std::min (rate, 1.0f / rate));
    reset();
}

// Reads kernelLength samples from line onwards, so the caller must keep that many valid behind the
// pointer.
float InterpolatingRingBuffer::filterAt (const float* line) const noexcept
{
    float sum = 0.0f;
    for (int t = 0; t < kernelLength; ++t)
        sum += line[t] * kernel[(size_t) t];
    return sum;
}

// readPosition and fraction survive the call, so consecutive blocks join without a jump. Nothing
// is checked here: the caller derives count from available.
void InterpolatingRingBuffer::readInterpolated (int count, const float* source0, const float* source1, float* destination0,
                                                float* destination1)
{
    int next = (readPosition + 1) % capacity;
    for (int i = 0; i < count; ++i)
    {
        destination0[i] = source0[readPosition] + (source0[next] - source0[readPosition]) * fraction;
        if (stereo)
            destination1[i] = source1[readPosition] + (source1[next] - source1[readPosition]) * fraction;

        fraction += rate;
        // At rate 2.5 the fraction runs 0, 0.5, 0 while the position advances by 2, then 3
        // samples; below rate 1 several outputs can share one position.
        while (fraction >= 1.0f)
        {
            readPosition = next;
            next = (next + 1) % capacity;
            --available;
            fraction -= 1.0f;
        }
    }
}

int InterpolatingRingBuffer::pullDecimating (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                             int startSample, int numSamples)
{
    // 1. New samples behind the filter history.
    for (int c = 0; c < processedChannels(); ++c)
    {
        auto* line = inputBuffer.getWritePointer (c);
        if (source.hasBeenCleared())
            juce::FloatVectorOperations::clear (line + kernelLength, numSamples);
        else
            juce::FloatVectorOperations::copy (line + kernelLength, source.getReadPointer (c, startSample), numSamples);
    }

    // 2. Filter into the ring.
    for (int j = 0; j < numSamples; ++j)
    {
        // Low-passing before samples are skipped keeps frequencies above the new Nyquist limit
        // from folding back.
        for (int c = 0; c < processedChannels(); ++c)
            convertedBuffer.getWritePointer (c)[writePosition] = filterAt (inputBuffer.getReadPointer (c) + j);
        writePosition = (writePosition + 1) % capacity;
        ++available;
    }

    // 3. Interpolate what the ring allows.
    int m = roundHalfAwayFromZero ((float) (available - 2) / rate);
    // With 10 samples available at rate 2, (10 - 2) / 2 gives 4 outputs. An empty ring gives a
    // negative count, which is turned into 0 below.
    m = std::min (m, destination.getNumSamples());
    if (m >= 0)
        readInterpolated (m, convertedBuffer.getReadPointer (0), convertedBuffer.getReadPointer (1),
                          destination.getWritePointer (0), stereo ? destination.getWritePointer (1) : nullptr);
    else
        m = 0;

    // 4. The last kernelLength inputs are the next call's history.
    for (int c = 0; c < processedChannels(); ++c)
    {
        // The detour through historyBuffer is needed because the ranges overlap when fewer than 32
        // samples came in: after 10, samples 10 to 41 move to 0 to 31.
        historyBuffer.copyFrom (c, 0, inputBuffer, c, numSamples, kernelLength);
        inputBuffer.copyFrom (c, 0, historyBuffer, c, 0, kernelLength);
    }
    return m;
}

int InterpolatingRingBuffer::pullInterpolating (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                                int startSample, int numSamples)
{
    // 1. Into the input ring.
    for (int c = 0; c < processedChannels(); ++c)
    {
        auto* ring = inputBuffer.getWritePointer (c);
        const float* in = source.hasBeenCleared() ? nullptr : source.getReadPointer (c, startSample);
        // Splits the write at the end of the ring: at position 32700, 100 samples become 68 there
        // and 32 at the start.
        const int first = std::min (numSamples, capacity - writePosition);
        if (in != nullptr)
        {
            juce::FloatVectorOperations::copy (ring + writePosition, in, first);
            juce::FloatVectorOperations::copy (ring, in + first, numSamples - first);
        }
        else
        {
            juce::FloatVectorOperations::clear (ring + writePosition, first);
            juce::FloatVectorOperations::clear (ring, numSamples - first);
        }
    }
    writePosition = (writePosition + numSamples) % capacity;
    available += numSamples;

    // 2. Nothing until more than one kernel's worth can be made.
    int m = roundHalfAwayFromZero ((float) (available - 2) / rate);
    // The pushed samples stay counted in available, and a later call converts them.
    if (m <= kernelLength)
        return 0;
    // The line holds the history plus m samples, so m may not exceed 32768 - 32 = 32736.
    m = std::min ({ m, capacity - kernelLength, destination.getNumSamples() });

    // 3. Interpolate behind the filter history, then filter.
    readInterpolated (m, inputBuffer.getReadPointer (0), inputBuffer.getReadPointer (1),
                      convertedBuffer.getWritePointer (0) + kernelLength,
                      stereo ? convertedBuffer.getWritePointer (1) + kernelLength : nullptr);
    for (int c = 0; c < processedChannels(); ++c)
    {
        const float* line = convertedBuffer.getReadPointer (c);
        float* out = destination.getWritePointer (c);
        for (int j = 0; j < m; ++j)
            out[j] = filterAt (line + j);
        // The history is kept at the output rate here, so it advances by m and not by numSamples.
        historyBuffer.copyFrom (c, 0, convertedBuffer, c, m, kernelLength);
        convertedBuffer.copyFrom (c, 0, historyBuffer, c, 0, kernelLength);
    }
    return m;
}

int InterpolatingRingBuffer::pull (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                   int startSample, int numSamples)
{
    // When decimating, the block is stored behind the history and has to fit there; in release
    // builds the excess is cut off.
    jassert (numSamples >= 0 && numSamples <= capacity - kernelLength);
    numSamples = juce::jlimit (0, capacity - kernelLength, numSamples);

    int m = rate > 1.0f ? pullDecimating (source, destination, startSample, numSamples)
                        : pullInterpolating (source, destination, startSample, numSamples);

    // Start-up delay removal.
    if (skipSamples > 0)
    {
        // The drop can span calls: with 16 to skip and 5 converted, this call returns 0 and leaves
        // 11. memmove is required because the ranges overlap.
        const int k = std::min (skipSamples, m);
        skipSamples -= k;
        m -= k;
        for (int c = 0; c < processedChannels(); ++c)
        {
            float* d = destination.getWritePointer (c);
            std::memmove (d, d + k, sizeof (float) * (size_t) m);
        }
    }
    return m;
}

} // namespace harlune
