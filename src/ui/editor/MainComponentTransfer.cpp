// MainComponent: the plug-in own track's transfer recording and the host-range test.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

void MainComponent::finishRecording()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    session.getTransferRecorder().finish();
}

void MainComponent::setRecordingArmed (bool armed)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (! armed)
    {
        finishRecording();
        return;
    }
    if (session.getTransferRecorder().isArmed())
        return;
    // A take the host's stop has ended but whose file is still being closed is finished first.
    finishRecording();

    // The recorder calls back on the message thread, while this editor shows its session; a
    // finished take waits in the session, which tells it (sessionRecordingFinished), and the
    // registry's next tick opens it.
    auto& recorder = session.getTransferRecorder();
    recorder.onProblem = [this] (const juce::String& title, const juce::String& text)
    {
        showInformation (title, text);
    };

    auto* processor = pluginBase != nullptr ? pluginBase->processor : nullptr;
    const int channels = processor != nullptr ? processor->getTotalNumOutputChannels() : 2;
    if (! recorder.arm (juce::File (transferFolder), std::max (1, channels)))
        showInformation ("Recording Failed", "Harlune could not use the transfer folder\n" + transferFolder);
}

std::optional<MainComponent::FinishedTake> MainComponent::takeFinishedTake()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (session.getFinishedTakes().empty())
        return std::nullopt;
    auto take = std::move (session.getFinishedTakes().front());
    session.getFinishedTakes().pop_front();
    recordingStartPosition = take.startPosition;
    return take;
}

BackgroundLevelCurve MainComponent::getRecordingLevelCurve() const
{
    const auto& levels = session.getLiveRecordingLevels();
    if (levels.empty() || recordingLevelStep <= 0 || recordingLevelRate <= 0.0)
        return {};
    return { &levels, recordingLevelStep, recordingLevelRate, (double) recordingLevelStart };
}

void MainComponent::refreshRecordingLevels()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const bool armed = session.getTransferRecorder().isArmed();
    if (! armed && ! followingRecordingLevels)
        return;
    // The copy after the recorder stopped is its last: the writer thread has ended by then.
    followingRecordingLevels = armed;
    session.setLiveRecordingLevels (session.getTransferRecorder().getLevelCurve());
    recordingLevelStep = session.getTransferRecorder().getLevelStep();
    recordingLevelRate = session.getTransferRecorder().getRecordingSampleRate();
    recordingLevelStart = session.getTransferRecorder().getStartPosition();
    if (! armed)
    {
        trackPanel->overviewDirty = true;
        trackPanel->notesChangedBroadcaster.sendChangeMessage();
        trackPanel->repaint();
    }
}

} // namespace harlune
