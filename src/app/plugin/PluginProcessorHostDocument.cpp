// PluginProcessor bound to a host document: which of the document's tracks a window shows,
// preparing the tracks for playback, and the stored state of the editor renderer's track.

#include "app/plugin/PluginProcessor.h"

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/PluginStateReader.h"
#include "foundation/SerializationStreams.h"
#include "foundation/ThreadRoles.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

PluginBase* PluginProcessor::findHostDocumentStateTrack()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto* controller = extension.documentController;
    auto* renderer = extension.editorRenderer;
    if (controller == nullptr || renderer == nullptr)
        return nullptr;

    // As the audio callback finds it: the first sequence's track, else the first region's.
    ARATrack* track = nullptr;
    if (! renderer->getRegionSequences().empty())
        track = controller->findTrackForRegionSequence (renderer->getRegionSequences().front());
    else if (! renderer->getPlaybackRegions().empty())
        track = controller->findTrackForRegionSequence (renderer->getPlaybackRegions().front()->regionSequence);
    if (track != nullptr)
        return track;
    // The renderer shows no sequence of its own yet: its track is the provisional one.
    return controller->getProvisionalTrack (renderer);
}

PluginBase* PluginProcessor::findHostDocumentTrackToShow()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto* controller = extension.documentController;
    if (controller == nullptr)
        return nullptr;
    if (extension.editorRenderer != nullptr)
        return findHostDocumentStateTrack();
    if (extension.editorView == nullptr)
        return nullptr;

    // The view follows no selection yet: the document's first track, else its placeholder.
    const auto tracks = controller->getTracks();
    if (! tracks.empty())
        return tracks.front();
    auto& placeholder = controller->makePlaceholderTrack();
    controller->updateMusicalContextTimelines (nullptr);
    return &placeholder;
}

void PluginProcessor::prepareHostDocumentTracks (int blockSize, double sampleRate)
{
    auto* controller = extension.documentController;
    if (controller == nullptr)
        return;
    const bool stereo = getTotalNumOutputChannels() > 1;
    // No renderer names a track of its own yet: every track of the document is prepared.
    for (auto* track : controller->getTracks())
        track->editor.preparePlayback (blockSize, stereo, sampleRate);
}

void PluginProcessor::writeHostDocumentState (juce::MemoryBlock& destination)
{
    auto* track = findHostDocumentStateTrack();
    if (track == nullptr)
        return;
    juce::MemoryOutputStream out (destination, false);
    SerializationOutputStream container (out);
    if (payload.write (*track, container))
        TrackSwitcher::get().writeTrackState (track->getDocumentKey(), track->editor, container);
    container.flush();
}

void PluginProcessor::readHostDocumentState (const void* data, size_t size)
{
    auto* track = findHostDocumentStateTrack();
    if (track == nullptr)
        return;

    auto state = readStoredPluginState (data, size);
    switch (state.status)
    {
        case StoredPluginState::Status::damaged:
            track->damagedData = true;
            track->editor.setDamagedDataFlag (true);
            return;
        case StoredPluginState::Status::refused:
            track->newerVersion = state.payloadStatus == ProjectReadStatus::newerVersion;
            track->damagedData = state.payloadStatus == ProjectReadStatus::damaged;
            track->editor.setNewerVersionFlag (track->newerVersion);
            track->editor.setDamagedDataFlag (track->damagedData);
            return;
        case StoredPluginState::Status::read:
            break;
    }

    // The track's analyses and clips are the host document's: the record brings the rest.
    if (! payload.adopt (*track, *state.record))
        return;
    juce::MemoryInputStream rest (state.rest, false);
    TrackSwitcher::get().readTrackState (track->getDocumentKey(), track->editor, rest);
}

} // namespace harlune
