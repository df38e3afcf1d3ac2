#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace harlune
{

// An audio-format reader that keeps up to two blocks of 16384 samples of another reader in
// memory, so that the small sequential reads of the analysis decode each stretch of the source
// once while moving forward. Serves 32-bit float samples.
//
// A block whose read from the wrapped reader failed is never kept: the read that needed it
// returns false with zeros, the failure is remembered (hasReadFailed), and a later read of the
// same stretch asks the wrapped reader again.
//
// Threads: one thread at a time (each analysis job or renderer owns its own).
class BufferedAudioReader final : public juce::AudioFormatReader
{
public:
    static constexpr int blockLength = 16384;
    static constexpr int maximumBlocks = 2;

    BufferedAudioReader (juce::AudioFormatReader* sourceReader, bool ownsSourceReader);
    ~BufferedAudioReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::AudioChannelSet getChannelLayout() override { return channelLayout; }

    // True once a read of the wrapped reader has failed; the count says how many did.
    bool hasReadFailed() const noexcept { return readFailures > 0; }
    int getReadFailureCount() const noexcept { return readFailures; }

    juce::AudioFormatReader& getSourceReader() noexcept { return *source; }

private:
    struct Block
    {
        juce::int64 first = 0;
        juce::int64 end = 0; // exclusive
        juce::AudioBuffer<float> samples;
    };

    const Block* findBlock (juce::int64 sample) const;
    bool loadBlockFor (juce::int64 sample);

    juce::OptionalScopedPointer<juce::AudioFormatReader> source;
    juce::AudioChannelSet channelLayout;
    std::vector<Block> blocks;
    int readFailures = 0;

    JUCE_DECLARE_NON_COPYABLE (BufferedAudioReader)
};

} // namespace harlune
