/*
 * Checks how analysis requests are queued, run as jobs on the global pool, cached and handed to
 * editors, with fakes for the job, the reader, the editor and its display. A test registers an
 * editor, queues a request and starts it; the fake job then blocks on a worker thread until its
 * gate opens. The tests call timerCallback by hand to collect finished jobs, update the display
 * and let editors take results. Raw reader pointers change owner on the way, from request to job
 * to editor, and the fixture's destruction counters show who deleted what.
 */
#include "analysis/PitchTrackTask.h"
#include "foundation/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>

namespace harlune
{
namespace
{

using test::waitUntil;

/** A reader of silence with a given length that counts its destructions. */
struct CountedReader : juce::AudioFormatReader
{
    // The null stream means the base class has no input to delete. The length matters most here,
    // as it sets a job's weight in the progress bar.
    CountedReader (juce::int64 length, std::atomic<int>& destroyedCounter)
        : juce::AudioFormatReader (nullptr, "test"), destroyed (destroyedCounter)
    {
        lengthInSamples = length;
        sampleRate = 44100.0;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }
    ~CountedReader() override { ++destroyed; }

    // The start position is ignored, since silence is the same everywhere. Entries of dest may be
    // null for channels the caller does not want. Integer zeros are right for a float format too,
    // because their bits are 0.0f.
    bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int num) override
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill (dest[c] + offset, dest[c] + offset + num, 0);
        return true;
    }

    // Refers to a counter of the fixture, which outlives the readers and can be read after they
    // are gone.
    std::atomic<int>& destroyed;
};

/** An analysis job that runs until the test lets it finish (then stores a result) or it is
    told to stop (then stores nothing). */
struct FakeJob : PitchTrackJobBase
{
    FakeJob (PitchTrackTask& t, const PitchTrackResult& r, std::atomic<int>& destroyedCounter)
        : PitchTrackJobBase (t, r), destroyed (destroyedCounter) {}
    ~FakeJob() override { ++destroyed; }

    // Runs on a pool thread, while the tests look on from their own.
    JobStatus runJob() override
    {
        started = true;
        // Wakes for the gate or for a request to exit, so a job whose gate never opens can still
        // be stopped by the pool or the task.
        gate.wait ([this] { return shouldExit(); });
        // Checked again after the wait: a stop wins even when the gate has opened too, and then
        // nothing is stored.
        if (shouldExit())
            return jobHasFinished;

        result.analysisRate = 44100.0;
        // The marker is the whole pitch array, which lets a test tell whose result it got.
        result.pitch = { marker };
        progress = 1.0;
        // The result has to be stored before the job returns. Once the pool lets go of the job,
        // the next tick may delete it and send the editor to look for its result.
        PitchTrackTask::storeResult (task, result);
        return jobHasFinished;
    }

    // Called from the test thread. Some tests call it before the job has started, which then finds
    // its gate open already.
    void finish (float resultMarker = 1.0f)
    {
        marker = resultMarker;   // published to the worker by the gate's lock
        gate.open();
    }

    test::Gate gate;
    float marker = 0.0f;
    // Set on the worker and polled by the tests, hence atomic. It tells a job that runs from one
    // that still waits for a place.
    std::atomic<bool> started { false };
    std::atomic<int>& destroyed;
};

/** An editor that takes in its finished file analyses, owning their readers from then on, and
    notes what its progress display was last told. */
struct FakeEditor : AnalysisEditor
{
    // Results hold plain reader pointers that copying does not own, so the editor deletes the ones
    // it took. A reader still counted as alive at the end of a test belongs to this list.
    ~FakeEditor() override
    {
        for (auto& r : taken)
            delete r.reader;
    }

    // Answers by source key. This is how a host source job, whose request names no editor, finds
    // the editors that wait for it.
    bool isWaitingForSource (const juce::String& key) const override { return pending.count (key) != 0; }

    void processTrackSource() override
    {
        ++intakes;
        // Each key that has a result is taken and leaves the set; the others stay for a later
        // intake. erase returns the next element, so the iterator is advanced only in the other
        // branch.
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (auto r = PitchTrackTask::takeFinishedAnalysis (this, *it))
            {
                // From here on the editor owns the reader inside the copied result.
                taken.push_back (*r);
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    bool showsOverlay() const { return shownProgress.has_value(); }

    // A shown value of -1.0 means indeterminate, so an empty optional is needed to stand for a
    // hidden display.
    std::optional<double> shownProgress;    // what the display shows; none while it is hidden
    int displays = 0;                       // displays made for this editor
    std::set<juce::String> pending;
    std::vector<PitchTrackResult> taken;
    int intakes = 0;
};

/** The display the task publishes an editor's progress to. */
struct FakeDisplay : AnalysisProgressDisplay
{
    // Counts itself in the editor so that a test can see whether a second registration made
    // another display.
    explicit FakeDisplay (FakeEditor& e) : editor (e) { ++editor.displays; }
    // Writes to the editor, so the display must go first. Tests therefore unregister an editor, or
    // destroy the task, before the editor ends.
    ~FakeDisplay() override { editor.shownProgress.reset(); }
    void showProgress (double value) override { editor.shownProgress = value; }
    void hideProgress() override { editor.shownProgress.reset(); }
    FakeEditor& editor;
};

ProgressDisplayFactory displayFactory()
{
    // The cast holds because the tests register nothing but FakeEditors.
    return [] (AnalysisEditor& e) { return std::make_unique<FakeDisplay> (static_cast<FakeEditor&> (e)); };
}

class PitchTrackTaskTest : public ::testing::Test
{
protected:
    // Notes the raw pointer before ownership passes on with the unique_ptr. Such a pointer dangles
    // once the task has collected the job, so tests touch made[i] only before that.
    PitchTrackTask::JobFactory jobFactory()
    {
        return [this] (PitchTrackTask& t, const PitchTrackResult& r)
        {
            auto job = std::make_unique<FakeJob> (t, r, jobsDestroyed);
            made.push_back (job.get());
            return job;
        };
    }

    /** Asks for the analysis of a file as the editor's file loader does. */
    void openFile (FakeEditor& editor, const juce::String& path, juce::int64 length = 1000)
    {
        PitchTrackResult request;
        request.reader = new CountedReader (length, readersDestroyed);
        request.sourceKey = path;
        request.editor = &editor;
        // Marked as pending before the request is queued, so that the editor already counts as
        // waiting when the task looks at it.
        editor.pending.insert (path);
        PitchTrackTask::queueAnalysis (request);
        PitchTrackTask::startPendingJobs();
    }

    // Ticks by hand in place of the timer until no job is left. Repeated ticks are needed because
    // jobs finish on worker threads at their own time. A failed ASSERT ends this helper, not the
    // test.
    void tickUntilIdle (PitchTrackTask& task)
    {
        ASSERT_TRUE (waitUntil ([&]
        {
            task.timerCallback();
            return task.getNumJobs() == 0;
        }));
    }

    // Counters live in the fixture and the pool and task in the test body, so late deletions still
    // have somewhere to count.
    std::atomic<int> readersDestroyed { 0 }, jobsDestroyed { 0 };
    // In the order the jobs were made, which follows the order of the requests.
    std::vector<FakeJob*> made;
};

//==============================================================================
TEST_F (PitchTrackTaskTest, WithoutATaskLookupsFindNothingAndRegistrationDoesNothing)
{
    ASSERT_EQ (PitchTrackTask::getInstance(), nullptr);
    FakeEditor editor;
    PitchTrackTask::registerEditor (&editor);
    PitchTrackTask::unregisterEditor (&editor);
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("/a.wav"));
    // The lookup returns an empty result by value, so callers need not ask first whether a task
    // exists.
    EXPECT_EQ (PitchTrackTask::getCachedResult ("/a.wav").reader, nullptr);
    EXPECT_FALSE (PitchTrackTask::takeFinishedAnalysis (&editor, "/a.wav").has_value());
}

TEST_F (PitchTrackTaskTest, OneJobShowsTheOverlayUntilTheEditorHasTakenItsResult)
{
    // The pool is declared before the task here, so at the end of the test the task is destroyed
    // first. The release test below tries both orders.
    GlobalThreadPool pool (2);
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor editor;
    PitchTrackTask::registerEditor (&editor);
    // Kept across ticks below: the task updates the same object and does not replace it.
    const auto* progress = task.getProgress (&editor);
    ASSERT_NE (progress, nullptr);
    EXPECT_FALSE (editor.showsOverlay());

    openFile (editor, "/songs/take 1.wav");
    ASSERT_EQ (made.size(), 1u);
    EXPECT_TRUE (task.isTimerRunning());

    task.timerCallback();
    EXPECT_TRUE (editor.showsOverlay());
    EXPECT_TRUE (progress->running);
    EXPECT_EQ (progress->value, -1.0);   // indeterminate until the job reports progress
    EXPECT_EQ (editor.shownProgress, -1.0);
    // Starting a queued job triggers no intake, and nor does a tick while the job runs. Starting
    // with an empty queue does, as a later test shows.
    EXPECT_EQ (editor.intakes, 0);

    // The fake job writes its progress only after the gate has opened, so the test can set it
    // meanwhile.
    made[0]->progress = 0.25;
    task.timerCallback();
    EXPECT_DOUBLE_EQ (progress->value, 0.25);
    EXPECT_DOUBLE_EQ (*editor.shownProgress, 0.25);

    made[0]->finish (7.0f);
    tickUntilIdle (task);
    EXPECT_FALSE (editor.showsOverlay());
    EXPECT_FALSE (task.isTimerRunning());
    ASSERT_EQ (editor.taken.size(), 1u);
    EXPECT_EQ (editor.taken[0].pitch, std::vector<float> { 7.0f });
    EXPECT_NE (editor.taken[0].reader, nullptr);
    EXPECT_TRUE (editor.pending.empty());
    EXPECT_EQ (jobsDestroyed.load(), 1);
    EXPECT_EQ (readersDestroyed.load(), 0);   // the editor owns it now
    // The weight of finished jobs goes back to 0 once the batch is done, so the next file starts
    // its bar from the beginning.
    EXPECT_EQ (task.getProgress (&editor)->finishedWeight, 0);
    EXPECT_FALSE (task.getProgress (&editor)->running);

    PitchTrackTask::unregisterEditor (&editor);
}

TEST_F (PitchTrackTaskTest, TheBarWeighsTheJobsOfOneEditorByTheirLength)
{
    GlobalThreadPool pool (4);
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor editor;
    PitchTrackTask::registerEditor (&editor);

    openFile (editor, "/a.wav", 1000000);
    openFile (editor, "/b.wav", 3000000);
    ASSERT_EQ (made.size(), 2u);

    made[0]->finish();
    // Waits until the pool has let go of the job, so that the single tick below is certain to find
    // it finished.
    ASSERT_TRUE (waitUntil ([&] { return ! GlobalThreadPool::contains (made[0]); }));
    made[1]->progress = 0.5;
    task.timerCallback();
    // Weighted by length: (1.0 x 1000000 + 0.5 x 3000000) / 4000000 = 0.625. A plain mean of the
    // two jobs would give 0.75.
    EXPECT_DOUBLE_EQ (task.getProgress (&editor)->value, 0.625);
    EXPECT_DOUBLE_EQ (*editor.shownProgress, 0.625);
    EXPECT_EQ (task.getNumJobs(), 1);   // the finished one is deleted
    EXPECT_EQ (editor.intakes, 0);      // still waiting for b

    made[1]->finish();
    tickUntilIdle (task);
    EXPECT_EQ (editor.taken.size(), 2u);
    PitchTrackTask::unregisterEditor (&editor);
}

TEST_F (PitchTrackTaskTest, DestroyingAnEditorStopsAndDeletesItsJobsAndTheirReaders)
{
    GlobalThreadPool pool (2);   // cap 1: one job runs, the next waits
    PitchTrackTask task (jobFactory(), displayFactory());
    // Held by pointer so that it can end in the middle of the test while the other editor lives
    // on.
    auto editor = std::make_unique<FakeEditor>();
    FakeEditor other;
    PitchTrackTask::registerEditor (editor.get());
    PitchTrackTask::registerEditor (&other);

    openFile (*editor, "/a.wav");
    openFile (*editor, "/b.wav");
    openFile (other, "/c.wav");
    // With the first job running and the second still waiting, the call below has to deal with
    // both states.
    ASSERT_TRUE (waitUntil ([&] { return made[0]->started.load(); }));
    task.timerCallback();
    EXPECT_TRUE (editor->showsOverlay());

    PitchTrackTask::unregisterEditor (editor.get());
    // Checked with no wait in between: when unregisterEditor returns, the running job has ended
    // and both jobs are deleted with their readers.
    EXPECT_EQ (jobsDestroyed.load(), 2);
    EXPECT_EQ (readersDestroyed.load(), 2);
    EXPECT_EQ (task.getNumJobs(), 1);
    EXPECT_EQ (task.getProgress (editor.get()), nullptr);
    EXPECT_FALSE (editor->showsOverlay());
    editor.reset();

    // The other editor's job got the freed place.
    ASSERT_TRUE (waitUntil ([&] { return made[2]->started.load(); }));
    made[2]->finish();
    tickUntilIdle (task);
    EXPECT_EQ (other.taken.size(), 1u);
    PitchTrackTask::unregisterEditor (&other);
}

//==============================================================================
TEST_F (PitchTrackTaskTest, TheCacheKeepsTheNewestResultPerKeyWithoutReaders)
{
    GlobalThreadPool pool (2);
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor editor;
    PitchTrackTask::registerEditor (&editor);

    // Not plain ASCII, because keys pass between juce::String and std::string; both the lookup and
    // the stored sourceKey must survive that.
    const juce::String path = juce::CharPointer_UTF8 ("/t\xc3\xb6ne.wav");
    openFile (editor, path);
    made[0]->finish (1.0f);
    tickUntilIdle (task);
    // The same path again: a cached result does not stop a new analysis, and the newer result
    // replaces the older.
    openFile (editor, path);
    made[1]->finish (2.0f);
    tickUntilIdle (task);

    const auto key = path.toStdString();
    EXPECT_TRUE (PitchTrackTask::hasCachedResult (key));
    const auto cached = PitchTrackTask::getCachedResult (key);
    EXPECT_EQ (cached.pitch, std::vector<float> { 2.0f });
    // The reader went to the editor, so a cached copy of its pointer would dangle once that editor
    // is gone.
    EXPECT_EQ (cached.reader, nullptr);
    EXPECT_EQ (cached.sourceKey, path);

    // Looked up before hasCachedResult is asked, which shows that a miss adds no entry.
    const auto none = PitchTrackTask::getCachedResult ("/never.wav");
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("/never.wav"));
    EXPECT_TRUE (none.pitch.empty() && none.notes.empty() && none.sourceKey.isEmpty());
    EXPECT_EQ (none.reader, nullptr);
    EXPECT_EQ (none.analysisRate, 0.0);

    ASSERT_EQ (editor.taken.size(), 2u);
    EXPECT_NE (editor.taken[0].reader, editor.taken[1].reader);
    PitchTrackTask::unregisterEditor (&editor);
}

// Two editors analyse the same path: each gets its own reader, exactly once; reopening a path
// already analysed does not hand out the old analysis or reader before the new one is done.
TEST_F (PitchTrackTaskTest, AReaderGoesOnlyToTheEditorThatAskedAndOnlyOnce)
{
    GlobalThreadPool pool (4);
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor first, second;
    PitchTrackTask::registerEditor (&first);
    PitchTrackTask::registerEditor (&second);

    openFile (first, "/same.wav");
    openFile (second, "/same.wav");
    // Read while the job still exists, since the tick below deletes it.
    auto* firstReader = made[0]->result.reader;
    made[0]->finish (1.0f);
    ASSERT_TRUE (waitUntil ([&] { return ! GlobalThreadPool::contains (made[0]); }));
    task.timerCallback();
    EXPECT_TRUE (second.taken.empty());   // the first editor's result is not the second's
    ASSERT_EQ (first.taken.size(), 1u);
    EXPECT_EQ (first.taken[0].reader, firstReader);
    // A finished analysis can be taken once; the editor's own intake already did so during the
    // tick.
    EXPECT_FALSE (PitchTrackTask::takeFinishedAnalysis (&first, "/same.wav").has_value());

    made[1]->finish (2.0f);
    tickUntilIdle (task);
    ASSERT_EQ (second.taken.size(), 1u);
    EXPECT_NE (second.taken[0].reader, first.taken[0].reader);
    EXPECT_EQ (second.taken[0].pitch, std::vector<float> { 2.0f });

    // Reopened: the intake right after queuing finds nothing to take.
    openFile (first, "/same.wav");
    PitchTrackTask::startPendingJobs();
    task.timerCallback();
    // The cache still holds this path from before, but an intake does not draw on it. Handing that
    // result out would bring no reader, or one the editor already owns.
    EXPECT_EQ (first.taken.size(), 1u);
    EXPECT_TRUE (first.showsOverlay());
    made[2]->finish (3.0f);
    tickUntilIdle (task);
    ASSERT_EQ (first.taken.size(), 2u);
    EXPECT_EQ (first.taken[1].pitch, std::vector<float> { 3.0f });
    // Three analyses, three readers, and the editors own all of them.
    EXPECT_EQ (readersDestroyed.load(), 0);

    PitchTrackTask::unregisterEditor (&first);
    PitchTrackTask::unregisterEditor (&second);
}

TEST_F (PitchTrackTaskTest, AHostSourceJobOwnsItsReaderAndMovesEveryEditorWaitingForIt)
{
    GlobalThreadPool pool (2);
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor waiting, unrelated;
    PitchTrackTask::registerEditor (&waiting);
    PitchTrackTask::registerEditor (&unrelated);
    // The link between editor and job is this key alone, as the request below sets no editor.
    waiting.pending.insert ("source-1");

    alignas (16) char hostSource[64] {};   // stands for a host audio source: only its address counts
    PitchTrackResult request;
    request.reader = new CountedReader (1000, readersDestroyed);
    request.araAudioSource = reinterpret_cast<HostAudioSource*> (hostSource);
    request.sourceKey = "source-1";
    PitchTrackTask::queueAnalysis (request);
    PitchTrackTask::startPendingJobs();

    task.timerCallback();
    EXPECT_TRUE (waiting.showsOverlay());
    EXPECT_FALSE (unrelated.showsOverlay());

    made[0]->finish();
    tickUntilIdle (task);
    // A file job gives its reader to the editor; a host source job keeps it to the end, so nobody
    // else has to delete it.
    EXPECT_EQ (readersDestroyed.load(), 1);   // deleted with its job
    EXPECT_TRUE (PitchTrackTask::hasCachedResult ("source-1"));
    EXPECT_EQ (PitchTrackTask::getCachedResult ("source-1").reader, nullptr);
    // The editor reaches this result through the cache and not through takeFinishedAnalysis.
    EXPECT_TRUE (waiting.taken.empty());      // no file hand-over for host sources

    PitchTrackTask::unregisterEditor (&waiting);
    PitchTrackTask::unregisterEditor (&unrelated);
}

//==============================================================================
// Host sources keyed by persistent id

struct HostSourceRequests
{
    alignas (16) char sourceBytes[64] {};   // stand for host objects: only their addresses count
    alignas (16) char documentBytes[2][64] {};

    HostAudioSource* source() { return reinterpret_cast<HostAudioSource*> (sourceBytes); }
    AnalysisProgressReports* document (int i) { return reinterpret_cast<AnalysisProgressReports*> (documentBytes[i]); }

    // Both documents share one source address, so the document alone tells two requests with the
    // same key apart. Each request gets a reader of its own, which its job will delete.
    PitchTrackResult request (const juce::String& key, int documentIndex, std::atomic<int>& readersDestroyed)
    {
        PitchTrackResult r;
        r.reader = new CountedReader (1000, readersDestroyed);
        r.araAudioSource = source();
        r.araDocumentController = document (documentIndex);
        r.sourceKey = key;
        return r;
    }
};

TEST_F (PitchTrackTaskTest, CancellingASourceJobTakesOnlyThatDocumentsJobOnePerCall)
{
    GlobalThreadPool pool (2);
    PitchTrackTask task (jobFactory(), displayFactory());
    HostSourceRequests host;
    PitchTrackTask::queueAnalysis (host.request ("s", 0, readersDestroyed));
    PitchTrackTask::startPendingJobs();
    ASSERT_EQ (task.getNumJobs(), 1);

    // The source matches but the document does not, so nothing is cancelled and the call says so.
    EXPECT_FALSE (PitchTrackTask::cancelSourceJob (host.source(), host.document (1)));
    EXPECT_EQ (task.getNumJobs(), 1);
    // The gate never opens in this test: the job ends because it is told to, and it is deleted by
    // the time the call returns.
    EXPECT_TRUE (PitchTrackTask::cancelSourceJob (host.source(), host.document (0)));
    EXPECT_EQ (task.getNumJobs(), 0);
    EXPECT_EQ (jobsDestroyed.load(), 1);
    EXPECT_EQ (readersDestroyed.load(), 1);
    EXPECT_FALSE (PitchTrackTask::cancelSourceJob (host.source(), host.document (0)));
}

TEST_F (PitchTrackTaskTest, ANewPersistentIdMovesTheCacheEntryQueuedRequestsAndRunningResults)
{
    GlobalThreadPool pool (2);
    PitchTrackTask task (jobFactory(), displayFactory());
    HostSourceRequests host;
    PitchTrackResult analysed;
    analysed.pitch = { 5.0f };

    // The cached result moves; a new key that is cached already keeps both.
    PitchTrackTask::storeRestoredResult ("a", analysed, host.document (0));
    PitchTrackTask::rekeySource ("a", "b", host.document (0));
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("a"));
    EXPECT_EQ (PitchTrackTask::getCachedResult ("b").pitch, std::vector<float> { 5.0f });
    // The key stored inside the result has to change along with the key of the entry.
    EXPECT_EQ (PitchTrackTask::getCachedResult ("b").sourceKey, "b");
    PitchTrackTask::storeRestoredResult ("c", analysed, host.document (0));
    // The new key is taken, so the entry under it is not overwritten and the old one is not
    // dropped.
    PitchTrackTask::rekeySource ("c", "b", host.document (0));
    EXPECT_TRUE (PitchTrackTask::hasCachedResult ("b"));
    EXPECT_TRUE (PitchTrackTask::hasCachedResult ("c"));

    // A running job's result goes under the new key.
    PitchTrackTask::queueAnalysis (host.request ("run", 0, readersDestroyed));
    PitchTrackTask::startPendingJobs();
    ASSERT_EQ (made.size(), 1u);
    // Done while the job is held at its gate, so the result is stored after the change and has to
    // be filed under the new key.
    PitchTrackTask::rekeySource ("run", "ran", host.document (0));
    made[0]->finish (3.0f);
    tickUntilIdle (task);
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("run"));
    EXPECT_EQ (PitchTrackTask::getCachedResult ("ran").pitch, std::vector<float> { 3.0f });
    EXPECT_EQ (PitchTrackTask::getCachedResult ("ran").sourceKey, "ran");

    // Queued requests of this document take the new key; another document's keep theirs.
    PitchTrackTask::queueAnalysis (host.request ("q", 0, readersDestroyed));
    PitchTrackTask::queueAnalysis (host.request ("q", 1, readersDestroyed));
    // Both requests carry the same key; only the one from document 0 may change.
    PitchTrackTask::rekeySource ("q", "r", host.document (0));
    PitchTrackTask::startPendingJobs();
    // Index 0 is the job from the step before, so the two new jobs are 1 and 2, in queue order.
    ASSERT_EQ (made.size(), 3u);
    EXPECT_EQ (made[1]->result.sourceKey, "r");
    EXPECT_EQ (made[2]->result.sourceKey, "q");
    // Both gates open at once, although the pool runs one job at a time; the second job passes
    // straight through when its turn comes.
    made[1]->finish();
    made[2]->finish();
    tickUntilIdle (task);
}

TEST_F (PitchTrackTaskTest, ARestoredResultReplacesTheDocumentsRunningJobAndLookupsCreateNothing)
{
    GlobalThreadPool pool (2);
    PitchTrackTask task (jobFactory(), displayFactory());
    HostSourceRequests host;
    PitchTrackTask::queueAnalysis (host.request ("k", 1, readersDestroyed));
    PitchTrackTask::queueAnalysis (host.request ("k", 0, readersDestroyed));
    PitchTrackTask::startPendingJobs();
    ASSERT_EQ (task.getNumJobs(), 2);

    PitchTrackResult restored;
    restored.pitch = { 7.0f };
    // A restored result makes the pending analysis of that key needless, so the document's job is
    // stopped and deleted within the call.
    PitchTrackTask::storeRestoredResult ("k", restored, host.document (0));
    EXPECT_EQ (task.getNumJobs(), 1);             // the other document's job runs on
    EXPECT_EQ (jobsDestroyed.load(), 1);
    EXPECT_EQ (PitchTrackTask::getCachedResult ("k").pitch, std::vector<float> { 7.0f });

    // A re-keyed job is found under its new key.
    PitchTrackTask::rekeySource ("k", "k2", host.document (1));
    // Finds the job by its new key; matching on the key it was queued with would leave it running.
    PitchTrackTask::storeRestoredResult ("k2", restored, host.document (1));
    EXPECT_EQ (task.getNumJobs(), 0);
    EXPECT_EQ (jobsDestroyed.load(), 2);

    EXPECT_TRUE (PitchTrackTask::getCachedResult ("never").pitch.empty());
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("never"));
}

TEST_F (PitchTrackTaskTest, StartingWithNothingQueuedLetsEveryEditorTakeItsResults)
{
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor a, b;
    PitchTrackTask::registerEditor (&a);
    PitchTrackTask::registerEditor (&b);
    // With an empty queue this call still asks every registered editor to process its source. An
    // editor whose source needs no new analysis gets its turn this way, without a timer.
    PitchTrackTask::startPendingJobs();
    EXPECT_EQ (a.intakes, 1);
    EXPECT_EQ (b.intakes, 1);
    EXPECT_FALSE (task.isTimerRunning());
    PitchTrackTask::unregisterEditor (&a);
    PitchTrackTask::unregisterEditor (&b);
}

TEST_F (PitchTrackTaskTest, EachRegisteredEditorGetsOneDisplayFromTheFactory)
{
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor editor, other;
    PitchTrackTask::registerEditor (&editor);
    // A second display would draw over the first, so registering again has to leave the existing
    // one in place.
    PitchTrackTask::registerEditor (&editor);   // once only
    PitchTrackTask::registerEditor (&other);
    EXPECT_EQ (editor.displays, 1);
    EXPECT_EQ (other.displays, 1);
    PitchTrackTask::unregisterEditor (&editor);
    PitchTrackTask::unregisterEditor (&other);
    EXPECT_FALSE (editor.showsOverlay());
}

//==============================================================================
// Shut-down releases the pool before the task; both orders must be clean whatever the jobs are
// doing: one finished but not yet collected, one running, one waiting for a place.
class PitchTrackTaskReleaseTest : public PitchTrackTaskTest, public ::testing::WithParamInterface<bool> {};

TEST_P (PitchTrackTaskReleaseTest, ReleasingPoolAndTaskInEitherOrderIsClean)
{
    // Runs once per order, from testing::Bool.
    const bool poolFirst = GetParam();
    auto pool = std::make_unique<GlobalThreadPool> (3);   // cap 2
    auto task = std::make_unique<PitchTrackTask> (jobFactory(), displayFactory());
    FakeEditor editor;
    PitchTrackTask::registerEditor (&editor);

    openFile (editor, "/finished.wav");
    openFile (editor, "/running.wav");
    openFile (editor, "/waiting.wav");
    // No tick follows, so this job has left the pool but still belongs to the task, and its result
    // is never taken.
    made[0]->finish();
    ASSERT_TRUE (waitUntil ([&] { return ! GlobalThreadPool::contains (made[0]) && made[1]->started; }));
    EXPECT_TRUE (GlobalThreadPool::contains (made[2]));

    if (poolFirst)
    {
        // The gate of the running job stays closed in both orders, so whichever goes first must
        // tell it to stop; waiting for it to finish would hang.
        pool.reset();
        task.reset();
    }
    else
    {
        task.reset();
        pool.reset();
    }

    // Covers the three states at once. The editor is still registered here, so destroying the task
    // must also remove its display.
    EXPECT_EQ (jobsDestroyed.load(), 3);
    EXPECT_EQ (readersDestroyed.load(), 3);   // two never analysed, one never taken
    EXPECT_FALSE (editor.showsOverlay());
}

INSTANTIATE_TEST_SUITE_P (Order, PitchTrackTaskReleaseTest, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "PoolFirst" : "TaskFirst"; });

// No pool exists, so the factory makes the job but nothing runs it. A tick treats a job that is in
// no pool as done and deletes it with its reader; otherwise it would stay, with the timer, for
// good.
TEST_F (PitchTrackTaskTest, WithoutAPoolQueuedJobsNeverRunAndAreCollected)
{
    PitchTrackTask task (jobFactory(), displayFactory());
    FakeEditor editor;
    PitchTrackTask::registerEditor (&editor);
    openFile (editor, "/a.wav");
    tickUntilIdle (task);
    EXPECT_FALSE (made.empty());
    EXPECT_EQ (jobsDestroyed.load(), 1);
    EXPECT_EQ (readersDestroyed.load(), 1);
    // The job stored nothing, so the intake finds no result and the editor goes on waiting for its
    // key.
    EXPECT_TRUE (editor.taken.empty());
    PitchTrackTask::unregisterEditor (&editor);
}

} // namespace
} // namespace harlune
