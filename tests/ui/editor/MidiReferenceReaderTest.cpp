/*
 * Feeds MIDI data to readMidiReference() and checks the tempo, time signature, tracks and notes it
 * returns. Well-formed files come from juce::MidiFile through writeFile() and noteTrack(), while
 * byte arrays give exact control over events and damage. Starts and lengths are in quarter notes,
 * and data that cannot be read as MIDI gives an empty optional.
 */
#include "ui/editor/MidiReferenceReader.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

/** A type-1 file of the given tracks (96 ticks a quarter), written by the framework. */
juce::MemoryBlock writeFile (const std::vector<juce::MidiMessageSequence>& tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    for (const auto& t : tracks)
        file.addTrack (t);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

std::optional<MidiReference> read (const juce::MemoryBlock& bytes)
{
    // The stream does not copy the block, which is fine here because it is used up before this
    // function returns.
    juce::MemoryInputStream in (bytes, false);
    return readMidiReference (in);
}

// A key held for 96 ticks, one quarter at writeFile()'s resolution. A null name leaves out the
// name event (meta type 3), so the reader has to supply a name.
juce::MidiMessageSequence noteTrack (const char* name, int key)
{
    juce::MidiMessageSequence t;
    if (name != nullptr)
        t.addEvent (juce::MidiMessage::textMetaEvent (3, name), 0);
    t.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    t.addEvent (juce::MidiMessage::noteOff (1, key), 96);
    return t;
}

TEST (MidiReferenceReader, HandWrittenFile)
{
    // Format 0, one track, 96 ticks a quarter: a name, 1 000 000 us a quarter (60 BPM), 6/8, a
    // C4 of one quarter, a note-on of velocity 0 (a note-off), an E4 that is never released.
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60,
        'M', 'T', 'r', 'k', 0, 0, 0, 0x2C,
        0x00, 0xFF, 0x03, 0x05, 'V', 'o', 'i', 'c', 'e',
        0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,
        0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,
        0x00, 0x90, 0x3C, 0x64,
        0x60, 0x80, 0x3C, 0x40,
        0x00, 0x90, 0x3E, 0x00,
        0x00, 0x90, 0x40, 0x7F,
        0x00, 0xFF, 0x2F, 0x00,
    };
    // The track length 0x2C is the 44 bytes of events after it and has to change with them. The
    // tempo bytes 0F 42 40 are 1 000 000.
    const auto reference = read (juce::MemoryBlock (bytes, sizeof (bytes)));
    ASSERT_TRUE (reference);
    EXPECT_DOUBLE_EQ (reference->tempo, 60.0);
    EXPECT_EQ (reference->numerator, 6);
    EXPECT_EQ (reference->denominator, 8);
    ASSERT_EQ (reference->tracks.size(), 1u);
    const auto& track = reference->tracks[0];
    EXPECT_EQ (track.name, "Voice");
    ASSERT_EQ (track.notes.size(), 2u) << "velocity 0 adds no note";
    EXPECT_FLOAT_EQ (track.notes[0].start, 0.0f);
    EXPECT_FLOAT_EQ (track.notes[0].length, 1.0f);
    EXPECT_EQ (track.notes[0].noteNumber, 60);
    EXPECT_FLOAT_EQ (track.notes[0].velocity, 100.0f / 127.0f);
    // Every event after the first note-off has a delta of 0, so the second note starts at tick 96.
    // The track ends on that same tick, so the length of 0.25 is a fallback, not a distance to the
    // end.
    EXPECT_FLOAT_EQ (track.notes[1].start, 1.0f);
    EXPECT_FLOAT_EQ (track.notes[1].length, 0.25f) << "no note-off";
    EXPECT_FLOAT_EQ (track.notes[1].velocity, 1.0f);
    // Notes are delivered per track; the reference's own list stays empty.
    EXPECT_TRUE (reference->notes.empty());
}

TEST (MidiReferenceReader, DataBytesOfADamagedFileStayMidiValues)
{
    // Running status after a note-on, then a "velocity" byte of 0xFF (found by the fuzz target).
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60,
        'M', 'T', 'r', 'k', 0, 0, 0, 14,
        0x00, 0x91, 0x3E, 0x50,
        0x30, 0x40, 0x46,
        0x21, 0x40, 0xFF,
        0x00, 0xFF, 0x2F, 0x00,
    };
    const auto reference = read (juce::MemoryBlock (bytes, sizeof (bytes)));
    ASSERT_TRUE (reference);
    ASSERT_EQ (reference->tracks.size(), 1u);
    ASSERT_FALSE (reference->tracks[0].notes.empty());
    // MIDI data bytes have 7 bits. Taken as it stands, 0xFF would give a velocity of 255 / 127,
    // about 2, beyond the upper bound of 1.
    for (const auto& note : reference->tracks[0].notes)
    {
        EXPECT_GT (note.velocity, 0.0f);
        EXPECT_LE (note.velocity, 1.0f);
        EXPECT_LE (note.noteNumber, 127);
    }
}

TEST (MidiReferenceReader, TracksWithoutNotesAreDroppedAndTheKeptNamed)
{
    juce::MidiMessageSequence tempoTrack;
    tempoTrack.addEvent (juce::MidiMessage::textMetaEvent (3, "Tempo"), 0);
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (50000), 0);    // 1200 BPM: not used
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 10);  // later ones never count
    const auto reference = read (writeFile ({ tempoTrack, noteTrack (nullptr, 60), noteTrack (nullptr, 62) }));
    ASSERT_TRUE (reference);
    ASSERT_EQ (reference->tracks.size(), 2u);
    // Numbers count the kept tracks, not those in the file: the tempo track has no notes and uses
    // up no number.
    EXPECT_EQ (reference->tracks[0].name, "Track 1");
    EXPECT_EQ (reference->tracks[1].name, "Track 2");
    EXPECT_EQ (reference->tracks[1].notes[0].noteNumber, 62);
    // The 1200 BPM at the start is passed over, and 4/4 stands because no time signature is given.
    EXPECT_DOUBLE_EQ (reference->tempo, 120.0);
    EXPECT_EQ (reference->numerator, 4);
    EXPECT_EQ (reference->denominator, 4);
}

TEST (MidiReferenceReader, FilesThatAreNotMidi)
{
    // Wrong header, no data and a file that does not exist all end the same way.
    EXPECT_FALSE (read (juce::MemoryBlock ("not a midi file", 15)));
    EXPECT_FALSE (read (juce::MemoryBlock()));
    EXPECT_FALSE (readMidiReference (juce::File ("/nonexistent/reference.mid")));

    // A time signature whose exponent no file means stays in range.
    juce::MidiMessageSequence t = noteTrack ("x", 60);
    const juce::uint8 oddSignature[] = { 0xFF, 0x58, 0x04, 0x03, 0x50, 0x18, 0x08 };
    t.addEvent (juce::MidiMessage (oddSignature, (int) sizeof (oddSignature)), 0);
    const auto odd = read (writeFile ({ t }));
    ASSERT_TRUE (odd);
    // The exponent byte 0x50 is 80, far too large to shift an int by. It is held at 30, and 1 <<
    // 30 is the largest power of two an int of 32 bits can hold.
    EXPECT_EQ (odd->denominator, 1 << 30);

    const auto folder = test::uniqueTestFolder ("midi-reference");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Song.mid");
    const auto bytes = writeFile ({ noteTrack ("Lead", 64) });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto fromFile = readMidiReference (file);
    ASSERT_TRUE (fromFile);
    // Reading from a file also fills in its name, extension included, and its full path.
    EXPECT_EQ (fromFile->fileName, "Song.mid");
    EXPECT_EQ (fromFile->path, file.getFullPathName());
    folder.deleteRecursively();
}

} // namespace
} // namespace harlune
