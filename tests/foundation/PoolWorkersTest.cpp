#include "PoolTestSupport.h"

#include "foundation/PoolWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace harlune
{
namespace
{

using test::GatedJob;
using test::waitUntil;

/** A gated job that notes the thread it ran on and what the pool said while it ran. */
struct NotingJob : GatedJob
{
    using GatedJob::GatedJob;

    JobStatus runJob() override
    {
        thread = std::this_thread::get_id();
        wasCurrent = GlobalThreadPoolJob::getCurrentJob() == this;
        wasRunning = isRunning();
        return GatedJob::runJob();
    }

    std::atomic<std::thread::id> thread {};
    std::atomic<bool> wasCurrent { false }, wasRunning { false };
};

/** Workers that have all gone to sleep: from here on every wake-up is one a job asked for. */
std::unique_ptr<PoolWorkers> makeIdleWorkers (int n)
{
    auto workers = std::make_unique<PoolWorkers> (n);
    EXPECT_TRUE (waitUntil ([&] { return workers->getNumIdle() == n; }));
    return workers;
}

//==============================================================================
TEST (PoolWorkers, AJobAddedToIdleWorkersWakesOneOfThem)
{
    auto workers = makeIdleWorkers (8);
    NotingJob job;
    job.gate.open();
    workers->add (&job, false);

    ASSERT_TRUE (waitUntil ([&] { return ! workers->contains (&job); }));
    EXPECT_TRUE (job.finished);
    EXPECT_TRUE (job.wasCurrent);
    EXPECT_TRUE (job.wasRunning);
    EXPECT_FALSE (job.isRunning());
    EXPECT_EQ (GlobalThreadPoolJob::getCurrentJob(), nullptr);   // not a worker

    ASSERT_TRUE (waitUntil ([&] { return workers->getNumIdle() == 8; }));
    EXPECT_EQ (workers->getNumWakeUps(), 1u);
}

// Each job wakes a worker of its own while any sleeps; a job added while all are busy wakes
// nobody and goes to the first worker that finishes.
TEST (PoolWorkers, JobsRunOnAsManyWorkersAsThereAreJobsAndWaitWhenAllAreBusy)
{
    constexpr int n = 4;
    auto workers = makeIdleWorkers (n);
    std::vector<std::unique_ptr<NotingJob>> jobs;
    for (int i = 0; i < n; ++i)
    {
        jobs.push_back (std::make_unique<NotingJob>());
        workers->add (jobs.back().get(), false);
    }
    ASSERT_TRUE (waitUntil ([&] { return std::all_of (jobs.begin(), jobs.end(), [] (auto& j) { return j->started.load(); }); }));
    std::set<std::thread::id> threads;
    for (auto& j : jobs)
        threads.insert (j->thread.load());
    EXPECT_EQ ((int) threads.size(), n);
    EXPECT_EQ (workers->getNumWakeUps(), (uint64_t) n);
    EXPECT_EQ (workers->getNumIdle(), 0);

    NotingJob waiting;
    workers->add (&waiting, false);
    EXPECT_TRUE (workers->contains (&waiting));
    jobs[2]->gate.open();
    ASSERT_TRUE (waitUntil ([&] { return waiting.started.load(); }));
    EXPECT_EQ (waiting.thread.load(), jobs[2]->thread.load());
    EXPECT_EQ (workers->getNumWakeUps(), (uint64_t) n);

    waiting.gate.open();
    for (auto& j : jobs)
        j->gate.open();
    ASSERT_TRUE (waitUntil ([&] { return workers->getNumIdle() == n; }));
    EXPECT_FALSE (workers->contains (&waiting));
}

TEST (PoolWorkers, RemovingAWaitingJobTakesItOutUnrunAndDeletesItWhenOwned)
{
    auto workers = makeIdleWorkers (1);
    GatedJob busy;
    workers->add (&busy, false);
    ASSERT_TRUE (waitUntil ([&] { return busy.started.load(); }));

    std::atomic<int> destroyed { 0 };
    auto* owned = new GatedJob (&destroyed);
    GatedJob kept;
    workers->add (owned, true);
    workers->add (&kept, false);

    workers->remove (owned);
    EXPECT_EQ (destroyed.load(), 1);
    workers->remove (&kept);
    EXPECT_FALSE (workers->contains (&kept));
    EXPECT_TRUE (kept.shouldExit());

    busy.gate.open();
    ASSERT_TRUE (waitUntil ([&] { return ! workers->contains (&busy); }));
    ASSERT_TRUE (waitUntil ([&] { return workers->getNumIdle() == 1; }));
    EXPECT_FALSE (kept.started);
}

TEST (PoolWorkers, RemovingARunningJobTellsItToStopAndWaitsForIt)
{
    auto workers = makeIdleWorkers (2);
    GatedJob job;
    workers->add (&job, false);
    ASSERT_TRUE (waitUntil ([&] { return job.started.load(); }));

    workers->remove (&job);   // the gate stays shut: only the exit flag ends the job
    EXPECT_TRUE (job.finished);
    EXPECT_FALSE (workers->contains (&job));
    workers->remove (&job);   // no longer listed: nothing to do
}

TEST (PoolWorkers, AJobThatAsksToRunAgainRunsAgainUntilItIsDone)
{
    struct Repeating final : GlobalThreadPoolJob
    {
        JobStatus runJob() override { return ++runs < 5 ? jobNeedsRunningAgain : jobHasFinished; }
        std::atomic<int> runs { 0 };
    };
    auto workers = makeIdleWorkers (2);
    Repeating job;
    workers->add (&job, false);
    ASSERT_TRUE (waitUntil ([&] { return ! workers->contains (&job); }));
    EXPECT_EQ (job.runs.load(), 5);
}

// Stopping with jobs in flight: the running ones are told to stop and waited for, the waiting
// ones never start; the workers delete the jobs they own either way, and a job added after the
// stop never runs.
TEST (PoolWorkers, StoppingEndsTheRunningJobsAndDropsTheWaitingOnes)
{
    std::atomic<int> destroyed { 0 };
    GatedJob running, waiting, late;
    auto* runningOwned = new GatedJob (&destroyed);
    auto* waitingOwned = new GatedJob (&destroyed);
    {
        auto workers = makeIdleWorkers (2);
        workers->add (&running, false);
        workers->add (runningOwned, true);
        ASSERT_TRUE (waitUntil ([&] { return running.started && runningOwned->started; }));
        workers->add (&waiting, false);
        workers->add (waitingOwned, true);

        workers->stop();
        EXPECT_TRUE (running.finished);
        EXPECT_FALSE (waiting.started);
        EXPECT_FALSE (workers->contains (&running));
        EXPECT_FALSE (workers->contains (&waiting));
        EXPECT_EQ (destroyed.load(), 2);

        workers->add (&late, false);
    }
    EXPECT_FALSE (late.started);
    EXPECT_TRUE (running.shouldExit());
    EXPECT_TRUE (waiting.shouldExit());
}

} // namespace
} // namespace harlune
