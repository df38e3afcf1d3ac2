/*
 * Posts analysis progress and content changes to a HostNotificationQueue and checks what a
 * SimulatedHost has recorded after sendPendingNotifications. Posting only stores; sending delivers
 * what is pending and leaves nothing behind for the next send. Between two sends, progress of one
 * source collapses to its latest value and content changes of one object merge into one. What has
 * already been sent decides whether progress goes out as started or as updated.
 */
#include "platform/HostNotificationQueue.h"
#include "support/SimulatedHost.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using State = HostAnalysisProgressState;

// The member order matters: the sources and the queue are initialised from host, so host has to be
// declared first. It is then also destroyed last, after the queue that points to it.
struct Fixture
{
    SimulatedHost host;
    HostAudioSource& source = host.addAudioSource ("a", 44100.0, { std::vector<float> (4) });
    HostAudioSource& other = host.addAudioSource ("b", 44100.0, { std::vector<float> (4) });
    HostNotificationQueue queue { &host };
};

TEST (HostNotificationQueue, AnalysisGoesOutAsStartedUpdatedCompleted)
{
    Fixture f;
    f.queue.postAnalysisProgress (f.source, 0.1f);
    EXPECT_TRUE (f.host.getAnalysisNotifications().empty()); // only when the host asks

    f.queue.sendPendingNotifications();
    f.queue.postAnalysisProgress (f.source, 0.2f);
    f.queue.postAnalysisProgress (f.source, 0.3f); // merged with the one before
    f.queue.sendPendingNotifications();
    f.queue.postAnalysisCompleted (f.source);
    f.queue.sendPendingNotifications();
    // Nothing was posted since the previous send, so this one must add nothing; the count of 3
    // below would show a repeated completion.
    f.queue.sendPendingNotifications();

    const auto sent = f.host.getAnalysisNotifications();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].state, State::started);
    EXPECT_FLOAT_EQ (sent[0].value, 0.1f);
    EXPECT_EQ (sent[1].state, State::updated);
    // 0.2 and 0.3 were both posted before the second send, and only the later value arrives.
    EXPECT_FLOAT_EQ (sent[1].value, 0.3f);
    EXPECT_EQ (sent[2].state, State::completed);

    // A new analysis of the same source starts again.
    f.queue.postAnalysisProgress (f.source, 0.5f);
    f.queue.sendPendingNotifications();
    EXPECT_EQ (f.host.getAnalysisNotifications().back().state, State::started);
}

TEST (HostNotificationQueue, CompletionWithoutProgressStillStartsFirst)
{
    Fixture f;
    f.queue.postAnalysisCompleted (f.other);
    f.queue.sendPendingNotifications();
    const auto sent = f.host.getAnalysisNotifications();
    // The host never sees a completion without a start, so one post yields two notifications here.
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].state, State::started);
    EXPECT_EQ (sent[1].state, State::completed);
    EXPECT_EQ (sent[1].source, &f.other);
}

// A source analysed again (its content changed: the running job stops, a new one starts) before
// the host asked for model updates: the host hears the first analysis complete, then the new one
// start, never the new one's progress before the old one's completion.
TEST (HostNotificationQueue, AnAnalysisStartedBeforeTheLastCompletionWasSentFollowsIt)
{
    Fixture f;
    f.queue.postAnalysisProgress (f.source, 0.4f);
    f.queue.sendPendingNotifications();
    f.queue.postAnalysisCompleted (f.source);
    // The completion above is still unsent, so this progress belongs to a new analysis and must
    // not replace or overtake it. The next send delivers completed, then started with 0.2, the 0.0
    // having been merged away.
    f.queue.postAnalysisProgress (f.source, 0.0f);
    f.queue.postAnalysisProgress (f.source, 0.2f);
    f.queue.sendPendingNotifications();
    f.queue.postAnalysisProgress (f.source, 0.6f);
    f.queue.sendPendingNotifications();

    const auto sent = f.host.getAnalysisNotifications();
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_EQ (sent[1].state, State::completed);
    EXPECT_EQ (sent[2].state, State::started);
    EXPECT_FLOAT_EQ (sent[2].value, 0.2f);
    EXPECT_EQ (sent[3].state, State::updated);
    EXPECT_FLOAT_EQ (sent[3].value, 0.6f);

    // Both analyses over before the host asks: completed, started, completed.
    f.queue.postAnalysisCompleted (f.source);
    f.queue.sendPendingNotifications();
    f.queue.postAnalysisProgress (f.source, 0.1f);
    f.queue.postAnalysisCompleted (f.source);
    // This begins a second analysis while the first one's start and completion are both still
    // pending. The two pairs must stay separate: the send gives started, completed, started,
    // completed.
    f.queue.postAnalysisProgress (f.source, 0.0f);
    f.queue.postAnalysisCompleted (f.source);
    f.queue.sendPendingNotifications();
    std::vector<State> states;
    for (const auto& n : f.host.getAnalysisNotifications())
        states.push_back (n.state);
    // The first four states come from the sends above, the fifth from completing the analysis at
    // 0.6, and the last four from the two analyses that ran between sends.
    EXPECT_EQ (states, (std::vector<State> { State::started, State::completed, State::started, State::updated,
                                             State::completed, State::started, State::completed,
                                             State::started, State::completed }));
}

TEST (HostNotificationQueue, ContentChangesOfOneObjectAreMerged)
{
    Fixture f;
    auto& modification = f.host.addAudioModification (f.source, "m");
    auto& sequence = f.host.addRegionSequence ("track", 0);
    auto& region = f.host.addPlaybackRegion (modification, sequence, 0.0, 1.0);

    // The flags name what did not change, so merging keeps only the bits set in both posts: 29 is
    // 11101 and 30 is 11110, which leaves 11100, or 28. Joining them with OR would give 31 and
    // hide changes from the host.
    f.queue.postPlaybackRegionContentChanged (region, 29);
    f.queue.postPlaybackRegionContentChanged (region, 30);
    f.queue.postAudioModificationContentChanged (modification, 29);
    f.queue.postAudioSourceContentChanged (f.source, HostContentUnchanged::everythingChanged);
    f.queue.postDocumentDataChanged();
    f.queue.sendPendingNotifications();
    f.queue.sendPendingNotifications();

    const auto changes = f.host.getContentChanges();
    // Four content posts give three entries, since the two for the region are one. They arrive as
    // source, modification, region, the reverse of the order in which they were posted.
    ASSERT_EQ (changes.size(), 3u);
    EXPECT_EQ (changes[0].kind, SimulatedHost::ContentObject::audioSource);
    EXPECT_EQ (changes[0].unchangedFlags, 0u);
    EXPECT_EQ (changes[1].kind, SimulatedHost::ContentObject::audioModification);
    EXPECT_EQ (changes[1].unchangedFlags, 29u);
    EXPECT_EQ (changes[2].kind, SimulatedHost::ContentObject::playbackRegion);
    EXPECT_EQ (changes[2].object, &region);
    EXPECT_EQ (changes[2].unchangedFlags, 28u);
    EXPECT_EQ (f.host.getDocumentDataChangedCount(), 1);
}

TEST (HostNotificationQueue, WithoutModelUpdatesNothingIsKept)
{
    SimulatedHost host;
    auto& source = host.addAudioSource ("a", 44100.0, { std::vector<float> (4) });
    // With a null host pointer the queue has nobody to notify, so the posts and the send below
    // must run through without using it.
    HostNotificationQueue queue (nullptr);
    EXPECT_FALSE (queue.hostTakesModelUpdates());
    queue.postAnalysisProgress (source, 0.5f);
    queue.postAudioSourceContentChanged (source, 0);
    queue.sendPendingNotifications();
    EXPECT_TRUE (host.getAnalysisNotifications().empty());
    EXPECT_TRUE (host.getContentChanges().empty());
}

} // namespace
} // namespace harlune
