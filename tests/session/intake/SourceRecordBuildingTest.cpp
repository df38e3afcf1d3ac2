/*
 * Tests how analyseTrackNotes turns a pitch tracking result into a source record and what it
 * changes on the way. A call builds the record, adds it to the arrangement under the next free id,
 * enters it in the editor's maps, refreshes the detected scales and informs the side bar and
 * panel. For a host-bound document it also queues the record with the analysis registry, which
 * must exist by then.
 */
#include "session/intake/SourceRecordBuilding.h"

#include "FakeIntakeViews.h"
#include "analysis/SteadyResult.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

using test::steadyResult;

// The context refers to the members above it, so they have to be declared first. All calls in a
// test share these maps, so source ids and key entries build up from call to call.
struct SourceRecordBuildingTest : ::testing::Test
{
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    EditorSourceMaps maps;
    DetectedScales scales;
    test::FakeSideBar sideBar;
    test::FakeTrackPanel panel;
    SourceBuildingContext context { arrangement, maps, scales, sideBar, panel, &editor };
};

TEST_F (SourceRecordBuildingTest, OneNoteGetsTheWholeTransitionAndItsMedianPitch)
{
    const auto result = steadyResult (60, 220.0, { { 10, 50, 0.0f, true, true } });
    const int32_t id = analyseTrackNotes (context, result, 0, {}, {});

    ASSERT_EQ (id, 0);
    const auto& record = *arrangement.getSource (0);
    ASSERT_EQ (record.transitions.size(), 1u);
    // With no neighbouring note there is nothing to fade into, so every start value is the note's
    // frame 10 and every end value its frame 50.
    EXPECT_EQ (record.transitions[0], (NoteTransition { 10, 10, 50, 50, 10, 50 }));
    EXPECT_EQ (record.baseTransitions, record.transitions);
    ASSERT_EQ (record.fadeCurves.size(), 1u);

    // 220 Hz against 440 Hz is an octave below note 69.
    ASSERT_EQ (record.pitch.size(), 60u);
    EXPECT_NEAR (record.pitch[20], 57.0f, 1e-4f);
    EXPECT_NEAR (record.pitchHz[20], 220.0f, 1e-3f);
    EXPECT_NEAR (record.notes[0].pitch, 57.0f, 1e-4f);
    EXPECT_EQ (record.baseNotes, record.notes);
    EXPECT_TRUE (record.notes[0].flagA && record.notes[0].flagB);

    // Frames are 256 samples apart, so frame 2 starts at sample 512.
    EXPECT_FLOAT_EQ (record.frameTimes[2], 512.0f / 44100.0f);
    EXPECT_EQ (record.frameLengths[2], 256);
    EXPECT_FALSE (record.highRate);
    EXPECT_EQ (record.muteGain.size(), record.amplitude.size());
    for (auto a : record.amplitude)
        EXPECT_GE (a, 0.0f);
    EXPECT_EQ (maps.hopPhase, 128);
}

TEST_F (SourceRecordBuildingTest, PitchIsMeasuredAgainstTheDocumentsReferenceFrequency)
{
    // A tone at the reference frequency is note 69 by definition. Measured against 440 Hz the same
    // 432 Hz would come out near 68.68, well outside the tolerance.
    arrangement.referenceFrequency = 432.0f;
    const int32_t id = analyseTrackNotes (context, steadyResult (20, 432.0, {}), 0, {}, {});
    const auto& record = *arrangement.getSource (id);
    for (auto p : record.pitch)
        EXPECT_NEAR (p, 69.0f, 1e-4f);
}

TEST_F (SourceRecordBuildingTest, TwoNotesShareTheBoundaryBetweenThem)
{
    // A step from 220 Hz to 247 Hz at frame 40.
    auto result = steadyResult (80, 220.0, { { 0, 40, 0.0f, true, true }, { 40, 80, 0.0f, true, true } });
    // The result holds pitch as fractional spectrum bins, not Hz, so 247 Hz becomes 247 * 4096 /
    // 44100, about 22.94, against about 20.43 for 220 Hz.
    std::fill (result.pitch.begin() + 40, result.pitch.end(), (float) (247.0 * 4096 / 44100.0));
    analyseTrackNotes (context, result, 0, {}, {});

    const auto& record = *arrangement.getSource (0);
    ASSERT_EQ (record.transitions.size(), 2u);
    const auto& first = record.transitions[0];
    const auto& second = record.transitions[1];
    EXPECT_EQ (first.fadeInStart, 0);
    EXPECT_EQ (first.coreStart, 0);
    EXPECT_EQ (second.fadeOutEnd, 80);
    EXPECT_EQ (second.coreEnd, 80);
    // Both notes use one crossfade around frame 40: the first starts to fade out exactly where the
    // second starts to fade in. The core of the first ends by frame 40 and that of the second
    // begins no earlier, so the cores never overlap.
    EXPECT_EQ (first.fadeOutStart, second.fadeInStart);
    EXPECT_LE (first.fadeOutStart, 40);
    EXPECT_LE (first.coreEnd, 40);
    EXPECT_GE (second.coreStart, 40);
    EXPECT_NEAR (record.notes[0].pitch, 57.0f, 0.01f);
    // The step is 12 * log2(247 / 220), about 2.00 semitones, which puts the second note near 59.
    EXPECT_NEAR (record.notes[1].pitch, 57.0f + 12.0f * std::log2 (247.0f / 220.0f), 0.01f);
}

TEST_F (SourceRecordBuildingTest, HighRateAnalysisAndEmptyResult)
{
    // Raw bin 12 at 96 kHz is above 25 once scaled to 44.1 kHz (11 is not); bin 11 at 44.1 kHz
    // is not either.
    auto high = steadyResult (10, 96000.0 * 12.0 / 8192.0, {}, 96000.0, 8192);
    analyseTrackNotes (context, high, 0, {}, {});
    EXPECT_TRUE (arrangement.getSource (0)->highRate);
    // Bin 12 scales to 12 * 96000 / 44100, about 26.1, and passes the limit of 25; bin 11 would
    // reach about 23.9.
    EXPECT_TRUE (arrangement.getSource (0)->highMeanPitch);
    EXPECT_FLOAT_EQ (arrangement.getSource (0)->frameDuration, 512.0f / 96000.0f);

    analyseTrackNotes (context, steadyResult (10, 44100.0 * 11.0 / 4096.0, {}), 0, {}, {});
    EXPECT_FALSE (arrangement.getSource (1)->highMeanPitch);

    // An empty result is not refused. It takes the next id and yields a record without notes or
    // transitions, and its high mean pitch flag is set although it has no frames.
    const int32_t empty = analyseTrackNotes (context, PitchTrackResult {}, 0, {}, {});
    EXPECT_EQ (empty, 2);
    EXPECT_TRUE (arrangement.getSource (2)->highMeanPitch);
    EXPECT_TRUE (arrangement.getSource (2)->notes.empty());
    EXPECT_TRUE (arrangement.getSource (2)->transitions.empty());
}

TEST_F (SourceRecordBuildingTest, RegistersTheFirstSourceOfAKeyAndTellsTheSideBarAndPanel)
{
    analyseTrackNotes (context, steadyResult (30, 261.63, { { 0, 30, 0.0f, true, true } }), 0, {}, {});
    analyseTrackNotes (context, steadyResult (30, 261.63, {}), 0, {}, {});

    // Both calls use host key 0 and an empty name. The key and name keep pointing to the first
    // source, while the map from ids to keys gains an entry for each.
    EXPECT_EQ (maps.sourceKeyMap.size(), 1u);
    EXPECT_EQ (maps.sourceKeyMap.at (0), 0);
    EXPECT_EQ (maps.sourceIdMap.size(), 2u);
    EXPECT_EQ (maps.sourceIdMap.at (1), 0u);
    EXPECT_EQ (maps.sourceNameMap.at (juce::String()), 0);

    EXPECT_EQ (scales.candidates.size(), 24u);
    EXPECT_EQ (scales.root, 9);        // every frame on C: A minor ranks first
    EXPECT_EQ (scales.scaleIndex, 1);
    EXPECT_EQ (sideBar.scaleRoot, 9);
    EXPECT_EQ (sideBar.scaleIndex, 1);
    ASSERT_EQ (sideBar.bpmTexts.size(), 2u);
    EXPECT_EQ (sideBar.bpmTexts.back(), "120.00");
    EXPECT_EQ (panel.sizeUpdates, 2);
    EXPECT_GT (arrangement.maxSourceAmplitude, 0.0f);
}

TEST_F (SourceRecordBuildingTest, HostBoundSourceIsQueuedWithTheRegistry)
{
    // The inner block destroys the arrangement and its editor before the registry they use is
    // deleted, so the order of these scopes must stay.
    AnalysisResultRegistry::createInstance();
    {
        test::FakeDocumentEditor hostEditor;
        hostEditor.hostBound = true;
        Arrangement hostArrangement { hostEditor };
        SourceBuildingContext hostContext { hostArrangement, maps, scales, sideBar, panel, &hostEditor };

        const int32_t id = analyseTrackNotes (hostContext, steadyResult (20, 300.0, {}), 77, "Lead", "persistent-id");
        const auto& pending = AnalysisResultRegistry::getInstance()->getPendingRecords();
        ASSERT_EQ (pending.size(), 1u);
        EXPECT_EQ (pending[0].hostKey, 77u);
        // The registry and the arrangement share one record, not two copies.
        EXPECT_EQ (pending[0].record.get(), hostArrangement.getSource (id));
        EXPECT_EQ (maps.keyTextMap.at (77), "Lead");
        EXPECT_EQ (maps.sourceNameMap.at ("persistent-id"), id);
    }
    AnalysisResultRegistry::deleteInstance();
}

} // namespace
} // namespace harlune
