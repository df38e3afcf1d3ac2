#pragma once

#include "analysis/BufferedAudioReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace harlune
{

// Serves windows of windowLength samples of a source at the target rate, advancing one block of
// blockLength (the hop) per sequential read, with the mono mix of all source channels in the
// first channel of the window and the source channels after it. A window read at position p
// holds the target-rate samples p - centreOffset .. p - centreOffset + windowLength - 1, where
// centreOffset = windowLength / 2 + blockLength / 2; samples outside the source are zeros.
//
// A read at the position that follows the previous one (previous + blockLength) decodes only one
// new block; any other position refills the whole window. Sources at another rate go through the
// framework's resampling source.
//
// readBlock returns false when the source failed to deliver samples for the window (for example
// a host that withdrew its sample access); the failure is also kept (hasReadFailed), since the
// resampler reads ahead of the window. An analysis that sees it must not treat the window's
// zeros as audio.
//
// Threads: one thread at a time.
class ResampledSourceReader
{
public:
    ResampledSourceReader (int windowLength, int blockLength, juce::AudioFormatReader* sourceReader,
                           bool ownsSourceReader, double targetRate);
    ~ResampledSourceReader();

    // Replaces the source (and the chain built over it).
    void openSource (juce::AudioFormatReader* sourceReader, bool ownsSourceReader);

    // buffer: at least windowLength samples, one channel or more.
    bool readBlock (juce::AudioBuffer<float>& buffer, int position);

    bool hasSource() const noexcept { return readerSource != nullptr; }
    bool hasReadFailed() const noexcept { return buffered != nullptr && buffered->hasReadFailed(); }
    // The reader the blocks come from (null without a source); another renderer of the same
    // source may read through it while this one is idle.
    juce::AudioFormatReader* getSourceReader() const noexcept;
    bool isResampling() const noexcept { return resampling; }

    int getWindowLength() const noexcept { return windowLength; }
    int getBlockLength() const noexcept { return blockLength; }
    int getCentreOffset() const noexcept { return centreOffset; }
    double getTargetRate() const noexcept { return targetRate; }
    double getSourceRate() const noexcept { return sourceRate; }
    int getNumChannels() const noexcept { return channelCount; }

    // The source's length in target-rate samples (0 without a source).
    juce::int64 getTargetLength() const;

private:
    void readIntoBlock (int block, int startInBlock, int count);
    void clearBlock (int block, int count);
    juce::int64 sourceToTarget (juce::int64 sourceSamples) const;

    const int windowLength;
    const int blockLength;
    const int centreOffset;
    const double targetRate;

    BufferedAudioReader* buffered = nullptr; // owned by readerSource
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    int channelCount = 2;
    double sourceRate = 44100.0;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    bool resampling = true;

    std::vector<juce::AudioBuffer<float>> blocks;
    std::vector<bool> blockIsClear;
    int ringPosition = 0;
    const int blockCount;
    int nextPosition = -1;

    JUCE_DECLARE_NON_COPYABLE (ResampledSourceReader)
};

} // namespace harlune
