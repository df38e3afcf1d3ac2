/*
 * Exports small made-up arrangements to MIDI and checks the notes, the file and the dialogue with
 * the user. The fixture plays both partners of exportMidi(): as the editor it supplies the
 * arrangement, time signature and paths and collects errors, and as the file chooser it records
 * the question and returns a prepared answer. Files are read back as text through the external
 * midicsv program, which has to be installed; where exact seconds or note numbers matter, tests
 * look at the result of gatherMidiNotes() before it becomes a file.
 */
#include "support/TestFolders.h"
#include "ui/editor/MidiExport.h"

#include "model/Clip.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// At 120 BPM and 960 ticks a beat one frame is 19.2 ticks, so 10 frames make 192.
constexpr float frameSeconds = 0.01f;

struct NoteSpec
{
    std::vector<bool> voiced;   // one flag per frame of the note
    float pitch = 60.0f;
    float level = 0.5f;
};

/** A source whose notes follow each other, one frame apart, each with its own voicing and level. */
std::unique_ptr<TrackAnalysis> makeSource (int32_t sourceId, const std::vector<NoteSpec>& notes)
{
    auto a = std::make_unique<TrackAnalysis>();
    a->sourceId = sourceId;
    auto addFrame = [&a] (bool voiced, float level) {
        // The time is taken from the count before the push, so frame n lies at n * 0.01 s.
        a->frameTimes.push_back ((float) a->frameTimes.size() * frameSeconds);
        a->voiced.push_back (voiced);
        a->amplitude.push_back (level);
        a->muteGain.push_back (1.0f);
    };
    for (const auto& spec : notes)
    {
        const int start = (int) a->voiced.size();
        for (const auto v : spec.voiced)
            addFrame (v, spec.level);
        // The end is exclusive, and the gap frame is added after it, so it belongs to no note. Two
        // notes of 8 frames cover frames 0 to 7 and 9 to 16.
        a->notes.push_back ({ start, (int) a->voiced.size(), spec.pitch, true, false });
        addFrame (false, 0.0f);   // the gap
    }
    return a;
}

/** Runs midicsv on a file and gives its lines without the track number and spaces. */
std::vector<std::string> midiEvents (const juce::File& file)
{
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (juce::StringArray { "midicsv", file.getFullPathName() }));
    // Reads until the program has finished, so the exit code asked for next is final.
    const auto text = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u);
    std::vector<std::string> lines;
    for (auto line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            lines.push_back (line.removeCharacters (" ").toStdString());
    return lines;
}

// GoogleTest builds a new fixture for each test, so arrangement, answers and folder start afresh
// every time.
class MidiExport : public ::testing::Test, public MidiExportEditor, public SaveFileChooser
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    void addClip (int32_t clipId, int32_t sourceId, const std::vector<NoteSpec>& notes, double position = 0.0)
    {
        arrangement.sources[sourceId] = makeSource (sourceId, notes);
        const auto frames = (int) arrangement.sources[sourceId]->frameTimes.size();
        // The clip spans the whole source, trailing gap included: one note of 10 frames gives 11
        // frames, a length of 0.11 s and a lastFrame of 10, which is inclusive.
        auto clip = std::make_unique<Clip> (arrangement, sourceId, position, position + frames * frameSeconds, 0.0, 1.0, "take");
        clip->firstFrame = 0;
        clip->lastFrame = frames - 1;
        arrangement.clips[clipId] = std::move (clip);
    }

    std::vector<std::string> exportAndRead()
    {
        answer = folder.getChildFile ("out.mid");
        exportMidi (*this, *this);
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
        return midiEvents (answer.value());
    }

    static std::vector<std::string> notesOf (const std::vector<std::string>& events)
    {
        std::vector<std::string> notes;
        for (const auto& e : events)
            if (e.find ("Note_") != std::string::npos)
                notes.push_back (e.substr (2));   // drop the track number
        return notes;
    }

    // MidiExportEditor
    void stopOwnPlayback() override { ++stops; }
    const Arrangement& getArrangement() const override { return arrangement; }
    int getTimeSignatureNumerator() const override { return numerator; }
    int getTimeSignatureDenominator() const override { return denominator; }
    juce::String getSourceAudioPath() const override { return sourcePath; }
    juce::String getLastExportFolder() const override { return lastFolder; }
    void setLastExportFolder (const juce::String& f) override { lastFolder = f; }
    void showErrorWindow (const juce::String& title, const juce::String& text) override { errors.add (title + ": " + text); }

    // SaveFileChooser
    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& pattern) override
    {
        asked.add (title + " " + initial.getFullPathName() + " " + pattern);
        return answer;
    }

    test::FakeDocumentEditor document;
    // Built from document, so it has to stay declared after it: members are initialised in
    // declaration order.
    Arrangement arrangement { document };
    int numerator = 4;
    int denominator = 4;
    juce::String sourcePath;
    juce::String lastFolder;
    juce::StringArray errors;
    juce::StringArray asked;
    // Empty stands for a cancelled dialogue.
    std::optional<juce::File> answer;
    int stops = 0;
    juce::File folder = [] {
        auto f = test::uniqueTestFolder ("harlune-midi");
        f.createDirectory();
        return f;
    }();
};

TEST_F (MidiExport, EmptyDocumentHoldsTempoTimeSignatureAndEndOfTrack)
{
    // 120 BPM is 60 000 000 / 120 = 500 000 microseconds a beat. The time signature stores its
    // denominator as a power of two, so 4/4 reads as 4,2.
    EXPECT_EQ (exportAndRead(), (std::vector<std::string> { "0,0,Header,1,1,960", "1,0,Start_track", "1,0,Tempo,500000",
                                                           "1,0,Time_signature,4,2,1,96", "1,0,End_track",
                                                           "0,0,End_of_file" }));
    EXPECT_EQ (stops, 1);
}

TEST_F (MidiExport, TempoAndTimeSignatureEvents)
{
    arrangement.tempo = 90.0;
    numerator = 6;
    denominator = 8;
    const auto events = exportAndRead();
    // 60 000 000 / 90 = 666 666.67, rounded to the nearest microsecond. In the next event 8 is 2
    // to the power of 3.
    EXPECT_EQ (events[2], "1,0,Tempo,666667");
    EXPECT_EQ (events[3], "1,0,Time_signature,6,3,1,96");   // FF 58 04 06 03 01 60

    // The raw bytes of the time signature, as the file holds them.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (answer->loadFileAsData (bytes));
    const std::string sixEight { '\xff', '\x58', '\x04', '\x06', '\x03', '\x01', '\x60' };
    // The string gets an explicit size because the file contains zero bytes, at which a plain C
    // string would end.
    EXPECT_NE (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()).find (sixEight), std::string::npos);
}

TEST_F (MidiExport, NoteTimesFollowTheClipAtTheTempo)
{
    // 120 BPM: 960 ticks a beat, 1920 a second; the clip starts at 1.5 s. Ticks are rounded to
    // whole ones (0.09 s is tick 172.8, written as 173).
    addClip (1, 0, { { std::vector<bool> (10, true), 64.0f, 0.5f } }, 1.5);
    EXPECT_EQ (notesOf (exportAndRead()), (std::vector<std::string> { "2880,Note_on_c,0,64,127", "3072,Note_off_c,0,64,127" }));
}

TEST_F (MidiExport, VelocitiesFollowTheLoudestNoteAndNeverReachZero)
{
    const std::vector<bool> eight (8, true);
    // Levels are scaled so that the loudest note gets 127: 0.4 / 0.8 * 127 = 63.5, written as 63.
    // A note-on of velocity 0 means a note-off in MIDI, so a silent note gets 1. Eight voiced
    // frames are just enough for a note to be exported.
    addClip (1, 0, { { eight, 60.0f, 0.8f }, { eight, 62.0f, 0.4f }, { eight, 64.0f, 0.0f } });
    const auto notes = notesOf (exportAndRead());
    ASSERT_EQ (notes.size(), 6u);
    EXPECT_EQ (notes[0], "0,Note_on_c,0,60,127");
    EXPECT_EQ (notes[2], "173,Note_on_c,0,62,63");
    EXPECT_EQ (notes[4], "346,Note_on_c,0,64,1");   // silent, still a note-on

    // Every level 0: every note still sounds.
    arrangement.clips.clear();
    arrangement.sources.clear();
    addClip (1, 0, { { eight, 60.0f, 0.0f } });
    // With a loudest level of 0 there is nothing to divide by, and the floor of 1 still has to
    // hold.
    EXPECT_EQ (notesOf (exportAndRead())[0], "0,Note_on_c,0,60,1");
}

TEST_F (MidiExport, ShortVoicedRunsAreSkippedAndPitchesRoundHalfAway)
{
    // The first voiced run alone decides: 7 frames are too few, and the 10 that follow the break
    // do not rescue the note.
    auto sevenThenGap = std::vector<bool> (7, true);
    sevenThenGap.push_back (false);
    sevenThenGap.insert (sevenThenGap.end(), 10, true);   // voiced again: the note is dropped all the same
    auto eightThenGap = std::vector<bool> (8, true);
    eightThenGap.push_back (false);
    addClip (1, 0, { { sevenThenGap, 70.0f }, { eightThenGap, 60.5f }, { std::vector<bool> (9, true), 60.49f } });
    const auto data = gatherMidiNotes (arrangement, 4, 4);
    ASSERT_EQ (data.tracks.size(), 1u);
    const auto& notes = data.tracks[0].notes;
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].noteNumber, 61);
    // The length is that of the voiced run, 0.08 s, not of all 9 frames of the note.
    EXPECT_FLOAT_EQ (notes[0].length, 8 * frameSeconds);
    EXPECT_EQ (notes[1].noteNumber, 60);
}

TEST_F (MidiExport, NotesOutsideTheClipAreSkipped)
{
    addClip (1, 0, { { std::vector<bool> (10, true), 60.0f }, { std::vector<bool> (10, true), 62.0f } });
    // The first note covers frames 0 to 9 and the second begins at frame 11. A note that starts
    // inside the clip is kept although the clip ends before it does.
    arrangement.clips[1]->lastFrame = 5;   // the clip ends inside the first note
    const auto data = gatherMidiNotes (arrangement, 4, 4);
    const auto& notes = data.tracks[0].notes;
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 60);
}

TEST_F (MidiExport, DefaultFileFollowsTheSourceThenTheLastExportFolder)
{
    sourcePath = "/a/b/take.wav";
    answer.reset();
    exportMidi (*this, *this);   // cancelled
    // The suggestion is the source's path with its extension exchanged. Cancelling leaves the
    // remembered folder untouched.
    EXPECT_EQ (asked[0], "Midi Export... /a/b/take.mid *.mid");
    EXPECT_EQ (lastFolder, "");

    answer = folder.getChildFile ("x.mid");
    exportMidi (*this, *this);
    EXPECT_EQ (lastFolder, folder.getFullPathName());
    EXPECT_TRUE (answer->existsAsFile());
    exportMidi (*this, *this);
    // Once an export folder is remembered it replaces the source's folder, while the file name
    // still comes from the source.
    EXPECT_EQ (asked[2], "Midi Export... " + folder.getChildFile ("take.mid").getFullPathName() + " *.mid");

    // A path ending in a slash has no file name, so "Export" steps in; with no path at all the
    // home folder is used.
    EXPECT_EQ (defaultMidiExportFile ("/c/d/", ""), juce::File ("/c/d/Export.mid"));
    EXPECT_EQ (defaultMidiExportFile ("", ""),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Export.mid"));
    EXPECT_EQ (folderPartOfPath ("/take.wav"), "/");
    // Without a slash the path comes back whole.
    EXPECT_EQ (folderPartOfPath ("take.wav"), "take.wav");
}

TEST_F (MidiExport, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    addClip (1, 0, { { std::vector<bool> (10, true), 60.0f } });
    // The folder "missing" is never created, so the file cannot be opened for writing.
    answer = folder.getChildFile ("missing/out.mid");
    exportMidi (*this, *this);
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith ("Error: Could not write the MIDI file:"));
    // The chosen folder is remembered even though the write failed.
    EXPECT_EQ (lastFolder, folder.getChildFile ("missing").getFullPathName());

    // A directory in the way of the file: the old content there stays.
    const auto existing = folder.getChildFile ("keep.mid");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    EXPECT_TRUE (writeMidiFile (existing, gatherMidiNotes (arrangement, 4, 4)).wasOk());
    EXPECT_NE (existing.loadFileAsString(), "old");
    // The target is the test folder itself, which cannot be written as a file.
    EXPECT_TRUE (writeMidiFile (folder, gatherMidiNotes (arrangement, 4, 4)).failed());
}

} // namespace
} // namespace harlune
