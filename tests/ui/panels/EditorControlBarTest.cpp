// Editors built with the real panel factory: the control bar over the editor component.

#include "ui/panels/ControlBarTestSupport.h"
#include "ui/panels/EditorControlBar.h"
#include "ui/panels/PanelFactory.h"

#include "session/intake/FakeHostTrack.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

/** A bound host document that records the transport requests. */
class RecordingBinding final : public HostDocumentBinding, public HostPlaybackControl
{
public:
    HostTrackBinding& getTrackBinding() override { return track; }
    // One object is both binding and playback control, so start, stop and position requests can
    // all be recorded here.
    HostPlaybackControl* getPlaybackControl() override { return this; }
    void requestHostPlaybackPosition (bool whilePlaying, float seconds) override { positions.push_back ({ whilePlaying, seconds }); }
    void notifyOtherEditors() override {}
    void setHostCycle (bool, double, double) override {}
    uint64_t getDocumentKey() const override { return 1; }

    void requestStartPlayback() override { ++starts; }
    void requestStopPlayback() override { ++stops; }
    void requestSetPlaybackPosition (double) override {}
    void requestSetCycleRange (double, double) override {}
    void requestEnableCycle (bool) override {}

    SimulatedHost host;
    FakeHostTrack track { host, nullptr };
    std::vector<std::pair<bool, float>> positions;
    int starts = 0, stops = 0;
};

// The editor holds its bar by an interface; the cast gives null when the editor was made without
// the real panels, which the install test uses as its check.
EditorControlBar* realBarOf (MainComponent& editor)
{
    return dynamic_cast<EditorControlBar*> (&editor.getControlBar());
}

// Installs the factory before a test body makes its editors, since an editor takes its panels when
// it is built. The factory is declared ahead of the object that installs it and so outlives it.
// The settings are shared by the editors of one test, but not between tests.
class RealPanels : public ::testing::Test
{
protected:
    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

// A plain TEST, not RealPanels, because it must begin with no factory installed.
TEST (PanelFactoryInstall, EditorsMadeAfterInstallingGetTheRealPanels)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    double progress = 0.0;
    {
        MainComponent before (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        EXPECT_EQ (realBarOf (before), nullptr);
        EXPECT_EQ (before.createExportProgressView (progress), nullptr);
    }

    installPanelFactory();
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    // Removed again at once, before an assertion can end the test early and leave it in place for
    // others. The editor above keeps its panels, and still makes the real progress view further
    // down.
    EditorPanelFactory::install (nullptr);

    auto* bar = realBarOf (editor);
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getComponent().getParentComponent(), &editor);
    EXPECT_TRUE (bar->getBar().getVolumeSlider().isVisible());
    // The real side bar: the next command target, with no scale chosen yet.
    EXPECT_NE (editor.getSideBar().getCommandTarget(), nullptr);
    EXPECT_EQ (editor.getScale(), -1);
    // An export shows the real progress panel over the editor.
    auto view = editor.createExportProgressView (progress);
    ASSERT_NE (view, nullptr);
    EXPECT_FALSE (view->isShowingModal());
}

TEST_F (RealPanels, APlugInEditorStartsWithItsTransportButtonsDisabledUntilAHostDocumentIsBound)
{
    PluginBase base (nullptr, settings.get());
    auto* bar = realBarOf (base.editor);
    ASSERT_NE (bar, nullptr);
    auto& b = bar->getBar();
    for (auto* button : { &b.getStopButton(), &b.getRewindButton(), &b.getPlayButton(), &b.getForwardButton(),
                          &b.getCycleButton() })
    {
        EXPECT_FALSE (button->isEnabled());
        // The id is there only while the buttons are disabled; binding a host document clears it
        // below.
        EXPECT_EQ (button->getComponentID(), "alwaysToolTip");
    }
    EXPECT_TRUE (b.getRecordButton().isVisible());
    EXPECT_FALSE (b.getVolumeSlider().isVisible());

    RecordingBinding binding;
    // From here the editor's buttons follow the host. The same five are checked again, now enabled
    // and without the id, while the record button goes.
    base.editor.setHostDocumentBinding (&binding);
    for (auto* button : { &b.getStopButton(), &b.getRewindButton(), &b.getPlayButton(), &b.getForwardButton(),
                          &b.getCycleButton() })
    {
        EXPECT_TRUE (button->isEnabled());
        EXPECT_TRUE (button->getComponentID().isEmpty());
    }
    EXPECT_EQ (b.getPlayButton().getTooltip(), "Play/Pause");
    EXPECT_FALSE (b.getRecordButton().isVisible());
    EXPECT_FALSE (b.getPlayButton().getToggleState());

    // The transport now goes to the host: play asks it to start, stop to stop and rewind to 0.
    b.getPlayButton().onClick();
    EXPECT_EQ (binding.starts, 1);
    base.hostTime = 3.0f;
    b.getStopButton().onClick();
    EXPECT_EQ (binding.stops, 1);
    ASSERT_EQ (binding.positions.size(), 1u);
    // Stop sends two requests: the stop itself and a position of 0 with the flag for playing off.
    EXPECT_EQ (binding.positions[0], std::make_pair (false, 0.0f));
    EXPECT_EQ (base.hostTime.load(), 0.0f);
    // The binding is declared after base and so dies first; unbinding here keeps the editor from
    // holding a dangling pointer.
    base.editor.setHostDocumentBinding (nullptr);
}

TEST_F (RealPanels, TheVolumeSliderScalesWhatTheAudioCallbackOutputs)
{
    ProducerEditor editor (&standalone, *settings);
    auto* bar = realBarOf (editor);
    ASSERT_NE (bar, nullptr);
    auto& player = editor.addPlayer (0, 44100.0);
    editor.setTransportState (true);

    struct Case
    {
        double slider;
        float gain;
    };
    int produced = 0;
    for (const auto c : { Case { 0.5, 0.5f }, Case { 1.2, 1.2f }, Case { 0.0, 0.0f }, Case { 1.0, 1.0f } })
    {
        // Sent synchronously, so that the new gain is in place before the audio block below is
        // asked for.
        bar->getBar().getVolumeSlider().setValue (c.slider, juce::sendNotificationSync);
        // appendRamp() moves produced on, so the number of the block's first sample is saved
        // before it: 0, 256, 512, 768 over the four cases. The ramp makes a shifted or repeated
        // block show up as well as a wrong gain.
        const int first = produced;
        appendRamp (player, produced, 256);

        juce::AudioBuffer<float> out (2, 256);
        out.clear();
        editor.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
        // Samples 0, 37, 74 and so on of both channels. Sample 0 must already have the new gain,
        // so a fade from the last one, say from 1.2 down to 0, would fail.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; i += 37)
                ASSERT_FLOAT_EQ (out.getSample (ch, i), rampValue (first + i) * c.gain) << "slider " << c.slider;
    }
}

TEST_F (RealPanels, ModeButtonsReachTheTrackPanelAndTheHarmonyPane)
{
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto* bar = realBarOf (editor);
    ASSERT_NE (bar, nullptr);
    const auto buttons = ControlBarProbe::modeButtons (bar->getBar());

    struct Case
    {
        size_t button;
        int mode;
    };
    // Pitch/amplitude comes last: its click is then a real change of mode, and the drag check
    // after the loop starts from it. The first number is the button's place in the probe's list.
    for (const auto c : { Case { 1, TrackPanel::timingMode }, Case { 2, TrackPanel::pitchDrawingMode },
                          Case { 4, TrackPanel::harmonyMode }, Case { 5, TrackPanel::notesPlusMinusMode },
                          Case { 0, TrackPanel::pitchAmplitudeMode } })
    {
        buttons[c.button]->onClick();
        EXPECT_EQ (editor.getTrackPanel().editMode, c.mode);
        EXPECT_TRUE (buttons[c.button]->getToggleState());
        // The pane follows the mode both ways: harmony opens it and the notes case right after
        // closes it.
        EXPECT_EQ (editor.isHarmonyPaneShown(), c.mode == TrackPanel::harmonyMode);
        EXPECT_FALSE (editor.isOvertonePaneShown());
    }

    // A drag in the track panel keeps its mode.
    editor.getTrackPanel().mousePressed = true;
    buttons[1]->onClick();
    EXPECT_EQ (editor.getTrackPanel().editMode, TrackPanel::pitchAmplitudeMode);
    editor.getTrackPanel().mousePressed = false;
}

TEST_F (RealPanels, TheSideBarButtonShowsTheSideBarAndTheSettingsRestoreIt)
{
    {
        // This editor is gone before the next one is made, so the choice has to come back from the
        // settings.
        MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        auto& button = realBarOf (editor)->getBar().getSideBarButton();
        button.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (editor.isSideBarShown());
        EXPECT_TRUE (settings->getBoolValue ("ShowSidebar"));
    }
    MainComponent reopened (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    EXPECT_TRUE (reopened.isSideBarShown());
    EXPECT_TRUE (realBarOf (reopened)->getBar().getSideBarButton().getToggleState());
}

TEST_F (RealPanels, PlayStopAndTheCycleButtonActOnTheEditorsOwnTransport)
{
    ProducerEditor editor (&standalone, *settings);
    auto& b = realBarOf (editor)->getBar();

    // Nothing is prepared to render: play leaves the transport stopped; while playing it stops.
    b.getPlayButton().onClick();
    EXPECT_FALSE (editor.isTransportPlaying());
    editor.setTransportState (true);
    // Switched off so that the play button's stop can be seen to switch it back on.
    editor.setRealtimeRendering (false);
    b.getPlayButton().onClick();
    EXPECT_FALSE (editor.isTransportPlaying());
    EXPECT_TRUE (editor.isRealtimeRendering());

    editor.setTransportState (true);
    b.getStopButton().onClick();
    EXPECT_FALSE (editor.isTransportPlaying());
    EXPECT_FALSE (editor.isPlaying());

    b.getCycleButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (editor.getCycleRange().on);
    b.getCycleButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (editor.getCycleRange().on);
}

TEST_F (RealPanels, AProjectsBarStateSetsTheButtonsAndComesBackAsStored)
{
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto& bar = editor.getControlBar();
    auto& b = realBarOf (editor)->getBar();
    const ControlBarProjectState defaults = bar.getProjectState();
    EXPECT_FALSE (defaults.cycleOn);
    EXPECT_TRUE (defaults.noteModeOn);
    EXPECT_DOUBLE_EQ (defaults.volume, 1.0);

    // The second state turns over every flag of the first and changes the volume, so a field that
    // is stuck or not stored fails in one of the two.
    for (const ControlBarProjectState state : { ControlBarProjectState { true, true, false, 0.55, false },
                                                ControlBarProjectState { false, false, true, 1.2, true } })
    {
        bar.setProjectState (state);
        // Compared as a whole, then by what the editor and the buttons show, so a state that is
        // only stored and not acted on fails too.
        EXPECT_EQ (bar.getProjectState(), state);
        EXPECT_EQ (editor.getCycleRange().on, state.cycleOn);
        EXPECT_EQ (b.getPitchTrackViewButton().getToggleState(), ! state.noteModeOn);
        // The view step copies the bar's colour mode into the document.
        EXPECT_EQ (editor.getArrangement().colourRelativeToNote, state.colourRelativeToNote);
    }
}

TEST_F (RealPanels, TheMeterLightsSegmentsOfTheClampedLevelAndRepaintsOnlyOnAChange)
{
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto& bar = editor.getControlBar();
    auto& meter = realBarOf (editor)->getBar().getVolumeSlider();

    // 28 segments over 0 .. 1.2: level 1.0 lights 23; 1.5 is clamped to 1.0 and lights as many.
    bar.pushOutputLevel (1.0f);
    // 1.0 / 1.2 * 28 = 23.3, rounded to 23.
    EXPECT_EQ (meter.litSegments, 23);
    bar.pushOutputLevel (1.5f);
    EXPECT_EQ (meter.litSegments, 23);
    EXPECT_FLOAT_EQ (meter.meterLevel, 1.0f);
    EXPECT_FLOAT_EQ (meter.lastRawLevel, 1.5f);
    bar.pushOutputLevel (0.5f);
    EXPECT_EQ (meter.litSegments, 12);   // 11.67 rounded
    EXPECT_EQ (meter.shownLitSegments, 12);
}

TEST_F (RealPanels, ViewCommandsClickTheViewButtons)
{
    // Declared before the editor, which is given its address, so it outlives the editor.
    juce::ApplicationCommandManager commands;
    MainComponent editor (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    auto& b = realBarOf (editor)->getBar();
    ASSERT_TRUE (b.getNoteViewButton().getToggleState());
    // The false runs a command at once instead of posting it, so its effect can be checked on the
    // next line. Here 20 is the note view, 21 the pitch track view and 16 pitch drawing.
    EXPECT_TRUE (commands.invokeDirectly (20, false));   // already on: nothing changes
    EXPECT_TRUE (b.getNoteViewButton().getToggleState());
    EXPECT_TRUE (commands.invokeDirectly (21, false));
    EXPECT_TRUE (b.getPitchTrackViewButton().getToggleState());
    EXPECT_FALSE (b.getNoteViewButton().getToggleState());
    EXPECT_TRUE (editor.getTrackPanel().pitchTrackView);
    EXPECT_TRUE (commands.invokeDirectly (16, false));
    EXPECT_EQ (editor.getTrackPanel().editMode, TrackPanel::pitchDrawingMode);
}

} // namespace
} // namespace harlune
