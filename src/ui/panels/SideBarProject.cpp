/*
 * Turns the side bar's settings into a project state and restores them from one. Both directions
 * use combo box ids, toggle states and field texts as they are, with the MIDI reference's tracks
 * converted between two types of the same shape. Restoring sets nearly everything silently, lets
 * the reference frequency field alone notify, and then runs the update methods once the controls
 * hold their final values. The order matters there, since those updates read the restored
 * controls.
 */
#include "ui/panels/SideBar.h"

#include "ui/trackpanel/TrackPanel.h"

namespace harlune
{

namespace
{

/** The MIDI reference's tracks as a project stores them, and back: the same fields. */
template <typename Track, typename Source>
std::vector<Track> convertTracks (const std::vector<Source>& tracks)
{
    std::vector<Track> converted;
    // Reserving up front avoids moving tracks already converted, along with their note lists, as
    // the vector grows.
    converted.reserve (tracks.size());
    for (const auto& track : tracks)
    {
        // The reference is used only within this pass. Notes are filled by position, so both note
        // types must take start, length, note number and velocity in that order.
        auto& t = converted.emplace_back();
        t.name = track.name;
        for (const auto& n : track.notes)
            t.notes.push_back ({ n.start, n.length, n.noteNumber, n.velocity });
    }
    return converted;
}

} // namespace

SideBarProjectState SideBar::getProjectState() const
{
    SideBarProjectState state;
    state.beatsOn = beatsButton.getToggleState();
    state.useHostTempo = useHostTempoButton.getToggleState();
    state.beatText = beatField.getText();
    state.bpmText = bpmField.getText();
    state.gridId = gridComboBox.getSelectedId();
    state.chromaticOn = chromaticButton.getToggleState();
    state.refFreqText = refFreqField.getText();
    state.scaleNoteId = scaleNoteComboBox.getSelectedId();
    state.scaleId = scaleComboBox.getSelectedId();
    state.doubleClickSnapId = doubleClickSnapComboBox.getSelectedId();

    // Without a loaded reference the MIDI file fields keep the defaults of the state, and the
    // empty path tells setProjectState that there is none. The show toggle and the transposition
    // are stored in either case.
    if (midiReference.isLoaded())
    {
        state.midiPath = midiReference.path;
        state.midiTempo = midiReference.tempo;
        state.midiNumerator = midiReference.numerator;
        state.midiDenominator = midiReference.denominator;
        state.midiTracks = convertTracks<ProjectMidiTrack> (midiReference.tracks);
        state.midiTrackId = midiTrackComboBox.getSelectedId();
    }
    state.showMidiReference = showMidiReferenceButton.getToggleState();
    state.midiTranspose = midiTransposeSlider.getValue();
    return state;
}

void SideBar::setProjectState (const SideBarProjectState& state)
{
    // Both buttons of each pair are set explicitly, so the result is right whichever one is to be
    // on.
    beatsButton.setToggleState (state.beatsOn, juce::dontSendNotification);
    timeButton.setToggleState (! state.beatsOn, juce::dontSendNotification);
    useHostTempoButton.setToggleState (state.useHostTempo, juce::dontSendNotification);
    chromaticButton.setToggleState (state.chromaticOn, juce::dontSendNotification);
    scaleButton.setToggleState (! state.chromaticOn, juce::dontSendNotification);
    gridComboBox.setSelectedId (state.gridId, juce::dontSendNotification);
    scaleNoteComboBox.setSelectedId (state.scaleNoteId, juce::dontSendNotification);
    scaleComboBox.setSelectedId (state.scaleId, juce::dontSendNotification);

    // The MIDI reference as stored: a path names a loaded reference, whose track list is refilled
    // before its selection is set.
    midiReference = {};
    midiTrackComboBox.clear (juce::dontSendNotification);
    if (state.midiPath.isNotEmpty())
    {
        midiReference.path = state.midiPath;
        // The stored path may not be a valid absolute path on this machine, so the unchecked
        // factory is used. A path ending in a separator has no file name, and the whole path is
        // shown instead.
        midiReference.fileName = juce::File::createFileWithoutCheckingPath (state.midiPath).getFileName();
        if (midiReference.fileName.isEmpty())
            midiReference.fileName = state.midiPath;
        midiReference.tempo = state.midiTempo;
        midiReference.numerator = state.midiNumerator;
        midiReference.denominator = state.midiDenominator;
        midiReference.tracks = convertTracks<MidiReferenceTrack> (state.midiTracks);
        // Ids must be numbered from 1 as in loadMidiReferenceFile, because the project stores the
        // selected id: 2 has to mean the second track again.
        for (size_t i = 0; i < midiReference.tracks.size(); ++i)
            midiTrackComboBox.addItem (midiReference.tracks[i].name, (int) i + 1);
        midiTrackComboBox.setSelectedId (state.midiTrackId, juce::dontSendNotification);
    }
    showMidiReferenceButton.setToggleState (state.showMidiReference, juce::dontSendNotification);
    midiTransposeSlider.setValue (state.midiTranspose, juce::dontSendNotification);

    beatField.setText (state.beatText, juce::dontSendNotification);
    bpmField.setText (state.bpmText, juce::dontSendNotification);
    // Set with a synchronous notification, unlike the two fields above, so its listeners apply the
    // restored reference frequency before this call returns.
    refFreqField.setText (state.refFreqText, juce::sendNotificationSync);

    // The silent changes above triggered nothing, so the dependent parts of the side bar are
    // refreshed here. Running these earlier would work from the previous project's values.
    updateMidiReferenceSection();
    doubleClickSnapComboBox.setSelectedId (state.doubleClickSnapId, juce::dontSendNotification);
    updateScaleControls (false, false);
    updateTempoEnablement (false, false);
    updateTempoControls (false, false);
}

} // namespace harlune
