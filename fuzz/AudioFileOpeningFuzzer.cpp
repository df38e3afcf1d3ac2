// Feeds arbitrary bytes to the program's sound-file opener and the decoders behind it (the
// framework's for WAV, AIFF, FLAC, Ogg Vorbis and MP3, the FFmpeg libraries for ".m4a" and
// ".caf"), then reads a bounded number of blocks the way the analysis does: from the start, a
// jump back and the last block. No input may crash, hang, leak or make an allocation out of
// proportion to its size; a reader that opens must report a length it can deliver.

#include "analysis/AudioFileOpener.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    harlune::AudioFileOpener opener;
    const auto reader = opener.open ([data, size] { return std::make_unique<juce::MemoryInputStream> (data, size, false); });
    if (reader == nullptr)
        return 0;

    const auto length = reader->lengthInSamples;
    if (length <= 0 || reader->numChannels == 0 || reader->numChannels > harlune::AudioFileOpener::maximumChannels
        || ! (reader->sampleRate > 0.0 && reader->sampleRate <= harlune::AudioFileOpener::maximumSampleRate))
        __builtin_trap();

    constexpr int blockLength = 4096, maximumBlocks = 16;
    juce::AudioBuffer<float> block ((int) reader->numChannels, blockLength);
    juce::int64 start = 0;
    for (int i = 0; i < maximumBlocks && start < length; ++i, start += blockLength)
        reader->read (&block, 0, blockLength, start, true, true);
    reader->read (&block, 0, blockLength, length / 3, true, true);
    reader->read (&block, 0, blockLength, std::max<juce::int64> (0, length - blockLength), true, true);
    return 0;
}
