/*
 * These tests run edits the way the editor makes them: through Arrangement, on a selection that
 * maps a source id to note indexes. A live edit changes only working data and starts from the
 * committed data each time; a committed edit also updates the committed data, pushes an undo step
 * and tells the editor. Harmony ranges follow the same scheme with a committed and a working list
 * for each voice. The last tests cover snapping to reference notes and the document lock that is
 * held while the editor is told.
 */
#include "FakeDocumentEditor.h"
#include "TestRecords.h"

#include "model/Arrangement.h"

#include <gtest/gtest.h>

#include <random>

namespace harlune
{
namespace
{

class NoteEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Notes 0 to 5 touch one another, and a gap of five frames separates note 5 from note 6.
        // Several tests rely on neighbours that touch, such as 1 and 2 or 3 and 4.
        id = arrangement.addSource (test::makeRecord (120, { { 10, 20 }, { 20, 30 }, { 30, 40 }, { 40, 55 },
                                                             { 55, 70 }, { 70, 85 }, { 90, 110 } }));
        // Points at the record inside the arrangement, so the tests see each edit through it;
        // original is a separate copy.
        a = arrangement.getSource (id);
        original = *a;
        // The edits pick a voice by index in both lists, so both need an entry for it.
        arrangement.harmonyRanges.resize (2);
        arrangement.workingHarmonyRanges.resize (2);
    }

    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    int32_t id = 0;
    TrackAnalysis* a = nullptr;
    TrackAnalysis original;
};

TEST_F (NoteEdits, LiveCallsDoNotAddUp)
{
    // The expected result: one committed offset of 2 on a copy that saw no live calls.
    auto single = original;
    single.applyNotePitchOffset (3, true, false, false, 2.0f);

    arrangement.setSelectedNotesPitch ({ { id, { 3 } } }, false, -1, 1.0f);
    // While a live pitch edit runs, the active range spans the note with both its fades. The
    // commit sets it back to -1.
    EXPECT_EQ (a->activeFirst, a->transitions[3].fadeInStart);
    EXPECT_EQ (a->activeLast, a->transitions[3].fadeOutEnd);
    // If live calls built on each other, the offset would now be 3 instead of 2.
    arrangement.setSelectedNotesPitch ({ { id, { 3 } } }, false, -1, 2.0f);
    EXPECT_EQ (a->basePitch, original.basePitch);
    arrangement.setSelectedNotesPitch ({ { id, { 3 } } }, true, 4, 2.0f);

    EXPECT_EQ (a->pitch, single.pitch);
    EXPECT_EQ (a->basePitch, single.pitch);
    EXPECT_EQ (a->activeFirst, -1);
    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    // The 4 passed with the commit is kept as the clip the undo step belongs to.
    EXPECT_EQ (arrangement.getUndoStep (0).clipId, 4);
}

TEST_F (NoteEdits, LiveAmplitudeLeavesTheActiveRange)
{
    arrangement.setSelectedNotesAmplitude ({ { id, { 2 } } }, false, -1, -6.0f);
    // A live change of amplitude alters the curve, but unlike one of pitch it sets no active
    // range.
    EXPECT_EQ (a->activeFirst, -1);
    EXPECT_EQ (a->activeLast, -1);
    EXPECT_NE (a->amplitude, original.amplitude);
    EXPECT_EQ (a->baseAmplitude, original.baseAmplitude);
}

TEST_F (NoteEdits, CommittedEditOfTwoNotesIsOneRecord)
{
    arrangement.setSelectedNotesPitch ({ { id, { 3, 4 } } }, true, -1, 1.0f);
    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    const auto& step = arrangement.getUndoStep (0);
    ASSERT_EQ (step.records.size(), 1u);
    const auto& r = step.records[0];
    // Notes 3 and 4 touch and form one run, so a single record spans from the first fade-in to the
    // last fade-out, with the end exclusive.
    const int lo = original.transitions[3].fadeInStart, hi = original.transitions[4].fadeOutEnd;
    EXPECT_EQ (r.kind, editNotePitch);
    EXPECT_EQ (r.startFrame, lo);
    EXPECT_EQ ((int) r.before.size(), hi - lo);
    // The record holds the base curve from before and after the edit, so the old values have to be
    // taken before the commit overwrites the base.
    EXPECT_EQ (r.before, std::vector<float> (original.basePitch.begin() + lo, original.basePitch.begin() + hi));
    EXPECT_EQ (r.after, std::vector<float> (a->basePitch.begin() + lo, a->basePitch.begin() + hi));
    EXPECT_FALSE (r.temporary);
    // Between the two selected notes the offset runs at full strength.
    EXPECT_EQ (a->pitch[55], original.pitch[55] + 1.0f);

    // Brings back the notes and the pitch colours along with the curve; restoring the curve alone
    // would leave them out of step.
    arrangement.undo (true);
    EXPECT_EQ (a->pitch, original.pitch);
    EXPECT_EQ (a->notes, original.notes);
    EXPECT_EQ (a->pitchColour, original.pitchColour);
}

TEST_F (NoteEdits, TemporaryNoteSelectionUsesOnlyItsFrames)
{
    a->temporaryNote = { 58, 66, 0.0f, true, true };
    // Works out the temporary note's transition, which the edit and the expectations below rely
    // on, so it has to run before both.
    a->setUpTemporaryNote();
    const auto withTemporary = *a;

    // -1 selects the temporary note, and the 5 next to it then has no effect: frame 80 lies in
    // note 5 and keeps its pitch.
    arrangement.setSelectedNotesPitch ({ { id, { -1, 5 } } }, true, -1, 1.0f);
    const auto& r = arrangement.getUndoStep (0).records[0];
    EXPECT_TRUE (r.temporary);
    EXPECT_EQ (r.startFrame, withTemporary.temporaryTransition.fadeInStart);
    EXPECT_EQ ((int) r.after.size(), withTemporary.temporaryTransition.fadeOutEnd - r.startFrame);
    EXPECT_EQ (arrangement.getEditName (r.kind, r.temporary), "Tmp Note Pitch");
    // Note 5's frames outside the temporary note's range are untouched.
    EXPECT_EQ (a->pitch[80], withTemporary.pitch[80]);
}

TEST_F (NoteEdits, OutOfRangeSelectionsAreRejected)
{
    // Seven notes make 6 the last valid index, so 7 is just outside; source 42 doesn't exist.
    arrangement.setSelectedNotesPitch ({ { id, { 7, 900, -5 } }, { 42, { 1 } } }, true, -1, 3.0f);
    arrangement.toggleSelectedNotesMute ({ { id, { 1000 } } }, -1);
    arrangement.setSelectedNotesSibilantAmplitude ({ { id, { 50 } } }, true, -1, -6.0f);
    EXPECT_EQ (a->pitch, original.pitch);
    EXPECT_EQ (a->muteGain, original.muteGain);
    // The sibilant edit finds nothing to change and pushes no step, so only two of the three calls
    // count.
    EXPECT_EQ (arrangement.getNumUndoSteps(), 2);  // the pitch edit and the mute push (empty) steps
}

TEST_F (NoteEdits, SlopesUseRelativePositionsInARun)
{
    arrangement.setSelectedNotesSlopeIn ({ { id, { 1, 2 } } }, true, -1, 2.0f);
    // Note 1 runs from 2 down to 1, note 2 from 1 down to 0 (flat where the run continues).
    EXPECT_FLOAT_EQ (a->pitch[22] - original.pitch[22], 2.0f);
    // Frame 30 is where note 2 takes over, halfway through the run: 2 * (1 - 1/2) = 1.
    EXPECT_FLOAT_EQ (a->pitch[30] - original.pitch[30], 1.0f);
    // Goes back to the original curve, so that the slope in the other direction is measured alone.
    arrangement.undo (true);
    EXPECT_EQ (a->pitch, original.pitch);

    arrangement.setSelectedNotesSlopeOut ({ { id, { 1, 2 } } }, true, -1, 2.0f);
    // The mirror image: the offset starts at 0 in note 1, reaches 1 at the boundary and rises
    // towards 2 in note 2.
    EXPECT_FLOAT_EQ (a->pitch[20] - original.pitch[20], 0.0f);
    EXPECT_FLOAT_EQ (a->pitch[30] - original.pitch[30], 1.0f);
}

TEST_F (NoteEdits, SibilantAmplitude)
{
    a->sibilantRanges = { { 60, 79 } };
    // Copied again, because the sibilant range was added after SetUp made its copy.
    original = *a;
    // Note 1 ends at frame 30, far from the range, so the call gives false and leaves no undo
    // step.
    EXPECT_FALSE (arrangement.setSelectedNotesSibilantAmplitude ({ { id, { 1 } } }, true, -1, -6.0f));
    EXPECT_EQ (arrangement.getNumUndoSteps(), 0);

    // 0 dB leaves the levels as they are but still counts as an edit: it takes undo step 0, which
    // is why the next edit is looked up at index 1.
    EXPECT_TRUE (arrangement.setSelectedNotesSibilantAmplitude ({ { id, { 4, 5 } } }, true, -1, 0.0f));
    EXPECT_EQ (a->amplitude, original.amplitude);

    arrangement.setSelectedNotesSibilantAmplitude ({ { id, { 4, 5 } } }, true, -1, -6.0206f);
    // Widened range 56 .. 83: the middle is halved, the first and last four frames blend in.
    const float g = std::pow (10.0f, 0.05f * -6.0206f);
    EXPECT_FLOAT_EQ (a->amplitude[70], original.amplitude[70] * g);
    EXPECT_EQ (a->amplitude[56], original.amplitude[56]);  // Hann weight 0
    EXPECT_EQ (a->amplitude[55], original.amplitude[55]);
    EXPECT_EQ (a->amplitude[83], original.amplitude[83]);
    EXPECT_LT (a->amplitude[57], original.amplitude[57]);
    EXPECT_EQ (a->baseAmplitude, a->amplitude);
    const auto& r = arrangement.getUndoStep (1).records[0];
    EXPECT_EQ (r.kind, editNoteSibilantAmplitude);
    // The record starts at the widened range, 60 - 4, and not at the sibilant itself, so that undo
    // covers the blended frames too.
    EXPECT_EQ (r.startFrame, 56);
}

TEST_F (NoteEdits, MuteToggleFadesAndRunsThroughNeighbours)
{
    // A toggle has no live form; each call commits and pushes a step of its own.
    arrangement.toggleSelectedNotesMute ({ { id, { 1, 2 } } }, -1);
    for (int f = a->transitions[1].fadeInEnd; f < a->transitions[2].fadeOutStart; ++f)
        EXPECT_EQ (a->muteGain[(size_t) f], 0.0f) << f;
    EXPECT_EQ (a->muteGain[30], 0.0f);  // no fade between the two selected notes
    EXPECT_EQ (a->muteGain[5], 1.0f);
    // Just inside the fade-in the gain is still above 0, so the sound fades out instead of
    // stopping at once.
    EXPECT_GT (a->muteGain[(size_t) a->transitions[1].fadeInStart + 1], 0.0f);

    // The notes are muted now, so the same call opens them again. The loop stays clear of the
    // outer edges, where the fades lie.
    arrangement.toggleSelectedNotesMute ({ { id, { 1, 2 } } }, -1);
    for (int f = 22; f < 38; ++f)
        EXPECT_EQ (a->muteGain[(size_t) f], 1.0f) << f;

    arrangement.undo (true);
    arrangement.undo (true);
    EXPECT_EQ (a->muteGain, original.muteGain);
}

TEST_F (NoteEdits, HarmonyRangesRemoveAndAdd)
{
    // A reference to the committed list itself, so it shows each edit and undo without being
    // fetched again.
    auto& ranges = arrangement.harmonyRanges[0];
    struct RemoveCase { float a, b; TimeRanges expected; };
    // Covers a cut in the middle, cuts that reach or pass the ends, and one from 10 to 12 that
    // only touches the end and must leave the range whole.
    for (const auto& c : { RemoveCase { 2, 3, { { 0, 2 }, { 3, 10 } } }, RemoveCase { 0, 10, {} },
                           RemoveCase { 0, 12, {} }, RemoveCase { -1, 11, {} }, RemoveCase { 10, 12, { { 0, 10 } } },
                           RemoveCase { 5, 12, { { 0, 5 } } }, RemoveCase { -3, 4, { { 4, 10 } } } })
    {
        // Only the committed list is reset. The working list still holds the last result, so a
        // case would fail if a committed edit started from that one.
        ranges = { { 0.0f, 10.0f } };
        arrangement.removeHarmonyRange (0, true, c.a, c.b);
        EXPECT_EQ (ranges, c.expected) << c.a << " " << c.b;
    }

    struct AddCase { TimeRanges start; float a, b; TimeRanges expected; };
    // Ranges that touch become one: adding 4 .. 8 between 0 .. 4 and 8 .. 10 closes the gap and
    // leaves 0 .. 10.
    for (const auto& c : { AddCase { { { 0, 4 }, { 8, 10 } }, 9, 12, { { 0, 4 }, { 8, 12 } } },
                           AddCase { { { 0, 4 }, { 8, 10 } }, 10, 11, { { 0, 4 }, { 8, 11 } } },
                           AddCase { { { 0, 4 }, { 8, 10 } }, 3, 5, { { 0, 5 }, { 8, 10 } } },
                           AddCase { { { 0, 4 }, { 8, 10 } }, 4, 8, { { 0, 10 } } },
                           AddCase { {}, 1, 2, { { 1, 2 } } } })
    {
        ranges = c.start;
        arrangement.addHarmonyRange (0, true, c.a, c.b);
        EXPECT_EQ (ranges, c.expected) << c.a << " " << c.b;
        // A commit brings the working list into line with the committed one.
        EXPECT_EQ (arrangement.workingHarmonyRanges[0], c.expected);
    }

    // Live edits change only the working ranges; voice -1 does nothing.
    ranges = { { 0, 10 } };
    // Taken before the live edit and the call with voice -1, neither of which may add a step.
    const int steps = arrangement.getNumUndoSteps();
    arrangement.removeHarmonyRange (0, false, 2, 3);
    EXPECT_EQ (ranges, (TimeRanges { { 0, 10 } }));
    EXPECT_EQ (arrangement.workingHarmonyRanges[0], (TimeRanges { { 0, 2 }, { 3, 10 } }));
    arrangement.addHarmonyRange (-1, true, 0, 1);
    EXPECT_EQ (arrangement.getNumUndoSteps(), steps);

    // Undo gives back the committed ranges.
    arrangement.addHarmonyRange (0, true, 20, 30);
    // The commit built on the committed 0 .. 10 and not on the live cut at 2 .. 3, so undoing it
    // gives the whole range back.
    arrangement.undo (true);
    EXPECT_EQ (ranges, (TimeRanges { { 0, 10 } }));
}

TEST_F (NoteEdits, RandomHarmonyEditsNeverLeaveOverlaps)
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random (20261221);
    std::uniform_real_distribution<float> position (0.0f, 100.0f), length (0.0f, 15.0f);
    auto& ranges = arrangement.harmonyRanges[1];
    for (int i = 0; i < 2000; ++i)
    {
        // Whole numbers make edits that touch existing ranges frequent, and a length may round to
        // 0, so empty edits occur too.
        const float start = std::round (position (random));
        const float end = start + std::round (length (random));
        // About a third of the steps remove. Of the others about a quarter only add live, which
        // mixes uncommitted changes in between commits.
        if (random() % 3 == 0)
            arrangement.removeHarmonyRange (1, true, start, end);
        else
            arrangement.addHarmonyRange (1, random() % 4 != 0, start, end);

        // Starting at 1 copes with an empty list and a single range. The comparison is strict, so
        // ranges that touch without having been merged also fail.
        for (size_t k = 1; k < ranges.size(); ++k)
            ASSERT_LT (ranges[k - 1].second, ranges[k].first) << "step " << i;
    }
}

TEST_F (NoteEdits, ClearingAVoiceSpansTheClips)
{
    arrangement.clearHarmonyVoiceTimeline (1, true);
    // Without clips the voice still gets one range, of no length.
    EXPECT_EQ (arrangement.harmonyRanges[1], (TimeRanges { { 0.0f, 0.0f } }));

    arrangement.addClip (0, std::make_unique<Clip> (arrangement, id, 2.0, 2.5, 0.0, 1.0, "Clip 1"));
    arrangement.clearHarmonyVoiceTimeline (1, true);
    EXPECT_EQ (arrangement.harmonyRanges[1][0].second, arrangement.getClip (0)->endTimeFromFrames());
    // The first clear took step 0, so the one made with the clip present is step 1.
    const auto& r = arrangement.getUndoStep (1).records[0];
    EXPECT_EQ (r.valueBefore, -1.0f);
    // Ranges are stored flat, as start and end in turn. These two zeros are the single range left
    // by the first clear.
    EXPECT_EQ (r.before, (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_EQ (arrangement.copyHarmonyVoiceTimeline (arrangement.harmonyRanges, 1), r.after);
    // The flat list is read in pairs, so a last value without a partner is dropped.
    EXPECT_EQ (unflattenRanges ({ 1, 2, 3 }), (TimeRanges { { 1, 2 } }));
}

TEST_F (NoteEdits, ReferenceSnap)
{
    // -1 means there is no reference note to snap to.
    EXPECT_EQ (arrangement.noteSnapValue (0.0f, 1.0f, 60.0f), -1.0f);

    arrangement.referenceNotes.defaultNotes = { { 0.0f, 1.0f, 61, 0 }, { 0.0f, 1.0f, 58, 0 } };
    // Both notes overlap the time asked for; 61 is one step from 60 and 58 is two, so the nearer
    // one wins.
    EXPECT_EQ (arrangement.noteSnapValue (0.0f, 1.0f, 60.0f), 61.0f);

    arrangement.referenceNotes.tracks = { { { 5.0f, 1.0f, 70, 0 } } };
    // Tracks are counted from 1: this picks the first one.
    arrangement.referenceNotes.chooserId = 1;
    arrangement.referenceNotes.offset = -2.0;
    // The note runs from 5 to 6 s and overlaps; the offset is added to its pitch, 70 - 2 = 68.
    EXPECT_EQ (arrangement.noteSnapValue (5.5f, 6.0f, 60.0f), 68.0f);
    EXPECT_EQ (arrangement.noteSnapValue (0.0f, 1.0f, 60.0f), -1.0f);  // no overlap
    arrangement.referenceNotes.chooserId = 2;  // beyond the tracks: the default list
    // The offset applies to the default list as well: 61 and 58 become 59 and 56, and 59 is nearer
    // to 60.
    EXPECT_EQ (arrangement.noteSnapValue (0.0f, 1.0f, 60.0f), 59.0f);
}

TEST_F (NoteEdits, CommittingEditsHoldTheDocumentLock)
{
    std::vector<bool> held;
    // Called from within markDocumentChanged, so it samples the lock while the edit is still
    // running; after the edit has returned it would be too late.
    editor.onNotify = [&] { held.push_back (editor.documentLockIsHeldElsewhere()); };
    arrangement.setSelectedNotesPitch ({ { id, { 1 } } }, true, -1, 1.0f);
    arrangement.toggleSelectedNotesMute ({ { id, { 1 } } }, -1);
    arrangement.addHarmonyRange (0, true, 1.0f, 2.0f);
    // Each of the three edits tells the editor exactly once.
    ASSERT_EQ (held.size(), 3u);
    EXPECT_EQ (held, (std::vector<bool> { true, true, true }));
}

} // namespace
} // namespace harlune
