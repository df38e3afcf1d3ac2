/*
 * Runs the looping preview on its own thread against a synthetic vowel document and inspects what
 * lands in the FIFO. A start claims the shared engines, then hops of 256 samples are rendered
 * until the FIFO holds eight of them and the thread waits. That waiting state is what makes exact
 * checks possible, so tests wait for isPreviewReady() before they read positions, samples or
 * counters. Stopping adds one last faded hop and gives the engines back.
 */
#include "dsp/PreviewRendering.h"

#include "FakeRenderEditor.h"
#include "HarmonicSignals.h"
#include "dsp/PreviewEngines.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/PreviewFifo.h"
#include "model/Clip.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune
{

struct PreviewRenderingProbe
{
    static float gainAt (PreviewRendering& p, int frame) { return p.gainAt (frame); }
    static float converterRate (PreviewRendering& p) { return p.rateConverter.rate; }
    // Both values are read under the render mutex, so the frame and the count belong to the same
    // moment even while the thread runs.
    static std::pair<int, int> frameAndCount (PreviewRendering& p)
    {
        const juce::ScopedLock sl (p.renderMutex);
        return { p.currentFrame, p.framesRendered };
    }
};

namespace
{

using test::FakeRenderEditor;

/** A document with one mono vowel track and its preview FIFO, lock and event. */
struct PreviewDocument
{
    explicit PreviewDocument (double outputRate = 44100.0)
    {
        editor.outputRate = outputRate;
        const auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0, .rate = 44100.0 });
        // Harmonic spacing in bins of a 4096-sample frame: 180 / 44100 * 4096 is about 16.7.
        const float spacing = (float) (180.0 / 44100.0 * 4096);
        // One analysis frame per 256 samples plus one: 88200 samples give 345 frames, so the frame
        // numbers used below, up to 205, all exist.
        auto analysis = test::makeSteadyAnalysis (editor.arrangement, 0, (int) vowel.size() / 256 + 1, 44100.0, spacing);
        player = &editor.addTrack (0, { vowel }, 44100.0, std::move (analysis));
    }

    // Returns false when the preview could not claim the engines; the tests rely on this result.
    bool start (PreviewRendering& preview, int first, int last, float level = 1.0f)
    {
        return preview.start (player, editor.arrangement.getClip (0), &editor.analysisOf (0), first, last, level, 0.0f, 0.0f,
                              0.0f, editor.outputRate);
    }

    int fill()
    {
        const juce::ScopedLock sl (fifoLock);
        return fifo.fill;
    }

    // k counts from the read position, not from the start of the storage, hence the wrap at the
    // capacity.
    int positionAt (int k)
    {
        const juce::ScopedLock sl (fifoLock);
        return fifo.positions[(size_t) ((fifo.readPos + k) % fifo.capacity)];
    }

    float sampleAt (int k, int channel = 0)
    {
        const juce::ScopedLock sl (fifoLock);
        return fifo.buffer.getSample (channel, (fifo.readPos + k) % fifo.capacity);
    }

    // The preview is constructed with the FIFO, lock and event below. Every test declares its
    // document before the preview, so the preview is destroyed first.
    FakeRenderEditor editor;
    TrackPlayer* player = nullptr;
    PreviewFifo fifo;
    juce::CriticalSection fifoLock;
    juce::WaitableEvent blockWritten;
};

// Looks at channel 0 only and takes the lock anew for each sample. The result is consistent only
// while nothing reads from or writes to the FIFO, that is, when the preview is waiting or stopped.
float peak (PreviewDocument& d, int from, int to)
{
    float m = 0.0f;
    for (int k = from; k < to; ++k)
        m = std::max (m, std::abs (d.sampleAt (k)));
    return m;
}

TEST (PreviewRendering, FirstAudibleHopIsTheEighthFadedInAndStopAddsOneFadedHop)
{
    PreviewEngines engines;
    PreviewDocument d;
    PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
    ASSERT_TRUE (d.start (preview, 10, 40));
    EXPECT_TRUE (engines.isBusy());
    ASSERT_TRUE (test::waitUntil ([&] { return preview.isPreviewReady(); }));
    ASSERT_TRUE (preview.isPreviewReady());

    // Eight hops of 256: the FIFO holds 2048 samples and the thread waits.
    EXPECT_EQ (d.fill(), 2048);
    const int p10 = roundHalfAwayFromZero ((double) d.editor.arrangement.getClip (0)->timeAtFrame (10) * 44100.0);
    EXPECT_EQ (d.positionAt (0), p10);
    // Seven hops are silent but still occupy the FIFO with valid positions. The eighth starts at
    // exactly zero and rises, so its first 16 samples stay below its last 64.
    EXPECT_EQ (peak (d, 0, 7 * 256), 0.0f);
    EXPECT_EQ (d.sampleAt (7 * 256), 0.0f);
    EXPECT_LT (peak (d, 7 * 256, 7 * 256 + 16), peak (d, 8 * 256 - 64, 8 * 256));
    EXPECT_GT (peak (d, 7 * 256, 8 * 256), 0.01f);

    preview.stop();
    EXPECT_EQ (d.fill(), 9 * 256);
    // The ninth hop must end at no more than 5 % of the level it began with, so that stopping does
    // not click.
    EXPECT_LT (std::abs (d.sampleAt (9 * 256 - 1)), peak (d, 8 * 256, 8 * 256 + 64) * 0.05f + 1.0e-6f);
    EXPECT_FALSE (engines.isBusy());
    EXPECT_FALSE (preview.holdsEngines());
    EXPECT_TRUE (preview.isPreviewReady());
}

TEST (PreviewRendering, OnePreviewAtATimeAndTheDestructorReleasesTheEngines)
{
    PreviewEngines engines;
    PreviewDocument a, b;
    {
        PreviewRendering first (a.fifo, a.fifoLock, a.blockWritten, a.editor.getDocumentLock(), &engines);
        PreviewRendering second (b.fifo, b.fifoLock, b.blockWritten, b.editor.getDocumentLock(), &engines);
        ASSERT_TRUE (a.start (first, 10, 40));
        EXPECT_FALSE (b.start (second, 10, 40));
        EXPECT_FALSE (second.isRendering());
        // The range differs from the running one, yet the call is refused: a running preview is
        // moved with setFrameRange, not with another start.
        EXPECT_FALSE (a.start (first, 20, 30));   // a second start while claimed does nothing
        EXPECT_EQ (b.fill(), 0);
    }
    // Neither preview was stopped explicitly, so only the destructor of the first can have
    // released the engines.
    EXPECT_FALSE (engines.isBusy());

    // Without the registry's engines nothing starts.
    PreviewRendering orphan (a.fifo, a.fifoLock, a.blockWritten, a.editor.getDocumentLock(), nullptr);
    EXPECT_FALSE (a.start (orphan, 10, 40));
}

TEST (PreviewRendering, OneFrameRegionRepeatsItsFrame)
{
    PreviewEngines engines;
    PreviewDocument d;
    PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
    ASSERT_TRUE (d.start (preview, 20, 20));
    ASSERT_TRUE (test::waitUntil ([&] { return preview.isPreviewReady(); }));
    preview.stop();
    const int p20 = roundHalfAwayFromZero ((double) d.editor.arrangement.getClip (0)->timeAtFrame (20) * 44100.0);
    // Eight buffered hops plus the one added by stop. Each has to begin at the position of frame
    // 20, as first and last frame are the same.
    for (int hop = 0; hop < 9; ++hop)
        EXPECT_EQ (d.positionAt (hop * 256), p20) << hop;
}

TEST (PreviewRendering, ConverterOnlyBetweenDifferentRates)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        PreviewEngines engines;
        PreviewDocument d (rate);
        PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
        ASSERT_TRUE (d.start (preview, 10, 40));
        ASSERT_TRUE (test::waitUntil ([&] { return preview.isPreviewReady(); }));
        preview.stop();
        if (rate == 44100.0)
        {
            EXPECT_EQ (PreviewRenderingProbe::converterRate (preview), 1.0f);
            EXPECT_EQ (d.fill(), 9 * 256);
        }
        else
        {
            EXPECT_FLOAT_EQ (PreviewRenderingProbe::converterRate (preview), (float) (44100.0 / 48000.0));
            // Nine hops converted, less the converter's start-up delay.
            EXPECT_NEAR (d.fill(), 9 * 256 * 48000.0 / 44100.0 - 16, 4);
        }
    }
}

TEST (PreviewRendering, LevelGainIsLimitedToTwenty)
{
    PreviewEngines engines;
    PreviewDocument d;
    auto& a = d.editor.analysisOf (0);
    a.amplitude[5] = 1.0f;
    a.analysedAmplitude[5] = 0.001f;   // a ratio of about 900
    a.amplitude[6] = 0.25f;
    a.muteGain[6] = 2.0f;
    PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
    ASSERT_TRUE (d.start (preview, 10, 40));
    EXPECT_EQ (PreviewRenderingProbe::gainAt (preview, 5), 20.0f);
    // A small offset of 0.0001 is added to both amplitudes before dividing, and the mute gain
    // multiplies the ratio: 2 * 0.2501 / 0.5001 is about 1.0002. Frame 7 is left as analysed and
    // so has unity gain.
    EXPECT_NEAR (PreviewRenderingProbe::gainAt (preview, 6), 2.0f * 0.2501f / 0.5001f, 1.0e-6f);
    EXPECT_FLOAT_EQ (PreviewRenderingProbe::gainAt (preview, 7), 1.0f);
    preview.stop();
}

TEST (PreviewRendering, RangeSetterMovesTheLoopWithoutANewStart)
{
    PreviewEngines engines;
    PreviewDocument d;
    PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
    ASSERT_TRUE (d.start (preview, 10, 40));
    ASSERT_TRUE (test::waitUntil ([&] { return preview.isPreviewReady(); }));
    const auto [frameBefore, countBefore] = PreviewRenderingProbe::frameAndCount (preview);
    // Eight hops from frame 10 have been rendered and the thread is waiting, so the next frame is
    // exactly 18. Frame 18 lies outside 100 to 120, so the second range change jumps to its first
    // frame.
    EXPECT_EQ (frameBefore, 18);
    preview.setFrameRange (15, 30);   // the current frame lies inside: kept
    EXPECT_EQ (PreviewRenderingProbe::frameAndCount (preview).first, 18);
    preview.setFrameRange (100, 120);
    EXPECT_EQ (PreviewRenderingProbe::frameAndCount (preview).first, 100);

    // The sound goes on: an audio thread drains the FIFO while the message thread keeps moving
    // the range; the hop count runs on (no engine restart, no second fade-in).
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 256);
        while (! done)
        {
            {
                // The inner scope frees the FIFO lock before the sleep, so the preview thread can
                // write in between.
                const juce::ScopedLock sl (d.fifoLock);
                if (d.fifo.fill >= 256)
                    d.fifo.read (juce::AudioSourceChannelInfo (&out, 0, 256), true);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        // The ranges run from 100 to 110 up to 160 to 170. The final range from 200 overlaps none
        // of them, so a frame of 200 or more proves that it was taken over.
        preview.setFrameRange (100 + (i % 7) * 10, 110 + (i % 7) * 10);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    preview.setFrameRange (200, 205);
    // Hops go on from the new range while the audio thread drains.
    const bool renderedOn = test::waitUntil ([&]
    {
        return PreviewRenderingProbe::frameAndCount (preview).second > countBefore;
    });
    done = true;
    audio.join();
    const auto [frameAfter, countAfter] = PreviewRenderingProbe::frameAndCount (preview);
    EXPECT_TRUE (renderedOn);
    EXPECT_GT (countAfter, countBefore);
    EXPECT_GE (frameAfter, 200);
    // One past the last frame is allowed, because the counter may be read after its step and
    // before it wraps.
    EXPECT_LE (frameAfter, 206);
    EXPECT_TRUE (preview.isRendering());
    preview.stop();
}

TEST (PreviewRendering, HopsWaitForTheDocumentLock)
{
    PreviewEngines engines;
    PreviewDocument d;
    PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
    int held = 0;
    {
        // Held until the preview's thread (the one the start adds) waits for it.
        const juce::ScopedLock sl (d.editor.getDocumentLock());
        // The ids are collected before the start, so any id not in this set belongs to a thread
        // created since.
        const auto before = test::kernelThreadIds();
        ASSERT_TRUE (d.start (preview, 10, 40));
        int previewThread = 0;
        ASSERT_TRUE (test::waitUntil ([&]
        {
            for (const int id : test::kernelThreadIds())
                if (before.count (id) == 0)
                    previewThread = id;
            return previewThread != 0;
        }));
        test::waitUntilBlocked (previewThread);
        // Read while the document lock is still held; once it is released the thread may render at
        // once.
        held = d.fill();
    }
    EXPECT_EQ (held, 0);
    ASSERT_TRUE (test::waitUntil ([&] { return preview.isPreviewReady(); }));
    EXPECT_EQ (d.fill(), 2048);
    preview.stop();
}

TEST (PreviewRendering, StereoSourceRendersTheSecondChannelOnThePool)
{
    // Declared first, so the pool outlives the preview that renders on it.
    GlobalThreadPool pool (2);
    PreviewEngines engines;
    PreviewDocument d;
    d.editor.analysisOf (0).channelsDiffer = true;
    // Re-open the player's readers over two different channels.
    auto vowel = test::makeVowel ({ .f0 = 180.0, .seconds = 2.0, .rate = 44100.0 });
    auto half = vowel;
    for (auto& v : half)
        v *= 0.5f;
    d.player->secondReader.openSource (new test::MemoryAudioReader ({ vowel, half }, 44100.0), true);
    PreviewRendering preview (d.fifo, d.fifoLock, d.blockWritten, d.editor.getDocumentLock(), &engines);
    ASSERT_TRUE (d.start (preview, 10, 40));
    ASSERT_TRUE (test::waitUntil ([&] { return preview.isPreviewReady(); }));
    preview.stop();
    float left = 0.0f, right = 0.0f;
    // Measures the hop added by stop, without its last 64 samples. Both channels get the same
    // fade, so their ratio stays near the 0.5 of the sources.
    for (int k = 8 * 256; k < 9 * 256 - 64; ++k)
    {
        left = std::max (left, std::abs (d.sampleAt (k, 0)));
        right = std::max (right, std::abs (d.sampleAt (k, 1)));
    }
    EXPECT_GT (left, 0.01f);
    EXPECT_NEAR (right / left, 0.5f, 0.1f);
}

} // namespace
} // namespace harlune
