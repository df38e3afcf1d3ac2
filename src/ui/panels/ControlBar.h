#pragma once

#include "ui/panels/ControlBarEditor.h"
#include "ui/panels/VolumeSlider.h"

#include "ui/views/UndoRedoHistory.h"
#include "ui/widgets/ControlBarButtons.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/MenuOwners.h"
#include "ui/widgets/TransportButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace harlune
{

class TrackPanel;

/** The strip across the top of every editor: transport, the five edit-mode buttons, the two view
    buttons, notes +/-, the undo/redo history, the volume with its level meter (standalone), the
    side-bar button and, in the plug-ins, a menu button with the editor's menus in one popup.

    It is the one place that switches the edit mode (setEditMode: its buttons, the mode commands,
    the keys and the editor registry); it opens, places and scrolls the history popup; in the
    standalone program it is the main window's title area (drag to move, double click to fill the
    screen).

    Threads: message thread only. The audio callback reads the volume through the editor
    (ControlBarEditor::setOutputVolume keeps it in an atomic there). */
class ControlBar : public juce::Component,
                   public juce::ChangeBroadcaster,
                   public ColourModeMenuOwner,
                   public UndoRedoHistoryOwner
{
public:
    /** noStandaloneProcessor: the plug-ins (push play button, record button without ARA, no volume,
        no window dragging); hostFlag: a plug-in base built the editor (the menu button, and every
        control but the volume and side-bar button 18 px further right). */
    ControlBar (ControlBarEditor& editor, TrackPanel& trackPanel, bool noStandaloneProcessor, bool hostFlag);
    ~ControlBar() override;

    //==============================================================================================

    void setEditMode (int mode);
    /** The N key: held, notes +/- mode until it is released. */
    void setTemporaryNoteSeparationMode (bool pressed);
    /** Tooltips of the five transport buttons: their own, or the ARA notice that shows even with
        tooltips switched off. */
    void updateTransportControls (bool available);

    void toggleSideBar();
    void toggleCycle();
    void toggleUndoRedoHistory();
    void showUndoRedoHistory();
    void hideUndoRedoHistory (bool historyJustClosed) override;
    /** Follows the document's undo position in the shown popup: current row, hover flags, scroll. */
    void updateUndoRedoHistory();
    // UndoRedoHistoryOwner: the popup's requests go to the editor.
    void undoRedoHistoryClosed() override { historyJustClosed = false; }
    void undoHistorySteps (int n) override { editor.undoSteps (n); }
    void redoHistorySteps (int n) override { editor.redoSteps (n); }
    juce::Component& getHistoryParent() override { return editor.getEditorComponent(); }
    juce::Component* getHistoryOverview() override { return editor.getOverviewComponent(); }
    void showColourModeMenu() override;

    float getVolume() const { return (float) volumeSlider.getValue(); }

    // The controls that the editor and its registry reach directly: the transport buttons
    // (enabled by the editor and its ARA binding), the record button (hidden by the binding), the
    // side-bar button (clicked when the settings ask for the side bar), the play button's state,
    // the volume slider's meter fields and the history popup (hidden at teardown).
    juce::Button& getStopButton() noexcept { return stopButton; }
    juce::Button& getRewindButton() noexcept { return rewindButton; }
    juce::Button& getPlayButton() noexcept { return playButton; }
    juce::Button& getForwardButton() noexcept { return forwardButton; }
    juce::Button& getCycleButton() noexcept { return cycleButton; }
    const juce::Button& getCycleButton() const noexcept { return cycleButton; }
    juce::Button& getRecordButton() noexcept { return recordButton; }
    const juce::Button& getRecordButton() const noexcept { return recordButton; }
    juce::Button& getSideBarButton() noexcept { return sideBarButton; }
    juce::Button& getNoteViewButton() noexcept { return noteViewButton; }
    juce::Button& getPitchTrackViewButton() noexcept { return pitchTrackViewButton; }
    VolumeSlider& getVolumeSlider() noexcept { return volumeSlider; }
    UndoRedoHistory& getHistory() noexcept { return history; }
    // The view buttons' states (the editor's view commands click the buttons).
    bool isNoteViewOn() const { return noteViewButton.getToggleState(); }
    bool isPlayButtonOn() const { return playButton.getToggleState(); }

    //==============================================================================================

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The user area of the display that holds the point, else of the display whose centre lies
        nearest (the later one on a tie); nothing without displays. */
    static std::optional<juce::Rectangle<int>> userAreaForPoint (const juce::Array<juce::Displays::Display>& displays,
                                                                 juce::Point<int> point);

private:
    friend struct ControlBarProbe;

    void menuButtonClicked();
    /** The editor's menus in one: File, Edit and Help items at the top level, the others as
        submenus. */
    void buildEditorMenu();
    void editorMenuClosed (int result);
    void colourModeChosen (int result);
    void sideBarButtonClicked();
    void stopClicked();
    void rewindOrForwardClicked (bool forward);
    void cycleClicked();
    void recordClicked();
    void viewButtonClicked();
    void applyViewSteps();

    /** L and M of the layout: the left inset (room for the menu button) and the room for the record
        button. */
    int leftInset() const noexcept { return hostFlag ? 30 : 12; }
    int recordRoom() const noexcept { return noStandaloneProcessor && ! editor.hasAraBinding() ? 70 : 40; }

    PopupMenuLookAndFeel popupLookAndFeel;
    PopupMenuLookAndFeel colourMenuLookAndFeel;
    BurgerButton menuButton;
    juce::PopupMenu menu;
    SideBarButton sideBarButton;
    StopButton stopButton;
    RewindButton rewindButton;
    PlayButton playButton;
    ForwardButton forwardButton;
    CycleButton cycleButton;
    RecordButton recordButton;
    NoteModeButton noteViewButton;
    LineModeButton pitchTrackViewButton { *this };
    juce::Label viewLabel;
    PitchShiftButton pitchAmplitudeButton;
    TimeStretchButton timingButton;
    FreeDrawButton pitchDrawingButton;
    FreeSelectionButton temporaryNoteButton;
    HarmonizerButton harmonyButton;
    juce::Label modeLabel;
    NoteSeparationButton notesButton;
    juce::Label notesLabel;
    UndoRedoButton historyButton;
    juce::Label editLabel;
    UndoRedoHistory history;
    VolumeSlider volumeSlider;

    ControlBarEditor& editor;
    TrackPanel& trackPanel;
    const bool noStandaloneProcessor;
    const bool hostFlag;

public:
    // Read and written by the editor's key handling and its registry as well.
    bool historyJustClosed = false;
    int rememberedEditMode = 0;
    bool temporaryNotesMode = false;

private:
    juce::Point<int> windowDragStart;
    bool windowDragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlBar)
};

} // namespace harlune
