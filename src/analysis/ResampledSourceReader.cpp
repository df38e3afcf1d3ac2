/*
 * Turns a source into overlapping analysis windows by keeping the last windowLength samples in a
 * ring of blocks. Samples flow from the buffered reader through the reader source and, if the
 * rates differ, the resampler into a block; readBlock then copies the ring out, oldest block
 * first. Reads in sequence replace one block, while a jump seeks and refills them all. The
 * reader's position, ringPosition and nextPosition have to stay in step, so other use of the
 * reader must not fall between sequential reads.
 */
#include "analysis/ResampledSourceReader.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // Sample counts and positions from rate conversions round half to even.
    juce::int64 roundHalfToEven (double value)
    {
        // nearbyint follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to
        // 4.
        return (juce::int64) std::nearbyint (value);
    }
}

ResampledSourceReader::ResampledSourceReader (int windowLengthToUse, int blockLengthToUse,
                                              juce::AudioFormatReader* sourceReader, bool ownsSourceReader,
                                              double targetRateToUse)
    : windowLength (windowLengthToUse),
      blockLength (blockLengthToUse),
      centreOffset (windowLengthToUse / 2 + blockLengthToUse / 2),
      targetRate (targetRateToUse),
      blockCount (blockLengthToUse > 0 ? windowLengthToUse / blockLengthToUse : 0)
{
    // The ring covers the window exactly only when the block length divides it. Example: 2048 and
    // 256 give 8 blocks and a centre offset of 1024 + 128 = 1152.
    jassert (blockLength > 0 && windowLength % blockLength == 0 && targetRate > 0.0);

    if (sourceReader != nullptr)
        openSource (sourceReader, ownsSourceReader);
    else
    {
        blocks.resize ((size_t) blockCount);
        for (auto& block : blocks)
        {
            block.setSize (channelCount, blockLength);
            block.clear();
        }
        blockIsClear.assign ((size_t) blockCount, true);
    }
}

ResampledSourceReader::~ResampledSourceReader()
{
    // The resampler holds a plain pointer to readerSource, so it has to go first.
    resampler.reset();
    readerSource.reset();
}

juce::AudioFormatReader* ResampledSourceReader::getSourceReader() const noexcept
{
    return buffered;
}

void ResampledSourceReader::openSource (juce::AudioFormatReader* sourceReader, bool ownsSourceReader)
{
    resampler.reset();
    readerSource.reset();
    // readerSource deleted this reader, so the pointer would dangle if the function returned
    // below.
    buffered = nullptr;

    if (sourceReader == nullptr)
        return;

    channelCount = std::max (1, (int) sourceReader->numChannels);
    sourceRate = sourceReader->sampleRate;

    buffered = new BufferedAudioReader (sourceReader, ownsSourceReader);
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (buffered, true);
    readerSource->setNextReadPosition (0);

    resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, channelCount);
    resampling = (sourceRate != targetRate);
    // The ratio is source samples consumed per output sample: 48000 to 16000 gives 3.
    resampler->setResamplingRatio (std::max (0.0, sourceRate / targetRate));
    resampler->prepareToPlay (blockLength, targetRate);
    if (! resampling)
        readerSource->prepareToPlay (blockLength, sourceRate);

    blocks.resize ((size_t) blockCount);
    for (auto& block : blocks)
    {
        block.setSize (channelCount, blockLength);
        block.clear();
    }
    blockIsClear.assign ((size_t) blockCount, true);
    ringPosition = 0;
    // No position from 0 upwards equals -1, so the first read does not pass for a sequential one.
    nextPosition = -1;
}

juce::int64 ResampledSourceReader::sourceToTarget (juce::int64 sourceSamples) const
{
    if (sourceRate <= 0.0)
        return 0;
    // Example: from 44100 to 22050, 3 source samples give 1.5 and round to 2, while 1 gives 0.5
    // and rounds to 0.
    return roundHalfToEven ((double) sourceSamples * targetRate / sourceRate);
}

juce::int64 ResampledSourceReader::getTargetLength() const
{
    return readerSource != nullptr ? sourceToTarget (buffered->lengthInSamples) : 0;
}

void ResampledSourceReader::readIntoBlock (int block, int startInBlock, int count)
{
    // An empty read leaves the clear flag alone, so a silent block past the end need not be
    // cleared again.
    if (count <= 0)
        return;
    const juce::AudioSourceChannelInfo request (&blocks[(size_t) block], startInBlock, count);
    if (resampling)
        resampler->getNextAudioBlock (request);
    else
        readerSource->getNextAudioBlock (request);
    blockIsClear[(size_t) block] = false;
}

void ResampledSourceReader::clearBlock (int block, int count)
{
    auto& buffer = blocks[(size_t) block];
    buffer.clear (0, count);
    // A partly cleared block may still hold audio, so only a full clear sets the flag.
    if (count == buffer.getNumSamples())
        blockIsClear[(size_t) block] = true;
}

bool ResampledSourceReader::readBlock (juce::AudioBuffer<float>& buffer, int position)
{
    if (readerSource == nullptr || sourceRate <= 0.0)
        return false;

    jassert (buffer.getNumSamples() >= windowLength);
    // The count is compared at the end, so the return value covers the reads made by this call,
    // not earlier failures.
    const int failuresBefore = buffered->getReadFailureCount();

    const auto total = getTargetLength();
    const auto current = sourceToTarget (readerSource->getNextReadPosition());
    const auto remaining = total - current;

    if (position == nextPosition || (remaining <= 0 && (juce::int64) position - centreOffset >= total))
    {
        if (remaining < blockLength)
        {
            // The read below fills only what remains, so old audio must be wiped first. With 100
            // samples left and a block of 256, samples 100 to 255 stay zero.
            if (! blockIsClear[(size_t) ringPosition])
                clearBlock (ringPosition, blockLength);
            readIntoBlock (ringPosition, 0, (int) std::max<juce::int64> (remaining, 0));
        }
        else
        {
            readIntoBlock (ringPosition, 0, blockLength);
        }
        // The oldest block was overwritten and is now the newest; moving the start on by one puts
        // it at the end of the window.
        ringPosition = (ringPosition + 1) % blockCount;
    }
    else
    {
        const auto sourceStart = roundHalfToEven (std::max (0, position - centreOffset) * sourceRate / targetRate);
        readerSource->setNextReadPosition (sourceStart);
        // Samples the resampler still holds come from before the seek and would leak into the new
        // window.
        resampler->flushBuffers();

        for (int i = 0; i < blockCount; ++i)
        {
            const int block = (ringPosition + i) % blockCount;
            const auto m = (juce::int64) position - centreOffset + (juce::int64) i * blockLength;
            if (m < 0)
            {
                // At position 0 with blocks of 256 and an offset of 1152, the first four blocks
                // are all silence. The fifth starts at -128, so it gets 128 zeros and then the
                // first 128 samples of the source.
                const int silent = (int) std::min<juce::int64> (blockLength, -m);
                clearBlock (block, silent);
                readIntoBlock (block, silent, blockLength - silent);
            }
            else
            {
                readIntoBlock (block, 0, blockLength);
            }
        }
    }

    const int outChannels = buffer.getNumChannels();
    // The mix is the mean of the channels, so it cannot exceed the loudest of them.
    const float scale = 1.0f / (float) channelCount;
    for (int i = 0; i < blockCount; ++i)
    {
        const auto& block = blocks[(size_t) ((ringPosition + i) % blockCount)];
        const int offset = i * blockLength;

        auto* mix = buffer.getWritePointer (0, offset);
        if (channelCount == 1)
            juce::FloatVectorOperations::copy (mix, block.getReadPointer (0), blockLength);   // x * 1 is x
        else
            juce::FloatVectorOperations::copyWithMultiply (mix, block.getReadPointer (0), scale, blockLength);
        for (int c = 1; c < channelCount; ++c)
            juce::FloatVectorOperations::addWithMultiply (mix, block.getReadPointer (c), scale, blockLength);

        // Source channels sit one place up, after the mix: a stereo source fills channels 1 and 2
        // of a three-channel window, and a one-channel window gets the mix alone.
        for (int c = 1; c <= std::min (channelCount, outChannels - 1); ++c)
            buffer.copyFrom (c, offset, block, c - 1, 0, blockLength);
    }

    nextPosition = position + blockLength;
    return buffered->getReadFailureCount() == failuresBefore;
}

} // namespace harlune
