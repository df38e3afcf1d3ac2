/*
 * Lets other code read and drive the side bar: tempo, scale, preview cycle, main voice, view state
 * and detected scales. Several setters go through the control itself with a synchronous
 * notification, so its listeners have run by the time the call returns. Scale values travel as
 * combo box ids shifted by two, which leaves room for negative markers. setMainControl and
 * commitMainVoiceSetting share lastMainVoiceValues, the baseline from which the next undo record
 * starts. The preview methods end in previewStateChanged, or close the chooser and note when that
 * happened.
 */
#include "ui/panels/SideBar.h"

#include "model/EditRecord.h"
#include "ui/panels/SideBarText.h"
#include "ui/trackpanel/TrackPanel.h"

namespace harlune
{

void SideBar::setBpmText (double beatsPerMinute)
{
    bpmField.setText (SideBarText::formatTempo (beatsPerMinute), juce::sendNotificationSync);
}

void SideBar::setPreviewAutoCycleAdd (int64_t packedPair)
{
    // A zero in either half becomes 1, so the pair (0, 3) is kept and written as 1 and 3.
    const int first = firstOfExtensionPair (packedPair), second = secondOfExtensionPair (packedPair);
    previewAutoCycleAdd = { first == 0 ? 1 : first, second == 0 ? 1 : second };
    writeSetting ("PreviewAutoCycleAdd", SideBarText::formatPreviewAutoCycleAdd (previewAutoCycleAdd[0], previewAutoCycleAdd[1]));
}

void SideBar::togglePreviewEditingSound()
{
    previewEditingSound = ! previewEditingSound;
    writeSetting ("PreviewEditingSound", previewEditingSound);
    previewStateChanged();
}

void SideBar::toggleScrollCursor()
{
    // Flips the button rather than a separate flag, so its listeners react as they do to any other
    // change of the button.
    followCursorButton.setToggleState (! followCursorButton.getToggleState(), juce::sendNotificationSync);
}

void SideBar::setScale (int32_t root, int32_t scaleIndex)
{
    // Two negative markers are understood: -1 in either argument drops the override and returns to
    // what the side bar's own controls say, while -2 stands for the current choice of the matching
    // combo box.
    if (root != -1 && scaleIndex != -1)
    {
        // Item ids are the value plus 2, so a selected id of 5 yields root 3.
        if (root == -2)
            root = scaleNoteComboBox.getSelectedId() - 2;
        if (scaleIndex == -2)
            scaleIndex = scaleComboBox.getSelectedId() - 2;
        trackPanel.showScaleColours = true;
        trackPanel.setScaleHighlight (root, scaleIndex);
        return;
    }

    // Undoes the forced colours of the branch above by reading the toggle again; the highlight
    // then comes from the combo boxes if scaleButton is on, and is cleared with -1, -1 otherwise.
    trackPanel.showScaleColours = showScaleColorsButton.getToggleState();
    if (scaleButton.getToggleState())
        trackPanel.setScaleHighlight (scaleNoteComboBox.getSelectedId() - 2, scaleComboBox.getSelectedId() - 2);
    else
        trackPanel.setScaleHighlight (-1, -1);
}

int64_t SideBar::getScale() const
{
    // A dash in either box means no complete scale, reported as -1 instead of a packed pair.
    if (scaleNoteComboBox.getText() == "-" || scaleComboBox.getText() == "-")
        return -1;
    // Scale goes in the upper 32 bits and root in the lower. Going through uint32_t keeps a
    // negative root from spreading its sign into the scale half. Root 3 with scale 2 gives 2 *
    // 2^32 + 3 = 8589934595.
    const auto root = (uint32_t) (scaleNoteComboBox.getSelectedId() - 2);
    const auto scale = (uint32_t) (scaleComboBox.getSelectedId() - 2);
    return (int64_t) (((uint64_t) scale << 32) | (uint64_t) root);
}

void SideBar::selectScaleRoot (int root)
{
    scaleNoteComboBox.setSelectedId (root + 2, juce::sendNotificationSync);
}

void SideBar::selectScaleIndex (int scaleIndex)
{
    scaleComboBox.setSelectedId (scaleIndex + 2, juce::sendNotificationSync);
}

void SideBar::setDetectedScales (std::vector<ScaleCandidate> candidates)
{
    detectedScales = std::move (candidates);
    // With an empty list there is nothing to choose from, so the button is disabled until
    // candidates arrive.
    showDetectedScalesButton.setEnabled (! detectedScales.empty());
}

void SideBar::closeDetectedScalesChooser()
{
    detectedScalesChooser.close (false);
}

void SideBar::closePreviewAutoCycleChooser()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&previewAutoCycleChooser);
    // The closing time serves the popup's reopen guard, and the toggle below is cleared silently
    // so that closing does not count as another press of the button.
    previewChooserClosedAt = getClock().nowMs();
    previewAutoCycleChooserButton.setToggleState (false, juce::dontSendNotification);
}

void SideBar::dismissPreviewAutoCycleChooser()
{
    // A chooser without a parent is not open, so calling this at any time is harmless to a closed
    // one.
    if (previewAutoCycleChooser.getParentComponent() != nullptr)
        previewAutoCycleChooser.close();
}

void SideBar::previewStateChanged()
{
    // Open, the chooser is the side bar's child.
    if (previewAutoCycleChooser.getParentComponent() != nullptr)
        previewAutoCycleChooser.refresh();
    // The callback is optional; calling an empty std::function would throw.
    if (onPreviewStateChanged)
        onPreviewStateChanged();
}

void SideBar::setMainControl (int32_t editKind, float value)
{
    juce::Slider* sliders[] = { &mainVoicePitchSlider, &mainVoiceFormantSlider, &mainVoiceVolumeSlider, &mainVoicePanSlider };
    // The four main voice kinds are consecutive and in the order of the array, so the distance
    // from editMainPitchShift picks the slider: the kind two above it is volume. Other kinds are
    // ignored.
    const int index = editKind - editMainPitchShift;
    if (index < 0 || index > 3)
        return;
    sliders[index]->setValue (value, juce::sendNotificationAsync);
    // Updated at once although the slider's listeners hear of the change later, so a commit that
    // follows takes this value as its starting point.
    lastMainVoiceValues[(size_t) index] = value;
}

void SideBar::commitMainVoiceSetting (juce::Slider& slider)
{
    juce::Slider* sliders[] = { &mainVoicePitchSlider, &mainVoiceFormantSlider, &mainVoiceVolumeSlider, &mainVoicePanSlider };
    // A slider that is not in the array makes std::find return the end, which gives index 4 and
    // leaves without a record.
    const auto index = (size_t) (std::find (std::begin (sliders), std::end (sliders), &slider) - std::begin (sliders));
    if (index > 3)
        return;

    EditRecord record;
    record.kind = editMainPitchShift + (int32_t) index;
    record.id = 0;
    record.startFrame = 0;
    record.value = -1.0f;
    record.valueBefore = lastMainVoiceValues[index];
    record.valueAfter = (float) slider.getValue();
    record.temporary = false;
    // The new value becomes the baseline for the next record. With a baseline of 0 and the slider
    // at 2, this step records 0 to 2 and the next one starts at 2.
    lastMainVoiceValues[index] = record.valueAfter;
    trackPanel.arrangement.pushUndoStep ({ record }, -1);
}

void SideBar::captureViewState (ViewState& state) const
{
    state.beats = beatsButton.getToggleState();
    state.scale = scaleButton.getToggleState();
    state.grid = gridComboBox.getSelectedId();
    state.doubleClickSnap = doubleClickSnapComboBox.getSelectedId();
}

void SideBar::applyViewState (const ViewState& state)
{
    // The radio partners follow through their group.
    (state.beats ? beatsButton : timeButton).setToggleState (true, juce::dontSendNotification);
    (state.scale ? scaleButton : chromaticButton).setToggleState (true, juce::dontSendNotification);
    // Id 0 is a combo box with nothing selected; such a stored value leaves the present choice
    // alone.
    if (state.grid > 0)
        gridComboBox.setSelectedId (state.grid, juce::dontSendNotification);
    if (state.doubleClickSnap > 0)
        doubleClickSnapComboBox.setSelectedId (state.doubleClickSnap, juce::dontSendNotification);
    // The toggles and boxes above were set without notification, so the controls that depend on
    // them are brought up to date here.
    updateTempoControls (false, false);
    updateScaleControls (false, false);
}

bool SideBar::showsMidiReference() const
{
    return midiReference.isLoaded() && showMidiReferenceButton.getToggleState();
}

} // namespace harlune
