/*
 * Follows analysis records through the registry: queued as pending under a host key and an editor,
 * parked as kept records with a region sequence number, then copied, dropped or freed. Restored
 * data, stored by key and sequence, is looked up and removed alongside. Most tests use a registry
 * of their own on the stack; the one that calls the free function queueAnalysisResult creates the
 * shared instance first and deletes it at the end. Editors count only as addresses here, so
 * several tests pass the address of an unrelated object.
 */
#include "analysis/AnalysisResultRegistry.h"

#include "model/Arrangement.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// The frame count serves as a label: the tests tell records apart by pitch.size(). The result is a
// bare pointer, so the caller has to hand it to an owner.
TrackAnalysis* recordWithFrames (int frames)
{
    auto* record = new TrackAnalysis();
    record->pitch.assign ((size_t) frames, 60.0f);
    return record;
}

// Queuing treats the two lists differently: kept records of the same key are replaced, while
// pending ones stay beside the new one, even for the same key and editor.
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

    // The callback maps an editor to the region sequence number its records are kept under, and
    // the pending list is emptied into the kept one.
    registry.keepPendingRecords ([] (AnalysisResultRegistry::EditorHandle) { return 4; });
    EXPECT_TRUE (registry.getPendingRecords().empty());
    ASSERT_EQ (registry.getKeptRecords().size(), 3u);
    EXPECT_EQ (registry.getKeptRecords()[0].regionSequence, 4);

    registry.queueAnalysisResult (7, editor, recordWithFrames (4));
    // Both kept records of key 7 are gone, and the one of key 9 is untouched.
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
    // The free function takes no registry argument, so it needs this instance to exist.
    AnalysisResultRegistry::createInstance();
    auto& registry = *AnalysisResultRegistry::getInstance();

    test::FakeDocumentEditor editorA, editorB;
    editorA.hostBound = editorB.hostBound = true;
    auto arrangementA = std::make_unique<Arrangement> (editorA);
    auto arrangementB = std::make_unique<Arrangement> (editorB);

    auto* recordA = recordWithFrames (5);
    auto* recordB = recordWithFrames (6);
    // The arrangement and the registry get the same pointer, so the document refers to the very
    // record that the registry holds.
    arrangementA->insertSource (0, std::unique_ptr<TrackAnalysis> (recordA));
    arrangementB->insertSource (0, std::unique_ptr<TrackAnalysis> (recordB));
    ASSERT_TRUE (queueAnalysisResult (42, &editorA, recordA));
    ASSERT_TRUE (queueAnalysisResult (42, &editorB, recordB));
    registry.keepPendingRecords ([&] (AnalysisResultRegistry::EditorHandle e) { return e == &editorA ? 1 : 2; });

    ASSERT_TRUE (queueAnalysisResult (42, &editorA, recordWithFrames (7)));
    // The new record came from editor A, yet B's kept entry goes too, because the match is by key
    // 42 and not by editor. B's record itself has to survive that.
    EXPECT_TRUE (registry.getKeptRecords().empty());
    EXPECT_EQ (arrangementB->getSource (0)->pitch.size(), 6u); // still readable

    // Each arrangement is destroyed before its editor is released, so no document is left pointing
    // to a record that the release frees.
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
    // Taken while the pending entry exists, as the discard below empties that list. A weak pointer
    // watches the record without keeping it alive.
    watch = registry.getPendingRecords()[0].record;

    registry.discardPendingRecord (record);
    EXPECT_TRUE (registry.getPendingRecords().empty());
    EXPECT_FALSE (watch.expired()); // the editor's document still shows it

    // Leaving the pending list did not free the record; this release drops the last reference.
    registry.releaseRecord (&editor, record);
    EXPECT_TRUE (watch.expired());
}

// A lookup prefers the entry with both key and sequence. Failing that, it accepts a sole entry of
// the key whatever its sequence, and otherwise gives null.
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

    // Removal takes the pointer that a lookup returned; forTen is not used after this.
    registry.removeRestoredData (forTen);
    ASSERT_EQ (registry.getRestoredData().size(), 2u);
    // Sequence 12 gave null while key 3 had two entries. With 10 removed, the lookup falls back to
    // the entry for 11.
    EXPECT_EQ (registry.findRestoredData (3, 12)->data[0], 'b'); // now the only one for key 3
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

// Walks one registry through a series of host changes; each step builds on the lists left by the
// one before, so the expected sizes depend on the order.
TEST (AnalysisResultRegistryTest, HostDocumentChangesParkCloneAndRemoveRecords)
{
    AnalysisResultRegistry registry;
    const int editorA = 0, editorB = 0;   // two editors: only their addresses count
    registry.queueAnalysisResult (1, &editorA, recordWithFrames (1));
    registry.queueAnalysisResult (2, &editorB, recordWithFrames (2));
    registry.queueAnalysisResult (3, &editorA, recordWithFrames (3));

    // A's sequence goes: its records are parked, last first, with the sequence's number.
    registry.keepEditorRecords (&editorA, 5);
    ASSERT_EQ (registry.getKeptRecords().size(), 2u);
    EXPECT_EQ (registry.getKeptRecords()[0].hostKey, 3u);
    EXPECT_EQ (registry.getKeptRecords()[1].hostKey, 1u);
    EXPECT_EQ (registry.getKeptRecords()[0].regionSequence, 5);
    ASSERT_EQ (registry.getPendingRecords().size(), 1u);

    // A clone copies the origin's record, parked first, else pending (a host track's first).
    EXPECT_TRUE (registry.keepCopyForClone (1, 10, nullptr));
    // Key 2 has no parked record, so the copy comes from the pending list, where the predicate
    // marks editor B's record as the preferred one.
    EXPECT_TRUE (registry.keepCopyForClone (2, 20, [&] (AnalysisResultRegistry::EditorHandle e) { return e == &editorB; }));
    // An unknown origin gives false and adds nothing, hence 2 parked records plus 2 copies below.
    EXPECT_FALSE (registry.keepCopyForClone (99, 30, nullptr));
    ASSERT_EQ (registry.getKeptRecords().size(), 4u);
    // Refers into the kept list, so it is read before removeHostKey changes that list.
    const auto& clone = registry.getKeptRecords()[2];
    EXPECT_EQ (clone.hostKey, 10u);
    EXPECT_EQ (clone.editor, nullptr);
    EXPECT_EQ (clone.regionSequence, -1);
    EXPECT_EQ (clone.record->pitch.size(), 1u);
    EXPECT_NE (clone.record.get(), registry.getKeptRecords()[1].record.get());   // a copy
    EXPECT_EQ (registry.getKeptRecords()[3].record->pitch.size(), 2u);

    // Destroying a modification empties every list of it.
    registry.addRestoredData (2, 0, juce::MemoryBlock (4));
    registry.removeHostKey (2);
    EXPECT_TRUE (registry.getPendingRecords().empty());
    EXPECT_TRUE (registry.getRestoredData().empty());
    // The kept keys are 3, 1, 10 and 20. The copy made from key 2 is filed under 20, so removing 2
    // does not reach it.
    EXPECT_EQ (registry.getKeptRecords().size(), 4u);   // the clone's copy is its own
    registry.removeHostKey (10);
    EXPECT_EQ (registry.getKeptRecords().size(), 3u);
}

} // namespace
} // namespace harlune
