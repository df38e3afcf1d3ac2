/*
 * Joins a control bar to its editor in both directions. Calls from the editor set the bar's
 * buttons, stored project state and level meter; requests from the bar go on to the editor, its
 * track panel, or the host's plug-in base and document binding. Those host objects can be absent,
 * and then reads give 0 and requests do nothing. Changes that must take effect at once send
 * synchronous notifications, so the state their handlers read has to be set first.
 */
#include "ui/panels/EditorControlBar.h"

#include "foundation/Rounding.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

// The colour mode is copied from the arrangement once, here. Later changes come through
// setColourRelativeToNote() or setProjectState().
EditorControlBar::EditorControlBar (MainComponent& e, TrackPanel& panel, bool noStandaloneProcessor, bool hostFlag)
    : editor (e),
      trackPanel (panel),
      colourRelativeToNote (panel.arrangement.colourRelativeToNote),
      bar (*this, panel, noStandaloneProcessor, hostFlag)
{
}

void EditorControlBar::setTransportButtonsEnabled (bool enabled)
{
    for (auto* b : { &bar.getStopButton(), &bar.getRewindButton(), &bar.getPlayButton(), &bar.getForwardButton(),
                     &bar.getCycleButton() })
        b->setEnabled (enabled);
}

void EditorControlBar::setSideBarButton (bool on, juce::NotificationType notification)
{
    bar.getSideBarButton().setToggleState (on, notification);
}

ControlBarProjectState EditorControlBar::getProjectState()
{
    // The values are matched to the struct's fields by position, so their order must follow its
    // declaration. The note view button alone tells the view, as the two view buttons form a radio
    // group.
    return { bar.getCycleButton().getToggleState(), linkPlaybackOn, bar.getNoteViewButton().getToggleState(),
             bar.getVolumeSlider().getValue(), colourRelativeToNote };
}

void EditorControlBar::setProjectState (const ControlBarProjectState& state)
{
    // Both flags go first: the button handlers below run before setToggleState() returns, and a
    // view button's handler uses the colour mode.
    linkPlaybackOn = state.linkPlaybackOn;
    colourRelativeToNote = state.colourRelativeToNote;
    // With notification, so that the cycle and the view follow their buttons as after a click.
    bar.getCycleButton().setToggleState (state.cycleOn, juce::sendNotificationSync);
    // Only the wanted button is turned on; the radio group turns the other off. A button already
    // on sends no notification.
    auto& viewButton = state.noteModeOn ? bar.getNoteViewButton() : bar.getPitchTrackViewButton();
    viewButton.setToggleState (true, juce::sendNotificationSync);
    // Asynchronous, unlike the buttons: the slider's listeners hear of the new volume after this
    // method has returned.
    bar.getVolumeSlider().setValue (state.volume, juce::sendNotificationAsync);
}

void EditorControlBar::clickViewButton (bool noteView)
{
    // As a click: the radio group switches the other button off, the click handler updates the view.
    auto& button = noteView ? bar.getNoteViewButton() : bar.getPitchTrackViewButton();
    if (button.getToggleState())
        return;
    button.setToggleState (true, juce::sendNotificationSync);
    // triggerClick() posts its click, which arrives after this method has returned, with the
    // button already on.
    button.triggerClick();
}

void EditorControlBar::pushOutputLevel (float level)
{
    auto& meter = bar.getVolumeSlider();
    // Compares the level as it came in, before clamping, so a steady level costs nothing more.
    if (level == meter.lastRawLevel)
        return;
    meter.lastRawLevel = level;
    meter.meterLevel = juce::jlimit (0.0f, 1.0f, level);
    const double perSegment = meter.getMaximum() / meter.meterSegments;
    // With a maximum of 1 and 20 segments, each stands for 0.05: a level of 0.52 gives 10.4 and
    // lights 10, 0.53 gives 10.6 and lights 11. A level of 1.3 has been clamped to 1 and lights
    // all 20.
    meter.litSegments = roundHalfAwayFromZero ((double) meter.meterLevel / perSegment);
    if (meter.litSegments != meter.shownLitSegments)
    {
        // Repaints only when the number of lit segments changes: going from 0.51 to 0.52 draws
        // nothing.
        meter.shownLitSegments = meter.litSegments;
        meter.repaint();
    }
}

//==================================================================================================

juce::Component& EditorControlBar::getEditorComponent()
{
    return editor;
}

juce::PropertiesFile& EditorControlBar::getSettings()
{
    // The file the editor gave its track panel (its in-memory stand-in when it was given none).
    return trackPanel.settings;
}

bool EditorControlBar::hasStandaloneProcessor() const
{
    return editor.getSession().isStandaloneSession();
}

bool EditorControlBar::hasAraBinding() const
{
    return editor.getSession().isHostBound();
}

bool EditorControlBar::hostControlsTransport() const
{
    return editor.isTransportHostDriven();
}

void EditorControlBar::setTransportRunning()
{
    editor.setTransportRunning();
}

int EditorControlBar::getTransportState() const
{
    return editor.isTransportPlaying() ? 1 : 0;
}

void EditorControlBar::setTransportState (int state)
{
    // Only 1 starts the transport; any other state is passed on as a stop.
    editor.setTransportState (state == 1);
}

void EditorControlBar::setProcessingEnabled (bool enabled)
{
    editor.setPlaying (enabled);
}

void EditorControlBar::setRealtimeRendering (bool realtime)
{
    editor.setRealtimeRendering (realtime);
}

double EditorControlBar::getPlayTime() const
{
    return editor.getPlayTime();
}

double EditorControlBar::getOutputSampleRate() const
{
    return editor.getOutputSampleRate();
}

void EditorControlBar::setPlayPosition (int32_t position, bool fade)
{
    // The position is in samples at the output rate: 2 s at 44100 Hz is 88200. The bar decides
    // only the position and the fade; the other arguments are fixed.
    editor.setPlayPosition (0, -1, position, true, fade, true);
}

void EditorControlBar::setOutputVolume (float gain)
{
    editor.setOutputVolume (gain);
}

double EditorControlBar::getHostPlayPosition() const
{
    // A bound host document belongs to a plug-in base, which keeps the host's play time.
    const auto* base = editor.getPluginBase();
    return base != nullptr ? (double) base->hostTime.load (std::memory_order_relaxed) : 0.0;
}

void EditorControlBar::setHostPlayPosition (double seconds)
{
    // The time is stored as a float, so it can come back slightly changed: around 3600 s the steps
    // are about 0.00024 s. Relaxed order is enough for a lone value that publishes no other data.
    if (auto* base = editor.getPluginBase())
        base->hostTime.store ((float) seconds, std::memory_order_relaxed);
}

void EditorControlBar::requestHostPlaybackPosition (bool wasPlaying, double seconds)
{
    if (auto* binding = editor.getHostDocumentBinding())
        binding->requestHostPlaybackPosition (wasPlaying, (float) seconds);
}

void EditorControlBar::requestHostStopPlayback()
{
    // Either the binding or its playback control can be missing; the request is then dropped.
    if (auto* binding = editor.getHostDocumentBinding())
        if (auto* control = binding->getPlaybackControl())
            control->requestStopPlayback();
}

void EditorControlBar::setRecordingArmed (bool armed)
{
    editor.setRecordingArmed (armed);
}

void EditorControlBar::setCycleEnabled (bool enabled)
{
    // Reads the whole range and changes only the switch, so that start and end survive.
    auto cycle = editor.getCycleRange();
    cycle.on = enabled;
    editor.setCycleRange (cycle);
    auto& ruler = editor.getTimeRuler();
    ruler.setCycleEnabled (enabled);
    // The ruler must hold the new state before this message, because its listeners copy its range
    // into the editor and would bring the old state back.
    ruler.getChangeBroadcaster().sendSynchronousChangeMessage();
    ruler.getComponent().repaint();
}

void EditorControlBar::setSideBarShown (bool shown)
{
    editor.setSideBarShown (shown);
}

bool EditorControlBar::isOverviewShown() const
{
    return editor.isOverviewShown();
}

void EditorControlBar::setOvertonePaneShown (bool shown)
{
    editor.setOvertonePaneShown (shown);
}

void EditorControlBar::setHarmonyPaneShown (bool shown)
{
    editor.setHarmonyPaneShown (shown);
}

void EditorControlBar::layOutEditor()
{
    // Called directly because setting unchanged bounds would not trigger a new layout.
    editor.resized();
}

void EditorControlBar::refreshCommandsAndMenus()
{
    editor.commandStatusChanged();
}

juce::StringArray EditorControlBar::getMenuBarNames()
{
    return editor.getMenuBarNames();
}

juce::PopupMenu EditorControlBar::getMenuForIndex (int index, const juce::String& name)
{
    // The item ids in this menu are the editor's own; menuItemSelected() hands the picked one back
    // to it.
    return editor.getMenuForIndex (index, name);
}

void EditorControlBar::menuItemSelected (int itemId, int topLevelMenuIndex)
{
    editor.menuItemSelected (itemId, topLevelMenuIndex);
}

bool EditorControlBar::isMouseButtonHeldInTrackPanel() const
{
    return trackPanel.mousePressed;
}

void EditorControlBar::resetTrackPanelDrag()
{
    trackPanel.dragNote = -1;
}

int EditorControlBar::getPendingDrawingIndex() const
{
    // Drawn points count only in pitch drawing mode: points left over in another mode give -1, as
    // does an empty drawing.
    const bool pending = trackPanel.editMode == TrackPanel::pitchDrawingMode && ! trackPanel.pitchDrawPoints.empty();
    return pending ? trackPanel.drawingHistoryIndex : -1;
}

void EditorControlBar::setPitchTrackView (bool on)
{
    trackPanel.pitchTrackView = on;
}

void EditorControlBar::recomputeNoteGainShapes()
{
    // The pitch colours are what the colour mode changes; the render step reads the sources.
    const juce::ScopedLock lock (editor.getDocumentLock());
    for (auto& [id, source] : editor.getArrangement().sources)
        if (source != nullptr)
            source->updatePitchColours();
}

//==================================================================================================

void EditorControlBar::undoSteps (int n)
{
    editor.undoSteps (n);
}

void EditorControlBar::redoSteps (int n)
{
    editor.redoSteps (n);
}

juce::Component* EditorControlBar::getOverviewComponent()
{
    // The address of an existing component, so this implementation never returns null.
    return &editor.getOverview().getComponent();
}

} // namespace harlune
