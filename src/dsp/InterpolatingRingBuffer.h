#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace harlune
{

/** Converts a stream of two-channel audio from one sample rate to another: linear interpolation
    with a 32-tap windowed-sinc low-pass, applied before the interpolation when the stream is
    decimated (rate above 1, anti-aliasing) and after it when the stream is interpolated (rate at
    most 1, smoothing). The filter's delay is dropped from the start of the output after every
    reset: kernelLength / 2 samples, or kernelLength / 2 / rate when decimating.

    The owner pushes blocks of any length (at most capacity - kernelLength samples per call) and
    receives every converted sample that the input so far allows; two input samples are always
    held back as the right-hand neighbours of the interpolation.

    Threads: not synchronised; one thread at a time (the render step under the document lock, the
    export thread on its private player, or the edit-preview thread). Allocates nothing after
    construction except in setRate. */
class InterpolatingRingBuffer
{
public:
    InterpolatingRingBuffer();

    /** Empties the ring and the filter history and re-arms the start-up drop. */
    void reset();

    /** rate = input rate / output rate; rebuilds the kernel (cut-off min (rate, 1 / rate)) and
        resets. */
    void setRate (float newRate);

    /** Pushes numSamples samples of source from startSample, writes the converted samples to the
        start of destination (marked not clear) and returns their number. */
    int pull (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int startSample, int numSamples);

    const int channelCount = 2;
    const int capacity = 32768;
    const int kernelLength = 32;
    bool stereo = true;
    float rate = 1.0f;

    juce::AudioBuffer<float> inputBuffer;
    juce::AudioBuffer<float> convertedBuffer;
    juce::AudioBuffer<float> historyBuffer;
    std::vector<float> kernel;
    std::array<float, 32> scratch {};
    int writePosition = 0;
    int readPosition = 0;
    int available = 0;
    float fraction = 0.0f;
    int skipSamples = 0;

private:
    void readInterpolated (int count, const float* source0, const float* source1, float* destination0, float* destination1);
    int pullDecimating (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int startSample, int numSamples);
    int pullInterpolating (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int startSample, int numSamples);
    float filterAt (const float* line) const noexcept;
    int processedChannels() const noexcept { return stereo ? 2 : 1; }

    JUCE_DECLARE_NON_COPYABLE (InterpolatingRingBuffer)
};

} // namespace harlune
