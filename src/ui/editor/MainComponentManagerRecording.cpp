// MainComponentManager: the timer's steps for a plug-in track's transfer recording.

#include "ui/editor/MainComponentManager.h"

#include "model/TimeMapRegistry.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginBase.h"
#include "ui/editor/project/ProjectCommands.h"

namespace harlune
{

namespace
{
    /** The timeline keeps this much room after the recorded end, and grows by the step. */
    constexpr float timelineRoomSeconds = 3.0f;
    constexpr float timelineGrowthSeconds = 10.0f;
}

void MainComponentManager::tickRecording (MainComponent& editor)
{
    auto& recorder = editor.getTransferRecorder();
    editor.refreshRecordingLevels();
    if (recorder.isArmed())
    {
        auto& panel = editor.getTrackPanel();
        const double rate = recorder.getRecordingSampleRate();
        const double recorded = rate > 0.0 ? (double) recorder.getRecordedSamples() / rate : 0.0;
        if (recorded > panel.timelineLength - timelineRoomSeconds)
        {
            panel.timelineLength += timelineGrowthSeconds;
            panel.updateSize();
        }
        panel.overviewDirty = true;
        panel.notesChangedBroadcaster.sendChangeMessage();
        panel.repaint();
    }
    else if (editor.getControlBar().isRecordButtonOn())
    {
        editor.getControlBar().setRecordButton (false);
    }

    // Every take that finished since the last tick, oldest first.
    while (editor.isRecordedFileWaiting())
        openFinishedRecording (editor);
}

void MainComponentManager::openFinishedRecording (MainComponent& editor)
{
    // Taken before anything can run the message loop, so that a nested tick opens only later takes.
    const auto take = editor.takeFinishedTake();
    if (! take.has_value())
        return;
    const auto& recorded = take->tempos;
    const uint64_t key = editor.getTimeMapKey();
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedWriteLock wl (registry.getLock());
        if (! recorded.empty())
        {
            mergeRecordedTempos (registry.getOrCreateTimeMap (key), recorded);
            registry.rebuildTempoMap (key);

            // Every track on this time map converts its host loop again by the new map.
            for (auto* other : std::vector<MainComponent*> (editors))
            {
                auto* base = other->getPluginBase();
                if (base == nullptr || other->getTimeMapKey() != key)
                    continue;
                base->applyHostCycle();
                other->timingInformationChanged();
            }
        }
    }

    openFile (editor, take->file, true);
}

} // namespace harlune
