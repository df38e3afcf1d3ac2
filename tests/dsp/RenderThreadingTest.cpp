#include "dsp/RenderScheduling.h"

#include "FakeRenderEditor.h"
#include "HarmonicSignals.h"
#include "foundation/GlobalThreadPool.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace harlune
{
namespace
{

/** One editor with two tracks of a steady vowel and two harmony voices over the whole document. */
void setUpEditor (test::FakeRenderEditor& editor, bool perChannel)
{
    const double rate = 44100.0;
    for (int t = 0; t < 2; ++t)
    {
        auto vowel = test::makeVowel ({ .f0 = 180.0 + 40.0 * t, .seconds = 1.0 });
        auto right = vowel;
        for (auto& v : right)
            v *= 0.7f;
        auto analysis = test::makeSteadyAnalysis (editor.arrangement, t, (int) vowel.size() / 256 + 1, rate,
                                                  (float) ((180.0 + 40.0 * t) / rate * 4096));
        analysis->channelsDiffer = perChannel;
        editor.addTrack (t, { vowel, right }, rate, std::move (analysis));
    }
    editor.voices.resize (2);
    editor.voices[0].pitch = 4.0f;
    editor.voices[1].pitch = -5.0f;
    editor.voices[1].pan = 50.0f;
    editor.arrangement.harmonyRanges = { { { 0.0f, 100.0f } } };
    editor.state.buildEngineSets (2, { 2, perChannel, false });
    editor.setPlayPosition (0, -1, 0, true, false, false);
    editor.setPlaying (true);
}

// Processing threads step two editors (with harmony voices and per-channel sources, so pool jobs
// run inside every step), an audio thread drains the FIFOs under the track locks and posts
// position requests, and the message thread moves the play positions. Run under
// ThreadSanitizer, this is the race check of the render road; here it also checks that every
// FIFO stays within its capacity.
TEST (RenderThreading, ProcessingThreadsAudioThreadAndPositionChanges)
{
    GlobalThreadPool pool (4);
    test::FakeRenderEditor editors[2];
    setUpEditor (editors[0], true);
    setUpEditor (editors[1], false);

    std::atomic<bool> stop { false };
    std::atomic<int> steps { 0 };
    std::vector<std::thread> processing;
    for (int k = 0; k < 4; ++k)
        processing.emplace_back ([&, k] {
            int e = k % 2;
            while (! stop)
            {
                editors[e].scheduleRendering();
                ++steps;
                e = 1 - e;
            }
        });

    std::atomic<int> overflows { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 512);
        std::mt19937 random (7);
        while (! stop)
        {
            for (auto& editor : editors)
            {
                for (auto& [id, player] : editor.tracks)
                {
                    const juce::ScopedLock sl (player->lock);
                    if (player->fifo.fill > player->fifo.capacity)
                        ++overflows;
                    const int n = std::min (player->fifo.fill, 512);
                    if (n > 0)
                        player->fifo.read (juce::AudioSourceChannelInfo (&out, 0, n), true);
                    if (random() % 50 == 0)
                    {
                        auto& r = player->pendingRequest;
                        r.trackId = id;
                        r.position = (int) (random() % 30000);
                        r.reset = true;
                        r.pending = true;
                    }
                }
            }
            editors[0].tracks.at (0)->dataReady.wait (2);
        }
    });

    std::mt19937 random (3);
    for (int move = 0; move < 60; ++move)
    {
        auto& editor = editors[move % 2];
        editor.setPlayPosition (0, -1, (int) (random() % 40000), true, move % 3 == 0, false);
        editor.setPlaying (true);
        // The next move once the processing threads have stepped past this one.
        const int before = steps;
        if (! test::waitUntil ([&] { return steps >= before + 2; }))
        {
            ADD_FAILURE() << "no steps after move " << move;
            break;
        }
    }

    stop = true;
    for (auto& t : processing)
        t.join();
    audio.join();
    EXPECT_EQ (overflows, 0);
    EXPECT_GT (steps, 60);
    EXPECT_GT (editors[0].state.counts.harmonyHops + editors[1].state.counts.harmonyHops, 0);
}

} // namespace
} // namespace harlune
