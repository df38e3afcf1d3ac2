#include "analysis/AudioFileOpener.h"

#include "analysis/DeliveredLengthReader.h"
#include "analysis/DeliveryCheckedStream.h"
#include "analysis/FlacFrameCheck.h"
#include "analysis/OggLinkCheck.h"
#include "analysis/PcmChunkLayout.h"
#include "platform/CompressedAudioFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace harlune
{
namespace
{
    // Samples read at the promised end to see whether the decoder reaches it, and per block
    // while a damaged file is decoded to find its end.
    constexpr int probeLength = 4096;
    constexpr int countBlockLength = 4096;

    // No codec offered here packs more samples into a byte: a FLAC frame of 65535 samples
    // takes at least 8 bytes. A promise beyond it cannot be kept by any file of that size.
    constexpr juce::int64 maximumSamplesPerByte = 8192;

    struct Decoder
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        DeliveryCheckedStream* stream = nullptr;   // owned by reader
    };

    // The format that a file's first bytes name, or null when they name none of ours. A file
    // that names its format is read by that format alone: another decoder (MP3's scans for
    // frames anywhere) would take a damaged file of it for noise.
    juce::AudioFormat* namedFormat (juce::AudioFormatManager& formats, juce::InputStream& in)
    {
        char head[8] {};
        const bool read = in.read (head, 8) >= 4;
        in.setPosition (0);
        if (! read)
            return nullptr;
        const auto is = [&] (const char* id) { return std::memcmp (head, id, 4) == 0; };
        const char* name = is ("RIFF") || is ("RF64")              ? "WAV file"
                         : is ("FORM")                             ? "AIFF file"
                         : is ("fLaC")                             ? "FLAC file"
                         : is ("OggS")                             ? "Ogg-Vorbis file"
                         : is ("caff") || std::memcmp (head + 4, "ftyp", 4) == 0 ? CompressedAudioFormat::formatName
                                                                   : nullptr;
        if (name != nullptr)
            for (auto* format : formats)
                if (format->getFormatName() == name)
                    return format;
        return nullptr;
    }

    Decoder makeDecoder (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> in, juce::int64 limit)
    {
        Decoder decoder;
        if (in == nullptr)
            return decoder;
        auto checked = std::make_unique<DeliveryCheckedStream> (std::move (in), limit);
        auto* stream = checked.get();
        if (auto* format = namedFormat (formats, *checked))
        {
            decoder.reader.reset (format->createReaderFor (checked.get(), false));
            if (decoder.reader != nullptr)
                checked.release();   // the reader owns the stream now
        }
        else
        {
            decoder.reader.reset (formats.createReaderFor (std::move (checked)));
        }
        if (decoder.reader != nullptr)
            decoder.stream = stream;
        return decoder;
    }

    bool hasFixedFrameSize (const juce::AudioFormatReader& reader)
    {
        const auto& name = reader.getFormatName();
        return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName();
    }

    // The samples of the block's first n that end with the last one that is not exact silence:
    // a decoder that runs dry fills the rest of the request with zeros.
    int deliveredPart (const juce::AudioBuffer<float>& block, int n)
    {
        int end = 0;
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            const float* x = block.getReadPointer (c);
            for (int i = n; i > end; --i)
                if (x[i - 1] != 0.0f)
                {
                    end = i;
                    break;
                }
        }
        return end;
    }

    // Whether a fresh decoder delivers the last promised samples without running out of file.
    bool reachesPromisedEnd (juce::AudioFormatManager& formats, const AudioFileOpener::StreamSource& source,
                             juce::int64 limit, juce::int64 length)
    {
        auto probe = makeDecoder (formats, source(), limit);
        if (probe.reader == nullptr || probe.reader->lengthInSamples < length)
            return false;
        const auto n = (int) std::min<juce::int64> (length, probeLength);
        juce::AudioBuffer<float> block ((int) probe.reader->numChannels, n);
        probe.stream->resetStarvation();
        const bool read = probe.reader->read (&block, 0, n, length - n, true, true);
        return read && probe.stream->getStarvationCount() == 0 && ! probe.stream->hasShortfall();
    }

    // Decodes the file from the start, block by block, up to at most `length` samples, and
    // gives where the decoder ran out of file.
    juce::int64 countDeliveredSamples (juce::AudioFormatManager& formats, const AudioFileOpener::StreamSource& source,
                                       juce::int64 limit, juce::int64 length)
    {
        auto counter = makeDecoder (formats, source(), limit);
        if (counter.reader == nullptr)
            return 0;
        juce::AudioBuffer<float> block ((int) counter.reader->numChannels, countBlockLength);
        for (juce::int64 start = 0; start < length; start += countBlockLength)
        {
            const auto n = (int) std::min<juce::int64> (countBlockLength, length - start);
            counter.stream->resetStarvation();
            const bool read = counter.reader->read (&block, 0, n, start, true, true);
            if (! read || counter.stream->getStarvationCount() > 0)
                return start + deliveredPart (block, n);
        }
        return length;
    }
}

AudioFileOpener::AudioFileOpener()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new CompressedAudioFormat(), false);
    formats.registerFormat (new juce::MP3AudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileOpener::open (const juce::File& file, juce::String* detail)
{
    return open ([file]() -> std::unique_ptr<juce::InputStream> { return file.createInputStream(); }, detail);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileOpener::open (const StreamSource& source, juce::String* detail)
{
    const auto refuse = [detail] (const char* why) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (detail != nullptr)
            *detail = why;
        return nullptr;
    };

    auto in = source != nullptr ? source() : nullptr;
    if (in == nullptr)
        return refuse ("the file cannot be opened");
    const auto fileSize = in->getTotalLength();
    if (fileSize <= 0)
        return refuse ("the file is empty");

    const auto layout = PcmChunkLayout::survey (*in);
    auto decoder = makeDecoder (formats, std::move (in), layout.usableEnd);
    if (decoder.reader == nullptr)
        return refuse ("no audio format recognises the file");

    const auto& reader = *decoder.reader;
    if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0 || reader.sampleRate > maximumSampleRate)
        return refuse ("the sample rate is 0 or out of range");
    if (reader.numChannels == 0 || reader.numChannels > maximumChannels)
        return refuse ("the channel count is 0 or out of range");

    auto length = reader.lengthInSamples;
    if (hasFixedFrameSize (reader))
    {
        const auto bits = reader.bitsPerSample;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return refuse ("the sample size is not one of 8, 16, 24 or 32 bits");
        if (layout.sampleDataStart < 0)
            return refuse ("the file has no sample data");
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (bits / 8);
        length = std::min (length, std::max<juce::int64> (0, layout.usableEnd - layout.sampleDataStart) / bytesPerFrame);
    }
    else if (reader.getFormatName() == juce::FlacAudioFormat().getFormatName())
    {
        // The framework's reader trusts every frame to match STREAMINFO and crashes on one that
        // does not; the one pass over the frames that checks them also finds where they end.
        auto in = source();
        if (in == nullptr)
            return refuse ("the file cannot be opened");
        DeliveryCheckedStream checked (std::move (in), layout.usableEnd);
        const auto frames = FlacFrameCheck::run (checked);
        if (frames.disagreement != nullptr)
            return refuse (frames.disagreement);
        length = std::min ({ length, layout.usableEnd * maximumSamplesPerByte, frames.decodedSamples });
    }
    else if (length > 0)
    {
        // An Ogg stream's length is the position of the last page found in the file, so it
        // is reached unless a page lies about it; MP3 takes its length from a header.
        length = std::min (length, layout.usableEnd * maximumSamplesPerByte);
        const bool lengthFromLastPage = reader.getFormatName() == juce::OggVorbisAudioFormat().getFormatName();
        if (lengthFromLastPage)
        {
            // The framework's reader takes its channels and rate from one link of a chained
            // stream and crashes on a later link with fewer channels.
            auto in = source();
            if (in == nullptr)
                return refuse ("the file cannot be opened");
            DeliveryCheckedStream checked (std::move (in), layout.usableEnd);
            if (const auto* why = OggLinkCheck::disagreement (checked))
                return refuse (why);
        }
        if (! lengthFromLastPage && ! reachesPromisedEnd (formats, source, layout.usableEnd, length))
            length = countDeliveredSamples (formats, source, layout.usableEnd, length);
    }

    if (length <= 0)
        return refuse ("the file holds no samples");
    auto& stream = *decoder.stream;
    return std::make_unique<DeliveredLengthReader> (std::move (decoder.reader), stream, length);
}

} // namespace harlune
