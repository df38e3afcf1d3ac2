/*
 * Checks the data kept beside a record's frame curves: transitions with their fade curves, pitch
 * colours, sibilant ranges and edit marks. A transition is written as fade-in start and end,
 * fade-out start and end, then core start and end, and its fade curves take their lengths from the
 * two fade regions. Transitions, base transitions and fade curves are matched by index, so
 * inserting and erasing have to act on the lists together. Records come from makeRecord with a
 * frame count and note spans, whose ends are exclusive.
 */
#include "FakeDocumentEditor.h"
#include "TestRecords.h"

#include "model/TrackAnalysis.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (FadeCurves, LengthsFollowTheRegions)
{
    // A region whose start equals its end gives an empty curve, not a curve of one value.
    const auto none = makeFadeCurves ({ 5, 5, 9, 9, 5, 9 });
    EXPECT_TRUE (none.fadeIn.empty());
    EXPECT_TRUE (none.fadeOut.empty());

    const auto one = makeFadeCurves ({ 5, 6, 9, 10, 5, 9 });
    EXPECT_EQ (one.fadeIn, (std::vector<float> { 0.0f }));
    EXPECT_EQ (one.fadeOut, (std::vector<float> { 0.0f }));

    const auto four = makeFadeCurves ({ 0, 4, 10, 14, 0, 14 });
    ASSERT_EQ (four.fadeIn.size(), 4u);
    ASSERT_EQ (four.fadeOut.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_GT (four.fadeIn[i], four.fadeIn[i - 1]);
        EXPECT_LT (four.fadeOut[i], four.fadeOut[i - 1]);
    }
    EXPECT_EQ (four.fadeIn[0], 0.0f);
    EXPECT_EQ (four.fadeOut[0], four.fadeIn[3]);  // the symmetric window's halves mirror each other
}

TEST (TransitionFixUp, OverlappingFadesAndInvertedCoresArePulledIn)
{
    // The fade-in ends at 20, after the fade-out starts at 10, and the core is inverted. Both
    // fades become 10 frames long, shorter than 0.4 of the span of 30, and the core moves to their
    // inner edges.
    NoteTransition wide { 0, 20, 10, 30, 18, 12 };
    fixUpTransition (wide);
    EXPECT_EQ (wide, (NoteTransition { 0, 10, 20, 30, 10, 20 }));

    // The fades end up at 0 + 4 = 4 and 10 - 4 = 6. The core at 5 already lies between them and
    // stays.
    NoteTransition narrow { 0, 8, 2, 10, 5, 5 };  // span 10: P = 4
    fixUpTransition (narrow);
    EXPECT_EQ (narrow, (NoteTransition { 0, 4, 6, 10, 5, 5 }));

    NoteTransition oneFrame { 3, 4, 3, 4, 4, 3 };  // span 1: P = 0.4 rounded = 0
    fixUpTransition (oneFrame);
    EXPECT_EQ (oneFrame, (NoteTransition { 3, 3, 4, 4, 3, 4 }));
}

class TrackAnalysisNotes : public ::testing::Test
{
protected:
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
};

TEST_F (TrackAnalysisNotes, PitchColoursInBothModes)
{
    auto a = test::makeRecord (20, { { 2, 10 } });
    a.owner = &arrangement;
    a.notes[0].pitch = 60.0f;
    a.pitch[3] = 60.5f;   // halfway between semitones
    a.pitch[4] = 61.25f;  // 1.25 from the note
    // Prefilled with 1, the value that frame 12 must still have after the update.
    a.pitchColour.assign (20, 1.0f);

    arrangement.colourRelativeToNote = true;
    a.updatePitchColours();
    // Relative to the note the colour is 0.8 per semitone of distance: 0.5 gives 0.4 and 1.25
    // gives 1.
    EXPECT_FLOAT_EQ (a.pitchColour[3], 0.4f);
    EXPECT_FLOAT_EQ (a.pitchColour[4], 1.0f);
    EXPECT_EQ (a.pitchColour[12], 1.0f);  // outside the note

    arrangement.colourRelativeToNote = false;
    a.updatePitchColours();
    // Relative to the nearest semitone it is 1.5 per semitone: 60.5 is 0.5 away and gives 0.75,
    // 61.25 is 0.25 away and gives 0.375.
    EXPECT_FLOAT_EQ (a.pitchColour[3], 0.75f);
    EXPECT_FLOAT_EQ (a.pitchColour[4], 0.375f);
}

TEST_F (TrackAnalysisNotes, RelativePositionsFollowRunsOfSelectedNotes)
{
    auto a = test::makeRecord (100, { { 0, 10 }, { 10, 20 }, { 20, 30 }, { 30, 40 }, { 40, 50 }, { 50, 60 },
                                      { 60, 70 }, { 70, 80 } });
    // Notes 3 and 4 adjoin and share the span from 0 to 1, half each as they are equally long.
    // Note 7 is a run of its own and gets the whole span.
    const auto rel = a.relativeNotePositions ({ 3, 4, 7 });
    ASSERT_EQ (rel.size(), 3u);
    EXPECT_FLOAT_EQ (rel.at (3).first, 0.0f);
    EXPECT_FLOAT_EQ (rel.at (3).second, 0.5f);
    EXPECT_FLOAT_EQ (rel.at (4).first, 0.5f);
    EXPECT_FLOAT_EQ (rel.at (4).second, 1.0f);
    EXPECT_EQ (rel.at (7), std::make_pair (0.0f, 1.0f));

    // Index -1 stands for the temporary note, and its presence keeps the other selected note out
    // of the result.
    const auto temporary = a.relativeNotePositions ({ -1, 2 });
    ASSERT_EQ (temporary.size(), 1u);
    EXPECT_EQ (temporary.at (-1), std::make_pair (0.0f, 1.0f));

    EXPECT_EQ (a.relativeNotePositions ({ 2, 99 }).count (99), 0u);  // outside the notes: ignored
}

TEST_F (TrackAnalysisNotes, SibilantRangesPerRunOfNotes)
{
    auto a = test::makeRecord (100, { { 0, 10 }, { 10, 20 }, { 20, 30 }, { 30, 40 }, { 40, 50 }, { 50, 60 } });
    // Passing true returns ranges as stored, false widens them: { 3, 6 } would become { -1, 10 }
    // and is cut to { 0, 10 }.
    a.sibilantRanges = { { 3, 6 }, { 25, 28 }, { 52, 58 } };

    // {1, 5}: one span per note, never one across notes 2 to 4.
    EXPECT_EQ (a.sibilantRangesOfNotes ({ 1, 5 }, true), (std::vector<FrameRange> { { 52, 58 } }));
    EXPECT_EQ (a.sibilantRangesOfNotes ({ 0, 1, 2 }, true), (std::vector<FrameRange> { { 3, 6 }, { 25, 28 } }));
    // Widened by 4 frames, not below frame 0.
    EXPECT_EQ (a.sibilantRangesOfNotes ({ 0 }, false), (std::vector<FrameRange> { { 0, 10 } }));
    EXPECT_TRUE (a.sibilantRangesOfNotes ({}, false).empty());
    // A range is emitted once even when two spans meet it.
    a.sibilantRanges = { { 8, 12 } };
    EXPECT_EQ (a.sibilantRangesOfNotes ({ 0, 2 }, true).size(), 1u);
}

TEST_F (TrackAnalysisNotes, SplitSelectionRun)
{
    std::set<int> left, right;
    // Splits just the run around note 3, which itself goes to the right. Notes 5 and 6 lie beyond
    // the gap and go to neither side.
    TrackAnalysis::splitSelectionRun ({ 1, 2, 3, 5, 6 }, 3, left, right);
    EXPECT_EQ (left, (std::set<int> { 1, 2 }));
    EXPECT_EQ (right, (std::set<int> { 3 }));

    left.clear();
    right.clear();
    TrackAnalysis::splitSelectionRun ({ 1, 2 }, 4, left, right);
    EXPECT_TRUE (left.empty() && right.empty());
}

TEST_F (TrackAnalysisNotes, FrameActivity)
{
    auto a = test::makeRecord (10, {});
    // An edit count above 0 or a place in the active range makes a frame active, and the quiet
    // mask overrides both: frame 2 is edited, 3 is edited but quiet, 5 lies in the range, and 6
    // does too but is quiet.
    a.editCounts[2] = 1;
    a.quietMask[3] = true;
    a.editCounts[3] = 4;
    a.activeFirst = 5;
    a.activeLast = 6;
    a.quietMask[6] = true;

    const bool expected[] = { false, false, true, false, false, true, false, false, false, false };
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ (a.isFrameActive (f), expected[f]) << f;
    EXPECT_FALSE (a.isFrameActive (-1));
    EXPECT_FALSE (a.isFrameActive (10));
}

TEST_F (TrackAnalysisNotes, TransitionListsStayInStep)
{
    auto a = test::makeRecord (60, { { 5, 20 }, { 20, 40 } });
    const NoteTransition t { 40, 42, 50, 55, 42, 50 };
    a.insertTransition (2, t);
    ASSERT_EQ (a.transitions.size(), 3u);
    EXPECT_EQ (a.baseTransitions[2], t);
    EXPECT_EQ (a.fadeCurves[2], makeFadeCurves (t));

    // Two groups of four numbers, each led by a transition index: 1 gets fadeOutStart 30, while 2
    // gets fadeInStart 41 and coreStart 44.
    a.restoreTransitions ({ 1, 30, 41, 35, 2, 41, 43, 44 });
    EXPECT_EQ (a.transitions[1].fadeOutStart, 30);
    EXPECT_EQ (a.transitions[2].fadeInStart, 41);
    EXPECT_EQ (a.transitions[2].coreStart, 44);
    EXPECT_EQ (a.baseTransitions[2], a.transitions[2]);

    a.restoreTransitions ({ 7, 1, 1, 1, 8, 1, 1, 1 });  // indices outside the notes are ignored
    a.eraseTransition (0);
    a.eraseTransition (9);
    EXPECT_EQ (a.transitions.size(), 2u);
    EXPECT_EQ (a.fadeCurves.size(), 2u);
}

TEST_F (TrackAnalysisNotes, RefitWithOneNoteChangesNothing)
{
    auto a = test::makeRecord (30, { { 5, 20 } });
    // Copied first, because refitting works on the record itself.
    const auto before = a.transitions;
    const auto lists = a.refitTransitions (0, 29, true);
    EXPECT_TRUE (lists.first.empty() && lists.second.empty());
    EXPECT_EQ (a.transitions, before);
}

TEST_F (TrackAnalysisNotes, RevertToBaseAndTemporaryNote)
{
    auto a = test::makeRecord (40, { { 5, 20 }, { 20, 35 } });
    a.owner = &arrangement;
    const auto original = a;
    a.pitch[10] += 3.0f;
    a.transitions[1].coreStart = 30;
    a.activeFirst = 3;
    a.pendingLast = 9;
    a.revertToBase();
    EXPECT_EQ (a.pitch, original.pitch);
    EXPECT_EQ (a.transitions, original.transitions);
    EXPECT_EQ (a.notes, original.notes);
    EXPECT_EQ (a.activeFirst, -1);
    EXPECT_EQ (a.pendingLast, -1);

    a.temporaryNote = { 3, 38, 0.0f, true, true };
    a.setUpTemporaryNote();
    // The fade-in fills the frames before the note, 0 to 3, and the fade-out those after it, 38 to
    // 40, hence curves of 3 and 2 values.
    EXPECT_EQ (a.temporaryTransition, (NoteTransition { 0, 3, 38, 40, 3, 38 }));
    EXPECT_EQ (a.temporaryFadeCurves.fadeIn.size(), 3u);
    EXPECT_EQ (a.temporaryFadeCurves.fadeOut.size(), 2u);
}

} // namespace
} // namespace harlune
