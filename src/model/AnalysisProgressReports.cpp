/*
 * Filters analysis progress before it reaches the host's queue. The last value recorded for each
 * source decides whether the next one is posted. Posting and recording happen under one lock, so
 * reports from several workers are queued in the order they are recorded.
 */
#include "model/AnalysisProgressReports.h"

namespace harlune
{

namespace
{
    constexpr float smallestReportedStep = 0.01f;
}

AnalysisProgressReports::AnalysisProgressReports (HostNotificationQueue& notifications)
    : queue (notifications)
{
}

void AnalysisProgressReports::notifyAnalysisStarted (const HostAudioSource& source)
{
    const juce::ScopedLock sl (lock);
    if (queue.hostTakesModelUpdates())
        queue.postAnalysisProgress (source, 0.0f);
    lastProgress[&source] = 0.0f;
}

void AnalysisProgressReports::notifyAnalysisProgress (const HostAudioSource& source, float progress)
{
    const juce::ScopedLock sl (lock);
    auto& last = lastProgress.try_emplace (&source, 0.0f).first->second;
    // Measured from the last recorded value, so small steps add up: after 0, 0.004 and 0.008 are
    // dropped and 0.012 passes. The negated test also drops a NaN.
    if (! (progress - last > smallestReportedStep))
        return;

    if (queue.hostTakesModelUpdates())
        queue.postAnalysisProgress (source, progress);
    last = progress;
}

void AnalysisProgressReports::notifyAnalysisCompleted (const HostAudioSource& source)
{
    const juce::ScopedLock sl (lock);
    if (queue.hostTakesModelUpdates())
        queue.postAnalysisCompleted (source);
    lastProgress[&source] = 1.0f;
}

float AnalysisProgressReports::getLastProgress (const HostAudioSource& source) const
{
    const juce::ScopedLock sl (lock);
    auto it = lastProgress.find (&source);
    return it != lastProgress.end() ? it->second : 0.0f;
}

} // namespace harlune
