/*
 * Loads and removes the two files the side bar can hold: a MIDI reference and a background track.
 * Each has one button whose text decides whether a click opens or removes. A file is read or
 * opened first and the side bar's state changes after that succeeds, so a failure shows an error
 * and keeps what was there. MIDI changes end by refreshing the section and marking the document
 * changed.
 */
#include "ui/panels/SideBar.h"

#include "analysis/AudioFileOpener.h"
#include "ui/editor/MidiReferenceReader.h"
#include "ui/trackpanel/TrackPanel.h"

namespace harlune
{

void SideBar::loadMidiReferenceFile (const juce::File& file)
{
    auto reference = readMidiReference (file);
    if (! reference)
    {
        // The reference loaded before stays as it was.
        editor.showError ("Error", "Could not read the midi file...");
        return;
    }
    midiReference = std::move (*reference);

    // Old items go first because the new ones reuse ids from 1 up; 0 is the combo box's mark for
    // no selection.
    midiTrackComboBox.clear (juce::dontSendNotification);
    for (size_t i = 0; i < midiReference.tracks.size(); ++i)
        midiTrackComboBox.addItem (midiReference.tracks[i].name, (int) i + 1);
    // The last track whose name speaks of a vocal, else the first.
    for (size_t i = 0; i < midiReference.tracks.size(); ++i)
        if (midiReference.tracks[i].name.toLowerCase().contains ("vocal"))
            midiTrackComboBox.setSelectedId ((int) i + 1, juce::dontSendNotification);
    // Still 0 when no name matched. Tracks named "Piano", "Lead Vocal" and "Vocal 2" would already
    // have selected id 3, since later matches replace earlier ones.
    if (midiTrackComboBox.getSelectedId() == 0)
        midiTrackComboBox.setSelectedId (1, juce::dontSendNotification);

    showMidiReferenceButton.setToggleState (true, juce::dontSendNotification);
    updateMidiReferenceSection();
    editor.markDocumentChanged();
}

void SideBar::midiOpenClicked()
{
    // The caption is the state, so a reworded or translated "Open" would send clicks to the
    // removal branch.
    if (midiOpenButton.getButtonText() == "Open")
    {
        if (const auto file = editor.getOpenFileChooser().chooseFileToOpen ("Open Midi File...", "*.mid;*.midi"))
            loadMidiReferenceFile (*file);
        return;
    }
    removeMidiReference();
}

void SideBar::removeMidiReference()
{
    // Emptied before the section is updated, so the update sees no reference.
    midiReference = {};
    showMidiReferenceButton.setToggleState (false, juce::dontSendNotification);
    midiTrackComboBox.clear (juce::sendNotificationAsync);
    updateMidiReferenceSection();
    editor.markDocumentChanged();
}

void SideBar::backgroundOpenClicked()
{
    if (backgroundOpenButton.getButtonText() == "Open")
    {
        const auto file = editor.getOpenFileChooser().chooseFileToOpen (
            "Open Background File...", "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3");
        // No file means the dialog was cancelled, and nothing changes.
        if (! file)
            return;
        if (! editor.openBackgroundFile (*file))
        {
            // Nothing was installed, so nothing shows as loaded.
            editor.showError ("Error", AudioFileOpener::unreadableFileMessage);
            return;
        }
        // The overlay controls are laid out again after the track is in place, and likewise after
        // its removal below.
        trackPanel.layoutOverlayControls();
        backgroundFileLabel.setText (file->getFileName(), juce::dontSendNotification);
        backgroundPath = file->getFullPathName();
        // This caption makes the next click take the removal path at the end of the method.
        backgroundOpenButton.setButtonText ("Remove");
        backgroundOpenButton.repaint();
        return;
    }

    editor.removeBackgroundTrack();
    trackPanel.layoutOverlayControls();
    backgroundFileLabel.setText ("-", juce::dontSendNotification);
    backgroundPath = {};
    backgroundOpenButton.setButtonText ("Open");
    backgroundOpenButton.repaint();
}

} // namespace harlune
