/*
 * Steps the scheduler by hand on a fake editor and checks what it queues, how far it moves the
 * tracks and how many milliseconds it asks to wait. The scheduling tests add tracks, build engine
 * sets, turn playback on and set a play position; then they alternate scheduleRendering with
 * drain, which stands in for the audio reader by emptying the FIFO. Unedited audio passes through
 * unchanged, so the expected samples are the source itself, shifted, faded or silenced. The queue
 * threshold, the block mixer and the reference sounds are also called directly, without a
 * scheduling step.
 */
#include "dsp/RenderScheduling.h"

#include "FakeRenderEditor.h"
#include "HarmonicSignals.h"
#include "dsp/ReferenceSounds.h"
#include "dsp/RenderQueueLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace harlune
{
namespace
{

using test::FakeRenderEditor;

// Tests call this again to get their expected samples, so equal arguments must give equal audio,
// and the defaults must agree with those of addTracks.
std::vector<float> vowelAt (double rate, double seconds = 2.0, double f0 = 180.0)
{
    return test::makeVowel ({ .f0 = f0, .seconds = seconds, .rate = rate });
}

/** Tracks 0 .. count-1, each a steady vowel over the whole clip from timeline 0. */
void addTracks (FakeRenderEditor& editor, int count, int engineSets, double rate = 44100.0, double seconds = 2.0)
{
    // Above 60000 Hz frame and hop both double, which keeps 16 hops to a frame. The engine sets
    // built below get the same rate condition and must agree with it.
    const int frameSize = rate > 60000.0 ? 8192 : 4096, hop = rate > 60000.0 ? 512 : 256;
    for (int t = 0; t < count; ++t)
    {
        auto vowel = vowelAt (rate, seconds);
        const float spacing = (float) (180.0 / rate * frameSize);
        // One frame more than the whole hops in the clip, so that its tail is covered: 88200
        // samples at hop 256 give 344 + 1 = 345 frames.
        auto analysis = test::makeSteadyAnalysis (editor.arrangement, t, (int) vowel.size() / hop + 1, rate, spacing);
        editor.addTrack (t, { vowel }, rate, std::move (analysis));
    }
    // There may be fewer sets than tracks; the tracks then compete for them.
    editor.state.buildEngineSets (engineSets, { 0, false, rate > 60000.0 });
    // Playback is on, but no track has a position yet. Nothing is due until setPlayPosition is
    // called or a pending request is applied.
    editor.setPlaying (true);
}

/** The FIFO's queued samples of one channel, with a check that their tags count up by one. */
std::vector<float> drain (TrackPlayer& player, int& nextTag, bool checkTags = true, int channel = 0)
{
    // Takes the player's lock and empties the whole FIFO. nextTag is carried from call to call by
    // reference, so a gap or repeat between two drains is found as well as one inside a block.
    const juce::ScopedLock sl (player.lock);
    std::vector<float> out;
    auto& fifo = player.fifo;
    for (int k = 0; k < fifo.fill; ++k)
    {
        // The FIFO is a ring: with capacity 1000, readPos 990 and k = 15 the sample is in slot 5.
        const int at = (fifo.readPos + k) % fifo.capacity;
        if (checkTags)
        {
            EXPECT_EQ (fifo.positions[(size_t) at], nextTag);
        }
        // Counts on even when tags are not checked, so that a later checked drain still starts at
        // the right value.
        ++nextTag;
        out.push_back (fifo.buffer.getSample (channel, at));
    }
    // readPos has to move before fill is zeroed, since the distance is taken from fill.
    fifo.readPos = (fifo.readPos + fifo.fill) % fifo.capacity;
    fifo.fill = 0;
    return out;
}

TEST (RenderScheduling, RenderingOffAnswersAtOnceWithoutTheLock)
{
    FakeRenderEditor editor;
    addTracks (editor, 1, 1);
    editor.setPlaying (false);
    std::atomic<bool> held { false }, release { false };
    // Another thread holds the document lock throughout the call. If scheduleRendering waited for
    // that lock, the test would hang, since release is set after it returns.
    std::thread holder ([&] {
        const juce::ScopedLock sl (editor.getDocumentLock());
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    // Without this wait the call could run before the holder has the lock and would prove nothing.
    while (! held)
        std::this_thread::yield();
    EXPECT_EQ (editor.scheduleRendering(), 1000);
    release = true;
    holder.join();
}

TEST (RenderScheduling, NothingDueOrNoTracksAnswersOneSecond)
{
    FakeRenderEditor editor;
    editor.setPlaying (true);
    EXPECT_EQ (editor.scheduleRendering(), 1000);
    addTracks (editor, 1, 1);
    EXPECT_EQ (editor.scheduleRendering(), 1000); // not positioned yet
    // Set by hand in place of a setPlayPosition call, to show that the scheduler itself applies a
    // waiting request and clears its flag.
    editor.tracks.at (0)->pendingRequest.pending = true;
    editor.tracks.at (0)->pendingRequest.position = 0;
    // The request is applied in the first pass: the track is due then and renders.
    EXPECT_LT (editor.scheduleRendering(), 1000);
    EXPECT_EQ (editor.positionChanges, 1);
    EXPECT_FALSE (editor.tracks.at (0)->pendingRequest.pending);
}

TEST (RenderScheduling, UneditedTrackQueuesTheSourceAndSignalsEveryWrite)
{
    FakeRenderEditor editor;
    addTracks (editor, 1, 1);
    editor.setPlayPosition (0, -1, 0, true, false, false);
    auto& player = *editor.tracks.at (0);
    const auto vowel = vowelAt (44100.0);
    std::vector<float> out;
    int tag = 0;
    for (int step = 0; step < 100; ++step)
    {
        const auto wait = editor.scheduleRendering();
        // The wait is the playing time of what is queued. The FIFO was drained after the previous
        // step, so it holds one block: 256 samples at 44100 Hz are 5.8 ms, rounded to 6.
        EXPECT_EQ (wait, std::lround (1000.0 * player.fifo.fill / 44100.0)) << step;
        // A wait of zero uses up the signal, so every step has to give a new one.
        EXPECT_TRUE (player.dataReady.wait (0)) << step;
        const auto got = drain (player, tag);
        out.insert (out.end(), got.begin(), got.end());
    }
    ASSERT_EQ (out.size(), 100u * 256u);
    // Compared exactly: an unedited track must deliver the source samples themselves, not a
    // resynthesis close to them.
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ (out[k], vowel[k]) << k;
}

TEST (RenderScheduling, RequestArrivingDuringTheStepEndsItAtOnce)
{
    FakeRenderEditor editor;
    addTracks (editor, 2, 2);
    editor.setPlayPosition (0, -1, 0, true, false, false);
    // The hook runs inside the scheduling step and so places the request at a fixed point in it,
    // with no second thread or timing involved.
    editor.onBackgroundAsked = [&] {
        auto& request = editor.tracks.at (0)->pendingRequest;
        // The request is stored on track 0, but with track id -1 it moves track 1 too, as the last
        // check shows.
        request.trackId = -1;
        request.position = 4410;
        request.pending = true;
    };
    // Zero asks to be called again at once, so that the new position does not wait for the queued
    // audio to play.
    EXPECT_EQ (editor.scheduleRendering(), 0);
    // Track 0 queued its block; track 1 was not served.
    EXPECT_EQ (editor.tracks.at (0)->fifo.fill, 256);
    EXPECT_EQ (editor.tracks.at (1)->fifo.fill, 0);

    // The next step applies it first.
    editor.onBackgroundAsked = nullptr;
    // The hook was taken out first; otherwise it would set a new request in this step too and the
    // pending flag could not be seen to clear.
    editor.scheduleRendering();
    EXPECT_FALSE (editor.tracks.at (0)->pendingRequest.pending);
    // 4410 lies 58 samples into the hop of frame 17: the first block after the move is the rest
    // of that hop.
    EXPECT_EQ (editor.tracks.at (1)->outputPosition, 4410 + 256 - 58);
}

TEST (RenderScheduling, FullQueueIsSkippedAndTheResultIsItsTime)
{
    FakeRenderEditor editor;
    addTracks (editor, 1, 1);
    editor.setPlayPosition (0, -1, 0, true, false, false);
    auto& player = *editor.tracks.at (0);
    juce::AudioBuffer<float> zeros (2, 8000);
    zeros.clear();
    // 7938 samples are 0.18 s at 44100 Hz, exactly the amount at which a track counts as full,
    // hence the wait of 180 ms.
    player.fifo.write (zeros, 0, 7938, 0);
    const auto positionBefore = player.renderPosition;
    const auto wait = editor.scheduleRendering();
    EXPECT_EQ (player.renderPosition, positionBefore);
    EXPECT_EQ (player.fifo.fill, 7938);
    EXPECT_LE (wait, 180);
    EXPECT_EQ (wait, 180);

    // One sample less is rendered.
    player.fifo.reset();
    player.fifo.write (zeros, 0, 7937, 0);
    editor.scheduleRendering();
    // The limit is tested before rendering, not after: a queue just under it still takes a whole
    // block and ends at 8193 samples.
    EXPECT_EQ (player.fifo.fill, 7937 + 256);
}

TEST (RenderScheduling, MoreDueTracksThanSetsTakeTheLowestFreeSet)
{
    FakeRenderEditor editor;
    addTracks (editor, 3, 2, 44100.0, 1.0);
    editor.setPlayPosition (0, -1, 0, true, false, false);
    editor.scheduleRendering();
    EXPECT_EQ (editor.tracks.at (0)->engineSlot, 0);
    EXPECT_EQ (editor.tracks.at (1)->engineSlot, 1);
    // Slot -1 means that the track holds no engine set; with both sets taken it gets no audio in
    // this step, although it is due.
    EXPECT_EQ (editor.tracks.at (2)->engineSlot, -1);
    EXPECT_EQ (editor.tracks.at (2)->fifo.fill, 0);

    // Track 0 leaves its clip: it is no longer due and gives its set to track 2.
    editor.tracks.at (0)->renderPosition = editor.tracks.at (0)->clipEnd + 10;
    editor.scheduleRendering();
    EXPECT_EQ (editor.tracks.at (0)->engineSlot, -1);
    EXPECT_EQ (editor.tracks.at (1)->engineSlot, 1);
    // The set is released by track 0 and taken by track 2 in one step, so sets must be given back
    // before free ones are handed out. Track 1 keeps its own set and is not shifted down.
    EXPECT_EQ (editor.tracks.at (2)->engineSlot, 0);
    EXPECT_GT (editor.tracks.at (2)->fifo.fill, 0);
}

TEST (RenderScheduling, RegionEndGivesSilenceAfterItAndStopsRendering)
{
    FakeRenderEditor editor;
    addTracks (editor, 1, 1);
    auto& player = *editor.tracks.at (0);
    // The clip ends at 2660, inside the eleventh block (2560 to 2815), which must therefore hold
    // 100 samples of audio and 156 of silence.
    player.clipEnd = 10 * 256 + 100;
    editor.setPlayPosition (0, -1, 0, true, false, false);
    const auto vowel = vowelAt (44100.0);
    std::vector<float> out;
    int tag = 0;
    // Rendering is expected to stop by itself; the limit of 20 steps keeps the test from looping
    // if it does not.
    for (int step = 0; step < 20 && editor.isPlaying(); ++step)
    {
        editor.scheduleRendering();
        const auto got = drain (player, tag);
        out.insert (out.end(), got.begin(), got.end());
    }
    EXPECT_FALSE (editor.isPlaying());
    // The block in which the clip ends is still queued whole, and none follows it.
    ASSERT_EQ (out.size(), 11u * 256u);
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ (out[k], k < (size_t) player.clipEnd ? vowel[k] : 0.0f) << k;
    EXPECT_EQ (editor.scheduleRendering(), 1000);
}

TEST (RenderScheduling, ClipFadesAreHannHalvesOverTheFirstAndLastHop)
{
    // The rising half of a periodic Hann window of two hops over the clip's first hop, the
    // falling half over its last, on both channels; everything between passes untouched and
    // nothing sounds past the end. The ends lie off the hop grid, so a fade anchored anywhere
    // but on the clip's own start and end shows.
    constexpr int hop = 256;
    // i runs over the two hops of the window: 0 gives 0, 128 gives 0.5, 256 gives 1, and 511 is
    // nearly 0 again. The rising fade uses 0 to 255, the falling one 256 to 511.
    const auto hann = [] (int i) { return 0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * i / hop)); };
    struct Case { bool fadeIn, fadeOut; int32_t clipStart, clipEnd; };
    // The shortest clip has 3 * 256 + 17 = 785 samples, more than two hops, so its two fades do
    // not overlap. The last one starts at 1000, which is 232 samples into a hop.
    for (const auto& c : { Case { true, false, 0, 10 * hop + 100 }, Case { false, true, 0, 10 * hop + 100 },
                           Case { true, true, 0, 3 * hop + 17 }, Case { true, true, 1000, 1000 + 12 * hop + 5 } })
    {
        SCOPED_TRACE (testing::Message() << c.fadeIn << c.fadeOut << " " << c.clipStart << ".." << c.clipEnd);
        FakeRenderEditor editor;
        if (c.clipStart > 0)
        {
            editor.standalone = false;   // the plug-in's gap before a clip, due a host block ahead
            editor.hostDriven = true;
            editor.hostBlockLength = 2048;
        }
        addTracks (editor, 1, 1);
        auto& player = *editor.tracks.at (0);
        player.clipStart = c.clipStart;
        player.clipEnd = c.clipEnd;
        player.fadeInAtStart = c.fadeIn;
        player.fadeOutAtEnd = c.fadeOut;
        // The clip's start is held twice, in samples by the player and in seconds by the
        // arrangement, and both must name the same place.
        editor.arrangement.getClip (0)->position = c.clipStart / 44100.0;
        editor.setPlayPosition (0, -1, 0, true, false, false);

        std::vector<float> left, right;
        for (int step = 0; step < 40 && editor.isPlaying(); ++step)
        {
            editor.scheduleRendering();
            // Both channels are read here in one pass, because drain returns a single channel and
            // empties the FIFO with it.
            const juce::ScopedLock sl (player.lock);
            auto& fifo = player.fifo;
            for (int k = 0; k < fifo.fill; ++k)
            {
                const int at = (fifo.readPos + k) % fifo.capacity;
                left.push_back (fifo.buffer.getSample (0, at));
                right.push_back (fifo.buffer.getSample (1, at));
            }
            fifo.readPos = (fifo.readPos + fifo.fill) % fifo.capacity;
            fifo.fill = 0;
        }
        // Playback from 0 must have reached the clip's end; a run that stopped early would
        // otherwise pass on the samples it has.
        ASSERT_GE (left.size(), (size_t) c.clipEnd);

        const auto vowel = vowelAt (44100.0);
        for (int32_t p = 0; p < (int32_t) left.size(); ++p)
        {
            double expected = 0.0;
            if (p >= c.clipStart && p < c.clipEnd)
            {
                // The source starts with the clip, so timeline position 1000 in the last case is
                // source sample 0.
                expected = vowel[(size_t) (p - c.clipStart)];
                if (c.fadeIn && p < c.clipStart + hop)
                    expected *= hann (p - c.clipStart);
                // At p = clipEnd - hop the argument is 256 and the factor 1; at the clip's last
                // sample it is 511.
                if (c.fadeOut && p >= c.clipEnd - hop)
                    expected *= hann (hop + p - (c.clipEnd - hop));
            }
            ASSERT_NEAR (left[(size_t) p], expected, 1.0e-6) << p;
            ASSERT_EQ (right[(size_t) p], left[(size_t) p]) << p;
        }
    }
}

TEST (RenderScheduling, CycleEndMidBlockSendsEveryTrackToTheCycleStartInThatStep)
{
    FakeRenderEditor editor;
    addTracks (editor, 2, 2);
    // The cycle runs from 0.05 s to 0.1 s, samples 2205 to 4410 at 44100 Hz, with neither end on a
    // hop boundary.
    editor.cycle = { true, 0.05f, 0.1f };
    editor.setPlayPosition (0, -1, 0, true, false, false);
    const int end = (int) std::lround (0.1 * 44100.0);
    int steps = 0;
    // steps is raised just before a step is made, since the jump is tested first, so it ends as
    // the number of calls. Nothing drains the queues, but 18 blocks are 4608 samples, below the
    // 7938 at which a track is skipped.
    while (editor.cycleJumps == 0 && steps++ < 100)
        editor.scheduleRendering();
    ASSERT_EQ (editor.cycleJumps, 1);
    // The jump came in the step whose block crossed the end: before it, no block had.
    EXPECT_GT (steps, end / 256 - 2);
    EXPECT_LE (steps, end / 256 + 1);
    const int start = (int) std::lround (0.05 * 44100.0);
    // Track 0 was moved after its block; track 1, rendered after the jump in the same step,
    // rendered its block from the cycle start.
    EXPECT_EQ (editor.tracks.at (0)->renderPosition, start);
    EXPECT_GE (editor.tracks.at (1)->renderPosition, start);
    // The range leaves room for a short first block, as 2205 lies 157 samples into a hop and 99
    // samples remain of it.
    EXPECT_LE (editor.tracks.at (1)->renderPosition, start + 256);
    EXPECT_TRUE (editor.isPlaying());
}

TEST (RenderScheduling, FirstBlockAfterAFadedPositionChangeRampsIn)
{
    FakeRenderEditor editor;
    addTracks (editor, 1, 1);
    // Here the position change asks for a fade, which stays pending until the next rendered block
    // uses it up.
    editor.setPlayPosition (0, -1, 0, true, true, false);
    ASSERT_TRUE (editor.state.fadeInPending);
    auto& player = *editor.tracks.at (0);
    const auto vowel = vowelAt (44100.0);
    editor.scheduleRendering();
    EXPECT_FALSE (editor.state.fadeInPending);
    // A second block is queued behind the first, to show that the ramp covers one block and the
    // next has full level.
    editor.scheduleRendering();
    int tag = 0;
    const auto out = drain (player, tag);
    ASSERT_EQ (out.size(), 512u);
    // The gain is j / 256: 0 at the first sample, 255 / 256 at the last, then 1 from the second
    // block on.
    for (int j = 0; j < 256; ++j)
        ASSERT_FLOAT_EQ (out[(size_t) j], vowel[(size_t) j] * (float) j / 256.0f) << j;
    for (int j = 256; j < 512; ++j)
        ASSERT_EQ (out[(size_t) j], vowel[(size_t) j]) << j;
}

TEST (RenderScheduling, DifferentOutputRateGoesThroughTheRingBufferWithOutputTags)
{
    FakeRenderEditor editor;
    editor.outputRate = 48000.0;
    addTracks (editor, 1, 1);
    editor.setPlayPosition (0, -1, 0, true, false, false);
    auto& player = *editor.tracks.at (0);
    // Tags count output samples here, not source samples, and must run on without a gap although a
    // source block no longer gives a whole number of them: 256 * 48000 / 44100 is about 278.6.
    int tag = 0;
    size_t total = 0;
    for (int step = 0; step < 200; ++step)
    {
        editor.scheduleRendering();
        total += drain (player, tag).size();
    }
    // renderPosition counts at the source rate and outputPosition at the output rate; mixing them
    // up would shift the tags against the audio.
    EXPECT_EQ (player.renderPosition, 200 * 256);
    EXPECT_EQ (player.outputPosition, (int) total);
    // 51200 source samples make about 55728 at 48000 Hz; the tolerance leaves room for a few
    // samples not yet delivered by the rate conversion.
    EXPECT_NEAR ((double) total, 200 * 256 * 48000.0 / 44100.0, 32.0);
}

//==================================================================================================
// Queue bounds

/** Steps the editor as playback would, draining blockLength samples at a time, and checks after
    every step that the FIFO never held more than its capacity and that its tags count on. */
void stepWithinCapacity (FakeRenderEditor& editor, TrackPlayer& player, int steps, int drainEvery, int firstTag)
{
    int tag = firstTag;
    for (int step = 0; step < steps; ++step)
    {
        editor.scheduleRendering();
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its own checks.
        ASSERT_LE (player.fifo.fill, player.fifo.capacity) << step;
        // Drains after step drainEvery, twice drainEvery and so on. A value above steps means no
        // drain at all, as with 1000 for the 300 steps below.
        if (step % drainEvery == drainEvery - 1)
            drain (player, tag);
    }
}

TEST (RenderScheduling, LongGapNeverWritesPastTheFreeSpace)
{
    FakeRenderEditor editor;
    editor.standalone = false;      // the plug-in gap write
    editor.hostDriven = true;
    // The long host block makes the clip due while it is still 32767 samples away, so the
    // scheduler has a gap of that length to fill with silence.
    editor.hostBlockLength = 32768;
    addTracks (editor, 1, 1);
    auto& player = *editor.tracks.at (0);
    player.clipStart = 40000;
    player.clipEnd = 40000 + 80000;
    editor.arrangement.getClip (0)->position = 40000.0 / 44100.0;
    // Starts at 40000 - 32767 = 7233.
    editor.setPlayPosition (0, -1, 40000 - 32767, true, false, false);

    // 0.17 s queued before the gap.
    juce::AudioBuffer<float> ones (2, 7497);
    // Ones rather than zeros, so that audio queued earlier can be told from the silence of the
    // gap.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 7497);
    // The tags end just before the play position: they run from 7233 - 7497 = -264 to 7232. At
    // 7497 samples the queue is still under the 7938 limit, so the track is served.
    player.fifo.write (ones, 0, 7497, player.outputPosition - 7497);

    editor.scheduleRendering();
    ASSERT_LE (player.fifo.fill, player.fifo.capacity);
    EXPECT_LT (player.renderPosition, 40000);   // the gap is not queued in one go
    EXPECT_LT (player.outputPosition, 40000);

    // The first drained tag is -264, that of the audio put in by hand.
    int tag = 40000 - 32767 - 7497;
    std::vector<float> out;
    for (int step = 0; step < 100; ++step)
    {
        editor.scheduleRendering();
        ASSERT_LE (player.fifo.fill, player.fifo.capacity) << step;
        const auto got = drain (player, tag);
        out.insert (out.end(), got.begin(), got.end());
    }
    // The queued audio, the whole gap as silence, then the clip from its start.
    const auto vowel = vowelAt (44100.0);
    // Ensures that the comparison reaches at least one block into the clip, past the 40264 samples
    // that come before it.
    ASSERT_GT (out.size(), (size_t) (7497 + 32767 + 256));
    for (size_t k = 0; k < 7497; ++k)
        ASSERT_EQ (out[k], 1.0f) << k;
    for (size_t k = 7497; k < 7497 + 32767; ++k)
        ASSERT_EQ (out[k], 0.0f) << k;
    for (size_t k = 7497 + 32767; k < out.size(); ++k)
        ASSERT_EQ (out[k], vowel[k - 7497 - 32767]) << k;
}

TEST (RenderScheduling, HighOutputRatesPauseBeforeTheQueueIsFull)
{
    // At these rates 0.18 s would be 34560 and 69120 samples, so a limit given by time alone could
    // exceed a FIFO of 32768 samples.
    for (const double rate : { 192000.0, 384000.0 })
    {
        FakeRenderEditor editor;
        editor.outputRate = rate;
        addTracks (editor, 1, 1);
        editor.setPlayPosition (0, -1, 0, true, false, false);
        auto& player = *editor.tracks.at (0);
        stepWithinCapacity (editor, player, 300, 1000, 0);
        // Without a reader it paused below the capacity and now waits.
        const auto before = player.renderPosition;
        const auto wait = editor.scheduleRendering();
        EXPECT_EQ (player.renderPosition, before) << rate;
        // A wait of zero with a full queue would make the caller spin without rendering anything.
        EXPECT_GT (wait, 0) << rate;
        EXPECT_LE (player.fifo.fill, player.fifo.capacity) << rate;

        // Drained now and then, it never overflows and its tags count on.
        stepWithinCapacity (editor, player, 600, 7, 0);
    }
}

TEST (RenderQueueLimits, ThresholdIsCappedBelowTheCapacity)
{
    // The limit is 0.18 s of output or the capacity less the third argument, whichever is smaller.
    // At 192000 Hz 34560 gives way to 31568. The headroom must hold a whole block: a hop of 256 at
    // 44100 Hz becomes about 1115 samples there and 2229 at 384000 Hz, below the 1200 and 2300
    // given.
    EXPECT_EQ (queueThreshold (44100.0, 32768, 400), 7938);
    EXPECT_EQ (queueThreshold (192000.0, 32768, 1200), 32768 - 1200);
    EXPECT_EQ (queueThreshold (384000.0, 32768, 2300), 32768 - 2300);
}

//==================================================================================================
// Background and reference sounds

TEST (MixTrackBlock, BalanceAndPanOfTheBackground)
{
    // Balance lowers one side and leaves the other at full level: 50 halves the track, -50 halves
    // the background. Pan acts on the background alone. In the last case left is 0.5 and right is
    // 0.5 + 0.25 = 0.75.
    struct Case { float balance, pan; float main, left, right; };
    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f }, Case { 100.0f, 0.0f, 0.0f, 1.0f, 1.0f },
                           Case { -50.0f, 0.0f, 1.0f, 0.5f, 0.5f }, Case { 50.0f, 100.0f, 0.5f, 0.0f, 1.0f } })
    {
        FakeRenderEditor editor;
        addTracks (editor, 1, 1, 44100.0, 0.5);
        auto& player = *editor.tracks.at (0);
        juce::AudioBuffer<float> backgroundAudio (2, 10000);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (backgroundAudio.getWritePointer (c), 0.25f, 10000);
        // With false the source refers to the buffer instead of copying it, so the buffer has to
        // outlive the source.
        juce::MemoryAudioSource source (backgroundAudio, false);
        juce::AudioBuffer<float> block (2, 32768);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 32768);
        mixTrackBlock (editor, player, block, { &source, 2, c.balance, c.pan }, 256);
        // Both signals are constant, so one sample can speak for the whole block.
        EXPECT_FLOAT_EQ (block.getSample (0, 10), c.main + 0.25f * c.left) << c.balance;
        EXPECT_FLOAT_EQ (block.getSample (1, 10), c.main + 0.25f * c.right) << c.balance;
        EXPECT_EQ (player.backgroundPosition, 256);
    }
}

TEST (MixTrackBlock, NothingPastTheBackgroundsEnd)
{
    FakeRenderEditor editor;
    addTracks (editor, 1, 1, 44100.0, 0.5);
    auto& player = *editor.tracks.at (0);
    juce::AudioBuffer<float> backgroundAudio (1, 1000);
    juce::FloatVectorOperations::fill (backgroundAudio.getWritePointer (0), 0.25f, 1000);
    juce::MemoryAudioSource source (backgroundAudio, false);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // The block would reach 800 + 256 = 1056, past the 1000 samples there are. It is then left out
    // whole, not filled with the last 200, and the position stays.
    player.backgroundPosition = 800;
    mixTrackBlock (editor, player, block, { &source, 1, 0.0f, 0.0f }, 256);
    // The cleared mark would be lost as soon as a write pointer was requested, so this also shows
    // that the mixer did not touch the block.
    EXPECT_TRUE (block.hasBeenCleared());
    EXPECT_EQ (player.backgroundPosition, 800);
}

TEST (RenderScheduling, BackgroundStaysInLineWithTheVoiceFromAnyPlayPosition)
{
    // Voice and background are click trains on the same timeline positions, told apart by their
    // heights: played from any position, every click must sound as one of both heights together.
    constexpr int length = 44100, spacing = 1000;
    constexpr float voiceClick = 0.5f, backgroundClick = 0.25f;
    std::vector<float> voice ((size_t) length, 0.0f);
    juce::AudioBuffer<float> backgroundAudio (2, length);
    backgroundAudio.clear();
    for (int k = spacing / 2; k < length; k += spacing)
    {
        voice[(size_t) k] = voiceClick;
        backgroundAudio.setSample (0, k, backgroundClick);
        backgroundAudio.setSample (1, k, backgroundClick);
    }

    // On a hop boundary, 16 samples and 250 samples into a hop.
    for (const int32_t start : { 25 * 256, 10000, 25 * 256 + 250 })
    {
        FakeRenderEditor editor;
        auto analysis = test::makeSteadyAnalysis (editor.arrangement, 0, length / 256 + 1, 44100.0);
        auto& player = editor.addTrack (0, { voice }, 44100.0, std::move (analysis));
        editor.state.buildEngineSets (1, { 0, false, false });
        juce::MemoryAudioSource source (backgroundAudio, false);
        editor.background = { &source, 2, 0.0f, 0.0f };
        editor.setPlaying (true);
        editor.setPlayPosition (0, -1, start, true, false, false);
        ASSERT_EQ (player.hopOffset, start % 256) << start;

        std::vector<float> out;
        // Playback starts in mid-timeline, so the first tag is the start position, not 0.
        int tag = start;
        for (int step = 0; step < 60; ++step)
        {
            editor.scheduleRendering();
            const auto got = drain (player, tag);
            out.insert (out.end(), got.begin(), got.end());
        }
        // More than 10000 samples hold at least ten clicks, so the check cannot pass on silence
        // alone.
        ASSERT_GT (out.size(), 10u * spacing) << start;
        for (size_t j = 0; j < out.size(); ++j)
        {
            const int p = start + (int) j;
            // Clicks lie at 500, 1500 and so on. Together they give 0.75, which a float holds
            // exactly, so equality can be asked for; one sample of offset would leave separate
            // clicks of 0.5 and 0.25.
            const float expected = p % spacing == spacing / 2 ? voiceClick + backgroundClick : 0.0f;
            ASSERT_EQ (out[j], expected) << "start " << start << ", timeline " << p;
        }
    }
}

TEST (ReferenceSounds, TableFollowsItsPoints)
{
    const auto& t = referenceSoundTable();
    EXPECT_EQ (t[0], 0.0f);
    EXPECT_NEAR (t[35], 0.0984f, 1e-6f);
    EXPECT_NEAR (t[34] , 0.0984f - 0.00377f, 1e-6f);
    // The tolerance is relative, a ten-thousandth of the value, because the points shrink from
    // 0.0667 to 0.0013.
    for (const auto& [bin, value] : { std::pair { 64, 0.0667f }, { 96, 0.0294f }, { 128, 0.0124f }, { 160, 0.0042f },
                                      { 192, 0.0013f } })
        EXPECT_NEAR (t[(size_t) bin], value, value * 1e-4f) << bin;
    EXPECT_EQ (*std::max_element (t.begin(), t.end()), t[35]);
    for (int k = 288; k < 512; ++k)
        ASSERT_LT (t[(size_t) k], 0.0001f) << k;
    // Strictly falling after the peak at 35, so neither a second bump nor a flat stretch is
    // allowed.
    for (int k = 36; k < 512; ++k)
        ASSERT_LT (t[(size_t) k], t[(size_t) k - 1]) << k;
}

TEST (ReferenceSounds, ClickLastsFourFramesAndEndsAtZero)
{
    FakeRenderEditor editor;
    TrackAnalysis a;
    a.fftSize = 4096;
    a.notes = { { 10, 40, 60.0f, true, true } };
    a.amplitude.assign (50, 0.5f);
    a.rawPitch.assign (50, 20.0f);
    juce::AudioBuffer<float> block (2, 256);
    std::vector<float> click;
    // Starts two frames before the note at frame 10 and goes on two frames after the click, so
    // silence is checked on both sides.
    for (int frame = 8; frame < 16; ++frame)
    {
        block.clear();
        // The two flags choose the sound: false, true gives the click, and true, false in the next
        // test gives the synth.
        addReferenceSounds (editor.state, a, frame, false, true, 440.0f, 44100.0, block, 256);
        for (int j = 0; j < 256; ++j)
            click.push_back (block.hasBeenCleared() ? 0.0f : block.getSample (0, j));
    }
    for (size_t k = 0; k < click.size(); ++k)
    {
        // Sample 0 belongs to frame 8, so the note's start at frame 10 is sample 512 and the four
        // frames end at 1536.
        const bool inClick = k >= 2 * 256 && k < 6 * 256;
        if (! inClick)
        {
            ASSERT_EQ (click[k], 0.0f) << k;
        }
    }
    EXPECT_FLOAT_EQ (click[2 * 256], 1.0f);   // phase 0, amplitude 1 at the note's start
    EXPECT_NEAR (std::abs (click[6 * 256 - 1]), 0.0f, 0.002f);
}

TEST (ReferenceSounds, SynthPlaysTheNotesPitch)
{
    FakeRenderEditor editor;
    TrackAnalysis a;
    a.fftSize = 4096;
    // Note numbers count semitones with 69 at the 440 Hz passed in below, so 57 lies an octave
    // lower.
    a.notes = { { 0, 400, 57.0f, true, true } };   // A3, 220 Hz
    a.amplitude.assign (400, 0.5f);
    a.rawPitch.assign (400, 20.0f);
    juce::AudioBuffer<float> block (2, 256);
    std::vector<float> synth;
    for (int frame = 0; frame < 100; ++frame)
    {
        block.clear();
        // The same editor state is passed for every frame, and the blocks are joined into one
        // signal.
        addReferenceSounds (editor.state, a, frame, true, false, 440.0f, 44100.0, block, 256);
        for (int j = 0; j < 256; ++j)
            synth.push_back (block.getSample (0, j));
    }
    // The estimate starts after the first eight blocks and spans many block joins, so the tone has
    // to run on evenly from one block to the next to come within 1 Hz.
    EXPECT_NEAR (test::estimateF0 (synth, 2048, synth.size()), 220.0, 1.0);
}

} // namespace
} // namespace harlune
