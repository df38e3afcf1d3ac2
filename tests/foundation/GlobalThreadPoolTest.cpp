/*
 * Puts jobs and processing clients through a real pool, then compares its counts, its schedule and
 * what the fakes recorded. Tests that need a pool build it locally, and the static calls then
 * reach that instance. Closed gates hold jobs and render steps in a known state, and waitUntil
 * bridges the time another thread needs to get there. A job the test owns must have finished, been
 * removed or outlived the pool before it is destroyed, because a worker could still be running it.
 */
#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace harlune
{
namespace
{

using test::FakeClient;
using test::GatedJob;
using test::waitUntil;

//==============================================================================
struct PoolSize { int cpus, workers, cap; };

class GlobalThreadPoolSizeTest : public ::testing::TestWithParam<PoolSize> {};

TEST_P (GlobalThreadPoolSizeTest, WorkerCountAndAnalysisCapFollowTheProcessorCount)
{
    const auto p = GetParam();
    GlobalThreadPool pool (p.cpus);

    EXPECT_EQ (GlobalThreadPool::getInstance(), &pool);
    EXPECT_EQ (pool.getNumWorkers(), p.workers);
    EXPECT_EQ (pool.getLimitedCap(), p.cap);
    EXPECT_EQ (pool.getNumProcessingThreads(), 0);
}

// The expected cap is one less than the worker count, with a floor of 1: 8 processors give 8
// workers and a cap of 7, while 1 processor gives a cap of 1 and not 0, which would leave limited
// jobs waiting for ever.
INSTANTIATE_TEST_SUITE_P (Cpus, GlobalThreadPoolSizeTest,
                          ::testing::Values (PoolSize { 1, 1, 1 }, PoolSize { 2, 2, 1 },
                                             PoolSize { 4, 4, 3 }, PoolSize { 8, 8, 7 }));

TEST (GlobalThreadPool, WithoutAnInstanceNothingRunsAndQueriesAnswerFalse)
{
    // A live pool would take the jobs below and change every answer, so the test ends here if
    // there is one.
    ASSERT_EQ (GlobalThreadPool::getInstance(), nullptr);

    GatedJob kept;
    GlobalThreadPool::addJob (&kept, false, true);
    EXPECT_FALSE (GlobalThreadPool::contains (&kept));
    GlobalThreadPool::removeJob (&kept);

    std::atomic<int> destroyed { 0 };
    // With no worker to hand it to, addJob itself has to delete a job it was given to own, so the
    // counter can be read straight after the call without waiting.
    GlobalThreadPool::addJob (new GatedJob (&destroyed), true, false);   // not leaked
    EXPECT_EQ (destroyed.load(), 1);

    FakeClient client;
    GlobalThreadPool::addProcessingClient (&client);
    GlobalThreadPool::expediteProcessingClient (&client);
    GlobalThreadPool::removeProcessingClient (&client);
    EXPECT_FALSE (kept.started.load());
}

//==============================================================================
TEST (GlobalThreadPool, LimitedJobsBeyondTheCapWaitFirstInFirstOut)
{
    GlobalThreadPool pool (4);   // cap 3
    std::vector<std::unique_ptr<GatedJob>> jobs;
    for (int i = 0; i < 5; ++i)
    {
        jobs.push_back (std::make_unique<GatedJob>());
        GlobalThreadPool::addJob (jobs.back().get(), false, true);
    }

    // Four workers and a cap of 3 leave one worker free, so the last two jobs wait because of the
    // cap and not for lack of a thread.
    ASSERT_TRUE (waitUntil ([&] { return jobs[0]->started && jobs[1]->started && jobs[2]->started; }));
    EXPECT_EQ (pool.getLimitedCount(), 3);
    EXPECT_EQ (pool.getNumPendingJobs(), 2);
    for (auto& j : jobs)
        EXPECT_TRUE (GlobalThreadPool::contains (j.get()));

    // Destroying a placed job gives its place to the oldest waiting one.
    GlobalThreadPool::removeJob (jobs[1].get());
    // The reset both frees the place and leaves a null pointer, which the clean-up loop at the end
    // has to skip.
    jobs[1].reset();
    ASSERT_TRUE (waitUntil ([&] { return jobs[3]->started.load(); }));
    EXPECT_FALSE (jobs[4]->started);
    // The count is back at 3 because the freed place went straight to jobs[3]; the pending count
    // fell from 2 to 1.
    EXPECT_EQ (pool.getLimitedCount(), 3);
    EXPECT_EQ (pool.getNumPendingJobs(), 1);

    // These gates are still shut, so removal is what ends the running jobs. It has to come before
    // the vector goes, which is destroyed ahead of the pool because it was declared after it.
    for (auto& j : jobs)
        if (j != nullptr)
            GlobalThreadPool::removeJob (j.get());
}

// A place freed hands the oldest waiting job to the workers like any added job: it wakes one
// sleeping worker, and only once the finished job is destroyed.
TEST (GlobalThreadPool, AFreedPlaceWakesOneWorkerForTheOldestWaitingJob)
{
    GlobalThreadPool pool (4);   // cap 3
    // A worker still on its way to sleep could pick up a job without being woken, which would make
    // the wake-up counts below too low.
    ASSERT_TRUE (waitUntil ([&] { return pool.getNumIdleWorkers() == 4; }));
    std::vector<std::unique_ptr<GatedJob>> jobs;
    for (int i = 0; i < 5; ++i)
    {
        jobs.push_back (std::make_unique<GatedJob>());
        GlobalThreadPool::addJob (jobs.back().get(), false, true);
    }
    ASSERT_TRUE (waitUntil ([&] { return jobs[0]->started && jobs[1]->started && jobs[2]->started; }));
    // Five jobs were added but only three wake-ups are counted: the two beyond the cap wake
    // nobody.
    EXPECT_EQ (pool.getNumWorkerWakeUps(), 3u);

    jobs[0]->gate.open();
    // Two idle workers are the one that never had a job and the one that has just finished
    // jobs[0]; the other two still run jobs[1] and jobs[2]. Waiting for this makes sure a worker
    // was free when jobs[3] is seen not to have started.
    ASSERT_TRUE (waitUntil ([&] { return ! GlobalThreadPool::contains (jobs[0].get()) && pool.getNumIdleWorkers() == 2; }));
    EXPECT_FALSE (jobs[3]->started);
    jobs[0].reset();
    ASSERT_TRUE (waitUntil ([&] { return jobs[3]->started.load(); }));
    EXPECT_EQ (pool.getNumWorkerWakeUps(), 4u);
    EXPECT_FALSE (jobs[4]->started);

    for (auto& j : jobs)
        if (j != nullptr)
            GlobalThreadPool::removeJob (j.get());
}

TEST (GlobalThreadPool, AFinishedJobKeepsItsPlaceUntilItIsDestroyed)
{
    GlobalThreadPool pool (2);   // cap 1
    auto first = std::make_unique<GatedJob>();
    auto second = std::make_unique<GatedJob>();
    GlobalThreadPool::addJob (first.get(), false, true);
    GlobalThreadPool::addJob (second.get(), false, true);

    // Opened only after both jobs are added, so the second one is sure to have found the single
    // place taken.
    first->gate.open();
    ASSERT_TRUE (waitUntil ([&] { return ! GlobalThreadPool::contains (first.get()); }));
    EXPECT_TRUE (first->finished);
    EXPECT_TRUE (GlobalThreadPool::contains (second.get()));
    // The job has ended and left the workers' list, yet the object still exists and holds the only
    // place, so the second job stays pending.
    EXPECT_EQ (pool.getNumPendingJobs(), 1);
    EXPECT_FALSE (second->started);

    first.reset();
    ASSERT_TRUE (waitUntil ([&] { return second->started.load(); }));
    GlobalThreadPool::removeJob (second.get());
    EXPECT_TRUE (second->finished);   // told to stop and waited for
    EXPECT_FALSE (GlobalThreadPool::contains (second.get()));
}

TEST (GlobalThreadPool, RemovingAPendingJobGivesNoPlaceBackWhenItIsDestroyed)
{
    GlobalThreadPool pool (2);   // cap 1
    auto placed = std::make_unique<GatedJob>();
    auto waiting = std::make_unique<GatedJob>();
    GlobalThreadPool::addJob (placed.get(), false, true);
    GlobalThreadPool::addJob (waiting.get(), false, true);

    // This job never got a place, so destroying it must leave the count alone. If its destructor
    // gave one back, the count would drop from 1 to 0 while the other job still holds its place.
    GlobalThreadPool::removeJob (waiting.get());
    EXPECT_FALSE (GlobalThreadPool::contains (waiting.get()));
    EXPECT_EQ (pool.getNumPendingJobs(), 0);
    waiting.reset();
    EXPECT_EQ (pool.getLimitedCount(), 1);

    GlobalThreadPool::removeJob (placed.get());
    placed.reset();
    EXPECT_EQ (pool.getLimitedCount(), 0);
}

TEST (GlobalThreadPool, LimitedJobsDeletedByTheWorkersStartTheWaitingOnes)
{
    GlobalThreadPool pool (2);   // cap 1
    std::atomic<int> destroyed { 0 };
    std::vector<GatedJob*> jobs;
    for (int i = 0; i < 4; ++i)
    {
        jobs.push_back (new GatedJob (&destroyed));
        // The gate is opened before the job is handed over, because a worker may delete it at any
        // moment after addJob and the pointer must not be used from then on.
        jobs.back()->gate.open();
        GlobalThreadPool::addJob (jobs.back(), true, true);
    }
    // With a cap of 1 each job can start only after the one before it is deleted, so four
    // destructions show that the place was passed on three times.
    ASSERT_TRUE (waitUntil ([&] { return destroyed == 4; }));
    EXPECT_EQ (pool.getLimitedCount(), 0);
}

TEST (GlobalThreadPool, UnlimitedJobsAreNotCounted)
{
    GlobalThreadPool pool (2);
    GatedJob a, b;
    GlobalThreadPool::addJob (&a, false, false);
    GlobalThreadPool::addJob (&b, false, false);
    // Both gates are shut, so the two jobs run at the same time although the cap for 2 processors
    // is 1.
    ASSERT_TRUE (waitUntil ([&] { return a.started && b.started; }));
    EXPECT_EQ (pool.getLimitedCount(), 0);
    GlobalThreadPool::removeJob (&a);
    GlobalThreadPool::removeJob (&b);
    EXPECT_FALSE (GlobalThreadPool::contains (&a));
}

//==============================================================================
// Release in any order: a job that outlives the pool never calls into it.
TEST (GlobalThreadPool, JobsKeptByTheirOwnerMayBeDestroyedAfterThePool)
{
    std::atomic<int> destroyed { 0 };
    auto running = std::make_unique<GatedJob> (&destroyed);
    auto finished = std::make_unique<GatedJob> (&destroyed);
    auto waiting = std::make_unique<GatedJob> (&destroyed);
    auto* ownedByPool = new GatedJob (&destroyed);   // waiting, deleteWhenFinished

    {
        GlobalThreadPool pool (2);   // cap 1
        // This job runs to its end but is not destroyed, so it keeps the only place. The two
        // limited jobs added later therefore wait, while the unlimited one can still get a worker.
        finished->gate.open();
        GlobalThreadPool::addJob (finished.get(), false, true);
        ASSERT_TRUE (waitUntil ([&] { return ! GlobalThreadPool::contains (finished.get()); }));
        GlobalThreadPool::addJob (running.get(), false, false);
        GlobalThreadPool::addJob (waiting.get(), false, true);
        GlobalThreadPool::addJob (ownedByPool, true, true);
        ASSERT_TRUE (waitUntil ([&] { return running->started.load(); }));
    }   // stops the running job, deletes the waiting job it owns

    EXPECT_EQ (GlobalThreadPool::getInstance(), nullptr);
    EXPECT_TRUE (running->finished);
    // Only the job handed over with deleteWhenFinished is gone; the three held by unique_ptr are
    // left to the test and bring the count to 4 below.
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_FALSE (GlobalThreadPool::contains (waiting.get()));
    GlobalThreadPool::removeJob (waiting.get());

    running.reset();
    finished.reset();
    waiting.reset();
    EXPECT_EQ (destroyed.load(), 4);
}

//==============================================================================
TEST (GlobalThreadPool, ProcessingThreadsFollowTheDocumentsUpToTheProcessorCount)
{
    // The thread count is the smaller of clients and processors: three clients on 2 processors get
    // 2 threads. The counts are read without waiting, so each call has to settle them before it
    // returns.
    GlobalThreadPool pool (2);
    FakeClient a, b, c;

    EXPECT_EQ (pool.getNumProcessingThreads(), 0);
    GlobalThreadPool::addProcessingClient (&a);
    EXPECT_EQ (pool.getNumProcessingThreads(), 1);
    GlobalThreadPool::addProcessingClient (&b);
    EXPECT_EQ (pool.getNumProcessingThreads(), 2);
    GlobalThreadPool::addProcessingClient (&c);
    EXPECT_EQ (pool.getNumProcessingThreads(), 2);
    EXPECT_EQ (pool.getNumProcessingClients(), 3);

    GlobalThreadPool::removeProcessingClient (&b);
    EXPECT_EQ (pool.getNumProcessingThreads(), 2);
    GlobalThreadPool::removeProcessingClient (&a);
    EXPECT_EQ (pool.getNumProcessingThreads(), 1);
    GlobalThreadPool::removeProcessingClient (&a);   // not registered: ignored
    GlobalThreadPool::removeProcessingClient (&c);
    EXPECT_EQ (pool.getNumProcessingThreads(), 0);
    EXPECT_TRUE (pool.getScheduleOrder().empty());
}

TEST (GlobalThreadPool, ANonPlayingDocumentIsServedWithTheIdleDelayWithoutRendering)
{
    GlobalThreadPool pool (2);
    FakeClient client;
    GlobalThreadPool::addProcessingClient (&client);

    // An entry state exists only while the client is registered, so it is dereferenced between
    // adding and removing. The delay of 10000 shows that the document has been served once.
    ASSERT_TRUE (waitUntil ([&] { return pool.getEntryState (&client)->lastDelay == 10000; }));
    EXPECT_EQ (client.renders.load(), 0);
    GlobalThreadPool::removeProcessingClient (&client);
}

TEST (GlobalThreadPool, APlayingDocumentIsRenderedAgainAtOnceWhenItAsksForIt)
{
    GlobalThreadPool pool (1);
    FakeClient client;
    // The first step returns 0, which asks for another render at once; later ones ask for 700 ms.
    client.step = [] (int call) { return call == 1 ? int64_t (0) : int64_t (700); };
    client.setPlaying (true);
    GlobalThreadPool::addProcessingClient (&client);

    ASSERT_TRUE (waitUntil ([&] { return client.renders >= 2; }));
    // The render counter goes up at the start of the step, before its delay is returned, so the
    // test waits for the serving to end before reading lastDelay.
    ASSERT_TRUE (waitUntil ([&] { return ! pool.getEntryState (&client)->beingServed; }));
    EXPECT_EQ (pool.getEntryState (&client)->lastDelay, 700);
    GlobalThreadPool::removeProcessingClient (&client);
}

TEST (GlobalThreadPool, PlaybackStartExpeditesAnIdleDocument)
{
    GlobalThreadPool pool (1);
    FakeClient client;
    GlobalThreadPool::addProcessingClient (&client);
    ASSERT_TRUE (waitUntil ([&] { return pool.getEntryState (&client)->lastDelay == 10000; }));

    // Playing is set before the call: a thread that served the document in between would otherwise
    // find it idle and put it off by another 10000 ms.
    client.setPlaying (true);
    GlobalThreadPool::expediteProcessingClient (&client);
    ASSERT_TRUE (waitUntil ([&] { return client.renders > 0; }));
    GlobalThreadPool::removeProcessingClient (&client);
}

// One processing thread, held inside the render step of `busy`: the schedule stands still.
TEST (GlobalThreadPool, ExpeditingMovesOnlyDocumentsWithSlackThatNoThreadServes)
{
    GlobalThreadPool pool (1);
    test::Gate release;
    FakeClient shortOfAudio, busy, idle;
    shortOfAudio.setPlaying (true);
    shortOfAudio.step = [] (int) { return int64_t (150); };
    busy.setPlaying (true);
    busy.step = [&] (int) { release.wait(); return int64_t (1000); };

    GlobalThreadPool::addProcessingClient (&shortOfAudio);
    ASSERT_TRUE (waitUntil ([&] { return shortOfAudio.renders > 0; }));
    GlobalThreadPool::addProcessingClient (&idle);
    ASSERT_TRUE (waitUntil ([&] { return pool.getEntryState (&idle)->lastDelay == 10000; }));
    // Added last, once the other two have been served and have a delay recorded, because its step
    // then keeps the only processing thread.
    GlobalThreadPool::addProcessingClient (&busy);
    ASSERT_TRUE (waitUntil ([&] { return busy.renders > 0; }));

    const auto before = *pool.getEntryState (&shortOfAudio);
    GlobalThreadPool::expediteProcessingClient (&shortOfAudio);   // last delay 150: stays
    GlobalThreadPool::expediteProcessingClient (&busy);           // being served: stays
    EXPECT_EQ (pool.getEntryState (&shortOfAudio)->dueTime, before.dueTime);
    EXPECT_TRUE (pool.getEntryState (&busy)->beingServed);

    GlobalThreadPool::expediteProcessingClient (&idle);
    // A due time of 0 sorts ahead of the other entries, which puts the idle document at the front.
    EXPECT_EQ (pool.getEntryState (&idle)->dueTime, 0);
    EXPECT_EQ (pool.getScheduleOrder().front(), &idle);

    // The step of `busy` waits at this gate without checking for an exit request, so it must be
    // opened before the removal, which waits for the step to end.
    release.open();
    GlobalThreadPool::removeProcessingClient (&busy);
    GlobalThreadPool::removeProcessingClient (&idle);
    GlobalThreadPool::removeProcessingClient (&shortOfAudio);
}

// Unregistering from the message thread while the document's render step waits for the
// message thread must not hang: the serving thread is asked to exit, which ends the wait.
TEST (GlobalThreadPool, UnregisteringDoesNotDeadlockWithARenderStepWaitingForTheMessageThread)
{
    // The first call to getInstance makes the calling thread the message thread. The test depends
    // on being that thread, since it is what keeps the lock in the step from being granted.
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    GlobalThreadPool pool (2);
    FakeClient client;
    std::atomic<bool> inStep { false }, gaveUp { false };
    client.setPlaying (true);
    client.step = [&] (int)
    {
        inStep = true;
        // Passing the current thread lets the lock attempt end without the lock when that thread
        // is asked to exit; without it the wait would go on until the message thread gave way.
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        if (! mml.lockWasGained())
            gaveUp = true;
        return int64_t (1000);
    };

    GlobalThreadPool::addProcessingClient (&client);
    ASSERT_TRUE (waitUntil ([&] { return inStep.load(); }));   // message thread not pumped
    GlobalThreadPool::removeProcessingClient (&client);
    // Read without waiting: the removal returns only after the step has ended, so the flag is
    // already set and the client may be destroyed.
    EXPECT_TRUE (gaveUp);
    EXPECT_FALSE (pool.getEntryState (&client).has_value());
}

TEST (GlobalThreadPool, TheThreadThatServedARemovedDocumentGoesOnServingTheOthers)
{
    GlobalThreadPool pool (1);
    test::Gate release;
    FakeClient leaving, staying;
    leaving.setPlaying (true);
    // The step ends only when the serving thread is asked to exit, since nothing opens this gate.
    // The request is meant for this client alone and must not stop the service of the others.
    leaving.step = [&] (int) { release.wait ([] { return juce::Thread::currentThreadShouldExit(); }); return int64_t (1000); };
    staying.setPlaying (true);

    GlobalThreadPool::addProcessingClient (&leaving);
    ASSERT_TRUE (waitUntil ([&] { return leaving.renders > 0; }));
    GlobalThreadPool::addProcessingClient (&staying);
    GlobalThreadPool::removeProcessingClient (&leaving);

    // Taken after the removal, so that only a render made from here on counts. The default step
    // asks for 1000 ms, so the next one may take about a second.
    const int rendered = staying.renders;
    ASSERT_TRUE (waitUntil ([&] { return staying.renders > rendered; }));
    GlobalThreadPool::removeProcessingClient (&staying);
}

} // namespace
} // namespace harlune
