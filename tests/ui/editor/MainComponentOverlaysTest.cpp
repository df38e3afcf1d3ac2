// The overlay panels' show operations, the transient-panel sweep, the posted notifications and
// the edit preview's start rules.

#include "EditorTestSupport.h"

#include "support/Waiting.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune::test
{
namespace
{

// Checks the panels that open over an editor, the calls it posts to the message thread, the start
// and stop of the edit preview, and the transfer of a view between editors. A modal panel disables
// the editor's commands, and closing the panel or sweeping all transient ones enables them again.
// Posted work runs when a test calls dispatchPendingMessages(), so a test can look at the state
// before and after it, or destroy the editor in between. Delayed preview starts are fired by
// calling the timer's callback directly instead of waiting.
class EditorOverlays : public ::testing::Test
{
protected:
    PanelCalls calls;
    RecordingPanelFactory factory { calls };
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

// Asks the editor the way the command manager does: the info starts with no flags, and
// getCommandInfo() fills them in from the current state.
bool isDisabled (MainComponent& e, int id)
{
    juce::ApplicationCommandInfo info (id);
    e.getCommandInfo (id, info);
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0;
}

TEST_F (EditorOverlays, APanelShowsCentredAndModalAndDisablesEveryCommandUntilItCloses)
{
    MainComponent e (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    auto& about = e.getAboutPanel().getComponent();
    about.setSize (460, 210);
    // Passing false runs the command synchronously, so the panel is already up when the next line
    // looks for it.
    EXPECT_TRUE (commands.invokeDirectly (1, false));
    EXPECT_EQ (about.getParentComponent(), &e);
    EXPECT_TRUE (about.isCurrentlyModal());
    // The middle of an editor of 1000 by 600, the size it has without a setSize() call.
    EXPECT_EQ (about.getBounds().getCentre(), juce::Point<int> (500, 300));
    EXPECT_TRUE (e.areCommandsDisabled());
    EXPECT_TRUE (isDisabled (e, 2));
    // The editor reports the command as disabled, so the manager refuses it and returns false.
    EXPECT_FALSE (commands.invokeDirectly (2, false));   // no second panel over it

    e.showAboutPanel();   // already the modal one: nothing changes
    EXPECT_TRUE (about.isCurrentlyModal());

    e.closeOverlayPanel (about);
    // Closing takes the panel out of the editor, which still owns it and can show it again.
    EXPECT_EQ (about.getParentComponent(), nullptr);
    EXPECT_FALSE (about.isCurrentlyModal());
    EXPECT_FALSE (e.areCommandsDisabled());
}

// The size is worked out at each show: 340 in an editor 400 high, leaving 60 free, but 380 in one
// 800 high, where the same margin would allow 740.
TEST_F (EditorOverlays, TheShortcutsPanelIsSizedToTheEditorOnEveryShow)
{
    MainComponent e (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    auto& panel = e.getShortcutsPanel().getComponent();
    e.setSize (1000, 400);
    e.showShortcutsPanel();
    EXPECT_EQ (panel.getWidth(), 360);
    EXPECT_EQ (panel.getHeight(), 340);
    e.closeOverlayPanel (panel);
    e.setSize (1000, 800);
    // The command opens the same panel as the direct call above, now measured against the new
    // height.
    EXPECT_TRUE (commands.invokeDirectly (52, false));
    EXPECT_EQ (panel.getHeight(), 380);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (500, 400));

    // The sweep closes it, the settings panel and the popups.
    e.closeTransientPanels();
    EXPECT_EQ (panel.getParentComponent(), nullptr);
    EXPECT_FALSE (e.areCommandsDisabled());
    EXPECT_EQ (calls.historyHides, 1);
}

// The flag can be set without a panel, so the sweep must clear it unconditionally and not just
// when it closes something. Otherwise every command would stay disabled.
TEST_F (EditorOverlays, TheSweepClearsTheDisabledFlagEvenWithNothingOpen)
{
    MainComponent e (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    e.setCommandsDisabled (true);
    e.closeTransientPanels();
    EXPECT_FALSE (e.areCommandsDisabled());
}

TEST_F (EditorOverlays, NoExportDialogWhileAPanelIsModal)
{
    MainComponent e (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    {
        // A document with a track: without one there is nothing to export at all.
        auto& document = e.getArrangement();
        // Held while the document changes and released at the end of the block, before the
        // commands look at the document.
        const juce::ScopedLock sl (e.getDocumentLock());
        document.insertSource (0, makeSteadyAnalysis (document, 0, 1800, 44100.0));
        document.addClip (0, std::make_unique<Clip> (document, 0, 0.0, 10.0, 0.0, 1.0, "clip"));
    }
    e.showSettingsPanel();
    // The track exists by now, so the open settings panel is the reason for the refusal; the same
    // command succeeds once the sweep has closed it.
    EXPECT_FALSE (commands.invokeDirectly (7, false));
    EXPECT_EQ (e.getExportDialog().getParentComponent(), nullptr);
    e.closeTransientPanels();
    EXPECT_TRUE (commands.invokeDirectly (7, false));
    EXPECT_EQ (e.getExportDialog().getParentComponent(), &e);
}

TEST_F (EditorOverlays, NotificationsFromAWorkerReturnAtOnceAndDoNothingAfterTheEditorIsGone)
{
    // Declared first, so it outlives the editor in base that registers with it.
    MainComponentManager manager;
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    auto& cache = e.getTrackPanel().referenceNoteImages;
    // Plants an entry under the editor's own address, whose removal shows that the posted call has
    // run.
    cache[&e][1] = {};

    std::thread worker ([&e] { e.trackNameOrColorChanged(); });
    // The message thread waits here and dispatches nothing. A notification that waited for that
    // thread would never return, so getting past this line proves that it does not block.
    worker.join();
    EXPECT_EQ (cache.count (&e), 1u);   // not yet: it was posted
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (cache.count (&e), 0u);   // a plug-in without a host document drops its own entry too

    // A call posted by a worker for an editor that is destroyed before it runs does nothing.
    auto doomed = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    std::thread late ([&doomed] {
        doomed->updateRefTracks();
        doomed->timingInformationChanged();
        doomed->trackNameOrColorChanged();
    });
    late.join();
    // Three calls are still queued for this editor, so each has to notice that its target is gone
    // before using it.
    doomed.reset();
    ASSERT_TRUE (dispatchPendingMessages());
}

// The project's name wins even when a source path was set earlier, and an editor with neither
// gives an empty string. The name is the last part of the path with its extension; the inner dot
// of voice.take1.wav stays.
TEST_F (EditorOverlays, DisplayNameIsTheProjectsElseTheSourcesFileName)
{
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    EXPECT_EQ (e.getDisplayName(), "");
    e.setSourceAudioPath ("/music/takes/voice.take1.wav");
    EXPECT_EQ (e.getDisplayName(), "voice.take1.wav");
    e.setProjectPath ("/music/song.hrp");
    EXPECT_EQ (e.getDisplayName(), "song.hrp");
}

TEST_F (EditorOverlays, ASecondPreviewStartIsIgnoredAndAStopWithin300MsPlaysNothing)
{
    ProducerEditor e (&standalone, *settings);
    e.addPlayer (0, 44100.0);
    e.addClipFor (0, 44100.0, 10.0);

    // The last argument chooses the start: false goes through the 300 ms timer, true posts the
    // step at once.
    e.startPreviewRendering (0, 10, 50, false);
    EXPECT_TRUE (e.isPreviewRequested());
    auto& delayedStart = MainComponentProbe::delayedPreviewStart (e);
    EXPECT_TRUE (delayedStart.isTimerRunning());
    EXPECT_EQ (delayedStart.getTimerInterval(), 300);
    e.startPreviewRendering (3, 0, 1, true);   // ignored, whatever its track
    // The stop comes before the delay is over, so when the timer does fire it finds no request
    // left to play.
    e.stopPreviewRendering();
    ASSERT_TRUE (dispatchPendingMessages());
    delayedStart.timerCallback();              // 300 ms after the request
    EXPECT_FALSE (delayedStart.isTimerRunning());
    EXPECT_FALSE (e.isPreviewPlaying());
    // A track of -1 and a time of -1 mean that there is no preview.
    EXPECT_EQ (e.getPreviewTrack(), -1);
    EXPECT_FLOAT_EQ (e.getPreviewTime(), -1.0f);

    // While playback runs a request stays requested and later ones do nothing until a stop.
    e.setTransportStateValue (1);
    // With the transport running, the posted step does not play but leaves the request standing.
    e.startPreviewRendering (0, 10, 50, true);
    EXPECT_FALSE (delayedStart.isTimerRunning());
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (e.isPreviewRequested());
    EXPECT_FALSE (e.isPreviewPlaying());
    e.setTransportStateValue (0);
    // Playback has ended, yet this start is ignored because the earlier request was never
    // withdrawn. The stop below clears it, and then a start works again.
    e.startPreviewRendering (0, 10, 50, true);
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_FALSE (e.isPreviewPlaying());
    e.stopPreviewRendering();

    // Accepted, at once or 300 ms later: the step finds the track and its clip.
    e.startPreviewRendering (0, 10, 50, true);
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (e.isPreviewPlaying());
    EXPECT_TRUE (e.isNotePreviewPlaying()) << "what the track panel asks before it starts another";
    EXPECT_EQ (e.getPreviewTrack(), 0);
    e.stopPreviewRendering();
    EXPECT_FALSE (e.isPreviewPlaying());
    EXPECT_FALSE (e.isNotePreviewPlaying());

    e.startPreviewRendering (0, 10, 50, false);
    ASSERT_TRUE (dispatchPendingMessages());
    // Dispatching messages is not enough for a delayed start; the preview begins in the timer's
    // callback.
    EXPECT_FALSE (e.isPreviewPlaying());
    delayedStart.timerCallback();
    EXPECT_TRUE (e.isPreviewPlaying());
    e.stopPreviewRendering();
}

TEST_F (EditorOverlays, APendingPreviewStepOfADestroyedEditorDoesNothing)
{
    auto e = std::make_unique<ProducerEditor> (&standalone, *settings);
    e->addPlayer (0, 44100.0);
    e->addClipFor (0, 44100.0, 10.0);
    e->startPreviewRendering (0, 10, 50, true);
    // The step is posted but has not run, so it must find out that the editor is gone. The test
    // passes if the dispatch below does no harm.
    e.reset();
    ASSERT_TRUE (dispatchPendingMessages());
}

TEST (EditorViewState, ACapturedViewGoesOverToAnotherEditor)
{
    // Each editor reports to its own record, so what callsB holds at the end comes from applying
    // the state to b and not from setting up a.
    PanelCalls callsA, callsB;
    RecordingPanelFactory factoryA (callsA), factoryB (callsB);
    FakeStandalone standalone;
    auto settings = makeSettings();
    // Declared last, so both editors go before the settings, the standalone and the factories they
    // were built with.
    std::unique_ptr<MainComponent> a, b;
    {
        // Installed just for this block, since the factory in place while an editor is built
        // decides which record its panels write to.
        const ScopedPanelFactory installed (factoryA);
        a = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    }
    {
        const ScopedPanelFactory installed (factoryB);
        b = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    }

    auto& panel = a->getTrackPanel();
    // Sets the slider without telling its listeners, so the capture has to read the value from the
    // slider itself.
    panel.getHorizontalZoomSlider().setValue (420.0, juce::dontSendNotification);
    panel.getVerticalZoomSlider().setValue (610.0, juce::dontSendNotification);
    panel.editMode = TrackPanel::timingMode;
    panel.showScaleColours = true;
    panel.pitchTrackView = true;   // what the control bar's pitch-track view button sets
    const auto state = MainComponent::captureViewState (*a);
    EXPECT_EQ (state.editMode, TrackPanel::timingMode);
    EXPECT_DOUBLE_EQ (state.horizontalZoom, 420.0);
    EXPECT_TRUE (state.showScaleColours);

    b->applyViewState (state);
    EXPECT_DOUBLE_EQ (b->getTrackPanel().getHorizontalZoomSlider().getValue(), 420.0);
    EXPECT_DOUBLE_EQ (b->getTrackPanel().getVerticalZoomSlider().getValue(), 610.0);
    EXPECT_TRUE (b->getTrackPanel().showScaleColours);
    // Exactly one entry: the edit mode is passed on to b's panels once, not merely stored in its
    // track panel.
    EXPECT_EQ (callsB.editModes, (std::vector<int> { TrackPanel::timingMode }));
    EXPECT_EQ (callsB.viewClicks, (std::vector<bool> { false }));   // the pitch-track view
    EXPECT_EQ (callsB.historyHides, 1);
}

} // namespace
} // namespace harlune::test
