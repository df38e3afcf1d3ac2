#pragma once

#include "analysis/PitchTrackResult.h"
#include "foundation/GlobalThreadPool.h"

#include <atomic>

namespace harlune
{

class PitchTrackTask;

/** The object of one pitch analysis on the global pool, as `PitchTrackTask` sees it; the
    analysis itself (`runJob`) is the derived `PitchTrackThreadJob`'s.

    Threads: created, read and deleted by the task on the message thread; `runJob` runs on a pool
    worker, which writes `progress` (atomic) and fills `result` (read by the task only after the
    job has finished), then hands a copy to `PitchTrackTask::storeResult`.
*/
class PitchTrackJobBase : public GlobalThreadPoolJob
{
public:
    PitchTrackJobBase (PitchTrackTask& owner, const PitchTrackResult& request)
        : task (&owner), result (request)
    {
    }

    /** An ARA request's reader belongs to the job; a file request's never does. */
    ~PitchTrackJobBase() override
    {
        if (result.araAudioSource != nullptr)
            delete result.reader;
    }

    std::atomic<double> progress { 0.0 };  // 0 at creation, raised to 1.0 as the job runs
    PitchTrackTask* const task;
    PitchTrackResult result;                // a copy of the request, filled by the job

    /** Set by `PitchTrackTask::storeResult` when the job's file reader has passed to the
        hand-over for its editor: the task then no longer deletes it with the job. */
    std::atomic<bool> readerHandedOver { false };

    JUCE_DECLARE_NON_COPYABLE (PitchTrackJobBase)
};

} // namespace harlune
