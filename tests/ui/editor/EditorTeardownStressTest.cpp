// Editors built, fed with generated audio, played and destroyed again while their analysis runs
// or while the processing threads render them: each leaves every registry and thread behind.

#include "EditorTestSupport.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "analysis/SyntheticVoice.h"
#include "foundation/GlobalThreadPool.h"
#include "support/Waiting.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace harlune::test
{
namespace
{

/** Hands generated audio to the editor's analysis, as opening a file does. */
void openGenerated (MainComponent& editor, const juce::String& key, double seconds)
{
    PitchTrackResult request;
    request.reader = new MemoryAudioReader ({ sungLine ({ { 220.0, 0.05, seconds - 0.1 } }, 44100.0, seconds) }, 44100.0);
    request.sourceKey = key;
    request.editor = &editor;
    editor.getSession().queueSourceForAnalysis ({ 0, {}, key });
    PitchTrackTask::queueAnalysis (request);
    PitchTrackTask::startPendingJobs();
}

/** Runs the task's timer until the editor has a clip (or the waits' bound has passed). */
bool waitForClips (PitchTrackTask& task, MainComponent& editor)
{
    return test::waitUntil ([&] {
        task.timerCallback();
        return ! editor.getArrangement().clips.empty();
    });
}

TEST (EditorTeardown, EditorsDestroyedMidAnalysisAndMidPlayLeaveNothingBehind)
{
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    MainComponentManager manager;
    FakeStandalone standalone;
    auto settings = makeSettings();

    int played = 0;
    for (int round = 0; round < 50; ++round)
    {
        // Mid-analysis: a fresh source each round, so that no cached result short-cuts it.
        {
            auto editor = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
            openGenerated (*editor, "/generated/fresh-" + juce::String (round) + ".wav", 0.5);
            if (round % 2 == 1)
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }

        // Mid-play: the same source every round (the cache serves it after the first), played
        // through the audio callback on its own thread while the processing threads render it.
        auto editor = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        openGenerated (*editor, "/generated/played.wav", 0.5);
        ASSERT_TRUE (waitForClips (task, *editor)) << "round " << round;
        ASSERT_FALSE (editor->getTrackPlayers().empty());
        editor->startPlayback();
        std::atomic<bool> stop { false };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> block (2, 512);
            while (! stop.load())
            {
                editor->getSession().getNextAudioBlock (juce::AudioSourceChannelInfo (block));
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (round % 5));
        stop = true;
        audio.join();   // the device stops calling before its editor goes
        played += editor->isTransportPlaying() ? 1 : 0;
        editor.reset();

        EXPECT_TRUE (manager.getEditors().empty());
        EXPECT_FALSE (manager.isTimerRunning());
        EXPECT_FALSE (manager.getPreviewEngines().isBusy());
    }
    EXPECT_GT (played, 0);
}

} // namespace
} // namespace harlune::test
