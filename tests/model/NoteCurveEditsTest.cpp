/*
 * These tests call the edits of single notes directly on a TrackAnalysis, without Arrangement's
 * selections or undo steps. An edit starts from the base curves and writes the working curves; a
 * committed edit then carries the result over to the base, a live one leaves the base alone. The
 * fixture keeps an untouched copy of the record, against which the tests compare curves frame by
 * frame.
 */
#include "FakeDocumentEditor.h"
#include "TestRecords.h"

#include "model/TrackAnalysis.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

class NoteCurveEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three notes that touch one another. A note's end is exclusive: note 1 covers frames 30
        // .. 49.
        a = test::makeRecord (80, { { 10, 30 }, { 30, 50 }, { 50, 70 } });
        // The record is not added to the arrangement, so its owner is set by hand, and before the
        // copy, so that restoring from original keeps it.
        a.owner = &arrangement;
        original = a;
    }

    // Lists the frames where two curves differ. then must be at least as long as now.
    std::vector<int> changedFrames (const std::vector<float>& now, const std::vector<float>& then) const
    {
        std::vector<int> frames;
        for (size_t f = 0; f < now.size(); ++f)
            if (now[f] != then[f])
                frames.push_back ((int) f);
        return frames;
    }

    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    TrackAnalysis a, original;
};

TEST_F (NoteCurveEdits, ZeroOffsetKeepsThePitchButRefreshesTheNote)
{
    // A wrong value is planted to show that the note's pitch is worked out anew even when the
    // offset is 0 and the curve stays as it is.
    a.notes[1].pitch = 0.0f;
    a.applyNotePitchOffset (1, true, false, false, 0.0f);
    EXPECT_EQ (a.pitch, original.pitch);
    EXPECT_EQ (a.notes[1].pitch, original.notes[1].pitch);
}

TEST_F (NoteCurveEdits, FlatOffsetChangesExactlyTheNoteFrames)
{
    // The first flag is false for a live edit. The other two switch off the fades on either side,
    // so no frame outside 30 .. 49 may change.
    a.applyNotePitchOffset (1, false, true, true, 2.0f);
    const auto frames = changedFrames (a.pitch, original.pitch);
    ASSERT_FALSE (frames.empty());
    EXPECT_EQ (frames.front(), 30);
    EXPECT_EQ (frames.back(), 49);
    EXPECT_EQ ((int) frames.size(), 20);
    EXPECT_EQ (a.basePitch, original.basePitch);  // live: base untouched
    EXPECT_EQ (a.pitch[35], original.pitch[35] + 2.0f);
}

TEST_F (NoteCurveEdits, FadedOffsetIsWeightedByTheFadeCurves)
{
    a.applyNotePitchOffset (1, true, false, false, 1.0f);
    const auto& t = a.transitions[1];
    const auto& fades = a.fadeCurves[1];
    // The fade curves are indexed from the start of their own fade and not from the start of the
    // record, hence the subtraction.
    for (int f = t.fadeInStart; f < t.fadeInEnd; ++f)
        EXPECT_EQ (a.pitch[(size_t) f], original.basePitch[(size_t) f] + fades.fadeIn[(size_t) (f - t.fadeInStart)] * 1.0f);
    for (int f = t.fadeOutStart; f < t.fadeOutEnd; ++f)
        EXPECT_EQ (a.pitch[(size_t) f], original.basePitch[(size_t) f] + fades.fadeOut[(size_t) (f - t.fadeOutStart)] * 1.0f);
    EXPECT_EQ (a.basePitch, a.pitch);  // committed
    // The frame just before the fade-in belongs to the neighbour and keeps its pitch.
    EXPECT_EQ (a.pitch[(size_t) t.fadeInStart - 1], original.pitch[(size_t) t.fadeInStart - 1]);
}

TEST_F (NoteCurveEdits, EqualSlopesActAsAConstantOffset)
{
    auto offsetCopy = a;
    offsetCopy.applyNotePitchOffset (1, false, true, true, 0.5f);
    a.applyNoteSlopeIn (1, false, true, 0.5f, 0.5f);
    EXPECT_EQ (a.pitch, offsetCopy.pitch);

    // Starts again from the untouched record, so the second slope is compared without the first.
    a = original;
    a.applyNoteSlopeOut (1, false, true, 0.5f, 0.5f);
    EXPECT_EQ (a.pitch, offsetCopy.pitch);
}

TEST_F (NoteCurveEdits, SlopeRunsFromStartToEndOffset)
{
    a.applyNoteSlopeIn (1, false, true, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ (a.pitch[30] - original.pitch[30], 2.0f);
    // The offset falls by 2 / 20 per frame, so the last frame still has 0.1; 0 would be reached at
    // frame 50, which is outside the note.
    EXPECT_NEAR (a.pitch[49] - original.pitch[49], 0.1f, 1e-5f);
    EXPECT_EQ (a.pitch[50], original.pitch[50]);
}

TEST_F (NoteCurveEdits, OneFrameNoteNeedsNoDivision)
{
    auto b = test::makeRecord (20, { { 10, 11 } });
    b.transitions[0] = b.baseTransitions[0] = { 10, 10, 11, 11, 10, 11 };
    // The fade curves have to be made again whenever a transition is set by hand, as their indexes
    // follow from it.
    b.fadeCurves[0] = makeFadeCurves (b.transitions[0]);
    const auto before = b.pitch;
    b.applyNoteSlopeIn (0, false, false, 1.0f, 0.0f);
    b.applyNoteSlopeOut (0, false, false, 1.0f, 0.0f);
    // A slope over a single frame has no second point to run to; dividing by a distance of 0 would
    // leave a value that is not finite.
    EXPECT_TRUE (std::isfinite (b.pitch[10]));
    EXPECT_EQ (b.pitch[9], before[9]);
}

TEST_F (NoteCurveEdits, GainKeepsLevelsAtZeroOrAbove)
{
    a.applyNoteGain (1, false, false, false, 0.0f);
    EXPECT_EQ (a.amplitude, original.amplitude);

    // -2000 dB is a factor of 10 to the power of -100, too small for a float, so it becomes 0.
    a.applyNoteGain (1, true, false, false, -2000.0f);  // g = 0
    const auto& t = a.transitions[1];
    // Only the frames between the two fades get the full gain and go silent; in the fades the
    // level blends back to that of the neighbours.
    for (int f = t.fadeInEnd; f < t.fadeOutStart; ++f)
        EXPECT_EQ (a.amplitude[(size_t) f], 0.0f);
    for (const auto v : a.amplitude)
        EXPECT_GE (v, 0.0f);
    EXPECT_EQ (a.baseAmplitude, a.amplitude);
    EXPECT_EQ (a.compressedAmplitude[35], 0.0f);
    EXPECT_EQ (a.pitch, original.pitch);
}

TEST_F (NoteCurveEdits, VibratoScalesTheDeviationFromTheNotePitch)
{
    a.applyNoteVibrato (1, false, 1.0f);
    EXPECT_EQ (a.pitch, original.pitch);

    a.applyNoteVibrato (1, true, 0.0f);
    const auto& t = a.transitions[1];
    // With factor 0 no deviation is left, so one frame's pitch stands for all between the fades
    // and has to match the pitch stored for the note.
    const float p = a.pitch[(size_t) t.fadeInEnd];
    for (int f = t.fadeInEnd; f < t.fadeOutStart; ++f)
        EXPECT_FLOAT_EQ (a.pitch[(size_t) f], p);
    EXPECT_FLOAT_EQ (a.notes[1].pitch, p);
}

TEST_F (NoteCurveEdits, FormantShiftSubtracts)
{
    a.applyNoteFormant (0, true, true, true, 0.5f);
    // A positive shift lowers the stored value, here from 0 to -0.5. The edit is committed, so the
    // base follows.
    EXPECT_EQ (a.formantShift[15], -0.5f);
    EXPECT_EQ (a.baseFormantShift[15], -0.5f);
    EXPECT_EQ (a.formantShift[30], 0.0f);
    EXPECT_EQ (a.pitch, original.pitch);
}

TEST_F (NoteCurveEdits, NotesOutsideTheRecordAreIgnored)
{
    // 3 is the first index past the three notes. -1 is not tried here, as selections use it for
    // the temporary note.
    for (const int k : { -2, 3, 1000 })
    {
        a.applyNotePitchOffset (k, true, false, false, 1.0f);
        a.applyNoteGain (k, true, false, false, 6.0f);
    }
    EXPECT_EQ (a.pitch, original.pitch);
    EXPECT_EQ (a.amplitude, original.amplitude);
}

TEST_F (NoteCurveEdits, LastNoteReachingTheEndStaysInBounds)
{
    auto b = test::makeRecord (40, { { 10, 40 } });
    // The note's end equals the number of frames, 40, so a loop that read the frame at the end
    // would leave the curves.
    b.transitions[0] = b.baseTransitions[0] = { 6, 10, 40, 40, 10, 40 };
    b.fadeCurves[0] = makeFadeCurves (b.transitions[0]);
    b.voiced.assign (40, false);  // the pitch statistics fall back to their outward search
    b.applyNotePitchOffset (0, true, false, false, 1.0f);
    b.applyNoteVibrato (0, true, 0.5f);
    b.applyNoteGain (0, true, false, false, -6.0f);
    EXPECT_TRUE (std::isfinite (b.notes[0].pitch));
}

} // namespace
} // namespace harlune
