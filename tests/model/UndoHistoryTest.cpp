/*
 * Checks the undo history of an arrangement: steps made of edit records are pushed, then undone
 * and redone, and the tests compare the analysis record, the clips and what the fake editor was
 * told. The undo index names the last step in effect, with -1 for none; undo lowers it, redo
 * raises it, and a push discards the steps above it. Undo and redo also return the time range to
 * show and a followPitch flag. Their argument is true for the last step of a batch, which is when
 * the clip order is rebuilt.
 */
#include "FakeDocumentEditor.h"
#include "TestRecords.h"

#include "model/Arrangement.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

EditRecord pitchRecord (int32_t sourceId, int32_t start, std::vector<float> before, std::vector<float> after)
{
    EditRecord r;
    r.kind = editNotePitch;
    r.id = sourceId;
    r.startFrame = start;
    r.before = std::move (before);
    r.after = std::move (after);
    return r;
}

// Sets the kind alone, for steps where the other fields do not matter or are filled in by the
// test.
EditRecord kindRecord (int32_t kind)
{
    EditRecord r;
    r.kind = kind;
    return r;
}

class UndoHistory : public ::testing::Test
{
protected:
    // The arrangement keeps the added record and source merely points to it, so tests can set its
    // state directly and see what a step does to it.
    void SetUp() override
    {
        sourceId = arrangement.addSource (test::makeRecord (50, { { 5, 20 }, { 20, 40 } }));
        source = arrangement.getSource (sourceId);
    }

    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    int32_t sourceId = 0;
    TrackAnalysis* source = nullptr;
};

TEST (EditKinds, NamesAndCategories)
{
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    arrangement.initialise();
    // Kinds run from 0 to 27, so 28 is the first index without a name. Such an index gives an
    // empty string, without the Tmp prefix even when that is asked for.
    EXPECT_EQ (arrangement.editKindNames.size(), 28u);
    EXPECT_EQ (arrangement.getEditName (3, true), "Tmp Pitch Drawing");
    EXPECT_EQ (arrangement.getEditName (0, false), "Note Pitch");
    EXPECT_EQ (arrangement.getEditName (27, false), "Processing Region");
    EXPECT_EQ (arrangement.getEditName (28, false), "");
    EXPECT_EQ (arrangement.getEditName (-1, true), "");

    struct Case { int32_t kind, category; };
    // The cases sit at the edges of the blocks 0 to 13, 14 to 20 and 21 to 24. Kind 26 belongs to
    // category 5 and 27 to 4, so categories do not rise with the kind, and an unknown kind falls
    // into category 0.
    for (const auto c : { Case { 0, 0 }, Case { 13, 0 }, Case { 14, 1 }, Case { 20, 1 }, Case { 21, 2 }, Case { 24, 2 },
                          Case { 25, 3 }, Case { 26, 5 }, Case { 27, 4 }, Case { -1, 0 }, Case { 40, 0 } })
        EXPECT_EQ (getEditKindCategory (c.kind), c.category) << c.kind;
}

TEST_F (UndoHistory, NothingToUndoOrRedo)
{
    EXPECT_EQ (arrangement.undo (true), (UndoResult { -1.0f, -1.0f, true }));
    EXPECT_EQ (arrangement.redo (true), (UndoResult { -1.0f, -1.0f, true }));
    EXPECT_EQ (arrangement.getUndoIndex(), -1);
}

TEST_F (UndoHistory, PushDropsTheRedoBranch)
{
    for (int i = 0; i < 3; ++i)
        arrangement.pushUndoStep ({ kindRecord (editMainVolume) }, i);
    arrangement.undo (true);
    arrangement.undo (true);
    // Two undos have moved the index from 2 to 0, so this push replaces steps 1 and 2 and becomes
    // step 1 itself. The four menu refreshes match the four pushes; the undos add none.
    arrangement.pushUndoStep ({ kindRecord (editMainPan) }, 7);

    ASSERT_EQ (arrangement.getNumUndoSteps(), 2);
    EXPECT_EQ (arrangement.getUndoIndex(), 1);
    EXPECT_EQ (arrangement.getUndoStep (0).clipId, 0);
    EXPECT_EQ (arrangement.getUndoStep (1).clipId, 7);
    EXPECT_EQ (editor.menuRefreshes, 4);
}

TEST_F (UndoHistory, EmptyStepOnlyMovesThePosition)
{
    arrangement.pushUndoStep ({}, -1);
    EXPECT_TRUE (editor.changedSources.empty());
    arrangement.undo (true);
    EXPECT_EQ (arrangement.getUndoIndex(), -1);
    arrangement.redo (false);
    EXPECT_EQ (arrangement.getUndoIndex(), 0);
    EXPECT_TRUE (editor.changedSources.empty());
}

TEST_F (UndoHistory, EditCountsRiseAndFall)
{
    source->editCounts[12] = 0;
    source->activeFirst = 3;
    source->activeLast = 9;
    // Frames 10 to 13, the four values that the record replaces. Frame 14 is the first one whose
    // count must not rise.
    const std::vector<float> before (source->basePitch.begin() + 10, source->basePitch.begin() + 14);
    arrangement.pushUndoStep ({ pitchRecord (sourceId, 10, before, { 61, 61, 61, 61 }) }, -1);
    EXPECT_EQ (source->editCounts[10], 1);
    EXPECT_EQ (source->editCounts[13], 1);
    EXPECT_EQ (source->editCounts[14], 0);
    EXPECT_EQ (source->activeFirst, -1);

    // Undo lowers the counts by one, and this frame would end at -1 without a floor at 0.
    source->editCounts[11] = 0;  // a count already at 0 stays 0
    arrangement.undo (true);
    EXPECT_EQ (source->editCounts[10], 0);
    EXPECT_EQ (source->editCounts[11], 0);
    arrangement.redo (true);
    EXPECT_EQ (source->editCounts[10], 1);
    EXPECT_EQ (source->pitch[12], 61.0f);
    EXPECT_EQ (source->basePitch[12], 61.0f);
}

TEST_F (UndoHistory, ActiveRangeIsKeptForKindsThatNeedNoResynthesisMark)
{
    for (const int32_t kind : { 6, 7, 8, 13 })
    {
        // Set again for each kind, so that a range cleared by one kind cannot affect the check of
        // the next.
        source->activeFirst = 4;
        source->activeLast = 8;
        auto r = kindRecord (kind);
        r.id = sourceId;
        r.after = { 1.0f };
        arrangement.pushUndoStep ({ r }, -1);
        EXPECT_EQ (source->activeFirst, 4) << kind;
        EXPECT_EQ (source->editCounts[0], 0) << kind;
    }
}

TEST_F (UndoHistory, NotificationsPerSourceOrForTheWholeDocument)
{
    auto second = arrangement.addSource (test::makeRecord (30, {}));
    // Neither record holds values, yet both sources are reported once, in the order of the
    // records.
    arrangement.pushUndoStep ({ pitchRecord (sourceId, 0, {}, {}), pitchRecord (second, 0, {}, {}) }, -1);
    EXPECT_EQ (editor.changedSources, (std::vector<int32_t> { sourceId, second }));

    editor.changedSources.clear();
    // Gives the timeline record a list to write its ranges to. A timeline edit concerns the whole
    // document, which is reported as -1 instead of a source id.
    arrangement.harmonyRanges.resize (1);
    arrangement.pushUndoStep ({ kindRecord (editHarmonyTimeline) }, -1);
    EXPECT_EQ (editor.changedSources, (std::vector<int32_t> { -1 }));

    editor.changedSources.clear();
    arrangement.undo (true);
    EXPECT_EQ (editor.changedSources, (std::vector<int32_t> { -1 }));
}

TEST_F (UndoHistory, RangesShownAfterUndoAndRedo)
{
    arrangement.addClip (2, std::make_unique<Clip> (arrangement, sourceId, 1.0, 100.0, 0.0, 1.0, "Clip 3"));
    arrangement.harmonyRanges.resize (1);
    arrangement.workingHarmonyRanges.resize (1);

    auto timeline = kindRecord (editHarmonyTimeline);
    // These two values come back as the range to show after both undo and redo. The before and
    // after lists are the harmony ranges themselves, stored flat as start and end pairs, so { 0, 1
    // } becomes the single range from 0 to 1.
    timeline.valueBefore = 2.0f;
    timeline.valueAfter = 3.0f;
    timeline.before = { 0.0f, 1.0f };
    timeline.after = { 0.0f, 4.0f };
    arrangement.pushUndoStep ({ timeline }, 2);
    EXPECT_EQ (arrangement.undo (true), (UndoResult { 2.0f, 3.0f, true }));
    EXPECT_EQ (arrangement.harmonyRanges[0], (TimeRanges { { 0.0f, 1.0f } }));
    EXPECT_EQ (arrangement.workingHarmonyRanges[0], arrangement.harmonyRanges[0]);
    EXPECT_EQ (arrangement.redo (true), (UndoResult { 2.0f, 3.0f, false }));

    // A reset stores -1, -1: the range comes from the step's clip and the record of its source.
    timeline.valueBefore = timeline.valueAfter = -1.0f;
    timeline.id = sourceId;
    // The fallback range runs from the start frame over as many frames as the record has values:
    // 10 to 10 + 2 = 12, turned into times by the clip.
    timeline.startFrame = 10;
    arrangement.pushUndoStep ({ timeline }, 2);
    const auto* clip = arrangement.getClip (2);
    const auto result = arrangement.undo (true);
    EXPECT_EQ (result.rangeStart, clip->timeAtFrame (10));
    EXPECT_EQ (result.rangeEnd, clip->timeAtFrame (12));

    // Redo of a timing step returns followPitch false.
    EditRecord timing;
    timing.kind = editTimingChange;
    timing.id = sourceId;
    timing.startFrame = 3;
    timing.before = timing.after = { source->frameTimes[3] };
    timing.extraBefore = timing.extraAfter = { 256 };
    timing.valueBefore = timing.valueAfter = 0.0f;
    arrangement.pushUndoStep ({ timing }, 2);
    arrangement.undo (true);
    EXPECT_FALSE (arrangement.redo (true).followPitch);
    // The list gathers over the whole test, in which steps on clip 2 are undone three times and
    // redone twice, so not each of those may sync the clip.
    EXPECT_EQ (editor.syncedClips, (std::vector<int32_t> { 2, 2 }));
}

TEST_F (UndoHistory, OnlyTheLastOfABatchRebuildsTheClips)
{
    arrangement.addClip (0, std::make_unique<Clip> (arrangement, sourceId, 0.0, 10.0, 0.0, 1.0, "Clip 1"));
    arrangement.pushUndoStep ({ kindRecord (editMainVolume) }, 0);
    arrangement.pushUndoStep ({ kindRecord (editMainVolume) }, 0);

    // Undoing with false moves the index but leaves the clip order empty, as addClip left it. The
    // rebuild waits for the call with true.
    EXPECT_EQ (arrangement.undo (false), (UndoResult { -1.0f, -1.0f, true }));
    EXPECT_EQ (arrangement.getUndoIndex(), 0);
    EXPECT_TRUE (arrangement.clipOrder.empty());
    arrangement.undo (true);
    EXPECT_EQ (arrangement.clipOrder, (std::deque<int32_t> { 0 }));
}

TEST_F (UndoHistory, ClipDeletionMovesClipsAndRestoresRanges)
{
    arrangement.addClip (4, std::make_unique<Clip> (arrangement, sourceId, 0.0, 10.0, 0.0, 1.0, "Clip 5"));
    EditRecord r;
    r.kind = editDeleteNotes;
    // For this kind the id names a clip, not a source.
    r.id = 4;
    // The first four values are the same before and after. The pair { 1, 2 } exists only before
    // the deletion, and it is the range that undo has to bring back.
    r.before = { 0.0f, 0.0f, 10.0f, 10.0f, 1.0f, 2.0f };
    r.after = { 0.0f, 0.0f, 10.0f, 10.0f };
    r.extraBefore = { 0 };
    // The clip is taken out before the step is pushed, so that undo has a removed clip to bring
    // back.
    arrangement.removeClip (4);
    arrangement.pushUndoStep ({ r }, -1);

    arrangement.undo (true);
    EXPECT_NE (arrangement.getClip (4), nullptr);
    ASSERT_EQ (editor.rangeLists.size(), 1u);
    EXPECT_EQ (editor.rangeLists[0], (TimeRanges { { 1.0f, 2.0f } }));
    arrangement.redo (true);
    EXPECT_EQ (arrangement.getClip (4), nullptr);
    // Redo sets the clip aside instead of destroying it, which keeps a further undo possible.
    EXPECT_NE (arrangement.getRemovedClip (4), nullptr);
    EXPECT_EQ (editor.syncedClips, (std::vector<int32_t> { 4, 4 }));
}

TEST_F (UndoHistory, UnusableRecordsAreSkipped)
{
    const auto original = *source;
    auto wrongSource = pitchRecord (99, 0, { 1, 2 }, { 3, 4 });
    // Five values from frame 48 would reach frame 53 in a record of 50 frames.
    auto pastTheEnd = pitchRecord (sourceId, 48, { 1, 2, 3, 4, 5 }, { 1, 2, 3, 4, 5 });
    auto negative = pitchRecord (sourceId, -1000000, { 1 }, { 1 });
    EditRecord badSplit;
    badSplit.kind = editNoteSplit;
    badSplit.id = sourceId;
    // The record has two notes, so there is no note 7 to split.
    badSplit.index = 7;
    badSplit.endFrame = 3;
    badSplit.extraBefore = { 1, 2 };
    EditRecord badHarmonic;
    badHarmonic.kind = editOvertoneMagnitude;
    badHarmonic.id = sourceId;
    badHarmonic.extraBefore = { 12 };
    badHarmonic.before = badHarmonic.after = { 1.0f };

    // One step carries the five records and names a clip that was never added, so undo and redo
    // have to get past each of them to finish.
    arrangement.pushUndoStep ({ wrongSource, pastTheEnd, negative, badSplit, badHarmonic }, 55);
    arrangement.undo (true);
    arrangement.redo (true);
    EXPECT_EQ (source->notes, original.notes);
    EXPECT_EQ (source->pitch.size(), original.pitch.size());
    // Frame 47 is the last one before the record that runs past the end.
    EXPECT_EQ (source->pitch[47], original.pitch[47]);
}

TEST_F (UndoHistory, UndoAndRedoHoldTheDocumentLock)
{
    std::vector<bool> held;
    // Probes the lock from inside the notification, the moment at which listeners would look at
    // the changed document.
    editor.onNotify = [&] { held.push_back (editor.documentLockIsHeldElsewhere()); };
    arrangement.pushUndoStep ({ pitchRecord (sourceId, 0, {}, {}) }, -1);
    arrangement.undo (true);
    arrangement.redo (true);
    // One entry each for the push, the undo and the redo, so a push has to hold the lock while
    // notifying too.
    EXPECT_EQ (held, (std::vector<bool> { true, true, true }));
    EXPECT_FALSE (editor.documentLockIsHeldElsewhere());
}

} // namespace
} // namespace harlune
