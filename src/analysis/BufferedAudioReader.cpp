/*
 * Serves reads of any length from cached blocks that start at multiples of the block length. A
 * read is first cut at the end of the source, then walks forward block by block: it looks up the
 * block holding the current sample, has it loaded if it is missing, and copies what that block can
 * give. Loading also evicts, so a block pointer is good only until the next load.
 */
#include "analysis/BufferedAudioReader.h"

#include <algorithm>

namespace harlune
{

// The source reader must not be null: its name, layout and format are read here. It is deleted
// along with this reader only when ownsSourceReader is true.
BufferedAudioReader::BufferedAudioReader (juce::AudioFormatReader* sourceReader, bool ownsSourceReader)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()),
      source (sourceReader, ownsSourceReader),
      channelLayout (sourceReader->getChannelLayout())
{
    sampleRate = sourceReader->sampleRate;
    lengthInSamples = sourceReader->lengthInSamples;
    numChannels = sourceReader->numChannels;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    blocks.reserve (maximumBlocks);
}

BufferedAudioReader::~BufferedAudioReader() = default;

const BufferedAudioReader::Block* BufferedAudioReader::findBlock (juce::int64 sample) const
{
    for (const auto& block : blocks)
        if (block.first <= sample && sample < block.end)
            return &block;
    return nullptr;
}

bool BufferedAudioReader::loadBlockFor (juce::int64 sample)
{
    // Rounds down to the block start and spans two blocks: sample 20000 gives first 16384 and, in
    // a long source, end 49152.
    const auto first = sample - sample % blockLength;
    const auto end = std::min (lengthInSamples, first + 2 * (juce::int64) blockLength);
    const auto keepEnd = std::max (first, end);

    // Drops blocks outside that span. Moving forward discards the block just left; stepping back
    // keeps the one that follows. As the block at first is the missing one, at most one block
    // survives and there is room for the new one.
    blocks.erase (std::remove_if (blocks.begin(), blocks.end(),
                                  [&] (const Block& b) { return ! (b.first < keepEnd && b.end > first); }),
                  blocks.end());

    if ((int) blocks.size() >= maximumBlocks)
        return true;

    for (auto start = first; start < end; start += blockLength)
    {
        if (findBlock (start) != nullptr)
            continue;

        Block block;
        block.first = start;
        // The end is a full block further even when the source stops earlier; the tail then holds
        // zeros. With 20000 samples, the block at 16384 has 3616 valid ones.
        block.end = start + blockLength;
        block.samples.setSize ((int) numChannels, blockLength);
        block.samples.clear();

        if (! source->read (&block.samples, 0, blockLength, start, true, true))
        {
            ++readFailures;
            return false;
        }

        // Readers are meant to give zeros past their end; make sure of it.
        const auto valid = (int) std::clamp<juce::int64> (lengthInSamples - start, 0, blockLength);
        if (valid < blockLength)
            for (int c = 0; c < block.samples.getNumChannels(); ++c)
                block.samples.clear (c, valid, blockLength - valid);

        blocks.push_back (std::move (block));
        // One block per call is enough: the first one missing is the one that holds the requested
        // sample.
        return true;
    }
    return true;
}

bool BufferedAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    auto clearSpan = [&] (int offset, int count)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + offset, count);
    };

    // Zeroes the whole span before shortening it, so the part past the end stays silent. A read
    // that starts at or after the end succeeds with zeros.
    if (startSampleInFile + numSamples > lengthInSamples)
    {
        clearSpan (startOffsetInDestBuffer, numSamples);
        numSamples = (int) std::max<juce::int64> (0, lengthInSamples - startSampleInFile);
    }

    if (numSamples <= 0)
        return true;

    auto current = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto remaining = numSamples;

    while (remaining > 0)
    {
        const auto* block = findBlock (current);
        if (block == nullptr)
        {
            if (! loadBlockFor (current) || (block = findBlock (current)) == nullptr)
            {
                // Zeroes only what is still owed; samples copied from earlier blocks stay in place
                // although the read fails.
                clearSpan (offset, remaining);
                return false;
            }
        }

        // Stops at the block's edge: 1000 samples from 16000 take 384 from the first block and 616
        // from the next.
        const auto count = (int) std::min<juce::int64> (block->end - current, remaining);
        const auto inBlock = (int) (current - block->first);

        for (int c = 0; c < numDestChannels; ++c)
        {
            auto* dest = reinterpret_cast<float*> (destChannels[c]);
            if (dest == nullptr)
                continue;
            // Channels that the source does not have are given silence.
            if (c < block->samples.getNumChannels())
                juce::FloatVectorOperations::copy (dest + offset, block->samples.getReadPointer (c, inBlock), count);
            else
                juce::FloatVectorOperations::clear (dest + offset, count);
        }

        current += count;
        offset += count;
        remaining -= count;
    }
    return true;
}

} // namespace harlune
