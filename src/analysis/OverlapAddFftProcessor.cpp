/*
 * Filters windows of a signal by multiplying half spectra and overlap-adding the results into one
 * ring of hop-sized slots per output. The constructor turns each cut-off into a real response;
 * process() then runs one shared forward transform and one inverse transform per selected output.
 * All rings share a single position, which moves one slot per call, so windows must be fed in
 * order, one hop apart.
 */
#include "analysis/OverlapAddFftProcessor.h"

#include "foundation/SignalHelpers.h"
#include "platform/VectorOps.h"

#include <algorithm>

namespace harlune
{

OverlapAddFftProcessor::OverlapAddFftProcessor (float cutoff, int tapsToUse, int frameLengthToUse, int hopToUse)
    : OverlapAddFftProcessor (std::vector<float> { cutoff }, tapsToUse, frameLengthToUse, hopToUse)
{
}

// Overlapping periodic Hann windows sum to half the overlap count, so outputScale splits into that
// sum and a factor N: for N = 1024 and hop = 256 it is 1 / (4 * 512) = 1 / (2 * 1024).
OverlapAddFftProcessor::OverlapAddFftProcessor (const std::vector<float>& cutoffs, int tapsToUse, int frameLengthToUse,
                                                int hopToUse)
    : taps (tapsToUse), frameLength (frameLengthToUse), hop (hopToUse),
      transform (VdspFft::forLength (frameLengthToUse)),
      outputScale (1.0f / (float) ((frameLengthToUse / hopToUse) * (frameLengthToUse / 2))),
      windowed ((size_t) frameLengthToUse),
      spectrumRe ((size_t) (frameLengthToUse / 2 + 1)), spectrumIm ((size_t) (frameLengthToUse / 2 + 1)),
      filteredRe ((size_t) (frameLengthToUse / 2 + 1)), filteredIm ((size_t) (frameLengthToUse / 2 + 1)),
      output ((size_t) frameLengthToUse),
      window (makeHannWindow (frameLengthToUse, false)),
      overlapCount (frameLengthToUse / hopToUse),
      ringSize (2 * (frameLengthToUse / hopToUse)),
      rings (cutoffs.size(), Ring ((size_t) (2 * (frameLengthToUse / hopToUse)), std::vector<float> ((size_t) hopToUse, 0.0f)))
{
    jassert (transform.isValid() && juce::isPowerOfTwo (frameLength));
    jassert (hop > 0 && frameLength % hop == 0);
    jassert (taps >= 2 && taps <= frameLength);
    jassert (! cutoffs.empty());

    // Each kernel at the start of an N-point frame; its squared spectrum is the response, even
    // like the spectrum of every real signal: bin k equals bin N - k.
    const int bins = frameLength / 2 + 1;
    for (float cutoff : cutoffs)
    {
        const auto kernel = makeLowPassKernel (taps, cutoff);
        std::fill (windowed.begin(), windowed.end(), 0.0f);
        std::copy_n (kernel.begin(), std::min ((size_t) frameLength, kernel.size()), windowed.begin());
        std::vector<float> response ((size_t) frameLength);
        transform.forwardReal (windowed.data(), spectrumRe.data(), spectrumIm.data());
        vec::squaredMagnitude (spectrumRe.data(), spectrumIm.data(), response.data(), bins);
        // Only the lower bins are computed; the rest are mirrored for getResponse(). With N = 8,
        // bins is 5, so bin 5 copies bin 3 and bin 7 copies bin 1.
        for (int k = bins; k < frameLength; ++k)
            response[(size_t) k] = response[(size_t) (frameLength - k)];
        responses.push_back (std::move (response));
    }
}

void OverlapAddFftProcessor::process (const float* input, unsigned outputs)
{
    const int bins = frameLength / 2 + 1;
    vec::multiply (input, window.data(), windowed.data(), frameLength);
    transform.forwardReal (windowed.data(), spectrumRe.data(), spectrumIm.data());

    for (size_t r = 0; r < responses.size(); ++r)
    {
        if ((outputs & (1u << r)) == 0)
            continue;
        const auto& response = responses[r];
        vec::multiply (spectrumRe.data(), response.data(), filteredRe.data(), bins);
        vec::multiply (spectrumIm.data(), response.data(), filteredIm.data(), bins);
        transform.inverseReal (filteredRe.data(), filteredIm.data(), output.data());

        auto& ring = rings[r];
        for (int i = 0; i < overlapCount; ++i)
        {
            auto& slot = ring[(size_t) ((ringPosition + i) % ringSize)];
            // The last segment is the first to reach its slot, which still holds sums from an
            // earlier lap of the ring. With 4 overlaps and 8 slots, position 6 adds to slots 6, 7,
            // 0 and 1, and clears 1 first.
            if (i == overlapCount - 1)
                vec::clear (slot.data(), hop);

            float* segment = output.data() + (size_t) i * (size_t) hop;
            vec::multiplyScalar (segment, outputScale, segment, hop);
            vec::add (slot.data(), segment, slot.data(), hop);
        }
    }

    // Advances even when outputs were skipped, because every ring is indexed by this one position.
    ringPosition = (ringPosition + 1) % ringSize;
}

void OverlapAddFftProcessor::clear()
{
    for (auto& ring : rings)
        for (auto& slot : ring)
            vec::clear (slot.data(), hop);
}

void OverlapAddFftProcessor::copyFinishedFrame (float* destination, int outputIndex) const noexcept
{
    const auto& ring = rings[(size_t) outputIndex];
    for (int i = 0; i < overlapCount; ++i)
    {
        // With 4 overlaps, 8 slots and position 5, this copies slots 0 to 3. Slot 4 is the newest
        // finished hop and slots 5 to 7 are still being summed, which is why the ring holds twice
        // the overlap count.
        const auto& slot = ring[(size_t) ((overlapCount + ringPosition - 1 + i) % ringSize)];
        std::copy (slot.begin(), slot.end(), destination + (size_t) i * (size_t) hop);
    }
}

} // namespace harlune
