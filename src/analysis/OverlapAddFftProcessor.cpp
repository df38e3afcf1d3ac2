#include "analysis/OverlapAddFftProcessor.h"

#include "foundation/SignalHelpers.h"
#include "platform/VectorOps.h"

#include <algorithm>

namespace harlune
{

OverlapAddFftProcessor::OverlapAddFftProcessor (float cutoffToUse, int tapsToUse, int frameLengthToUse, int hopToUse)
    : cutoff (cutoffToUse), taps (tapsToUse), frameLength (frameLengthToUse), hop (hopToUse),
      transform (VdspFft::forLength (frameLengthToUse)),
      outputScale (1.0f / (float) ((frameLengthToUse / hopToUse) * (frameLengthToUse / 2))),
      response ((size_t) frameLengthToUse),
      windowed ((size_t) frameLengthToUse),
      spectrumRe ((size_t) (frameLengthToUse / 2 + 1)), spectrumIm ((size_t) (frameLengthToUse / 2 + 1)),
      output ((size_t) frameLengthToUse),
      window (makeHannWindow (frameLengthToUse, false)),
      overlapCount (frameLengthToUse / hopToUse),
      ringSize (2 * (frameLengthToUse / hopToUse)),
      ring ((size_t) (2 * (frameLengthToUse / hopToUse)), std::vector<float> ((size_t) hopToUse, 0.0f))
{
    jassert (transform.isValid() && juce::isPowerOfTwo (frameLength));
    jassert (hop > 0 && frameLength % hop == 0);
    jassert (taps >= 2 && taps <= frameLength);

    // The kernel at the start of an N-point frame; its squared spectrum is the response, even
    // like the spectrum of every real signal: bin k equals bin N - k.
    const auto kernel = makeLowPassKernel (taps, cutoff);
    std::fill (windowed.begin(), windowed.end(), 0.0f);
    std::copy_n (kernel.begin(), std::min ((size_t) frameLength, kernel.size()), windowed.begin());
    const int bins = frameLength / 2 + 1;
    transform.forwardReal (windowed.data(), spectrumRe.data(), spectrumIm.data());
    vec::squaredMagnitude (spectrumRe.data(), spectrumIm.data(), response.data(), bins);
    for (int k = bins; k < frameLength; ++k)
        response[(size_t) k] = response[(size_t) (frameLength - k)];
}

void OverlapAddFftProcessor::process (const float* input)
{
    const int bins = frameLength / 2 + 1;
    vec::multiply (input, window.data(), windowed.data(), frameLength);
    transform.forwardReal (windowed.data(), spectrumRe.data(), spectrumIm.data());
    vec::multiply (spectrumRe.data(), response.data(), spectrumRe.data(), bins);
    vec::multiply (spectrumIm.data(), response.data(), spectrumIm.data(), bins);
    transform.inverseReal (spectrumRe.data(), spectrumIm.data(), output.data());

    for (int i = 0; i < overlapCount; ++i)
    {
        auto& slot = ring[(size_t) ((ringPosition + i) % ringSize)];
        if (i == overlapCount - 1)
            vec::clear (slot.data(), hop);

        float* segment = output.data() + (size_t) i * (size_t) hop;
        vec::multiplyScalar (segment, outputScale, segment, hop);
        vec::add (slot.data(), segment, slot.data(), hop);
    }

    ringPosition = (ringPosition + 1) % ringSize;
}

void OverlapAddFftProcessor::clear()
{
    for (auto& slot : ring)
        vec::clear (slot.data(), hop);
}

void OverlapAddFftProcessor::copyFinishedFrame (float* destination) const noexcept
{
    for (int i = 0; i < overlapCount; ++i)
    {
        const auto& slot = ring[(size_t) ((overlapCount + ringPosition - 1 + i) % ringSize)];
        std::copy (slot.begin(), slot.end(), destination + (size_t) i * (size_t) hop);
    }
}

} // namespace harlune
