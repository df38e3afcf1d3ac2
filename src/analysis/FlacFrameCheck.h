#pragma once

// Reads every frame of a FLAC stream once with libFLAC, before the framework's reader sees it,
// and checks each frame's header against STREAMINFO. The frames are parsed and their checksums
// checked, but their samples are not rebuilt (about half the cost of decoding:
// bench/AudioFileOpenerBench.cpp). The framework's reader takes the channel count, sample size,
// rate and largest block of the whole stream from STREAMINFO and trusts every frame to agree: a
// frame with fewer channels than STREAMINFO makes it copy from channel pointers that libFLAC
// never set (a wild read while it seeks), a frame with more bits per sample than STREAMINFO
// overflows its shift to 32-bit samples, and a frame at another rate would be played at the
// wrong speed. A stream with such a frame is damaged beyond repair and the opener refuses it.
//
// The same pass counts the samples of the frames that are whole, so that a stream cut short (or
// with frames lost to damage) is known to end there without decoding it.
//
// Threads: any thread; the stream is used by the calling thread only.

#include <juce_core/juce_core.h>

namespace harlune
{

struct FlacFrameCheck
{
    // Null when STREAMINFO was found and every frame agreed with it; otherwise why not.
    const char* disagreement = nullptr;
    // The samples of the whole frames read before the stream ended (or before the first frame
    // that disagreed).
    juce::int64 decodedSamples = 0;

    // Reads `in` from its current position to its end.
    static FlacFrameCheck run (juce::InputStream& in);
};

} // namespace harlune
