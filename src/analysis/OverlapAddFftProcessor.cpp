#include "analysis/OverlapAddFftProcessor.h"

#include "foundation/SignalHelpers.h"
#include "platform/VectorOps.h"

#include <algorithm>

namespace harlune
{

OverlapAddFftProcessor::OverlapAddFftProcessor (float cutoffToUse, int tapsToUse, int frameLengthToUse, int hopToUse)
    : cutoff (cutoffToUse), taps (tapsToUse), frameLength (frameLengthToUse), hop (hopToUse),
      kernelTransform (VdspFft::forLength (frameLengthToUse)),
      forwardTransform (VdspFft::forLength (frameLengthToUse)),
      inverseTransform (VdspFft::forLength (frameLengthToUse)),
      outputScale (1.0f / (float) ((frameLengthToUse / hopToUse) * (frameLengthToUse / 2))),
      response ((size_t) frameLengthToUse),
      windowedRe ((size_t) frameLengthToUse), windowedIm ((size_t) frameLengthToUse),
      spectrumRe ((size_t) frameLengthToUse), spectrumIm ((size_t) frameLengthToUse),
      filteredRe ((size_t) frameLengthToUse), filteredIm ((size_t) frameLengthToUse),
      outputRe ((size_t) frameLengthToUse), outputIm ((size_t) frameLengthToUse),
      window (makeHannWindow (frameLengthToUse, false)),
      overlapCount (frameLengthToUse / hopToUse),
      ringSize (2 * (frameLengthToUse / hopToUse)),
      ring ((size_t) (2 * (frameLengthToUse / hopToUse)), std::vector<float> ((size_t) hopToUse, 0.0f))
{
    jassert (kernelTransform.isValid() && kernelTransform.kind == VdspFft::kindFft);
    jassert (hop > 0 && frameLength % hop == 0);
    jassert (taps >= 2 && taps <= frameLength);

    // The kernel at the start of an N-point frame; its squared spectrum is the response.
    const auto kernel = makeLowPassKernel (taps, cutoff);
    std::vector<float> frameRe ((size_t) frameLength, 0.0f), frameIm ((size_t) frameLength, 0.0f);
    std::copy_n (kernel.begin(), std::min ((size_t) frameLength, kernel.size()), frameRe.begin());
    kernelTransform.forward (frameRe.data(), frameIm.data(), spectrumRe.data(), spectrumIm.data());
    vec::squaredMagnitude (spectrumRe.data(), spectrumIm.data(), response.data(), frameLength);
}

void OverlapAddFftProcessor::process (const float* input)
{
    vec::multiply (input, window.data(), windowedRe.data(), frameLength);
    forwardTransform.forward (windowedRe.data(), windowedIm.data(), spectrumRe.data(), spectrumIm.data());
    vec::multiply (spectrumRe.data(), response.data(), filteredRe.data(), frameLength);
    vec::multiply (spectrumIm.data(), response.data(), filteredIm.data(), frameLength);
    inverseTransform.inverse (filteredRe.data(), filteredIm.data(), outputRe.data(), outputIm.data());

    for (int i = 0; i < overlapCount; ++i)
    {
        auto& slot = ring[(size_t) ((ringPosition + i) % ringSize)];
        if (i == overlapCount - 1)
            vec::clear (slot.data(), hop);

        float* segment = outputRe.data() + (size_t) i * (size_t) hop;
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
