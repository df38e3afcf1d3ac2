#pragma once

#include "analysis/AraSourceReader.h"
#include "platform/HostObjects.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <set>

namespace harlune
{

/** The key under which the editor keeps a host object (a playback region in the region-key map,
    an audio modification in the source-key map): the object's address. 0 stands for none. */
inline uint64_t hostObjectKey (const void* object) noexcept
{
    return (uint64_t) reinterpret_cast<uintptr_t> (object);
}

/** An editor's binding to its track of a host document: what the track-source intake asks of the
    plug-in's per-track object and of the document controller that owns it. The plug-in's host
    track implements it; tests use fakes over the simulated host.

    The track keeps three sets of host objects: the playback regions waiting for a clip, the audio
    modifications it has asked to be analysed or has taken an analysis of, and the regions that
    have a clip. The placed regions are shared with the audio thread, so they change only under
    the write side of the track lock.

    Threads: every operation is called on the message thread (the host's document thread). The
    audio thread reads the placed regions under the read side of the track lock and calls nothing
    else. */
class HostTrackBinding
{
public:
    virtual ~HostTrackBinding() = default;

    /** The identifying number of the track's region sequence; -1 when it has none. */
    virtual int32_t getRegionSequenceNumber() const = 0;

    /** The track's source with this host key and name has been taken in: the track stops waiting
        for it. Keys or names the track does not hold are ignored. */
    virtual void forgetSource (uint64_t hostKey, const juce::String& name) = 0;

    /** Asks the editor of every track of the document to update its reference tracks, then lays
        out the document's track switcher again. */
    virtual void notifyTrackEditors() = 0;

    //==============================================================================================
    // The track's regions and modifications

    /** Regions of the track's sequence that have no clip yet. */
    virtual std::set<HostPlaybackRegion*>& getWaitingRegions() = 0;
    /** Modifications whose analysis the track has requested or taken in. */
    virtual const std::set<const HostAudioModification*>& getAnalysedModifications() const = 0;
    /** Regions that have a clip; change only while holding the track lock for writing. */
    virtual std::set<HostPlaybackRegion*>& getPlacedRegions() = 0;
    /** The track's reader-writer lock over its sets. */
    virtual juce::ReadWriteLock& getTrackLock() = 0;

    //==============================================================================================
    // The document controller

    /** Content-change notifications for the host's next model update. Each set bit of
        unchangedFlags (HostContentUnchanged) marks a scope that did not change; several
        notifications for one object are merged by ANDing their flags. Without the host's
        model-update interface they do nothing. */
    virtual void notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags) = 0;
    virtual void notifyAudioModificationContentChanged (const HostAudioModification& modification,
                                                        uint32_t unchangedFlags) = 0;
    virtual void notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags) = 0;

    /** A reader over the audio source through the host's audio access, registered with the
        controller's set of live readers (which gives it a host reader whenever the host enables
        sample access). */
    virtual std::unique_ptr<AraSourceReader> createSourceReader (HostAudioSource& source) = 0;
};

} // namespace harlune
