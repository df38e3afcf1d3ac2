#pragma once

#include "platform/HostAudioAccess.h"
#include "platform/HostModelUpdates.h"
#include "platform/HostMusicalContextAccess.h"
#include "platform/HostPlaybackControl.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace harlune
{

// An in-memory host document that serves every interface of our host layer: audio sources with
// their samples, modifications, region sequences, playback regions and musical contexts, audio
// readers, content readers, and a record of the transport requests and model updates it was sent.
// It stands in for a real host wherever host-facing code is exercised.
//
// Threads: every function may be called from any thread; one CriticalSection guards the
// document, the readers and the records. Callbacks set by a test run outside that lock.
class SimulatedHost final : public HostAudioAccess,
                            public HostMusicalContextAccess,
                            public HostPlaybackControl,
                            public HostModelUpdates
{
public:
    SimulatedHost();
    ~SimulatedHost() override;

    //============================================================================= the document
    // channels holds one vector of samples per channel, all of the same length.
    HostAudioSource& addAudioSource (const juce::String& persistentId, double sampleRate,
                                     std::vector<std::vector<float>> channels, bool sampleAccessEnabled = true);
    HostAudioModification& addAudioModification (HostAudioSource& source, const juce::String& persistentId);
    HostRegionSequence& addRegionSequence (const juce::String& name, int32_t orderIndex,
                                           HostMusicalContext* context = nullptr);
    HostPlaybackRegion& addPlaybackRegion (HostAudioModification& modification, HostRegionSequence& sequence,
                                           double startInPlaybackTime, double durationInPlaybackTime);

    // Content given as nullopt is not available from the host.
    HostMusicalContext& addMusicalContext (const juce::String& name,
                                           std::optional<std::vector<HostTempoEntry>> tempoEntries,
                                           std::optional<std::vector<HostBarSignature>> barSignatures);
    void setMusicalContextContent (HostMusicalContext& context,
                                   std::optional<std::vector<HostTempoEntry>> tempoEntries,
                                   std::optional<std::vector<HostBarSignature>> barSignatures);

    void setSampleAccessEnabled (HostAudioSource& source, bool enabled);

    // While set, every sample read fails (as a host whose disk went away).
    void setReadsFail (bool fail);
    // While set, a sample read waits (outside the host's lock) until this is cleared or its
    // source's sample access is withdrawn: a reader is caught in the middle of its source.
    void setReadsHeld (bool held);

    // Runs, outside the host's lock, at the start of every destroyAudioReader call.
    void setAudioReaderDestroyCallback (std::function<void()> callback);

    int getLiveAudioReaderCount() const;
    int getLiveContentReaderCount() const;
    int getSampleReadCount() const;

    //============================================================================= what was sent
    enum class PlaybackRequest { start, stop, setPosition, setCycleRange, enableCycle };
    struct PlaybackRequestRecord
    {
        PlaybackRequest request;
        double first = 0.0;  // position, cycle start, or 1/0 for enableCycle
        double second = 0.0; // cycle duration
    };
    std::vector<PlaybackRequestRecord> getPlaybackRequests() const;

    struct AnalysisNotification
    {
        const HostAudioSource* source;
        HostAnalysisProgressState state;
        float value;
    };
    std::vector<AnalysisNotification> getAnalysisNotifications() const;

    enum class ContentObject { audioSource, audioModification, playbackRegion };
    struct ContentChange
    {
        ContentObject kind;
        const void* object;
        uint32_t unchangedFlags;
    };
    std::vector<ContentChange> getContentChanges() const;
    int getDocumentDataChangedCount() const;

    //============================================================================= HostAudioAccess
    ReaderRef createAudioReader (const HostAudioSource& source, bool use64BitSamples) override;
    bool readAudioSamples (ReaderRef reader, int64_t firstSample, int64_t count, float* const* channelBuffers) override;
    void destroyAudioReader (ReaderRef reader) override;

    //============================================================================= HostMusicalContextAccess
    bool isContentAvailable (const HostMusicalContext& context, ContentType type) override;
    ContentReaderRef createContentReader (const HostMusicalContext& context, ContentType type) override;
    int32_t getEventCount (ContentReaderRef reader) override;
    HostTempoEntry getTempoEntry (ContentReaderRef reader, int32_t index) override;
    HostBarSignature getBarSignature (ContentReaderRef reader, int32_t index) override;
    void destroyContentReader (ContentReaderRef reader) override;

    //============================================================================= HostPlaybackControl
    void requestStartPlayback() override;
    void requestStopPlayback() override;
    void requestSetPlaybackPosition (double seconds) override;
    void requestSetCycleRange (double startSeconds, double durationSeconds) override;
    void requestEnableCycle (bool enable) override;

    //============================================================================= HostModelUpdates
    void notifyAudioSourceAnalysisProgress (const HostAudioSource& source, HostAnalysisProgressState state,
                                            float value) override;
    void notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags) override;
    void notifyAudioModificationContentChanged (const HostAudioModification& modification,
                                                uint32_t unchangedFlags) override;
    void notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags) override;
    void notifyDocumentDataChanged() override;

private:
    struct SourceData
    {
        std::unique_ptr<HostAudioSource> source;
        std::vector<std::vector<float>> channels;
    };
    struct ContextData
    {
        std::unique_ptr<HostMusicalContext> context;
        std::optional<std::vector<HostTempoEntry>> tempoEntries;
        std::optional<std::vector<HostBarSignature>> barSignatures;
    };
    struct AudioReader
    {
        const SourceData* data;
    };
    struct ContentReader
    {
        ContentType type;
        std::vector<HostTempoEntry> tempoEntries;
        std::vector<HostBarSignature> barSignatures;
    };

    const SourceData* findSource (const HostAudioSource& source) const;
    ContextData* findContext (const HostMusicalContext& context);
    template <typename Event>
    Event eventAt (ContentReaderRef reader, std::vector<Event> ContentReader::*events, int32_t index);
    void addPlaybackRequest (PlaybackRequestRecord record);

    mutable juce::CriticalSection lock;
    std::vector<std::unique_ptr<SourceData>> sources;
    std::vector<std::unique_ptr<HostAudioModification>> modifications;
    std::vector<std::unique_ptr<HostRegionSequence>> sequences;
    std::vector<std::unique_ptr<HostPlaybackRegion>> regions;
    std::vector<std::unique_ptr<ContextData>> contexts;
    std::map<const void*, std::unique_ptr<AudioReader>> audioReaders;
    std::map<const void*, std::unique_ptr<ContentReader>> contentReaders;
    bool readsFail = false;
    bool readsHeld = false;
    int sampleReadCount = 0;
    std::function<void()> destroyCallback;

    std::vector<PlaybackRequestRecord> playbackRequests;
    std::vector<AnalysisNotification> analysisNotifications;
    std::vector<ContentChange> contentChanges;
    int documentDataChangedCount = 0;

    JUCE_DECLARE_NON_COPYABLE (SimulatedHost)
};

} // namespace harlune
