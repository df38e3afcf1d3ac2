/*
 * Checks how analysis progress of audio sources is thinned out and passed to a host. Reports go
 * into a notification queue, and a simulated host records what arrives when
 * sendPendingNotifications() runs. The reports object keeps a last value per source, which decides
 * whether a new one is worth sending and whether the analysis has already completed. The last test
 * does this from several threads while the queue is being sent.
 */
#include "model/AnalysisProgressReports.h"
#include "support/SimulatedHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune
{
namespace
{

using State = HostAnalysisProgressState;

// Connects host, queue and reports for one source. The declaration order is needed: source comes
// from host, queue takes its address and reports takes queue.
struct Fixture
{
    SimulatedHost host;
    HostAudioSource& source = host.addAudioSource ("s", 44100.0, { std::vector<float> (10) });
    HostNotificationQueue queue { &host };
    AnalysisProgressReports reports { queue };

    // Sends what is waiting and returns the values of every notification the host has recorded so
    // far, so the expected lists grow from call to call.
    std::vector<float> sentValues()
    {
        queue.sendPendingNotifications();
        std::vector<float> values;
        for (const auto& n : host.getAnalysisNotifications())
            values.push_back (n.value);
        return values;
    }
};

TEST (AnalysisProgressReports, SmallStepsAreDropped)
{
    Fixture f;
    struct Step { float progress; bool reported; };
    // The distance counts from the last reported value, not from the last call: 0.031 is just
    // 0.006 above the dropped 0.025 but 0.011 above 0.02, so it goes out. The first value is
    // measured from 0.
    const Step steps[] { { 0.005f, false }, { 0.009f, false }, { 0.02f, true }, { 0.025f, false }, { 0.031f, true } };

    std::vector<float> expected;
    for (const auto& step : steps)
    {
        f.reports.notifyAnalysisProgress (f.source, step.progress);
        if (step.reported)
            expected.push_back (step.progress);
        // Sending after each step keeps a waiting notification from being merged with the next
        // one.
        EXPECT_EQ (f.sentValues(), expected) << step.progress;
    }
    EXPECT_FLOAT_EQ (f.reports.getLastProgress (f.source), 0.031f);

    const auto notifications = f.host.getAnalysisNotifications();
    // No start was announced, so the first progress that passes goes out as the start, with value
    // 0.02.
    EXPECT_EQ (notifications[0].state, State::started);
    EXPECT_EQ (notifications[1].state, State::updated);
}

TEST (AnalysisProgressReports, NothingAfterCompletion)
{
    Fixture f;
    f.reports.notifyAnalysisProgress (f.source, 0.5f);
    f.reports.notifyAnalysisCompleted (f.source);
    EXPECT_EQ (f.reports.getLastProgress (f.source), 1.0f);
    // The last value is 1 after completion, and a late 0.6 is dropped until a new start resets it.
    f.reports.notifyAnalysisProgress (f.source, 0.6f);

    f.queue.sendPendingNotifications();
    const auto notifications = f.host.getAnalysisNotifications();
    ASSERT_EQ (notifications.size(), 2u);
    EXPECT_EQ (notifications[0].state, State::started);
    EXPECT_EQ (notifications[1].state, State::completed);
}

TEST (AnalysisProgressReports, AStartIsSentAtOnceAndCountsFromZero)
{
    Fixture f;
    f.reports.notifyAnalysisStarted (f.source);
    EXPECT_EQ (f.sentValues(), std::vector<float> { 0.0f });
    EXPECT_EQ (f.host.getAnalysisNotifications()[0].state, State::started);

    f.reports.notifyAnalysisProgress (f.source, 0.005f);     // the sparse rule still holds
    f.reports.notifyAnalysisProgress (f.source, 0.02f);
    EXPECT_EQ (f.sentValues(), (std::vector<float> { 0.0f, 0.02f }));
    EXPECT_EQ (f.host.getAnalysisNotifications()[1].state, State::updated);

    // A second analysis of the same source after the first completed: its progress is reported
    // again (it goes out with its start, both between two model updates).
    f.reports.notifyAnalysisCompleted (f.source);
    f.reports.notifyAnalysisStarted (f.source);
    EXPECT_EQ (f.reports.getLastProgress (f.source), 0.0f);
    f.reports.notifyAnalysisProgress (f.source, 0.3f);
    const auto values = f.sentValues();
    const auto notifications = f.host.getAnalysisNotifications();
    // Start, update, completion and second start make four. The 0.3 has no entry of its own: it
    // merged into the waiting start, which therefore carries 0.3 instead of 0.
    ASSERT_EQ (notifications.size(), 4u);
    EXPECT_EQ (notifications[2].state, State::completed);
    EXPECT_EQ (notifications[3].state, State::started);
    EXPECT_FLOAT_EQ (values.back(), 0.3f);
}

TEST (AnalysisProgressReports, WithoutModelUpdatesNothingIsSentButValuesAreKept)
{
    SimulatedHost host;
    auto& source = host.addAudioSource ("s", 44100.0, { std::vector<float> (10) });
    // A queue without a host stands for missing model updates; the last values must still follow
    // progress, completion and restart.
    HostNotificationQueue queue (nullptr);
    AnalysisProgressReports reports (queue);

    reports.notifyAnalysisProgress (source, 0.4f);
    EXPECT_FLOAT_EQ (reports.getLastProgress (source), 0.4f);
    reports.notifyAnalysisCompleted (source);
    reports.notifyAnalysisStarted (source);
    EXPECT_EQ (reports.getLastProgress (source), 0.0f);
    queue.sendPendingNotifications();
    EXPECT_TRUE (host.getAnalysisNotifications().empty());
}

TEST (AnalysisProgressReports, ConcurrentReportersKeepEachSourceInOrder)
{
    constexpr int reporters = 8;
    SimulatedHost host;
    std::vector<HostAudioSource*> sources;
    for (int i = 0; i < reporters; ++i)
        sources.push_back (&host.addAudioSource (juce::String (i), 44100.0, { std::vector<float> (10) }));
    HostNotificationQueue queue (&host);
    AnalysisProgressReports reports (queue);

    std::atomic<int> running { reporters };
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run. Steps of 0.001 lie
    // far below the reporting threshold, so most calls are dropped.
    for (int t = 0; t < reporters; ++t)
        threads.emplace_back ([&, t]
        {
            for (int step = 1; step <= 1000; ++step)
            {
                reports.notifyAnalysisProgress (*sources[(size_t) t], (float) step / 1000.0f);
                reports.notifyAnalysisProgress (*sources[0], (float) step / 1000.0f); // a shared source
            }
            reports.notifyAnalysisCompleted (*sources[(size_t) t]);
            // Counts down after the completion is queued, so the loop below cannot end before the
            // workers have made their last reports. Whatever is then still waiting goes out with
            // the send after the joins.
            --running;
        });

    // The host asks for model updates while the workers report.
    while (running > 0)
        queue.sendPendingNotifications();
    for (auto& thread : threads)
        thread.join();
    queue.sendPendingNotifications();

    std::map<const HostAudioSource*, std::vector<SimulatedHost::AnalysisNotification>> bySource;
    for (const auto& n : host.getAnalysisNotifications())
        bySource[n.source].push_back (n);

    // Source 0 is left out because eight threads report on it and thread 0 may complete it while
    // others go on; for that one, having any notification is enough.
    for (int t = 1; t < reporters; ++t)
    {
        const auto& list = bySource[sources[(size_t) t]];
        ASSERT_GE (list.size(), 2u);
        EXPECT_EQ (list.front().state, State::started);
        EXPECT_EQ (list.back().state, State::completed);
        // Covers the entries between start and completion. Values must rise strictly, so neither
        // merging nor a send in the middle may repeat or reorder them.
        for (size_t i = 1; i + 1 < list.size(); ++i)
        {
            EXPECT_EQ (list[i].state, State::updated);
            EXPECT_GT (list[i].value, list[i - 1].value);
        }
    }
    EXPECT_FALSE (bySource[sources[0]].empty());
}

} // namespace
} // namespace harlune
