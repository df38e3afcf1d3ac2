#pragma once

#include "ui/editor/EditorPanels.h"
#include "ui/panels/ControlBar.h"
#include "ui/panels/ControlBarEditor.h"

namespace harlune
{

class MainComponent;

/** The control bar as an editor builds it: the editor's ControlBarPanel over a ControlBar, and the
    bar's ControlBarEditor over the editor component, its track panel and its host binding.

    The play button's step is the editor's (MainComponent::setTransportRunning), and so is the
    record button's (MainComponent::setRecordingArmed). The colour mode is kept here,
    as the track panel has no flag of its own for it.

    Threads: message thread only. */
class EditorControlBar final : public ControlBarPanel,
                               private ControlBarEditor
{
public:
    EditorControlBar (MainComponent& editor, TrackPanel& trackPanel, bool noStandaloneProcessor, bool hostFlag);

    ControlBar& getBar() noexcept { return bar; }

    // ControlBarPanel
    juce::Component& getComponent() override { return bar; }
    void setTransportButtonsEnabled (bool enabled) override;
    void updateTransportControls (bool available) override { bar.updateTransportControls (available); }
    void setSideBarButton (bool on, juce::NotificationType notification) override;
    void setRecordButtonVisible (bool visible) override { bar.getRecordButton().setVisible (visible); }
    void setEditMode (int mode) override { bar.setEditMode (mode); }
    void setTemporaryNoteSeparationMode (bool pressed) override { bar.setTemporaryNoteSeparationMode (pressed); }
    bool isTemporaryNotesMode() const override { return bar.temporaryNotesMode; }
    void toggleCycle() override { bar.toggleCycle(); }
    void toggleSideBar() override { bar.toggleSideBar(); }
    void toggleUndoRedoHistory() override { bar.toggleUndoRedoHistory(); }
    void updateUndoRedoHistory() override { bar.updateUndoRedoHistory(); }
    void hideUndoRedoHistory() override { bar.getHistory().hide(); }
    bool isNoteViewOn() const override { return bar.isNoteViewOn(); }
    void clickViewButton (bool noteView) override;
    bool isPlayButtonOn() const override { return bar.isPlayButtonOn(); }
    void setPlayButton (bool on) override { bar.getPlayButton().setToggleState (on, juce::dontSendNotification); }
    void setCycleButton (bool on) override { bar.getCycleButton().setToggleState (on, juce::dontSendNotification); }
    /** The framework's enablement already counts the button's parents. */
    bool isCycleButtonEnabled() const override { return bar.getCycleButton().isEnabled(); }
    void setRecordButton (bool on) override { bar.getRecordButton().setToggleState (on, juce::dontSendNotification); }
    bool isRecordButtonOn() const override { return bar.getRecordButton().getToggleState(); }
    void pushOutputLevel (float level) override;
    float getVolume() const override { return bar.getVolume(); }
    ControlBarProjectState getProjectState() override;
    void setProjectState (const ControlBarProjectState& state) override;

private:
    // ControlBarEditor
    juce::Component& getEditorComponent() override;
    juce::PropertiesFile& getSettings() override;
    bool hasStandaloneProcessor() const override;
    bool hasAraBinding() const override;
    bool hostControlsTransport() const override;
    void setTransportRunning() override;
    int getTransportState() const override;
    void setTransportState (int state) override;
    void setProcessingEnabled (bool enabled) override;
    void setRealtimeRendering (bool realtime) override;
    double getPlayTime() const override;
    double getOutputSampleRate() const override;
    void setPlayPosition (int32_t position, bool fade) override;
    void setOutputVolume (float gain) override;
    double getHostPlayPosition() const override;
    void setHostPlayPosition (double seconds) override;
    void requestHostPlaybackPosition (bool wasPlaying, double seconds) override;
    void requestHostStopPlayback() override;
    void setCycleEnabled (bool enabled) override;
    void setRecordingArmed (bool armed) override;
    void setSideBarShown (bool shown) override;
    bool isOverviewShown() const override;
    void setOvertonePaneShown (bool shown) override;
    void setHarmonyPaneShown (bool shown) override;
    void layOutEditor() override;
    void refreshCommandsAndMenus() override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemId, int topLevelMenuIndex) override;
    bool isMouseButtonHeldInTrackPanel() const override;
    void resetTrackPanelDrag() override;
    int getPendingDrawingIndex() const override;
    void setPitchTrackView (bool on) override;
    bool isColourRelativeToNote() const override { return colourRelativeToNote; }
    void setColourRelativeToNote (bool relativeToNote) override { colourRelativeToNote = relativeToNote; }
    void recomputeNoteGainShapes() override;
    void undoSteps (int n) override;
    void redoSteps (int n) override;
    juce::Component* getOverviewComponent() override;

    MainComponent& editor;
    TrackPanel& trackPanel;
    // The view's colour mode, which the bar copies into the document when a view button is used.
    bool colourRelativeToNote;
    // The link-playback state of a project: kept as stored, the bar has no button for it yet.
    bool linkPlaybackOn = false;
    ControlBar bar;   // last: its constructor asks the members above

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorControlBar)
};

} // namespace harlune
