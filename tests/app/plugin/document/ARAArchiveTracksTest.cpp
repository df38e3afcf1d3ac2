// The host's archive of a document with tracks: each track's analyses and state, in the data
// block's order, restored into the tracks of the same order index or kept until they appear.

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/document/DocumentArchive.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/SteadyResult.h"
#include "app/plugin/PluginTestSupport.h"
#include "support/SimulatedHostDocument.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Round-trips a document's archive through a controller on a simulated host: edits mark the
// tracks, a store writes the archive, and a restore must bring the marks back. A Document pairs
// one controller with the simulated document that drives it, and the test fixture supplies
// sources, takes and a parser for the stored bytes. Both documents of a test share one host and
// the process-wide managers, so entries are matched by persistent id and order index, not by
// object. State left in those managers carries from one step to the next and is cleared where a
// later check depends on it.
constexpr double rate = 48000.0;

/** One controller driven by its own simulated document thread. */
struct Document
{
    // The controller is declared before the document because the document is built on it; members
    // are destroyed in reverse order, so the controller also outlives the document.
    Document (SimulatedHost& host) : controller (&host, &host), document (host, controller, true) {}

    // The result travels out through a captured local, which relies on run() having finished the
    // call before it returns. A null filter is passed on as it is and means a store without
    // restrictions.
    bool store (MemoryArchive& archive, const HostStoreFilter* filter = nullptr)
    {
        bool ok = false;
        document.run ([&] (HostDocumentController& c) { ok = c.storeObjectsToArchive (archive, filter); });
        return ok;
    }

    bool restore (MemoryArchive& archive, const HostRestoreFilter* filter = nullptr)
    {
        bool ok = false;
        document.run ([&] (HostDocumentController& c) { ok = c.restoreObjectsFromArchive (archive, filter); });
        return ok;
    }

    // The sequence must already have been added in an edit of this document. The assertion only
    // stops debug builds, and the pointer is dereferenced either way.
    ARATrack& track (HostRegionSequence& sequence)
    {
        auto* track = controller.findTrackForRegionSequence (&sequence);
        jassert (track != nullptr);
        return *track;
    }

    ARADocumentController controller;
    SimulatedHostDocument document;
};

struct ARAArchiveTracksTest : ::testing::Test
{
    /** A readable source of 2 s whose analysis is cached under its id. */
    HostAudioSource& analysedSource (const juce::String& id)
    {
        // 2 s at 48000 Hz are 96000 silent samples, and the 375 frames of the result below cover
        // them at 256 samples each (375 * 256 = 96000).
        auto& source = host.addAudioSource (id, rate, { std::vector<float> ((size_t) (2 * rate), 0.0f) });
        auto result = test::steadyResult (375, 220.0, { { 2, 373, 0.0f, true, true } }, rate);
        result.sourceKey = id;
        // Filed under the same id as the source, so that a track taking a region of it has an
        // analysis at once. Calling the helper again for a second document files a fresh, unedited
        // result.
        PitchTrackTask::storeRestoredResult (id.toStdString(), result, nullptr);
        return source;
    }

    /** In one cycle: the source, one modification, and a region of it in each sequence. */
    HostAudioModification& addTake (Document& doc, HostAudioSource& source, const juce::String& modificationId,
                                    std::vector<HostRegionSequence*> sequences)
    {
        // Set inside the edit and dereferenced after it, so the edit has to run its function
        // before returning.
        HostAudioModification* modification = nullptr;
        doc.document.edit ([&] (HostDocumentController& c)
        {
            c.addAudioSource (source);
            modification = &c.createAudioModification (source, modificationId);
            for (auto* sequence : sequences)
            {
                // A sequence may already be there from an earlier take, as "Double" is when "solo"
                // is added, and must not be added twice. It has to be known before a region is
                // placed in it.
                if (std::find (c.getRegionSequences().begin(), c.getRegionSequences().end(), sequence)
                    == c.getRegionSequences().end())
                    c.addRegionSequence (*sequence);
                c.addPlaybackRegion (host.addPlaybackRegion (*modification, *sequence, 0.0, 2.0));
            }
        });
        return *modification;
    }

    // Needs at least one source. With several it gives the first one in the container's order, so
    // tests that edit a particular source look it up by its host key instead.
    static TrackAnalysis& onlySource (ARATrack& track)
    {
        return *track.editor.getArrangement().sources.begin()->second;
    }

    static DocumentArchive parse (const MemoryArchive& archive)
    {
        // The stream reads the archive's bytes in place without copying them, so it must not
        // outlive the archive.
        juce::MemoryInputStream bytes (archive.bytes, false);
        auto read = readDocumentArchive (bytes);
        EXPECT_EQ (read.status, DocumentArchiveRead::Status::read);
        return read.archive;
    }

    // Declared before the host, so the recording switcher is installed before the host exists and
    // removed after it has gone.
    test::PluginFixture fixture;
    SimulatedHost host;
};

TEST_F (ARAArchiveTracksTest, EachTrackStoresItsAnalysesAndStateInBlockOrderAndItsOwnCopyComesBack)
{
    Document first (host);
    auto& lead = host.addRegionSequence ("Lead", 0);
    auto& double_ = host.addRegionSequence ("Double", 1);
    auto& shared = addTake (first, analysedSource ("take"), "take-m", { &lead, &double_ });
    addTake (first, analysedSource ("solo"), "solo-m", { &double_ });

    ASSERT_EQ (first.track (lead).editor.getArrangement().sources.size(), 1u);
    ASSERT_EQ (first.track (double_).editor.getArrangement().sources.size(), 2u);
    // Different values at the same frame, 77 here and 55 in the other track, tell the two copies
    // of the shared modification apart after the restore.
    onlySource (first.track (lead)).pitch[3] = 77.0f;
    first.track (lead).editor.getHarmonyPane().addVoice (0);
    // This track holds two sources, so the shared one is found through the modification's host
    // key.
    const auto doubleId = first.track (double_).editor.getSession().findSourceOfHostKey (hostObjectKey (&shared)).value();
    first.track (double_).editor.getArrangement().getSource (doubleId)->pitch[3] = 55.0f;
    // Order index 7 belongs to neither track, so this entry can only reach the archive as part of
    // the undo stash.
    MainComponentManager::getInstance()->removedTrackStates[7] = juce::MemoryBlock ("stash", 5);

    MemoryArchive archive;
    ASSERT_TRUE (first.store (archive));
    const auto parsed = parse (archive);

    // The shared modification once per track (in track-map order), then the other; offsets tile
    // the block as modification records, source records, track records.
    ASSERT_EQ (parsed.modifications.size(), 3u);
    EXPECT_EQ (parsed.modifications[0].persistentId, "take-m");
    EXPECT_EQ (parsed.modifications[1].persistentId, "take-m");
    // The two copies may come in either order: 0 + 1 and 1 + 0 both pass.
    EXPECT_EQ (parsed.modifications[0].orderIndex + parsed.modifications[1].orderIndex, 1);
    EXPECT_EQ (parsed.modifications[2].persistentId, "solo-m");
    EXPECT_EQ (parsed.modifications[2].orderIndex, 1);
    ASSERT_EQ (parsed.sources.size(), 2u);
    ASSERT_EQ (parsed.tracks.size(), 2u);
    // Each entry must start where the previous one ended. Lengths of 100, 100 and 80, say, give
    // offsets 0, 100 and 200, and the first source record starts at 280.
    int32_t position = 0;
    for (const auto& entry : parsed.modifications)
    {
        EXPECT_EQ (entry.offset, position);
        position += entry.length;
    }
    EXPECT_EQ (parsed.sources[0].offset, position);
    EXPECT_GT (parsed.tracks[0].offset, parsed.sources[1].offset);
    EXPECT_EQ (parsed.tracks[0].orderIndex, parsed.modifications[0].orderIndex);
    EXPECT_EQ (parsed.tracks[1].orderIndex, parsed.modifications[1].orderIndex);
    EXPECT_EQ (parsed.tracks[1].offset, parsed.tracks[0].offset + parsed.tracks[0].length);
    // The last track record ends the data block exactly, so the stash is not counted in it.
    EXPECT_EQ ((size_t) (parsed.tracks[1].offset + parsed.tracks[1].length), parsed.dataBlock.getSize());
    ASSERT_EQ (parsed.undoStash.size(), 1u);
    EXPECT_EQ (parsed.undoStash[0].orderIndex, 7);

    // Without document data: no track entries, the stash all the same.
    HostStoreFilter noDocumentData;
    // Only the shared modification is named, which leaves its two per-track copies and drops
    // "solo-m".
    noDocumentData.audioModifications = { &shared };
    noDocumentData.documentData = false;
    MemoryArchive lean;
    ASSERT_TRUE (first.store (lean, &noDocumentData));
    EXPECT_TRUE (parse (lean).tracks.empty());
    EXPECT_EQ (parse (lean).modifications.size(), 2u);
    EXPECT_EQ (parse (lean).undoStash.size(), 1u);

    // A second document of the same ids: each track takes its own copy and its state back.
    MainComponentManager::getInstance()->removedTrackStates.clear();
    Document second (host);
    auto& lead2 = host.addRegionSequence ("Lead", 0);
    auto& double2 = host.addRegionSequence ("Double", 1);
    auto& shared2 = addTake (second, analysedSource ("take"), "take-m", { &lead2, &double2 });
    addTake (second, analysedSource ("solo"), "solo-m", { &double2 });
    ASSERT_EQ (second.track (lead2).editor.getArrangement().sources.size(), 1u);
    ASSERT_EQ (second.track (double2).editor.getArrangement().sources.size(), 2u);
    // Both tracks start from the same steady pitch, so the 77 and 55 found later can only come
    // from the archive.
    EXPECT_EQ (onlySource (second.track (lead2)).pitch[3], onlySource (second.track (double2)).pitch[3]);

    ASSERT_TRUE (second.restore (archive));
    EXPECT_EQ (onlySource (second.track (lead2)).pitch[3], 77.0f);
    const auto id2 = second.track (double2).editor.getSession().findSourceOfHostKey (hostObjectKey (&shared2)).value();
    EXPECT_EQ (second.track (double2).editor.getArrangement().getSource (id2)->pitch[3], 55.0f);
    // The voice was added to "Lead" alone; one voice here and none in "Double" show that the
    // states were not swapped.
    EXPECT_EQ (second.track (lead2).editor.getHarmonyPane().getNumVoices(), 1);
    EXPECT_EQ (second.track (double2).editor.getHarmonyPane().getNumVoices(), 0);
    // One switcher read for each restored track; storing only writes.
    EXPECT_EQ (fixture.switcher.reads, 2);
    // The stash was cleared before the second document was made, so its presence proves that the
    // restore brought it back.
    EXPECT_EQ (MainComponentManager::getInstance()->removedTrackStates.count (7), 1u);
}

TEST_F (ARAArchiveTracksTest, DamagedAndNewerArchivesFlagEveryTrackAndUnmatchedEntriesWaitForTheirTrack)
{
    Document first (host);
    auto& lead = host.addRegionSequence ("Lead", 0);
    addTake (first, analysedSource ("take"), "take-m", { &lead });
    ASSERT_EQ (first.track (lead).editor.getArrangement().sources.size(), 1u);
    onlySource (first.track (lead)).pitch[3] = 77.0f;
    first.track (lead).editor.getHarmonyPane().addVoice (0);
    MemoryArchive archive;
    ASSERT_TRUE (first.store (archive));

    // The damage goes into a copy, because the intact archive is restored into another document
    // further down.
    MemoryArchive damaged (archive.bytes);
    // Flipping a single bit is enough to make the restore fail and set the flags on both the track
    // and its editor.
    static_cast<char*> (damaged.bytes.getData())[6] ^= 1;
    EXPECT_FALSE (first.restore (damaged));
    EXPECT_TRUE (first.track (lead).editor.damagedDataFlag);
    EXPECT_TRUE (first.track (lead).damagedData);

    DocumentArchive newerArchive;
    newerArchive.version = 2;
    MemoryArchive newer;
    {
        juce::MemoryOutputStream out;
        writeDocumentArchive (out, newerArchive);
        newer.bytes = out.getMemoryBlock();
    }
    // Unlike damage, a newer version counts as a successful restore; only the editor's flag
    // reports it.
    EXPECT_TRUE (first.restore (newer));
    EXPECT_TRUE (first.track (lead).editor.newerVersionFlag);

    // An empty data block still carries the undo stash written after it.
    DocumentArchive stashOnly;
    stashOnly.undoStash.push_back ({ 4, juce::MemoryBlock ("kept", 4) });
    MemoryArchive stashArchive;
    {
        juce::MemoryOutputStream out;
        writeDocumentArchive (out, stashOnly);
        stashArchive.bytes = out.getMemoryBlock();
    }
    EXPECT_TRUE (first.restore (stashArchive));
    EXPECT_EQ (MainComponentManager::getInstance()->removedTrackStates.at (4), juce::MemoryBlock ("kept", 4));
    // With no entries to restore, progress is reported just twice, at the start and at the end.
    EXPECT_EQ (stashArchive.unarchivingProgress, (std::vector<float> { 0.0f, 1.0f }));
    MainComponentManager::getInstance()->removedTrackStates.clear();

    // A document without tracks keeps the entries; the track of order 0 takes them when it comes.
    Document second (host);
    // No analysis is filed under "take-2" here, so the cached result checked after the restore
    // must come from the archive.
    auto& source2 = host.addAudioSource ("take-2", rate, { std::vector<float> ((size_t) (2 * rate), 0.0f) }, false);
    HostAudioModification* modification2 = nullptr;
    second.document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source2);
        modification2 = &c.createAudioModification (source2, "take-m-2");
    });
    // The keys are the ids stored in the archive and the values the objects that now stand for
    // them, so "take" lands on "take-2".
    HostRestoreFilter filter;
    filter.audioSources["take"] = &source2;
    filter.audioModifications["take-m"] = modification2;
    ASSERT_TRUE (second.restore (archive, &filter));
    // The first document still has a track of order 0, yet the state waits, since that track is
    // not part of the document being restored.
    EXPECT_EQ (MainComponentManager::getInstance()->pendingTrackStates.count (0), 1u);
    EXPECT_NE (AnalysisResultRegistry::getInstance()->findRestoredData (hostObjectKey (modification2), 0), nullptr);
    EXPECT_TRUE (PitchTrackTask::hasCachedResult ("take-2"));   // the source's analysis under its new id

    auto& lead2 = host.addRegionSequence ("Lead", 0);
    // The new sequence brings the track of order 0, and the region gives it the modification whose
    // analysis was kept.
    second.document.edit ([&] (HostDocumentController& c)
    {
        c.addRegionSequence (lead2);
        c.addPlaybackRegion (host.addPlaybackRegion (*modification2, lead2, 0.0, 2.0));
    });
    EXPECT_EQ (second.track (lead2).editor.getHarmonyPane().getNumVoices(), 1);
    ASSERT_EQ (second.track (lead2).editor.getArrangement().sources.size(), 1u);
    EXPECT_EQ (onlySource (second.track (lead2)).pitch[3], 77.0f);
    // Both waiting stores must be empty once the track has taken its entries, so that no later
    // track of order 0 receives them again.
    EXPECT_TRUE (MainComponentManager::getInstance()->pendingTrackStates.empty());
    EXPECT_TRUE (AnalysisResultRegistry::getInstance()->getRestoredData().empty());
}

} // namespace
} // namespace harlune
