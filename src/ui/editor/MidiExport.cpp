/*
 * Turns the clips of an arrangement into a MIDI file the user picks. exportMidi drives the whole
 * path: it stops playback, asks for a file, has gatherMidiNotes collect the notes in seconds, and
 * hands the record to writeMidiFile, which lets buildMidiSequence convert seconds to ticks. The
 * record in between holds no ticks, so the tick resolution matters only in the last two steps. The
 * folder of the chosen file is given back to the editor and becomes the starting folder of the
 * next export.
 */
#include "ui/editor/MidiExport.h"

#include "ui/editor/NoteList.h"

#include "foundation/FileReplacement.h"
#include "foundation/Rounding.h"
#include "model/Clip.h"
#include "model/TrackAnalysis.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // Used both to compute the event times and as the resolution declared in the file. The two
    // must agree, or every note would play at the wrong speed.
    constexpr int ticksPerQuarterNote = 960;
    constexpr int midiChannel = 1;

    /** The voiced part of each note of a source as the clip places it; a clip of nullptr uses
        the source's own frame times and shows every frame. */
    void gatherSourceNotes (const TrackAnalysis& a, const Clip* clip, std::vector<MidiNoteData>& out)
    {
        // The 440 Hz reference affects only the record's frequency, which is not exported; the
        // note number comes from the pitch alone. MIDI notes hold a length, so the end time is
        // turned into one here.
        for (const auto& note : buildNoteList (a, clip, 440.0f))
            out.push_back ({ note.start, note.end - note.start, note.pitchNumber, note.volume });
    }

    // The root folder "/" already ends in a slash, so adding one blindly would give
    // "//Export.mid".
    juce::String withTrailingSlash (const juce::String& folder)
    {
        return folder.endsWithChar ('/') ? folder : folder + "/";
    }
}

juce::String folderPartOfPath (const juce::String& path)
{
    const int slash = path.lastIndexOfChar ('/');
    if (slash < 0)
        return path;
    if (slash == 0)
        return "/";
    return path.substring (0, slash);
}

juce::File defaultMidiExportFile (const juce::String& lastExportFolder, const juce::String& sourceAudioPath)
{
    // A remembered export folder wins over the source's own folder. Both are empty when nothing
    // was exported yet and there is no source path, which leads to the home folder.
    const auto folder = lastExportFolder.isNotEmpty() ? lastExportFolder : folderPartOfPath (sourceAudioPath);
    if (folder.isEmpty())
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Export.mid");

    juce::String name = "Export.mid";
    if (sourceAudioPath.isNotEmpty())
    {
        const auto fileName = sourceAudioPath.fromLastOccurrenceOf ("/", false, false);
        // Only the last extension is dropped: "song.final.wav" becomes "song.final.mid", and a
        // name without a dot is kept whole.
        const auto stem = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
        name = stem + ".mid";
    }
    return juce::File (withTrailingSlash (folder) + name);
}

MidiFileData gatherMidiNotes (const Arrangement& arrangement, int numerator, int denominator)
{
    MidiFileData data;
    data.tempo = arrangement.tempo;
    data.numerator = numerator;
    data.denominator = denominator;

    auto& track = data.tracks.emplace_back();
    for (const auto& [clipId, clip] : arrangement.clips)
    {
        // An entry without a clip stands for the source itself: its key is then the source id, and
        // the null clip passed on below selects the source's own frame times.
        const auto sourceId = clip != nullptr ? clip->sourceId : clipId;
        const auto source = arrangement.sources.find (sourceId);
        // A clip whose source is absent or null adds no notes, and the other clips are still
        // exported.
        if (source == arrangement.sources.end() || source->second == nullptr)
            continue;
        gatherSourceNotes (*source->second, clip.get(), track.notes);
    }
    return data;
}

juce::MidiMessageSequence buildMidiSequence (const MidiFileData& data)
{
    // A tempo the document cannot hold would give no usable tick times.
    const double tempo = std::isfinite (data.tempo) && data.tempo > 0.0 ? data.tempo : 120.0;

    juce::MidiMessageSequence sequence;
    // MIDI states tempo as microseconds per quarter note: 120 beats per minute gives 60 / 120 *
    // 1000000 = 500000.
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (roundHalfAwayFromZero (60.0 / tempo * 1000000.0)), 0.0);
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (data.numerator, data.denominator), 0.0);

    // The maximum is taken over all tracks before any note is written, so velocities keep the
    // balance between tracks.
    float loudest = 0.0f;
    for (const auto& track : data.tracks)
        for (const auto& note : track.notes)
            loudest = std::max (loudest, note.level);

    // At tempo 120 this is 120 * 960 / 60 = 1920 ticks per second, so a note starting at 0.5 s
    // lands on tick 960, one quarter note in.
    const double ticksPerSecond = tempo * ticksPerQuarterNote / 60.0;
    for (const auto& track : data.tracks)
    {
        for (const auto& note : track.notes)
        {
            // A note-on of velocity 0 is a note-off: the quietest notes still sound at 1.
            const double scaled = loudest > 0.0f ? std::floor ((double) note.level / (double) loudest * 127.0) : 0.0;
            // A level of 0.5 against a loudest of 1.0 gives floor (63.5) = 63. If all levels are
            // zero, every note gets velocity 1.
            const auto velocity = (juce::uint8) std::clamp (scaled, 1.0, 127.0);
            // A MIDI key has seven bits, so only those are passed on.
            const int key = note.noteNumber & 0x7f;
            sequence.addEvent (juce::MidiMessage::noteOn (midiChannel, key, velocity), (double) note.start * ticksPerSecond);
            sequence.addEvent (juce::MidiMessage::noteOff (midiChannel, key, velocity),
                               ((double) note.start + (double) note.length) * ticksPerSecond);
        }
    }
    // Pairing needs the note-offs in the sequence, so it runs after the last event was added.
    sequence.updateMatchedPairs();
    return sequence;
}

juce::Result writeMidiFile (const juce::File& file, const MidiFileData& data)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (buildMidiSequence (data));
    // The result of writeTo reports to the replacement step whether the content was written in
    // full.
    return replaceFileWithContent (file, [&midi] (juce::OutputStream& out) { return midi.writeTo (out, 1); });
}

void exportMidi (MidiExportEditor& editor, SaveFileChooser& chooser)
{
    editor.stopOwnPlayback();

    const auto initial = defaultMidiExportFile (editor.getLastExportFolder(), editor.getSourceAudioPath());
    const auto chosen = chooser.chooseFileToSave ("Midi Export...", initial, "*.mid");
    // Cancelling leaves the remembered folder as it was; playback stays stopped.
    if (! chosen.has_value())
        return;

    // Gathering waits until the dialog has closed, so the file reflects the arrangement at that
    // moment.
    const auto data = gatherMidiNotes (editor.getArrangement(), editor.getTimeSignatureNumerator(),
                                       editor.getTimeSignatureDenominator());
    const auto result = writeMidiFile (*chosen, data);
    editor.setLastExportFolder (folderPartOfPath (chosen->getFullPathName()));

    if (result.failed())
        editor.showErrorWindow ("Error", "Could not write the MIDI file:\n\n" + chosen->getFullPathName() + "\n\n"
                                             + result.getErrorMessage());
}

} // namespace harlune
