/*
 * Carries the state of the side bar's controls into the track panel, its arrangement and the
 * menus. An update reads the controls afresh, stores the result where the panel uses it and then
 * refreshes what depends on it. The updates build on each other: the tempo enablement ends in the
 * tempo and MIDI reference updates, and the scale and MIDI reference updates both rebuild the
 * double-click choices. Where a method takes them, markChanged reports the document as changed and
 * writeProperties stores the values with the project; a load from the project passes the latter as
 * false.
 */
#include "ui/panels/SideBar.h"

#include "ui/panels/SideBarText.h"
#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

namespace harlune
{

void SideBar::updateTempoEnablement (bool markChanged, bool writeProperties)
{
    // The fields can be edited while they are the source of the tempo: outside the plug-in editor,
    // or inside it with the host tempo switched off.
    const bool enabled = ! isPluginEditor() || ! useHostTempoButton.getToggleState();
    for (auto* c : std::initializer_list<juce::Component*> { &beatLabel, &beatField, &beatMenuButton, &bpmField, &tempoLabel })
        c->setEnabled (enabled);
    updateTempoControls (markChanged, writeProperties);
    updateMidiReferenceSection();
}

// Takes beat and tempo from the host's values or from the two fields and writes them back in
// normal form. Typed texts "6/7" and "90" turn into "6/8" and "90.00", while the panel gets 6, 8
// and 90.
void SideBar::updateTempoControls (bool markChanged, bool writeProperties)
{
    int numerator, denominator;
    double tempo;
    const bool hostTempo = isPluginEditor() && useHostTempoButton.getToggleState();
    if (hostTempo)
    {
        numerator = hostNumerator;
        denominator = hostDenominator;
        tempo = hostBpm;
    }
    else
    {
        const auto signature = SideBarText::parseTimeSignature (beatField.getText());
        numerator = signature.numerator;
        denominator = signature.denominator;
        tempo = SideBarText::parseTempo (bpmField.getText());
    }
    beatField.setText (SideBarText::formatTimeSignature (numerator, denominator), juce::dontSendNotification);
    bpmField.setText (SideBarText::formatTempo (tempo), juce::dontSendNotification);

    // Cycle snapping needs a timeline the program can move: its own, or a bound host document's.
    if (! isPluginEditor() || editor.hasAraBinding())
    {
        // Tooltip and component ID are changed as a pair with the enablement, so the explanation
        // for the disabled state does not stay behind once the button works again.
        snapCycleButton.setEnabled (true);
        snapCycleButton.setTooltip ({});
        snapCycleButton.setComponentID ({});
    }
    else
    {
        snapCycleButton.setEnabled (false);
        snapCycleButton.setTooltip ("Cycle control not available without ARA");
        snapCycleButton.setComponentID ("alwaysToolTip");
    }

    // The whole set of grid values has to be in place before the synchronous message below, since
    // its listeners run inside that call and would otherwise read a mix of old and new values.
    trackPanel.showBeats = beatsButton.getToggleState();
    trackPanel.beatsPerBar = numerator;
    trackPanel.beatUnit = denominator;
    trackPanel.gridResolution = gridComboBox.getSelectedId();
    trackPanel.tempoBpm = tempo;
    trackPanel.hostTempoActive = hostTempo;
    trackPanel.arrangement.tempo = tempo;
    trackPanel.repaint();
    trackPanel.positionBroadcaster.sendSynchronousChangeMessage();
    editor.refreshCommandsAndMenus();

    if (markChanged)
        editor.markDocumentChanged();
    if (writeProperties && isPluginEditor())
    {
        writeProperty (ProjectProperties::useHostTempoKey, hostTempo);
        // With the host tempo on, the fields show the host's numbers. Leaving them out here keeps
        // the project's own beat and tempo for the time when the choice is switched off.
        if (! hostTempo)
        {
            writeProperty (ProjectProperties::bpmKey, bpmField.getText());
            writeProperty (ProjectProperties::beatKey, beatField.getText());
        }
    }
}

// Normalises the field, shifts the stored pitches when the reference differs from the
// arrangement's, and then refreshes the panel. The refresh runs for an unchanged frequency as
// well.
void SideBar::applyReferenceFrequency (bool writeProperties)
{
    const float frequency = SideBarText::parseReferenceFrequency (refFreqField.getText());
    refFreqField.setText (SideBarText::formatReferenceFrequency (frequency), juce::dontSendNotification);

    auto& arrangement = trackPanel.arrangement;
    const float old = arrangement.referenceFrequency;
    if (frequency != old)
    {
        // The analysed pitches are expressed against the new reference; the audio stays.
        const float d = 12.0f * (std::log2 (frequency) - std::log2 (old));
        {
            // The lock spans the pitches and the new reference together, so that another holder of
            // it cannot meet shifted pitches beside the old reference.
            const juce::ScopedLock sl (arrangement.getEditor().getDocumentLock());
            for (auto& [id, source] : arrangement.sources)
            {
                if (source == nullptr)
                    continue;
                // The curves and both note lists have to move by the same amount; leaving one out
                // would put it out of step with the others by d semitones.
                for (auto* curve : { &source->pitch, &source->basePitch, &source->analysedPitch })
                    for (auto& p : *curve)
                        p -= d;
                for (auto* notes : { &source->notes, &source->baseNotes })
                    for (auto& note : *notes)
                        note.pitch -= d;
            }
            arrangement.referenceFrequency = frequency;
        }
        // Every pitch was rewritten: the document has to be saved to keep it.
        editor.markDocumentChanged();
    }

    trackPanel.rebuildNoteCache();
    if (trackPanel.getAutoPitchCorrectPanel().isVisible())
        trackPanel.getAutoPitchCorrectPanel().updatePreview();
    trackPanel.repaint();

    if (writeProperties)
        writeProperty (ProjectProperties::refFreqKey, refFreqField.getText());
}

void SideBar::updateScaleControls (bool markChanged, bool writeProperties)
{
    // A highlight needs the scale button on and a real choice in both boxes, where "-" is the item
    // for no choice.
    if (scaleButton.getToggleState() && scaleNoteComboBox.getText() != "-" && scaleComboBox.getText() != "-")
    {
        trackPanel.showScaleColours = showScaleColorsButton.getToggleState();
        // Item ids become indexes by taking off 2, so id 2 is index 0. The other branch passes -1
        // for both to clear the highlight.
        trackPanel.setScaleHighlight (scaleNoteComboBox.getSelectedId() - 2, scaleComboBox.getSelectedId() - 2);
    }
    else
    {
        trackPanel.showScaleColours = false;
        trackPanel.setScaleHighlight (-1, -1);
    }

    // The "Scale" choice for double clicks depends on the scale button, so the list has to be
    // renewed with it.
    updateDoubleClickSnapChoices();
    editor.refreshCommandsAndMenus();

    const bool scale = scaleButton.getToggleState();
    showScaleColorsButton.setEnabled (scale);
    showScaleColorsButton.setTooltip (scale ? juce::String() : "Set Scale to Enable");
    showScaleColorsButton.setComponentID (scale ? juce::String() : "alwaysToolTip");

    if (markChanged)
        editor.markDocumentChanged();
    if (writeProperties && isPluginEditor())
    {
        writeProperty (ProjectProperties::scaleNoteKey, scaleNoteComboBox.getSelectedId());
        writeProperty (ProjectProperties::scaleKey, scaleComboBox.getSelectedId());
    }
}

void SideBar::updateDoubleClickSnapChoices()
{
    // The items are rebuilt; the choice stays unless its item is disabled now.
    const int chosen = doubleClickSnapComboBox.getSelectedId();
    doubleClickSnapComboBox.clear (juce::dontSendNotification);
    doubleClickSnapComboBox.addItem ("Pitch Center", 1);
    doubleClickSnapComboBox.addItem ("Scale", 2);
    doubleClickSnapComboBox.setItemEnabled (2, scaleButton.getToggleState());
    doubleClickSnapComboBox.addItem ("Midi Ref.", 3);
    doubleClickSnapComboBox.setItemEnabled (3, showsMidiReference());
    doubleClickSnapComboBox.setSelectedId (chosen, juce::dontSendNotification);

    const int id = doubleClickSnapComboBox.getSelectedId();
    // An id of 0 means that nothing is selected. The fallback to "Pitch Center" is a real change
    // and does notify, unlike the rebuild above, but asynchronously, so the handler does not run
    // in the middle of this update.
    if (id == 0 || (id == 2 && ! doubleClickSnapComboBox.isItemEnabled (2))
        || (id == 3 && ! doubleClickSnapComboBox.isItemEnabled (3)))
        doubleClickSnapComboBox.setSelectedId (1, juce::sendNotificationAsync);
}

// Shows the loaded MIDI file or the empty state, then passes the result on to the double-click
// choices and the arrangement. It has to run after a file is loaded or removed and after the host
// tempo choice changes.
void SideBar::updateMidiReferenceSection()
{
    const bool loaded = midiReference.isLoaded();
    const bool hostTempo = isPluginEditor() && useHostTempoButton.getToggleState();

    midiTrackLabel.setEnabled (loaded);
    // The file's beat and tempo cannot be taken over while the host sets them. The tooltip gives
    // that reason only with a file loaded; without one the button is just disabled.
    midiTempoButton.setEnabled (loaded && ! hostTempo);
    midiTempoButton.setTooltip (loaded && hostTempo ? "Disabled because of using DAW Beat/Tempo" : "");
    midiTempoButton.setComponentID (loaded && hostTempo ? "alwaysToolTip" : "");
    for (auto* c : std::initializer_list<juce::Component*> { &midiTrackComboBox, &showMidiReferenceButton,
                                                             &midiTransposeLabel, &midiTransposeSlider })
        c->setEnabled (loaded);

    juce::String tempoText = "-";
    if (loaded)
    {
        tempoText = juce::String::formatted ("Use %i/%i Beat and %.2f BPM", midiReference.numerator,
                                             midiReference.denominator, midiReference.tempo);
        midiFileLabel.setText (midiReference.fileName, juce::dontSendNotification);
        midiFileLabel.setTooltip (midiReference.path);
        midiOpenButton.setButtonText ("Remove");
    }
    else
    {
        midiFileLabel.setText ("-", juce::dontSendNotification);
        midiFileLabel.setTooltip ({});
        midiOpenButton.setButtonText ("Open");
        // The slider holds 0 at once and only its notification comes later, so
        // updateMidiReferenceUse() below already reads the reset offset.
        midiTransposeSlider.setValue (0.0, juce::sendNotificationAsync);
    }
    midiTempoButton.setButtonText (tempoText);

    updateDoubleClickSnapChoices();
    updateMidiReferenceUse();
    trackPanel.repaint();
    editor.refreshCommandsAndMenus();
}

void SideBar::updateMidiReferenceUse()
{
    // The document's reference notes follow the section: the tracks, the chosen one while
    // shown, and the transpose.
    auto& notes = trackPanel.arrangement.referenceNotes;
    notes.tracks.clear();
    for (const auto& track : midiReference.tracks)
        notes.tracks.push_back (track.notes);
    // An id of 0 stands for no track, the same answer the combo box gives when nothing is
    // selected.
    notes.chooserId = showsMidiReference() ? midiTrackComboBox.getSelectedId() : 0;
    notes.offset = midiTransposeSlider.getValue();

    auto& correction = trackPanel.getAutoPitchCorrectPanel();
    correction.setMidiReferenceAvailable (showsMidiReference());
    // A hidden panel is skipped, as its preview would be worked out for nobody to see.
    if (correction.isVisible())
        correction.updatePreview();
}

// A click and a load both set the panel's flag, but only a click stores the setting and snaps the
// existing cycle at once.
void SideBar::applySnapCycle (bool fromUser)
{
    const bool on = snapCycleButton.getToggleState();
    trackPanel.snapCycle = on;
    if (fromUser)
        writeSetting ("SnapCycle", on);

    const auto cycle = editor.getCycleRange();
    if (on && fromUser && editor.isCycleButtonEnabled() && cycle.start > 0.0f)
    {
        const float s = cycle.start, e = cycle.end;
        float s2, e2;
        if (trackPanel.showBeats)
        {
            s2 = trackPanel.snapToBeatGrid (s, false, SnapDirection::nearest);
            e2 = trackPanel.snapToBeatGrid (e, false, SnapDirection::nearest);
            // Both ends may have landed on the same grid line. The end that was moved further is
            // then taken to the next line outwards, so the cycle spans a grid step again.
            if (e2 - s2 < 0.09f)
            {
                if (std::abs (s2 - s) > std::abs (e2 - e))
                    s2 = trackPanel.snapToBeatGrid (s, false, SnapDirection::lineBeforeNearest);
                else
                    e2 = trackPanel.snapToBeatGrid (e, false, SnapDirection::lineAfterNearest);
            }
        }
        else
        {
            s2 = std::round (s);
            e2 = std::round (e);
            // The same repair on whole numbers: 4.1 to 4.4 rounds to 4 and 4, the end moved
            // further, and the cycle becomes 4 to 5. The test on s2 keeps the start from going
            // below 0.
            if (e2 - s2 < 0.09f)
            {
                if (s2 > 0.0f && std::abs (s2 - s) > std::abs (e2 - e))
                    s2 -= 1.0f;
                else
                    e2 += 1.0f;
            }
        }

        // A cycle that is still too short is not applied, and the old bounds stay.
        if (e2 - s2 >= 0.09f)
        {
            editor.setCycleBounds (s2, e2);
            if (! isPluginEditor() || editor.hasAraBinding())
            {
                const double t = editor.getCyclePlayPosition();
                // A position inside the new cycle is left alone. Outside it, playback that is at
                // most 8 before the start may run into the cycle: with a start of 10, position 4
                // stays while playing. When stopped, further ahead or past the end, the marker
                // jumps to the start.
                if (t < s2 || t > e2)
                {
                    const double d = s2 - t;
                    if (d < 0.0 || d > 8.0 || ! editor.isPlaying())
                        editor.movePlayMarker (s2);
                }
            }
            editor.notifyTimeBar();
        }
    }

    if (editor.isConstructed())
        editor.rebuildShortcutEntries();
}

} // namespace harlune
