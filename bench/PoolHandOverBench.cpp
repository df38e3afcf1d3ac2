// What handing one short job to the global pool costs, on a pool of the machine's size whose
// workers all sleep: the process CPU time (every thread, the system's share included) per job
// from adding it until it has run and its worker sleeps again, and how many workers each job
// woke. A hop's harmony voices go
// to the pool this way, so the wake-ups show here before they show in a render's system time.

#include "foundation/GlobalThreadPool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace
{

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

/** Until every worker sleeps; returns the calling thread's CPU time spent looking. */
double waitForSleepingWorkers (const harlune::GlobalThreadPool& pool)
{
    const double start = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    while (pool.getNumIdleWorkers() < pool.getNumWorkers())
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    return cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start;
}

struct SignallingJob final : harlune::GlobalThreadPoolJob
{
    explicit SignallingJob (juce::WaitableEvent& e) : done (e) {}
    JobStatus runJob() override
    {
        done.signal();
        return jobHasFinished;
    }
    juce::WaitableEvent& done;
};

void BM_PoolShortJobHandOver (benchmark::State& state)
{
    harlune::GlobalThreadPool pool (harlune::GlobalThreadPool::getLogicalCpuCount());
    waitForSleepingWorkers (pool);

    juce::WaitableEvent done;
    const auto wakeUps0 = pool.getNumWorkerWakeUps();
    const double cpu0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    double looking = 0.0;
    int64_t jobs = 0;
    for (auto _ : state)
    {
        harlune::GlobalThreadPool::addJob (new SignallingJob (done), true, false);
        done.wait (-1);
        ++jobs;
        // The worker's way back to sleep is counted; this thread's looking for it is not.
        looking += waitForSleepingWorkers (pool);
    }
    const double cpu = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpu0 - looking;
    state.counters["cpu us/job"] = jobs > 0 ? 1e6 * cpu / (double) jobs : 0.0;
    state.counters["wake-ups/job"] = jobs > 0 ? (double) (pool.getNumWorkerWakeUps() - wakeUps0) / (double) jobs : 0.0;
}

BENCHMARK (BM_PoolShortJobHandOver)->Unit (benchmark::kMicrosecond)->UseRealTime();

} // namespace
