// How soon a processing thread that sleeps between idle sweeps serves a document that playback
// start expedites (the wait is cut short by the wake-up, not left to run out its 100 ms).

#include "foundation/GlobalThreadPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

struct TimedClient : harlune::ProcessingClient
{
    int64_t scheduleRendering() override
    {
        servedAt = Clock::now().time_since_epoch().count();
        setPlaying (false);   // back to idle after one render
        served = true;
        return 1000;
    }

    std::atomic<bool> served { false };
    std::atomic<Clock::rep> servedAt { 0 };
};

void waitFor (const std::function<bool()>& condition)
{
    while (! condition())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void BM_ExpediteWakeUp (benchmark::State& state)
{
    harlune::GlobalThreadPool pool (2);
    TimedClient client;
    harlune::GlobalThreadPool::addProcessingClient (&client);

    for (auto _ : state)
    {
        // Idle: the thread has served the client with the idle delay and sleeps (up to 100 ms).
        waitFor ([&] { return pool.getEntryState (&client)->lastDelay == 10000; });
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

        client.served = false;
        const auto start = Clock::now();
        client.setPlaying (true);
        harlune::GlobalThreadPool::expediteProcessingClient (&client);
        waitFor ([&] { return client.served.load(); });

        const auto elapsed = Clock::duration (client.servedAt.load() - start.time_since_epoch().count());
        state.SetIterationTime (std::chrono::duration<double> (elapsed).count());
    }

    harlune::GlobalThreadPool::removeProcessingClient (&client);
}

BENCHMARK (BM_ExpediteWakeUp)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (50);

} // namespace
