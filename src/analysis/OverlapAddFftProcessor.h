#pragma once

#include "foundation/VdspFft.h"
#include "platform/FftBuffer.h"

#include <cstddef>
#include <vector>

namespace harlune
{

/** Filters a signal that arrives as overlapping windows of N samples, hop samples apart: each
    window is Hann-windowed, its spectrum multiplied by a fixed real response, transformed back
    and overlap-added into a ring of hop-sized output buffers.

    The response is the squared magnitude of the N-point spectrum of makeLowPassKernel (taps,
    cutoff), so the filter acts like running that kernel forwards and backwards (zero phase).
    After N / hop priming windows every call finishes one hop: the ring buffer at the previous
    ring position.

    The window and the response are real and even, so each window runs through the real
    transforms on the half spectrum (bins 0 .. N/2).

    Several filters of the same signal can share the windows' forward transforms: a processor
    made with several cut-offs keeps one response and one ring per cut-off (its outputs, in the
    order of the cut-offs), each exactly what a processor of that cut-off alone gives.

    Threads: one owner thread at a time. process() allocates nothing. */
class OverlapAddFftProcessor
{
public:
    /** cutoff as for makeLowPassKernel (the pass band ends at cutoff / 2 cycles per sample);
        frameLength a supported power-of-two transform length; hop divides it; taps <= it. */
    OverlapAddFftProcessor (float cutoff, int taps, int frameLength, int hop);

    /** One output per cut-off (at least one). */
    OverlapAddFftProcessor (const std::vector<float>& cutoffs, int taps, int frameLength, int hop);

    /** Filters one window of frameLength samples, into every output, or into the outputs whose
        bit is set in outputs (bit r for output r). An output left out of a window is not kept
        up to date: its finished hops are only what a processor of it alone gives where it took
        the N / hop windows that make up each of them (the caller leaves an output out only
        around frames that it does not read). */
    void process (const float* input, unsigned outputs = ~0u);

    /** Zeroes every ring buffer (the ring position stays), before the signal is fed again from
        its start. */
    void clear();

    int getFrameLength() const noexcept { return frameLength; }
    int getHop() const noexcept { return hop; }
    int getOverlapCount() const noexcept { return overlapCount; }
    int getRingSize() const noexcept { return ringSize; }
    int getRingPosition() const noexcept { return ringPosition; }
    const float* getRingBuffer (int index, int outputIndex = 0) const noexcept
    {
        return rings[(std::size_t) outputIndex][(std::size_t) index].data();
    }
    const std::vector<float>& getResponse (int outputIndex = 0) const noexcept { return responses[(std::size_t) outputIndex]; }

    /** The spectrum of the last window processed, under the periodic Hann window (bins
        0 .. frameLength / 2): what a real transform of the same windowed samples gives. */
    const float* getWindowSpectrumReal() const noexcept { return spectrumRe.data(); }
    const float* getWindowSpectrumImag() const noexcept { return spectrumIm.data(); }

    /** The last frameLength finished samples of an output: the overlapCount finished hops before
        the newest one, oldest first (ring slots (overlapCount + position - 1 + i) mod ringSize).
        They cover the window that was passed overlapCount calls ago. */
    void copyFinishedFrame (float* destination, int outputIndex = 0) const noexcept;

private:
    using Ring = std::vector<std::vector<float>>;

    int taps;
    int frameLength;
    int hop;
    VdspFft transform;
    float outputScale;
    std::vector<std::vector<float>> responses;
    FftBuffer windowed;
    std::vector<float> spectrumRe, spectrumIm, filteredRe, filteredIm;
    FftBuffer output;
    std::vector<float> window;
    int overlapCount;
    int ringSize;
    std::vector<Ring> rings;
    int ringPosition = 0;
};

} // namespace harlune
