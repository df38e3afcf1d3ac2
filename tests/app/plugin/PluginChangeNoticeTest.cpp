// The host hears of every change of what an instance stores, so that it marks its project
// modified (and asks before it quits); restoring and playing tell it nothing.

#include "PluginTestSupport.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/SyntheticVoice.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/panels/EditorSideBar.h"

#include <gtest/gtest.h>

namespace harlune::test
{

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    /** Counts the processor's notices that its stored (non-parameter) state changed: the VST3
        wrapper's "set dirty". */
    struct StateNotices final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // The same callback also reports changes of latency, programs and parameter
            // information, which do not count here.
            if (details.nonParameterStateChanged)
                ++count;
        }
        int count = 0;
    };

    struct Instance
    {
        // The listener is added last, so what the processor reports directly while it is prepared
        // and given its track is not counted.
        Instance()
        {
            head.rate = rate;
            processor.setPlayHead (&head);
            processor.prepareToPlay (rate, blockSize);
            processor.ensureOwnTrack();
            processor.addListener (&notices);
        }
        // Members are destroyed in reverse order, notices before processor, so the listener has to
        // be detached before either goes.
        ~Instance() { processor.removeListener (&notices); }

        MainComponent& editor() { return processor.getOwnTrack()->editor; }

        void play (const std::vector<float>& samples, size_t from, int n)
        {
            playHostBlock (processor, head, samples, from, n);
        }

        FakePlayHead head;
        PluginProcessor processor;
        StateNotices notices;
    };

    // Meant to be polled: each call first runs the task's timer callback to take in finished
    // results, then asks whether no source is pending and exactly one clip exists.
    bool analysed (MainComponent& editor)
    {
        PitchTrackTask::getInstance()->timerCallback();
        return ! editor.getSession().hasPendingSources() && editor.getArrangement().clips.size() == 1;
    }
}

class PluginChangeNotices : public ::testing::Test, public PluginHomeFixture
{
};

TEST_F (PluginChangeNotices, EveryKindOfChangeTellsTheHostAndRestoringOrPlayingDoesNot)
{
    const auto vocal = sungLine ({ { 220.0, 0.2, 0.6 }, { 247.0, 1.0, 0.6 } }, rate, 2.0);
    Instance instance;
    auto& editor = instance.editor();
    auto& notices = instance.notices.count;

    // A take: armed, played by the host, stopped, analysed.
    editor.setRecordingArmed (true);
    // 2 s at 44.1 kHz are 88200 samples, which makes 173 blocks; the last starts at 88064 with 136
    // samples left.
    for (size_t at = 0; at < vocal.size(); at += blockSize)
        instance.play (vocal, at, blockSize);
    instance.head.playing = false;
    // The processor learns of the stop from the play head during a block, so one more block is
    // needed to end the recording.
    instance.play (vocal, 0, blockSize);
    ASSERT_TRUE (waitFor ([&] { return analysed (editor); }, std::chrono::minutes (2)));
    EXPECT_TRUE (waitFor ([&] { return notices > 0; })) << "a take";
    // Delivers what the take still has outstanding before the next baseline is read; a late notice
    // would otherwise be blamed on playing.
    deliverSessionNotices (editor);

    // Playing it tells nothing.
    int before = notices;
    instance.head.playing = true;
    instance.head.samples = 0;
    // 40 blocks are 20480 samples, about 0.46 s, so playback stays within the 2 s take.
    for (int i = 0; i < 40; ++i)
        instance.play (vocal, (size_t) i * blockSize, blockSize);
    // Notices may travel through the message queue. Without emptying it, the comparison could pass
    // before an unwanted one arrived.
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (notices, before) << "playing";

    struct Change { const char* what; std::function<void()> make; };
    auto& arrangement = editor.getArrangement();
    const auto clipId = arrangement.clips.begin()->first;
    const auto sourceId = arrangement.clips.begin()->second->sourceId;
    auto& sideBar = dynamic_cast<EditorSideBar&> (editor.getSideBar()).getSideBar();
    // The order matters: undo needs the edit before it, and redo needs the undo.
    const Change changes[] {
        { "an edit", [&] { arrangement.setSelectedNotesPitch ({ { sourceId, { 0 } } }, true, clipId, 2.0f); } },
        { "undo", [&] { editor.undoSteps (1); } },
        { "redo", [&] { editor.redoSteps (1); } },
        { "a harmony voice", [&] { editor.getHarmonyPane().addVoice (1); } },   // as its "+" button does
        { "the scale", [&] { sideBar.selectScaleRoot (4); } },
        { "the project's tempo", [&] { sideBar.setBpmText (97.0); } },
    };
    for (const auto& change : changes)
    {
        // A new baseline for each change. The test asks for more than before, not for exactly one,
        // since one change may send several notices.
        before = notices;
        change.make();
        EXPECT_TRUE (waitFor ([&] { return notices > before; })) << change.what;
    }

    // The state restored into a second instance tells its host nothing.
    juce::MemoryBlock saved;
    instance.processor.getStateInformation (saved);
    Instance second;
    second.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    // Gives a queued notice the chance to arrive, so that a count of zero means something.
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (second.notices.count, 0) << "restoring";
}

} // namespace harlune::test
