/*
 * Presents a decoder under a capped length: each read zeroes what lies past that length, decodes
 * the rest and fails once the watched stream has recorded a shortfall.
 */
#include "analysis/DeliveredLengthReader.h"

namespace harlune
{

DeliveredLengthReader::DeliveredLengthReader (std::unique_ptr<juce::AudioFormatReader> decoderToUse,
                                              DeliveryCheckedStream& streamToWatch, juce::int64 deliveredLength)
    : juce::AudioFormatReader (nullptr, decoderToUse->getFormatName()),
      decoder (std::move (decoderToUse)),
      stream (streamToWatch)
{
    sampleRate = decoder->sampleRate;
    bitsPerSample = decoder->bitsPerSample;
    lengthInSamples = std::min (deliveredLength, decoder->lengthInSamples);
    numChannels = decoder->numChannels;
    usesFloatingPointData = decoder->usesFloatingPointData;
    metadataValues = decoder->metadataValues;
    // Comes last, so bytes missed before this point are not held against the file; from here on
    // one short read fails this reader for good.
    stream.arm();
}

DeliveredLengthReader::~DeliveredLengthReader() = default;

bool DeliveredLengthReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    // Shortens numSamples in place: with a length of 1000, a read of 200 samples from 900 leaves
    // 100 to decode.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    if (numSamples <= 0)
        return ! stream.hasShortfall();

    const bool decoded = decoder->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples);
    // The stream is asked after decoding, because this very read may have caused the shortfall
    // even if the decoder reports success.
    return decoded && ! stream.hasShortfall();
}

} // namespace harlune
