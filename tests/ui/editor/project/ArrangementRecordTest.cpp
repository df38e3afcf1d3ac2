/*
 * Moves project records into an arrangement with applyToArrangement and back out with
 * gatherArrangement, and checks what each direction keeps, replaces or leaves out. Most tests
 * start from the one-track golden payload, read afresh each time because applying takes the
 * analyses out of the record. The third argument of applyToArrangement lists the tracks that are
 * missing; that of gatherArrangement decides whether an unconfirmed pitch drawing is left out.
 */
#include "GoldenPayloads.h"

#include "model/Clip.h"
#include "model/FakeDocumentEditor.h"
#include "ui/editor/project/ArrangementRecord.h"
#include "ui/editor/project/ProjectPayload.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

std::unique_ptr<ProjectRecord> readGolden()
{
    const auto golden = test::oneTrackPayload();
    // The stream is told not to copy the bytes, so golden has to stay alive until the payload has
    // been read.
    juce::MemoryInputStream in (golden.bytes().data(), golden.bytes().size(), false);
    return readProjectPayload (in, {}).record;
}

juce::MemoryBlock bytesOf (const ProjectRecord& record)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (writeProjectPayload (out, record));
    return out.getMemoryBlock();
}

class ArrangementRecord : public ::testing::Test
{
protected:
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
};

TEST_F (ArrangementRecord, AppliedThenGatheredTheGoldenSavesByteForByte)
{
    auto record = readGolden();
    ASSERT_NE (record, nullptr);
    applyToArrangement (*record, arrangement, {});

    ASSERT_EQ (arrangement.sources.size(), 1u);
    // The analysis now belongs to this arrangement and has to point back to it.
    EXPECT_EQ (arrangement.sources.at (0)->owner, &arrangement);
    ASSERT_NE (arrangement.getClip (1), nullptr);
    EXPECT_EQ (arrangement.getClip (1)->position, 0.25);
    EXPECT_EQ (arrangement.getClip (1)->name, "take");
    EXPECT_EQ (arrangement.tempo, 96.0);
    EXPECT_EQ (arrangement.referenceFrequency, 442.0f);
    EXPECT_EQ (arrangement.harmonyRanges.size(), 2u);
    EXPECT_EQ (arrangement.workingHarmonyRanges, arrangement.harmonyRanges);
    // The largest amplitude in the golden analysis, whose frames hold 0.5, 0.25 and 0.125.
    EXPECT_EQ (arrangement.maxSourceAmplitude, 0.5f);

    // The rest of the record (players, panels, bars) is the editor's; it stays in the record.
    gatherArrangement (arrangement, *record, false);
    EXPECT_EQ (bytesOf (*record), test::oneTrackPayload().block());
}

TEST_F (ArrangementRecord, OnlyUsedSourcesAreSaved)
{
    auto record = readGolden();
    applyToArrangement (*record, arrangement, {});
    // No clip refers to source 5, so it must not turn up among the gathered analyses.
    arrangement.insertSource (5, std::make_unique<TrackAnalysis> (*arrangement.sources.at (0)));

    ProjectRecord gathered;
    gatherArrangement (arrangement, gathered, false);
    EXPECT_EQ (gathered.analyses.size(), 1u);
    EXPECT_EQ (gathered.analyses.count (0), 1u);

    // A waiting clip keeps its source in the file.
    arrangement.removeClip (1);
    gatherArrangement (arrangement, gathered, false);
    EXPECT_EQ (gathered.analyses.count (0), 1u);
    // The same record is gathered into twice, so the clip from the first pass has to be gone.
    EXPECT_TRUE (gathered.clips.empty());
}

TEST_F (ArrangementRecord, AHostBoundArrangementKeepsItsAnalysesAndClips)
{
    // A host-bound document's records belong to the analysis registry: applying a record (which
    // holds none for such a document) neither frees nor replaces them.
    auto record = readGolden();
    applyToArrangement (*record, arrangement, {});
    auto* kept = arrangement.sources.at (0).get();
    editor.hostBound = true;

    auto second = readGolden();
    second->tempo = 80.0;
    applyToArrangement (*second, arrangement, {});
    ASSERT_EQ (arrangement.sources.size(), 1u);
    // The same pointer as before, so the analysis was neither replaced nor copied. The tempo below
    // does change, as it is taken from the record for a host-bound document too.
    EXPECT_EQ (arrangement.sources.at (0).get(), kept);
    EXPECT_NE (arrangement.getClip (1), nullptr);
    EXPECT_EQ (arrangement.tempo, 80.0);
    // The golden record does bring an analysis, so an empty map shows that applying removed it
    // from the record even though the arrangement did not take it.
    EXPECT_TRUE (second->analyses.empty());
    editor.hostBound = false;
}

TEST_F (ArrangementRecord, MissingTracksClipsWait)
{
    auto record = readGolden();
    applyToArrangement (*record, arrangement, { 1 });
    // Clip 1 goes to the removed clips and not to the active ones, with its name kept.
    EXPECT_EQ (arrangement.getClip (1), nullptr);
    ASSERT_NE (arrangement.getRemovedClip (1), nullptr);
    EXPECT_EQ (arrangement.getRemovedClip (1)->name, "take");
}

TEST_F (ArrangementRecord, APendingPitchDrawingIsNotSaved)
{
    auto record = readGolden();
    applyToArrangement (*record, arrangement, {});
    auto& source = *arrangement.sources.at (0);
    const auto stored = source.basePitch;
    source.pitch = { 70.0f, 71.0f, 72.0f };   // drawn, not confirmed

    ProjectRecord gathered;
    // With true, the stored curve is written in place of the drawn one; with false, as below, the
    // working curve is written as it stands.
    gatherArrangement (arrangement, gathered, true);
    EXPECT_EQ (gathered.analyses.at (0)->pitch, stored);
    EXPECT_EQ (source.pitch, (std::vector<float> { 70.0f, 71.0f, 72.0f }));   // the drawing stays on screen

    gatherArrangement (arrangement, gathered, false);
    EXPECT_EQ (gathered.analyses.at (0)->pitch, source.pitch);
}

TEST_F (ArrangementRecord, ApplyingReplacesWhatWasThere)
{
    auto first = readGolden();
    applyToArrangement (*first, arrangement, {});
    arrangement.insertSource (9, std::make_unique<TrackAnalysis> (*arrangement.sources.at (0)));

    ProjectRecord empty;
    empty.harmonyTimelines = { {} };
    applyToArrangement (empty, arrangement, {});
    EXPECT_TRUE (arrangement.sources.empty());
    EXPECT_TRUE (arrangement.clips.empty());
    EXPECT_TRUE (arrangement.removedClips.empty());
    // The tempo of an untouched record, in place of the golden's 96.
    EXPECT_EQ (arrangement.tempo, 120.0);
    EXPECT_EQ (arrangement.maxSourceAmplitude, 0.0f);
}

} // namespace
} // namespace harlune
