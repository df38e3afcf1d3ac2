/*
 * Gives the intake a host track whose state a test can set up and inspect directly.
 * addWaitingRegion builds a source, a modification and a region in the simulated host and files
 * the region as waiting; the intake gets the region sets by reference, so whatever it moves
 * between them shows in the public fields. Content notices are stored at once and also posted to
 * the queue, from where sendPendingNotifications hands them to the host.
 */
#pragma once

#include "platform/HostNotificationQueue.h"
#include "session/intake/HostTrackBinding.h"
#include "support/SimulatedHost.h"

#include <vector>

namespace harlune::test
{

/** A host track over the simulated host: its region sequence, its sets of regions and
    modifications, and a document controller that keeps its live source readers and passes
    content changes to a notification queue for the host. Records what the intake asks of it. */
class FakeHostTrack final : public HostTrackBinding, public AraSourceReaderRegistry
{
public:
    // Both the host and the sequence are kept by reference or pointer, so they have to outlive the
    // track. A null sequence is accepted here and reported as number -1, but addWaitingRegion
    // needs a real one.
    FakeHostTrack (SimulatedHost& simulatedHost, HostRegionSequence* regionSequence, bool hostTakesModelUpdates = true)
        : host (simulatedHost), sequence (regionSequence),
          queue (hostTakesModelUpdates ? static_cast<HostModelUpdates*> (&simulatedHost) : nullptr)
    {
    }

    /** A region of this track's sequence over the whole of a new source, waiting for a clip. */
    HostPlaybackRegion& addWaitingRegion (const juce::String& id, double seconds, bool sampleAccess = true)
    {
        // The length in samples follows from the duration: 2.0 seconds give 96000 samples of 0.1.
        auto& source = host.addAudioSource (id, 48000.0, { std::vector<float> ((size_t) (seconds * 48000.0), 0.1f) },
                                            sampleAccess);
        auto& modification = host.addAudioModification (source, id + "-m");
        jassert (sequence != nullptr);
        auto& region = host.addPlaybackRegion (modification, *sequence, 0.0, seconds);
        // Just the waiting set is filled. The caller still has to mark the modification as
        // analysed and supply its analysis.
        waiting.insert (&region);
        return region;
    }

    // HostTrackBinding
    int32_t getRegionSequenceNumber() const override { return sequence != nullptr ? sequence->orderIndex : -1; }
    void forgetSource (uint64_t hostKey, const juce::String& name) override { forgotten.push_back ({ hostKey, name }); }
    void notifyTrackEditors() override { ++editorNotifications; }

    std::set<HostPlaybackRegion*>& getWaitingRegions() override { return waiting; }
    const std::set<const HostAudioModification*>& getAnalysedModifications() const override { return analysed; }
    std::set<HostPlaybackRegion*>& getPlacedRegions() override { return placed; }
    juce::ReadWriteLock& getTrackLock() override { return trackLock; }

    void notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t flags) override
    {
        // The object's address is stored, so a test can compare it with the host object it
        // created.
        notices.push_back ({ SimulatedHost::ContentObject::playbackRegion, &region, flags });
        queue.postPlaybackRegionContentChanged (region, flags);
    }
    void notifyAudioModificationContentChanged (const HostAudioModification& modification, uint32_t flags) override
    {
        notices.push_back ({ SimulatedHost::ContentObject::audioModification, &modification, flags });
        queue.postAudioModificationContentChanged (modification, flags);
    }
    void notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t flags) override
    {
        notices.push_back ({ SimulatedHost::ContentObject::audioSource, &source, flags });
        queue.postAudioSourceContentChanged (source, flags);
    }

    std::unique_ptr<AraSourceReader> createSourceReader (HostAudioSource& source) override
    {
        // The reader gets this track as its registry and deregisters through it, so the track must
        // outlive the readers it creates.
        return std::make_unique<AraSourceReader> (this, host, source);
    }

    // AraSourceReaderRegistry
    void addSourceReader (AraSourceReader& reader) override { liveReaders.insert (&reader); }
    void removeSourceReader (AraSourceReader& reader) override { liveReaders.erase (&reader); }

    struct Forgotten
    {
        uint64_t hostKey;
        juce::String name;
    };

    SimulatedHost& host;
    HostRegionSequence* sequence;
    HostNotificationQueue queue;
    std::set<HostPlaybackRegion*> waiting, placed;
    std::set<const HostAudioModification*> analysed;
    juce::ReadWriteLock trackLock;
    std::set<AraSourceReader*> liveReaders;
    std::vector<Forgotten> forgotten;
    std::vector<SimulatedHost::ContentChange> notices;
    int editorNotifications = 0;
};

} // namespace harlune::test
