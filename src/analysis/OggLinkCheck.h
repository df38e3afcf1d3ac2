#pragma once

// Checks that every link of a chained Ogg Vorbis stream (streams written one after another in
// one file) has the channel count and sample rate of the first. The framework's reader takes
// both from one link and copies that many channels from whatever link it decodes: a later link
// with fewer channels makes it read past the decoder's channel table (a crash), one at another
// rate would play at the wrong speed. The opener refuses such a file.
//
// Threads: any thread; the stream is used by the calling thread only.

#include <juce_core/juce_core.h>

namespace harlune
{

struct OggLinkCheck
{
    // Null when every link agrees with the first; otherwise why not.
    static const char* disagreement (juce::InputStream& in);
};

} // namespace harlune
