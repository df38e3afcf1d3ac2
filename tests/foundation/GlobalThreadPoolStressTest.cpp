#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace harlune
{
namespace
{

using test::FakeClient;
using test::GatedJob;

// Clients and jobs added, removed and expedited from three threads at once, each for a fixed
// number of rounds however fast the machine runs (run under ThreadSanitizer to check the
// locking); afterwards every count is back at zero.
TEST (GlobalThreadPoolStress, ClientsAndJobsChangedFromThreeThreads)
{
    constexpr int roundsEach = 4000;   // about two seconds of the registrar's in a release build
    GlobalThreadPool pool (3);   // cap 2
    std::array<FakeClient, 6> clients;
    for (auto& c : clients)
        c.step = [] (int call) { return int64_t (call % 5 == 0 ? 0 : (call * 37) % 400); };

    std::atomic<bool> stop { false };
    std::atomic<int> registrations { 0 }, expedites { 0 }, jobChanges { 0 };

    std::thread registrar ([&]
    {
        std::minstd_rand random (1);
        while (! stop)
        {
            auto& c = clients[random() % clients.size()];
            c.setPlaying (random() % 2 == 0);
            if (random() % 2 == 0)
                GlobalThreadPool::addProcessingClient (&c);
            else
                GlobalThreadPool::removeProcessingClient (&c);
            ++registrations;
        }
    });

    std::thread audio ([&]
    {
        std::minstd_rand random (2);
        while (! stop)
        {
            GlobalThreadPool::expediteProcessingClient (&clients[random() % clients.size()]);
            ++expedites;
            std::this_thread::yield();
        }
    });

    std::atomic<int> poolDeleted { 0 };
    int poolOwned = 0;
    std::thread jobber ([&]
    {
        std::minstd_rand random (3);
        std::vector<std::unique_ptr<GatedJob>> kept;
        while (! stop)
        {
            switch (random() % 4)
            {
                case 0:   // a limited job that its owner keeps
                    kept.push_back (std::make_unique<GatedJob>());
                    if (random() % 2 == 0)
                        kept.back()->gate.open();
                    GlobalThreadPool::addJob (kept.back().get(), false, true);
                    break;
                case 1:   // one that the pool deletes when it has run (a bounded number at once)
                {
                    if (poolOwned - poolDeleted > 64)
                        break;
                    auto* job = new GatedJob (&poolDeleted);
                    job->gate.open();
                    ++poolOwned;
                    GlobalThreadPool::addJob (job, true, random() % 2 == 0);
                    break;
                }
                default:  // stop and delete a kept one, waiting, placed or finished
                    if (! kept.empty())
                    {
                        const auto i = random() % kept.size();
                        GlobalThreadPool::contains (kept[i].get());
                        GlobalThreadPool::removeJob (kept[i].get());
                        kept.erase (kept.begin() + (std::ptrdiff_t) i);
                    }
                    break;
            }
            ++jobChanges;
        }
        for (auto& job : kept)
            GlobalThreadPool::removeJob (job.get());
    });

    const bool ran = test::waitUntil ([&]
    {
        return registrations >= roundsEach && expedites >= roundsEach && jobChanges >= roundsEach;
    });
    stop = true;
    registrar.join();
    audio.join();
    jobber.join();

    for (auto& c : clients)
        GlobalThreadPool::removeProcessingClient (&c);

    EXPECT_TRUE (ran) << registrations << " registrations, " << expedites << " expedites, " << jobChanges
                      << " job changes";
    EXPECT_EQ (pool.getNumProcessingClients(), 0);
    EXPECT_EQ (pool.getNumProcessingThreads(), 0);
    EXPECT_TRUE (test::waitUntil ([&] { return poolDeleted == poolOwned; }));
    EXPECT_EQ (pool.getLimitedCount(), 0);
    EXPECT_EQ (pool.getNumPendingJobs(), 0);
}

} // namespace
} // namespace harlune
