// PluginProcessor: the stored state the host keeps in its project.

#include "plugin/host/PluginProcessor.h"

#include "editor/TrackSwitcher.h"
#include "foundation/SerializationStreams.h"
#include "model/TempoListStream.h"
#include "plugin/host/PluginStateReader.h"
#include "model/TimeMapRegistry.h"

namespace harlune
{

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock sl (stateLock);

    // State given before the own track existed goes back as it came.
    if (hasPendingState)
    {
        destination = pendingState;
        return;
    }

    // A bound instance stores its host document's track (with the host-document branch).
    if (extension.isBound() || ownTrack == nullptr)
        return;

    juce::MemoryOutputStream out (destination, false);
    SerializationOutputStream container (out);
    writeState (container);
    container.flush();
}

bool PluginProcessor::writeState (juce::OutputStream& out)
{
    auto& track = *ownTrack;
    if (! payload.write (track, out))
        return false;
    TrackSwitcher::get().writeTrackState (track.getDocumentKey(), track.editor, out);

    auto& registry = TimeMapRegistry::getInstance();
    {
        // A key without a map is registered first, under the write side.
        const juce::ScopedReadLock rl (registry.getLock());
        if (auto* map = registry.findTimeMap (track.timeMapKey))
        {
            writeTempoList (out, *map);
            return true;
        }
    }
    const juce::ScopedWriteLock wl (registry.getLock());
    writeTempoList (out, registry.getOrCreateTimeMap (track.timeMapKey));
    return true;
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ensureOwnTrack();
    if (data == nullptr || sizeInBytes <= 0 || extension.isBound())
        return;

    const juce::ScopedLock sl (stateLock);
    if (ownTrack == nullptr)
    {
        // Off the message thread before the own track exists: keep the bytes for it.
        pendingState.replaceAll (data, (size_t) sizeInBytes);
        hasPendingState = true;
        return;
    }

    applyState (data, (size_t) sizeInBytes);
}

void PluginProcessor::applyState (const void* data, size_t size)
{
    auto& track = *ownTrack;
    const auto state = readStoredPluginState (data, size);
    switch (state.status)
    {
        case StoredPluginState::Status::damaged:
            track.damagedData = true;
            return;
        case StoredPluginState::Status::refused:
            track.newerVersion = state.payloadStatus == ProjectReadStatus::newerVersion;
            track.damagedData = state.payloadStatus == ProjectReadStatus::damaged;
            return;
        case StoredPluginState::Status::read:
            break;
    }

    payload.adopt (track, *state.record, state.payload);
    juce::MemoryInputStream rest (state.rest, false);
    TrackSwitcher::get().readTrackState (track.getDocumentKey(), track.editor, rest);
    track.readTempoRecords (rest);
}

} // namespace harlune
