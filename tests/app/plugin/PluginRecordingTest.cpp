// The own track's transfer recording as the user runs it: armed from the control bar's record
// button, fed by the host's blocks, finished by the host's stop, and opened by the editor
// registry's timer where it was recorded.

#include "PluginTestSupport.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/SyntheticVoice.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/panels/EditorControlBar.h"
#include "ui/views/EditorViews.h"
#include "ui/widgets/BrightnessManager.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace harlune::test
{

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    /** An instance with its own track on a fake play head at 44.1 kHz. */
    struct Instance
    {
        Instance()
        {
            head.rate = rate;
            processor.setPlayHead (&head);
            processor.prepareToPlay (rate, blockSize);
            processor.ensureOwnTrack();
        }

        MainComponent& editor() { return processor.getOwnTrack()->editor; }
        juce::Button& recordButton()
        {
            return dynamic_cast<EditorControlBar&> (editor().getControlBar()).getBar().getRecordButton();
        }

        /** The samples from `from` on, in both channels, as one host block. */
        void play (const std::vector<float>& samples, size_t from, int n)
        {
            playHostBlock (processor, head, samples, from, n);
        }

        FakePlayHead head;
        PluginProcessor processor;
    };

    bool analysed (MainComponent& editor)
    {
        PitchTrackTask::getInstance()->timerCallback();
        return ! editor.getSession().hasPendingSources() && editor.getArrangement().clips.size() == 1;
    }

    const TrackAnalysis* onlySource (MainComponent& editor)
    {
        auto& arrangement = editor.getArrangement();
        return arrangement.clips.empty() ? nullptr : arrangement.getSource (arrangement.clips.begin()->second->sourceId);
    }
}

class PluginRecording : public ::testing::Test, public PluginHomeFixture
{
};

TEST_F (PluginRecording, ATakeArmedFromTheRecordButtonIsOpenedWhereItWasRecordedWithTheVocalsNotes)
{
    const auto vocal = sungLine ({ { 220.0, 0.2, 0.6 }, { 247.0, 1.0, 0.6 } }, rate, 2.0);

    Instance instance;
    ASSERT_NE (MainComponentManager::getInstance(), nullptr);
    auto& editor = instance.editor();
    auto& panel = editor.getTrackPanel();
    panel.timelineLength = 4.0f;

    instance.recordButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return editor.getTransferRecorder().isArmed(); }));
    EXPECT_FALSE (editor.isRecording());

    // One second into the host's timeline; the host slows down half way through the take.
    instance.head.samples = (int64_t) rate;
    for (size_t at = 0; at < vocal.size(); at += blockSize)
    {
        if (at >= vocal.size() / 2)
            instance.head.tempo = 100.0;
        instance.play (vocal, at, blockSize);
    }
    EXPECT_TRUE (editor.isRecording());

    // While the host still plays, the timeline grows once the take comes within 3 s of its end.
    ASSERT_TRUE (waitFor ([&] { return panel.timelineLength == 14.0f; }));

    instance.head.playing = false;
    instance.play (vocal, 0, blockSize);
    ASSERT_TRUE (waitFor ([&] { return analysed (editor); }, std::chrono::minutes (2)));
    EXPECT_FALSE (editor.getTransferRecorder().isArmed());
    EXPECT_FALSE (instance.recordButton().getToggleState());
    EXPECT_FALSE (editor.isRecordedFileWaiting());

    // The file holds the fed samples, from the block that started the take on.
    const auto takes = transferFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (takes.size(), 1);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (takes[0].createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto recorded = (int) (vocal.size() + blockSize - 1) / blockSize * blockSize;
    ASSERT_EQ (reader->lengthInSamples, recorded);
    juce::AudioBuffer<float> back (2, recorded);
    reader->read (&back, 0, recorded, 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < recorded; ++i)
            ASSERT_EQ (back.getSample (c, i), (size_t) i < vocal.size() ? vocal[(size_t) i] : 0.0f) << c << " " << i;

    // The clip lies where the take was recorded and plays the take.
    const auto& clip = *editor.getArrangement().clips.begin()->second;
    EXPECT_DOUBLE_EQ (clip.position, 1.0);
    ASSERT_EQ (editor.getTrackPlayers().size(), 1u);

    // The two tempos of the take went into the shared time map.
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedReadLock rl (registry.getLock());
        const auto* map = registry.findTimeMap (editor.getTimeMapKey());
        ASSERT_NE (map, nullptr);
        EXPECT_TRUE (map->merged);
        ASSERT_EQ (map->records.size(), 2u);
        EXPECT_DOUBLE_EQ (map->records[0].tempo, 120.0);
        EXPECT_DOUBLE_EQ (map->records[0].time, 1.0);
        EXPECT_DOUBLE_EQ (map->records[1].tempo, 100.0);
    }

    // The notes are those of analysing the take directly.
    Instance direct;
    ASSERT_TRUE (openFile (direct.editor(), takes[0], false));
    ASSERT_TRUE (waitFor ([&] { return analysed (direct.editor()); }, std::chrono::minutes (2)));
    const auto* taken = onlySource (editor);
    const auto* expected = onlySource (direct.editor());
    ASSERT_NE (taken, nullptr);
    ASSERT_NE (expected, nullptr);
    ASSERT_GE (expected->notes.size(), 2u);
    ASSERT_EQ (taken->notes.size(), expected->notes.size());
    for (size_t k = 0; k < expected->notes.size(); ++k)
    {
        EXPECT_EQ (taken->notes[k].start, expected->notes[k].start) << k;
        EXPECT_EQ (taken->notes[k].end, expected->notes[k].end) << k;
        EXPECT_EQ (taken->notes[k].pitch, expected->notes[k].pitch) << k;
    }
}

TEST_F (PluginRecording, ArmingWhileTheLastTakeIsStillBeingClosedFinishesThatTakeFirst)
{
    Instance instance;
    auto& editor = instance.editor();
    auto& recorder = editor.getTransferRecorder();
    editor.setRecordingArmed (true);
    ASSERT_TRUE (recorder.isArmed());

    const std::vector<float> signal (blockSize * 200, 0.25f);
    for (size_t at = 0; at < signal.size(); at += blockSize)
        instance.play (signal, at, blockSize);
    instance.head.playing = false;
    instance.play (signal, 0, blockSize);   // the host stops: the writer closes the take

    // Armed again before the message thread heard of the end: the take is finished and waits to
    // be opened, and the recorder is armed for the next one, with nothing to tell the user.
    editor.setRecordingArmed (true);
    EXPECT_TRUE (recorder.isArmed());
    EXPECT_TRUE (editor.isRecordedFileWaiting());
    EXPECT_EQ (editor.getOpenInformationWindowCount(), 0);
    const auto takes = transferFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (takes.size(), 1);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (takes[0].createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) signal.size());

    // The registry still merges that take's tempo into the shared time map, although the
    // recorder now holds the next take's (none yet).
    ASSERT_TRUE (waitFor ([&] { return ! editor.isRecordedFileWaiting(); }));
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedReadLock rl (registry.getLock());
        const auto* map = registry.findTimeMap (editor.getTimeMapKey());
        ASSERT_NE (map, nullptr);
        EXPECT_TRUE (map->merged);
        ASSERT_EQ (map->records.size(), 1u);
        EXPECT_FALSE (map->records[0].placeholder);
    }
    editor.setRecordingArmed (false);
}

TEST_F (PluginRecording, TakesFinishedBeforeTheRegistrysTickAreAllOpenedInTheOrderTheyWereRecorded)
{
    // Take 1 from 1.0 s at 120 bpm, take 2 from 2.0 s at 100 bpm, laid over take 1's second half.
    const auto first = sungLine ({ { 220.0, 0.2, 1.4 } }, rate, 2.0);
    const auto second = sungLine ({ { 330.0, 0.2, 1.4 } }, rate, 2.0, 11);

    Instance instance;
    auto& editor = instance.editor();

    // No message loop runs from the first arming to the end of the second take, so the registry's
    // timer does not tick in between: arming finishes the take before it, which then waits.
    const auto record = [&] (const std::vector<float>& take, double start, double tempo)
    {
        editor.setRecordingArmed (true);
        ASSERT_TRUE (editor.getTransferRecorder().isArmed());
        instance.head.playing = true;
        instance.head.tempo = tempo;
        instance.head.samples = (int64_t) (start * rate);
        for (size_t at = 0; at < take.size(); at += blockSize)
            instance.play (take, at, blockSize);
        instance.head.playing = false;
        instance.play (take, 0, blockSize);   // the host stops: the writer closes the take
    };
    record (first, 1.0, 120.0);
    record (second, 2.0, 100.0);
    editor.setRecordingArmed (false);
    ASSERT_TRUE (editor.isRecordedFileWaiting());
    ASSERT_EQ (transferFolder().findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2);

    ASSERT_TRUE (waitFor ([&]
    {
        PitchTrackTask::getInstance()->timerCallback();
        return ! editor.isRecordedFileWaiting() && ! editor.getSession().hasPendingSources()
               && ! editor.getArrangement().clips.empty();
    }, std::chrono::minutes (2)));

    // Both takes are in the document, each where it was recorded with its own notes, and the
    // later one lies over the earlier one: take 1 ends where take 2 begins.
    auto& arrangement = editor.getArrangement();
    ASSERT_EQ (arrangement.clips.size(), 2u);
    ASSERT_EQ (editor.getTrackPlayers().size(), 2u);
    std::vector<const Clip*> clips;
    for (const auto& [id, clip] : arrangement.clips)
        clips.push_back (clip.get());
    std::sort (clips.begin(), clips.end(), [] (auto* a, auto* b) { return a->position < b->position; });
    const double takeLength = (double) ((first.size() + blockSize - 1) / blockSize * blockSize) / rate;
    const struct { double position, end, pitch; } expected[] = { { 1.0, 2.0, 57.0 }, { 2.0, 2.0 + takeLength, 64.0 } };
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_DOUBLE_EQ (clips[k]->position, expected[k].position) << k;
        EXPECT_NEAR (clips[k]->endTime, expected[k].end, 0.02) << k;   // a take's clip ends on its last frame
        const auto* source = arrangement.getSource (clips[k]->sourceId);
        ASSERT_NE (source, nullptr);
        ASSERT_FALSE (source->notes.empty()) << k;
        const auto& longest = *std::max_element (source->notes.begin(), source->notes.end(), [] (auto& a, auto& b)
        {
            return a.end - a.start < b.end - b.start;
        });
        EXPECT_NEAR (longest.pitch, expected[k].pitch, 0.25) << k;
    }

    // Each take's tempo went into the shared time map, take 1's first.
    auto& registry = TimeMapRegistry::getInstance();
    const juce::ScopedReadLock rl (registry.getLock());
    const auto* map = registry.findTimeMap (editor.getTimeMapKey());
    ASSERT_NE (map, nullptr);
    ASSERT_EQ (map->records.size(), 2u);
    EXPECT_DOUBLE_EQ (map->records[0].time, 1.0);
    EXPECT_DOUBLE_EQ (map->records[0].tempo, 120.0);
    EXPECT_DOUBLE_EQ (map->records[1].time, 2.0);
    EXPECT_DOUBLE_EQ (map->records[1].tempo, 100.0);
}

TEST_F (PluginRecording, TheTakesLevelCurveIsDrawnInTheOverviewAndBehindTheNotesUntilItsClipIsBuilt)
{
    Instance instance;
    auto& editor = instance.editor();
    editor.setSize (1200, 700);
    auto& panel = editor.getTrackPanel();
    editor.setRecordingArmed (true);
    ASSERT_TRUE (editor.getTransferRecorder().isArmed());

    // A steady tone of peak 0.5 from one second into the host's timeline.
    std::vector<float> tone ((size_t) rate * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / (float) rate);
    instance.head.samples = (int64_t) rate;
    for (size_t at = 0; at < tone.size(); at += blockSize)
        instance.play (tone, at, blockSize);
    ASSERT_TRUE (editor.isRecording());

    // The registry's timer takes the recorder's curve: one value per 256 samples from 1 s on.
    // The writer thread extends it as it drains the blocks, so wait until nearly all two seconds
    // are in (the drawing below needs 1.9 s of it).
    ASSERT_TRUE (waitFor ([&] { auto c = editor.getRecordingLevelCurve();
                                return c.values != nullptr && c.values->size() >= (size_t) (1.95 * rate / 256.0); }));
    const auto curve = editor.getRecordingLevelCurve();
    EXPECT_EQ (curve.hopSamples, 256);
    EXPECT_EQ (curve.sampleRate, rate);
    EXPECT_EQ (curve.offsetSamples, rate);
    EXPECT_NEAR (curve.values->back(), 0.5f, 0.01f);

    // The overview fills the curve's envelope in its recording colour, from 1 s on, and nothing
    // before it.
    auto& overview = dynamic_cast<OverviewView&> (editor.getOverview()).getPanel();
    overview.setSize (400, 40);
    overview.renderOverview();
    const auto image = overview.getImage();
    ASSERT_TRUE (image.isValid());
    const float L = panel.timelineLength;
    const auto xAt = [&] (double seconds) { return (int) (seconds / L * image.getWidth()); };
    const auto recordingColour = scaled (0xff3e3e3e, 1.25f);
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == 255;
    };
    const int mid = image.getHeight() / 2;
    EXPECT_TRUE (near (image.getPixelAt (xAt (1.5), mid), recordingColour));
    EXPECT_TRUE (near (image.getPixelAt (xAt (2.5), mid + image.getHeight() / 5), recordingColour)) << "half the height at 0.5";
    EXPECT_EQ (image.getPixelAt (xAt (0.5), mid).getAlpha(), 0) << "nothing before the take";

    // Behind the notes of the track panel, up to the play head: the view with the curve differs
    // from the same view without it.
    panel.playheadTime = 2.9f;
    const auto visible = juce::Rectangle<int> (-panel.getX(), -panel.getY(), editor.trackViewport.getViewWidth(),
                                               editor.trackViewport.getViewHeight());
    const auto withCurve = panel.createComponentSnapshot (visible);
    const auto kept = editor.getSession().getLiveRecordingLevels();
    editor.getSession().setLiveRecordingLevels ({});
    const auto withoutCurve = panel.createComponentSnapshot (visible);
    editor.getSession().setLiveRecordingLevels (kept);
    int differing = 0;
    const int y = withCurve.getHeight() / 2;
    for (int x = 0; x < withCurve.getWidth(); ++x)
        differing += withCurve.getPixelAt (x, y) != withoutCurve.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, (int) (1.5 * panel.pixelsPerSecond)) << "the curve's 1.9 s to the play head";

    if (auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOTS", {}); dir.isNotEmpty())
        for (const auto& [name, shot] : { std::pair<const char*, juce::Image> { "overview-recording.png", image },
                                          { "track-panel-recording.png", withCurve } })
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile (name));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (shot, out);
        }

    // The host stops: the take becomes a clip, which takes the curve's place.
    instance.head.playing = false;
    instance.play (tone, 0, blockSize);
    ASSERT_TRUE (waitFor ([&] { return analysed (editor); }, std::chrono::minutes (2)));
    EXPECT_EQ (editor.getRecordingLevelCurve().values, nullptr);
}

TEST_F (PluginRecording, ATransferFileThatCannotBeMadeIsToldOnceInAnInformationWindow)
{
    Instance instance;
    auto& editor = instance.editor();
    instance.recordButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return editor.getTransferRecorder().isArmed(); }));

    // The folder turns into a file under the armed recorder.
    ASSERT_TRUE (transferFolder().deleteRecursively());
    ASSERT_TRUE (transferFolder().replaceWithText ("not a folder"));

    const std::vector<float> signal (blockSize * 40, 0.25f);
    for (size_t at = 0; at < signal.size(); at += blockSize)
        instance.play (signal, at, blockSize);
    ASSERT_TRUE (waitFor ([&] { return editor.getOpenInformationWindowCount() > 0; }));
    for (size_t at = 0; at < signal.size(); at += blockSize)
        instance.play (signal, at, blockSize);   // nothing is tried again
    ASSERT_TRUE (waitFor ([&] { return ! instance.recordButton().getToggleState(); }));

    EXPECT_EQ (editor.getOpenInformationWindowCount(), 1);
    EXPECT_EQ (editor.getLastInformation().first, "Recording Failed");
    EXPECT_FALSE (editor.isRecordedFileWaiting());

    // A folder that cannot be made at all is told when the button arms.
    auto* shown = *editor.getInformationWindows().begin();
    editor.closeChildWindow (shown, 0);   // as its button does: out of the editor, then deleted
    delete shown;
    instance.recordButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return editor.getOpenInformationWindowCount() > 0; }));
    EXPECT_FALSE (editor.getTransferRecorder().isArmed());
    EXPECT_EQ (editor.getLastInformation().first, "Recording Failed");
}

} // namespace harlune::test
