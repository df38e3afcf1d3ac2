#pragma once

#include "analysis/ScaleDetection.h"
#include "model/MidiReference.h"
#include "model/ProjectProperties.h"
#include "ui/editor/EditorPanels.h"
#include "ui/editor/ViewState.h"
#include "ui/panels/DetectedScalesChooser.h"
#include "ui/panels/PreviewAutoCycleChooser.h"
#include "ui/panels/ScaleMenuItem.h"
#include "ui/panels/SideBarEditor.h"
#include "ui/widgets/HarmonyButtons.h"
#include "ui/widgets/LabelButton.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/SliderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace harlune
{

class TrackPanel;

/** The option panel of one editor, a column of controls in a scrolling viewport at the right of
    the editor: the time section (beats or time, the host-tempo switch of the plug-ins, time
    signature, tempo, grid, cycle snapping), the pitch section (chromatic or scale, reference
    frequency, scale root and scale, detected scales, scale colours, semitone snapping,
    double-click snapping), the main voice, the interface brightness, the view and behaviour
    toggles, the MIDI reference and, in the standalone program, the background track.

    Per-user options live in the global settings file, which every side bar of the process listens
    to: a write by any of them makes all reload and take over the values that differ, and loading
    never writes back. The per-document options of the plug-ins (host tempo, tempo, time
    signature, reference, scale) live in the ProjectProperties of the host project, shared by
    every plug-in editor of that project in the same way.

    It is the editor's next command target and owns the view commands 22 to 31. It owns its two
    popups, the preview and auto-cycle chooser and the detected-scales chooser, and is the owner
    both of them and the scale boxes' menus talk to.

    Split by concern: SideBar.cpp (construction and handlers), SideBarLayout.cpp (resized and
    paint), SideBarSettings.cpp (loading the settings and project properties), SideBarUpdates.cpp
    (tempo, reference, scale, MIDI section, cycle snapping), SideBarCommands.cpp (the view
    commands), SideBarActions.cpp (what the controls do), SideBarFiles.cpp (MIDI reference and
    background files), SideBarAccessors.cpp (what the rest of the editor reads and sets).

    Threads: message thread only, every operation. */
class SideBar : public juce::Component,
                public juce::ApplicationCommandTarget,
                public juce::ChangeListener,
                public PreviewAutoCycleChooserOwner,
                public ScaleChooserOwner
{
public:
    SideBar (SideBarEditor& editor, TrackPanel& trackPanel, juce::PropertiesFile& settings);
    ~SideBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::ApplicationCommandTarget: the view commands 22 to 31
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================================
    // Settings and project properties (SideBarSettings.cpp)

    void loadSettings();
    void loadProjectProperties (bool markChanged);

    //==============================================================================================
    // Updates (SideBarUpdates.cpp)

    void updateTempoEnablement (bool markChanged, bool writeProperties);
    void updateTempoControls (bool markChanged, bool writeProperties);
    void applyReferenceFrequency (bool writeProperties);
    void updateScaleControls (bool markChanged, bool writeProperties) override;
    void updateDoubleClickSnapChoices();
    void updateMidiReferenceSection();
    void applySnapCycle (bool fromUser);

    //==============================================================================================
    // Accessors (SideBarAccessors.cpp)

    float getMainVoicePitch() const { return (float) mainVoicePitchSlider.getValue(); }
    float getFormantShift() const { return (float) mainVoiceFormantSlider.getValue(); }
    float getVolumePercent() const { return (float) mainVoiceVolumeSlider.getValue(); }
    float getMainVoicePan() const { return (float) mainVoicePanSlider.getValue(); }

    /** Sets the tempo field to "%.2f" of the tempo with notification: the field applies it. */
    void setBpmText (double beatsPerMinute);
    /** Stores the preview and auto-cycle extensions (packExtensionPair; 0 becomes 1) and writes
        "PreviewAutoCycleAdd". */
    void setPreviewAutoCycleAdd (int64_t packedPair) override;
    void togglePreviewEditingSound();
    /** Flips "Follow Cursor" with notification, so that its click handler runs. */
    void toggleScrollCursor();
    /** Shows a scale on the track panel: -2 keeps the side bar's root or scale, -1 in either place
        goes back to the side bar's own choice. A preview: the controls do not change. */
    void setScale (int32_t root, int32_t scaleIndex) override;
    /** The selected root (low 32 bits) and scale index (high 32 bits), or -1 when either box
        shows "-". */
    int64_t getScale() const;
    /** Selects the root (0 to 11) or the scale (list index) in its box, with notification. */
    void selectScaleRoot (int root);
    void selectScaleIndex (int scaleIndex);
    /** The candidates of the scale detection, best first; enables "Show Detected Scales". */
    void setDetectedScales (std::vector<ScaleCandidate> candidates);
    const std::vector<ScaleCandidate>& getDetectedScales() const noexcept override { return detectedScales; }
    void enableDetectedScalesButton() { showDetectedScalesButton.setEnabled (true); }
    /** Closes the detected-scales popup as a click outside it does. */
    void closeDetectedScalesChooser();
    /** What is left of closing the preview chooser once it has hidden itself. */
    void closePreviewAutoCycleChooser() override;
    /** Closes the preview chooser, if it is open, as Escape does. */
    void dismissPreviewAutoCycleChooser();
    /** The main voice's slider of an edit kind (21 to 24) with asynchronous notification; the
        value also becomes the one last committed. */
    void setMainControl (int32_t editKind, float value);
    /** Commits the drag that ended on a main-voice slider as one undo step. */
    void commitMainVoiceSetting (juce::Slider& slider);

    //==============================================================================================
    // The document's stored side-bar fields (SideBarProject.cpp)

    SideBarProjectState getProjectState() const;
    /** Sets the controls as a project stored them; see SideBarPanel::setProjectState. */
    void setProjectState (const SideBarProjectState& state);

    //==============================================================================================
    // Files (SideBarFiles.cpp)

    /** Reads a MIDI file as the reference; an unreadable one is reported and changes nothing. */
    void loadMidiReferenceFile (const juce::File& file);
    const MidiReference& getMidiReference() const noexcept { return midiReference; }
    /** True while a reference is loaded and "Show Midi Reference" is on. */
    bool showsMidiReference() const;
    /** The "Double Click Snap" choice: 1 "Pitch Center", 2 "Scale", 3 "Midi Ref.". */
    int getDoubleClickSnap() const { return doubleClickSnapComboBox.getSelectedId(); }
    const juce::String& getBackgroundPath() const noexcept { return backgroundPath; }

    //==============================================================================================
    // Per-user state the editor and the choosers read

    bool isPreviewEditingSoundOn() const noexcept { return previewEditingSound; }
    /** The settings file every side bar of the process shares. */
    juce::PropertiesFile& getSettings() override { return settings; }
    int getPreviewMode() const noexcept override { return previewMode; }
    void setPreviewMode (int row) override { previewMode = row; }
    int getAutoCycleMode() const noexcept override { return autoCycleMode; }
    void setAutoCycleMode (int row) override { autoCycleMode = row; }
    int getPreviewEditingMode() const noexcept override { return previewEditingMode; }
    void setPreviewEditingMode (int row) override { previewEditingMode = row; }
    bool getPreviewEditingSound() const override { return previewEditingSound; }
    void setPreviewEditingSound (bool on) override { previewEditingSound = on; }
    /** The two extensions, packed as packExtensionPair does. */
    int64_t getPreviewAutoCycleAdd() const noexcept override { return packExtensionPair (previewAutoCycleAdd[0], previewAutoCycleAdd[1]); }

    //==============================================================================================
    // What the two popups and the scale menus ask of the side bar

    juce::Component& getSideBarComponent() override { return *this; }
    juce::Component& getEditorComponent() override { return editor.getEditorComponent(); }
    const Clock& getClock() const override { return editor.getClock(); }
    juce::Button& getPreviewAutoCycleChooserButton() override { return previewAutoCycleChooserButton; }
    int64_t getPreviewChooserClosedAt() const override { return previewChooserClosedAt; }
    juce::ComboBox& getScaleNoteComboBox() override { return scaleNoteComboBox; }
    juce::ComboBox& getScaleComboBox() override { return scaleComboBox; }
    juce::Button& getScaleButton() override { return scaleButton; }
    juce::Button& getShowDetectedScalesButton() override { return showDetectedScalesButton; }
    int64_t getDetectedScalesClosedAt() const override { return detectedScalesClosedAt; }
    void setDetectedScalesClosedAt (int64_t milliseconds) override { detectedScalesClosedAt = milliseconds; }
    /** The "Show Tooltips" toggle's state, which the tooltip window reads for this editor. */
    juce::Value& getShowTooltipsValue() { return showTooltipsButton.getToggleStateValue(); }
    /** Called when the preview and auto-cycle state changed (a setting loaded, the editing sound
        toggled), after a visible chooser has refreshed. */
    std::function<void()> onPreviewStateChanged;
    /** The side bar's part of an editor's view (beats, scale, grid, double-click snap); applying
        it neither marks the document nor writes settings. */
    void captureViewState (ViewState& state) const;
    void applyViewState (const ViewState& state);
    /** The host's tempo and time signature (the editor registry writes them in the plug-ins). */
    void setHostTempo (double bpm, int numerator, int denominator);
    /** The editor was bound to a host document after the side bar was built (SideBarHostDocument.cpp). */
    void hostDocumentBound();

    //==============================================================================================
    // The controls, in construction order (the editor's other code sets and reads them directly)

private:
    SideBarEditor& editor;
    TrackPanel& trackPanel;
    juce::PropertiesFile& settings;

    MidiReference midiReference;
    juce::String backgroundPath;

    SideBarSliderLookAndFeel sliderLookAndFeel;
    SideBarButtonLookAndFeel buttonLookAndFeel;
    ComboBoxLookAndFeel comboBoxLookAndFeel;
    PopupMenuLookAndFeel popupMenuLookAndFeel;

public:
    juce::Label timeSectionLabel;
    juce::ToggleButton beatsButton, timeButton, useHostTempoButton;
    juce::Label beatLabel, beatField;
    VoicePitchSelectButton beatMenuButton;
    juce::Label bpmField, tempoLabel, gridLabel;
    juce::ComboBox gridComboBox;
    juce::ToggleButton snapCycleButton;

    juce::Label pitchSectionLabel;
    juce::ToggleButton chromaticButton, scaleButton;
    juce::Label referenceLabel, refFreqField;
    VoicePitchSelectButton refFreqMenuButton;
    ScaleComboBox scaleNoteComboBox, scaleComboBox;
    LabelButton showDetectedScalesButton { 1, "Show Detected Scales" };
    juce::ToggleButton showScaleColorsButton, snapToSemitonesButton;
    juce::Label doubleClickSnapLabel;
    juce::ComboBox doubleClickSnapComboBox;

    juce::Label mainVoiceSectionLabel;
    juce::Label mainVoicePitchLabel;
    juce::Slider mainVoicePitchSlider;
    juce::Label mainVoiceFormantLabel;
    juce::Slider mainVoiceFormantSlider;
    juce::Label mainVoiceVolumeLabel;
    juce::Slider mainVoiceVolumeSlider;
    juce::Label mainVoicePanLabel;
    juce::Slider mainVoicePanSlider;

    juce::Label brightnessLabel;
    juce::Slider brightnessSlider;
    LabelButton previewAutoCycleChooserButton { 2, "Set Preview-Sound / Auto-Cycle" };
    juce::ToggleButton sibilantsEditingButton, showFormantsButton, followCursorButton, followHostSelectionButton,
        followHostZoomButton, showTrackNameButton, showPitchLinesButton, showTooltipsButton,
        mouseEnterKeyboardFocusButton;
    LabelButton keyboardShortcutsButton { 2, "Keyboard Shortcuts" };

    juce::Label backgroundTrackLabel, backgroundFileLabel;
    LabelButton backgroundOpenButton { 1, "Open" };
    juce::Label backgroundPanLabel;
    juce::Slider backgroundPanSlider;

    juce::Label midiReferenceLabel, midiFileLabel;
    LabelButton midiOpenButton { 1, "Open" };
    LabelButton midiTempoButton { 0, "-" };
    juce::Label midiTrackLabel;
    juce::ComboBox midiTrackComboBox;
    juce::ToggleButton showMidiReferenceButton;
    juce::Label midiTransposeLabel;
    juce::Slider midiTransposeSlider;

    // The popups, shown as children while open.
    PreviewAutoCycleChooser previewAutoCycleChooser { *this, editor };
    DetectedScalesChooser detectedScalesChooser { *this };

private:
    friend struct SideBarProbe;

    // Construction (SideBar.cpp)
    bool isPluginEditor() const { return ! editor.hasStandaloneProcessor(); }
    void buildTimeSection();
    void buildPitchSection();
    void buildMainVoiceSection();
    void buildOptionSection();
    void buildFileSections();
    void attachHandlers();

    // Actions (SideBarActions.cpp)
    void writeSetting (const char* key, const juce::var& value);
    void writeToggle (const char* key, const juce::Button& toggle) { writeSetting (key, toggle.getToggleState()); }
    void brightnessChanged();
    void followCursorClicked();
    void beatMenuItemChosen (int menuId);
    void refFreqMenuItemChosen (int menuId);
    void midiTransposeChanged();
    void applyMidiTempo();
    /** Enables the correction panel's "Snap To Midi Reference" as the reference is shown, and
        brings the document's reference notes in line with the section. */
    void updateMidiReferenceUse();

    // Files (SideBarFiles.cpp)
    void midiOpenClicked();
    void removeMidiReference();
    void backgroundOpenClicked();

    /** The project properties this side bar is attached to, or null. */
    ProjectProperties* findProjectProperties();
    void writeProperty (const char* key, const juce::var& value);
    void applyShowFormants();
    /** A setting of the preview chooser changed: a visible chooser shows it, then the hook runs. */
    void previewStateChanged();

    // State of the settings and choosers
    double hostBpm = 120.0;
    int hostNumerator = 4, hostDenominator = 4;
    int previewMode = 1, autoCycleMode = 0, previewEditingMode = 1;
    std::array<int, 2> previewAutoCycleAdd { 1, -2 };
    bool previewEditingSound = false;
    std::vector<ScaleCandidate> detectedScales;
    int64_t detectedScalesClosedAt = 0, previewChooserClosedAt = 0;
    std::array<float, 4> lastMainVoiceValues { 0.0f, 0.0f, 100.0f, 0.0f };
    bool attachedToProject = false;

    juce::Font titleFont, captionFont, fieldFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBar)
};

} // namespace harlune
