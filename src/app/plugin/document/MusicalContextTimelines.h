#pragma once

#include "model/ContextTiming.h"
#include "platform/HostDocumentController.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>

namespace harlune
{

/** The timing of every musical context of a host document: per context its beat grid up to a
    horizon, the horizon itself and a copy of the host's tempo entries, computed from the
    context's content (tempo entries and bar signatures) through the host's content access.

    A record is recomputed when its context's content changes (update with that context) and when
    the document's regions reach past its horizon (update with none). The horizon is 60 s or the
    latest region end of the contexts that have records, whichever is later, plus a margin of a
    tenth of it, at most 5 s.

    Threads: update and erase run on the host's document thread and take the write side of the
    lock while they change a record or the map. Readers hold the read side while they use a
    record; the tracks' cycle conversion on the audio thread only tries it (see
    ARATrack::setHostCycle). */
class MusicalContextTimelines
{
public:
    MusicalContextTimelines() = default;

    /** Brings the records up to date: the given context's always, every other one's when the new
        horizon is beyond its own. Nothing without the host's content access. */
    void update (const HostDocumentController& document, HostMusicalContextAccess* access,
                 const HostMusicalContext* given);

    /** The context's record goes. */
    void erase (const HostMusicalContext& context);

    juce::ReadWriteLock& getLock() const noexcept { return lock; }

    /** The context's record; null when it has none. The caller holds the lock. */
    const ContextTiming* find (const HostMusicalContext* context) const;

    /** The record of the sequence's musical context as the last update saw it; null when it has
        none. The caller holds the lock (the audio thread, which cannot read the host's sequence
        while the host changes it, finds the context here). */
    const ContextTiming* findForSequence (const HostRegionSequence* sequence) const;

    /** A copy of the context's record, taken under the read side. */
    std::optional<ContextTiming> copyTiming (const HostMusicalContext* context) const;

    /** The horizon the next update works to for this document (message thread). */
    float computeHorizon (const HostDocumentController& document) const;

private:
    ContextTiming buildTiming (const HostMusicalContext& context, HostMusicalContextAccess& access,
                               float horizon) const;

    mutable juce::ReadWriteLock lock;
    std::map<const HostMusicalContext*, std::unique_ptr<ContextTiming>> records;
    std::map<const HostRegionSequence*, const HostMusicalContext*> sequenceContexts;

    JUCE_DECLARE_NON_COPYABLE (MusicalContextTimelines)
};

} // namespace harlune
