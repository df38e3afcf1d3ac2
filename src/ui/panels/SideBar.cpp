/*
 * Creates the side bar's controls and connects them to the settings, the editor and the track
 * panel. The constructor sets the order: build the sections, attach the handlers, load the
 * settings and, in a plug-in, the project's properties, then bring the scale and tempo controls up
 * to date. After that a user's change runs through the handler given in attachHandlers, which
 * stores it or passes it to the editor, the track panel or one of the update methods. The controls
 * share a few look-and-feel objects, which the destructor takes off them again.
 */
#include "ui/panels/SideBar.h"

#include "foundation/ThreadRoles.h"
#include "model/EditRecord.h"
#include "model/Scales.h"
#include "ui/panels/SideBarText.h"
#include "ui/trackpanel/TrackPanel.h"

namespace harlune
{

namespace
{
    const juce::Colour textColour (0xFFF0F0F0);

    // The starting state is set without a notification, so styling a button never runs its click
    // handler. With both focus settings off, a click on a toggle leaves the keyboard focus where
    // it was.
    void styleToggle (juce::ToggleButton& b, const juce::String& text, bool on, juce::LookAndFeel& lookAndFeel)
    {
        b.setButtonText (text);
        b.setColour (juce::ToggleButton::textColourId, textColour);
        b.setLookAndFeel (&lookAndFeel);
        b.setMouseClickGrabsKeyboardFocus (false);
        b.setWantsKeyboardFocus (false);
        b.setToggleState (on, juce::dontSendNotification);
    }

    // With topLeft the justification holds the left flag alone and no vertical centring, which is
    // what puts the text at the top of the label.
    void styleCaption (juce::Label& l, const juce::String& text, const juce::Font& font, bool topLeft = false)
    {
        l.setText (text, juce::dontSendNotification);
        l.setColour (juce::Label::textColourId, textColour);
        l.setFont (font);
        if (topLeft)
            l.setJustificationType (juce::Justification::left);
    }

    void styleField (juce::Label& l, const juce::String& text, const juce::Font& font, juce::LookAndFeel& lookAndFeel)
    {
        l.setText (text, juce::dontSendNotification);
        l.setFont (font);
        l.setJustificationType (juce::Justification::centred);
        l.setColour (juce::Label::textColourId, textColour);
        l.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF646464));
        l.setColour (juce::Label::outlineColourId, juce::Colour (0xFF242424));
        l.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF262626));
        l.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFF787878));
        l.setColour (juce::CaretComponent::caretColourId, textColour);
        l.setLookAndFeel (&lookAndFeel);
        // Single click edits; losing the focus keeps what was typed.
        l.setEditable (true, false, false);
    }

    void styleSlider (juce::Slider& s, double low, double high, double step, const juce::String& suffix, double initial,
                      juce::LookAndFeel& lookAndFeel)
    {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setLookAndFeel (&lookAndFeel);
        s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 22);
        s.setScrollWheelEnabled (false);
        s.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFC8C8C8));
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF232323));
        s.setColour (juce::Slider::trackColourId, juce::Colour (0xFF232323));
        s.setColour (juce::Slider::textBoxTextColourId, textColour);
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF242424));
        s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF262626));
        s.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xFF787878));
        s.setColour (juce::CaretComponent::caretColourId, textColour);
        // The range has to come before the value, because setValue clamps: a JUCE slider starts
        // with the range 0 to 10, so a volume of 100 set first would end as 10.
        s.setRange (low, high, step);
        s.setTextValueSuffix (suffix);
        // The notification is sent only if the value differs from the slider's current one. It is
        // delivered by the message loop after the constructor's work, when attachHandlers has
        // already set onValueChange.
        s.setValue (initial, juce::sendNotificationAsync);
        s.setMouseClickGrabsKeyboardFocus (false);
    }

    /** The text editor a field opens accepts only these characters, with no length limit. */
    void restrictInput (juce::Label& field, const juce::String& allowed)
    {
        // A label creates a new text editor for each edit, so the filter is installed every time
        // one opens rather than once. Capturing the field by reference is sound because the
        // handler is itself a member of that field.
        field.onEditorShow = [&field, allowed]
        {
            if (auto* e = field.getCurrentTextEditor())
                e->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (-1, allowed), true);
        };
    }

    // "-" has id 1 and note i has id i + 2, so ids 2 to 13 stand for the notes 0 to 11.
    // ScaleMenuItem subtracts the 2 again when it previews; both sides must change together.
    void noteNameItems (ScaleComboBox& box, ScaleChooserOwner& owner)
    {
        box.addScaleItem (owner, 1, "-", true);
        for (int i = 0; i < 12; ++i)
            box.addScaleItem (owner, i + 2, noteNames[(size_t) i], true);
    }

    // Uses the same id scheme as the notes, so an id depends on the scale's place in scaleList:
    // the first scale has id 2.
    void scaleNameItems (ScaleComboBox& box, ScaleChooserOwner& owner)
    {
        box.addScaleItem (owner, 1, "-", false);
        for (size_t i = 0; i < scaleList.size(); ++i)
            box.addScaleItem (owner, (int) i + 2, scaleList[i].name, false);
    }
}

SideBar::SideBar (SideBarEditor& e, TrackPanel& panel, juce::PropertiesFile& settingsFile)
    : editor (e),
      trackPanel (panel),
      settings (settingsFile)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;

    titleFont = juce::Font ("Helvetica", 11.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
    captionFont = juce::Font ("Helvetica", 11.0f, juce::Font::plain).withExtraKerningFactor (0.04f);
    fieldFont = juce::Font ("Helvetica", 11.5f, juce::Font::plain);

    // The fonts above must exist by now, since the build steps hand them to the labels. All
    // controls are built before any handler is attached.
    buildTimeSection();
    buildPitchSection();
    buildMainVoiceSection();
    buildOptionSection();
    buildFileSections();
    // Comes after the build steps, so that preparing a control cannot call a handler directly
    // while other controls are still unset.
    attachHandlers();

    // The settings, then in a plug-in the host project's properties.
    settings.addChangeListener (this);
    loadSettings();
    if (isPluginEditor())
    {
        // Paired with the detach in the destructor; attachedToProject records that it took place,
        // so the standalone program skips both.
        ProjectProperties::attach (editor.getProjectKey(), this);
        attachedToProject = true;
        loadProjectProperties (false);
    }

    // The same numbers that buildMainVoiceSection gives the four sliders: pitch 0, formants 0,
    // volume 100 and pan 0.
    lastMainVoiceValues = { 0.0f, 0.0f, 100.0f, 0.0f };
    detectedScalesClosedAt = previewChooserClosedAt = getClock().nowMs();

    // The first pass gives false for both flags, while the handlers for a user's change give true
    // for both.
    updateScaleControls (false, false);
    updateTempoControls (false, false);
}

SideBar::~SideBar()
{
    // The desktop keeps a plain pointer to the chooser, so it must be gone before the chooser is
    // destroyed with the side bar. Removing a listener that is not registered does nothing.
    juce::Desktop::getInstance().removeGlobalMouseListener (&previewAutoCycleChooser);
    // Ends the modal state while the chooser is still a whole object, rather than leaving it to
    // the chooser's own destruction.
    if (detectedScalesChooser.isCurrentlyModal())
        detectedScalesChooser.exitModalState (0);
    settings.removeChangeListener (this);
    if (attachedToProject)
        ProjectProperties::detach (this);

    // Reaches only the controls that were added to the side bar; the list below covers those that
    // may have been left out.
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
    // These controls are added only in some set-ups: in a plug-in, with a host document, or in the
    // standalone program. Where they have no parent, getChildren does not return them, so they are
    // named here. For one that is also a child, the second null changes nothing.
    for (auto* c : { (juce::Component*) &useHostTempoButton, (juce::Component*) &showTrackNameButton,
                     (juce::Component*) &mouseEnterKeyboardFocusButton, (juce::Component*) &followHostSelectionButton,
                     (juce::Component*) &followHostZoomButton, (juce::Component*) &backgroundTrackLabel,
                     (juce::Component*) &backgroundFileLabel, (juce::Component*) &backgroundOpenButton,
                     (juce::Component*) &backgroundPanLabel, (juce::Component*) &backgroundPanSlider })
        c->setLookAndFeel (nullptr);
    // Popup menus are not components, so neither loop above reaches them.
    beatMenuButton.menu.setLookAndFeel (nullptr);
    refFreqMenuButton.menu.setLookAndFeel (nullptr);
}

//==================================================================================================

void SideBar::buildTimeSection()
{
    styleCaption (timeSectionLabel, "Time", titleFont);
    addAndMakeVisible (timeSectionLabel);

    styleToggle (beatsButton, "Beats", true, buttonLookAndFeel);
    // Buttons with the same group id under one parent switch each other off, so turning on "Time"
    // turns off "Beats". "Beats" is the one that starts on.
    beatsButton.setRadioGroupId (2001, juce::dontSendNotification);
    addAndMakeVisible (beatsButton);
    styleToggle (timeButton, "Time", false, buttonLookAndFeel);
    timeButton.setRadioGroupId (2001, juce::dontSendNotification);
    addAndMakeVisible (timeButton);

    // The button is styled and starts on in the standalone program as well, but there it never
    // gets a parent and so stays out of sight.
    styleToggle (useHostTempoButton, "Use DAW Tempo / Beat", true, buttonLookAndFeel);
    if (isPluginEditor())
    {
        addAndMakeVisible (useHostTempoButton);
        updateTempoEnablement (false, false);
    }

    styleCaption (beatLabel, "Beat", titleFont, true);
    addAndMakeVisible (beatLabel);
    styleField (beatField, "4/4", fieldFont, popupMenuLookAndFeel);
    addAndMakeVisible (beatField);

    for (const char* text : { "2/4", "3/4", "4/4", "5/4", "2/2", "3/2", "4/2", "6/8", "9/8", "12/8" })
        beatMenuButton.itemTexts.push_back (text);
    // The menu id is the index in itemTexts plus 1, because a popup menu reports 0 when it is
    // dismissed: "3/4" at index 1 has id 2. Anyone turning a result back into a text has to
    // subtract the 1.
    for (size_t i = 0; i < beatMenuButton.itemTexts.size(); ++i)
        beatMenuButton.menu.addItem ((int) i + 1, beatMenuButton.itemTexts[i]);
    beatMenuButton.menu.setLookAndFeel (&popupMenuLookAndFeel);
    addAndMakeVisible (beatMenuButton);

    styleField (bpmField, "120.00", fieldFont, popupMenuLookAndFeel);
    addAndMakeVisible (bpmField);
    // Bound to a host document, the host owns the tempo and the time signature.
    if (editor.hasAraBinding())
    {
        // Takes back the single-click editing that styleField has just switched on, so this has to
        // follow both styleField calls.
        beatField.setEditable (false, false, false);
        bpmField.setEditable (false, false, false);
    }

    styleCaption (tempoLabel, "Tempo", titleFont, true);
    addAndMakeVisible (tempoLabel);
    styleCaption (gridLabel, "Grid", titleFont, true);
    addAndMakeVisible (gridLabel);

    gridComboBox.setLookAndFeel (&comboBoxLookAndFeel);
    gridComboBox.setWantsKeyboardFocus (false);
    // The ids count from 1 in the order of the texts, so "1/16" has id 3 and each step up halves
    // the grid length.
    int id = 1;
    for (const char* text : { "1/4", "1/8", "1/16", "1/32", "1/64" })
        gridComboBox.addItem (text, id++);
    gridComboBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (gridComboBox);

    styleToggle (snapCycleButton, "Snap Cycle", false, buttonLookAndFeel);
    addAndMakeVisible (snapCycleButton);
}

void SideBar::buildPitchSection()
{
    styleCaption (pitchSectionLabel, "Pitch", titleFont);
    addAndMakeVisible (pitchSectionLabel);

    styleToggle (chromaticButton, "Chromatic", true, buttonLookAndFeel);
    // All these buttons share the side bar as parent, so this pair needs another group id than
    // "Beats" and "Time"; with the same id, choosing a scale mode would switch off the time mode.
    chromaticButton.setRadioGroupId (2002, juce::dontSendNotification);
    addAndMakeVisible (chromaticButton);
    styleToggle (scaleButton, "Scale", false, buttonLookAndFeel);
    scaleButton.setRadioGroupId (2002, juce::dontSendNotification);
    addAndMakeVisible (scaleButton);

    styleCaption (referenceLabel, "Reference (A4)", titleFont);
    addAndMakeVisible (referenceLabel);
    styleField (refFreqField, "440", titleFont, popupMenuLookAndFeel);
    addAndMakeVisible (refFreqField);

    // The id is the frequency itself, so the menu's result can be used without a table: choosing
    // 442 returns 442. The 21 entries from 430 to 450 cannot clash with the 0 of a dismissed menu.
    for (int f = 430; f <= 450; ++f)
        refFreqMenuButton.menu.addItem (f, juce::String (f));
    refFreqMenuButton.menu.setLookAndFeel (&popupMenuLookAndFeel);
    addAndMakeVisible (refFreqMenuButton);

    scaleNoteComboBox.setLookAndFeel (&comboBoxLookAndFeel);
    scaleNoteComboBox.setWantsKeyboardFocus (false);
    // The items must be added before the selection below, since id 1 can only be shown once "-" is
    // in the menu.
    noteNameItems (scaleNoteComboBox, *this);
    // Nothing listens yet: the boxes apply a choice through their change handler only.
    scaleNoteComboBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (scaleNoteComboBox);

    scaleComboBox.setLookAndFeel (&comboBoxLookAndFeel);
    scaleComboBox.setWantsKeyboardFocus (false);
    scaleNameItems (scaleComboBox, *this);
    scaleComboBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (scaleComboBox);

    showDetectedScalesButton.setEnabled (false);
    addAndMakeVisible (showDetectedScalesButton);

    styleToggle (showScaleColorsButton, "Show Scale Colors", false, buttonLookAndFeel);
    showScaleColorsButton.setEnabled (false);
    addAndMakeVisible (showScaleColorsButton);
    styleToggle (snapToSemitonesButton, "Snap To Semitones", false, buttonLookAndFeel);
    addAndMakeVisible (snapToSemitonesButton);

    styleCaption (doubleClickSnapLabel, "Double Click Snap", captionFont, true);
    addAndMakeVisible (doubleClickSnapLabel);
    doubleClickSnapComboBox.setLookAndFeel (&comboBoxLookAndFeel);
    doubleClickSnapComboBox.setWantsKeyboardFocus (false);
    updateDoubleClickSnapChoices();
    addAndMakeVisible (doubleClickSnapComboBox);
}

void SideBar::buildMainVoiceSection()
{
    styleCaption (mainVoiceSectionLabel, "Main Voice", titleFont);
    addAndMakeVisible (mainVoiceSectionLabel);

    styleCaption (mainVoicePitchLabel, "Pitch", captionFont);
    addAndMakeVisible (mainVoicePitchLabel);
    // The step of 0.1 sets how finely the value can be chosen: 3.14 becomes 3.1. The formant
    // slider uses the same range and step.
    styleSlider (mainVoicePitchSlider, -12.0, 12.0, 0.1, " st", 0.0, sliderLookAndFeel);
    addAndMakeVisible (mainVoicePitchSlider);

    styleCaption (mainVoiceFormantLabel, "Formants", captionFont);
    addAndMakeVisible (mainVoiceFormantLabel);
    styleSlider (mainVoiceFormantSlider, -12.0, 12.0, 0.1, " st", 0.0, sliderLookAndFeel);
    addAndMakeVisible (mainVoiceFormantSlider);

    styleCaption (mainVoiceVolumeLabel, "Volume", captionFont);
    addAndMakeVisible (mainVoiceVolumeLabel);
    styleSlider (mainVoiceVolumeSlider, 0.0, 100.0, 1.0, " %", 100.0, sliderLookAndFeel);
    addAndMakeVisible (mainVoiceVolumeSlider);

    styleCaption (mainVoicePanLabel, "Pan", captionFont);
    addAndMakeVisible (mainVoicePanLabel);
    styleSlider (mainVoicePanSlider, -100.0, 100.0, 1.0, {}, 0.0, sliderLookAndFeel);
    mainVoicePanSlider.textFromValueFunction = [] (double v) { return SideBarText::panText (v); };
    // The text box was already filled when styleSlider set the value, before the text function
    // existed. Without this call it would keep the plain number until the value next changed.
    mainVoicePanSlider.updateText();
    addAndMakeVisible (mainVoicePanSlider);
}

void SideBar::buildOptionSection()
{
    styleCaption (brightnessLabel, "UI Brightness", titleFont);
    addAndMakeVisible (brightnessLabel);
    styleSlider (brightnessSlider, -50.0, 50.0, 1.0, " %", 0.0, sliderLookAndFeel);
    brightnessSlider.textFromValueFunction = [] (double v) { return SideBarText::signedText (v); };
    brightnessSlider.updateText();
    addAndMakeVisible (brightnessSlider);

    addAndMakeVisible (previewAutoCycleChooserButton);

    styleToggle (sibilantsEditingButton, "Sibilants Editing", false, buttonLookAndFeel);
    sibilantsEditingButton.setTooltip ("Switches the Amplitude Control to edit the sibilants only (shift reverses the behavior)");
    addAndMakeVisible (sibilantsEditingButton);
    styleToggle (showFormantsButton, "Show Formants", false, buttonLookAndFeel);
    addAndMakeVisible (showFormantsButton);
    styleToggle (followCursorButton, "Follow Cursor", false, buttonLookAndFeel);
    addAndMakeVisible (followCursorButton);

    styleToggle (followHostSelectionButton, "Scroll To DAW Clip Selection", false, buttonLookAndFeel);
    // The button is only disabled, not left out, so its tooltip can give the reason.
    if (editor.getHostKind() == HostKind::logicPro)
    {
        followHostSelectionButton.setEnabled (false);
        followHostSelectionButton.setTooltip ("Not available in Logic Pro");
        followHostSelectionButton.setComponentID ("alwaysToolTip");
    }
    styleToggle (followHostZoomButton, "Follow DAW Zoom", false, buttonLookAndFeel);
    // Shown where the layout gives them rows: the first with a host document, the second also
    // under the host that reports its zoom.
    if (editor.hasAraBinding())
    {
        addAndMakeVisible (followHostSelectionButton);
        if (editor.getHostKind() == HostKind::luna)
            addAndMakeVisible (followHostZoomButton);
    }

    styleToggle (showTrackNameButton, "Show Track Name", true, buttonLookAndFeel);
    // Decides only whether the toggle is shown; its state starts on in both kinds of program.
    if (isPluginEditor())
        addAndMakeVisible (showTrackNameButton);
    styleToggle (showPitchLinesButton, "Show Pitch Lines", false, buttonLookAndFeel);
    addAndMakeVisible (showPitchLinesButton);
    styleToggle (showTooltipsButton, "Show Tooltips", true, buttonLookAndFeel);
    addAndMakeVisible (showTooltipsButton);
    styleToggle (mouseEnterKeyboardFocusButton, "Keyboard Focus On Mouse Enter", false, buttonLookAndFeel);
    mouseEnterKeyboardFocusButton.setTooltip ("Let Harlune take the keyboard focus when the mouse enters the Harlune window");
    if (isPluginEditor())
        addAndMakeVisible (mouseEnterKeyboardFocusButton);

    addAndMakeVisible (keyboardShortcutsButton);
}

void SideBar::buildFileSections()
{
    // The background track controls are prepared in every case but added only in the standalone
    // program. In a plug-in they remain without a parent, which is why the destructor lists them
    // by name.
    const bool standalone = ! isPluginEditor();

    styleCaption (backgroundTrackLabel, "Background Track", titleFont);
    styleCaption (backgroundFileLabel, "-", titleFont);
    backgroundFileLabel.setComponentID ("alwaysToolTip");
    styleCaption (backgroundPanLabel, "Pan", captionFont);
    styleSlider (backgroundPanSlider, -100.0, 100.0, 1.0, {}, 0.0, sliderLookAndFeel);
    backgroundPanSlider.textFromValueFunction = [] (double v) { return SideBarText::panText (v); };
    backgroundPanSlider.updateText();
    if (standalone)
        for (auto* c : std::initializer_list<juce::Component*> { &backgroundTrackLabel, &backgroundFileLabel,
                                                                 &backgroundOpenButton, &backgroundPanLabel,
                                                                 &backgroundPanSlider })
            addAndMakeVisible (c);

    styleCaption (midiReferenceLabel, "Midi Reference", titleFont);
    addAndMakeVisible (midiReferenceLabel);
    styleCaption (midiFileLabel, "-", titleFont);
    midiFileLabel.setComponentID ("alwaysToolTip");
    addAndMakeVisible (midiFileLabel);
    addAndMakeVisible (midiOpenButton);
    // The tempo button, the track box, the show toggle and the transpose slider all start
    // disabled, while the open button stays usable from the start.
    midiTempoButton.setEnabled (false);
    addAndMakeVisible (midiTempoButton);
    styleCaption (midiTrackLabel, "Track", captionFont);
    midiTrackLabel.setEnabled (false);
    addAndMakeVisible (midiTrackLabel);
    midiTrackComboBox.setLookAndFeel (&comboBoxLookAndFeel);
    midiTrackComboBox.setWantsKeyboardFocus (false);
    midiTrackComboBox.setEnabled (false);
    addAndMakeVisible (midiTrackComboBox);
    styleToggle (showMidiReferenceButton, "Show Midi Reference", false, buttonLookAndFeel);
    showMidiReferenceButton.setEnabled (false);
    addAndMakeVisible (showMidiReferenceButton);
    styleCaption (midiTransposeLabel, "Transpose", titleFont);
    midiTransposeLabel.setEnabled (false);
    addAndMakeVisible (midiTransposeLabel);
    // The step of 1 keeps the transposition to whole numbers, from -24 to 24.
    styleSlider (midiTransposeSlider, -24.0, 24.0, 1.0, " st", 0.0, sliderLookAndFeel);
    midiTransposeSlider.setEnabled (false);
    addAndMakeVisible (midiTransposeSlider);
}

// The handlers capture this without a check because the controls holding them are members of the
// side bar. Only the two menu callbacks can arrive after it is gone, and they use a safe pointer.
void SideBar::attachHandlers()
{
    gridComboBox.onChange = [this] { updateTempoControls (true, true); };
    snapCycleButton.onClick = [this] { applySnapCycle (true); };
    // The setting is written first, then the scale controls are updated with both flags false,
    // unlike the calls for a new scale or mode.
    showScaleColorsButton.onClick = [this]
    {
        writeToggle ("ShowScaleColors", showScaleColorsButton);
        updateScaleControls (false, false);
    };
    snapToSemitonesButton.onClick = [this]
    {
        writeToggle ("SnapToSemitones", snapToSemitonesButton);
        // The track panel keeps its own copy of the state, so the setting and this member have to
        // be changed together.
        trackPanel.snapToSemitones = snapToSemitonesButton.getToggleState();
        // The handler can run while the editor is still being built; the shortcut entries are then
        // left alone.
        if (editor.isConstructed())
            editor.rebuildShortcutEntries();
    };

    // The pointer is captured by value, so each handler keeps its own slider after the loop ends.
    // The end of a drag commits the value once, while the onValueChange handlers below pass on
    // every step in between.
    for (auto* slider : { &mainVoicePitchSlider, &mainVoiceFormantSlider, &mainVoiceVolumeSlider, &mainVoicePanSlider })
        slider->onDragEnd = [this, slider] { commitMainVoiceSetting (*slider); };
    // The render step reads the main voice from the editor, never from the sliders.
    mainVoicePitchSlider.onValueChange = [this] { editor.setMainControlValue (editMainPitchShift, getMainVoicePitch()); };
    mainVoiceFormantSlider.onValueChange = [this] { editor.setMainControlValue (editMainFormantShift, getFormantShift()); };
    mainVoiceVolumeSlider.onValueChange = [this] { editor.setMainControlValue (editMainVolume, getVolumePercent()); };
    mainVoicePanSlider.onValueChange = [this] { editor.setMainControlValue (editMainPan, getMainVoicePan()); };

    brightnessSlider.onValueChange = [this] { brightnessChanged(); };
    showTooltipsButton.onClick = [this]
    {
        writeToggle ("ShowTooltips", showTooltipsButton);
        editor.refreshCommandsAndMenus();
    };
    mouseEnterKeyboardFocusButton.onClick = [this] { writeToggle ("MouseEnterKeyboardFocus", mouseEnterKeyboardFocusButton); };
    keyboardShortcutsButton.onClick = [this] { editor.showShortcutsPanel(); };

    // The track box and the show toggle share one update of the whole section; the transpose
    // slider has a handler of its own.
    midiTrackComboBox.onChange = [this] { updateMidiReferenceSection(); };
    showMidiReferenceButton.onClick = [this] { updateMidiReferenceSection(); };
    midiTransposeSlider.onValueChange = [this] { midiTransposeChanged(); };

    // The mode buttons, both text fields and the grid box lead to the same call, so a change to
    // one of them is handled together with the state of the others.
    beatsButton.onClick = [this] { updateTempoControls (true, true); };
    timeButton.onClick = [this] { updateTempoControls (true, true); };
    beatField.onTextChange = [this] { updateTempoControls (true, true); };
    bpmField.onTextChange = [this] { updateTempoControls (true, true); };
    useHostTempoButton.onClick = [this] { updateTempoEnablement (true, true); };
    refFreqField.onTextChange = [this] { applyReferenceFrequency (true); };
    // The filters limit the characters, not the form: an empty field or "4/" can still be entered
    // and reaches the handler. The reference field takes digits alone, so a typed reference is a
    // whole number.
    restrictInput (beatField, "0123456789/");
    restrictInput (bpmField, "0123456789.");
    restrictInput (refFreqField, "0123456789");

    // The menus open asynchronously and can outlast the side bar, for example when the editor
    // closes while one is open. The callbacks hold this pointer, which turns null when the side
    // bar is deleted, and then do nothing.
    juce::Component::SafePointer<SideBar> safe (this);
    beatMenuButton.onClick = [this, safe]
    {
        beatMenuButton.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&beatMenuButton),
                                           [safe] (int result)
                                           {
                                               if (safe != nullptr)
                                                   safe->beatMenuItemChosen (result);
                                           });
    };
    // Follows the pattern of the beat menu, but here the result is the frequency itself, or 0 when
    // the menu was dismissed.
    refFreqMenuButton.onClick = [this, safe]
    {
        refFreqMenuButton.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&refFreqMenuButton),
                                              [safe] (int result)
                                              {
                                                  if (safe != nullptr)
                                                      safe->refFreqMenuItemChosen (result);
                                              });
    };

    // Four steps: store the setting, copy the state to the track panel, repaint it, then rebuild
    // the shortcut entries if the editor is complete. The copy comes before the repaint so that
    // the panel draws with the new mode.
    sibilantsEditingButton.onClick = [this]
    {
        writeToggle ("SibilantsEditingMode", sibilantsEditingButton);
        trackPanel.sibilantsEditingMode = sibilantsEditingButton.getToggleState();
        trackPanel.repaint();
        if (editor.isConstructed())
            editor.rebuildShortcutEntries();
    };
    showFormantsButton.onClick = [this]
    {
        writeToggle ("ShowFormants", showFormantsButton);
        applyShowFormants();
    };
    followCursorButton.onClick = [this] { followCursorClicked(); };
    followHostSelectionButton.onClick = [this] { writeToggle ("FollowHostSelection", followHostSelectionButton); };
    followHostZoomButton.onClick = [this] { writeToggle ("FollowHostZoom", followHostZoomButton); };
    // One handler body serves both toggles. The pointer is captured by value, and comparing it
    // with the address of showTrackNameButton picks the settings key, so a third toggle in this
    // list would be stored under "ShowPitchLines" unless the choice is extended.
    for (auto* toggle : { &showTrackNameButton, &showPitchLinesButton })
        toggle->onClick = [this, toggle]
        {
            writeToggle (toggle == &showTrackNameButton ? "ShowTrackName" : "ShowPitchLines", *toggle);
            trackPanel.repaint();
            editor.refreshCommandsAndMenus();
        };
    chromaticButton.onClick = [this] { updateScaleControls (true, true); };
    scaleButton.onClick = [this] { updateScaleControls (true, true); };
    // Choosing a new item from a scale menu gets to updateScaleControls twice: at once from
    // popupMenuFinished, and again here when the box's asynchronous change message arrives. The
    // update therefore has to give the same result when it is repeated.
    scaleNoteComboBox.onChange = [this] { updateScaleControls (true, true); };
    scaleComboBox.onChange = [this] { updateScaleControls (true, true); };
    showDetectedScalesButton.onClick = [this] { detectedScalesChooser.open(); };
    previewAutoCycleChooserButton.onClick = [this] { previewAutoCycleChooser.open(); };

    backgroundOpenButton.onClick = [this] { backgroundOpenClicked(); };
    midiOpenButton.onClick = [this] { midiOpenClicked(); };
    midiTempoButton.onClick = [this] { applyMidiTempo(); };
}

} // namespace harlune
