/*
 * Checks a windowed overlap-add low-pass filter that takes one frame of samples per call, each
 * frame starting one hop after the previous one. Each call adds the filtered frame into a ring of
 * hop-sized slots and moves the ring position on by one slot, so a hop is finished once no later
 * frame can reach it. Tests read the output either slot by slot or as a whole finished frame. They
 * compare it with known gains, with single-cutoff processors and with a direct convolution. Early
 * output lacks overlap, so level measurements skip the first hops.
 */
#include "analysis/OverlapAddFftProcessor.h"
#include "foundation/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace harlune
{
namespace
{
    constexpr double analysisRate = 44100.0;
    constexpr int frameLength = 4096;
    constexpr int hop = 256;

    OverlapAddFftProcessor makePitchJobFilter()
    {
        // The cutoff is a fraction of half the sample rate, so 1200 / 44100 puts it at 600 Hz.
        return OverlapAddFftProcessor ((float) (1200.0 / analysisRate), 160, frameLength, hop);
    }

    // Feeds windows of the signal hop by hop; returns every finished hop, in order.
    std::vector<std::vector<float>> run (OverlapAddFftProcessor& filter, const std::function<float (int)>& signal, int windows)
    {
        std::vector<std::vector<float>> finished;
        std::vector<float> window ((size_t) frameLength);
        for (int w = 0; w < windows; ++w)
        {
            for (int i = 0; i < frameLength; ++i)
                window[(size_t) i] = signal (w * hop + i);
            filter.process (window.data());
            // The ring position has already moved past the hop that this call finished, so that
            // hop is one slot back. Adding the ring size first keeps the index from going
            // negative: at position 0 of 32 slots it gives slot 31.
            const int slot = (filter.getRingPosition() + filter.getRingSize() - 1) % filter.getRingSize();
            const float* hopOut = filter.getRingBuffer (slot);
            // The samples are copied because the ring reuses its slots as later windows arrive.
            // Entry w therefore holds filtered samples w * 256 to w * 256 + 255.
            finished.emplace_back (hopOut, hopOut + hop);
        }
        return finished;
    }

    // Pools all samples from hop index from onwards into one level. from must be below the number
    // of hops, otherwise the count is zero and the result is NaN.
    double rms (const std::vector<std::vector<float>>& hops, size_t from)
    {
        double total = 0.0;
        size_t count = 0;
        for (size_t h = from; h < hops.size(); ++h)
            for (float v : hops[h])
            {
                total += (double) v * v;
                ++count;
            }
        return std::sqrt (total / (double) count);
    }
}

TEST (OverlapAddFftProcessor, ConstantPassesAtUnitGainOnceEveryWindowOverlaps)
{
    auto filter = makePitchJobFilter();
    EXPECT_EQ (filter.getOverlapCount(), 16);
    EXPECT_EQ (filter.getRingSize(), 32);
    EXPECT_NEAR (filter.getResponse()[0], 1.0f, 1e-5f);

    const auto hops = run (filter, [] (int) { return 0.75f; }, 40);

    // The first N / hop - 1 finished hops lack some overlapping windows.
    for (size_t h = 0; h + 1 < 16; ++h)
        EXPECT_LT (hops[h][(size_t) hop / 2], 0.75f * 0.999f) << h;
    // Hop h takes windows h - 15 to h. Hop 14 lacks just one, whose Hann tail at mid-hop is about
    // 0.0096 against a full overlap sum of 8: a loss of about 0.12 %, just enough for the 0.999
    // limit above.
    for (size_t h = 16; h < hops.size(); ++h)
        for (float v : hops[h])
            ASSERT_NEAR (v, 0.75f, 0.75f * 1e-4f) << h;
}

TEST (OverlapAddFftProcessor, PassesLowAndRemovesHighFrequencies)
{
    const auto sine = [] (double hz) { return [hz] (int i) { return (float) std::sin (2.0 * M_PI * hz * i / analysisRate); }; };

    auto filter = makePitchJobFilter();
    // Starting at hop 20 leaves out the 15 hops with incomplete overlap. A full-scale sine has an
    // RMS of sqrt (0.5), so the ratio below is the filter's gain.
    const double passed = rms (run (filter, sine (100.0), 120), 20);
    EXPECT_NEAR (passed / std::sqrt (0.5), 1.0, 0.01);

    // The second run starts again at sample 0, so the overlap still pending from the 100 Hz tone
    // is zeroed first.
    filter.clear();
    const double removed = rms (run (filter, sine (2000.0), 120), 20);
    EXPECT_LE (20.0 * std::log10 (removed / std::sqrt (0.5)), -60.0);
}

TEST (OverlapAddFftProcessor, FinishedFrameAndClear)
{
    auto filter = makePitchJobFilter();
    const auto hops = run (filter, [] (int i) { return (float) std::sin (0.01 * i); }, 40);

    std::vector<float> frame ((size_t) frameLength);
    // The finished frame ends one hop before the newest finished one: after 40 windows it holds
    // hops 23 to 38, not 39. With 17 finished hops and 15 still being summed, this uses all 32
    // slots.
    filter.copyFinishedFrame (frame.data());
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < hop; ++k)
            ASSERT_EQ (frame[(size_t) (i * hop + k)], hops[(size_t) (40 - 17 + i)][(size_t) k]);

    const int position = filter.getRingPosition();
    // Clearing zeroes the samples but leaves the position where it is, so callers must read the
    // position rather than assume that it restarts at 0.
    filter.clear();
    EXPECT_EQ (filter.getRingPosition(), position);
    for (int s = 0; s < filter.getRingSize(); ++s)
        for (int k = 0; k < hop; ++k)
            ASSERT_EQ (filter.getRingBuffer (s)[k], 0.0f);
}

TEST (OverlapAddFftProcessor, SeveralCutoffsGiveEachTheFilterOfThatCutoffAlone)
{
    // The analysis's two copies, 600 and 1200 Hz, from one processor.
    const float narrow = (float) (1200.0 / analysisRate), wide = (float) (2400.0 / analysisRate);
    OverlapAddFftProcessor both ({ narrow, wide }, 160, frameLength, hop);
    OverlapAddFftProcessor first (narrow, 160, frameLength, hop), second (wide, 160, frameLength, hop);
    EXPECT_EQ (both.getResponse (0), first.getResponse());
    EXPECT_EQ (both.getResponse (1), second.getResponse());

    std::mt19937 random (9);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> signal ((size_t) (frameLength + 40 * hop));
    for (auto& v : signal)
        v = noise (random);
    std::vector<float> a ((size_t) frameLength), b ((size_t) frameLength);
    for (int w = 0; w < 40; ++w)
    {
        const float* window = signal.data() + (size_t) (w * hop);
        both.process (window);
        first.process (window);
        second.process (window);
        both.copyFinishedFrame (a.data(), 0);
        first.copyFinishedFrame (b.data());
        // Equality is exact, not approximate: sharing one processor between cutoffs must not
        // change a single bit of either output.
        ASSERT_EQ (a, b) << "window " << w;
        both.copyFinishedFrame (a.data(), 1);
        second.copyFinishedFrame (b.data());
        ASSERT_EQ (a, b) << "window " << w;
    }

    // A 1000 Hz tone: the 600 Hz output has lost it, the 1200 Hz one keeps it.
    OverlapAddFftProcessor tone ({ narrow, wide }, 160, frameLength, hop);
    for (int w = 0; w < 40; ++w)
    {
        std::vector<float> window ((size_t) frameLength);
        for (int i = 0; i < frameLength; ++i)
            window[(size_t) i] = (float) std::sin (2.0 * M_PI * 1000.0 * (w * hop + i) / analysisRate);
        tone.process (window.data());
    }
    // Reads the state left by the last window, whose frame covers windows 8 to 38 and so has full
    // overlap. The untouched tone would measure about 0.707.
    auto level = [&] (int output) {
        tone.copyFinishedFrame (a.data(), output);
        double total = 0.0;
        for (float v : a)
            total += (double) v * v;
        return std::sqrt (total / frameLength);
    };
    EXPECT_LT (level (0), 0.02);
    EXPECT_GT (level (1), 0.4);
}

// An output left out of some windows (the third pass leaves the 1200 Hz copy out far from high
// notes): every frame made up only of windows that went into it is exactly the full filter's,
// and the other output is untouched.
TEST (OverlapAddFftProcessor, AnOutputLeftOutOfWindowsIsRightWhereItTookAFramesWindows)
{
    const float narrow = (float) (1200.0 / analysisRate), wide = (float) (2400.0 / analysisRate);
    OverlapAddFftProcessor full ({ narrow, wide }, 160, frameLength, hop), skipping ({ narrow, wide }, 160, frameLength, hop);
    const int overlap = frameLength / hop;
    std::mt19937 random (4);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    constexpr int windows = 140, leftOutFrom = 40, leftOutTo = 70;   // the wide output skips windows 40 .. 69
    std::vector<float> signal ((size_t) (frameLength + windows * hop));
    for (auto& v : signal)
        v = noise (random);
    std::vector<float> a ((size_t) frameLength), b ((size_t) frameLength);
    for (int w = 0; w < windows; ++w)
    {
        const float* window = signal.data() + (size_t) (w * hop);
        full.process (window);
        // Bit k of the mask lets the window into output k: 3 feeds both, 1 only the narrow one.
        // The ring still has to advance for the output left out, or its later frames would be
        // shifted against the full filter's.
        skipping.process (window, w >= leftOutFrom && w < leftOutTo ? 1u : 3u);
        full.copyFinishedFrame (a.data(), 0);
        skipping.copyFinishedFrame (b.data(), 0);
        // The narrow output gets every window in both processors, so it is compared without a
        // break.
        ASSERT_EQ (a, b) << "window " << w;
        // The frame after window w is made of windows w - 2 overlap + 1 .. w - 1.
        if (w < leftOutFrom || w - 2 * overlap + 1 >= leftOutTo)
        {
            // With an overlap of 16, the check pauses at window 40 and resumes at 101, where the
            // frame is built from windows 70 to 100.
            full.copyFinishedFrame (a.data(), 1);
            skipping.copyFinishedFrame (b.data(), 1);
            ASSERT_EQ (a, b) << "window " << w;
        }
    }
    full.copyFinishedFrame (a.data(), 1);
    skipping.copyFinishedFrame (b.data(), 1);
    EXPECT_EQ (a, b);
}

// One window through the filter equals its circular convolution, in double precision, with the
// kernel run forwards and backwards (the kernel's circular autocorrelation), scaled for the
// overlap: a check of the half-spectrum path against the plain arithmetic.
TEST (OverlapAddFftProcessor, OneWindowIsTheCircularConvolutionWithTheKernelsAutocorrelation)
{
    constexpr int n = 256, smallHop = 32, taps = 40;
    constexpr float cutoff = 0.1f;
    OverlapAddFftProcessor filter (cutoff, taps, n, smallHop);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> input ((size_t) n);
    for (auto& x : input)
        x = uniform (random);
    // Read before processing, because the call moves the position on: the window's first hop lands
    // in this slot, and its other seven in the slots after it.
    const int first = filter.getRingPosition();
    filter.process (input.data());

    const auto window = makeHannWindow (n, false);
    const auto kernel = makeLowPassKernel (taps, cutoff);
    std::vector<double> padded ((size_t) n, 0.0), autocorrelation ((size_t) n, 0.0);
    std::copy (kernel.begin(), kernel.end(), padded.begin());
    // Lags wrap around n, so a negative lag -k is stored at n - k. The kernel must fit within n
    // samples for the copy above.
    for (int lag = 0; lag < n; ++lag)
        for (int i = 0; i < n; ++i)
            autocorrelation[(size_t) lag] += padded[(size_t) i] * padded[(size_t) ((i + lag) % n)];

    // Together with the factor n applied below, this gives 256 / (8 * 128) = 0.25, the inverse of
    // the sum of 4 that eight overlapping Hann windows reach.
    const double scale = 1.0 / ((n / smallHop) * (n / 2));
    double largest = 0.0, error = 0.0;
    for (int t = 0; t < n; ++t)
    {
        double expected = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // The remainder of a negative number is negative in C++, hence the second wrap: t = 3
            // and j = 10 give -7, then 249.
            const int lag = ((t - j) % n + n) % n;
            expected += (double) input[(size_t) j] * window[(size_t) j] * autocorrelation[(size_t) lag];
        }
        expected *= scale * n;
        const auto slot = (first + t / smallHop) % filter.getRingSize();
        // Most of these slots are not finished hops, but the ring was empty before, so they hold
        // this window's contribution alone.
        const double actual = filter.getRingBuffer (slot)[t % smallHop];
        largest = std::max (largest, std::abs (expected));
        error = std::max (error, std::abs (actual - expected));
    }
    // The error limit is relative to the largest expected value, so that value must be clearly
    // above zero for the comparison to mean anything.
    EXPECT_GT (largest, 1e-3);
    EXPECT_LT (error, 1e-5 * largest);
}

} // namespace harlune
