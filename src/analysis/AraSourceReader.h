#pragma once

#include "platform/HostAudioAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace harlune
{

class AraSourceReader;

// What an AraSourceReader needs of the document controller it belongs to: the controller keeps
// the set of its live readers, so that it can give them host readers when the host enables
// sample access and take them away when it disables it. A reader adds itself when it is made and
// removes itself when it is destroyed.
class AraSourceReaderRegistry
{
public:
    virtual ~AraSourceReaderRegistry() = default;
    virtual void addSourceReader (AraSourceReader& reader) = 0;
    virtual void removeSourceReader (AraSourceReader& reader) = 0;
};

// An audio-format reader over one audio source of the host, reading 32-bit float samples through
// the host's audio access. While it has no host reader (sample access not enabled, or withdrawn)
// every read gives zeros and false.
//
// Threads: readSamples may be called from any thread, several at once; it takes the reader's
// lock for reading without ever waiting (a busy lock gives zeros and false). installHostReader,
// withdrawHostReader and the destructor take it for writing; the controller calls them on the
// host's document thread.
class AraSourceReader final : public juce::AudioFormatReader
{
public:
    // Opens a host reader at once when the host allows sample access for the source.
    AraSourceReader (AraSourceReaderRegistry* registry, HostAudioAccess& hostAudioAccess, HostAudioSource& source);
    ~AraSourceReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // Asks the host for a reader when this one has none and sample access is enabled.
    void installHostReader();

    // Destroys the host reader, if any, through the host; later reads fail until a new one is
    // installed.
    void withdrawHostReader();

    bool hasHostReader() const;
    HostAudioSource* getAudioSource() const noexcept { return audioSource; }

private:
    AraSourceReaderRegistry* const registry;
    HostAudioAccess& access;
    HostAudioSource* audioSource;
    std::unique_ptr<HostAudioReader> hostReader;
    juce::ReadWriteLock lock;

    JUCE_DECLARE_NON_COPYABLE (AraSourceReader)
};

} // namespace harlune
