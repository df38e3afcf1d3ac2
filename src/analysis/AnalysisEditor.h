#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** What the pitch-track task needs of an editor to hand it its results (the per-document editor
    implements it; tests use fakes).

    Threads: every operation is called on the message thread, by the task's timer or by
    `PitchTrackTask::startPendingJobs`, with the task's job lock held.
*/
class AnalysisEditor
{
public:
    virtual ~AnalysisEditor() = default;

    /** True when one of the editor's pending track sources has this key text (exact equality). */
    virtual bool isWaitingForSource (const juce::String& sourceKey) const = 0;

    /** The editor's intake of finished analyses: takes in what the cache holds for its pending
        sources (file sources through `PitchTrackTask::takeFinishedAnalysis`). */
    virtual void processTrackSource() = 0;
};

} // namespace harlune
