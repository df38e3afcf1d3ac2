#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

//==================================================================================================
// The session's notices (message thread, no session lock held)

void MainComponent::sessionSourcesAdded()
{
    controlBar->hideUndoRedoHistory();
    commandStatusChanged();
    // Not from a panel or dialog in front of the editor: the intake runs once more after the
    // last analysis has gone, when the user may already have opened one, whose keys must work.
    if (isShowing() && juce::Component::getCurrentlyModalComponent() == nullptr)
        grabKeyboardFocus();
}

void MainComponent::sessionClipsChanged (const std::vector<int32_t>& clipIds)
{
    // Clips whose bounds the session brought in line: the panel fits the arrangement again.
    // Built clips the intake has shown already; the other editors redraw this track either way.
    if (! clipIds.empty())
        trackPanel->arrangementChanged (true, false, true);
    refreshReferenceTracks();
}

void MainComponent::sessionRecordingFinished()
{
    // The panel shows the take's last level curve at once; the registry's tick opens the take.
    refreshRecordingLevels();
}

void MainComponent::sessionDocumentChanged (int32_t sourceId, bool notify)
{
    markDocumentChanged (sourceId, notify);
}

void MainComponent::sessionCommandStateChanged()
{
    commandStatusChanged();
}

//==================================================================================================
// Notifications from any thread

void MainComponent::onMessageThread (std::function<void (MainComponent&)> work)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        work (*this);
        return;
    }
    // The editor may be gone when the call comes round: then it does nothing.
    juce::Component::SafePointer<MainComponent> self (this);
    juce::MessageManager::callAsync ([self, work = std::move (work)]
    {
        if (auto* editor = self.getComponent())
            work (*editor);
    });
}

void MainComponent::timingInformationChanged()
{
    onMessageThread ([] (MainComponent& e) { e.repaint(); });
}

void MainComponent::trackNameOrColorChanged()
{
    onMessageThread ([] (MainComponent& e)
    {
        e.refreshReferenceTracks();
        e.trackPanel->repaint();
    });
}

void MainComponent::updateRefTracks()
{
    onMessageThread ([] (MainComponent& e) { e.trackPanel->refTracksChanged(); });
}

void MainComponent::refreshReferenceTrack (MainComponent* changed)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    trackPanel->referenceNoteImages.erase (changed);
    trackPanel->repaint();
}

void MainComponent::refreshReferenceTracks()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (session.isHostBound())
    {
        for (auto* other : hostBinding->getDocumentEditors())
            if (other != this)
                other->refreshReferenceTrack (this);
    }
    else if (session.getHosting() == SessionHosting::ownTrack)
    {
        if (auto* manager = MainComponentManager::getInstance())
            for (auto* other : std::vector<MainComponent*> (manager->getEditors()))
                if (manager->isRegistered (other))
                    other->refreshReferenceTrack (this);
    }
}

void MainComponent::clipsBuilt()
{
    session.queueClipsChanged (-1);
}

void MainComponent::notifyLinkedEditors()
{
    if (session.isHostBound())
        hostBinding->notifyOtherEditors();
    else if (session.getHosting() == SessionHosting::ownTrack)
        PluginBase::notifyOtherInstances (*this);
}

void MainComponent::applyHostLoop (bool looping, float start, float end)
{
    auto& ruler = *timeRuler;
    const auto range = ruler.getCycleRange();
    const bool differs = range.first != start || range.second != end || ruler.isCycleEnabled() != looping;
    // A loop the host has not set (negative start) leaves the ruler's cycle alone.
    if (differs && start >= 0.0f)
    {
        ruler.setCycleRange ({ start, end });
        ruler.setCycleEnabled (looping);
        ruler.getChangeBroadcaster().sendSynchronousChangeMessage();
    }
    ruler.getComponent().repaint();
}

juce::String MainComponent::getDisplayName() const
{
    const auto& path = projectPath.isNotEmpty() ? projectPath : sourceAudioPath;
    if (path.isEmpty())
        return {};
    return path.fromLastOccurrenceOf ("/", false, false);
}

//==================================================================================================
// The edit preview

void MainComponent::startPreviewRendering (int trackId, int firstFrame, int endFrame, bool immediate)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (previewRequested)
        return;
    previewRequested = true;
    previewStopping = false;
    session.clearPreviewTime();
    if (auto* registry = MainComponentManager::getInstance())
        registry->updateTimer();   // the preview's marker moves

    delayedPreviewStart.stopTimer();
    if (immediate)
    {
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<MainComponent> (this),
                                          trackId, firstFrame, endFrame]
        {
            if (auto* editor = self.getComponent())
                editor->startPreviewStep (trackId, firstFrame, endFrame);
        });
        return;
    }
    delayedPreviewStart.trackId = trackId;
    delayedPreviewStart.firstFrame = firstFrame;
    delayedPreviewStart.endFrame = endFrame;
    delayedPreviewStart.startTimer (300);
}

void MainComponent::startPreviewStep (int trackId, int firstFrame, int endFrame)
{
    if (previewStopping || session.getTransportState() != 0)
        return;
    const auto& players = session.getTrackPlayers();
    const auto player = players.find (trackId);
    if (player == players.end() || player->second == nullptr || session.getArrangement().getClip (trackId) == nullptr)
        return;
    previewPlaying = true;
    previewTrack = trackId;

    auto* manager = MainComponentManager::getInstance();
    const float gain = getVolumePercent() / 100.0f * controlBar->getVolume();
    session.startPreview (trackId, firstFrame, endFrame, gain, manager != nullptr ? &manager->getPreviewEngines() : nullptr);
}

void MainComponent::setPreviewFrameRange (int firstFrame, int endFrame)
{
    if (previewPlaying)
        session.setPreviewFrameRange (firstFrame, endFrame);
}

void MainComponent::stopPreviewRendering()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    previewStopping = true;
    previewPlaying = false;
    previewRequested = false;
    trackPanel->notePreviewMarker = { -1, -1 };
    session.stopPreview();
    previewTrack = -1;
}

void MainComponent::endNotePreview()
{
    notePreviewActive = false;
    trackPanel->notePreviewNote = -1;
    stopPreviewRendering();
}

} // namespace harlune
