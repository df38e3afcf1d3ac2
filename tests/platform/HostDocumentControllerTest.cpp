/*
 * Drives a HostDocumentController through a simulated host and document, and checks which hooks
 * run, in what order, on which thread and with what state visible. RecordingController overrides
 * the hooks to log each call and keep what it saw; the tests pass lambdas to document.edit or
 * document.run and inspect the log once these return. Objects are added from the source down to
 * the playback region and removed in the opposite direction. Short tests of the in-memory archive
 * and of the conversion of host colours to ARGB follow at the end.
 */
#include "platform/HostDocumentController.h"
#include "support/SimulatedHost.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harlune
{
namespace
{

// A single inner vector of zeros. The 4800 samples used at 48000 Hz last 0.1 s.
std::vector<std::vector<float>> silence (int samples) { return { std::vector<float> ((size_t) samples, 0.0f) }; }

// Remembers which modification it was cloned from, null if none, and counts its own destruction
// through a pointer that doCreateAudioModification sets. The count lets a test prove that the
// controller really deleted the object and did not just call the hooks.
struct MarkedModification : HostAudioModification
{
    const HostAudioModification* origin = nullptr;
    int* destroyed = nullptr;
    ~MarkedModification() override { if (destroyed != nullptr) ++*destroyed; }
};

// Empty but distinct types, so that a dynamic_cast in the binding test can tell that each role
// received the object made for it.
struct Renderer : HostPlaybackRenderer {};
struct EditorRenderer : HostEditorRenderer {};
struct View : HostEditorView {};

// Records every hook with what it saw, and the thread it ran on.
class RecordingController final : public HostDocumentController
{
public:
    // The one simulated host serves as both interfaces the base class asks for.
    explicit RecordingController (SimulatedHost& host) : HostDocumentController (&host, &host) {}

    // Entry i of calls ran on the thread in entry i of threads. A test that clears calls alone
    // gives up this pairing.
    std::vector<std::string> calls;
    std::vector<juce::Thread::ThreadID> threads;
    int destroyedModifications = 0;
    juce::String nameSeenBeforeUpdate, newNameSeen;
    // Start values that no test uses for a region, so a hook that never ran cannot pass for one
    // that saw the right time.
    double startSeenBeforeUpdate = -1.0, newStartSeen = -1.0;
    juce::String idSeenBeforeUpdate;
    HostArchiveWriter* writerSeen = nullptr;
    const HostStoreFilter* storeFilterSeen = nullptr;

protected:
    // Takes no lock: the tests read both vectors only after the edit or run that filled them has
    // returned.
    void record (std::string call)
    {
        calls.push_back (std::move (call));
        threads.push_back (juce::Thread::getCurrentThreadId());
    }

    std::unique_ptr<HostAudioModification> doCreateAudioModification (HostAudioSource&, const juce::String& id,
                                                                      const HostAudioModification* clone) override
    {
        record ("create " + id.toStdString());
        auto made = std::make_unique<MarkedModification>();
        // Keeps just the address of the origin, for an identity check later.
        made->origin = clone;
        made->destroyed = &destroyedModifications;
        return made;
    }
    std::unique_ptr<HostPlaybackRenderer> doCreatePlaybackRenderer() override { record ("create playback renderer"); return std::make_unique<Renderer>(); }
    void doDestroyPlaybackRenderer (HostPlaybackRenderer*) override { record ("destroy playback renderer"); }
    std::unique_ptr<HostEditorRenderer> doCreateEditorRenderer() override { record ("create editor renderer"); return std::make_unique<EditorRenderer>(); }
    void doDestroyEditorRenderer (HostEditorRenderer*) override { record ("destroy editor renderer"); }
    std::unique_ptr<HostEditorView> doCreateEditorView() override { record ("create editor view"); return std::make_unique<View>(); }

    void willBeginEditing() override { record ("willBeginEditing"); }
    void didEndEditing() override { record ("didEndEditing"); }
    void didAddAudioSourceToDocument (HostAudioSource&) override { record ("didAddAudioSourceToDocument"); }
    void willUpdateAudioSourceProperties (HostAudioSource& s, const HostAudioSourceProperties&) override
    {
        // Copied inside the hook, because the source receives its new id once the hook has
        // returned. The region sequence and playback region hooks below copy old and new values
        // for the same reason.
        idSeenBeforeUpdate = s.persistentId;
        record ("willUpdateAudioSourceProperties");
    }
    void willEnableAudioSourceSamplesAccess (HostAudioSource&, bool) override { record ("willEnableAudioSourceSamplesAccess"); }
    // The flag goes into the recorded text, so the expected lists check its value as well as the
    // call. The matching will hook records only its name.
    void didEnableAudioSourceSamplesAccess (HostAudioSource&, bool e) override { record (e ? "didEnable on" : "didEnable off"); }
    void willDeactivateAudioSourceForUndoHistory (HostAudioSource&, bool d) override { record (d ? "source deactivate" : "source reactivate"); }
    void willRemoveAudioSourceFromDocument (HostAudioSource&) override { record ("willRemoveAudioSourceFromDocument"); }
    void didAddAudioModificationToAudioSource (HostAudioModification&) override { record ("didAddAudioModificationToAudioSource"); }
    void willDeactivateAudioModificationForUndoHistory (HostAudioModification&, bool d) override { record (d ? "modification deactivate" : "modification reactivate"); }
    void willRemoveAudioModificationFromAudioSource (HostAudioModification&) override { record ("willRemoveAudioModificationFromAudioSource"); }
    void willDestroyAudioModification (HostAudioModification&) override { record ("willDestroyAudioModification"); }
    void didAddRegionSequenceToDocument (HostRegionSequence&) override { record ("didAddRegionSequenceToDocument"); }
    void willUpdateRegionSequenceProperties (HostRegionSequence& s, const HostRegionSequence& n) override
    {
        // A dash stands for a missing name, which keeps it apart from an empty one.
        nameSeenBeforeUpdate = s.name.value_or ("-");
        newNameSeen = n.name.value_or ("-");
        record ("willUpdateRegionSequenceProperties");
    }
    void willRemoveRegionSequenceFromDocument (HostRegionSequence&) override { record ("willRemoveRegionSequenceFromDocument"); }
    void didReorderRegionSequencesInDocument() override { record ("didReorderRegionSequencesInDocument"); }
    void didAddPlaybackRegionToRegionSequence (HostRegionSequence&, HostPlaybackRegion&) override { record ("didAddPlaybackRegionToRegionSequence"); }
    void willUpdatePlaybackRegionProperties (HostPlaybackRegion& r, const HostPlaybackRegion& n) override
    {
        startSeenBeforeUpdate = r.startInPlaybackTime;
        newStartSeen = n.startInPlaybackTime;
        record ("willUpdatePlaybackRegionProperties");
    }
    void didUpdatePlaybackRegionProperties (HostPlaybackRegion&) override { record ("didUpdatePlaybackRegionProperties"); }
    void willRemovePlaybackRegionFromRegionSequence (HostRegionSequence&, HostPlaybackRegion&) override { record ("willRemovePlaybackRegionFromRegionSequence"); }
    void willDestroyPlaybackRegion (HostPlaybackRegion&) override { record ("willDestroyPlaybackRegion"); }
    bool doStoreObjectsToArchive (HostArchiveWriter& w, const HostStoreFilter* f) override
    {
        // The addresses are kept to show that the caller's own writer and filter arrive here.
        writerSeen = &w;
        storeFilterSeen = f;
        record ("doStoreObjectsToArchive");
        return true;
    }
    bool doRestoreObjectsFromArchive (HostArchiveReader&, const HostRestoreFilter*) override
    {
        record ("doRestoreObjectsFromArchive");
        // Returns false where storing returns true, so the test can tell that each result is
        // passed back to the caller rather than replaced by a fixed value.
        return false;
    }
};

// Keeps the pointers given at binding without owning them; the roles are torn down later through
// destroyInstanceRoles.
struct BoundInstance : HostBoundInstance
{
    HostDocumentController* controller = nullptr;
    HostPlaybackRenderer* playback = nullptr;
    HostEditorRenderer* editor = nullptr;
    HostEditorView* view = nullptr;

    void bindToHostDocument (HostDocumentController& c, HostPlaybackRenderer* p, HostEditorRenderer* e,
                             HostEditorView* v) override
    {
        controller = &c;
        playback = p;
        editor = e;
        view = v;
    }
};

struct HostDocumentControllerTest : ::testing::Test
{
    // The order of the members matters: the controller is built from the host, and the document
    // from both. Destruction runs the other way, so the document goes first and the host last.
    SimulatedHost host;
    RecordingController controller { host };
    SimulatedHostDocument document { host, controller };
};

TEST_F (HostDocumentControllerTest, AWholeDocumentLifeCallsTheHooksInOrderOnTheDocumentThread)
{
    auto& source = host.addAudioSource ("src", 48000.0, silence (4800));
    auto& sequence = host.addRegionSequence ("Lead", 0);
    HostAudioModification* modification = nullptr;
    HostPlaybackRegion* region = nullptr;

    // The lambda never starts or ends an edit itself. document.edit does so around it, which is
    // why willBeginEditing and didEndEditing frame each half of the expected list.
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        modification = &c.createAudioModification (source, "mod");
        c.addRegionSequence (sequence);
        // Made inside the edit, because the region needs the modification that the controller
        // created two calls earlier.
        region = &host.addPlaybackRegion (*modification, sequence, 1.0, 0.1);
        c.addPlaybackRegion (*region);
    });
    ASSERT_NE (modification, nullptr);
    EXPECT_EQ (modification->persistentId, "mod");
    EXPECT_EQ (modification->audioSource, &source);
    EXPECT_EQ (controller.getPlaybackRegionsOf (sequence), std::vector<HostPlaybackRegion*> { region });
    EXPECT_EQ (controller.getPlaybackRegionsOf (*modification), std::vector<HostPlaybackRegion*> { region });
    EXPECT_EQ (controller.getAudioModificationsOf (source), std::vector<HostAudioModification*> { modification });

    // Takes the document apart from the leaves up: the region first, then its sequence, then the
    // modification, and the source last.
    document.edit ([&] (HostDocumentController& c)
    {
        c.removePlaybackRegion (*region);
        c.removeRegionSequence (sequence);
        c.deactivateAudioModificationForUndoHistory (*modification, true);
        c.destroyAudioModification (*modification);
        c.deactivateAudioSourceForUndoHistory (source, true);
        c.removeAudioSource (source);
    });

    // Some calls produce two entries. Creating a modification logs the factory and then the
    // addition, while removing a region or destroying a modification logs the removal and then the
    // destruction.
    const std::vector<std::string> expected {
        "willBeginEditing", "didAddAudioSourceToDocument", "create mod", "didAddAudioModificationToAudioSource",
        "didAddRegionSequenceToDocument", "didAddPlaybackRegionToRegionSequence", "didEndEditing",
        "willBeginEditing", "willRemovePlaybackRegionFromRegionSequence", "willDestroyPlaybackRegion",
        "willRemoveRegionSequenceFromDocument", "modification deactivate",
        "willRemoveAudioModificationFromAudioSource", "willDestroyAudioModification", "source deactivate",
        "willRemoveAudioSourceFromDocument", "didEndEditing" };
    EXPECT_EQ (controller.calls, expected);
    EXPECT_EQ (controller.destroyedModifications, 1);
    EXPECT_TRUE (controller.getAudioSources().empty());
    EXPECT_TRUE (controller.getRegionSequences().empty());

    // Every hook must have run on the document's thread, and that must be a different one from the
    // thread running the test.
    for (auto id : controller.threads)
    {
        EXPECT_EQ (id, document.getDocumentThreadId());
        EXPECT_NE (id, juce::Thread::getCurrentThreadId());
    }
}

TEST_F (HostDocumentControllerTest, PropertyUpdatesAreSeenBeforeTheyApplyAndRegionsKeepTheirObjects)
{
    auto& source = host.addAudioSource ("old id", 48000.0, silence (4800), false);
    auto& sequence = host.addRegionSequence ("Old name", 0);
    auto& otherSequence = host.addRegionSequence ("Other", 1);
    HostAudioModification* modification = nullptr;
    HostPlaybackRegion* region = nullptr;

    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        modification = &c.createAudioModification (source, "mod");
        c.addRegionSequence (sequence);
        c.addRegionSequence (otherSequence);
        region = &host.addPlaybackRegion (*modification, sequence, 1.0, 0.1);
        c.addPlaybackRegion (*region);
    });
    // Drops the entries of the setup edit, so the list at the end covers the property updates
    // alone.
    controller.calls.clear();

    document.edit ([&] (HostDocumentController& c)
    {
        // New values travel in a modified copy. The update writes them into the existing object,
        // so the references and pointers held by the test stay valid.
        HostRegionSequence renamed = sequence;
        renamed.name = juce::String ("New name");
        renamed.orderIndex = 3;
        c.updateRegionSequenceProperties (sequence, renamed);

        HostPlaybackRegion moved = *region;
        moved.startInPlaybackTime = 2.5;
        moved.regionSequence = &otherSequence;   // not a property: ignored
        moved.audioModification = nullptr;
        c.updatePlaybackRegionProperties (*region, moved);

        // The first field is the name, left unset, and the second the new persistent id.
        c.updateAudioSourceProperties (source, { std::nullopt, juce::String ("new id") });
        c.enableAudioSourceSamplesAccess (source, true);
    });

    // Three moments are compared for each update: the old value still in the object when the hook
    // ran, the new value in the hook's argument, and the object after the edit.
    EXPECT_EQ (controller.nameSeenBeforeUpdate, "Old name");
    EXPECT_EQ (controller.newNameSeen, "New name");
    EXPECT_EQ (sequence.name.value_or (""), "New name");
    EXPECT_EQ (sequence.orderIndex, 3);
    EXPECT_DOUBLE_EQ (controller.startSeenBeforeUpdate, 1.0);
    EXPECT_DOUBLE_EQ (controller.newStartSeen, 2.5);
    EXPECT_DOUBLE_EQ (region->startInPlaybackTime, 2.5);
    EXPECT_EQ (region->regionSequence, &sequence);
    EXPECT_EQ (region->audioModification, modification);
    EXPECT_EQ (controller.idSeenBeforeUpdate, "old id");
    EXPECT_EQ (source.persistentId, "new id");
    EXPECT_EQ (source.name, "old id"); // a name not given stays
    EXPECT_TRUE (source.sampleAccessEnabled.load());

    // Only the playback region logs a hook both before and after its property update; the sequence
    // and the source log just the one before. Enabling sample access logs both sides.
    const std::vector<std::string> expected {
        "willBeginEditing", "willUpdateRegionSequenceProperties", "willUpdatePlaybackRegionProperties",
        "didUpdatePlaybackRegionProperties", "willUpdateAudioSourceProperties",
        "willEnableAudioSourceSamplesAccess", "didEnable on", "didEndEditing" };
    EXPECT_EQ (controller.calls, expected);
}

TEST_F (HostDocumentControllerTest, ClonesNameTheirOriginAndArchivedIdsMapThroughTheFilterOrTheDocument)
{
    auto& source = host.addAudioSource ("src", 48000.0, silence (480));
    HostAudioModification* original = nullptr;
    HostAudioModification* clone = nullptr;
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        original = &c.createAudioModification (source, "a");
        // The third argument names the modification to clone; the call above leaves it out, and
        // the factory then sees null.
        clone = &c.createAudioModification (source, "b", original);
    });
    EXPECT_EQ (dynamic_cast<MarkedModification&> (*clone).origin, original);
    EXPECT_EQ (dynamic_cast<MarkedModification&> (*original).origin, nullptr);

    // Without a filter an archived id is looked up among the persistent ids in the document, and
    // an unknown id gives null.
    EXPECT_EQ (controller.getAudioSourceToRestore (nullptr, "src"), &source);
    EXPECT_EQ (controller.getAudioModificationToRestore (nullptr, "b"), clone);
    EXPECT_EQ (controller.getAudioModificationToRestore (nullptr, "zzz"), nullptr);

    HostRestoreFilter filter;
    // The document has its own modification with the id b, the clone. Mapping b to the original
    // shows that the filter decides, not the document.
    filter.audioModifications["b"] = original;
    filter.audioSources["elsewhere"] = &source;
    EXPECT_EQ (controller.getAudioModificationToRestore (&filter, "b"), original);
    EXPECT_EQ (controller.getAudioModificationToRestore (&filter, "a"), nullptr); // a filter maps only what it holds
    EXPECT_EQ (controller.getAudioSourceToRestore (&filter, "src"), nullptr);
    EXPECT_EQ (controller.getAudioSourceToRestore (&filter, "elsewhere"), &source);
}

TEST_F (HostDocumentControllerTest, ArchivesAndRolesReachTheControllerAndModelUpdatesWaitForTheHost)
{
    MemoryArchive archive;
    HostStoreFilter filter;
    // Both flags start as the opposite of the expected result, so they pass only if the calls
    // really assign them.
    bool stored = false, restored = true;
    // Unlike edit, run adds no editing hooks around the lambda. The check on the last recorded
    // call further down relies on this.
    document.run ([&] (HostDocumentController& c)
    {
        stored = c.storeObjectsToArchive (archive, &filter);
        restored = c.restoreObjectsFromArchive (archive, nullptr);
    });
    EXPECT_TRUE (stored);
    EXPECT_FALSE (restored);
    EXPECT_EQ (controller.writerSeen, &archive);
    EXPECT_EQ (controller.storeFilterSeen, &filter);

    BoundInstance instance;
    HostDocumentController::InstanceRoles roles;
    // bindInstance hands the roles to the instance and also returns them, and the caller needs
    // that returned set to destroy them later.
    document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (instance); });
    EXPECT_EQ (instance.controller, &controller);
    EXPECT_NE (dynamic_cast<Renderer*> (instance.playback), nullptr);
    EXPECT_NE (dynamic_cast<EditorRenderer*> (instance.editor), nullptr);
    EXPECT_NE (dynamic_cast<View*> (instance.view), nullptr);
    EXPECT_EQ (roles.playbackRenderer, instance.playback);
    document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
    // The editor renderer is the last role to be logged as destroyed. No hook for destroying a
    // view is recorded.
    EXPECT_EQ (controller.calls.back(), "destroy editor renderer");

    auto& source = host.addAudioSource ("src", 48000.0, silence (480));
    document.run ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        c.getNotificationQueue().postAudioSourceContentChanged (source, HostContentUnchanged::everythingChanged);
        c.setDocumentDataChanged();
    });
    // Both notifications are still held back, although the run that posted them is over. They
    // reach the host only when it asks through notifyModelUpdates, and then exactly once each.
    EXPECT_TRUE (host.getContentChanges().empty());
    EXPECT_EQ (host.getDocumentDataChangedCount(), 0);
    document.run ([&] (HostDocumentController& c) { c.notifyModelUpdates(); });
    EXPECT_EQ (host.getContentChanges().size(), 1u);
    EXPECT_EQ (host.getDocumentDataChangedCount(), 1);
}

TEST (MemoryArchiveTest, GivesBackWhatItTookAndFailsReadsPastItsMark)
{
    MemoryArchive archive;
    EXPECT_TRUE (archive.writeBytesToArchive (0, "abcd", 4));
    // Overlaps the first write: X and Y replace c and d, and Z extends the archive from four bytes
    // to five.
    EXPECT_TRUE (archive.writeBytesToArchive (2, "XYZ", 3));
    ASSERT_EQ (archive.getArchiveSize(), 5);
    char read[5] {};
    EXPECT_TRUE (archive.readBytesFromArchive (0, read, 5));
    EXPECT_EQ (std::string (read, 5), "abXYZ");
    // Would need bytes 3 .. 5, but the last one is 4, so the whole read fails.
    EXPECT_FALSE (archive.readBytesFromArchive (3, read, 3));
    // A read that ends right at the mark still works, as bytes 0 and 1 do. The next one covers
    // bytes 1 and 2, touches the mark and fails.
    archive.failReadsFrom = 2;
    EXPECT_TRUE (archive.readBytesFromArchive (0, read, 2));
    EXPECT_FALSE (archive.readBytesFromArchive (1, read, 2));
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

// Components are limited to 0 .. 1, scaled by 255 and packed behind a full alpha byte. The tie at
// 127.5 gives 128 under rounding half up as well; only the tie at 2.5, which must give 2 and not
// 3, tells the two rules apart.
TEST (HostColourTest, ComponentsBecomeBytesWithHalvesToEven)
{
    struct Case { HostColour colour; uint32_t argb; };
    const Case cases[] {
        { { 0.5f, 0.0f, 1.0f }, 0xFF8000FFu },       // 127.5 rounds to 128
        { { -0.2f, 1.7f, 0.0f }, 0xFF00FF00u },
        { { 1.0f / 255.0f * 2.5f, 0.25f, 0.999f }, 0xFF024000u | 255u }, // 2.5 -> 2; 63.75 -> 64; 254.7 -> 255
    };
    for (const auto& c : cases)
        EXPECT_EQ (argbForHostColour (c.colour), c.argb) << c.colour.red << " " << c.colour.green << " " << c.colour.blue;
}

} // namespace
} // namespace harlune
