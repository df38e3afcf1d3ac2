#include "analysis/AnalysisResultRegistry.h"

#include "model/Arrangement.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TrackAnalysis* recordWithFrames (int frames)
{
    auto* record = new TrackAnalysis();
    record->pitch.assign ((size_t) frames, 60.0f);
    return record;
}

TEST (AnalysisResultRegistryTest, QueuingDropsKeptRecordsOfTheKeyAndKeepsPendingOnesInOrder)
{
    AnalysisResultRegistry registry;
    const auto* editor = &registry;

    registry.queueAnalysisResult (7, editor, recordWithFrames (1));
    registry.queueAnalysisResult (7, editor, recordWithFrames (2));
    registry.queueAnalysisResult (9, editor, recordWithFrames (3));
    ASSERT_EQ (registry.getPendingRecords().size(), 3u);
    EXPECT_EQ (registry.getPendingRecords()[0].record->pitch.size(), 1u);
    EXPECT_EQ (registry.getPendingRecords()[1].record->pitch.size(), 2u);
    EXPECT_EQ (registry.getPendingRecords()[1].unused, -1);

    registry.keepPendingRecords ([] (AnalysisResultRegistry::EditorHandle) { return 4; });
    EXPECT_TRUE (registry.getPendingRecords().empty());
    ASSERT_EQ (registry.getKeptRecords().size(), 3u);
    EXPECT_EQ (registry.getKeptRecords()[0].regionSequence, 4);

    registry.queueAnalysisResult (7, editor, recordWithFrames (4));
    ASSERT_EQ (registry.getKeptRecords().size(), 1u);
    EXPECT_EQ (registry.getKeptRecords()[0].hostKey, 9u);
    ASSERT_EQ (registry.getPendingRecords().size(), 1u);
    EXPECT_EQ (registry.getPendingRecords()[0].record->pitch.size(), 4u);
    EXPECT_EQ (registry.flag, 1);
    EXPECT_EQ (registry.selectedRegionSequence, -1);
}

// One modification's analysis shown on two tracks: a new record for it must not free the record
// that the other track's document still points to.
TEST (AnalysisResultRegistryTest, KeptRecordStaysAliveWhileAnotherDocumentRefersToIt)
{
    AnalysisResultRegistry::createInstance();
    auto& registry = *AnalysisResultRegistry::getInstance();

    test::FakeDocumentEditor editorA, editorB;
    editorA.hostBound = editorB.hostBound = true;
    auto arrangementA = std::make_unique<Arrangement> (editorA);
    auto arrangementB = std::make_unique<Arrangement> (editorB);

    auto* recordA = recordWithFrames (5);
    auto* recordB = recordWithFrames (6);
    arrangementA->insertSource (0, std::unique_ptr<TrackAnalysis> (recordA));
    arrangementB->insertSource (0, std::unique_ptr<TrackAnalysis> (recordB));
    ASSERT_TRUE (queueAnalysisResult (42, &editorA, recordA));
    ASSERT_TRUE (queueAnalysisResult (42, &editorB, recordB));
    registry.keepPendingRecords ([&] (AnalysisResultRegistry::EditorHandle e) { return e == &editorA ? 1 : 2; });

    ASSERT_TRUE (queueAnalysisResult (42, &editorA, recordWithFrames (7)));
    EXPECT_TRUE (registry.getKeptRecords().empty());
    EXPECT_EQ (arrangementB->getSource (0)->pitch.size(), 6u); // still readable

    arrangementB.reset();
    registry.releaseEditor (&editorB);
    arrangementA.reset();
    registry.releaseEditor (&editorA);

    AnalysisResultRegistry::deleteInstance();
    EXPECT_EQ (AnalysisResultRegistry::getInstance(), nullptr);

    // Without a registry the caller keeps its record.
    std::unique_ptr<TrackAnalysis> kept (recordWithFrames (1));
    EXPECT_FALSE (queueAnalysisResult (1, &editorA, kept.get()));
}

TEST (AnalysisResultRegistryTest, DiscardingAndReleasingARecordFreesItOnce)
{
    AnalysisResultRegistry registry;
    const int editor = 0;
    std::weak_ptr<TrackAnalysis> watch;

    auto* record = recordWithFrames (3);
    registry.queueAnalysisResult (5, &editor, record);
    watch = registry.getPendingRecords()[0].record;

    registry.discardPendingRecord (record);
    EXPECT_TRUE (registry.getPendingRecords().empty());
    EXPECT_FALSE (watch.expired()); // the editor's document still shows it

    registry.releaseRecord (&editor, record);
    EXPECT_TRUE (watch.expired());
}

TEST (AnalysisResultRegistryTest, RestoredDataIsFoundByRegionSequenceOrAsTheOnlyEntry)
{
    AnalysisResultRegistry registry;
    registry.addRestoredData (3, 10, juce::MemoryBlock ("a", 1));
    registry.addRestoredData (3, 11, juce::MemoryBlock ("b", 1));
    registry.addRestoredData (4, 99, juce::MemoryBlock ("c", 1));

    const auto* forTen = registry.findRestoredData (3, 10);
    ASSERT_NE (forTen, nullptr);
    EXPECT_EQ (forTen->data[0], 'a');
    ASSERT_NE (registry.findRestoredData (3, 11), nullptr);
    EXPECT_EQ (registry.findRestoredData (3, 11)->data[0], 'b');
    EXPECT_EQ (registry.findRestoredData (3, 12), nullptr);   // several entries, none of this track
    ASSERT_NE (registry.findRestoredData (4, -1), nullptr);   // the single entry is always used
    EXPECT_EQ (registry.findRestoredData (5, 10), nullptr);

    registry.removeRestoredData (forTen);
    ASSERT_EQ (registry.getRestoredData().size(), 2u);
    EXPECT_EQ (registry.findRestoredData (3, 12)->data[0], 'b'); // now the only one for key 3
}

} // namespace
} // namespace harlune
