#include "GestureTestSupport.h"
#include "TrackPanelTestSupport.h"

#include "model/Scales.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune
{
namespace
{

/** One note of a test source: its frames, its transition and the flat stored pitch it carries. */
struct TestNote
{
    int start, end;
    NoteTransition transition;
    float pitch;
};

/** A source whose stored curve is flat at each note's pitch (60 between notes), with real fade
    curves built from the transitions; frames 1/172 s apart. */
std::unique_ptr<TrackAnalysis> makeCorrectionSource (int frames, const std::vector<TestNote>& notes)
{
    std::vector<NoteRange> ranges;
    for (const auto& n : notes)
        ranges.push_back ({ n.start, n.end, n.pitch, true, true });

    auto a = test::makeSource (frames, ranges);
    a->transitions.clear();
    for (const auto& n : notes)
    {
        for (int f = n.start; f < n.end; ++f)
            a->basePitch[(size_t) f] = a->pitch[(size_t) f] = n.pitch;
        a->transitions.push_back (n.transition);
        a->fadeCurves.push_back (makeFadeCurves (n.transition));
    }
    a->baseTransitions = a->transitions;
    a->pitchColour.assign ((size_t) frames, 0.0f);
    return a;
}

/** A note [s, e) with entry a..b, body b..c and exit c..d; the pitch range is the body. */
TestNote note (int s, int e, int a, int b, int c, int d, float pitch)
{
    return { s, e, NoteTransition { a, b, c, d, b, c }, pitch };
}

struct AutoPitchCorrection : ::testing::Test
{
    TrackAnalysis& addSource (int id, int frames, const std::vector<TestNote>& notes, int clipId)
    {
        auto& source = f.addSource (id, makeCorrectionSource (frames, notes));
        f.addClip (clipId, id, 10.0 * clipId, 0.0, (double) frames * source.frameDuration);
        return source;
    }

    void rebuild() { f.panel->rebuildNoteCache(); }

    /** A preview of every note with every note qualifying and the full amount. */
    void preview (bool scale = false, bool midi = false, float amount = 1.0f)
    {
        f.panel->applyAutoPitchCorrection (true, scale, midi, -1, false, 0.0f, 0.0f, amount);
    }

    void setScale (int root, int scaleIndex, int low, int high)
    {
        f.editor.scale = packScale (root, scaleIndex);
        f.panel->lowestPitch = low;
        f.panel->highestPitch = high;
    }

    test::PanelFixture f;
};

TEST_F (AutoPitchCorrection, ScaleMidiAndSemitoneTargets)
{
    struct Case
    {
        const char* what;
        float pitch;
        int root, scaleIndex, low, high;     // the side bar's scale and the displayed range
        bool snapToScale, snapToMidi;
        std::vector<ReferenceNote> reference;
        float expected;
    };
    const std::vector<Case> cases {
        { "60.6 with 57 59 60 62 goes to the nearest", 60.6f, 0, 0, 57, 62, true, false, {}, 60.0f },
        { "60.5 between 60 and 61 goes to the higher", 60.5f, 0, 11, 60, 61, true, false, {}, 61.0f },
        { "above the highest entry goes to that entry", 63.4f, 0, 0, 57, 62, true, false, {}, 62.0f },
        { "below the lowest entry goes to that entry", 55.2f, 0, 0, 57, 62, true, false, {}, 57.0f },
        { "no scale chosen: the nearest semitone", 61.7f, -1, -1, 57, 62, true, false, {}, 62.0f },
        { "scale toggle off: the nearest semitone", 60.6f, 0, 0, 57, 62, false, false, {}, 61.0f },
        { "a reference note over the note", 60.3f, -1, -1, 30, 90, false, true, { { 0.0f, 5.0f, 64, 0 } }, 64.0f },
        { "no reference note over the note: nearest", 60.3f, -1, -1, 30, 90, false, true, { { 50.0f, 1.0f, 64, 0 } }, 60.0f },
        { "the reference wins over the scale", 60.3f, 0, 0, 57, 62, true, true, { { 0.0f, 5.0f, 67, 0 } }, 67.0f },
    };

    for (const auto& c : cases)
    {
        test::PanelFixture fixture;
        auto& source = fixture.addSource (0, makeCorrectionSource (300, { note (50, 250, 40, 60, 240, 260, c.pitch) }));
        fixture.addClip (1, 0, 0.0, 0.0, 300.0 * source.frameDuration);
        auto& p = *fixture.panel;
        p.rebuildNoteCache();
        fixture.editor.scale = packScale (c.root, c.scaleIndex);
        p.lowestPitch = c.low;
        p.highestPitch = c.high;
        fixture.arrangement.referenceNotes.defaultNotes = c.reference;

        p.applyAutoPitchCorrection (true, c.snapToScale, c.snapToMidi, -1, false, 0.0f, 0.0f, 1.0f);
        EXPECT_NEAR (source.pitch[150], c.expected, 1e-4) << c.what;
        EXPECT_NEAR (source.notes[0].pitch, c.expected, 1e-4) << c.what;
        EXPECT_EQ (source.basePitch[150], c.pitch) << c.what << ": a preview leaves the stored curve";

        // Half the amount goes half the way.
        p.applyAutoPitchCorrection (true, c.snapToScale, c.snapToMidi, -1, false, 0.0f, 0.0f, 0.5f);
        EXPECT_NEAR (source.pitch[150], (c.pitch + c.expected) / 2.0f, 1e-4) << c.what;
    }
}

TEST_F (AutoPitchCorrection, WhichNotesQualify)
{
    // Notes 0.1, 0.3 and 0.5 semitone off; the middle one is short.
    auto& source = addSource (0, 600, { note (10, 150, 10, 10, 140, 160, 60.1f), note (150, 180, 140, 160, 170, 190, 62.3f),
                                        note (190, 590, 180, 200, 580, 590, 64.5f) }, 1);
    rebuild();
    auto& p = *f.panel;
    const float shortLength = 30.0f * source.frameDuration;

    struct Case { float minDeviation, minLength; bool first, second, third; };
    const std::vector<Case> cases {
        { 0.0f, 0.0f, true, true, true },
        { 0.2f, 0.0f, false, true, true },
        { 0.5f, 0.0f, false, false, true },    // the Notes slider at 0 %: exactly half a semitone off
        { 1.0f, 0.0f, false, false, false },   // the discarding form
        { 0.0f, shortLength + 0.01f, true, false, true },
        { 0.0f, shortLength - 0.01f, true, true, true },
    };
    for (const auto& c : cases)
    {
        p.applyAutoPitchCorrection (true, false, false, -1, false, c.minDeviation, c.minLength, 1.0f);
        EXPECT_EQ (source.pitch[100] == 60.0f, c.first) << c.minDeviation << " " << c.minLength;
        EXPECT_EQ (source.pitch[165] == 62.0f, c.second) << c.minDeviation << " " << c.minLength;
        EXPECT_EQ (source.pitch[400] == 65.0f, c.third) << c.minDeviation << " " << c.minLength;
    }

    // The selection limits the notes; without one and without "all" nothing happens at all.
    p.selection.selectOnly (1);
    preview();
    EXPECT_EQ (source.pitch[100], 60.1f);
    EXPECT_EQ (source.pitch[165], 62.0f);

    p.applyAutoPitchCorrection (true, false, false, -1, false, 1.0f, 0.0f, 0.0f);
    p.selection.deselectAll();
    const int told = f.editor.otherEditorsTold;
    source.activeFirst = source.activeLast = -7;
    p.applyAutoPitchCorrection (false, false, false, -1, true, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (f.editor.otherEditorsTold, told);
    EXPECT_EQ (source.activeFirst, -7);
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
}

TEST_F (AutoPitchCorrection, AdjacentNotesShareOneCrossFadeAndSeparateOnesFadeOnTheirOwn)
{
    // Four notes with entry and exit fades of 20 frames; note 2's entry starts after note 1's
    // body ends (c1 = 185 < a2 = 190), so the cross-fade reads past the end of note 2's 20-frame
    // entry shape unless its index is bounded.
    auto& source = addSource (0, 500, { note (0, 100, 0, 0, 90, 110, 60.3f), note (100, 200, 90, 110, 185, 210, 62.2f),
                                        note (200, 300, 190, 210, 290, 310, 64.4f), note (300, 400, 290, 310, 400, 400, 65.1f) }, 1);
    rebuild();
    auto& p = *f.panel;
    const auto B = source.basePitch;
    const float v1 = 62.0f - 62.2f, v2 = 64.0f - 64.4f;

    p.selection.selectOnly (1);
    p.selection.addToSelection (2);
    preview();

    const auto& E2 = source.fadeCurves[2].fadeIn;
    ASSERT_EQ (E2.size(), 20u);
    for (int i = 185; i < 210; ++i)
    {
        const float e = i - 185 < 20 ? E2[(size_t) (i - 185)] : 1.0f;
        EXPECT_FLOAT_EQ (source.pitch[(size_t) i], B[(size_t) i] + v1 + e * (v2 - v1)) << i;
    }
    // Note 1 fades in on its own, note 2 fades out on its own; notes 0 and 3 stay.
    const auto& E1 = source.fadeCurves[1].fadeIn;
    const auto& X2 = source.fadeCurves[2].fadeOut;
    for (int i = 90; i < 110; ++i)
        EXPECT_FLOAT_EQ (source.pitch[(size_t) i], B[(size_t) i] + E1[(size_t) (i - 90)] * v1) << i;
    for (int i = 290; i < 310; ++i)
        EXPECT_FLOAT_EQ (source.pitch[(size_t) i], B[(size_t) i] + X2[(size_t) (i - 290)] * v2) << i;
    for (int i : { 50, 89, 310, 350 })
        EXPECT_EQ (source.pitch[(size_t) i], B[(size_t) i]) << i;

    // Notes 1 and 3 with note 2 between them unselected: each fades on its own.
    p.selection.selectOnly (1);
    p.selection.addToSelection (3);
    preview();
    const auto& X1 = source.fadeCurves[1].fadeOut;
    for (int i = 185; i < 210; ++i)
        EXPECT_FLOAT_EQ (source.pitch[(size_t) i], B[(size_t) i] + X1[(size_t) (i - 185)] * v1) << i;
    EXPECT_EQ (source.pitch[250], B[250]);
}

TEST_F (AutoPitchCorrection, TheFirstNoteIsShiftedFromItsStartAndTheLastToItsEnd)
{
    // The first note's entry fade starts after its start frame and the last note's exit ends
    // before its end frame: the run writes [s, b) of the first and [d, t) of the last.
    auto& source = addSource (0, 400, { note (20, 150, 30, 40, 140, 160, 60.3f), note (150, 380, 140, 160, 360, 370, 62.4f) }, 1);
    source.editCounts.assign (400, 0);
    rebuild();
    auto& p = *f.panel;
    const auto stored = source.basePitch;

    preview();
    for (int i = 20; i < 40; ++i)
        EXPECT_FLOAT_EQ (source.pitch[(size_t) i], stored[(size_t) i] - 0.3f) << i;
    for (int i = 370; i < 380; ++i)
        EXPECT_FLOAT_EQ (source.pitch[(size_t) i], stored[(size_t) i] - 0.4f) << i;
    EXPECT_EQ (source.pitch[19], stored[19]);
    EXPECT_EQ (source.activeFirst, 20);      // the preview range holds every written frame
    EXPECT_EQ (source.activeLast, 380);

    // The record covers every frame the run wrote, so undo gives back the stored curve exactly.
    p.applyAutoPitchCorrection (true, false, false, -1, true, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    const auto& record = f.arrangement.getUndoStep (0).records.at (0);
    EXPECT_EQ (record.kind, (int) editAutoPitchCorrect);
    EXPECT_EQ (record.startFrame, 20);
    EXPECT_EQ (record.before.size(), 360u);
    EXPECT_EQ (f.arrangement.getEditName (record.kind, record.temporary), "Auto Pitch Correct");
    EXPECT_EQ (record.extraBefore, (std::vector<int32_t> { 20, 140, 140, 380 }));
    const auto corrected = source.basePitch;
    EXPECT_EQ (source.editCounts[19], 0);      // the corrected notes' frames need rendering
    EXPECT_EQ (source.editCounts[25], 1);
    EXPECT_EQ (source.editCounts[375], 1);

    f.arrangement.undo (true);
    EXPECT_EQ (source.basePitch, stored);
    EXPECT_EQ (source.pitch, stored);
    EXPECT_EQ (source.editCounts[25], 0);
    f.arrangement.redo (true);
    EXPECT_EQ (source.basePitch, corrected);
}

TEST_F (AutoPitchCorrection, CommitMakesOneStepWithARecordPerSource)
{
    auto& first = addSource (0, 300, { note (50, 250, 40, 60, 240, 260, 60.3f) }, 1);
    auto& second = addSource (1, 300, { note (50, 250, 40, 60, 240, 260, 57.6f) }, 2);
    rebuild();
    auto& p = *f.panel;
    const auto firstStored = first.basePitch, secondStored = second.basePitch;
    const int told = f.editor.otherEditorsTold;

    p.applyAutoPitchCorrection (true, false, false, 2, true, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    const auto& step = f.arrangement.getUndoStep (0);
    EXPECT_EQ (step.clipId, 2);
    ASSERT_EQ (step.records.size(), 2u);
    EXPECT_EQ (step.records[0].id, 0);
    EXPECT_EQ (step.records[1].id, 1);
    EXPECT_EQ (first.basePitch[150], 60.0f);
    EXPECT_EQ (second.basePitch[150], 58.0f);
    EXPECT_EQ (first.activeFirst, -1);        // the pushed step ends the live range
    EXPECT_GT (f.editor.otherEditorsTold, told);

    f.arrangement.undo (true);
    EXPECT_EQ (first.basePitch, firstStored);
    EXPECT_EQ (second.basePitch, secondStored);

    // A committing run in which no note qualifies still records every touched source.
    p.applyAutoPitchCorrection (true, false, false, -1, true, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    const auto& unchanged = f.arrangement.getUndoStep (0);
    ASSERT_EQ (unchanged.records.size(), 2u);
    EXPECT_EQ (unchanged.records[0].before, unchanged.records[0].after);
    EXPECT_TRUE (unchanged.records[0].extraBefore.empty());
}

TEST_F (AutoPitchCorrection, PreviewsDoNotAccumulate)
{
    auto& source = addSource (0, 400, { note (20, 150, 20, 20, 140, 160, 60.3f), note (150, 380, 140, 160, 380, 380, 62.4f) }, 1);
    rebuild();
    auto& p = *f.panel;

    setScale (0, 0, 57, 70);
    p.applyAutoPitchCorrection (true, true, false, -1, false, 0.0f, 0.0f, 0.3f);
    p.applyAutoPitchCorrection (true, false, false, -1, false, 0.2f, 0.0f, 0.8f);
    const auto afterTwo = source.pitch;
    const auto notesAfterTwo = source.notes;
    const auto coloursAfterTwo = source.pitchColour;

    test::PanelFixture once;
    auto& other = once.addSource (0, makeCorrectionSource (400, { note (20, 150, 20, 20, 140, 160, 60.3f),
                                                                  note (150, 380, 140, 160, 380, 380, 62.4f) }));
    once.addClip (1, 0, 10.0, 0.0, 400.0 * other.frameDuration);
    once.panel->rebuildNoteCache();
    once.panel->applyAutoPitchCorrection (true, false, false, -1, false, 0.2f, 0.0f, 0.8f);
    EXPECT_EQ (afterTwo, other.pitch);
    EXPECT_EQ (notesAfterTwo, other.notes);
    EXPECT_EQ (coloursAfterTwo, other.pitchColour);

    // The discarding form puts the working curve back to the stored one.
    p.applyAutoPitchCorrection (true, false, false, -1, false, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (source.pitch, source.basePitch);
}

TEST_F (AutoPitchCorrection, TheCurvesAreWrittenUnderTheDocumentLock)
{
    auto& source = addSource (0, 300, { note (50, 250, 40, 60, 240, 260, 60.3f) }, 1);
    rebuild();

    // A render step holds the lock until the correction waits for it.
    std::atomic<bool> holding { false };
    float seenWhileHeld = 0.0f;
    const int correcting = test::kernelThreadId();
    std::thread renderer ([&] {
        const juce::ScopedLock lock (f.editor.getDocumentLock());
        holding = true;
        test::waitUntilBlocked (correcting);
        seenWhileHeld = source.pitch[150];
    });
    while (! holding)
        std::this_thread::yield();

    preview();
    renderer.join();
    EXPECT_EQ (seenWhileHeld, 60.3f);
    EXPECT_FLOAT_EQ (source.pitch[150], 60.0f);
}

// A double click on a note snaps it at full amount toward the side bar's "Double Click Snap"
// choice, committed as one undo step grouped by the note's clip.
TEST_F (AutoPitchCorrection, ADoubleClickOnANoteSnapsItTowardTheChosenTarget)
{
    struct Case { int snap; float expected; };
    for (const auto& c : { Case { 1, 61.0f }, Case { 2, 60.0f } })
    {
        SCOPED_TRACE (c.snap);
        test::PanelFixture fixture;
        auto& source = fixture.addSource (0, makeCorrectionSource (300, { note (50, 250, 40, 60, 240, 260, 60.6f) }));
        fixture.addClip (3, 0, 0.0, 0.0, 300.0 * source.frameDuration);
        auto& p = *fixture.panel;
        p.rebuildNoteCache();
        fixture.editor.scale = packScale (0, 0);     // C major: 60.6 lies nearest to 60 in it
        fixture.editor.doubleClickSnap = c.snap;
        p.lowestPitch = 57;
        p.highestPitch = 62;

        test::Mouse mouse { p };
        const auto centre = p.noteBounds[0].getCentre().toFloat();
        mouse.move (centre.x, centre.y);
        mouse.press (centre.x, centre.y, juce::ModifierKeys::leftButtonModifier, 100, 2);
        mouse.release (centre.x, centre.y, {}, 2);

        EXPECT_NEAR (source.pitch[150], c.expected, 1e-4);
        EXPECT_NEAR (source.basePitch[150], c.expected, 1e-4);
        ASSERT_EQ (fixture.arrangement.getNumUndoSteps(), 1);
        EXPECT_EQ (fixture.arrangement.getUndoStep (0).clipId, 3);
    }
}

} // namespace
} // namespace harlune
