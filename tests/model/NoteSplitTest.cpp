/*
 * Checks that splitting a note rewrites the record's notes, transitions and fade curves and adds
 * one undo step that restores it exactly. The fixture gives an arrangement a 150-frame record with
 * four touching notes, then keeps a pointer to the live record and a copy of its untouched state.
 * Splits go through the pointer, undo and redo through the arrangement, and the live record is
 * then compared with a saved copy. The last test mixes splits with other edits in random order.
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

/** Compares everything undo must give back: the stored members through the stream form, and
    the derived and working members beside it. */
void expectSameRecord (const TrackAnalysis& a, const TrackAnalysis& b, const std::string& where)
{
    juce::MemoryOutputStream x, y;
    a.write (x);
    b.write (y);
    EXPECT_TRUE (x.getMemoryBlock() == y.getMemoryBlock()) << where;
    EXPECT_EQ (a.notes, b.notes) << where;
    EXPECT_EQ (a.transitions, b.transitions) << where;
    EXPECT_EQ (a.baseTransitions, b.baseTransitions) << where;
    EXPECT_EQ (a.fadeCurves, b.fadeCurves) << where;
    EXPECT_EQ (a.basePitch, b.basePitch) << where;
    EXPECT_EQ (a.baseAmplitude, b.baseAmplitude) << where;
    EXPECT_EQ (a.compressedAmplitude, b.compressedAmplitude) << where;
    EXPECT_EQ (a.baseFormantShift, b.baseFormantShift) << where;
    EXPECT_EQ (a.pitchColour, b.pitchColour) << where;
    EXPECT_EQ (a.activeFirst, b.activeFirst) << where;
    EXPECT_EQ (a.activeLast, b.activeLast) << where;
}

class NoteSplit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        id = arrangement.addSource (test::makeRecord (150, { { 10, 40 }, { 40, 70 }, { 70, 100 }, { 100, 140 } }));
        // Points at the record inside the arrangement. The tests go on using it after undo and
        // redo, so those must restore this same object and not replace it.
        a = arrangement.getSource (id);
        original = *a;
    }

    // The editor is declared first because the arrangement is built from it; it is then also
    // destroyed after the arrangement.
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    int32_t id = 0;
    TrackAnalysis* a = nullptr;
    TrackAnalysis original;
};

TEST_F (NoteSplit, SplitUndoRedo)
{
    // Note 1 covers 40 to 70 with an exclusive end, so frame 55 gives 40..55 and 55..70. The notes
    // after it move up one index.
    ASSERT_TRUE (a->splitNote (1, 55, 3));
    ASSERT_EQ (a->notes.size(), 5u);
    EXPECT_EQ (a->notes[1].end, 55);
    EXPECT_EQ (a->notes[2].start, 55);
    EXPECT_EQ (a->notes[2].end, 70);
    EXPECT_TRUE (a->notes[2].flagA && a->notes[2].flagB);
    EXPECT_EQ (a->transitions, a->baseTransitions);
    EXPECT_EQ (a->fadeCurves.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (a->fadeCurves[i], makeFadeCurves (a->transitions[i]));

    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    const auto& step = arrangement.getUndoStep (0);
    EXPECT_EQ (step.clipId, 3);
    const auto& r = step.records[0];
    EXPECT_EQ (r.kind, editNoteSplit);
    EXPECT_EQ (r.index, 1);
    EXPECT_EQ (r.startFrame, 55);
    EXPECT_EQ (r.endFrame, 55);
    // A transition is six ints. Three are kept from before the split, for the note and its two
    // neighbours (3 x 6 = 18), and four from after it, for both halves and the neighbours (4 x 6 =
    // 24).
    EXPECT_EQ (r.extraBefore.size(), 18u);
    EXPECT_EQ (r.extraAfter.size(), 24u);
    EXPECT_TRUE (r.before.empty() && r.after.empty());
    // Splits mark no frames for resynthesis.
    EXPECT_EQ (a->editCounts, original.editCounts);

    const auto split = *a;
    arrangement.undo (true);
    expectSameRecord (*a, original, "after undo");
    arrangement.redo (true);
    expectSameRecord (*a, split, "after redo");
}

TEST_F (NoteSplit, FirstAndLastNotesKeepTheirOuterSides)
{
    ASSERT_TRUE (a->splitNote (0, 20, -1));
    const auto& first = arrangement.getUndoStep (0).records[0];
    // Note 0 has no left neighbour, so that slot is six times -1. It follows the split note's own
    // values in extraBefore (from 6) and both halves in extraAfter (from 12); the right
    // neighbour's slot comes last.
    EXPECT_EQ (std::vector<int32_t> (first.extraBefore.begin() + 6, first.extraBefore.begin() + 12), std::vector<int32_t> (6, -1));
    EXPECT_EQ (std::vector<int32_t> (first.extraAfter.begin() + 12, first.extraAfter.begin() + 18), std::vector<int32_t> (6, -1));
    EXPECT_EQ (a->transitions[0].fadeInStart, original.transitions[0].fadeInStart);
    EXPECT_EQ (a->transitions[0].fadeInEnd, original.transitions[0].fadeInEnd);

    ASSERT_TRUE (a->splitNote (4, 139, -1));  // one frame before the end: a half of length 1
    const auto& last = arrangement.getUndoStep (1).records[0];
    EXPECT_EQ (std::vector<int32_t> (last.extraBefore.begin() + 12, last.extraBefore.end()), std::vector<int32_t> (6, -1));
    EXPECT_EQ (std::vector<int32_t> (last.extraAfter.begin() + 18, last.extraAfter.end()), std::vector<int32_t> (6, -1));
    EXPECT_EQ (a->transitions[5].fadeOutEnd, original.transitions[3].fadeOutEnd);
    EXPECT_EQ (a->notes[5].start, 139);

    arrangement.undo (true);
    arrangement.undo (true);
    expectSameRecord (*a, original, "after both undos");
}

TEST_F (NoteSplit, InvalidSplitsChangeNothing)
{
    // Frames 40 and 70 are the edges of note 1 and would leave an empty half. Then come an index
    // below zero, one past the last note, and a frame outside note 2.
    for (const auto& [k, frame] : { std::pair { 1, 40 }, { 1, 70 }, { -1, 20 }, { 4, 120 }, { 2, 10 } })
        EXPECT_FALSE (a->splitNote (k, frame, -1)) << k << " " << frame;
    expectSameRecord (*a, original, "after refused splits");
    EXPECT_EQ (arrangement.getNumUndoSteps(), 0);
}

// Any sequence of edits, undos and redos, undone to the start, gives back the record bit for bit.
TEST_F (NoteSplit, RandomEditsUndoneGiveBackTheOriginal)
{
    // Each range crosses a note boundary, at 40 and at 100. The reference copy is taken again so
    // that it includes them.
    a->sibilantRanges = { { 30, 45 }, { 95, 110 } };
    original = *a;

    for (int run = 0; run < 25; ++run)
    {
        // A fixed seed for each run makes a failing run repeatable from the number in its message.
        std::mt19937 random (1000u + (unsigned) run);
        auto pick = [&] (int n) { return (int) (random() % (unsigned) n); };

        for (int step = 0; step < 30; ++step)
        {
            const int notes = (int) a->notes.size();
            const int k = pick (notes);
            NoteSelection selection { { id, { k } } };
            if (pick (2) == 0 && k + 1 < notes)
                selection[id].insert (k + 1);
            const float value = (float) (pick (41) - 20) * 0.1f;

            switch (pick (11))
            {
                case 0: arrangement.setSelectedNotesPitch (selection, false, -1, value * 0.5f);
                        arrangement.setSelectedNotesPitch (selection, true, -1, value); break;
                case 1: arrangement.setSelectedNotesSlopeIn (selection, true, -1, value); break;
                case 2: arrangement.setSelectedNotesSlopeOut (selection, true, -1, value); break;
                case 3: arrangement.setSelectedNotesVibrato (selection, true, -1, 1.0f + value * 0.4f); break;
                case 4: arrangement.setSelectedNotesFormants (selection, true, -1, value); break;
                case 5: arrangement.setSelectedNotesAmplitude (selection, true, -1, value * 10.0f); break;
                case 6: arrangement.setSelectedNotesSibilantAmplitude (selection, true, -1, value * 10.0f); break;
                case 7: arrangement.toggleSelectedNotesMute (selection, -1); break;
                case 8:
                {
                    const auto& note = a->notes[(size_t) k];
                    // The split frame lies from start + 1 to end - 1: for 10..40, pick (29) gives
                    // 11..39. A note of one frame has no such place, and pick (0) would divide by
                    // zero.
                    if (note.end - note.start >= 2)
                        a->splitNote (k, note.start + 1 + pick (note.end - note.start - 1), -1);
                    break;
                }
                case 9: arrangement.undo (pick (2) == 0); break;
                default: arrangement.redo (pick (2) == 0); break;
            }
        }

        while (arrangement.getUndoIndex() >= 0)
            arrangement.undo (true);
        expectSameRecord (*a, original, "run " + std::to_string (run));
        // The runs share one record, so after a failure the next run would start from a damaged
        // one.
        if (HasFailure())
            return;

        // The undone steps could still be redone; dropping them keeps them out of the next run.
        arrangement.clearUndoHistory();
    }
}

} // namespace
} // namespace harlune
