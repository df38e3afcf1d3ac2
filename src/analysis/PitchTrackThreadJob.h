#pragma once

// The worker-pool job that analyses one audio source into its PitchTrackResult and hands the
// result to the pitch-track task.
//
// Threads: made and deleted by PitchTrackTask on the message thread; runJob runs on one pool
// worker, which writes progress (atomic) and fills result. The host's progress reports (when
// the request names a host document) are made from that worker.

#include "analysis/PitchTrackJobBase.h"
#include "analysis/PitchTrackPipeline.h"

#include <memory>

namespace harlune
{

class PitchTrackThreadJob final : public PitchTrackJobBase
{
public:
    PitchTrackThreadJob (PitchTrackTask& task, const PitchTrackResult& request);

    /** The factory that PitchTrackTask is given. */
    static std::unique_ptr<PitchTrackJobBase> make (PitchTrackTask& task, const PitchTrackResult& request);

    /** Runs the whole analysis; stores the result only when it completed without a stop
        request. Always reports the job as finished. */
    JobStatus runJob() override;

    /** How the last run ended (completed, stopped or failed), and why it failed. Read after
        the job has finished. */
    PitchAnalysisStatus getStatus() const noexcept { return status; }
    const juce::String& getFailure() const noexcept { return failure; }

private:
    PitchAnalysisStatus status = PitchAnalysisStatus::stopped;
    juce::String failure;
};

} // namespace harlune
