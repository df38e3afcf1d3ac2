/*
 * Drives the document controller through a simulated host and checks what each host call leaves
 * behind in the controller, the pitch-track cache and the analysis registry. The task and the
 * registry are shared by the living controllers: they appear with the first and go with the last.
 * Changes to the document are made inside an edit cycle, and most results are checked once that
 * cycle has ended. A source found in the cache needs no analysis; one the host does not yet let us
 * read waits in the pending set until access is enabled.
 */
#include "app/plugin/document/ARAAudioModification.h"
#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARAFactoryConfig.h"
#include "app/plugin/document/ARAInstanceBinding.h"
#include "app/plugin/document/ARARoles.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "app/plugin/PluginTestSupport.h"
#include "session/intake/HostTrackBinding.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <cstring>

namespace harlune
{
namespace
{

std::vector<std::vector<float>> silence (int samples) { return { std::vector<float> ((size_t) samples, 0.0f) }; }

// Holds no controller, because the tests create their own and the factory test has to start with
// none alive.
struct ARADocumentControllerTest : ::testing::Test
{
    test::PluginFixture fixture;
    SimulatedHost host;
};

TEST_F (ARADocumentControllerTest, TheFactoryAnswersAndControllersHoldTheSharedObjectsWhileTheyLive)
{
    EXPECT_STREQ (ARAFactoryConfig::factoryId, "com.harlune.harlune.arafactory");
    EXPECT_STREQ (ARAFactoryConfig::documentArchiveId, "com.harlune.harlune.aradocumentarchive.version1");
    EXPECT_STREQ (ARAFactoryConfig::compatibleDocumentArchiveIds[0], ARAFactoryConfig::documentArchiveId);
    EXPECT_EQ (ARAFactoryConfig::analysableContentTypes[0], 10);
    EXPECT_EQ (ARAFactoryConfig::supportedPlaybackTransformationFlags, 1u);

    // Precondition for the lifetime checks: a controller left alive elsewhere would keep the task
    // in place after both of these are destroyed.
    ASSERT_EQ (PitchTrackTask::getInstance(), nullptr);
    auto* first = ARAFactoryConfig::createDocumentController (&host, &host);
    EXPECT_EQ (first->getAlgorithmProperties().persistentId, "Vocals");
    EXPECT_EQ (first->getAlgorithmProperties().name, "Vocals");
    EXPECT_NE (first->getSettings(), nullptr);
    // Remembered so that the check after destroying the first controller proves it is the same
    // task, not a replacement.
    auto* task = PitchTrackTask::getInstance();
    EXPECT_NE (task, nullptr);
    EXPECT_NE (AnalysisResultRegistry::getInstance(), nullptr);

    // The host's playback controller is handed on when it offers one.
    auto* second = ARAFactoryConfig::createDocumentController (&host, &host, &host);
    EXPECT_NE (first->getProjectKey(), second->getProjectKey());
    EXPECT_EQ (first->getPlaybackControl(), nullptr);
    EXPECT_EQ (second->getPlaybackControl(), &host);
    ARAFactoryConfig::destroyDocumentController (first);
    EXPECT_EQ (PitchTrackTask::getInstance(), task);     // the second still uses them
    ARAFactoryConfig::destroyDocumentController (second);
    EXPECT_EQ (PitchTrackTask::getInstance(), nullptr);
    EXPECT_EQ (AnalysisResultRegistry::getInstance(), nullptr);
    EXPECT_NE (juce::MessageManager::getInstanceWithoutCreating(), nullptr); // the test's own GUI use stays

    // The shared objects can be made again after a full teardown.
    auto* later = ARAFactoryConfig::createDocumentController (&host, &host);
    EXPECT_NE (PitchTrackTask::getInstance(), nullptr);
    ARAFactoryConfig::destroyDocumentController (later);
}

TEST_F (ARADocumentControllerTest, ACachedSourceNeedsNoAnalysisAndANewPersistentIdMovesItsCachedAnalysis)
{
    ARADocumentController controller (&host, &host);
    SimulatedHostDocument document (host, controller, true);
    auto& source = host.addAudioSource ("old id", 48000.0, silence (480));

    PitchTrackResult analysed;
    analysed.pitch = { 2.0f };
    // Must come before the source is added, since adding is when the cache decides whether an
    // analysis is needed.
    PitchTrackTask::storeRestoredResult ("old id", analysed, &controller.getProgressReports());

    document.edit ([&] (HostDocumentController& c) { c.addAudioSource (source); });
    EXPECT_TRUE (controller.getPendingSources().empty());
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumJobs(), 0);
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumQueuedRequests(), 0);

    document.edit ([&] (HostDocumentController& c)
    {
        // The first property stays unset; only the persistent id changes. The cached result then
        // moves: "old id" has no entry and "new id" holds the same pitch.
        c.updateAudioSourceProperties (source, { std::nullopt, juce::String ("new id") });
    });
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("old id"));
    EXPECT_EQ (PitchTrackTask::getCachedResult ("new id").pitch, std::vector<float> { 2.0f });

    document.edit ([&] (HostDocumentController& c) { c.removeAudioSource (source); });
    EXPECT_TRUE (controller.getPendingSources().empty());
}

TEST_F (ARADocumentControllerTest, ACloneGetsACopyOfItsOriginsAnalysisAndDestroyingForgetsIt)
{
    ARADocumentController controller (&host, &host);
    SimulatedHostDocument document (host, controller, true);
    auto& source = host.addAudioSource ("src", 48000.0, silence (480));
    HostAudioModification* original = nullptr;
    HostAudioModification* clone = nullptr;
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        original = &c.createAudioModification (source, "a");
    });

    auto& registry = *AnalysisResultRegistry::getInstance();
    const int editor = 0;
    auto* record = new TrackAnalysis();
    record->pitch = { 61.0f, 62.0f };
    // The record is only queued, not kept, so the clone has to get its copy from a pending record.
    registry.queueAnalysisResult (hostObjectKey (original), &editor, record);

    document.edit ([&] (HostDocumentController& c) { clone = &c.createAudioModification (source, "b", original); });
    auto* made = dynamic_cast<ARAAudioModification*> (clone);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->cloneOrigin, original);
    EXPECT_EQ (dynamic_cast<ARAAudioModification&> (*original).cloneOrigin, nullptr);
    // The single kept record is the clone's copy under its own key; the original's record is still
    // pending.
    ASSERT_EQ (registry.getKeptRecords().size(), 1u);
    EXPECT_EQ (registry.getKeptRecords()[0].hostKey, hostObjectKey (clone));
    EXPECT_EQ (registry.getKeptRecords()[0].record->pitch, record->pitch);

    document.edit ([&] (HostDocumentController& c)
    {
        // The clone goes first because its `cloneOrigin` points at the original.
        c.destroyAudioModification (*clone);
        c.destroyAudioModification (*original);
    });
    EXPECT_TRUE (registry.getKeptRecords().empty());
    EXPECT_TRUE (registry.getPendingRecords().empty());
    registry.releaseEditor (&editor);
}

TEST_F (ARADocumentControllerTest, ASourceIsAnalysedOnceTheHostLetsUsReadIt)
{
    ARADocumentController controller (&host, &host);
    SimulatedHostDocument document (host, controller, true);
    // The last argument withholds sample access, so adding the source leaves it pending with no
    // job started.
    auto& source = host.addAudioSource ("unread", 48000.0, silence (4800), false);

    document.edit ([&] (HostDocumentController& c) { c.addAudioSource (source); });
    EXPECT_EQ (controller.getPendingSources().count (&source), 1u);
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumJobs(), 0);

    document.edit ([&] (HostDocumentController& c) { c.enableAudioSourceSamplesAccess (source, true); });
    EXPECT_TRUE (controller.getPendingSources().empty());
    // The analysis finishes in the background after the edit returns, so the test waits for the
    // cached result before reading it.
    ASSERT_TRUE (test::waitFor ([] { return PitchTrackTask::hasCachedResult ("unread"); }));
    EXPECT_EQ (PitchTrackTask::getCachedResult ("unread").sourceKey, "unread");

    document.edit ([&] (HostDocumentController& c) { c.removeAudioSource (source); });
}

TEST_F (ARADocumentControllerTest, EditingCyclesSetTheUndoHistoryDirection)
{
    ARADocumentController controller (&host, &host);
    SimulatedHostDocument document (host, controller, true);
    auto& source = host.addAudioSource ("src", 48000.0, silence (480));
    HostAudioModification* modification = nullptr;
    std::vector<int32_t> seen;
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        modification = &c.createAudioModification (source, "m");
        seen.push_back (controller.getUndoHistoryDirection());
        c.deactivateAudioModificationForUndoHistory (*modification, true);
        seen.push_back (controller.getUndoHistoryDirection());
    });
    seen.push_back (controller.getUndoHistoryDirection()); // kept after the cycle
    document.edit ([&] (HostDocumentController& c)
    {
        // Read before the next call to show that a new cycle starts again at 0, although -1 was
        // kept between the cycles.
        seen.push_back (controller.getUndoHistoryDirection());
        c.deactivateAudioModificationForUndoHistory (*modification, false);
        seen.push_back (controller.getUndoHistoryDirection());
        c.destroyAudioModification (*modification);
        c.removeAudioSource (source);
    });
    // In order: 0 at first, -1 after deactivating, -1 after the cycle, 0 in the next cycle, 1
    // after reactivating.
    EXPECT_EQ (seen, (std::vector<int32_t> { 0, -1, -1, 0, 1 }));
}

TEST_F (ARADocumentControllerTest, AnInstanceBoundToTheDocumentHoldsItsControllerAndRolesInItsExtension)
{
    PluginProcessor processor;
    ARADocumentController controller (&host, &host);
    SimulatedHostDocument document (host, controller, true);
    // Making the binding does not bind the extension; that happens in `bindInstance`.
    ARAInstanceBinding binding (processor.getExtension());
    EXPECT_FALSE (processor.getExtension().isBound());

    // Declared outside the lambda because the roles are compared with the extension's pointers and
    // later handed back to be destroyed.
    HostDocumentController::InstanceRoles roles;
    document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (binding); });
    const auto& extension = processor.getExtension();
    EXPECT_TRUE (extension.isBound());
    EXPECT_EQ (extension.documentController, &controller);
    EXPECT_EQ (extension.playbackRenderer, roles.playbackRenderer);
    EXPECT_EQ (extension.editorRenderer, roles.editorRenderer);
    ASSERT_NE (extension.editorView, nullptr);
    EXPECT_EQ (extension.editorView, roles.editorView);
    EXPECT_EQ (extension.editorView->owningEditor, nullptr);
    EXPECT_TRUE (extension.editorView->selectionSignature.isEmpty());
    // The equality check above would also pass with two null pointers; this rules that out for the
    // playback renderer.
    EXPECT_NE (extension.playbackRenderer, nullptr);

    // The roles are destroyed through the controller while it, the document and the binding are
    // all still alive.
    document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
}

} // namespace
} // namespace harlune
