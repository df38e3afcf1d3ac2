#pragma once

#include "model/Arrangement.h"
#include "model/MidiFileData.h"
#include "ui/editor/SaveFileChooser.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The "Midi Export" command: every analysed note of every clip as one note on channel 1 of a
    Standard MIDI File, where the clip plays it, with the document's tempo and the track panel's
    time signature.

    Message thread only (the export reads the model while the user cannot edit). */
namespace harlune
{

/** What the export needs of its editor. */
class MidiExportEditor
{
public:
    virtual ~MidiExportEditor() = default;

    /** Stops the editor's own playback (not a host's). */
    virtual void stopOwnPlayback() = 0;
    virtual const Arrangement& getArrangement() const = 0;
    /** The time signature the track panel shows. */
    virtual int getTimeSignatureNumerator() const = 0;
    virtual int getTimeSignatureDenominator() const = 0;
    virtual juce::String getSourceAudioPath() const = 0;
    /** Shared with the audio export; empty until the first export. */
    virtual juce::String getLastExportFolder() const = 0;
    virtual void setLastExportFolder (const juce::String& folder) = 0;
    /** A modal error window (mode 0) with the given title and text. */
    virtual void showErrorWindow (const juce::String& title, const juce::String& text) = 0;
};

/** The folder part of a path: the text before its last "/", "/" when that is the first
    character, the whole path when it holds none. */
juce::String folderPartOfPath (const juce::String& path);

/** The file the save dialog starts at: in the last export folder (else the source audio file's
    folder) the source file's name with ".mid", or "Export.mid"; without a folder, the home
    folder's "Export.mid". */
juce::File defaultMidiExportFile (const juce::String& lastExportFolder, const juce::String& sourceAudioPath);

/** The notes of every clip, in ascending clip id, as the record's one track. */
MidiFileData gatherMidiNotes (const Arrangement& arrangement, int numerator, int denominator);

/** Tempo and time signature at 0, then each note's on and off (velocity from its level against
    the loudest note, never below 1), paired. Times are in ticks of 960 per quarter note. */
juce::MidiMessageSequence buildMidiSequence (const MidiFileData& data);

/** Writes the record as a type-1 MIDI file with one track, replacing an existing file only
    when the whole new file was written. */
juce::Result writeMidiFile (const juce::File& file, const MidiFileData& data);

/** The command: stop, ask for the file, gather, write; a failed write is shown in an "Error"
    window. The last export folder follows the chosen file either way. */
void exportMidi (MidiExportEditor& editor, SaveFileChooser& chooser);

} // namespace harlune
