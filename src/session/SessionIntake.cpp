// Session: the intake's state and the intake calls (message thread; see Session.h for the two
// reads a host document's audio callback makes).

#include "session/Session.h"

#include "foundation/ThreadRoles.h"
#include "session/PlaybackAndDocumentLock.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace harlune
{

namespace
{
    /** The value a map holds for the key, or none; allocates nothing. */
    template <typename Map>
    std::optional<typename Map::mapped_type> findIn (const Map& map, const typename Map::key_type& key)
    {
        const auto found = map.find (key);
        if (found == map.end())
            return std::nullopt;
        return found->second;
    }
}

// Looks at the pending list only: a key that is in the source map but has no pending entry gives
// false here, and findSourceOfHostKey finds it.
bool Session::isHostSourcePending (uint64_t hostKey) const
{
    return std::any_of (pendingSources.begin(), pendingSources.end(),
                        [hostKey] (const PendingTrackSource& p) { return p.hostKey == hostKey; });
}

std::optional<int32_t> Session::findSourceOfHostKey (uint64_t hostKey) const
{
    return findIn (sourceMaps.sourceKeyMap, hostKey);
}

std::optional<uint64_t> Session::findHostKeyOfSource (int32_t sourceId) const
{
    return findIn (sourceMaps.sourceIdMap, sourceId);
}

// Removes the key from both directions of the source map, from the key texts and from the pending
// list. It takes no lock itself, unlike forgetRegionClip.
void Session::forgetHostSource (uint64_t hostKey)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (const auto known = sourceMaps.sourceKeyMap.find (hostKey); known != sourceMaps.sourceKeyMap.end())
    {
        // The source id is read through the iterator, so the reverse entry has to go before the
        // forward one is erased.
        sourceMaps.sourceIdMap.erase (known->second);
        sourceMaps.sourceKeyMap.erase (known);
    }
    // Runs for a key without a source too, so that one still pending is forgotten as well.
    sourceMaps.keyTextMap.erase (hostKey);

    std::erase_if (pendingSources, [hostKey] (const PendingTrackSource& p) { return p.hostKey == hostKey; });
}

// Gives the first match. The pointer leads into clipState.entries, so an erase such as
// dropQueuedClipEntries makes can invalidate it.
AudioSourceEntry* Session::findQueuedClipEntry (uint64_t regionKey)
{
    for (auto& entry : clipState.entries)
        if (entry.regionKey == regionKey)
            return &entry;
    return nullptr;
}

void Session::dropQueuedClipEntries (uint64_t regionKey)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& entries = clipState.entries;
    // Backwards, so that an erase shifts only entries already visited: with matches at 0 and 2 of
    // three, 2 goes first and 0 keeps its index.
    for (auto i = entries.size(); i-- > 0;)
    {
        if (entries[i].regionKey != regionKey)
            continue;
        // Copied out because the entry is gone after the erase; dropReader then runs when this
        // entry no longer refers to the reader.
        const auto* reader = entries[i].reader;
        entries.erase (entries.begin() + (std::ptrdiff_t) i);
        dropReader (reader);
    }
}

std::optional<int32_t> Session::findClipOfRegion (uint64_t regionKey) const
{
    // The audio thread asks too.
    return findIn (clipState.regionKeyMap, regionKey);
}

void Session::forgetRegionClip (uint64_t regionKey)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The map changes under the locks because findClipOfRegion reads it from the audio thread.
    const PlaybackAndDocumentLock locks (*this);
    clipState.regionKeyMap.erase (regionKey);
}

void Session::forgetRegionClips()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const PlaybackAndDocumentLock locks (*this);
    clipState.regionKeyMap.clear();
}

Session::IntakeRecord Session::getIntakeRecord() const
{
    IntakeRecord record;
    // Only the clip ids are recorded, not the region keys they were found under.
    for (const auto& [key, id] : clipState.regionKeyMap)
        record.regionClipIds.push_back (id);
    record.hopPhase = sourceMaps.hopPhase;
    record.clipsShown = clipState.clipsShown;
    record.detectedScales = detectedScales;
    return record;
}

void Session::restoreIntakeRecord (const IntakeRecord& record)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const PlaybackAndDocumentLock locks (*this);
    clipState.regionKeyMap.clear();
    for (const auto id : record.regionClipIds)
        clipState.regionKeyMap.emplace (0, id);
    sourceMaps.hopPhase = record.hopPhase;
    clipState.clipsShown = record.clipsShown;
    detectedScales = record.detectedScales;
}

// Runs the step before returning. Both contexts are locals, so the step must not keep a pointer or
// reference to them. No lock is taken here.
void Session::runIntake (const IntakeViews& views, const std::function<void (TrackSourceIntakeContext&)>& step)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    SourceBuildingContext sources { arrangement, sourceMaps, detectedScales, views.sideBar, views.trackPanel, views.editor };
    TrackSourceIntakeContext context { sources, clipState, views.clipEditor, views.intakeEditor, pendingSources };
    step (context);
}

} // namespace harlune
