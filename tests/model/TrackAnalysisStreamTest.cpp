/*
 * Checks how an analysis record is written to a stream and read back, using a fixed byte sequence,
 * built records and damaged ones. TrackAnalysis::read gives null for a refused record, while the
 * stream constructor still yields an object and leaves the verdict to validate and wasTruncated.
 * Derived members, such as the pitch in Hz and the frame duration, are rebuilt on reading, so a
 * test that compares them has to set them by the same formulas. Tests that patch single bytes find
 * the place by adding up the sizes of the items before or behind it.
 */
#include "FakeDocumentEditor.h"
#include "GoldenTrackAnalysis.h"
#include "TestRecords.h"

#include "foundation/SerializationStreams.h"
#include "model/Arrangement.h"
#include "model/TrackAnalysis.h"

#include <gtest/gtest.h>

#include <random>

namespace harlune
{
namespace
{

juce::MemoryBlock toBlock (const std::vector<uint8_t>& bytes)
{
    return { bytes.data(), bytes.size() };
}

juce::MemoryBlock writeRecord (const TrackAnalysis& record)
{
    juce::MemoryOutputStream out;
    record.write (out);
    return out.getMemoryBlock();
}

// The stream reads straight from the block without copying it, so the block has to outlive the
// call. The result is null for a refused record and otherwise points back to the owner, which has
// to outlive it.
std::unique_ptr<TrackAnalysis> readRecord (Arrangement& owner, const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    return TrackAnalysis::read (&owner, in);
}

class TrackAnalysisStream : public ::testing::Test
{
protected:
    // Declared before the arrangement, which is constructed from it and therefore destroyed first.
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
};

TEST_F (TrackAnalysisStream, GoldenRecordReadsToItsMembers)
{
    auto a = readRecord (arrangement, toBlock (test::goldenRecord));
    ASSERT_NE (a, nullptr);

    EXPECT_EQ (a->owner, &arrangement);
    EXPECT_EQ (a->sourceId, 7);
    EXPECT_EQ (a->analysedAmplitude, (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ (a->amplitude, a->baseAmplitude);
    EXPECT_EQ (a->muteGain, (std::vector<float> { 1.0f, 1.0f }));
    EXPECT_EQ (a->rawPitch, (std::vector<float> { 93.0f, 94.0f }));
    EXPECT_EQ (a->analysedPitch, (std::vector<float> { 60.0f, 60.5f }));
    EXPECT_EQ (a->pitch, (std::vector<float> { 60.0f, 61.5f }));
    EXPECT_EQ (a->basePitch, a->pitch);
    EXPECT_EQ (a->formantShift, (std::vector<float> { 0.0f, -1.0f }));
    EXPECT_EQ (a->baseFormantShift, a->formantShift);
    EXPECT_EQ (a->frameTimes, (std::vector<float> { 0.0f, 0.5f }));
    EXPECT_EQ (a->baseFrameTimes, a->frameTimes);
    EXPECT_EQ (a->frameLengths, (std::vector<int32_t> { 256, 256 }));
    EXPECT_EQ (a->baseFrameLengths, a->frameLengths);
    EXPECT_TRUE (a->auxiliaryCurve.empty());
    EXPECT_EQ (a->peakLevel, (std::vector<float> { 0.75f, 0.125f }));
    EXPECT_EQ (a->voiced, (std::vector<bool> { true, false }));
    EXPECT_EQ (a->quietMask, (std::vector<bool> { false, true }));
    EXPECT_EQ (a->sibilantRanges, (std::vector<FrameRange> { { 1, 1 } }));
    EXPECT_EQ (a->editCounts, (std::vector<int32_t> { 0, 3 }));
    EXPECT_EQ (a->notes, (std::vector<NoteRange> { { 0, 2, 60.25f, true, false } }));
    EXPECT_EQ (a->baseNotes, (std::vector<NoteRange> { { 0, 2, 60.0f, true, true } }));
    EXPECT_EQ (a->boundaryScore, (std::vector<float> { 0.5f, 0.0f, 0.0f }));
    const NoteTransition t { 0, 1, 1, 2, 0, 2 };
    EXPECT_EQ (a->transitions, (std::vector<NoteTransition> { t }));
    EXPECT_EQ (a->baseTransitions, a->transitions);
    EXPECT_EQ (a->curveListA, (std::vector<std::vector<float>> { { 2.0f } }));
    EXPECT_TRUE (a->overtoneMagnitudes.empty());
    EXPECT_TRUE (a->channelsDiffer);
    EXPECT_FALSE (a->highMeanPitch);
    EXPECT_EQ (a->sampleRate, 44100.0);
    EXPECT_FALSE (a->highRate);
    EXPECT_EQ (a->hopSize, 256);
    EXPECT_EQ (a->fftSize, 4096);
    EXPECT_EQ (a->timeShift, 0.125f);

    // Derived and working members.
    EXPECT_EQ (a->baseTimeShift, 0.125f);
    EXPECT_EQ (a->nominalFftSize, 4096);
    EXPECT_EQ (a->nominalHopSize, 256);
    // Raw pitch counts in FFT bins, so 93 becomes 44100 * 93 / 4096, about 1001.3 Hz. The
    // comparison is exact, which makes the order of the float operations part of the expected
    // value.
    EXPECT_EQ (a->pitchHz, (std::vector<float> { 44100.0f * (93.0f / 4096.0f), 44100.0f * (94.0f / 4096.0f) }));
    ASSERT_EQ (a->fadeCurves.size(), 1u);
    // The transition fades over one frame at either end, and the curve of a one-frame fade is the
    // single value 0.
    EXPECT_EQ (a->fadeCurves[0].fadeIn, (std::vector<float> { 0.0f }));
    EXPECT_EQ (a->fadeCurves[0].fadeOut, (std::vector<float> { 0.0f }));
    ASSERT_EQ (a->pitchColour.size(), 2u);
    // The note's pitch is 60.25 and the two frames have 60 and 61.5. Distances of 0.25 and 1.25 at
    // 0.8 per semitone give 0.2 and 1.
    EXPECT_FLOAT_EQ (a->pitchColour[0], 0.2f);
    EXPECT_FLOAT_EQ (a->pitchColour[1], 1.0f);
    EXPECT_EQ (a->compressedAmplitude.size(), 2u);
    EXPECT_FLOAT_EQ (a->compressedAmplitude[1], std::pow (0.25f, 0.75f));
    EXPECT_EQ (a->frameDuration, 256.0f / 44100.0f);
    EXPECT_EQ (a->activeFirst, -1);
    EXPECT_EQ (a->pendingLast, -1);
    EXPECT_EQ (a->workValue, 0);
}

TEST_F (TrackAnalysisStream, WritingTheGoldenRecordGivesItsBytes)
{
    auto a = readRecord (arrangement, toBlock (test::goldenRecord));
    ASSERT_NE (a, nullptr);
    a->baseTimeShift = 3.0f;  // derived: never written
    EXPECT_EQ (writeRecord (*a), toBlock (test::goldenRecord));
}

TEST_F (TrackAnalysisStream, FullRecordRoundTripsExactly)
{
    auto original = test::makeRecord (120, { { 10, 40 }, { 40, 70 }, { 80, 110 } });
    original.owner = &arrangement;
    original.sourceId = 3;
    original.timeShift = 0.375f;
    original.baseTimeShift = original.timeShift;
    original.channelsDiffer = true;
    original.highMeanPitch = true;
    original.highRate = true;
    original.sampleRate = 96000.0;
    original.hopSize = 512;
    original.fftSize = 8192;
    // The reader derives this as hop size over sample rate, here about 5.3 ms, so it has to follow
    // the two values set above.
    original.frameDuration = 512.0f / 96000.0f;
    original.pitchHz.clear();
    // The new sample rate and FFT size make the built pitchHz stale. It is computed again in the
    // reader's order of float operations, because the comparison below is exact.
    for (const auto raw : original.rawPitch)
        original.pitchHz.push_back ((float) original.sampleRate * (raw / (float) original.fftSize));
    original.auxiliaryCurve = { 1.5f, -2.5f };
    original.sibilantRanges = { { 3, 8 }, { 50, 55 } };
    original.editCounts[12] = 2;
    original.quietMask[100] = true;
    original.notes[1].flagB = false;
    original.baseNotes = { { 1, 2, 3.0f, false, true } };
    original.curveListA = { { 1.0f, 2.0f }, {} };
    original.overtoneMagnitudes = { std::vector<float> (120, 0.5f), std::vector<float> (120, 0.25f) };
    original.baseOvertoneMagnitudes = original.overtoneMagnitudes;

    const auto bytes = writeRecord (original);
    auto copy = readRecord (arrangement, bytes);
    ASSERT_NE (copy, nullptr);
    // Equal bytes speak only for the stored members; the derived ones need the comparisons that
    // follow.
    EXPECT_EQ (writeRecord (*copy), bytes);

    // Every member, stored and derived, comes back as it was.
    EXPECT_EQ (copy->amplitude, original.amplitude);
    EXPECT_EQ (copy->baseAmplitude, original.baseAmplitude);
    EXPECT_EQ (copy->compressedAmplitude, original.compressedAmplitude);
    EXPECT_EQ (copy->pitchHz, original.pitchHz);
    EXPECT_EQ (copy->basePitch, original.basePitch);
    EXPECT_EQ (copy->pitchColour, original.pitchColour);
    EXPECT_EQ (copy->fadeCurves, original.fadeCurves);
    EXPECT_EQ (copy->baseTransitions, original.baseTransitions);
    EXPECT_EQ (copy->baseOvertoneMagnitudes, original.baseOvertoneMagnitudes);
    EXPECT_EQ (copy->sibilantRanges, original.sibilantRanges);
    EXPECT_EQ (copy->notes, original.notes);
    EXPECT_EQ (copy->baseNotes, original.baseNotes);
    EXPECT_EQ (copy->voiced, original.voiced);
    EXPECT_EQ (copy->quietMask, original.quietMask);
    EXPECT_EQ (copy->frameDuration, original.frameDuration);
    EXPECT_EQ (copy->timeShift, 0.375f);
}

TEST_F (TrackAnalysisStream, RoundTripThroughTheCompressedContainer)
{
    const auto original = test::makeRecord (300, { { 20, 100 }, { 100, 250 } });
    juce::MemoryOutputStream file;
    {
        // The scope destroys the compressing stream before the bytes in file are read back.
        SerializationOutputStream out (file);
        original.write (out);
    }

    juce::MemoryInputStream in (file.getData(), file.getDataSize(), false);
    SerializationInputStream payload (in);
    ASSERT_FALSE (payload.isDamaged());
    auto copy = TrackAnalysis::read (&arrangement, payload);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (writeRecord (*copy), writeRecord (original));
}

TEST_F (TrackAnalysisStream, OddSibilantValuesAndEmptyRecords)
{
    auto a = readRecord (arrangement, toBlock (test::goldenRecord));
    ASSERT_NE (a, nullptr);

    // An odd number of values in item 15 gives floor (n / 2) ranges.
    auto bytes = test::goldenRecord;
    // Item 1 takes 4 bytes. A list of two floats takes 12, a 4-byte count and 8 bytes of data; the
    // empty item 11 is its count alone, and a list of two flags takes 6. That puts item 15 at byte
    // 140.
    const size_t item15 = 4 + 12 * 8 + 12 + 4 + 12 + 2 * 6;  // after items 1 to 14
    ASSERT_EQ (bytes[item15], 2);
    bytes[item15] = 3;
    // Adds a third value, 9 in little-endian order, behind the count and the two values already
    // there. It has no partner, so no range comes of it.
    bytes.insert (bytes.begin() + (std::ptrdiff_t) item15 + 12, { 9, 0, 0, 0 });
    auto odd = readRecord (arrangement, toBlock (bytes));
    ASSERT_NE (odd, nullptr);
    EXPECT_EQ (odd->sibilantRanges, (std::vector<FrameRange> { { 1, 1 } }));

    // Sample rate and hop size are set because a zero in either is refused.
    TrackAnalysis empty;
    empty.sampleRate = 48000.0;
    empty.hopSize = 256;
    auto readBack = readRecord (arrangement, writeRecord (empty));
    ASSERT_NE (readBack, nullptr);
    EXPECT_TRUE (readBack->pitch.empty());
    EXPECT_TRUE (readBack->notes.empty());
    EXPECT_EQ (readBack->frameDuration, 256.0f / 48000.0f);
}

TEST_F (TrackAnalysisStream, DamagedRecordsAreRefused)
{
    auto golden = readRecord (arrangement, toBlock (test::goldenRecord));
    ASSERT_NE (golden, nullptr);

    struct Case { const char* what; std::function<void (TrackAnalysis&)> damage; };
    // The golden record has two frames. A note's end is exclusive, so 2 is accepted and 3 is not,
    // while a sibilant range includes its last frame, so { 1, 1 } is accepted and { 1, 2 } is not.
    // The huge fade end would ask for a curve of some 1.8 billion values if it were built without
    // a check.
    const Case cases[] = {
        { "note end beyond the frames", [] (TrackAnalysis& a) { a.notes[0].end = 3; } },
        { "base note before frame 0", [] (TrackAnalysis& a) { a.baseNotes[0].start = -1; } },
        { "inverted note", [] (TrackAnalysis& a) { a.notes[0] = { 2, 1, 60.0f, true, true }; } },
        { "negative transition frame", [] (TrackAnalysis& a) { a.transitions[0].fadeInStart = -1; } },
        { "transition beyond the frames", [] (TrackAnalysis& a) { a.transitions[0].coreEnd = 99; } },
        { "huge fade region", [] (TrackAnalysis& a) { a.transitions[0].fadeOutEnd = 0x6d000000; } },
        { "more transitions than notes", [] (TrackAnalysis& a) { a.transitions.push_back ({}); } },
        { "pitch curve of the wrong length", [] (TrackAnalysis& a) { a.pitch.push_back (1.0f); } },
        { "voicing of the wrong length", [] (TrackAnalysis& a) { a.voiced.pop_back(); } },
        { "frame times of the wrong length", [] (TrackAnalysis& a) { a.frameTimes.clear(); } },
        { "edit counts of the wrong length", [] (TrackAnalysis& a) { a.editCounts.push_back (0); } },
        { "mute gain shorter than the amplitude", [] (TrackAnalysis& a) { a.muteGain.pop_back(); } },
        { "sibilant range past the last frame", [] (TrackAnalysis& a) { a.sibilantRanges = { { 1, 2 } }; } },
        { "negative sibilant range", [] (TrackAnalysis& a) { a.sibilantRanges = { { -4, 1 } }; } },
        { "zero sample rate", [] (TrackAnalysis& a) { a.sampleRate = 0.0; } },
        { "zero hop size", [] (TrackAnalysis& a) { a.hopSize = 0; } },
    };

    for (const auto& c : cases)
    {
        // A fresh copy per case keeps one damage from adding to the next. Writing has to pass the
        // damage through, or the reader would have nothing to refuse.
        auto damaged = *golden;
        c.damage (damaged);
        const auto bytes = writeRecord (damaged);
        EXPECT_EQ (readRecord (arrangement, bytes), nullptr) << c.what;

        juce::MemoryInputStream in (bytes, false);
        // Reads the same bytes through the constructor, which does not refuse them, to show that
        // validate itself reports the damage.
        const TrackAnalysis unchecked (&arrangement, in);
        EXPECT_TRUE (unchecked.validate().isNotEmpty()) << c.what;
    }
}

TEST_F (TrackAnalysisStream, HugeAndNegativeCountsAreRefusedWithoutAllocating)
{
    // Counts back from the end: 23 bytes of single fields, 4 for the empty overtone list, 12 for
    // curveListA with two counts and one float, 24 for the transition's six integers and 4 for the
    // count itself.
    const size_t transitionCount = test::goldenRecord.size() - (23 + 4 + 12 + 6 * 4 + 4);  // items 29 .. 20 from the end
    ASSERT_EQ (test::goldenRecord[transitionCount], 1);

    // Behind the one transition 39 bytes remain. A count of 2 would take 24 of them as a second
    // transition and leave too few for the items that follow, while -5 would leave the
    // transition's own bytes to be read as the next item.
    for (const int32_t count : { 0x7fffffff, -5, 2 })
    {
        auto bytes = test::goldenRecord;
        std::memcpy (bytes.data() + transitionCount, &count, 4);
        EXPECT_EQ (readRecord (arrangement, toBlock (bytes)), nullptr) << count;

        // The same behind a decompressing stream, which reports no length.
        juce::MemoryOutputStream file;
        {
            SerializationOutputStream out (file);
            out.write (bytes.data(), bytes.size());
        }
        juce::MemoryInputStream in (file.getData(), file.getDataSize(), false);
        SerializationInputStream payload (in);
        EXPECT_EQ (TrackAnalysis::read (&arrangement, payload), nullptr) << count;
    }
}

TEST_F (TrackAnalysisStream, ARefusedCountOfAnEmptyListIsTruncation)
{
    // Item 11 (auxiliaryCurve) is empty: a count it cannot hold used to read as an empty list,
    // and the record went on as if nothing had happened.
    const size_t auxiliaryCount = 4 + 8 * 12 + 12;
    ASSERT_EQ (test::goldenRecord[auxiliaryCount], 0);
    // 1 << 24 floats would need 64 MiB, far more than the record holds.
    for (const int32_t count : { 0x7fffffff, 1 << 24 })
    {
        auto bytes = test::goldenRecord;
        std::memcpy (bytes.data() + auxiliaryCount, &count, 4);
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        const TrackAnalysis unchecked (&arrangement, in);
        EXPECT_TRUE (unchecked.wasTruncated()) << count;
        EXPECT_EQ (readRecord (arrangement, toBlock (bytes)), nullptr) << count;
    }

    // A negative count is still an empty list.
    auto bytes = test::goldenRecord;
    // Reading continues right behind the count, as it does for the stored 0, so the later items
    // still line up.
    const int32_t negative = -3;
    std::memcpy (bytes.data() + auxiliaryCount, &negative, 4);
    EXPECT_NE (readRecord (arrangement, toBlock (bytes)), nullptr);
}

TEST_F (TrackAnalysisStream, EveryTruncationIsRefused)
{
    // Starts with an empty stream and stops one byte short of the full size, since the whole
    // record is valid.
    for (size_t length = 0; length < test::goldenRecord.size(); ++length)
    {
        const std::vector<uint8_t> cut (test::goldenRecord.begin(), test::goldenRecord.begin() + (std::ptrdiff_t) length);
        EXPECT_EQ (readRecord (arrangement, toBlock (cut)), nullptr) << length;
    }
}

TEST_F (TrackAnalysisStream, CorruptedBytesNeverReadOutOfBounds)
{
    // Under the sanitizer this shows that no damaged record indexes outside its curves, whether
    // it is refused or accepted.
    const auto full = writeRecord (test::makeRecord (40, { { 5, 15 }, { 15, 30 } }));
    // The fixed seed produces the same damage in each run, so a failure can be repeated.
    std::mt19937 random (1234);
    for (int round = 0; round < 400; ++round)
    {
        auto bytes = full;
        auto* data = static_cast<uint8_t*> (bytes.getData());
        // Overwrites one to four bytes. A position may be hit twice, and a byte may get its old
        // value again, so a round can also leave the record intact.
        for (int flips = 1 + (int) (random() % 4); --flips >= 0;)
            data[random() % bytes.getSize()] = (uint8_t) random();

        if (auto a = readRecord (arrangement, bytes))
        {
            // An accepted record goes through code that indexes the curves by its notes. Reverting
            // comes before the loop, so the offsets are applied to the notes restored from the
            // base.
            a->updatePitchColours();
            a->revertToBase();
            for (int k = 0; k < (int) a->notes.size(); ++k)
                a->applyNotePitchOffset (k, true, false, false, 1.0f);
        }
    }
}

} // namespace
} // namespace harlune
