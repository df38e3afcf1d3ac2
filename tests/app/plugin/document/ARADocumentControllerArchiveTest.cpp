/*
 * Saves a document's analyses to an in-memory archive and restores them, into a second document or
 * back into the same one. Two stores feed the archive: the pitch-track cache, keyed by the
 * source's persistent id, and the shared registry, which keeps a modification's record under its
 * host key and order index. Restoring puts source results straight back into the cache, while
 * modification data waits in the registry as raw bytes. A restore filter maps archived ids to the
 * objects that should receive them.
 */
#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/DocumentArchive.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "app/plugin/PluginTestSupport.h"
#include "session/intake/HostTrackBinding.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

std::vector<std::vector<float>> silence (int samples) { return { std::vector<float> ((size_t) samples, 0.0f) }; }

// One document with a source whose analysis is cached and a modification whose analysis the
// registry keeps for order index 3.
struct ARAArchiveTest : ::testing::Test
{
    // The source joins the document before the modification made from it. The cached result goes
    // under "src-1", the id the source was created with, which is how storing finds it.
    ARAArchiveTest()
    {
        document.edit ([&] (HostDocumentController& c)
        {
            c.addAudioSource (source);
            modification = &c.createAudioModification (source, "mod-1");
        });

        PitchTrackResult analysed;
        analysed.analysisRate = 48000.0;
        analysed.pitch = { 1.0f, 2.0f };
        analysed.notes = { { 0, 2, 60.0f, true, true } };
        PitchTrackTask::storeRestoredResult ("src-1", analysed, &controller.getProgressReports());

        auto* record = new TrackAnalysis();
        record->pitch = { 61.0f, 62.0f, 63.0f };
        registry().queueAnalysisResult (hostObjectKey (modification), &editor, record);
        // Keeping turns the record queued for this editor into one held under order index 3, so it
        // outlives the release on the next line. Without this step the archive would have no
        // modification entry with index 3.
        registry().keepEditorRecords (&editor, 3);
        registry().releaseEditor (&editor);
    }

    static AnalysisResultRegistry& registry() { return *AnalysisResultRegistry::getInstance(); }

    bool store (MemoryArchive& archive, const HostStoreFilter* filter = nullptr)
    {
        bool ok = false;
        document.run ([&] (HostDocumentController& c) { ok = c.storeObjectsToArchive (archive, filter); });
        return ok;
    }

    // The lambda ignores the controller it is handed and calls `into`, so the caller must pass the
    // document that belongs to that controller.
    bool restore (HostDocumentController& into, SimulatedHostDocument& doc, MemoryArchive& archive,
                  const HostRestoreFilter* filter)
    {
        bool ok = false;
        doc.run ([&] (HostDocumentController&) { ok = into.restoreObjectsFromArchive (archive, filter); });
        return ok;
    }

    test::PluginFixture fixture;
    SimulatedHost host;
    // Declared after the host and before the document, because it takes the host's address and the
    // document takes a reference to the controller. Destruction runs in reverse, so the document
    // goes first.
    ARADocumentController controller { &host, &host };
    SimulatedHostDocument document { host, controller, true };
    HostAudioSource& source = host.addAudioSource ("src-1", 48000.0, silence (480));
    HostAudioModification* modification = nullptr;
    // Only the address matters: it identifies the editor to the registry.
    const int editor = 0;
};

TEST_F (ARAArchiveTest, StoringAndRestoringIntoANewDocumentWithNewIdsKeepsTheAnalyses)
{
    MemoryArchive archive;
    EXPECT_TRUE (store (archive));
    EXPECT_EQ (archive.archivingProgress, (std::vector<float> { 0.0f, 1.0f }));

    juce::MemoryInputStream bytes (archive.bytes, false);
    const auto read = readDocumentArchive (bytes);
    ASSERT_EQ (read.status, DocumentArchiveRead::Status::read);
    ASSERT_EQ (read.archive.modifications.size(), 1u);
    EXPECT_EQ (read.archive.modifications[0].orderIndex, 3);
    EXPECT_EQ (read.archive.modifications[0].offset, 0);
    ASSERT_EQ (read.archive.sources.size(), 1u);
    EXPECT_EQ (read.archive.sources[0].offset, read.archive.modifications[0].length); // tiled in order
    EXPECT_TRUE (read.archive.tracks.empty());

    // A second document: the same media under new ids.
    ARADocumentController second (&host, &host);
    SimulatedHostDocument secondDocument (host, second, true);
    auto& newSource = host.addAudioSource ("src-2", 48000.0, silence (480));
    HostAudioModification* newModification = nullptr;
    secondDocument.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (newSource);
        newModification = &c.createAudioModification (newSource, "mod-2");
    });
    // The keys are the ids written in the archive and the values are the new objects, so "src-1"
    // data lands on "src-2".
    HostRestoreFilter filter;
    filter.audioSources["src-1"] = &newSource;
    filter.audioModifications["mod-1"] = newModification;

    // Cleared first, so that the 1 read afterwards must come from the restore.
    registry().flag = 0;
    EXPECT_TRUE (restore (second, secondDocument, archive, &filter));
    EXPECT_EQ (archive.unarchivingProgress, (std::vector<float> { 0.0f, 1.0f }));
    EXPECT_EQ (registry().flag, 1);

    const auto cached = PitchTrackTask::getCachedResult ("src-2");
    EXPECT_EQ (cached.pitch, (std::vector<float> { 1.0f, 2.0f }));
    // The archived result belonged to "src-1"; restoring rewrites its key to the new id.
    EXPECT_EQ (cached.sourceKey, "src-2");
    EXPECT_EQ (cached.notes.size(), 1u);

    const auto* restored = registry().findRestoredData (hostObjectKey (newModification), 3);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->regionSequence, 3);
    // Still one kept record, the first document's: restored data is held apart from the kept
    // records and does not add to them.
    ASSERT_EQ (registry().getKeptRecords().size(), 1u);
    juce::MemoryOutputStream written;
    registry().getKeptRecords()[0].record->write (written);
    EXPECT_EQ (restored->data, written.getMemoryBlock());   // the record's own bytes

    secondDocument.edit ([&] (HostDocumentController& c)
    {
        c.destroyAudioModification (*newModification);
        c.removeAudioSource (newSource);
    });
}

TEST_F (ARAArchiveTest, EmptyDamagedAndNewerArchivesAndUnmappedSources)
{
    MemoryArchive empty;
    EXPECT_TRUE (restore (controller, document, empty, nullptr));
    EXPECT_TRUE (empty.unarchivingProgress.empty());

    MemoryArchive damaged;
    ASSERT_TRUE (store (damaged));
    // Flips one bit inside the stored bytes and leaves the size unchanged, which is enough for the
    // restore to fail.
    static_cast<char*> (damaged.bytes.getData())[6] ^= 1;
    EXPECT_FALSE (restore (controller, document, damaged, nullptr));

    DocumentArchive newerArchive;
    // A newer version is not treated as damage: the restore below still reports success.
    newerArchive.version = 2;
    MemoryArchive newer;
    {
        juce::MemoryOutputStream out;
        writeDocumentArchive (out, newerArchive);
        newer.bytes = out.getMemoryBlock();
    }
    registry().flag = 1;
    EXPECT_TRUE (restore (controller, document, newer, nullptr));
    EXPECT_EQ (registry().flag, 1);

    // A filter that maps the source to none skips it; without a filter ids map to themselves.
    MemoryArchive archive;
    ASSERT_TRUE (store (archive));
    // Overwrites the cache after the archive was stored, so the two pitch values found at the end
    // can only have come from the archive.
    PitchTrackTask::storeRestoredResult ("src-1", {}, &controller.getProgressReports());
    // An empty filter differs from a null one: it matches no object, so nothing is restored, yet
    // the call succeeds.
    HostRestoreFilter nothing;
    EXPECT_TRUE (restore (controller, document, archive, &nothing));
    EXPECT_TRUE (PitchTrackTask::getCachedResult ("src-1").pitch.empty());
    EXPECT_TRUE (registry().getRestoredData().empty());
    EXPECT_TRUE (restore (controller, document, archive, nullptr));
    EXPECT_EQ (PitchTrackTask::getCachedResult ("src-1").pitch.size(), 2u);
    EXPECT_EQ (registry().getRestoredData().size(), 1u);

    // A store filter that names nothing stores no entries.
    MemoryArchive none;
    HostStoreFilter noObjects;
    ASSERT_TRUE (store (none, &noObjects));
    juce::MemoryInputStream bytes (none.bytes, false);
    const auto read = readDocumentArchive (bytes);
    EXPECT_TRUE (read.archive.modifications.empty());
    EXPECT_TRUE (read.archive.sources.empty());
}

} // namespace
} // namespace harlune
