#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The sound files that the operating system's audio services read on other platforms and that
    the framework has no reader for on Linux: ".m4a" (AAC, ALAC) and ".caf", decoded through
    Debian's FFmpeg libraries (libavformat, libavcodec, libswresample).

    CompressedAudioFormat gives a reader only for a stream that these libraries can demultiplex
    and decode; it writes nothing. Its reader decodes forward; a read before the decoder's
    position starts again from the beginning of the stream. A read that runs past what the
    decoder can deliver fills the rest with silence and returns false.

    Threads: a format object on any thread; each reader by one thread at a time. */
namespace harlune
{

/** The extensions read here, as the program lists them to its file choosers. */
juce::StringArray compressedAudioFileExtensions();

class CompressedAudioFormat : public juce::AudioFormat
{
public:
    static constexpr const char* formatName = "M4A and CAF file";

    CompressedAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

} // namespace harlune
