/*
 * Runs queued source entries through clip building and checks the clips, undo steps and
 * notifications that come out. addAudioSourceEntry collects entries in the shared state, and
 * buildTrackClips empties that queue into the arrangement while telling the editor and the panel.
 * Both of those are fakes that note the calls for the tests to inspect. State and arrangement live
 * on between builds within a test, so a second build works on the clips of the first.
 */
#include "session/intake/ClipBuilding.h"

#include "FakeIntakeViews.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

#include <future>

namespace harlune
{
namespace
{

// Stands in for the session during a build. Calls the tests care about are logged in order and the
// rest do nothing. The document lock is the fake document's own, so arrangement and build share
// one lock, while the playback lock belongs to this class.
class FakeClipEditor : public ClipBuildingEditor
{
public:
    explicit FakeClipEditor (test::FakeDocumentEditor& d) : document (d) {}
    juce::CriticalSection& getPlaybackLock() override { return playbackLock; }
    juce::CriticalSection& getDocumentLock() override { return document.getDocumentLock(); }
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const override { return ranges; }
    void coverRange (float, float) override {}
    void syncTrackPlayer (int32_t id) override { synced.push_back (id); }
    void copyTrackPlayer (int32_t from, int32_t to) override { copies.push_back ({ from, to }); }
    void updateAllClips() override {}
    void createTrackPlayer (int32_t id, const AudioSourceEntry&, const TrackAnalysis&) override { players.push_back (id); }
    void resetStandalonePlayback() override {}
    void prepareTrackRendering() override { ++renderPreparations; }
    void clipsBuilt() override { ++builds; }

    test::FakeDocumentEditor& document;
    juce::CriticalSection playbackLock;
    std::vector<std::pair<float, float>> ranges;
    std::vector<int32_t> synced, players;
    std::vector<std::pair<int32_t, int32_t>> copies;
    int renderPreparations = 0, builds = 0;
};

// An arrangement with one source, id 0, and an empty clip queue. The document is declared first
// because arrangement and editor keep working with it, and sourceKeys precedes the state, which
// holds only a pointer to it.
struct ClipBuildingTest : ::testing::Test
{
    ClipBuildingTest()
    {
        // 1000 frames at 100 Hz with a hop of one sample, so frame f lies at f / 100 s and the
        // source lasts about 10 s.
        TrackAnalysis source;
        source.sampleRate = 100.0;
        source.hopSize = 1;
        for (int f = 0; f < 1000; ++f)
            source.frameTimes.push_back ((float) f / 100.0f);
        source.rawPitch.assign (1000, 10.0f);
        arrangement.initialise();
        arrangement.addSource (source);
        state.sourceKeyMap = &sourceKeys;
    }

    // An entry on source 0 at unchanged speed: sourceEnd is the length, so one from 3 to 5 reaches
    // 2 s into the source.
    AudioSourceEntry entry (double position, double end, bool overwrite = false)
    {
        AudioSourceEntry e;
        e.position = position;
        e.end = end;
        e.sourceEnd = end - position;
        e.sourceId = 0;
        e.overwrite = overwrite;
        return e;
    }

    test::FakeDocumentEditor document;
    Arrangement arrangement { document };
    FakeClipEditor editor { document };
    test::FakeTrackPanel panel;
    std::map<uint64_t, int32_t> sourceKeys;
    ClipBuildingState state;
};

TEST_F (ClipBuildingTest, EmptyListChangesNothing)
{
    EXPECT_TRUE (buildTrackClips (arrangement, state, editor, panel).empty());
    EXPECT_EQ (editor.renderPreparations, 0);
    EXPECT_TRUE (panel.changes.empty());
}

// The entry added last, at 1.0, becomes clip 0 and the one at 3.0 becomes clip 1. Both clips get a
// player, but rendering is prepared and the build announced once for the whole queue.
TEST_F (ClipBuildingTest, FirstClipIsClipOneAndEntriesAreTakenLastFirst)
{
    addAudioSourceEntry (state, entry (3.0, 5.0));
    addAudioSourceEntry (state, entry (1.0, 2.0));
    const auto regions = buildTrackClips (arrangement, state, editor, panel);

    EXPECT_EQ (regions, std::set<uint64_t> { 0 });
    ASSERT_NE (arrangement.getClip (0), nullptr);
    EXPECT_EQ (arrangement.getClip (0)->name, "Clip 1");
    EXPECT_DOUBLE_EQ (arrangement.getClip (0)->position, 1.0);
    EXPECT_DOUBLE_EQ (arrangement.getClip (1)->position, 3.0);
    EXPECT_EQ (state.currentClipId, 0);
    EXPECT_TRUE (state.clipsShown);
    // Two clips, yet one scroll, and it goes to the earlier position.
    ASSERT_EQ (panel.newTakeViews.size(), 1u);
    EXPECT_FLOAT_EQ (panel.newTakeViews[0], 1.0f);
    EXPECT_EQ (editor.players, (std::vector<int32_t> { 0, 1 }));
    EXPECT_EQ (editor.renderPreparations, 1);
    EXPECT_EQ (editor.builds, 1);
    EXPECT_TRUE (state.entries.empty());
}

TEST_F (ClipBuildingTest, ThePanelFollowsOnceAfterTheLocksAreReleased)
{
    // Another thread must be able to take both locks while the panel fits itself: the audio
    // thread only tries the playback lock and would otherwise play silence meanwhile.
    std::vector<bool> locksFree;
    // The attempt has to come from another thread: a JUCE CriticalSection is re-entrant, so trying
    // it on the building thread would succeed even with the lock held. The get() waits for the
    // answer, so it describes the moment of the panel's callback.
    const auto otherThreadCanLock = [this]
    {
        return std::async (std::launch::async, [this]
        {
            const juce::ScopedTryLock playback (editor.getPlaybackLock());
            const juce::ScopedTryLock documentLock (editor.getDocumentLock());
            return playback.isLocked() && documentLock.isLocked();
        }).get();
    };
    panel.onArrangementChanged = [&] { locksFree.push_back (otherThreadCanLock()); };

    // A new document's two first clips: fitted to the clips (the second was built with the first
    // shown), then scrolled to the earlier one.
    addAudioSourceEntry (state, entry (3.0, 5.0));
    addAudioSourceEntry (state, entry (1.0, 2.0));
    buildTrackClips (arrangement, state, editor, panel);
    ASSERT_EQ (panel.changes.size(), 1u);
    EXPECT_TRUE (panel.changes[0].fitHorizontalZoom && panel.changes[0].fitAmplitude && ! panel.changes[0].keepSelection);
    EXPECT_EQ (panel.newTakeViews, std::vector<float> { 1.0f });

    // A first clip alone keeps the zoom and is scrolled to; a clip added to a shown document is
    // fitted and not scrolled to.
    struct Case { bool shown; bool fitted; size_t views; };
    for (const auto& c : { Case { false, false, 1 }, Case { true, true, 0 } })
    {
        state.clipsShown = c.shown;
        panel.changes.clear();
        panel.newTakeViews.clear();
        addAudioSourceEntry (state, entry (6.0, 7.0));
        buildTrackClips (arrangement, state, editor, panel);
        ASSERT_EQ (panel.changes.size(), 1u);
        EXPECT_EQ (panel.changes[0].fitHorizontalZoom, c.fitted);
        EXPECT_EQ (panel.newTakeViews.size(), c.views);
    }
    // One entry for each of the three builds, so the panel was called once per build and found
    // both locks free each time.
    EXPECT_EQ (locksFree, (std::vector<bool> { true, true, true }));
}

// Ids 0 to 7 are handed out, then 7 is left among the removed clips, 6 is gone from both lists and
// 5 is back. Counting live clips alone would give 6 as the next id; the removed 7 still counts, so
// the new clip gets 8 and can't collide with a clip that may be restored.
TEST_F (ClipBuildingTest, NextIdCountsRemovedClips)
{
    for (int i = 0; i < 8; ++i)
        addAudioSourceEntry (state, entry (i, i + 0.5));
    buildTrackClips (arrangement, state, editor, panel);
    arrangement.removeClip (7);
    arrangement.removeClip (6);
    arrangement.removeClip (5);
    arrangement.restoreClip (5);
    arrangement.removedClips.erase (6);

    addAudioSourceEntry (state, entry (20.0, 21.0));
    buildTrackClips (arrangement, state, editor, panel);
    ASSERT_NE (arrangement.getClip (8), nullptr);
    EXPECT_EQ (arrangement.getClip (8)->name, "Clip 9");
}

TEST_F (ClipBuildingTest, OverwriteInsideAClipCutsItAndAddsATailAsOneStep)
{
    addAudioSourceEntry (state, entry (1.0, 8.0));
    buildTrackClips (arrangement, state, editor, panel);
    // Counted after the first build, so that only the steps of the overwrite are compared.
    const int stepsBefore = arrangement.getNumUndoSteps();

    // Clip 0 spans 1 to 8. Overwriting 2 to 5 trims it to 1 to 2, puts the new clip 1 in the gap
    // and adds clip 2 for the rest, 5 to 8.
    addAudioSourceEntry (state, entry (2.0, 5.0, true));
    buildTrackClips (arrangement, state, editor, panel);

    ASSERT_EQ (arrangement.getNumUndoSteps(), stepsBefore + 1);
    const auto& step = arrangement.getUndoStep (arrangement.getNumUndoSteps() - 1);
    EXPECT_EQ (step.clipId, 1);
    ASSERT_EQ (step.records.size(), 1u);
    EXPECT_EQ (step.records[0].kind, 25);
    // The record names the clips on either side of the edit: 0 was there before, 1 and 2 came with
    // it.
    EXPECT_EQ (step.records[0].extraBefore, (std::vector<int32_t> { 0 }));
    EXPECT_EQ (step.records[0].extraAfter, (std::vector<int32_t> { 1, 2 }));

    EXPECT_DOUBLE_EQ (arrangement.getClip (0)->endTime, 2.0);
    ASSERT_NE (arrangement.getClip (2), nullptr);
    EXPECT_DOUBLE_EQ (arrangement.getClip (2)->position, 5.0);
    EXPECT_DOUBLE_EQ (arrangement.getClip (2)->endTime, 8.0);
    EXPECT_EQ (arrangement.getClip (2)->name, "Clip 3");
    // The tail gets a source id of its own instead of sharing source 0, and its player is copied
    // from the clip it was cut from.
    EXPECT_NE (arrangement.getClip (2)->sourceId, 0);
    EXPECT_EQ (editor.copies, (std::vector<std::pair<int32_t, int32_t>> { { 0, 2 } }));
}

// The old clip, 3 to 4, lies wholly within the new 2 to 5, so nothing of it is left to trim. It
// moves to the removed clips, and the new clip takes id 1 rather than reusing 0.
TEST_F (ClipBuildingTest, OverwriteTakesOffACoveredClipAndLeavesItForUndo)
{
    addAudioSourceEntry (state, entry (3.0, 4.0));
    buildTrackClips (arrangement, state, editor, panel);
    addAudioSourceEntry (state, entry (2.0, 5.0, true));
    buildTrackClips (arrangement, state, editor, panel);

    EXPECT_EQ (arrangement.getClip (0), nullptr);
    EXPECT_NE (arrangement.getRemovedClip (0), nullptr);
    EXPECT_NE (arrangement.getClip (1), nullptr);
}

} // namespace
} // namespace harlune
