#pragma once

#include "platform/HostObjects.h"

#include <cstdint>
#include <memory>

namespace harlune
{

// The host's audio access: readers for the samples of its audio sources.
//
// Threads: a reader may be created and destroyed on the host's document thread while other
// readers are read on worker threads; one reader is read by one thread at a time.
class HostAudioAccess
{
public:
    // The host's reference to one of its audio readers; null stands for "no reader".
    using ReaderRef = void*;

    virtual ~HostAudioAccess() = default;

    // Null when the host refuses (for instance while sample access is disabled).
    virtual ReaderRef createAudioReader (const HostAudioSource& source, bool use64BitSamples) = 0;

    // Reads count 32-bit float samples from firstSample on into one pointer per channel of the
    // source. True when the host delivered them.
    virtual bool readAudioSamples (ReaderRef reader, int64_t firstSample, int64_t count,
                                   float* const* channelBuffers) = 0;

    virtual void destroyAudioReader (ReaderRef reader) = 0;
};

// Owns one host audio reader: destroys it through the host when it goes.
class HostAudioReader
{
public:
    // Null when the host gives no reader.
    static std::unique_ptr<HostAudioReader> create (HostAudioAccess& access, const HostAudioSource& source);

    ~HostAudioReader();

    bool read (int64_t firstSample, int64_t count, float* const* channelBuffers)
    {
        return access.readAudioSamples (reference, firstSample, count, channelBuffers);
    }

private:
    HostAudioReader (HostAudioAccess& accessToUse, HostAudioAccess::ReaderRef ref)
        : access (accessToUse), reference (ref) {}

    HostAudioAccess& access;
    HostAudioAccess::ReaderRef reference;

    JUCE_DECLARE_NON_COPYABLE (HostAudioReader)
};

} // namespace harlune
