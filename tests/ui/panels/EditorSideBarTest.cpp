// Editors built with the real panel factory: the side bar over the editor component.

#include "ui/panels/EditorSideBar.h"
#include "ui/panels/PanelFactory.h"

#include "foundation/GlobalThreadPool.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

// Makes its editors with the real factory in place, so that their side bar is the real one behind
// an adapter. The factory is declared before the object that installs it and so outlives it.
class RealSideBar : public ::testing::Test
{
protected:
    // Tests use this to reach the controls themselves, since the editor hands out the adapter. It
    // works for an editor built while the factory is installed.
    static SideBar& sideBarOf (MainComponent& editor)
    {
        auto* adapter = dynamic_cast<EditorSideBar*> (&editor.getSideBar());
        EXPECT_NE (adapter, nullptr);
        return adapter->getSideBar();
    }

    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

TEST_F (RealSideBar, TheEditorRoutesItsQuestionsAndCommandsToIt)
{
    juce::ApplicationCommandManager commands;
    MainComponent editor (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    auto& s = sideBarOf (editor);

    // The view commands are registered with the editor's own.
    for (juce::CommandID id : { 22, 26, 30 })
        ASSERT_NE (commands.getCommandForID (id), nullptr) << id;
    EXPECT_EQ (commands.getCommandForID (31), nullptr) << "no track name toggle in the standalone editor";
    EXPECT_TRUE (commands.invokeDirectly (25, false));
    EXPECT_TRUE (s.scaleButton.getToggleState());

    // The scale, in the track panel's packing.
    s.selectScaleRoot (7);
    s.selectScaleIndex (3);
    // The editor answers with root and scale packed in one value, so it is unpacked to compare the
    // halves, 7 and 3.
    const auto scale = unpackScale (editor.getScale());
    EXPECT_EQ (scale.root, 7);
    EXPECT_EQ (scale.scaleIndex, 3);

    // The main voice reaches the render step.
    s.mainVoicePanSlider.setValue (-40.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getMainVoicePan(), -40.0f);
    editor.getSideBar().setMainControl (editMainPitchShift, 2.5f);
    // The pitch is read only after the queued messages have run; the pan above, set with a
    // synchronous notification, was there at once.
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (s.getMainVoicePitch(), 2.5f);
    EXPECT_EQ (editor.getMainVoicePitch(), 2.5f);

    EXPECT_FALSE (editor.showsMidiReference());
    EXPECT_EQ (editor.getDoubleClickSnap(), 1);
}

TEST_F (RealSideBar, TheBackgroundTrackPlaysInTheEditorsTransport)
{
    const auto folder = uniqueTestFolder ("sidebar-background");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Band.wav");
    {
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
        // The writer owns the stream once it is created. The inner block destroys it before the
        // file is opened below, which completes the WAV header and closes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    {
        // In a block of its own, so that the editor has let go of the file before the folder is
        // deleted.
        MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        auto& s = sideBarOf (editor);
        auto* adapter = dynamic_cast<EditorSideBar*> (&editor.getSideBar());
        ASSERT_NE (adapter, nullptr);

        EXPECT_FALSE (editor.hasBackgroundTrack());
        SideBarEditor& asEditor = *adapter;
        EXPECT_TRUE (asEditor.openBackgroundFile (file));
        EXPECT_TRUE (editor.hasBackgroundTrack());
        EXPECT_EQ (editor.getBackgroundTransport().getTotalLength(), 4410);

        // What the render step mixes and the export reads again.
        s.backgroundPanSlider.setValue (-30.0, juce::sendNotificationSync);
        // Taken after the pan is set, because mix is a copy and would not follow a later change.
        auto mix = editor.getBackgroundTrack();
        ASSERT_EQ (mix.source, &editor.getBackgroundTransport());
        EXPECT_EQ (mix.numChannels, 1);
        EXPECT_EQ (mix.pan, -30.0f);
        ASSERT_NE (editor.getBackgroundReader(), nullptr);
        EXPECT_EQ (editor.getBackgroundReader()->lengthInSamples, 4410);
        {
            auto& transport = editor.getBackgroundTransport();
            // The source is played by hand with no audio device, from position 0 and at the file's
            // own rate, so sample n of the block is sample n of the file.
            transport.prepareToPlay (256, 44100.0);
            transport.setPosition (0.0);
            transport.start();
            juce::AudioBuffer<float> block (2, 256);
            block.clear();
            mix.source->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 256));
            transport.stop();
            // Sample 100 is 0.25 * sin (5), about -0.24, far enough from 0 that silence fails. The
            // tolerance covers rounding to 16 bits.
            EXPECT_NEAR (block.getSample (0, 100), 0.25f * std::sin (0.05f * 100.0f), 1.0e-3f) << "the file's samples";
        }
        EXPECT_FALSE (asEditor.openBackgroundFile (folder.getChildFile ("missing.wav")));
        EXPECT_TRUE (editor.hasBackgroundTrack()) << "an unreadable file leaves the track that plays";

        asEditor.removeBackgroundTrack();
        EXPECT_FALSE (editor.hasBackgroundTrack());
        EXPECT_EQ (editor.getBackgroundTrack().source, nullptr);
        EXPECT_EQ (editor.getBackgroundReader(), nullptr);
        EXPECT_FALSE (editor.isTransportPlaying());
        juce::ignoreUnused (s);
    }
    folder.deleteRecursively();
}

TEST_F (RealSideBar, ABackgroundFilesLevelCurveIsMeasuredOffTheMessageThreadAndDrawnBehindTheNotes)
{
    GlobalThreadPool pool { 1 };
    const auto folder = uniqueTestFolder ("sidebar-background-levels");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Band.wav");
    constexpr int length = 44100 * 2;
    {
        // One second of a tone of peak 0.5, one second of silence.
        juce::AudioBuffer<float> band (2, length);
        band.clear();
        for (int i = 0; i < length / 2; ++i)
            for (int c = 0; c < 2; ++c)
                band.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (band, 0, length);
    }
    {
        MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        editor.setSize (1200, 700);
        auto& asEditor = *dynamic_cast<SideBarEditor*> (&editor.getSideBar());
        ASSERT_TRUE (asEditor.openBackgroundFile (file));

        // The curve's values stay null until the measurement is done. dispatchUntil() keeps
        // messages running meanwhile, so that the result can be delivered on this thread.
        const auto measured = [&] { return editor.getBackgroundLevelCurve().values != nullptr; };
        ASSERT_TRUE (test::dispatchUntil (measured));
        const auto curve = editor.getBackgroundLevelCurve();
        EXPECT_EQ (curve.hopSamples, 256);
        EXPECT_EQ (curve.sampleRate, 44100.0);
        EXPECT_EQ (curve.offsetSamples, 0.0);
        // Rounded up to take in the last, partly filled hop: 88200 / 256 = 344.5, so 345 values.
        ASSERT_EQ (curve.values->size(), (size_t) (length + 255) / 256);
        // Value 40 covers samples 10240 to 10495, well inside the tone. A wave is about 126
        // samples long, so a hop of 256 holds a full one and reaches its peak.
        EXPECT_NEAR ((*curve.values)[40], 0.5f, 0.01f) << "the tone";
        EXPECT_EQ (curve.values->back(), 0.0f) << "the silence";

        // The track panel draws it behind the notes, in the view's middle.
        auto& panel = editor.getTrackPanel();
        // A scrolled panel has a negative position inside its viewport, so its negation is the
        // visible corner in the panel's own coordinates.
        const auto visible = juce::Rectangle<int> (-panel.getX(), -panel.getY(), editor.trackViewport.getViewWidth(),
                                                   editor.trackViewport.getViewHeight());
        const auto withCurve = panel.createComponentSnapshot (visible);
        if (auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOTS", {}); dir.isNotEmpty())
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile ("track-panel-background.png"));
            // A FileOutputStream on an existing file starts at its end, so a picture from an
            // earlier run has to be overwritten from the start and cut off.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (withCurve, out);
        }

        // Removed, the curve goes (and a measurement still under way would not bring it back).
        asEditor.removeBackgroundTrack();
        EXPECT_EQ (editor.getBackgroundLevelCurve().values, nullptr);
        const auto withoutCurve = panel.createComponentSnapshot (visible);
        // Compares one line of pixels across the middle, with and without the curve. The tone
        // lasts a second, so about pixelsPerSecond columns should differ; 0.9 of that leaves room
        // for its edges.
        int differing = 0;
        const int y = withCurve.getHeight() / 2;
        for (int x = 0; x < withCurve.getWidth(); ++x)
            differing += withCurve.getPixelAt (x, y) != withoutCurve.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (differing, (int) (0.9f * panel.pixelsPerSecond)) << "the tone's second";
    }
    folder.deleteRecursively();
}

TEST_F (RealSideBar, ThePreviewChoosersRowsAreTheRangesTheTrackPanelAsksFor)
{
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    const auto defaults = editor.getPreviewRangeSettings();
    EXPECT_EQ (defaults.previewMode, 1);
    EXPECT_EQ (defaults.autoCycleMode, 0);
    EXPECT_EQ (defaults.previewEditingMode, 1);
    EXPECT_EQ (defaults.firstExtension, 1);
    EXPECT_EQ (defaults.secondExtension, -2);

    // Another editor's chooser wrote the settings: this side bar takes them, and so the editor.
    settings->setValue ("PreviewMode", 3);
    settings->setValue ("AutoCycleMode", 4);
    settings->setValue ("PreviewEditingMode", 2);
    // Two numbers in one text: 2 becomes the first extension, -3 the second.
    settings->setValue ("PreviewAutoCycleAdd", "2,-3");
    // A PropertiesFile tells its listeners of a change by a queued message, so the new values
    // reach the side bar only once messages are run.
    ASSERT_TRUE (test::dispatchPendingMessages());
    const auto chosen = editor.getPreviewRangeSettings();
    EXPECT_EQ (chosen.previewMode, 3);
    EXPECT_EQ (chosen.autoCycleMode, 4);
    EXPECT_EQ (chosen.previewEditingMode, 2);
    EXPECT_EQ (chosen.firstExtension, 2);
    EXPECT_EQ (chosen.secondExtension, -3);
}

TEST_F (RealSideBar, SnapCycleSnapsTheTimeBarsCycleAndTheEditorKeepsIt)
{
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto& s = sideBarOf (editor);
    auto& ruler = editor.getTimeRuler();
    s.timeButton.triggerClick();   // the time display snaps to whole seconds
    // triggerClick() posts the click rather than making it, so messages must run before its effect
    // is checked.
    ASSERT_TRUE (test::dispatchPendingMessages());
    ASSERT_FALSE (editor.getTrackPanel().showBeats);

    struct Case
    {
        std::pair<float, float> cycle, snapped;
    };
    const Case cases[] = {
        { { 1.3f, 3.6f }, { 1.0f, 4.0f } },
        { { 2.45f, 2.55f }, { 2.0f, 3.0f } },   // both ends on one second: the end that moved less keeps it
        { { 0.0f, 1.4f }, { 0.0f, 1.4f } },     // a cycle from 0 is left as it is
    };
    for (const auto& c : cases)
    {
        // Switched off silently, so that the click below turns it on, and so that the range
        // arrives unsnapped.
        s.snapCycleButton.setToggleState (false, juce::dontSendNotification);
        ruler.setCycleRange (c.cycle);
        ruler.setCycleEnabled (true);
        // The ruler's range reaches the editor by this change message; sent synchronously, it is
        // there for the next line, which checks that it has not been snapped yet.
        ruler.getChangeBroadcaster().sendSynchronousChangeMessage();
        ASSERT_EQ (editor.getCycleRange().start, c.cycle.first);

        s.snapCycleButton.triggerClick();
        ASSERT_TRUE (test::dispatchPendingMessages());
        ASSERT_TRUE (s.snapCycleButton.getToggleState());
        // For 1.3 to 3.6 the ends go to the nearest seconds, 1 and 4, and the ruler itself is
        // changed.
        EXPECT_EQ (ruler.getCycleRange(), c.snapped) << c.cycle.first;
        const auto cycle = editor.getCycleRange();
        EXPECT_EQ (std::make_pair (cycle.start, cycle.end), c.snapped) << "the editor took the time bar's range";
        EXPECT_TRUE (cycle.on);
    }

    // The side bar does not snap where the control bar's cycle button is disabled.
    editor.getControlBar().setTransportButtonsEnabled (false);
    EXPECT_FALSE (editor.isCycleButtonEnabled());
    s.snapCycleButton.setToggleState (false, juce::dontSendNotification);
    // The same range went to 1 and 4 in the first case; here it must come back unchanged, though
    // the snap button is clicked again.
    ruler.setCycleRange ({ 1.3f, 3.6f });
    ruler.getChangeBroadcaster().sendSynchronousChangeMessage();
    s.snapCycleButton.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (ruler.getCycleRange(), std::make_pair (1.3f, 3.6f));
}

} // namespace
} // namespace harlune
