// The editor's layout, painting, focus notice and the keys that are not commands.

#include "EditorTestSupport.h"

#include "platform/HostKind.h"
#include "session/intake/FakeHostTrack.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

// Checks how the editor lays itself out, which keys it handles itself and how modes that last
// while a key is held come to an end. The fixture's tests build an editor on its settings, then
// hand it sizes, key presses or focus changes by direct calls. Its panels come from the installed
// recording factory, so an effect shows either in the editor's own state or as a count or flag in
// PanelCalls. The editors are locals of the test bodies and so are gone before the fixture's
// members, whose raw pointers they were given.
class EditorKeys : public ::testing::Test
{
protected:
    // Stands before the factory built on it, and the factory before its installer. Members are
    // destroyed in reverse order, so the factory is uninstalled while both still exist.
    PanelCalls calls;
    RecordingPanelFactory factory { calls };
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

// The text character is left at 0, so a press is described by its key code and modifiers alone.
juce::KeyPress key (int code, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress (code, modifiers, 0);
}

TEST (EditorLayout, OverviewHeightFollowsTheEditorHeightWithinItsLimits)
{
    EXPECT_EQ (MainComponent::overviewHeightFor (600, true), 90);    // round (78) raised to 90
    EXPECT_EQ (MainComponent::overviewHeightFor (1000, true), 130);
    // 13 percent of 1300 would be 169, which is cut to 160.
    EXPECT_EQ (MainComponent::overviewHeightFor (1300, true), 160);  // the limit
    EXPECT_EQ (MainComponent::overviewHeightFor (1000, false), 0);
}

TEST_F (EditorKeys, LayoutPlacesBarsRulersPanesAndTheSideBar)
{
    // Stored before the editor is built, because the bounds below count on a 130 pixel overview
    // strip.
    settings->setValue ("ShowOverview", true);
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    e.setSideBarShown (true);
    e.setSize (1000, 1000);

    // The control bar is 90 high while the ruler and the side bar start at 50, so their bounds
    // overlap by 40 pixels.
    EXPECT_EQ (e.getControlBar().getComponent().getBounds(), juce::Rectangle<int> (0, 0, 1000, 90));
    EXPECT_EQ (e.sideBarViewport.getBounds(), juce::Rectangle<int> (760, 50, 240, 950));
    // The content is taller than its 950 pixel viewport, so it keeps its own height of 1188 and
    // scrolls.
    EXPECT_EQ (e.getSideBar().getComponent().getHeight(), 1188);
    // From the note ruler's 36 the time ruler runs to 750, stopping 10 short of the side bar at
    // 760.
    EXPECT_EQ (e.timeRulerViewport.getBounds(), juce::Rectangle<int> (36, 50, 714, 34));
    // Both lower panes hidden: the upper area reaches to the bottom.
    EXPECT_FALSE (e.lowerArea.isVisible());
    // The area starts below the time ruler, at 50 + 34 = 84, and takes the remaining 1000 - 84 =
    // 916.
    EXPECT_EQ (e.upperArea.getBounds(), juce::Rectangle<int> (0, 84, 760, 916));
    EXPECT_EQ (e.trackViewport.getBounds(), juce::Rectangle<int> (36, 0, 724, 916 - 130));
    EXPECT_EQ (e.noteRulerViewport.getBounds(), juce::Rectangle<int> (0, 0, 36, 916 - 130));
    // The overview sits in its 130 pixel strip with 5 pixels free above and below, hence 120.
    EXPECT_EQ (e.getOverview().getComponent().getBounds(), juce::Rectangle<int> (5, 916 - 130 + 5, 745, 120));

    // A taller editor stretches the side bar's content.
    e.setSize (1000, 1400);
    // The viewport is now 1400 - 50 = 1350 high, more than the 1188 the content needs, so the
    // content follows the viewport.
    EXPECT_EQ (e.getSideBar().getComponent().getHeight(), 1350);

    // Without the overview the note ruler stops 10 pixels short (the scroll bar lies there).
    e.setShowOverview (false);
    // The pane gains the whole strip: 1400 - 84 = 1316.
    EXPECT_EQ (e.trackViewport.getHeight(), 1316);
    EXPECT_EQ (e.noteRulerViewport.getHeight(), 1306);
    EXPECT_FALSE (e.getOverview().getComponent().isVisible());

    // The harmony pane: the lower area with the pane's viewport filling it.
    e.setHarmonyPaneShown (true);
    e.resized();
    EXPECT_TRUE (e.lowerArea.isVisible());
    EXPECT_TRUE (e.harmonyViewport.isVisible());
    EXPECT_FALSE (e.overtoneViewport.isVisible());
    EXPECT_EQ (e.harmonyViewport.getBounds(), e.lowerArea.getLocalBounds());
    e.setHarmonyPaneShown (false);
    e.setOvertonePaneShown (true);
    e.resized();
    // The frequency ruler takes the same 36 pixel left column as the note ruler above it, and the
    // overtone pane starts to its right.
    EXPECT_EQ (e.frequencyRulerViewport.getBounds(), juce::Rectangle<int> (0, 0, 36, e.lowerArea.getHeight()));
    EXPECT_EQ (e.overtoneViewport.getX(), 36);
}

// The content grows by 26 pixels with a host document, from 1150 to 1176, and by 26 more when the
// host is Luna, to 1202. An editor 600 high is far below all three, so stretching to the editor's
// height cannot hide the steps.
TEST_F (EditorKeys, SideBarContentHeightsOfThePlugIns)
{
    PluginBase base (nullptr, settings.get());
    base.editor.setSize (800, 600);
    EXPECT_EQ (base.editor.sideBarContentHeight(), 1150);

    struct Binding final : HostDocumentBinding
    {
        HostTrackBinding& getTrackBinding() override { return track; }
        HostPlaybackControl* getPlaybackControl() override { return nullptr; }
        void requestHostPlaybackPosition (bool, float) override {}
        void notifyOtherEditors() override {}
        void setHostCycle (bool, double, double) override {}
        uint64_t getDocumentKey() const override { return 3; }
        // Must stay above the track, which is constructed from it; members are initialised in the
        // order of declaration.
        SimulatedHost host;
        FakeHostTrack track { host, nullptr };
    } binding;
    base.editor.setHostDocumentBinding (&binding);
    EXPECT_EQ (base.editor.sideBarContentHeight(), 1176);
    // The binding is declared after base and destroyed before it, so the editor has to let go of
    // the pointer here.
    base.editor.setHostDocumentBinding (nullptr);

    // The override is shared state, not part of an editor. It is set before the Luna editor is
    // built and taken back after that editor is gone, so that later tests see no trace of it.
    setHostKindOverride (HostKind::luna);
    {
        PluginBase luna (nullptr, settings.get());
        luna.editor.setSize (800, 600);
        luna.editor.setHostDocumentBinding (&binding);
        EXPECT_EQ (luna.editor.sideBarContentHeight(), 1202);
        luna.editor.setHostDocumentBinding (nullptr);
    }
    setHostKindOverride (std::nullopt);
}

// The result of keyPressed matters as much as the effect: false tells JUCE that the key was not
// used, so it can be offered elsewhere. Keys that belong to commands must therefore return false
// here.
TEST_F (EditorKeys, TheKeyTable)
{
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto& panel = e.getTrackPanel();
    const juce::ModifierKeys cmd (juce::ModifierKeys::commandModifier), shift (juce::ModifierKeys::shiftModifier),
        alt (juce::ModifierKeys::altModifier);

    // Letters in either case act alike; with the command key (Ctrl) they are left to the commands.
    EXPECT_TRUE (e.keyPressed (key ('E')));
    EXPECT_TRUE (e.keyPressed (key ('e')));
    EXPECT_EQ (calls.historyToggles, 2);
    EXPECT_FALSE (e.keyPressed (key ('a', cmd)));
    // Shift also turns E away, unlike X below, so upper case here means the key code and not a
    // held shift key.
    EXPECT_FALSE (e.keyPressed (key ('E', shift)));
    EXPECT_TRUE (e.keyPressed (key ('a')));

    // E and P do nothing while a mouse button is held in the track panel.
    panel.mousePressed = true;
    EXPECT_FALSE (e.keyPressed (key ('E')));
    EXPECT_FALSE (e.keyPressed (key ('P')));
    panel.mousePressed = false;
    EXPECT_TRUE (e.keyPressed (key ('P')));
    // Still 2: the E pressed during the mouse hold was dropped, not kept for later.
    EXPECT_EQ (calls.historyToggles, 2);
    EXPECT_EQ (calls.previewSoundToggles, 1);

    // X acts with any modifiers.
    for (auto m : { juce::ModifierKeys(), cmd, shift, alt })
        EXPECT_TRUE (e.keyPressed (key ('X', m)));

    // Plus and minus start the panel's zoom timer with the modifiers recorded.
    EXPECT_TRUE (e.keyPressed (key ('+', cmd)));
    EXPECT_TRUE (panel.isTimerRunning (TrackPanel::keyZoomTimer));
    EXPECT_EQ (panel.keyZoomStepsLeft, 10);
    EXPECT_TRUE (panel.keyZoomIn);
    // The command key selects the time axis, and alt, in the next press, the pitch axis.
    EXPECT_TRUE (panel.keyZoomTime);
    EXPECT_FALSE (panel.keyZoomPitch);
    EXPECT_TRUE (e.keyPressed (key (juce::KeyPress::numberPadSubtract, alt)));
    EXPECT_FALSE (panel.keyZoomIn);
    EXPECT_TRUE (panel.keyZoomPitch);
    // Ends the zoom by hand, as 10 steps would otherwise still be due while the remaining keys are
    // tested.
    panel.stopTimer (TrackPanel::keyZoomTimer);

    EXPECT_TRUE (e.keyPressed (key ('C')));
    EXPECT_TRUE (e.keyPressed (key ('0')));
    EXPECT_TRUE (e.keyPressed (key ('F')));
    EXPECT_TRUE (e.keyPressed (key ('Q')));
    EXPECT_EQ (calls.cycleToggles, 1);
    EXPECT_EQ (calls.sideBarToggles, 1);
    EXPECT_EQ (calls.scrollCursorToggles, 1);
    EXPECT_EQ (calls.quickHelpToggles, 1);

    // Mode keys 1 .. 5 and 9 are commands, not handled here.
    for (int code : { '1', '2', '5', '9' })
        EXPECT_FALSE (e.keyPressed (key (code)));
    EXPECT_FALSE (e.keyPressed (key ('K')));
}

TEST_F (EditorKeys, SpaceAndBackspaceInTheStandaloneProgramAndThePlugIn)
{
    ProducerEditor e (&standalone, *settings);
    auto& player = e.addPlayer (0, 44100.0);
    e.addClipFor (0, 44100.0, 10.0);
    // Puts the player one second in, 44100 samples at 44100 Hz, so that the return to 0 below is a
    // visible change.
    e.setPlayPosition (0, -1, 44100, true, false, true);
    ASSERT_EQ (player.outputPosition, 44100);

    EXPECT_TRUE (e.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (e.keyPressed (key (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (e.getTransportState(), 0);
    EXPECT_EQ (player.outputPosition, 0);

    PluginBase base (nullptr, settings.get());
    // Without a host document the plug-in has no playback to control, so both keys are reported as
    // unused.
    EXPECT_FALSE (base.editor.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (base.editor.keyPressed (key (juce::KeyPress::backspaceKey)));   // no host document
    EXPECT_FALSE (base.editor.setTransportRunning());
}

TEST_F (EditorKeys, HoldKeysEndWhenReleasedAndTheWatchdogCatchesSwallowedReleases)
{
    // The editor takes the host kind while it is built: the override is already gone when the
    // assertion below still finds Logic.
    setHostKindOverride (HostKind::logicPro);
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    setHostKindOverride (std::nullopt);
    ASSERT_TRUE (e.isHostLogicOrGarageBand());

    EXPECT_TRUE (e.keyPressed (key ('N')));
    EXPECT_TRUE (e.keyPressed (key ('R')));
    EXPECT_TRUE (e.keyPressed (key ('m')));
    EXPECT_TRUE (calls.temporaryNotesMode);
    EXPECT_TRUE (e.isRKeyHeld());
    EXPECT_TRUE (e.isMKeyHeld());

    // The host swallowed the releases: every key still reported down.
    const auto allDown = [] (int) { return true; };
    e.handleKeyState();   // restamps the time (no key is really down here, so all end)
    EXPECT_FALSE (calls.temporaryNotesMode);
    EXPECT_FALSE (e.isRKeyHeld());

    e.keyPressed (key ('N'));
    e.keyPressed (key ('R'));
    // Read after the presses, so the offsets below count from the latest stamp. The limit lies
    // between them: 2000 ms is not enough, 2100 ms is.
    const auto last = e.getLastKeyStateTime();
    e.runHoldKeyWatchdog (last + 2000, allDown);   // not yet
    EXPECT_TRUE (calls.temporaryNotesMode);
    EXPECT_TRUE (e.isRKeyHeld());
    // The key test claims that every key is still down, so nothing but the elapsed time can end
    // the modes here.
    e.runHoldKeyWatchdog (last + 2100, allDown);
    EXPECT_FALSE (calls.temporaryNotesMode);
    EXPECT_FALSE (e.isRKeyHeld());
    EXPECT_TRUE (e.isHoldKeyWatchdogDone());

    // Once per key event.
    e.keyPressed (key ('N'));
    e.runHoldKeyWatchdog (last + 5000, allDown);
    // The watchdog has already fired and a press alone does not arm it again, so even 5000 ms
    // leaves the mode on.
    EXPECT_TRUE (calls.temporaryNotesMode);
}

TEST_F (EditorKeys, AnEditorOutsideLogicAndGarageBandIsNeverTouchedByTheWatchdog)
{
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    e.keyPressed (key ('N'));
    // 100000 ms is far beyond the limit that ends the modes in Logic, so the host kind alone makes
    // the difference.
    e.runHoldKeyWatchdog (e.getLastKeyStateTime() + 100000, [] (int) { return true; });
    EXPECT_TRUE (calls.temporaryNotesMode);
}

TEST_F (EditorKeys, FocusLeavingTheEditorEndsTheHoldKeyModes)
{
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    e.keyPressed (key ('N'));
    e.keyPressed (key ('R'));
    // Never added to the editor, so focus on it counts as having left. The track panel is a child,
    // and focus moving there must keep the modes.
    juce::Component elsewhere;
    e.globalFocusChanged (&e.getTrackPanel());   // inside: nothing
    EXPECT_TRUE (calls.temporaryNotesMode);
    e.globalFocusChanged (&elsewhere);
    EXPECT_FALSE (calls.temporaryNotesMode);
    EXPECT_FALSE (e.isRKeyHeld());
}

} // namespace
} // namespace harlune::test
