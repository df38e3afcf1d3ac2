// The intake of a host-bound editor: analyses restored from the host's archive, cached analyses
// of host sources, the host's content-change notices and the placement of playback regions.

#include "session/intake/TrackSourceIntake.h"

#include "FakeHostTrack.h"
#include "IntakeTestEditor.h"
#include "analysis/SteadyResult.h"
#include "platform/HostText.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::FakeHostTrack;
using test::IntakeTestEditor;

/** The process-wide registry for one test; declared first so that it goes last. */
struct RegistryScope
{
    // The instance must exist before any host-bound editor queues a record, and a test reaches it
    // through operator*.
    RegistryScope() { AnalysisResultRegistry::createInstance(); }
    ~RegistryScope() { AnalysisResultRegistry::deleteInstance(); }
    AnalysisResultRegistry& operator*() const { return *AnalysisResultRegistry::getInstance(); }
};

/** A track of the simulated host with its bound editor. */
struct BoundTrack
{
    BoundTrack (SimulatedHost& host, HostRegionSequence* sequence) : track (host, sequence), editor (&track) {}

    // Declared before the editor, which receives its address. Destruction runs in reverse, so the
    // editor's readers go while the track they are registered with still exists.
    FakeHostTrack track;
    IntakeTestEditor editor;
};

// Sets up one source of one second, its modification and three region sequences. The
// modification's key serves as the host key of the analyses, and the sequence numbers 1, 2 and 3
// decide which archived copy a track takes.
struct HostIntakeTest : ::testing::Test
{
    /** A sound source record of n frames as the host archive stores it. */
    juce::MemoryBlock archived (int frames, double hz = 220.0)
    {
        // A scratch document builds the record, so making archive data leaves the editors under
        // test and their source ids untouched.
        test::FakeDocumentEditor scratchEditor;
        Arrangement scratch { scratchEditor };
        // The single note leaves two frames free at each end, 2 to 38 for 40 frames, so frames has
        // to be greater than 4. The frame count is what the tests later use to tell one record
        // from another.
        const auto record = buildTrackAnalysis (test::steadyResult (frames, hz, { { 2, frames - 2, 0.0f, true, true } }),
                                                440.0, scratch, 0);
        juce::MemoryOutputStream out;
        record->write (out);
        return out.getMemoryBlock();
    }

    /** Files an analysis of n frames for the host key as the source builder does. */
    static int32_t analyse (IntakeTestEditor& editor, uint64_t hostKey, int frames, const juce::String& name = "m")
    {
        // Returns the id the source received in this editor, counted from 0. As the editor is
        // bound to a host, the record is also queued with the registry.
        return analyseTrackNotes (editor.sources, test::steadyResult (frames, 220.0, { { 2, frames - 2, 0.0f, true, true } }),
                                  hostKey, name, name + "-source");
    }

    RegistryScope registry;
    SimulatedHost host;
    HostAudioSource& audio = host.addAudioSource ("take", 48000.0, { std::vector<float> (48000, 0.1f) });
    HostAudioModification& modification = host.addAudioModification (audio, "take-m");
    const uint64_t key = hostObjectKey (&modification);
    HostRegionSequence& lead = host.addRegionSequence ("Lead", 1);
    HostRegionSequence& double_ = host.addRegionSequence ("Double", 2);
    HostRegionSequence& choir = host.addRegionSequence ("Choir", 3);
};

// The key has two copies, 40 frames for sequence 1 and 70 for sequence 2, so Lead and Double each
// find their own. Choir has number 3 and matches neither, yet it takes the 30-frame entry of the
// other key although that one is filed under 9.
TEST_F (HostIntakeTest, EachTrackTakesTheArchivedCopyOfItsOwnRegionSequence)
{
    const uint64_t otherKey = key + 1;
    (*registry).addRestoredData (key, 1, archived (40));
    (*registry).addRestoredData (key, 2, archived (70));
    (*registry).addRestoredData (otherKey, 9, archived (30));

    auto a = std::make_unique<BoundTrack> (host, &lead);
    auto b = std::make_unique<BoundTrack> (host, &double_);
    BoundTrack c (host, &choir);
    for (auto* editor : { &a->editor, &b->editor, &c.editor })
        editor->pending.push_back ({ key, "take-m", "take" });
    c.editor.pending.push_back ({ otherKey, "other-m", "other" });

    // While two copies exist, a track whose number matches neither takes none; a single entry
    // is always used.
    c.editor.processTrackSource();
    ASSERT_EQ (c.editor.pending.size(), 1u);
    EXPECT_EQ (c.editor.pending[0].hostKey, key);
    ASSERT_EQ (c.editor.arrangement.sources.size(), 1u);
    EXPECT_EQ (c.editor.arrangement.getSource (0)->getFrameCount(), 30);
    // A copy leaves the registry when it is taken: three entries less the one just used.
    EXPECT_EQ ((*registry).getRestoredData().size(), 2u);

    // Choir had to run before this. Once one of the two copies is taken, the other is a single
    // entry and would go to any track that asks for the key.
    a->editor.processTrackSource();
    b->editor.processTrackSource();
    EXPECT_TRUE ((*registry).getRestoredData().empty());

    for (auto [track, frames] : { std::pair { &a->track, 40 }, std::pair { &b->track, 70 } })
    {
        auto& editor = track == &a->track ? a->editor : b->editor;
        SCOPED_TRACE (frames);
        EXPECT_TRUE (editor.pending.empty());
        ASSERT_NE (editor.arrangement.getSource (0), nullptr);
        EXPECT_EQ (editor.arrangement.getSource (0)->getFrameCount(), frames);
        EXPECT_EQ (editor.arrangement.getSource (0)->sourceId, 0);
        EXPECT_EQ (editor.maps.sourceKeyMap.at (key), 0);
        EXPECT_EQ (editor.maps.sourceIdMap.at (0), key);
        // A restored analysis files the source key as the text, whereas a cached one files the
        // modification's name, as the cached analysis test below shows.
        EXPECT_EQ (editor.maps.keyTextMap.at (key), "take");
        ASSERT_EQ (track->forgotten.size(), 1u);
        EXPECT_EQ (track->forgotten[0].hostKey, key);
        EXPECT_EQ (track->forgotten[0].name, "take-m");
        ASSERT_FALSE (editor.panel.changes.empty());
        EXPECT_TRUE (editor.panel.changes[0].fitHorizontalZoom && ! editor.panel.changes[0].fitAmplitude
                     && ! editor.panel.changes[0].keepSelection);
        EXPECT_GE (editor.sideBar.scaleRoot, 0);   // the document's only source sets its key
        EXPECT_EQ (editor.scales.candidates.size(), 24u);
    }
    const auto& pendingRecords = (*registry).getPendingRecords();
    ASSERT_EQ (pendingRecords.size(), 3u);
    // Records are queued in the order the editors ran, so index 0 holds Choir's record and these
    // two follow it.
    EXPECT_EQ (pendingRecords[1].record.get(), a->editor.arrangement.getSource (0));
    EXPECT_EQ (pendingRecords[2].record.get(), b->editor.arrangement.getSource (0));

    // The two tracks share the modification's analysis in the archive; a new record for it must
    // leave the other track's record alive, and either track may close first.
    (*registry).keepPendingRecords ([&] (AnalysisResultRegistry::EditorHandle e) { return e == &a->editor ? 1 : 2; });
    // A copy is queued, so the arrangement of the first track goes on pointing at its own 40-frame
    // record, which the checks below read again.
    queueAnalysisResult (key, &a->editor, new TrackAnalysis (*a->editor.arrangement.getSource (0)));
    EXPECT_EQ (b->editor.arrangement.getSource (0)->getFrameCount(), 70);
    // Closing an editor releases its records by editor. If the release went by host key instead,
    // it would also free the record the first track is still using, and the next line would read
    // freed memory.
    b.reset();
    EXPECT_EQ (a->editor.arrangement.getSource (0)->getFrameCount(), 40);
    a.reset();
}

// Two sources exist first, so the test can tell a replacement under id 0 from an appended source
// and can see that id 1 keeps its 60 frames.
TEST_F (HostIntakeTest, RestoredAnalysisReplacesTheKeysSourceUnderItsIdWithTheLocksInOrder)
{
    BoundTrack a (host, &lead);
    const uint64_t otherKey = key + 1;
    ASSERT_EQ (analyse (a.editor, key, 50), 0);
    ASSERT_EQ (analyse (a.editor, otherKey, 60), 1);
    const auto* old = a.editor.arrangement.getSource (0);
    // A weak pointer watches the old record without keeping it alive, so its expiry later proves
    // that the last owner let go.
    std::weak_ptr<TrackAnalysis> oldWatch = (*registry).getPendingRecords().at (0).record;
    ASSERT_EQ (oldWatch.lock().get(), old);

    // The first analysis already selected a key. Clearing it here lets the later check show that
    // the restored analysis selects none.
    a.editor.sideBar.scale = -1;
    a.editor.sideBar.scaleRoot = -1;
    (*registry).addRestoredData (key, 7, archived (90));
    // The archive entry is filed under sequence 7 and the track has number 1, but it is the key's
    // single entry and is therefore used.
    a.editor.pending.push_back ({ key, "take-m", "take" });
    a.editor.processTrackSource();

    ASSERT_EQ (a.editor.arrangement.sources.size(), 2u);
    const auto* replaced = a.editor.arrangement.getSource (0);
    ASSERT_NE (replaced, nullptr);
    EXPECT_EQ (replaced->getFrameCount(), 90);
    EXPECT_EQ (replaced->sourceId, 0);
    // The record was read from an archive, so its owner has to be set to this arrangement when it
    // is put in place.
    EXPECT_EQ (replaced->owner, &a.editor.arrangement);
    EXPECT_EQ (a.editor.arrangement.getSource (1)->getFrameCount(), 60);
    EXPECT_TRUE (oldWatch.expired());   // handed back to the registry, which freed it once

    const auto& pendingRecords = (*registry).getPendingRecords();
    ASSERT_EQ (pendingRecords.size(), 2u);
    // The replaced record's entry is gone and the new one is appended at the end, which moves the
    // other source's record to the front.
    EXPECT_EQ (pendingRecords[0].hostKey, otherKey);
    EXPECT_EQ (pendingRecords[1].record.get(), replaced);
    EXPECT_EQ (a.editor.sideBar.scaleRoot, -1);   // two sources: the side bar's key is left alone
    EXPECT_EQ (a.editor.scales.candidates.size(), 24u);

    // The players' locks are taken only inside the playback lock and the document lock, and the
    // source map changes while the document lock is held.
    const auto& lockings = a.editor.playerLockings;
    // One taking and one release. Source 0 is still the old record at the first and already the
    // new one at the second, so the exchange happens entirely while the players are locked.
    ASSERT_EQ (lockings.size(), 2u);
    EXPECT_TRUE (lockings[0].locking && lockings[0].playbackLockHeld && lockings[0].documentLockHeld);
    EXPECT_EQ (lockings[0].sourceZero, old);
    EXPECT_TRUE (! lockings[1].locking && lockings[1].playbackLockHeld && lockings[1].documentLockHeld);
    EXPECT_EQ (lockings[1].sourceZero, replaced);
    // The panel is told about the change outside the players' locks, which its callback would
    // otherwise have noted.
    EXPECT_FALSE (a.editor.arrangementChangedWithPlayersLocked);
    EXPECT_FALSE (test::isLockHeld (a.editor.playbackLock));
}

// The eleven bytes cannot be read as an analysis; their length is passed explicitly because they
// contain zero bytes, which would end a C string. The bad entry leaves the registry, but nothing
// else changes: no player lock is taken, no record is queued, and the track is not told to forget
// the source, which stays pending.
TEST_F (HostIntakeTest, DamagedArchivedAnalysisIsDroppedAndTheSourceStaysPending)
{
    BoundTrack a (host, &lead);
    (*registry).addRestoredData (key, 1, juce::MemoryBlock ("\x05\x00\x00\x00garbage", 11));
    a.editor.pending.push_back ({ key, "take-m", "take" });

    a.editor.processTrackSource();

    EXPECT_EQ (a.editor.pending.size(), 1u);
    EXPECT_TRUE (a.editor.arrangement.sources.empty());
    EXPECT_TRUE ((*registry).getRestoredData().empty());
    EXPECT_TRUE ((*registry).getPendingRecords().empty());
    EXPECT_TRUE (a.track.forgotten.empty());
    EXPECT_TRUE (a.editor.playerLockings.empty());
}

TEST_F (HostIntakeTest, CachedAnalysisOfAHostSourceBecomesOneSource)
{
    PitchTrackTask task { {}, {} };
    auto result = test::steadyResult (80, 220.0, { { 2, 78, 0.0f, true, true } });
    // Results are cached under this key, and a pending entry finds its result by its own source
    // key, here the third value in each entry below.
    result.sourceKey = "take";
    PitchTrackTask::storeResult (&task, result);

    BoundTrack a (host, &lead);
    a.editor.pending.push_back ({ key, "take-m", "take" });
    // The same source is pending twice. Both entries are settled by one analysis and both are
    // reported as forgotten, but a single source and a single registry record result.
    a.editor.pending.push_back ({ key, "take-m", "take" });
    a.editor.pending.push_back ({ key + 1, "later-m", "later" });   // not analysed yet

    a.editor.processTrackSource();

    ASSERT_EQ (a.editor.pending.size(), 1u);
    EXPECT_EQ (a.editor.pending[0].sourceKey, "later");
    ASSERT_EQ (a.editor.arrangement.sources.size(), 1u);
    EXPECT_EQ (a.editor.arrangement.getSource (0)->getFrameCount(), 80);
    EXPECT_EQ (a.editor.maps.sourceKeyMap.at (key), 0);
    EXPECT_EQ (a.editor.maps.keyTextMap.at (key), "take-m");
    EXPECT_EQ (a.editor.maps.sourceNameMap.at ("take"), 0);
    EXPECT_EQ (a.track.forgotten.size(), 2u);
    EXPECT_EQ ((*registry).getPendingRecords().size(), 1u);
}

// Three regions each lack something different: one has its analysis but unreadable audio, one has
// both, and one is marked as analysed without a result. Repeated intake calls then place each
// region as soon as its missing part arrives.
TEST_F (HostIntakeTest, RegionsBecomeClipsOnceTheirAnalysisIsInAndTheirAudioReadable)
{
    BoundTrack a (host, &lead);
    auto& unreadable = a.track.addWaitingRegion ("quiet", 2.0, false);
    auto& verse = a.track.addWaitingRegion ("verse", 10.0);
    auto& requested = a.track.addWaitingRegion ("requested", 3.0);   // analysis asked for, not in
    for (auto* region : { &unreadable, &verse, &requested })
        a.track.analysed.insert (region->audioModification);
    analyse (a.editor, hostObjectKey (unreadable.audioModification), 100);
    const int32_t verseSource = analyse (a.editor, hostObjectKey (verse.audioModification), 800);

    // The region plays from 2.0 for 6.0 seconds, so it ends at 8.0. It covers 3.0 seconds of the
    // modification from 0.5, well within the 10-second source, and the rate is therefore 6.0 / 3.0
    // = 2.0.
    verse.startInPlaybackTime = 2.0;
    verse.durationInPlaybackTime = 6.0;
    verse.startInModificationTime = 0.5;
    verse.durationInModificationTime = 3.0;
    verse.timeStretchEnabled = true;
    verse.contentBasedFadeAtHead = true;
    verse.name = "Verse";
    unreadable.name = hostTextFromUtf8 ("\xc3\x28");   // not UTF-8: the clip is named after its id

    a.editor.processTrackSource();

    ASSERT_EQ (a.editor.arrangement.clips.size(), 1u);
    const auto& clip = *a.editor.arrangement.getClip (0);
    EXPECT_EQ (clip.sourceId, verseSource);
    EXPECT_DOUBLE_EQ (clip.position, 2.0);
    EXPECT_DOUBLE_EQ (clip.hostEndTime, 8.0);
    EXPECT_DOUBLE_EQ (clip.offset, 0.5);
    EXPECT_DOUBLE_EQ (clip.rate, 2.0);
    EXPECT_EQ (clip.name, "Verse");
    // Maps the region's key to the id of its clip, the first in the arrangement.
    EXPECT_EQ (a.editor.clipState.regionKeyMap.at (hostObjectKey (&verse)), 0);
    EXPECT_EQ (a.track.placed, (std::set<HostPlaybackRegion*> { &verse }));
    EXPECT_EQ (a.track.waiting, (std::set<HostPlaybackRegion*> { &unreadable, &requested }));
    // Editors are notified once for a call that places regions, not for a call that places none,
    // as the third call below confirms.
    EXPECT_EQ (a.track.editorNotifications, 1);

    // The clip plays from a host reader registered with the document controller.
    ASSERT_EQ (a.editor.readers.size(), 1u);
    auto* reader = dynamic_cast<AraSourceReader*> (a.editor.readers[0].get());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getAudioSource(), verse.audioModification->audioSource);
    EXPECT_TRUE (reader->hasHostReader());
    EXPECT_EQ (a.track.liveReaders.count (reader), 1u);
    // The player borrows the reader by plain pointer while the editor's list owns it, so the two
    // must be the same object.
    EXPECT_EQ (a.editor.playerReaders.at (0), reader);

    // Once the host lets us read it, the waiting region is placed by a later call.
    host.setSampleAccessEnabled (*unreadable.audioModification->audioSource, true);
    a.editor.processTrackSource();
    ASSERT_EQ (a.editor.arrangement.clips.size(), 2u);
    // The fallback name counts from one, so the clip with id 1 becomes "Clip 2".
    EXPECT_EQ (a.editor.arrangement.getClip (1)->name, "Clip 2");
    EXPECT_DOUBLE_EQ (a.editor.arrangement.getClip (1)->rate, 1.0);
    EXPECT_EQ (a.track.waiting, (std::set<HostPlaybackRegion*> { &requested }));
    EXPECT_EQ (a.track.editorNotifications, 2);

    // With nothing new to place, another call must add neither a second clip for a placed region
    // nor a notification.
    a.editor.processTrackSource();
    EXPECT_EQ (a.editor.arrangement.clips.size(), 2u);
    EXPECT_EQ (a.track.editorNotifications, 2);

    // The requested analysis arrives: its region gets a clip of its own source.
    const int32_t requestedSource = analyse (a.editor, hostObjectKey (requested.audioModification), 50);
    a.editor.processTrackSource();
    ASSERT_EQ (a.editor.arrangement.clips.size(), 3u);
    EXPECT_EQ (a.editor.arrangement.getClip (2)->sourceId, requestedSource);
    EXPECT_TRUE (a.track.waiting.empty());
}

// For a stretched region the rate is the playback duration divided by the part of the modification
// range that lies inside the source. A range of 2 s played over 4 s gives 2.0, and 4 s over 2 s
// gives 0.5. The rate is 1.0 without stretching, and also when no part is readable, where the
// division would have a zero or negative divisor.
TEST (RegionPlaybackRate, StretchedRegionsPlayTheReadablePartOfTheirRange)
{
    struct Case
    {
        bool stretched;
        double modificationStart, modificationDuration, playbackDuration, expected;
    };
    // The source lasts 10 s.
    const Case cases[] = {
        { false, 8.0, 4.0, 8.0, 1.0 },
        { true, 0.0, 2.0, 4.0, 2.0 },
        { true, 0.0, 4.0, 2.0, 0.5 },
        { true, 8.0, 4.0, 4.0, 2.0 },    // runs 2 s past the end: 2 s are played over 4 s
        { true, 12.0, 4.0, 4.0, 1.0 },   // wholly past the end
    };

    SimulatedHost host;
    // 10000 samples at 1000 Hz make the 10 seconds that the cases count on.
    auto& source = host.addAudioSource ("s", 1000.0, { std::vector<float> (10000) });
    auto& modification = host.addAudioModification (source, "m");
    auto& sequence = host.addRegionSequence ("t", 0);
    // One region is reused, so each case must set all four fields it depends on.
    auto& region = host.addPlaybackRegion (modification, sequence, 0.0, 1.0);
    for (const auto& c : cases)
    {
        region.timeStretchEnabled = c.stretched;
        region.startInModificationTime = c.modificationStart;
        region.durationInModificationTime = c.modificationDuration;
        region.durationInPlaybackTime = c.playbackDuration;
        EXPECT_DOUBLE_EQ (regionPlaybackRate (region), c.expected) << c.modificationStart << " " << c.modificationDuration;
    }
}

// Two clips are built but just one comes from a host region. That one causes three notices, going
// outward from the region to its modification and then its audio source; the other has no region
// to report.
TEST_F (HostIntakeTest, HostIsToldThatTheNotesOfTheBuiltRegionsChanged)
{
    BoundTrack a (host, &lead);
    auto& region = host.addPlaybackRegion (modification, lead, 0.0, 1.0);
    // The region counts as already placed, so the clip comes from the queued entry below and not
    // from the waiting set.
    a.track.placed.insert (&region);
    const int32_t id = analyse (a.editor, key, 100);

    AudioSourceEntry fromRegion;
    // This entry names its region and finds its source through the host key, whereas the second
    // entry gives the source id directly and leaves the region key unset.
    fromRegion.regionKey = hostObjectKey (&region);
    fromRegion.sourceKey = key;
    fromRegion.end = 1.0;
    AudioSourceEntry withoutRegion;
    withoutRegion.sourceId = id;
    withoutRegion.end = 1.0;
    // Entries are only collected here; the intake call below turns them into clips.
    addAudioSourceEntry (a.editor.clipState, fromRegion);
    addAudioSourceEntry (a.editor.clipState, withoutRegion);

    a.editor.processTrackSource();

    EXPECT_EQ (a.editor.arrangement.clips.size(), 2u);
    const auto& notices = a.track.notices;
    ASSERT_EQ (notices.size(), 3u);
    EXPECT_EQ (notices[0].kind, SimulatedHost::ContentObject::playbackRegion);
    EXPECT_EQ (notices[0].object, &region);
    EXPECT_EQ (notices[1].kind, SimulatedHost::ContentObject::audioModification);
    EXPECT_EQ (notices[1].object, &modification);
    EXPECT_EQ (notices[2].kind, SimulatedHost::ContentObject::audioSource);
    EXPECT_EQ (notices[2].object, &audio);
    for (const auto& n : notices)
        EXPECT_EQ (n.unchangedFlags, 29u);

    // The controller hands them to the host at its next model update.
    a.track.queue.sendPendingNotifications();
    // Until the queue is flushed, the notices exist in the track's own list and the queue.
    EXPECT_EQ (host.getContentChanges().size(), 3u);
}

} // namespace
} // namespace harlune
