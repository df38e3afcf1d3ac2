/*
 * Passes the framework's reads straight to a host reader that comes and goes with the host's
 * permission. The constructor copies the source's format, enters the registry and tries for a host
 * reader; later install and withdraw calls swap it under the write lock. A read keeps the read
 * lock during the whole host call, so the host reader cannot be destroyed while it is in use.
 */
#include "analysis/AraSourceReader.h"

#include <algorithm>
#include <vector>

namespace harlune
{

AraSourceReader::AraSourceReader (AraSourceReaderRegistry* registryToUse, HostAudioAccess& hostAudioAccess,
                                  HostAudioSource& source)
    : juce::AudioFormatReader (nullptr, "ARAAudioSourceReader"),
      registry (registryToUse),
      access (hostAudioAccess),
      audioSource (&source)
{
    sampleRate = source.sampleRate;
    lengthInSamples = source.sampleCount;
    numChannels = (unsigned int) std::max (0, source.channelCount);
    bitsPerSample = 32;
    usesFloatingPointData = true;

    // If the registry installs a host reader during this call, the installation below keeps it and
    // changes nothing.
    if (registry != nullptr)
        registry->addSourceReader (*this);

    installHostReader();
}

AraSourceReader::~AraSourceReader()
{
    // Leaves the registry before the teardown, so that it no longer lists a reader whose host
    // reader is going away.
    if (registry != nullptr)
        registry->removeSourceReader (*this);

    const juce::ScopedWriteLock sl (lock);
    if (audioSource != nullptr)
    {
        hostReader.reset();
        audioSource = nullptr;
    }
}

void AraSourceReader::installHostReader()
{
    const juce::ScopedWriteLock sl (lock);
    if (audioSource != nullptr && hostReader == nullptr && audioSource->sampleAccessEnabled)
        hostReader = HostAudioReader::create (access, *audioSource);
}

void AraSourceReader::withdrawHostReader()
{
    const juce::ScopedWriteLock sl (lock);
    hostReader.reset();
}

bool AraSourceReader::hasHostReader() const
{
    const juce::ScopedReadLock sl (lock);
    return hostReader != nullptr;
}

bool AraSourceReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    auto clearSpan = [&]
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer,
                                                    numSamples);
    };

    if (numSamples <= 0)
        return true;

    if (! lock.tryEnterRead())
    {
        clearSpan();
        return false;
    }

    bool delivered = false;
    if (audioSource != nullptr && hostReader != nullptr)
    {
        // Per thread, so that concurrent reads share nothing: the pointers handed to the host,
        // and the scratch area that takes the channels the caller did not ask for.
        thread_local std::vector<float*> channelPointers;
        thread_local std::vector<float> scratch;

        auto count = (juce::int64) numSamples;
        // A read across the end is zeroed first and then shortened: with 1000 samples in the
        // source, a read of 200 from 900 asks the host for 100 and leaves 100 zeros. From 1000 on,
        // nothing is left to ask for and the read succeeds with zeros.
        if (startSampleInFile + count > lengthInSamples)
        {
            clearSpan();
            count = std::max<juce::int64> (0, lengthInSamples - startSampleInFile);
        }

        if (count == 0)
        {
            delivered = true;
        }
        else
        {
            if (scratch.size() < (size_t) count)
                scratch.resize ((size_t) count);

            // The host gets one pointer per source channel. All start at the same scratch area,
            // where unwanted channels overwrite one another, and the wanted ones are then
            // redirected to the caller's buffers.
            channelPointers.assign ((size_t) numChannels, scratch.data());
            for (int c = 0; c < std::min (numDestChannels, (int) numChannels); ++c)
                if (destChannels[c] != nullptr)
                    channelPointers[(size_t) c] = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;

            delivered = hostReader->read (startSampleInFile, count, channelPointers.data());
        }
    }
    lock.exitRead();

    // A host read that failed may have written part of the span.
    if (! delivered)
        clearSpan();
    return delivered;
}

} // namespace harlune
