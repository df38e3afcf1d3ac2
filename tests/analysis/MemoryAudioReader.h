#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace harlune::test
{

// An audio-format reader over samples in memory that counts and records its reads, and can be
// told to fail them.
class MemoryAudioReader final : public juce::AudioFormatReader
{
public:
    MemoryAudioReader (std::vector<std::vector<float>> channelsToUse, double rate)
        : juce::AudioFormatReader (nullptr, "Memory"), channels (std::move (channelsToUse))
    {
        sampleRate = rate;
        numChannels = (unsigned int) channels.size();
        lengthInSamples = channels.empty() ? 0 : (juce::int64) channels.front().size();
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        ++readCount;
        readStarts.push_back (start);
        if (failReads)
            return false;
        for (int c = 0; c < numDest; ++c)
        {
            auto* d = reinterpret_cast<float*> (dest[c]);
            if (d == nullptr)
                continue;
            for (int i = 0; i < count; ++i)
            {
                const auto s = start + i;
                d[offset + i] = (c < (int) channels.size() && s < lengthInSamples) ? channels[(size_t) c][(size_t) s] : 0.0f;
            }
        }
        return true;
    }

    std::vector<std::vector<float>> channels;
    int readCount = 0;
    std::vector<juce::int64> readStarts;
    bool failReads = false;
};

// One channel per entry of scales; sample i of channel c is scales[c] * (i + 1).
inline std::vector<std::vector<float>> rampChannels (int length, std::vector<float> scales)
{
    std::vector<std::vector<float>> result;
    for (auto scale : scales)
    {
        std::vector<float> channel ((size_t) length);
        for (int i = 0; i < length; ++i)
            channel[(size_t) i] = scale * (float) (i + 1);
        result.push_back (std::move (channel));
    }
    return result;
}

} // namespace harlune::test
