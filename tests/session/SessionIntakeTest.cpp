// The intake's state as the session keeps it: a host source forgotten, a region's queued entries
// dropped with their readers, the part a project keeps saved and restored, and an intake call
// working on the session's own state.

#include "session/SessionTestSupport.h"

#include "session/intake/IntakeTestEditor.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune::test
{
namespace
{

/** A reader that notes when it is deleted. */
class WatchedReader final : public juce::AudioFormatReader
{
public:
    // The base class gets no stream, because these readers are never read: only their deletion
    // matters.
    explicit WatchedReader (bool& goneFlag) : juce::AudioFormatReader (nullptr, "Watched"), gone (goneFlag) {}
    ~WatchedReader() override { gone = true; }
    bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }

private:
    bool& gone;
};

// Copies the keys in queue order, so comparing the result checks the order of the waiting sources
// as well as which ones are left.
std::vector<juce::String> pendingKeys (const Session& session)
{
    std::vector<juce::String> keys;
    for (const auto& p : session.getPendingSources())
        keys.push_back (p.sourceKey);
    return keys;
}

} // namespace

TEST (SessionIntake, ForgettingAHostSourceLeavesOtherKeysAndFilesAsTheyWere)
{
    Session session;
    // Keys 5 and 6 are bound to the sources 1 and 2, so that forgetting one can be checked in both
    // directions of the lookup while the other must survive. Key 9, queued below, is never bound.
    SessionProbe::bindHostSource (session, 5, 1);
    SessionProbe::bindHostSource (session, 6, 2);
    session.queueSourceForAnalysis ({ 5, "verse", "modification 5" });
    session.queueSourceForAnalysis ({ 0, {}, "/takes/take.wav" });
    session.queueSourceForAnalysis ({ 6, "chorus", "modification 6" });
    // Key 5 waits twice with other entries in between, so forgetting it has to remove every match
    // and not just the first.
    session.queueSourceForAnalysis ({ 5, "verse", "modification 5, again" });
    session.queueSourceForAnalysis ({ 9, "bridge", "modification 9" });

    session.forgetHostSource (5);
    EXPECT_FALSE (session.findSourceOfHostKey (5).has_value());
    EXPECT_FALSE (session.findHostKeyOfSource (1).has_value());
    EXPECT_FALSE (session.isHostSourcePending (5));
    EXPECT_EQ (session.findSourceOfHostKey (6), std::optional<int32_t> (2));
    EXPECT_EQ (session.findHostKeyOfSource (2), std::optional<uint64_t> (6));
    EXPECT_EQ (pendingKeys (session), (std::vector<juce::String> { "/takes/take.wav", "modification 6", "modification 9" }));

    // A key that only waits: its waiting source goes, the rest stays in order.
    session.forgetHostSource (9);
    EXPECT_EQ (pendingKeys (session), (std::vector<juce::String> { "/takes/take.wav", "modification 6" }));
    EXPECT_EQ (session.findSourceOfHostKey (6), std::optional<int32_t> (2));
    EXPECT_TRUE (session.hasPendingSources());
}

TEST (SessionIntake, DroppingARegionsQueuedEntriesDeletesTheirReadersAndNoOther)
{
    Session session;
    bool gone[3] {};
    // The two entries of region 7 stand on either side of the one of region 8: dropping them must
    // neither stop at the first match nor skip a neighbour.
    const uint64_t regionOf[3] { 7, 8, 7 };
    for (int i = 0; i < 3; ++i)
    {
        auto reader = std::make_unique<WatchedReader> (gone[i]);
        AudioSourceEntry entry;
        entry.regionKey = regionOf[i];
        // The entry only points at the reader, while the session takes ownership in keepReader.
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        entry.reader = reader.get();
        entry.name = "entry " + juce::String (i);
        session.keepReader (std::move (reader));
        session.queueClipEntry (entry);
    }
    ASSERT_NE (session.findQueuedClipEntry (7), nullptr);
    // Two entries are queued for region 7, and the lookup gives the one queued first.
    EXPECT_EQ (session.findQueuedClipEntry (7)->name, "entry 0");

    session.dropQueuedClipEntries (7);
    EXPECT_TRUE (gone[0]);
    EXPECT_FALSE (gone[1]);
    EXPECT_TRUE (gone[2]);
    EXPECT_EQ (session.findQueuedClipEntry (7), nullptr);
    ASSERT_NE (session.findQueuedClipEntry (8), nullptr);
    EXPECT_EQ (session.findQueuedClipEntry (8)->name, "entry 1");
}

TEST (SessionIntake, ARestoredRecordPutsTheFirstClipUnderKeyZeroAndSavesAsItWasRestored)
{
    Session session;
    // Gives the session a clip under another region, so that the restore has something to forget.
    SessionProbe::placeRegionClip (session, 7, 2);

    // Two clip ids, 4 and 9, a hop phase of 3, clips shown, and a detected scale with two
    // candidates. Each value differs from what an empty record would hold, so a field lost on the
    // way shows.
    const Session::IntakeRecord record { { 4, 9 }, 3, true, { 5, 1, { { 5, 1, 0.75f }, { 9, 0, 0.5f } } } };
    session.restoreIntakeRecord (record);
    EXPECT_FALSE (session.findClipOfRegion (7).has_value()) << "the regions of the document before are forgotten";
    EXPECT_EQ (session.findClipOfRegion (0), std::optional<int32_t> (4));

    const auto saved = session.getIntakeRecord();
    // Of the ids 4 and 9 only the first comes back, because a restore puts a single clip under key
    // zero. The other fields return unchanged.
    EXPECT_EQ (saved.regionClipIds, std::vector<int32_t> { 4 });
    EXPECT_EQ (saved.hopPhase, 3);
    EXPECT_TRUE (saved.clipsShown);
    EXPECT_EQ (saved.detectedScales.root, 5);
    EXPECT_EQ (saved.detectedScales.scaleIndex, 1);
    ASSERT_EQ (saved.detectedScales.candidates.size(), 2u);
    EXPECT_EQ (saved.detectedScales.candidates[1].root, 9);
    EXPECT_EQ (saved.detectedScales.candidates[1].score, 0.5f);

    session.forgetRegionClips();
    EXPECT_TRUE (session.getIntakeRecord().regionClipIds.empty());
}

TEST (SessionIntake, AnIntakeCallBuildsTheSessionsQueuedEntryIntoTheClipOfItsRegion)
{
    Session session;
    {
        // Held just for the insertion and released before runIntake is called.
        const juce::ScopedLock sl (session.getDocumentLock());
        session.getArrangement().insertSource (3, makeSteadyAnalysis (session.getArrangement(), 3, 200, 44100.0));
    }
    // The entry names its source by the host key only: the clip building finds the id in the
    // session's source maps.
    SessionProbe::bindHostSource (session, 77, 3);
    AudioSourceEntry entry;
    entry.regionKey = 42;
    entry.sourceKey = 77;
    // The entry covers 1.0 to 1.5 on the timeline, half a second, which matches a source end of
    // 0.5.
    entry.position = 1.0;
    entry.end = 1.5;
    entry.sourceEnd = 0.5;
    session.queueClipEntry (entry);

    IntakeTestEditor editor;
    bool sawTheSessionsState = false;
    session.runIntake ({ editor.sideBar, editor.panel, &editor, editor, editor }, [&] (TrackSourceIntakeContext& context)
    {
        // Compares addresses and not contents: equal copies would pass a comparison of values, yet
        // changes made to them would never reach the session.
        sawTheSessionsState = &context.sources.arrangement == &session.getArrangement()
                           && &context.pending == &session.getPendingSources();
        buildTrackClips (context.sources.arrangement, context.clips, context.clipEditor, context.sources.trackPanel);
    });
    EXPECT_TRUE (sawTheSessionsState);

    // Building uses the entry up: the region is no longer queued and is found through its clip
    // instead.
    EXPECT_EQ (session.findQueuedClipEntry (42), nullptr);
    const auto clipId = session.findClipOfRegion (42);
    ASSERT_TRUE (clipId.has_value());
    const auto* clip = session.getArrangement().getClip (*clipId);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->sourceId, 3);
    EXPECT_EQ (session.getCurrentClipId(), *clipId);
    // The editor received one reader, filed under the id of the new clip.
    EXPECT_EQ (editor.playerReaders.count (*clipId), 1u);
    EXPECT_TRUE (session.getIntakeRecord().clipsShown);
}

TEST (SessionIntake, RegionClipsChangeUnderTheLocksTheAudioThreadReadsThemUnder)
{
    // A host document's audio callback looks up the clips of the block's regions while the
    // host's document thread removes regions of the track, loads its record and clears it.
    ProducerSession session { SessionHosting::hostDocumentTrack };
    std::vector<uint64_t> keys;
    // Regions 1000 to 1063 get the clips 0 to 63, which gives the removal loop below enough steps
    // to run alongside many audio blocks.
    for (int i = 0; i < 64; ++i)
    {
        keys.push_back ((uint64_t) (1000 + i));
        SessionProbe::placeRegionClip (session, keys.back(), i);
    }
    keys.push_back (0);   // where a loaded record puts its clips

    std::atomic<bool> stop { false };
    // The thread reads the keys without a lock, so the vector must not change from here until the
    // join. Its buffer is its own and is shared with nobody.
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 256);
        while (! stop.load())
            session.renderTracks (juce::AudioSourceChannelInfo (&out, 0, 256), keys.data(), (int) keys.size(), 0);
    });
    // Waits for a first rendered block, so that the changes below meet a callback that is already
    // running and not a thread still starting.
    ASSERT_TRUE (waitUntil ([&] { return session.getPlaybackCounters().blocks.load() > 0; }));
    // Key 0 is among them although no clip is stored there yet, so forgetting an absent key must
    // do nothing.
    for (const auto key : keys)
        session.forgetRegionClip (key);
    session.restoreIntakeRecord ({ { 3, 4 }, 0, false, {} });
    EXPECT_EQ (session.findClipOfRegion (0), std::optional<int32_t> (3));
    session.forgetRegionClips();
    // Has to come before the join, since the audio loop ends only when it sees this flag.
    stop = true;
    audio.join();

    for (const auto key : keys)
        EXPECT_FALSE (session.findClipOfRegion (key).has_value());
}

} // namespace harlune::test
