#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

// Where the sample frames of an uncompressed sound file (RIFF/RF64 WAV, AIFF/AIFC) begin, and how
// much of the file the framework's parser may safely be shown. Only chunk headers are walked,
// the way the framework's readers walk them; nothing is decoded.
//
// A file cut short keeps its header's promise: the data chunk claims more bytes than follow it,
// and a metadata chunk may claim more than the file holds. The framework allocates metadata
// chunks by their claimed size, so parsing stops before the first chunk that runs past the end
// of the file (the audio before it stays readable); the data chunk's length is left to the
// opener to clamp to sampleDataStart .. usableEnd.
struct PcmChunkLayout
{
    enum class Container
    {
        none,   // not a RIFF or AIFF file: some other format, or not audio
        riff,
        aiff
    };

    Container container = Container::none;
    juce::int64 sampleDataStart = -1;   // first byte of the sample frames; -1 when no data chunk was found
    juce::int64 usableEnd = 0;          // the bytes 0 .. usableEnd - 1 may be shown to the parser

    // Walks the chunk headers of the whole stream and leaves it at position 0.
    static PcmChunkLayout survey (juce::InputStream& stream);
};

} // namespace harlune
