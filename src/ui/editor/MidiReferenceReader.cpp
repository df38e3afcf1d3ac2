/*
 * Reads a MIDI file into a reference record with tempo, time signature and the notes of each track
 * in seconds. The stream version does the parsing; the file version opens the file, calls it, and
 * adds the name and path. Each track is scanned once, and tempo and time signature are taken from
 * whichever track holds them first, even one that is then dropped for having no notes. Values that
 * are missing or rejected leave the record's defaults in place.
 */
#include "ui/editor/MidiReferenceReader.h"

#include <algorithm>

namespace harlune
{

namespace
{
    /** 2 to the power of a time signature's second data byte; a byte above 30 (no real file has
        one) stays at 2^30 instead of overflowing. */
    int32_t denominatorFromExponent (int exponent) noexcept
    {
        // Exponent 2 gives 4 and exponent 3 gives 8.
        return (int32_t) 1 << std::clamp (exponent, 0, 30);
    }
}

std::optional<MidiReference> readMidiReference (juce::InputStream& stream)
{
    juce::MidiFile file;
    // Unpaired note-ons keep no note-off: they get the default length below.
    if (! file.readFrom (stream, false))
        return std::nullopt;
    // From here on every timestamp is in seconds, which the note starts and lengths below rely on.
    file.convertTimestampTicksToSeconds();

    MidiReference reference;
    // These live outside the track loop, so "first" means first in track order across the file,
    // not earliest in time.
    bool tempoSeen = false, timeSignatureSeen = false;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        // A copy, because getTrack gives read-only access and pairing modifies the sequence.
        juce::MidiMessageSequence sequence (*file.getTrack (t));
        sequence.updateMatchedPairs();

        MidiReferenceTrack track;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* holder = sequence.getEventPointer (i);
            const auto& m = holder->message;

            if (m.isTempoMetaEvent() && ! tempoSeen)
            {
                tempoSeen = true;
                const double secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
                // 0.5 s per quarter note gives a tempo of 120. At 0.1 s or less (600 and faster)
                // the default tempo stays, and later tempo events are still ignored because the
                // flag is already set.
                if (secondsPerQuarter > 0.1)
                    reference.tempo = 60.0 / secondsPerQuarter;
            }
            else if (m.isTimeSignatureMetaEvent() && ! timeSignatureSeen)
            {
                timeSignatureSeen = true;
                // Both the numerator and the exponent byte must be present before they are read.
                // Bytes 6 and 3 give 6/8.
                if (m.getMetaEventLength() >= 2)
                {
                    const auto* data = m.getMetaEventData();
                    reference.numerator = data[0];
                    reference.denominator = denominatorFromExponent (data[1]);
                }
            }
            else if (m.isTextMetaEvent() && track.name.isEmpty())
            {
                // An empty text leaves the name empty, so a later text event can still supply it.
                track.name = m.getTextFromTextMetaEvent();
            }
            else if (m.isNoteOn())   // velocity 0 is a note-off
            {
                MidiReferenceNote note;
                note.start = (float) m.getTimeStamp();
                // The note-off link was set by updateMatchedPairs above; a note-on without one
                // lasts a quarter of a second.
                note.length = holder->noteOffObject != nullptr
                                  ? (float) (holder->noteOffObject->message.getTimeStamp() - m.getTimeStamp())
                                  : 0.25f;
                // The parser passes data bytes of damaged files through as they are: a MIDI data
                // byte has seven bits.
                note.noteNumber = std::min (m.getNoteNumber(), 127);
                // Scaled to 0..1: velocity 127 gives 1.0 and 64 gives about 0.5.
                note.velocity = (float) std::min ((int) m.getVelocity(), 127) / 127.0f;
                track.notes.push_back (note);
            }
        }

        if (track.notes.empty())
            continue;
        // Numbered before the track is added: if the file's first track has no notes and its
        // second has no name, the second becomes "Track 1".
        if (track.name.isEmpty())
            track.name = "Track " + juce::String ((int) reference.tracks.size() + 1);
        reference.tracks.push_back (std::move (track));
    }
    return reference;
}

std::optional<MidiReference> readMidiReference (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return std::nullopt;
    auto reference = readMidiReference (stream);
    if (reference)
    {
        reference->fileName = file.getFileName();
        reference->path = file.getFullPathName();
    }
    return reference;
}

} // namespace harlune
