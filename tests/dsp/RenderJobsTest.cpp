/*
 * Checks that pool jobs render a voice as an engine called directly on the test thread does, and
 * that the completion event comes once however the voices are shared out. The pool tests set the
 * counters under jobLock, fill in the jobs, hand them to the pool and wait on voicesDone before
 * they read the results; the second-channel test waits on an event of its own. Comparison engines
 * get the same frames in the same order as the engines in the jobs, because output may depend on
 * earlier frames.
 */
#include "dsp/RenderJobs.h"

#include "FakeRenderEditor.h"
#include "HarmonicSignals.h"
#include "dsp/EditorRenderState.h"
#include "dsp/SpectralEngine.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Frame f starts f * H samples into the input, so neighbouring frames of length N overlap by 4096
// - 256 = 3840 samples.
constexpr int N = 4096, H = 256;

/** Renders frames of a steady vowel through a harmony job per frame (on the pool) and, beside
    it, through an identical engine driven directly; returns the last frame's job output and
    direct output. */
struct VoiceRun
{
    juce::AudioBuffer<float> jobOutput { 2, 32768 };
    std::vector<float> direct;
};

// The caller must have a GlobalThreadPool alive, since the jobs go in through its static addJob.
// Every frame is waited for before the next is queued, so jobEngine works on one frame at a time
// and in order, and editor and voice may be plain locals of the test.
VoiceRun runVoice (test::FakeRenderEditor& editor, const VoiceSettings& voice, int frames = 12)
{
    const auto input = test::makeVowel ({ .f0 = 200.0, .seconds = 1.0 });
    // Distance between the vowel's harmonics in bins of an N-point transform: 200 / 44100 * 4096
    // is about 18.58.
    const float spacing = (float) (200.0 / 44100.0 * N);
    SpectralEngine jobEngine (N, H, 200, 10.0f, 60.0f), directEngine (N, H, 200, 10.0f, 60.0f);
    std::vector<float> direct (32768);
    VoiceRun run;
    auto& state = editor.getRenderState();
    for (int f = 0; f < frames; ++f)
    {
        const float* frame = input.data() + f * H;
        {
            // The counters are set before the job is queued. If they were set after it, a quick
            // job could be counted against the previous frame's numbers and its finish lost.
            const juce::ScopedLock sl (state.jobLock);
            state.finishedJobs = 0;
            state.expectedJobs = 1;
        }
        auto* job = new HarmonizerThreadJob();
        job->owner = &editor;
        job->voice = &voice;
        job->engine = &jobEngine;
        job->spacing = job->meanSpacing = spacing;
        job->outputLength = job->outputCount = H;
        // Matches the f == 0 given to the direct engine below; the two runs would part if one of
        // them restarted and the other did not.
        job->restartPhase = f == 0;
        job->input = frame;
        job->output = &run.jobOutput;
        GlobalThreadPool::addJob (job, true, false);
        // The wait is bounded, so a missing signal fails the test instead of hanging it.
        EXPECT_TRUE (state.voicesDone.wait (test::waitBoundMilliseconds));

        // Semitones to a frequency ratio: a pitch of 3 gives 2^(3/12), about 1.189, and 0 gives 1.
        const float pitch = std::exp2 (voice.pitch / 12.0f);
        int alignment = 0;
        const float* trajectory = directEngine.analyseInputFrame (frame, H, f == 0, false, &alignment, spacing, pitch, 1.0f);
        directEngine.analyseBands (frame, false, spacing);
        // Volume and pan are left out here on purpose of the comparison: this is the plain signal
        // that the gain cases multiply. The formant is halved and negated in the exponent, so a
        // formant of 12 gives 2^-0.5, about 0.707.
        directEngine.synthesizeFrame (direct.data(), H, false, false, H, spacing * pitch, pitch,
                                      std::exp2 (-voice.formant * 0.5f / 12.0f), 1.0f, 1.0f, voice.phase, trajectory);
    }
    run.direct.assign (direct.begin(), direct.begin() + H);
    return run;
}

// Guards the comparisons against passing on silence, where any gain would fit; gives 0 for n = 0.
double peak (const float* x, int n)
{
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

TEST (HarmonizerThreadJob, VolumeAndPanFollowTheGainRule)
{
    GlobalThreadPool pool (4);
    // The expected gains are volume / 100 times a pan factor that lowers just the side turned away
    // from: pan -50 keeps left at 1 and gives right 0.5. Pan counts in the standalone program and
    // on a stereo plug-in output, not on a mono one.
    struct Case { const char* name; float volume, pan; bool standalone, stereo; float left, right; };
    const Case cases[] = {
        { "full volume, centre", 100.0f, 0.0f, true, true, 1.0f, 1.0f },
        { "half volume", 50.0f, 0.0f, true, true, 0.5f, 0.5f },
        { "hard right", 100.0f, 100.0f, true, true, 0.0f, 1.0f },
        { "half left", 100.0f, -50.0f, true, true, 1.0f, 0.5f },
        { "mono plug-in output: no pan", 100.0f, 100.0f, false, false, 1.0f, 1.0f },
        { "stereo plug-in output: pan", 100.0f, 100.0f, false, true, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        test::FakeRenderEditor editor;
        editor.standalone = c.standalone;
        editor.stereoOutput = c.stereo;
        VoiceSettings voice;
        voice.volume = c.volume;
        voice.pan = c.pan;
        voice.pitch = 3.0f;
        const auto run = runVoice (editor, voice);
        // Must come before the sample loop, since zero times any gain is zero and a silent run
        // would satisfy every case.
        ASSERT_GT (peak (run.direct.data(), H), 0.01) << c.name;
        for (int i = 0; i < H; ++i)
        {
            ASSERT_FLOAT_EQ (run.jobOutput.getSample (0, i), run.direct[(size_t) i] * c.left) << c.name << " " << i;
            ASSERT_FLOAT_EQ (run.jobOutput.getSample (1, i), run.direct[(size_t) i] * c.right) << c.name << " " << i;
        }
    }
}

TEST (HarmonizerThreadJob, VolumeZeroClearsTheBuffer)
{
    GlobalThreadPool pool (2);
    test::FakeRenderEditor editor;
    VoiceSettings voice;
    voice.volume = 0.0f;
    const auto run = runVoice (editor, voice, 8);
    // A new AudioBuffer does not count as cleared, and asking for a write pointer takes the mark
    // away again, so this holds when the job itself cleared the buffer and wrote nothing after.
    // The wait in runVoice also requires that a muted voice is still counted as finished.
    EXPECT_TRUE (run.jobOutput.hasBeenCleared());
}

TEST (HarmonizerThreadJob, FourJobsSignalVoicesDoneExactlyOnce)
{
    GlobalThreadPool pool (4);
    test::FakeRenderEditor editor;
    auto& state = editor.getRenderState();
    const auto input = test::makeVowel ({ .f0 = 200.0, .seconds = 0.2 });
    std::vector<std::unique_ptr<SpectralEngine>> engines;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> outputs;
    std::vector<VoiceSettings> voices (4);
    {
        // The full count of four is set before the first job is queued; raised job by job, it
        // could be reached early and the event would come too soon.
        const juce::ScopedLock sl (state.jobLock);
        state.finishedJobs = 0;
        state.expectedJobs = 4;
    }
    for (int j = 0; j < 4; ++j)
    {
        engines.push_back (std::make_unique<SpectralEngine> (N, H, 200, 10.0f, 60.0f));
        outputs.push_back (std::make_unique<juce::AudioBuffer<float>> (2, 32768));
        // The jobs keep pointers into voices, so the vector has its full size from the start.
        // Engines and buffers sit behind unique_ptr, which keeps their addresses fixed while those
        // vectors grow.
        voices[(size_t) j].pitch = (float) j;
        auto* job = new HarmonizerThreadJob();
        job->owner = &editor;
        job->voice = &voices[(size_t) j];
        job->engine = engines.back().get();
        job->spacing = job->meanSpacing = 18.0f;
        job->input = input.data();
        job->output = outputs.back().get();
        GlobalThreadPool::addJob (job, true, false);
    }
    EXPECT_TRUE (state.voicesDone.wait (test::waitBoundMilliseconds));
    // The wait above used up the signal, so a wait of zero succeeds here just if a second one has
    // come.
    EXPECT_FALSE (state.voicesDone.wait (0));
    EXPECT_EQ (state.finishedJobs, 4);
}

// Eight voices taken by three pool jobs and the calling thread at once: each is rendered exactly
// once (as its own engine alone renders it) and voicesDone comes once.
TEST (HarmonyVoiceQueue, EachVoiceIsRenderedOnceByWhicheverThreadTakesIt)
{
    GlobalThreadPool pool (4);
    test::FakeRenderEditor editor;
    auto& state = editor.getRenderState();
    const auto input = test::makeVowel ({ .f0 = 200.0, .seconds = 0.2 });
    constexpr int voiceCount = 8;
    std::vector<std::unique_ptr<SpectralEngine>> engines;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> outputs;
    std::vector<VoiceSettings> voices (voiceCount);
    // Engines and buffers are kept over the ten rounds, while counters, queue and jobs are new in
    // every round.
    for (int round = 0; round < 10; ++round)
    {
        {
            const juce::ScopedLock sl (state.jobLock);
            state.finishedJobs = 0;
            state.expectedJobs = voiceCount;
        }
        // Shared ownership, because voicesDone tells that the voices are rendered, not that the
        // three pool jobs have returned; one may still be using the queue when this round's scope
        // ends.
        auto queue = std::make_shared<HarmonyVoiceQueue>();
        for (int j = 0; j < voiceCount; ++j)
        {
            if (round == 0)
            {
                engines.push_back (std::make_unique<SpectralEngine> (N, H, 200, 10.0f, 60.0f));
                outputs.push_back (std::make_unique<juce::AudioBuffer<float>> (2, 32768));
                voices[(size_t) j].pitch = (float) j;
            }
            auto job = std::make_unique<HarmonizerThreadJob>();
            job->owner = &editor;
            job->voice = &voices[(size_t) j];
            job->engine = engines[(size_t) j].get();
            job->spacing = job->meanSpacing = 18.0f;
            job->input = input.data() + round * H;
            job->output = outputs[(size_t) j].get();
            // The queue is filled completely before any pool job is added, as pool threads start
            // taking voices at once.
            queue->voices.push_back (std::move (job));
        }
        for (int k = 0; k < 3; ++k)
            GlobalThreadPool::addJob (new HarmonyVoiceJob (queue), true, false);
        // This thread takes voices too until none is left to take. Voices taken by pool threads
        // may still be in work then, so the wait below is needed before the outputs are used.
        while (queue->renderNext())
        {
        }
        ASSERT_TRUE (state.voicesDone.wait (5000));
        EXPECT_FALSE (state.voicesDone.wait (0));
        EXPECT_EQ (state.finishedJobs, voiceCount);
    }

    // Every engine analysed and synthesised each of the ten frames once: an engine run alone
    // over them gives the same output.
    for (int j = 0; j < voiceCount; ++j)
    {
        SpectralEngine alone (N, H, 200, 10.0f, 60.0f);
        std::vector<float> out (32768);
        const float pitch = std::exp2 ((float) j / 12.0f);
        for (int round = 0; round < 10; ++round)
        {
            int alignment = 0;
            const float* frame = input.data() + round * H;
            // Restart is false in the first round as well, because the jobs above do not set
            // restartPhase.
            const float* trajectory = alone.analyseInputFrame (frame, 256, false, false, &alignment, 18.0f, pitch, 1.0f);
            alone.analyseBands (frame, false, 18.0f);
            alone.synthesizeFrame (out.data(), 256, false, false, 256, 18.0f * pitch, pitch, 1.0f, 1.0f, 1.0f, 0.0f, trajectory);
        }
        // Exact equality is asked for: the same calls on the same input must give the same bits,
        // whichever thread made them.
        for (int i = 0; i < H; ++i)
            ASSERT_EQ (outputs[(size_t) j]->getSample (0, i), out[(size_t) i]) << "voice " << j << " sample " << i;
    }
}

TEST (HarmonizerThreadJob, VoicesCountedByTheCreatorSignalOnceWithoutAJob)
{
    test::FakeRenderEditor editor;
    auto& state = editor.getRenderState();
    // No lock is taken, as no other thread runs here. The third call brings the count to three, so
    // the event is already set when it is waited for with zero time.
    state.finishedJobs = 0;
    state.expectedJobs = 3;
    for (int j = 0; j < 3; ++j)
        countHarmonyVoiceFinished (state);
    EXPECT_TRUE (state.voicesDone.wait (0));
    EXPECT_FALSE (state.voicesDone.wait (0));
}

TEST (SecondChannelThreadJob, FollowsTheFirstChannelsTrajectoryIntoChannelOne)
{
    GlobalThreadPool pool (2);
    const auto input = test::makeVowel ({ .f0 = 200.0, .seconds = 1.0 });
    const float spacing = (float) (200.0 / 44100.0 * N);
    SpectralEngine first (N, H, 200, 10.0f, 60.0f), second (N, H, 200, 10.0f, 60.0f), reference (N, H, 200, 10.0f, 60.0f);
    juce::AudioBuffer<float> output (2, 32768);
    std::vector<float> expected (32768);
    juce::WaitableEvent done;
    for (int f = 0; f < 12; ++f)
    {
        const float* frame = input.data() + f * H;
        int alignment = 0;
        const float* trajectory = first.analyseInputFrame (frame, H, f == 0, false, &alignment, spacing, 1.5f, 1.0f);
        // In JUCE this call also marks the buffer as not cleared. It is made while no job is
        // running, before two threads write to the buffer.
        output.getWritePointer (0);
        auto* job = new SecondChannelThreadJob();
        job->engine = &second;
        job->spacing = job->meanSpacing = spacing;
        job->pitchRatio = 1.5f;
        // The trajectory comes from first and is read by the job and by first.synthesizeFrame, so
        // first must not analyse another frame until done has been signalled.
        job->phaseTrajectory = trajectory;
        job->input = frame;
        job->done = &done;
        job->output = &output;
        GlobalThreadPool::addJob (job, true, false);
        first.analyseBands (frame, false, spacing);
        // Runs while the job may still be working; that is possible because this call fills
        // channel 0 and the job fills channel 1.
        first.synthesizeFrame (output.getWritePointer (0), H, false, false, H, spacing * 1.5f, 1.5f, 1.0f, 1.0f, 1.0f, 0.0f,
                               trajectory);
        ASSERT_TRUE (done.wait (test::waitBoundMilliseconds));

        // Like the engine in the job, reference never analyses the input for a trajectory of its
        // own; it gets the one from first.
        reference.analyseBands (frame, false, spacing);
        reference.synthesizeFrame (expected.data(), H, false, false, H, spacing * 1.5f, 1.5f, 1.0f, 1.0f, 1.0f, 0.0f, trajectory);
    }
    ASSERT_GT (peak (output.getReadPointer (1), H), 0.01);
    for (int i = 0; i < H; ++i)
    {
        ASSERT_FLOAT_EQ (output.getSample (1, i), expected[(size_t) i]) << i;
        // The same input and trajectory in both channels give the same audio.
        ASSERT_FLOAT_EQ (output.getSample (1, i), output.getSample (0, i)) << i;
    }
}

} // namespace
} // namespace harlune
