/*
 * Moves a track's editor state to and from a byte stream in two parts, the project document and
 * then the switcher state. The full-record functions call their document-only counterparts first
 * and go on to the switcher part only when those succeed, so both directions must keep this order.
 * A stored record goes through the same reader, from a memory stream.
 */
#include "app/plugin/document/ARATrackRecord.h"

#include "app/plugin/document/ARATrack.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/project/ProjectPayload.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

bool writeTrackRecord (ARATrack& track, juce::OutputStream& out)
{
    if (! writeTrackDocument (track, out))
        return false;
    TrackSwitcher::get().writeTrackState (track.getDocumentKey(), track.editor, out);
    return true;
}

bool readTrackRecord (ARATrack& track, juce::InputStream& in)
{
    if (! readTrackDocument (track, in))
        return false;
    TrackSwitcher::get().readTrackState (track.getDocumentKey(), track.editor, in);
    return true;
}

bool writeTrackDocument (ARATrack& track, juce::OutputStream& out)
{
    // Without a gathered record nothing reaches the stream and the write counts as failed.
    const auto record = track.editor.gatherProjectRecord();
    return record != nullptr && writeProjectPayload (out, *record);
}

bool readTrackDocument (ARATrack& track, juce::InputStream& in)
{
    // The payload's length counts from here: one of 100 bytes that starts at position 40 leaves
    // the stream at 140, where a full record's switcher state begins.
    const auto start = in.getPosition();
    // The same document id is taken too: a track the host gives back after an undo is the one
    // that went.
    auto result = readProjectPayload (in, {});
    switch (result.status)
    {
        case ProjectReadStatus::damaged:
            track.editor.setDamagedDataFlag (true);
            return false;
        case ProjectReadStatus::newerVersion:
            track.editor.setNewerVersionFlag (true);
            return false;
        case ProjectReadStatus::sameDocument:
            return false;
        case ProjectReadStatus::loaded:
            break;
    }

    // A host-bound document keeps no track section: the host's sources are not looked up.
    HostSourceTable noSources;
    if (! track.editor.applyProjectRecord (*result.record, noSources))
        return false;
    in.setPosition (start + (juce::int64) result.length);
    return true;
}

void applyStoredStateForOrderIndex (ARATrack& track, int32_t orderIndex)
{
    auto* manager = MainComponentManager::getInstance();
    if (manager == nullptr)
        return;
    auto& stored = manager->pendingTrackStates;
    const auto entry = stored.find (orderIndex);
    if (entry == stored.end())
        return;
    // Taken out and erased before the read, so the entry is spent even if the read fails. The
    // stream does not copy the block, so this local has to outlive it.
    const auto block = std::move (entry->second);
    stored.erase (entry);
    juce::MemoryInputStream in (block, false);
    readTrackRecord (track, in);
}

} // namespace harlune
