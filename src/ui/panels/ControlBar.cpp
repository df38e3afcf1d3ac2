// The control bar: construction, the click handlers, the edit modes, the transport and the
// history popup. Layout, painting and the window dragging are in ControlBarLayout.cpp.

#include "ui/panels/ControlBar.h"

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>

namespace harlune
{

// Turns clicks on the bar into calls on the editor and the track panel, and keeps the buttons in
// step with the result. The constructor wires the controls; from then on the toggle states serve
// as the bar's memory of what is on, and the handlers read them instead of separate flags. Every
// edit-mode change made here goes through setEditMode, which leans on rememberedEditMode and
// temporaryNotesMode to find the way back from notes +/-. The history popup is opened here but
// closes through hideUndoRedoHistory, with historyJustClosed carrying the close over to the next
// request to open.
ControlBar::ControlBar (ControlBarEditor& e, TrackPanel& panel, bool noStandalone, bool host)
    : history (*this, historyButton, panel),
      editor (e), trackPanel (panel), noStandaloneProcessor (noStandalone), hostFlag (host)
{
    // 2. Volume: 0 to 1.2, at 1.0; the meter dark.
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    volumeSlider.setRange (0.0, 1.2, 0.0);
    volumeSlider.onValueChange = [this] { editor.setOutputVolume ((float) volumeSlider.getValue()); };
    // The asynchronous notification reaches onValueChange from the message loop, so the editor
    // receives the starting gain of 1.0 after this constructor has returned.
    volumeSlider.setValue (1.0, juce::sendNotificationAsync);

    // 3.
    const auto labelFont = juce::Font ("Helvetica", 9.0f, juce::Font::plain).withExtraKerningFactor (0.07f);

    // 4.
    addAndMakeVisible (sideBarButton);
    sideBarButton.onClick = [this] { sideBarButtonClicked(); };

    // 5, 6.
    if (hostFlag)
    {
        addAndMakeVisible (menuButton);
        // The button does not toggle itself: menuButtonClicked lights it and editorMenuClosed puts
        // it out, so it stays lit as long as the popup is open.
        menuButton.setClickingTogglesState (false);
        menuButton.onClick = [this] { menuButtonClicked(); };
    }
    menu.setLookAndFeel (&popupLookAndFeel);

    // 7, 8.
    for (auto* b : std::initializer_list<juce::Button*> { &stopButton, &rewindButton, &forwardButton, &cycleButton, &playButton })
        addAndMakeVisible (b);
    // In the standalone program the play button holds its state, and it has already flipped when
    // onClick runs. In the plug-ins it is a plain push button.
    playButton.setClickingTogglesState (! noStandaloneProcessor);
    cycleButton.setClickingTogglesState (true);
    recordButton.setClickingTogglesState (true);
    if (noStandaloneProcessor && ! editor.hasAraBinding())
        addAndMakeVisible (recordButton);

    // 9.
    playButton.onClick = [this] { editor.setTransportRunning(); };
    stopButton.onClick = [this] { stopClicked(); };
    cycleButton.onClick = [this] { cycleClicked(); };
    rewindButton.onClick = [this] { rewindOrForwardClicked (false); };
    forwardButton.onClick = [this] { rewindOrForwardClicked (true); };
    recordButton.onClick = [this] { recordClicked(); };

    // 10.
    for (auto* b : std::initializer_list<juce::Button*> { &noteViewButton, &pitchTrackViewButton })
    {
        addAndMakeVisible (b);
        b->setClickingTogglesState (true);
        // The shared group id makes turning one view button on turn the other off, and a click on
        // the lit one leaves it lit. The group works only among children of the same parent.
        b->setRadioGroupId (1001);
        b->onClick = [this] { viewButtonClicked(); };
    }
    noteViewButton.setToggleState (true, juce::dontSendNotification);

    // 11.
    for (auto [label, text] : { std::pair { &viewLabel, "View" }, std::pair { &modeLabel, "Mode" },
                                std::pair { &notesLabel, "Notes" }, std::pair { &editLabel, "Edit" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (labelFont);
        label->setJustificationType (juce::Justification::right);
        label->setColour (juce::Label::textColourId, juce::Colour (0xFFD2D2D2));
        addAndMakeVisible (label);
    }
    for (auto* b : std::initializer_list<juce::Button*> { &pitchAmplitudeButton, &timingButton, &pitchDrawingButton,
                                                          &temporaryNoteButton, &harmonyButton, &notesButton, &historyButton })
    {
        addAndMakeVisible (b);
        // None of these buttons flips on a click. setEditMode may refuse a change during a drag,
        // and a self-toggling button would then show a mode that is not active.
        b->setClickingTogglesState (false);
    }
    pitchAmplitudeButton.setToggleState (true, juce::dontSendNotification);

    // 12.
    pitchAmplitudeButton.onClick = [this] { setEditMode (TrackPanel::pitchAmplitudeMode); };
    timingButton.onClick = [this] { setEditMode (TrackPanel::timingMode); };
    pitchDrawingButton.onClick = [this] { setEditMode (TrackPanel::pitchDrawingMode); };
    temporaryNoteButton.onClick = [this] { setEditMode (TrackPanel::temporaryNoteMode); };
    harmonyButton.onClick = [this] { setEditMode (TrackPanel::harmonyMode); };
    notesButton.onClick = [this] {
        // The toggle state still tells the mode before the click. From timing mode the first click
        // enters notes +/- and the second returns to timing, which rememberedEditMode has kept.
        setEditMode (notesButton.getToggleState() ? rememberedEditMode : (int) TrackPanel::notesPlusMinusMode);
    };
    historyButton.onClick = [this] { showUndoRedoHistory(); };

    // 13, 14.
    if (! noStandaloneProcessor)
        addAndMakeVisible (volumeSlider);
    // Without a standalone processor the transport buttons start with the unavailable notice and
    // keep it until a later call passes true.
    updateTransportControls (editor.hasStandaloneProcessor());

    // 15.
    recordButton.setTooltip ("Host Transfer");
    noteViewButton.setTooltip ("Note View");
    pitchTrackViewButton.setTooltip ("Pitch Track View");
    pitchAmplitudeButton.setTooltip ("Pitch / Amplitude Mode (Shortcut: 1)");
    timingButton.setTooltip ("Timing Mode (Shortcut: 2)");
    pitchDrawingButton.setTooltip ("Pitch Drawing Mode (Shortcut: 3)");
    temporaryNoteButton.setTooltip ("Temporary Note Mode (Shortcut: 4)");
    harmonyButton.setTooltip ("Harmony Mode (Shortcut: 5)");
    notesButton.setTooltip ("Notes +/- Mode (Shortcut: 9 or temporary N)");
    historyButton.setTooltip ("Undo/Redo History (Shortcut: E)");
    volumeSlider.setTooltip ("Volume Meter/Control");
    sideBarButton.setTooltip ("Show SideBar (Options, Shortcut: 0)");
}

ControlBar::~ControlBar()
{
    // The menu refers to popupLookAndFeel, a member of this same object, so the link is cut before
    // the members are destroyed.
    menu.setLookAndFeel (nullptr);
}

//==================================================================================================
// Edit modes

void ControlBar::setEditMode (int mode)
{
    // 1. A drag edit keeps its mode.
    if (editor.isMouseButtonHeldInTrackPanel())
        return;

    // 2.
    pitchAmplitudeButton.setToggleState (mode == TrackPanel::pitchAmplitudeMode, juce::dontSendNotification);
    // The whole row is derived from mode, so at most one button is lit. Without notifications no
    // onClick runs, which would otherwise call back into this method.
    timingButton.setToggleState (mode == TrackPanel::timingMode, juce::dontSendNotification);
    pitchDrawingButton.setToggleState (mode == TrackPanel::pitchDrawingMode, juce::dontSendNotification);
    temporaryNoteButton.setToggleState (mode == TrackPanel::temporaryNoteMode, juce::dontSendNotification);
    harmonyButton.setToggleState (mode == TrackPanel::harmonyMode, juce::dontSendNotification);
    notesButton.setToggleState (mode == TrackPanel::notesPlusMinusMode, juce::dontSendNotification);

    // 3. Notes +/- is never remembered, so that leaving it returns to the mode before it.
    bool temporary = false;
    // The temporary flag needs both the held key and pitch/amplitude as the remembered mode.
    // Holding N in pitch/amplitude mode gives true; holding it in timing mode, or clicking the
    // notes button, gives false.
    if (mode != TrackPanel::notesPlusMinusMode)
        rememberedEditMode = mode;
    else
        temporary = temporaryNotesMode && rememberedEditMode == TrackPanel::pitchAmplitudeMode;

    // 4, 5.
    if (auto& correction = trackPanel.getAutoPitchCorrectPanel(); correction.isVisible())
        correction.discardCorrection();
    // The open correction and the pending edit are dropped while trackPanel.editMode still holds
    // the old mode, the one they were made in.
    trackPanel.discardPendingEdit();

    // 6.
    trackPanel.editMode = mode;
    trackPanel.editModeIsTemporary = temporary;
    // Hover and drag indices were found under the old mode's rules. With -1 for none, the new mode
    // starts without a note or handle until the mouse finds one again.
    trackPanel.hoveredNote = -1;
    trackPanel.hoveredHandle = -1;
    trackPanel.mouseInHoveredNote = false;
    editor.resetTrackPanelDrag();

    // 7 to 9: the edit control bar, the harmony bar, the mode-5 controls, the correction button.
    trackPanel.updateModeControls();

    // 10.
    if (mode != TrackPanel::pitchAmplitudeMode && mode != TrackPanel::timingMode && mode != TrackPanel::notesPlusMinusMode)
        trackPanel.selection.deselectAll();

    // 11.
    trackPanel.setTooltip ({});
    trackPanel.layoutOverlayControls();
    // The normal cursor is set first so that a shape from the old mode cannot remain if
    // updateMouseCursor leaves the cursor alone.
    trackPanel.setMouseCursor (juce::MouseCursor::NormalCursor);
    trackPanel.updateMouseCursor();
    trackPanel.repaint();

    // 12.
    trackPanel.viewport.setScrollBarsShown (true, ! editor.isOverviewShown(), true, true);

    // 13.
    editor.setOvertonePaneShown (false);
    // The editor is laid out once with the overtone pane closed and again after the harmony pane
    // is switched, so the harmony pane always opens or closes from a layout without the other.
    editor.layOutEditor();
    editor.setHarmonyPaneShown (mode == TrackPanel::harmonyMode);
    editor.layOutEditor();

    // 14.
    editor.refreshCommandsAndMenus();
}

// Repeated calls with the same value do nothing after the first, which makes key repeat harmless.
// If notes +/- was already on through its button, the press does not set temporaryNotesMode, and
// so the release does not leave the mode either. During a drag neither has an effect.
void ControlBar::setTemporaryNoteSeparationMode (bool pressed)
{
    if (editor.isMouseButtonHeldInTrackPanel())
        return;

    if (pressed && ! temporaryNotesMode && ! notesButton.getToggleState())
    {
        // The flag must be set before the call, since setEditMode reads it to decide whether the
        // mode is temporary.
        temporaryNotesMode = true;
        setEditMode (TrackPanel::notesPlusMinusMode);
    }
    else if (! pressed && temporaryNotesMode)
    {
        temporaryNotesMode = false;
        // If another mode was chosen while the key was down, that one is remembered by now: hold N
        // in timing, click harmony, release, and harmony stays.
        setEditMode (rememberedEditMode);
    }
}

//==================================================================================================
// Handlers

void ControlBar::updateTransportControls (bool available)
{
    // The two arrays are matched by index, so a button and its tip must be added or moved
    // together.
    juce::Button* const buttons[] { &stopButton, &rewindButton, &playButton, &forwardButton, &cycleButton };
    const char* const tips[] { "Stop", "Rewind", "Play/Pause", "Forward", "Cycle On/Off (Shortcut: C)" };

    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        buttons[i]->setTooltip (available ? juce::String (tips[i]) : juce::String (transportUnavailableTooltip));
        // The ID accompanies the unavailable notice and is emptied together with it, so that the
        // ordinary tips follow the user's tooltip setting again.
        buttons[i]->setComponentID (available ? juce::String() : juce::String ("alwaysToolTip"));
    }
}

void ControlBar::menuButtonClicked()
{
    menuButton.setToggleState (true, juce::dontSendNotification);
    // The menu is built anew for each click, so ticks and enabled states are those of the moment.
    buildEditorMenu();

    // The popup's callback can arrive after the bar has been deleted, for example with its editor;
    // the safe pointer is then null and the result is dropped.
    juce::Component::SafePointer<ControlBar> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton), [safeThis] (int result) {
        if (safeThis != nullptr)
            safeThis->editorMenuClosed (result);
    });
}

void ControlBar::buildEditorMenu()
{
    menu.clear();

    const auto names = editor.getMenuBarNames();
    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        auto submenu = editor.getMenuForIndex (i, name);
        if (name != "File" && name != "Edit" && name != "Help")
        {
            menu.addSubMenu (name, submenu, true);
            continue;
        }

        // JUCE ignores a separator that would come first or follow another one, so Help directly
        // after Edit still gets a single line between them.
        if (name == "Help")
            menu.addSeparator();
        // The iterator does not descend, so an item that has its own submenu is copied whole.
        // Copies keep their command manager, which is what lets them run their commands from this
        // menu.
        for (juce::PopupMenu::MenuItemIterator items (submenu); items.next();)
            menu.addItem (items.getItem());
        menu.addSeparator();
    }
}

void ControlBar::editorMenuClosed (int result)
{
    // Command items run their commands through the command manager; only the recent-file items
    // (1000 and up) go to the editor.
    if (result >= 1000)
        editor.menuItemSelected (result, 0);
    // A dismissed menu gives 0, which skips the branch above and only puts the button out.
    menuButton.setToggleState (false, juce::dontSendNotification);
}

void ControlBar::sideBarButtonClicked()
{
    const bool shown = sideBarButton.getToggleState();
    editor.setSideBarShown (shown);
    editor.getSettings().setValue ("ShowSidebar", shown);
    editor.layOutEditor();
}

void ControlBar::stopClicked()
{
    // The state is read before anything is stopped, because the calls below may change it.
    const bool wasPlaying = editor.getTransportState() == 1;
    // Under a host, the stop button acts only through the ARA binding; a plug-in without one
    // leaves the transport alone.
    if (editor.hostControlsTransport())
    {
        if (editor.hasAraBinding())
        {
            editor.requestHostStopPlayback();
            editor.setHostPlayPosition (0.0);
            editor.requestHostPlaybackPosition (wasPlaying, 0.0);
        }
        return;
    }

    if (editor.hasStandaloneProcessor())
        editor.setRealtimeRendering (true);
    editor.setTransportState (0);
    editor.setProcessingEnabled (false);
    // The transport is already stopped here, so the jump to the start asks for no fade.
    editor.setPlayPosition (0, false);
}

void ControlBar::rewindOrForwardClicked (bool forward)
{
    const bool hostTransport = editor.hostControlsTransport();
    if (hostTransport && ! editor.hasAraBinding())
        return;

    // From a bar line, rewind goes to the previous bar line and forward to the next.
    const double t0 = hostTransport ? editor.getHostPlayPosition() : editor.getPlayTime();
    // The 0.01 s step moves off a line the position already sits on. With lines at 0, 2 and 4 s
    // and the position at 2, forward snaps 2.01 to 4 and rewind snaps 1.99 to 0; without it both
    // would stay at 2. A position less than 0.01 s before a line counts as on it for forward.
    float t = forward ? trackPanel.snapToBeatGrid ((float) t0 + 0.01f, true, SnapDirection::atOrAfter)
                      : std::max (0.0f, trackPanel.snapToBeatGrid ((float) t0 - 0.01f, true, SnapDirection::atOrBefore));

    const bool wasPlaying = editor.getTransportState() == 1;
    if (hostTransport)
    {
        // The host branch returns before the limit to timelineLength, which applies to the
        // editor's own transport alone.
        editor.setHostPlayPosition (t);
        editor.requestHostPlaybackPosition (wasPlaying, t);
        return;
    }

    if (forward)
        t = std::min (t, trackPanel.timelineLength);
    // Seconds become output samples: 1.5 s at 44100 Hz is 66150. A fade is requested only if audio
    // was playing.
    const int position = std::max (0, roundHalfAwayFromZero ((double) t * editor.getOutputSampleRate()));
    editor.setPlayPosition (position, wasPlaying);
}

void ControlBar::cycleClicked()
{
    editor.setCycleEnabled (cycleButton.getToggleState());
}

void ControlBar::recordClicked()
{
    editor.setRecordingArmed (recordButton.getToggleState());
}

void ControlBar::viewButtonClicked()
{
    applyViewSteps();
}

void ControlBar::applyViewSteps()
{
    editor.setPitchTrackView (pitchTrackViewButton.getToggleState());

    // The arrangement must have the current flag before the gain shapes are recomputed, since they
    // depend on the colour mode.
    trackPanel.arrangement.colourRelativeToNote = editor.isColourRelativeToNote();
    editor.recomputeNoteGainShapes();

    trackPanel.repaint();
    trackPanel.overviewDirty = true;
    trackPanel.notesChangedBroadcaster.sendChangeMessage();

    editor.refreshCommandsAndMenus();
}

void ControlBar::showColourModeMenu()
{
    juce::PopupMenu colourMenu;
    // The look-and-feel is a member because the popup stays open after this method and its local
    // menu are gone.
    colourMenu.setLookAndFeel (&colourMenuLookAndFeel);
    const bool relativeToNote = editor.isColourRelativeToNote();
    colourMenu.addItem (1, "Color relative to Note", true, relativeToNote);
    colourMenu.addItem (2, "Color relative to Pitch", true, ! relativeToNote);

    juce::Component::SafePointer<ControlBar> safeThis (this);
    colourMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pitchTrackViewButton), [safeThis] (int result) {
        if (safeThis != nullptr)
            safeThis->colourModeChosen (result);
    });
}

void ControlBar::colourModeChosen (int result)
{
    // Zero means the menu was dismissed; the view and the colour mode stay as they were.
    if (result == 0)
    {
        editor.refreshCommandsAndMenus();
        return;
    }
    // Choosing a colour also switches to the pitch track view, and the radio group turns the note
    // view off. No notification is sent, so applyViewSteps runs once, after the new colour mode is
    // stored.
    pitchTrackViewButton.setToggleState (true, juce::dontSendNotification);
    editor.setColourRelativeToNote (result == 1);
    applyViewSteps();
}

void ControlBar::toggleSideBar()
{
    // The synchronous notification runs sideBarButtonClicked before this returns, so the pane, the
    // setting and the layout follow as after a click.
    sideBarButton.setToggleState (! sideBarButton.getToggleState(), juce::sendNotificationSync);
}

void ControlBar::toggleCycle()
{
    // isEnabled is false also when a parent is disabled.
    if (cycleButton.isEnabled())
        cycleButton.setToggleState (! cycleButton.getToggleState(), juce::sendNotificationSync);
}

//==================================================================================================
// History popup

void ControlBar::toggleUndoRedoHistory()
{
    if (historyButton.getToggleState())
        history.hide();
    else
        showUndoRedoHistory();
}

void ControlBar::showUndoRedoHistory()
{
    // A set historyJustClosed blocks one opening and is used up at the end of this method, so the
    // next call opens the popup again.
    if (! historyButton.getToggleState() && ! historyJustClosed)
    {
        // The popup hears mouse events anywhere in the program while open. hideUndoRedoHistory
        // removes the listener, and the button's state keeps it from being added twice.
        juce::Desktop::getInstance().addGlobalMouseListener (&history);
        historyButton.setToggleState (true, juce::dontSendNotification);
        history.rebuildList();

        auto& owner = editor.getEditorComponent();
        // The popup becomes a child of the editor, not of the bar, which would clip it; the
        // button's bounds are therefore converted to the editor's coordinates.
        const auto button = owner.getLocalArea (&historyButton, historyButton.getLocalBounds());
        owner.addAndMakeVisible (history);
        // The left edges align unless the popup would come within 10 px of the editor's right
        // edge. With an editor 1000 wide, the button at 900 and a popup of 200, the shift is -110
        // and the popup spans 790 to 990.
        history.setTopLeftPosition (button.getX() + std::min (0, owner.getWidth() - button.getX() - 10 - history.getWidth()),
                                    button.getBottom());
        // JUCE requires a component to be on screen before it takes the keyboard focus.
        if (history.isShowing())
            history.grabKeyboardFocus();
    }
    historyJustClosed = false;
}

void ControlBar::hideUndoRedoHistory (bool justClosed)
{
    // This undoes only the bar's share of the opening; the popup itself is not hidden here.
    juce::Desktop::getInstance().removeGlobalMouseListener (&history);
    historyJustClosed = justClosed;
    historyButton.setToggleState (false, juce::dontSendNotification);
}

void ControlBar::updateUndoRedoHistory()
{
    // The popup first gets a parent in showUndoRedoHistory, so before that there is nothing to
    // update.
    if (history.getParentComponent() != nullptr)
        history.updatePosition();
}

} // namespace harlune
