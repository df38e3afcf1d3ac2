#include "dsp/SegmentRendering.h"

#include "FakeRenderEditor.h"
#include "HarmonicSignals.h"
#include "dsp/SegmentFrame.h"
#include "foundation/GlobalThreadPool.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune
{
namespace
{

using test::FakeRenderEditor;

struct Rendered
{
    std::vector<float> left, right;
    std::vector<int> counts;
};

/** A steady vowel track at a rate (stereo: the right channel is the left at half level). */
TrackPlayer& addVowelTrack (FakeRenderEditor& editor, double rate, bool stereo, double seconds = 2.0, int voices = 0)
{
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = seconds, .rate = rate });
    std::vector<std::vector<float>> channels { vowel };
    if (stereo)
    {
        channels.push_back (vowel);
        for (auto& v : channels.back())
            v *= 0.5f;
    }
    const float spacing = (float) (180.0 / rate * (rate > 60000.0 ? 8192 : 4096));
    auto analysis = test::makeSteadyAnalysis (editor.arrangement, 0, (int) (seconds * rate) / (rate > 60000.0 ? 512 : 256) + 1,
                                              rate, spacing);
    auto& player = editor.addTrack (0, channels, rate, std::move (analysis));
    editor.state.buildEngineSets (1, { voices, false, rate > 60000.0 });
    player.engineSlot = 0;
    editor.setPlayPosition (0, -1, 0, true, false, false);
    return player;
}

Rendered renderBlocks (FakeRenderEditor& editor, TrackPlayer& player, int blocks)
{
    Rendered r;
    for (int b = 0; b < blocks; ++b)
    {
        int count = player.hopSize;
        renderTrackBlock (editor, player, 0, editor.realtime, player.renderBuffer, count);
        r.counts.push_back (count);
        player.renderPosition += count;
        for (int i = 0; i < count; ++i)
        {
            r.left.push_back (player.renderBuffer.getSample (0, i));
            r.right.push_back (player.renderBuffer.getSample (1, i));
        }
    }
    return r;
}

TEST (SegmentRendering, UneditedTrackIsTheSourceSampleForSampleAfterPriming)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        for (const bool stereo : { false, true })
        {
            FakeRenderEditor editor;
            auto& player = addVowelTrack (editor, rate, stereo);
            const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0, .rate = rate });
            const auto out = renderBlocks (editor, player, 200);
            ASSERT_EQ (out.left.size(), (size_t) (200 * 256));
            for (size_t k = 0; k < out.left.size(); ++k)
            {
                ASSERT_EQ (out.left[k], vowel[k]) << rate << " " << k;
                ASSERT_EQ (out.right[k], stereo ? vowel[k] * 0.5f : vowel[k]) << rate << " " << k;
            }
        }
    }
}

TEST (SegmentRendering, PositionChangePrimesSevenHopsAndRestartsOnlyOnTheFirst)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    const auto& counts = editor.state.counts;
    renderBlocks (editor, player, 1);
    EXPECT_EQ (counts.primingHops, 7);
    EXPECT_EQ (counts.restartHops, 1);
    EXPECT_EQ (counts.outputHops, 1);
    renderBlocks (editor, player, 3);
    EXPECT_EQ (counts.primingHops, 7);
    EXPECT_EQ (counts.outputHops, 4);

    editor.setPlayPosition (0, -1, 10000, true, false, false);
    EXPECT_EQ (player.frameStart, 9984);
    EXPECT_EQ (player.hopOffset, 16);
    renderBlocks (editor, player, 1);
    EXPECT_EQ (counts.primingHops, 14);
    EXPECT_EQ (counts.restartHops, 2);
    EXPECT_EQ (player.frameStart, 9984 + 8 * 256);
}

TEST (SegmentRendering, PendingRequestStopsPrimingAndRendersNothing)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    player.pendingRequest.pending = true;
    int count = -5;
    renderTrackBlock (editor, player, 0, true, player.renderBuffer, count);
    EXPECT_EQ (count, -5);
    EXPECT_EQ (player.frameStart, 0);
    EXPECT_EQ (editor.state.counts.primingHops, 0);
}

TEST (SegmentRendering, LeadInIsSilenceWithoutMovingTheFrame)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    player.leadIn = 300;
    const auto out = renderBlocks (editor, player, 2);
    EXPECT_EQ (out.counts, (std::vector<int> { 256, 44 }));
    for (float v : out.left)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (player.frameStart, 0);
}

/** Frames first..last carry a pitch edit of the given semitones (and count as edited). */
void editFrames (TrackAnalysis& a, int first, int last, float semitones)
{
    for (int f = first; f <= last; ++f)
    {
        a.pitch[(size_t) f] += semitones;
        a.editCounts[(size_t) f] = 1;
    }
}

TEST (SegmentDecision, WarmsUpTenFramesBeforeAnActiveFrameAndFadesBackEightAfter)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    auto& a = editor.analysisOf (0);
    editFrames (a, 100, 110, 2.0f);
    player.frameRunCount = 0;
    player.lastFrame = -1;

    std::vector<int> warm, startFade, endFade, dryFrames;
    for (int i = 60; i < 150; ++i)
    {
        const auto d = decideSegment (a, player, i, false, false);
        if (d.warm)
            warm.push_back (i);
        if (d.startFade)
            startFade.push_back (i);
        if (d.endFade)
            endFade.push_back (i);
        if (! d.process && ! d.tail && ! d.needs)
            dryFrames.push_back (i);
        if (i == 118)
        {
            // The same frame again (a fade-out moved the position back): no second fade.
            EXPECT_FALSE (decideSegment (a, player, i, false, false).endFade);
        }
    }
    std::vector<int> expectedWarm;
    for (int i = 90; i <= 99; ++i)
        expectedWarm.push_back (i);
    EXPECT_EQ (warm, expectedWarm);
    EXPECT_EQ (startFade, std::vector<int> { 100 });
    EXPECT_EQ (endFade, std::vector<int> { 118 });
    // Dry before the edit (warm hops output the dry source), processed from 100 to the fade at
    // 118, dry after it.
    for (int i : dryFrames)
        EXPECT_TRUE (i < 100 || i > 118) << i;
    EXPECT_EQ ((int) dryFrames.size(), (100 - 60) + (150 - 119));
}

TEST (SegmentDecision, SlidersForceProcessingEverywhere)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    player.frameRunCount = 0;
    for (int i : { 0, 50, 200 })
    {
        const auto d = decideSegment (editor.analysisOf (0), player, i, true, false);
        EXPECT_TRUE (d.runsEngines());
        EXPECT_FALSE (d.startFade);
        EXPECT_FALSE (d.endFade);
    }
}

TEST (SegmentRendering, EditedPassageCrossFadesAndTheRestStaysDry)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0 });
    editFrames (editor.analysisOf (0), 150, 200, 3.0f);

    // Block k renders frame k + 7. Up to the fade back to dry at frame 208 the read keeps its
    // place; the fade takes up the processed signal's alignment, a shift of the source.
    auto out = renderBlocks (editor, player, 208 - 7 + 1);
    const int shift = player.sourceShift;
    EXPECT_NE (shift, 0);
    EXPECT_LT (std::abs (shift), 256);
    const auto more = renderBlocks (editor, player, 300 - (208 - 7 + 1));
    out.left.insert (out.left.end(), more.left.begin(), more.left.end());

    // Frames below 150 (the warm-up hops before it output the source) are the source itself;
    // inside the edit they are not; after the fade the read returns one sample per hop, and once
    // back the source is played in its place again, sample for sample.
    EXPECT_EQ (player.sourceShift, 0);
    const auto blockEquals = [&] (int k) {
        for (int s = 0; s < 256; ++s)
            if (out.left[(size_t) (k * 256 + s)] != vowel[(size_t) (k * 256 + s)])
                return false;
        return true;
    };
    const int back = 208 + std::abs (shift) + 1;
    for (int k = 0; k < 300; ++k)
    {
        const int frame = k + 7;
        if (frame < 150 || frame > back)
        {
            EXPECT_TRUE (blockEquals (k)) << "frame " << frame;
        }
        else if (frame > 152 && frame < 205)
        {
            EXPECT_FALSE (blockEquals (k)) << "frame " << frame;
        }
    }

    // The return is no click: no step between two samples is larger than the source's largest.
    float sourceStep = 0.0f, returnStep = 0.0f;
    for (size_t i = 1; i < vowel.size(); ++i)
        sourceStep = std::max (sourceStep, std::abs (vowel[i] - vowel[i - 1]));
    for (int i = (208 - 7 + 1) * 256; i < (back - 7 + 1) * 256; ++i)
        returnStep = std::max (returnStep, std::abs (out.left[(size_t) i] - out.left[(size_t) i - 1]));
    EXPECT_LE (returnStep, sourceStep * 1.01f);
}

TEST (SegmentRendering, TwoEditsInARowReturnToTheTimelineAfterTheSecond)
{
    // The second edit begins while the read is still on its way back from the first: the shift
    // waits through the second edit and comes back after it.
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false, 3.0);
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 3.0 });
    editFrames (editor.analysisOf (0), 100, 130, 2.0f);
    editFrames (editor.analysisOf (0), 160, 190, -4.0f);
    const auto out = renderBlocks (editor, player, 480);
    EXPECT_EQ (player.sourceShift, 0);
    for (int k = 400; k < 480; ++k)
        for (int s = 0; s < 256; ++s)
            ASSERT_EQ (out.left[(size_t) (k * 256 + s)], vowel[(size_t) (k * 256 + s)]) << k << " " << s;
}

// The hop's harmony voices read the source block while the rendering thread mixes the dry
// signal: the cross-fades must not fade the block itself.
TEST (SegmentRendering, CrossFadesLeaveTheSourceBlockAsRead)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0 });
    editFrames (editor.analysisOf (0), 150, 200, 3.0f);
    const auto& read = editor.state.readBlock;
    for (int k = 0; k < 190; ++k)   // up to frame 196: the fade in at 150, before the fade back
    {
        renderBlocks (editor, player, 1);
        const int first = (k + 7) * 256 - (2048 + 128);   // the window the block was read at
        for (int i = 0; i < read.getNumSamples(); ++i)
        {
            const int at = first + i;
            const float expected = at >= 0 && at < (int) vowel.size() ? vowel[(size_t) at] : 0.0f;
            ASSERT_EQ (read.getSample (0, i), expected) << "frame " << k + 7 << " sample " << i;
        }
    }
}

TEST (SegmentRendering, PlaybackStartedInsideAnEditIsProcessedFromItsFirstBlock)
{
    // The priming hops count as warm-up hops: the first block is already processed.
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    editFrames (editor.analysisOf (0), 50, 200, 3.0f);
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0 });
    editor.setPlayPosition (0, -1, 100 * 256, true, false, false);
    const auto out = renderBlocks (editor, player, 1);
    EXPECT_EQ (player.frameRunCount, 7);
    EXPECT_EQ (editor.state.counts.processedHops, 8);
    bool same = true;
    for (int s = 0; s < 256; ++s)
        same = same && out.left[(size_t) s] == vowel[(size_t) (100 * 256 + s)];
    EXPECT_FALSE (same);
}

TEST (SegmentRendering, LevelGainIsLimitedToTwentyAndSkipsTheFirstSixFrames)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    auto& a = editor.analysisOf (0);
    for (auto& v : a.amplitude)
        v *= 100.0f;
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0 });

    const auto out = renderBlocks (editor, player, 20);
    for (size_t k = 0; k < out.left.size(); ++k)
        ASSERT_FLOAT_EQ (out.left[k], vowel[k] * 20.0f) << k;

    // Frames 0 to 5 (reached here without priming) get no level, volume or pan factor.
    editor.volumePercent = 50.0f;
    for (int f = 0; f < 6; ++f)
    {
        player.frameStart = f * 256;
        int count = 0;
        prepareRenderSegment (editor, player.renderBuffer, player, 0, 0, count, false, false, true);
        ASSERT_EQ (count, 256);
        for (int s = 0; s < 256; ++s)
        {
            const int source = f * 256 - 2176 + 384 + s;
            ASSERT_EQ (player.renderBuffer.getSample (0, s), source >= 0 ? vowel[(size_t) source] : 0.0f) << f << " " << s;
        }
    }
}

TEST (SegmentRendering, VolumeAndPanOfTheMainVoice)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    editor.volumePercent = 50.0f;
    editor.mainPan = 100.0f;
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0 });
    const auto out = renderBlocks (editor, player, 10);
    for (size_t k = 0; k < out.left.size(); ++k)
    {
        ASSERT_EQ (out.left[k], 0.0f);
        ASSERT_FLOAT_EQ (out.right[k], vowel[k] * 0.5f);
    }
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

TEST (SegmentRendering, MonoSourceProcessedIntoBothChannels)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    editor.mainPitch = 2.0f;
    const auto out = renderBlocks (editor, player, 60);
    EXPECT_GT (rms (out.left, 20 * 256, out.left.size()), 0.05);
    EXPECT_EQ (out.left, out.right);
    const double f0 = test::estimateF0 (out.left, 20 * 256, out.left.size());
    EXPECT_NEAR (1200.0 * std::log2 (f0 / 180.0), 200.0, 5.0);
}

TEST (SegmentRendering, SoloedVoiceSilencesTheMainVoiceAndTheOthers)
{
    GlobalThreadPool pool (4);
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false, 2.0, 2);
    editor.arrangement.harmonyRanges = { { { 0.0f, 10.0f } } };
    editor.voices.resize (2);
    editor.voices[0].pitch = 4.0f;
    editor.voices[1].pitch = 7.0f;

    // Both voices and the main voice: louder than the source alone.
    auto both = renderBlocks (editor, player, 60);
    EXPECT_GT (rms (both.left, 30 * 256, both.left.size()), 1.2 * rms (test::makeVowel ({ .f0 = 180.0, .seconds = 2.0 }), 0, 15000));

    // Voice 1 soloed at volume 0: nothing at all.
    editor.voices[1].solo = true;
    editor.voices[1].volume = 0.0f;
    editor.setPlayPosition (0, -1, 0, true, false, false);
    const auto silent = renderBlocks (editor, player, 40);
    for (size_t k = 10 * 256; k < silent.left.size(); ++k)
        ASSERT_EQ (silent.left[k], 0.0f) << k;

    // Voice 1 soloed at full volume: only its pitch (+7 semitones) is heard.
    editor.voices[1].volume = 100.0f;
    editor.setPlayPosition (0, -1, 0, true, false, false);
    const auto solo = renderBlocks (editor, player, 80);
    const double f0 = test::estimateF0 (solo.left, 40 * 256, solo.left.size());
    EXPECT_NEAR (1200.0 * std::log2 (f0 / 180.0), 700.0, 10.0);
}

TEST (SegmentRendering, AllVoicesMutedRunsNoJob)
{
    FakeRenderEditor editor; // no pool: a job would never run and the hop would never finish
    auto& player = addVowelTrack (editor, 44100.0, false, 1.0, 3);
    editor.arrangement.harmonyRanges = { { { 0.0f, 10.0f } } };
    editor.voices.resize (3);
    for (auto& v : editor.voices)
        v.mute = true;
    const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 1.0 });
    const auto out = renderBlocks (editor, player, 20);
    EXPECT_EQ (editor.state.counts.harmonyHops, 27);
    for (size_t k = 0; k < out.left.size(); ++k)
        ASSERT_EQ (out.left[k], vowel[k]) << k;
}

// The rendering thread takes the voices that no pool worker has taken: with the pool's only
// worker busy the hops still finish, with every voice in them.
TEST (SegmentRendering, VoicesAreRenderedWithoutAFreePoolWorker)
{
    GlobalThreadPool pool (1);
    struct Busy final : GlobalThreadPoolJob
    {
        JobStatus runJob() override
        {
            started.signal();
            release.wait (-1);
            return jobHasFinished;
        }
        juce::WaitableEvent started, release;
    };
    auto* busy = new Busy();   // the pool deletes it once released
    GlobalThreadPool::addJob (busy, true, false);
    ASSERT_TRUE (busy->started.wait (10000));

    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false, 1.0, 2);
    editor.arrangement.harmonyRanges = { { { 0.0f, 10.0f } } };
    editor.voices.resize (2);
    editor.voices[0].pitch = 4.0f;
    editor.voices[1].pitch = 7.0f;
    Rendered out;
    juce::WaitableEvent rendered;
    std::thread renderer ([&] {
        out = renderBlocks (editor, player, 60);
        rendered.signal();
    });
    const bool finished = rendered.wait (30000);   // a bound for a failure only: hops that wait for the worker
    busy->release.signal();
    renderer.join();
    ASSERT_TRUE (finished);
    EXPECT_GT (rms (out.left, 30 * 256, out.left.size()), 1.2 * rms (test::makeVowel ({ .f0 = 180.0, .seconds = 1.0 }), 0, 15000));
}

// A hop hands its four voices to the pool as one job, which wakes at most one sleeping worker:
// the rest of the machine's workers sleep on.
TEST (SegmentRendering, AHopsFourVoicesWakeAtMostOnePoolWorker)
{
    GlobalThreadPool pool (8);
    ASSERT_TRUE (test::waitUntil ([&] { return pool.getNumIdleWorkers() == 8; }));
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false, 1.0, 4);
    editor.arrangement.harmonyRanges = { { { 0.0f, 10.0f } } };
    editor.voices.resize (4);
    for (int j = 0; j < 4; ++j)
        editor.voices[(size_t) j].pitch = (float) (3 * j - 5);

    renderBlocks (editor, player, 40);
    EXPECT_EQ (editor.state.counts.harmonyHops, 47);
    EXPECT_GT (pool.getNumWorkerWakeUps(), 0u);
    EXPECT_LE (pool.getNumWorkerWakeUps(), (uint64_t) editor.state.counts.harmonyHops);
}

// The voices read the band tracks of the main voice's engine when it analyses their input, else
// those of the first voice: either way each voice sounds exactly as it does alone. Here the main
// voice is processed throughout in one editor (its pitch slider moved) and dry throughout in
// the other; the voices' own outputs are the same, hop for hop.
TEST (SegmentRendering, VoicesSoundTheSameWhereverTheirBandTracksComeFrom)
{
    GlobalThreadPool pool (3);
    FakeRenderEditor processed, dry;
    processed.mainPitch = 2.0f;
    std::vector<TrackPlayer*> players;
    for (auto* editor : { &processed, &dry })
    {
        players.push_back (&addVowelTrack (*editor, 44100.0, false, 1.0, 3));
        editor->arrangement.harmonyRanges = { { { 0.0f, 10.0f } } };
        editor->voices.resize (3);
        editor->voices[0].pitch = 4.0f;
        editor->voices[1].pitch = -5.0f;
        editor->voices[2].pitch = 7.0f;
    }
    for (int block = 0; block < 80; ++block)
    {
        renderBlocks (processed, *players[0], 1);
        renderBlocks (dry, *players[1], 1);
        for (int j = 0; j < 3; ++j)
        {
            const auto& a = *processed.state.engineSets[0]->voiceOutputs[(size_t) j];
            const auto& b = *dry.state.engineSets[0]->voiceOutputs[(size_t) j];
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "block " << block << " voice " << j << " sample " << i;
        }
    }
    EXPECT_GT (processed.state.counts.processedHops, 80);
    EXPECT_EQ (dry.state.counts.processedHops, 0);
}

TEST (SegmentRendering, TimingEditStretchesTheBlock)
{
    FakeRenderEditor editor;
    auto& player = addVowelTrack (editor, 44100.0, false);
    for (auto& n : editor.analysisOf (0).frameLengths)
        n = 320;
    const auto out = renderBlocks (editor, player, 80);
    // Every block, the primed ones too, was set up with the longer frames: 320 samples each, at
    // the source's pitch.
    for (int count : out.counts)
        ASSERT_EQ (count, 320);
    const double f0 = test::estimateF0 (out.left, 20 * 320, out.left.size());
    EXPECT_NEAR (1200.0 * std::log2 (f0 / 180.0), 0.0, 5.0);
}

double bandLevelDb (const std::vector<float>& x, size_t from, size_t to, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = from; n < to; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) (n - from) / (double) (to - from));
        re += w * x[n] * std::cos (2.0 * M_PI * hz * (double) n / rate);
        im += w * x[n] * std::sin (2.0 * M_PI * hz * (double) n / rate);
    }
    return 10.0 * std::log10 (re * re + im * im + 1e-30);
}

TEST (SegmentRendering, HighRateSourceKeepsItsUpperBandInRealTimeAndOffline)
{
    // A vowel with a steady 30 kHz partial: in real time the standard engines analyse it at
    // double length and the half-band filter adds the upper band back as it is; offline the
    // high-rate engines render the whole band (as harmonics: the inharmonic partial is not part
    // of the voice and goes).
    const double rate = 88200.0;
    for (const bool realtime : { true, false })
    {
        FakeRenderEditor editor;
        editor.realtime = realtime;
        auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 1.5, .lastHarmonic = 40, .rate = rate });
        for (size_t n = 0; n < vowel.size(); ++n)
            vowel[n] += 0.05f * (float) std::sin (2.0 * M_PI * 30000.0 * (double) n / rate);
        auto analysis = test::makeSteadyAnalysis (editor.arrangement, 0, (int) vowel.size() / 512 + 1, rate,
                                                  (float) (180.0 / rate * 8192));
        auto& player = editor.addTrack (0, { vowel }, rate, std::move (analysis));
        editor.state.buildEngineSets (1, { 0, false, true });
        player.engineSlot = 0;
        editor.mainPitch = 2.0f;
        editor.setPlayPosition (0, -1, 0, true, false, false);

        std::vector<float> out;
        for (int b = 0; b < 200; ++b)
        {
            int count = player.hopSize;
            renderTrackBlock (editor, player, 0, realtime, player.renderBuffer, count);
            player.renderPosition += count;
            for (int i = 0; i < count; ++i)
                out.push_back (player.renderBuffer.getSample (0, i));
        }
        ASSERT_EQ (out.size(), 200u * 512u);
        const size_t from = 30 * 512, to = out.size() - 512;
        const double upperBand = bandLevelDb (out, from, to, 30000.0, rate) - bandLevelDb (vowel, from, to, 30000.0, rate);
        if (realtime)
        {
            EXPECT_NEAR (upperBand, 0.0, 3.0);
        }
        else
        {
            EXPECT_LT (upperBand, -40.0);
        }
        const double f0 = [&] {
            // The fundamental moved by +2 semitones: the strongest bin near 180 x 2^(2/12).
            double best = -1e30, at = 0.0;
            for (double hz = 195.0; hz <= 210.0; hz += 0.05)
                if (const double db = bandLevelDb (out, from, to, hz, rate); db > best)
                {
                    best = db;
                    at = hz;
                }
            return at;
        }();
        EXPECT_NEAR (1200.0 * std::log2 (f0 / 180.0), 200.0, 5.0) << (realtime ? "real time" : "offline");
    }
}

} // namespace
} // namespace harlune
