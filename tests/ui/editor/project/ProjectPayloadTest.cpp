/*
 * Tests the uncompressed project payload in both directions, against golden byte sequences put
 * together value by value. Small helpers wrap the bytes in a stream, read them, and write records
 * back, so most tests compare a status, the fields of a record or the rewritten bytes. The reader
 * goes through the values in order and can stop early: first at a version that is too new, then at
 * the id of the document already open, and only after that does it build a record. The malformed
 * cases change or cut a valid payload in one place. The final, disabled test writes the goldens
 * out as fuzz seeds.
 */
#include "GoldenPayloads.h"

#include "ui/editor/project/ProjectContainer.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::PayloadBuilder;

// Reads in place without copying, so data must stay valid for the call. Left out, openId is empty,
// and the tests that do so expect a full read.
ProjectReadResult readBytes (const void* data, size_t size, const juce::String& openId = {})
{
    juce::MemoryInputStream in (data, size, false);
    return readProjectPayload (in, openId);
}

ProjectReadResult readBuilt (const PayloadBuilder& b, const juce::String& openId = {})
{
    return readBytes (b.bytes().data(), b.bytes().size(), openId);
}

// A failed write is reported but does not stop the test, since a gtest ASSERT can't be used in a
// function with a result.
juce::MemoryBlock writeRecord (const ProjectRecord& record)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (writeProjectPayload (out, record));
    return out.getMemoryBlock();
}

// The record an untouched standalone document gathers, built field by field.
ProjectRecord emptyDocumentRecord()
{
    // Fields not set here keep the defaults of ProjectRecord. They are written too, so changing a
    // default can break the comparison with the golden bytes.
    ProjectRecord r;
    r.documentId = test::goldenDocumentId;
    r.outputSampleRate = 44100.0;
    // One timeline without points, not an empty list: the empty golden reads back with a timeline
    // count of 1.
    r.harmonyTimelines = { {} };
    r.beatText = "4/4";
    r.bpmText = "120";
    r.chromaticOn = true;
    r.refFreqText = "440";
    r.scaleNoteId = 1;
    r.scaleId = 1;
    r.doubleClickSnapId = 1;
    r.mainVoiceVolume = 100.0f;
    r.midiTempo = 120.0;
    r.midiNumerator = 4;
    r.midiDenominator = 4;
    r.noteModeOn = true;
    return r;
}

TEST (ProjectPayload, EmptyDocumentRecordWritesTheGoldenBytes)
{
    const auto golden = test::emptyStandalonePayload();
    EXPECT_EQ (writeRecord (emptyDocumentRecord()), golden.block());
}

TEST (ProjectPayload, EmptyGoldenReadsToAnEmptyDocument)
{
    const auto result = readBuilt (test::emptyStandalonePayload());
    ASSERT_EQ (result.status, ProjectReadStatus::loaded);
    const auto& r = *result.record;
    EXPECT_EQ (r.version, 1);
    EXPECT_EQ (r.documentId, test::goldenDocumentId);
    EXPECT_EQ (r.trackSection, ProjectTrackSection {});
    EXPECT_TRUE (r.analyses.empty());
    EXPECT_TRUE (r.clips.empty());
    EXPECT_EQ (r.harmonyTimelines.size(), 1u);
    EXPECT_EQ (r.tempo, 120.0);
    EXPECT_EQ (r.gridId, 0);
    EXPECT_TRUE (r.midiTracks.empty());
    EXPECT_EQ (r.midiTrackId, 0);
    EXPECT_TRUE (r.voices.empty());
}

TEST (ProjectPayload, OneTrackGoldenReadsToItsFields)
{
    const auto result = readBuilt (test::oneTrackPayload());
    ASSERT_EQ (result.status, ProjectReadStatus::loaded);
    const auto& r = *result.record;

    // The floating-point checks here are exact, without a tolerance, except where a double or
    // float is written as an expression. A value read in the wrong width or order therefore shows
    // up.
    EXPECT_EQ (r.outputSampleRate, 48000.0);
    EXPECT_EQ (r.sourceAudioPath, "/audio/take.wav");

    const ProjectPlayerRecord player { 4096, 256, 48000.0, 0, 0, 768, 0, 768, 128, 64, true, false, true };
    ASSERT_EQ (r.trackSection.tracks.size(), 1u);
    EXPECT_EQ (r.trackSection.tracks[0], (ProjectTrack { 1, "/audio/take.wav", player }));
    EXPECT_EQ (r.trackSection.sourceBindings, (std::vector<std::pair<int32_t, juce::String>> { { 1, "" } }));
    EXPECT_EQ (r.trackSection.keyTracks, (std::vector<std::pair<juce::String, int32_t>> { { "take", 1 } }));
    EXPECT_EQ (r.trackSection.regionTrackIds, (std::vector<int32_t> { 1 }));
    EXPECT_EQ (r.processingRegions, (std::vector<float> { 0.5f, 1.0f }));

    // The size checks are ASSERTs because the lines after them index into the list; going on with
    // a shorter one would be undefined or throw.
    ASSERT_EQ (r.analyses.size(), 1u);
    const auto& a = *r.analyses.at (0);
    EXPECT_EQ (a.getFrameCount(), 3);
    EXPECT_EQ (a.frameTimes, (std::vector<float> { 0.0f, 0.005f, 0.01f }));
    EXPECT_EQ (a.voiced, (std::vector<bool> { true, true, false }));
    EXPECT_EQ (a.notes, (std::vector<NoteRange> { { 0, 2, 60.25f, true, false } }));
    EXPECT_EQ (a.sampleRate, 48000.0);
    // Both operands are floats, so the division rounds as a float does. Dividing as doubles would
    // give a slightly different number, and this exact comparison would fail.
    EXPECT_EQ (a.frameDuration, 256.0f / 48000.0f);

    const ProjectClipRecord clip { 0, 0.25, 0.265, 0.265, 0.0, 0.015, 1.0, 0, 2, "take" };
    EXPECT_EQ (r.clips, (std::map<int32_t, ProjectClipRecord> { { 1, clip } }));

    using Points = std::vector<std::pair<float, float>>;
    // The timelines have different lengths, one point and two, so a reader that mixes up the outer
    // and inner counts is caught.
    EXPECT_EQ (r.harmonyTimelines, (std::vector<Points> { { { 0.0f, 60.0f } }, { { 0.25f, 62.0f }, { 0.5f, 64.0f } } }));
    EXPECT_EQ (r.tempo, 96.0);
    EXPECT_EQ (r.referenceFrequency, 442.0f);
    EXPECT_EQ (r.horizontalZoom, 100.0);
    EXPECT_EQ (r.amplitudeZoom, 200.0);
    EXPECT_EQ (r.verticalZoom, 300.0);
    EXPECT_EQ (r.viewX, -10);
    EXPECT_EQ (r.viewY, -20);
    EXPECT_TRUE (r.colourRelativeToNote);
    EXPECT_TRUE (r.initialVerticalZoomDone);
    EXPECT_TRUE (r.beatsOn);
    EXPECT_FALSE (r.useHostTempo);
    EXPECT_EQ (r.beatText, "3/4");
    EXPECT_EQ (r.bpmText, "96");
    EXPECT_EQ (r.gridId, 2);
    EXPECT_FALSE (r.chromaticOn);
    EXPECT_EQ (r.refFreqText, "442");
    EXPECT_EQ (r.scaleNoteId, 3);
    EXPECT_EQ (r.scaleId, 2);
    EXPECT_EQ (r.detectedRoot, 2);
    EXPECT_EQ (r.detectedScaleIndex, 0);
    ASSERT_EQ (r.detectedScales.size(), 2u);
    EXPECT_EQ (r.detectedScales[1].root, 9);
    EXPECT_EQ (r.detectedScales[1].scaleIndex, 1);
    EXPECT_EQ (r.detectedScales[1].score, 0.5f);
    EXPECT_EQ (r.doubleClickSnapId, 2);
    EXPECT_EQ (r.mainVoicePitch, 1.0f);
    EXPECT_EQ (r.mainVoiceFormant, -2.0f);
    EXPECT_EQ (r.mainVoiceVolume, 90.0f);
    EXPECT_EQ (r.mainVoicePan, -50.0f);
    EXPECT_EQ (r.midiPath, "/midi/ref.mid");
    EXPECT_EQ (r.midiTempo, 100.0);
    EXPECT_EQ (r.midiNumerator, 6);
    EXPECT_EQ (r.midiDenominator, 8);
    EXPECT_EQ (r.midiTracks, (std::vector<ProjectMidiTrack> { { "Lead", { { 0.5f, 0.25f, 64, 0.75f } } } }));
    EXPECT_EQ (r.midiTrackId, 1);
    EXPECT_TRUE (r.showMidiReference);
    EXPECT_EQ (r.midiTranspose, -12.0);
    EXPECT_TRUE (r.cycleOn);
    EXPECT_FALSE (r.linkPlaybackOn);
    EXPECT_FALSE (r.noteModeOn);
    EXPECT_EQ (r.volume, 0.8);
    // The two flags differ within each voice and are reversed between the voices, so swapping them
    // in the reader fails the test.
    EXPECT_EQ (r.voices, (std::vector<ProjectVoiceRecord> { { 80.0f, -30.0f, 3.0f, 0.0f, 0.5f, false, true },
                                                            { 70.0f, 30.0f, -5.0f, 2.0f, 3.0f, true, false } }));
    EXPECT_EQ (r.lastAnalysisValue, 7);
    EXPECT_EQ (r.voiceCount, 2);
    EXPECT_TRUE (r.trackBuilderRan);
}

TEST (ProjectPayload, GoldensWriteBackByteForByte)
{
    for (const auto& golden : { test::emptyStandalonePayload(), test::oneTrackPayload() })
    {
        const auto result = readBuilt (golden);
        ASSERT_EQ (result.status, ProjectReadStatus::loaded);
        // Catches what the field checks above might miss: a value that is read but dropped, or
        // written in another order, changes the bytes.
        EXPECT_EQ (writeRecord (*result.record), golden.block());
    }
}

TEST (ProjectPayload, HostBoundFormRoundTripsWithItsRegionsTimelinesAndControls)
{
    // A host-bound document writes an empty track section and no analyses or clips; the rest
    // still travels.
    auto record = readBuilt (test::oneTrackPayload()).record;
    ASSERT_NE (record, nullptr);
    record->trackSection = {};
    record->analyses.clear();
    record->clips.clear();

    const auto first = writeRecord (*record);
    // The stream refers to first without copying it, so first has to stay alive and unchanged
    // until the read is over.
    juce::MemoryInputStream in (first, false);
    const auto back = readProjectPayload (in, {});
    ASSERT_EQ (back.status, ProjectReadStatus::loaded);
    EXPECT_EQ (back.record->processingRegions, record->processingRegions);
    EXPECT_EQ (back.record->harmonyTimelines, record->harmonyTimelines);
    EXPECT_EQ (back.record->voices, record->voices);
    EXPECT_EQ (writeRecord (*back.record), first);
}

TEST (ProjectPayload, VoiceCountIsWrittenAsTheNumberOfVoices)
{
    auto record = emptyDocumentRecord();
    record.voices.resize (3);
    // Contradicts the three voices on purpose. The writer must take the count from the list, so 3
    // comes back and not 1.
    record.voiceCount = 1;
    const auto block = writeRecord (record);
    juce::MemoryInputStream in (block, false);
    EXPECT_EQ (readProjectPayload (in, {}).record->voiceCount, 3);
}

TEST (ProjectPayload, NewerVersionStopsBeforeTheId)
{
    PayloadBuilder b;
    b.i32 ("1 version", 2);   // nothing follows: the id is never read
    // The payload ends right after the version, so reading on for the id would give damaged
    // instead. The version has to be judged first.
    EXPECT_EQ (readBuilt (b).status, ProjectReadStatus::newerVersion);

    PayloadBuilder later;
    later.i32 ("1 version", 7).str ("2 document id", "x");
    EXPECT_EQ (readBuilt (later).status, ProjectReadStatus::newerVersion);
}

TEST (ProjectPayload, TheOpenDocumentsIdStopsReading)
{
    PayloadBuilder b;
    b.i32 ("1 version", 1).str ("2 document id", test::goldenDocumentId);   // cut after the id
    // With the payload cut after the id, a reader that went further would report damaged. The
    // match must therefore be found before the next value is read, and no record is handed out.
    const auto result = readBuilt (b, test::goldenDocumentId);
    EXPECT_EQ (result.status, ProjectReadStatus::sameDocument);
    EXPECT_EQ (result.record, nullptr);

    // A different open id must not stop the read, so the whole payload loads.
    EXPECT_EQ (readBuilt (test::oneTrackPayload(), "ffffffffffffffffffffffffffffffff").status,
               ProjectReadStatus::loaded);
}

TEST (ProjectPayload, ACutAtAnyValueBoundaryIsDamaged)
{
    for (const auto& golden : { test::emptyStandalonePayload(), test::oneTrackPayload() })
    {
        const auto& bytes = golden.bytes();
        for (const auto& boundary : golden.boundaries())
        {
            // The last boundary is the end of the payload, where nothing is cut off. The others
            // give failures a field name, which the plain length loop below can't.
            if (boundary.offset == bytes.size())
                continue;
            const auto result = readBytes (bytes.data(), boundary.offset);
            EXPECT_EQ (result.status, ProjectReadStatus::damaged) << "cut after " << boundary.field;
            EXPECT_EQ (result.record, nullptr);
        }
        // Inside a value too: every length short of the whole.
        for (size_t length = 0; length < bytes.size(); ++length)
            ASSERT_EQ (readBytes (bytes.data(), length).status, ProjectReadStatus::damaged) << length;
    }
}

TEST (ProjectPayload, CountsBeyondTheBytesLeftAreDamaged)
{
    // Each list count of the one-track golden in turn replaced by 2^31 - 1 and by a count one
    // element too large for what follows.
    const auto golden = test::oneTrackPayload();
    const auto& ends = golden.boundaries();
    int countsTried = 0;
    for (size_t i = 0; i < ends.size(); ++i)
    {
        // Counts are found by their label, so the wording used by the golden builder matters to
        // this test.
        if (ends[i].field.find (": count") == std::string::npos)
            continue;
        ++countsTried;
        // The second value is 2^28. With elements of 16 bytes, that times 16 is 2^32, which wraps
        // to 0 in 32 bits: a size check done in 32-bit arithmetic would let it through.
        for (const int32_t huge : { std::numeric_limits<int32_t>::max(), 1 << 28 })
        {
            auto bytes = golden.bytes();
            // A boundary's offset is the end of its value, so the 4-byte count starts 4 bytes
            // earlier. It is overwritten low byte first: 2^28 becomes 00 00 00 10.
            const auto at = ends[i].offset - 4;
            for (int k = 0; k < 4; ++k)
                bytes[at + (size_t) k] = (uint8_t) ((uint32_t) huge >> (8 * k));
            const auto result = readBytes (bytes.data(), bytes.size());
            EXPECT_EQ (result.status, ProjectReadStatus::damaged) << ends[i].field << " = " << huge;
        }
    }
    // Fails if the labels change and the loop no longer finds the counts, which would otherwise
    // pass without testing anything.
    EXPECT_GE (countsTried, 10);
}

TEST (ProjectPayload, NegativeCountsAreEmptyLists)
{
    // Counts below 1 read as empty lists, as the writer of an empty list would have it.
    auto b = PayloadBuilder();
    // The sign has to be checked before a count is used as a size: -1 taken as unsigned 32-bit is
    // 4294967295. The smallest int32_t is included because negating it overflows.
    b.i32 ("1 version", 1)
     .str ("2 document id", test::goldenDocumentId)
     .f64 ("3 output sample rate", 44100.0)
     .str ("4 source audio path", "")
     .i32 ("5.1 tracks: count", -1)
     .i32 ("5.3 bindings: count", -5)
     .i32 ("5.4 key-to-track: count", 0)
     .i32 ("5.5 region tracks: count", std::numeric_limits<int32_t>::min())
     .i32 ("6 processing regions: count", -2)
     .i32 ("7 analyses: count", -1)
     .i32 ("8 clips: count", -1);
    test::addDefaultTail (b);
    const auto result = readBuilt (b);
    ASSERT_EQ (result.status, ProjectReadStatus::loaded);
    // The id, sample rate and path above match the empty golden, so the rewritten payload can
    // equal it exactly, with each negative count now written as 0.
    EXPECT_EQ (writeRecord (*result.record), test::emptyStandalonePayload().block());
}

TEST (ProjectPayload, ABrokenAnalysisRecordIsDamaged)
{
    // The analysis's frame-time table one value short: the record does not hold together.
    auto b = PayloadBuilder();
    b.i32 ("1 version", 1).str ("2 document id", "").f64 ("3", 44100.0).str ("4", "")
     .i32 ("5.1", 0).i32 ("5.3", 0).i32 ("5.4", 0).i32 ("5.5", 0).i32 ("6", 0)
     .i32 ("7 analyses: count", 1).i32 ("7 source id", 0);
    auto analysis = PayloadBuilder();
    test::addThreeFrameAnalysis (analysis);
    auto bytes = b.bytes();
    auto tail = analysis.bytes();
    // A9 starts after A1 (4 bytes) and A2-A8 (7 x 16 bytes); its count 3 becomes 2 and its last
    // value goes.
    const size_t a9 = 4 + 7 * 16;
    ASSERT_EQ (tail[a9], 3);
    tail[a9] = 2;
    // The values start at 120, after the 4-byte count, and the third takes bytes 128 to 131.
    // Removing it along with lowering the count keeps the following values aligned, so what is
    // wrong is the disagreement between the tables and not a shifted read.
    tail.erase (tail.begin() + (long) (a9 + 4 + 8), tail.begin() + (long) (a9 + 4 + 12));
    bytes.insert (bytes.end(), tail.begin(), tail.end());
    auto rest = PayloadBuilder();
    rest.i32 ("8 clips: count", 0);
    // Completes the payload after the altered analysis, so it does not simply end too early.
    test::addDefaultTail (rest);
    bytes.insert (bytes.end(), rest.bytes().begin(), rest.bytes().end());
    EXPECT_EQ (readBytes (bytes.data(), bytes.size()).status, ProjectReadStatus::damaged);
}

TEST (ProjectPayload, AStringWithoutItsEndIsDamaged)
{
    PayloadBuilder b;
    b.i32 ("1 version", 1);
    auto bytes = b.bytes();
    // A string ends at its 0 byte. Here the stream runs out first, and the 16 characters must not
    // be accepted as an id.
    for (const char c : std::string ("0123456789abcdef"))
        bytes.push_back ((uint8_t) c);   // no 0 byte follows
    EXPECT_EQ (readBytes (bytes.data(), bytes.size()).status, ProjectReadStatus::damaged);

    // Bytes that are not UTF-8 would not read back as they were written.
    for (const char* notUtf8 : { "\xcc\xcc\xcc", "\xc1\xb6" /* an overlong 'v' */, "a\x80" })
    {
        // 0xCC needs a continuation byte after it, and another 0xCC is none. C1 B6 would decode to
        // 0x40 + 0x36 = 0x76, which must be written as one byte. In the last string 0x80 continues
        // nothing.
        PayloadBuilder b;
        b.i32 ("1 version", 1).str ("2 document id", notUtf8);
        EXPECT_EQ (readBuilt (b).status, ProjectReadStatus::damaged) << notUtf8;
    }
    PayloadBuilder utf8;
    utf8.i32 ("1 version", 1).str ("2 document id", "caf\xc3\xa9");
    // The valid counterpart: C3 A9 is a proper two-byte sequence. Matching the open id shows that
    // the bytes were decoded as UTF-8, and the read stops there, so no further values are needed.
    EXPECT_EQ (readBuilt (utf8, juce::String::fromUTF8 ("caf\xc3\xa9")).status, ProjectReadStatus::sameDocument);
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

// Writes the goldens as seeds of the project reader's fuzz target (run by hand, with
// --gtest_also_run_disabled_tests, from the source tree's top folder).
TEST (ProjectPayload, DISABLED_WriteFuzzSeeds)
{
    // The path is relative to the working directory, so a run from elsewhere creates the folders
    // there.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz/corpus/project_reader_fuzzer");
    ASSERT_TRUE (folder.createDirectory());
    const std::pair<const char*, test::PayloadBuilder> seeds[] = {
        { "empty-standalone", test::emptyStandalonePayload() },
        { "one-track", test::oneTrackPayload() },
    };
    for (const auto& [name, builder] : seeds)
    {
        // The bare payload is one seed. The same document, read and written again as a container
        // below, is the second, so the fuzzer starts from both forms.
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (builder.bytes().data(), builder.bytes().size()));

        juce::MemoryInputStream in (builder.bytes().data(), builder.bytes().size(), false);
        auto record = readProjectPayload (in, {}).record;
        // Stops before the record is dereferenced if a golden no longer reads.
        ASSERT_NE (record, nullptr);
        juce::MemoryOutputStream file;
        ASSERT_TRUE (writeProjectContainer (file, *record));
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + "-mode4").replaceWithData (file.getData(), file.getDataSize()));
    }
}

} // namespace
} // namespace harlune
