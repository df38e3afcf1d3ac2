/*
 * Runs one analysis on a pool worker and passes its progress both to the job's atomic value and to
 * the host document, if the request names one. JobControl is the link: the analysis polls it for a
 * stop request and reports through it. The finished record goes to the task, while a stopped or
 * failed run leaves only its status.
 */
#include "analysis/PitchTrackThreadJob.h"

#include "analysis/PitchTrackTask.h"
#include "model/AnalysisProgressReports.h"

namespace harlune
{
namespace
{
    // The job's stop flag and progress, with the host document's reports when there is one.
    class JobControl final : public PitchAnalysisControl
    {
    public:
        // Without a source the reports are dropped too, so the one null check on reports also
        // covers the dereference of source.
        JobControl (PitchTrackThreadJob& j, AnalysisProgressReports* r, const HostAudioSource* s)
            : job (j), reports (s != nullptr ? r : nullptr), source (s)
        {
        }

        bool shouldStop() override { return job.shouldExit(); }

        void setProgress (double value) override
        {
            job.progress.store (value);
            if (reports != nullptr)
                reports->notifyAnalysisProgress (*source, (float) value);
        }

        void completed()
        {
            if (reports != nullptr)
                reports->notifyAnalysisCompleted (*source);
        }

    private:
        PitchTrackThreadJob& job;
        AnalysisProgressReports* const reports;
        const HostAudioSource* const source;
    };
}

PitchTrackThreadJob::PitchTrackThreadJob (PitchTrackTask& owner, const PitchTrackResult& request)
    : PitchTrackJobBase (owner, request)
{
}

std::unique_ptr<PitchTrackJobBase> PitchTrackThreadJob::make (PitchTrackTask& task, const PitchTrackResult& request)
{
    return std::make_unique<PitchTrackThreadJob> (task, request);
}

juce::ThreadPoolJob::JobStatus PitchTrackThreadJob::runJob()
{
    JobControl control (*this, result.araDocumentController, result.araAudioSource);

    // Tell the host document at once, so that later reports count from 0.
    if (result.araDocumentController != nullptr && result.araAudioSource != nullptr)
        result.araDocumentController->notifyAnalysisStarted (*result.araAudioSource);

    // A job told to stop before it starts skips the analysis and keeps this status.
    status = PitchAnalysisStatus::stopped;
    if (! shouldExit())
        status = runPitchAnalysis (result, control, failure);

    // The stop flag is checked again because a request can arrive after the analysis has
    // completed; that result is then not stored.
    if (status == PitchAnalysisStatus::completed && ! shouldExit())
        PitchTrackTask::storeResult (task, result);
    else if (status == PitchAnalysisStatus::failed)
        juce::Logger::writeToLog ("Pitch analysis of " + result.sourceKey + " failed: " + failure);

    // Reached after a stop or a failure as well, so each start reported to the host is followed by
    // a completion.
    control.completed();
    return jobHasFinished;
}

} // namespace harlune
