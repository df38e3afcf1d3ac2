// MainComponent: the plug-in own track's transfer recording and the host-range test.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

void MainComponent::finishRecording()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    transferRecorder.finish();
}

void MainComponent::setRecordingArmed (bool armed)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (! armed)
    {
        finishRecording();
        return;
    }
    if (transferRecorder.isArmed())
        return;
    // A take the host's stop has ended but whose file is still being closed is finished first.
    finishRecording();

    // The recorder calls back on the message thread, while this editor owns it.
    // What the registry needs of a finished take is kept with it: the recorder forgets it when
    // it is armed again, which may happen before the registry's next tick.
    transferRecorder.onFinished = [this] (const juce::File& file)
    {
        finishedTakes.push_back ({ file, transferRecorder.getTempoChanges(), transferRecorder.getStartPosition() });
    };
    transferRecorder.onProblem = [this] (const juce::String& title, const juce::String& text)
    {
        showInformation (title, text);
    };

    auto* processor = pluginBase != nullptr ? pluginBase->processor : nullptr;
    const int channels = processor != nullptr ? processor->getTotalNumOutputChannels() : 2;
    if (! transferRecorder.arm (juce::File (transferFolder), std::max (1, channels)))
        showInformation ("Recording Failed", "Harlune could not use the transfer folder\n" + transferFolder);
}

std::optional<MainComponent::FinishedTake> MainComponent::takeFinishedTake()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (finishedTakes.empty())
        return std::nullopt;
    auto take = std::move (finishedTakes.front());
    finishedTakes.pop_front();
    recordingStartPosition = take.startPosition;
    return take;
}

BackgroundLevelCurve MainComponent::getRecordingLevelCurve() const
{
    if (clipState.liveRecordingLevels.empty() || recordingLevelStep <= 0 || recordingLevelRate <= 0.0)
        return {};
    return { &clipState.liveRecordingLevels, recordingLevelStep, recordingLevelRate, (double) recordingLevelStart };
}

void MainComponent::refreshRecordingLevels()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const bool armed = transferRecorder.isArmed();
    if (! armed && ! followingRecordingLevels)
        return;
    // The copy after the recorder stopped is its last: the writer thread has ended by then.
    followingRecordingLevels = armed;
    clipState.liveRecordingLevels = transferRecorder.getLevelCurve();
    recordingLevelStep = transferRecorder.getLevelStep();
    recordingLevelRate = transferRecorder.getRecordingSampleRate();
    recordingLevelStart = transferRecorder.getStartPosition();
    if (! armed)
    {
        trackPanel->overviewDirty = true;
        trackPanel->notesChangedBroadcaster.sendChangeMessage();
        trackPanel->repaint();
    }
}

bool MainComponent::hasProcessingRegionIn (float from, float to, bool& busy) const noexcept
{
    const juce::GenericScopedTryLock<juce::CriticalSection> sl (timingLock);
    busy = ! sl.isLocked();
    if (busy)
        return false;
    for (const auto& [start, end] : processingRegions)
        if (start <= to && from <= end)
            return true;
    return false;
}

} // namespace harlune
