#pragma once

#include "analysis/AnalysisEditor.h"
#include "analysis/AnalysisProgress.h"
#include "analysis/PitchTrackJobBase.h"
#include "analysis/PitchTrackResult.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harlune
{

/** The process-wide owner of all pitch analyses: the requests waiting to start, the running
    jobs on the global pool, the combined progress of each registered editor, and the cache of
    finished analyses keyed by the UTF-8 text of their source key. A 100 ms timer, running while
    jobs exist, shows each editor's combined progress, lets every editor that waits for no
    unfinished job of its own take in its results, and deletes finished jobs. Each editor's
    progress goes to the display that the display factory made for it (the overlay of the views
    layer in the program).

    There is one instance: the first constructed registers itself; the static operations look it
    up and do nothing (or answer false / an empty record) when there is none.

    Readers: a file request's reader has exactly one owner at a time: the task while the request
    waits or its job runs, then a hand-over kept for the requesting editor only, then that editor
    once it takes it (`takeFinishedAnalysis`). The cache itself never holds a reader.

    Threads: the message thread registers and unregisters editors, starts jobs, runs the timer
    and makes the look-ups; queuing is also safe from a host's document thread (job lock). Pool
    workers run the jobs, which write their progress and call `storeResult` (cache lock only).
    Lock order (docs/threads.md): job lock, cache lock (briefly), then the editor's locks inside
    its intake; the pool's locks are taken inside the job lock.
*/
class PitchTrackTask : public juce::Timer
{
public:
    /** Makes the analysis job of one request (the application makes `PitchTrackThreadJob`s). */
    using JobFactory = std::function<std::unique_ptr<PitchTrackJobBase> (PitchTrackTask&, const PitchTrackResult&)>;

    PitchTrackTask (JobFactory makeJob, ProgressDisplayFactory makeDisplay);

    /** Deletes the readers of waiting requests and of unfinished jobs, stops and deletes every
        job (safe whether the pool still exists or not), then hides and deletes the displays. */
    ~PitchTrackTask() override;

    static PitchTrackTask* getInstance() noexcept;

    //==========================================================================
    static void registerEditor (AnalysisEditor* editor);

    /** Stops and deletes every job that the editor requested, deletes the readers of those that
        have not handed their reader over, and the editor's display. */
    static void unregisterEditor (AnalysisEditor* editor);

    /** Appends a copy of the request (the task takes its reader). */
    static void queueAnalysis (const PitchTrackResult& request);

    /** Turns every queued request into a limited job on the pool and starts the timer; with no
        request queued, lets every editor take in its results. */
    static void startPendingJobs();

    //==========================================================================
    static bool hasCachedResult (const std::string& key);

    /** A copy of the cached record (never with a reader); the empty record when absent. */
    static PitchTrackResult getCachedResult (const std::string& key);

    /** True when a finished analysis of the editor's own request for this key waits for it. */
    static bool hasFinishedAnalysis (AnalysisEditor* editor, const juce::String& sourceKey);

    /** Hands the finished analysis of the editor's own request for this key to the editor, with
        its reader (the editor owns it from now on); once only. Nothing when another editor asked,
        or when nothing of the editor's is finished for the key. */
    static std::optional<PitchTrackResult> takeFinishedAnalysis (AnalysisEditor* editor, const juce::String& sourceKey);

    /** Called by a job from its `runJob` when it has finished: caches a copy under the key
        (replacing an earlier one) and keeps a file result's reader for the editor that asked.
        Any thread. */
    static void storeResult (PitchTrackTask* task, const PitchTrackResult& result);

    //==========================================================================
    // Host documents: analyses keyed by an audio source's persistent id

    /** Stops and deletes the first job (oldest first) that analyses this host source for this
        document (identified by its progress reports); true when there was one. One per call. */
    static bool cancelSourceJob (const HostAudioSource* source, const AnalysisProgressReports* document);

    /** The cache entry for the key, made with a default record when absent. The caller holds
        getCacheLock(). */
    PitchTrackResult& findCachedEntry (const std::string& key);
    juce::CriticalSection& getCacheLock() noexcept { return cacheLock; }

    /** Member-wise assignment of one record to another. */
    static void copyResult (PitchTrackResult& target, const PitchTrackResult& source) { target = source; }

    /** A host source's persistent id changed from oldKey to newKey. The cached result moves to
        the new key unless that key is cached already (then both stay). The document's queued
        requests for the old key take the new one, and so do its running jobs: their results are
        stored under the new key when they finish (the job's own record is the worker's and is
        not touched while it runs). Cache lock, then job lock, one at a time. */
    static void rekeySource (const std::string& oldKey, const std::string& newKey,
                             const AnalysisProgressReports* document);

    /** A result restored from a host archive: the document's first running job for the key is
        stopped and deleted (job lock), then the result is cached under the key, replacing what
        was there (cache lock). */
    static void storeRestoredResult (const std::string& key, const PitchTrackResult& result,
                                     const AnalysisProgressReports* document);

    //==========================================================================
    void timerCallback() override;

    // Inspection.
    int getNumJobs() const;
    int getNumQueuedRequests() const;
    /** The editor's progress as last published; null for an editor that is not registered. */
    const AnalysisProgress* getProgress (AnalysisEditor* editor) const;

private:
    /** One registered editor: its progress and the display that shows it (may be none). */
    struct EditorProgress
    {
        AnalysisProgress progress;
        std::unique_ptr<AnalysisProgressDisplay> display;

        void hide() { if (display != nullptr) display->hideProgress(); }
    };

    bool belongsTo (const PitchTrackJobBase& job, AnalysisEditor& editor) const;
    void updateProgress (AnalysisEditor& editor, EditorProgress& entry);
    void deleteJob (PitchTrackJobBase* job);
    static void removeFromPool (const std::vector<PitchTrackJobBase*>& jobsToStop);

    const JobFactory makeJob;
    const ProgressDisplayFactory makeDisplay;

    std::map<AnalysisEditor*, EditorProgress> editors;
    std::vector<PitchTrackJobBase*> jobs;             // owned; oldest first
    juce::CriticalSection cacheLock;
    juce::CriticalSection jobLock;
    std::vector<PitchTrackResult> pendingRequests;    // guarded by jobLock
    std::map<std::string, PitchTrackResult> cache;    // guarded by cacheLock

    std::vector<PitchTrackResult> handOvers;          // finished file results with their reader (cacheLock)

    // Running jobs whose source was re-keyed: (document, old key) to the key their result goes
    // under (cacheLock).
    std::map<std::pair<const AnalysisProgressReports*, std::string>, std::string> renamedKeys;

    std::vector<PitchTrackJobBase*> takeSourceJob (const AnalysisProgressReports* document,
                                                   const std::function<bool (const PitchTrackResult&)>& matches);
    void deleteSourceJobs (const std::vector<PitchTrackJobBase*>& taken);

    JUCE_DECLARE_NON_COPYABLE (PitchTrackTask)
};

} // namespace harlune
