// PluginProcessor: the stored state the host keeps in its project.

#include "app/plugin/PluginProcessor.h"

#include "app/plugin/InstanceNumberStream.h"
#include "app/plugin/MessageThreadScope.h"
#include "app/plugin/PluginStateReader.h"
#include "foundation/SerializationStreams.h"
#include "model/TempoListStream.h"
#include "model/TimeMapRegistry.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

namespace
{
    void writeNumber (const PluginBase& track, juce::OutputStream& out)
    {
        // Every own track has its number by the time it is stored.
        if (track.orderIndex >= 0)
            writeInstanceNumber (out, track.orderIndex);
    }
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The document is gathered as the message thread; its lock comes before the state lock,
    // which the message thread's timer takes.
    runAsMessageThread ([this, &destination]
    {
        const juce::ScopedLock sl (stateLock);

        // State given but not applied yet goes back as it came.
        if (hasPendingState)
        {
            destination = pendingState;
            return;
        }

        if (extension.isBound())
        {
            writeHostDocumentState (destination);
            return;
        }
        if (ownTrack == nullptr)
            return;

        juce::MemoryOutputStream out (destination, false);
        SerializationOutputStream container (out);
        writeState (container);
        container.flush();
    });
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
            writeNumber (track, out);
            return true;
        }
    }
    {
        const juce::ScopedWriteLock wl (registry.getLock());
        writeTempoList (out, registry.getOrCreateTimeMap (track.timeMapKey));
    }
    writeNumber (track, out);
    return true;
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ensureOwnTrack();
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (extension.isBound())
    {
        runAsMessageThread ([this, data, sizeInBytes] { readHostDocumentState (data, (size_t) sizeInBytes); });
        return;
    }

    const juce::ScopedLock sl (stateLock);
    if (ownTrack == nullptr || ! actsAsMessageThread())
    {
        // Off the message thread, or before the own track exists: keep the bytes for the timer,
        // which applies them to the track as the message thread.
        pendingState.replaceAll (data, (size_t) sizeInBytes);
        hasPendingState = true;
        return;
    }

    pendingState.reset();
    hasPendingState = false;
    applyState (data, (size_t) sizeInBytes);
}

void PluginProcessor::applyPendingState()
{
    const juce::ScopedLock sl (stateLock);
    if (! hasPendingState || ownTrack == nullptr)
        return;
    juce::MemoryBlock kept;
    kept.swapWith (pendingState);
    hasPendingState = false;
    applyState (kept.getData(), kept.getSize());
}

void PluginProcessor::applyState (const void* data, size_t size)
{
    auto& track = *ownTrack;
    auto state = readStoredPluginState (data, size);
    switch (state.status)
    {
        case StoredPluginState::Status::damaged:
            markUnreadState (track, true, false);
            return;
        case StoredPluginState::Status::refused:
            markUnreadState (track, state.payloadStatus == ProjectReadStatus::damaged,
                             state.payloadStatus == ProjectReadStatus::newerVersion);
            return;
        case StoredPluginState::Status::read:
            break;
    }

    // A document the editor cannot take leaves the rest unread, as a refused payload does.
    if (! payload.adopt (track, *state.record))
    {
        markUnreadState (track, true, false);
        return;
    }
    juce::MemoryInputStream rest (state.rest, false);
    TrackSwitcher::get().readTrackState (track.getDocumentKey(), track.editor, rest);
    track.readTempoRecords (rest);
    // A state written before the number was kept ends here: the track keeps the one it was given.
    if (const auto number = readInstanceNumber (rest))
    {
        takeStoredNumber (track, *number);
        TrackSwitcher::get().relayoutFor (track.getDocumentKey());
    }
}

void PluginProcessor::markUnreadState (PluginBase& track, bool damaged, bool newer)
{
    // The editor registry shows the matching message once the editor is on screen.
    track.damagedData = damaged;
    track.newerVersion = newer;
    track.editor.setDamagedDataFlag (damaged);
    track.editor.setNewerVersionFlag (newer);
    if (damaged || newer)
        track.editor.deferredMessagesShown = false;
}

} // namespace harlune
