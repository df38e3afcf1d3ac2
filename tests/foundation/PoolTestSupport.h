#pragma once

#include "foundation/GlobalThreadPool.h"
#include "support/Waiting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace harlune::test
{

/** A gate that threads can wait at until it is opened. */
class Gate
{
public:
    void open()
    {
        { const std::lock_guard<std::mutex> l (mutex); isOpen = true; }
        condition.notify_all();
    }

    /** Waits until the gate opens or `stop` turns true (checked every millisecond). */
    void wait (const std::function<bool()>& stop = {})
    {
        std::unique_lock<std::mutex> l (mutex);
        while (! isOpen && ! (stop && stop()))
            condition.wait_for (l, std::chrono::milliseconds (1));
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool isOpen = false;
};

/** A job that runs until its gate opens or it is told to stop. */
struct GatedJob : GlobalThreadPoolJob
{
    explicit GatedJob (std::atomic<int>* destroyedCounter = nullptr) : destroyed (destroyedCounter) {}
    ~GatedJob() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    JobStatus runJob() override
    {
        started = true;
        gate.wait ([this] { return shouldExit(); });
        finished = true;
        return jobHasFinished;
    }

    Gate gate;
    std::atomic<bool> started { false }, finished { false };
    std::atomic<int>* destroyed = nullptr;
};

/** A document whose render step is a function of the test's (1000 ms by default). */
struct FakeClient : ProcessingClient
{
    int64_t scheduleRendering() override
    {
        const auto call = ++renders;
        return step ? step (call) : 1000;
    }

    std::function<int64_t (int call)> step;
    std::atomic<int> renders { 0 };
};

} // namespace harlune::test
