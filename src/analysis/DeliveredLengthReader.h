#pragma once

#include "analysis/DeliveryCheckedStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace harlune
{

// A framework reader of a sound file with the length the file can deliver (found by the
// opener), in place of the length its header promised. Reads past that length give zeros;
// a read fails (false, zeros where nothing came) when the decoder failed or when the file no
// longer delivers the bytes it held when it was opened.
//
// Threads: one thread at a time.
class DeliveredLengthReader final : public juce::AudioFormatReader
{
public:
    // stream: the stream the decoder reads, owned by the decoder.
    DeliveredLengthReader (std::unique_ptr<juce::AudioFormatReader> decoder, DeliveryCheckedStream& stream,
                           juce::int64 deliveredLength);
    ~DeliveredLengthReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::AudioChannelSet getChannelLayout() override { return decoder->getChannelLayout(); }

    // The length that the file's header promised.
    juce::int64 getPromisedLength() const noexcept { return decoder->lengthInSamples; }

    // True once the file stopped delivering what it held when it was opened.
    bool hasFileShrunk() const noexcept { return stream.hasShortfall(); }

private:
    std::unique_ptr<juce::AudioFormatReader> decoder;
    DeliveryCheckedStream& stream;

    JUCE_DECLARE_NON_COPYABLE (DeliveredLengthReader)
};

} // namespace harlune
