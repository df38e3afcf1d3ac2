/*
 * Picks a transform set-up by length and passes each call on to it. The kind chosen in forLength
 * decides which pointer later calls read, so kind and pointers must be changed together. On an
 * empty or released handle the transforms assert in debug builds and otherwise leave the output
 * arrays untouched.
 */
#include "foundation/VdspFft.h"

#include <juce_core/juce_core.h>

namespace harlune
{

VdspFft VdspFft::forLength (int length)
{
    VdspFft fft;
    const auto* setup = FftSetup::forLength (length);
    // The test for a positive length is needed because isPowerOfTwo also accepts 0. A length of
    // 4096 gives log2n 12; 5120 takes the other branch.
    if (juce::isPowerOfTwo (length) && length > 0)
    {
        fft.kind = kindFft;
        fft.log2n = juce::findHighestSetBit ((juce::uint32) length);
        fft.fftSetup = setup;
    }
    else
    {
        fft.kind = kindDft;
        // One set-up serves both directions, so getLength can go by forwardDft alone.
        fft.forwardDft = setup;
        fft.inverseDft = setup;
    }
    return fft;
}

int VdspFft::getLength() const noexcept
{
    const auto* setup = kind == kindFft ? fftSetup : forwardDft;
    return setup != nullptr ? setup->getLength() : 0;
}

void VdspFft::forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    const auto* setup = kind == kindFft ? fftSetup : forwardDft;
    jassert (setup != nullptr);
    if (setup != nullptr)
        setup->forward (inRe, inIm, outRe, outIm);
}

void VdspFft::inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    const auto* setup = kind == kindFft ? fftSetup : inverseDft;
    jassert (setup != nullptr);
    if (setup != nullptr)
        setup->inverse (inRe, inIm, outRe, outIm);
}

void VdspFft::forwardReal (const float* in, float* outRe, float* outIm) const noexcept
{
    const auto* setup = kind == kindFft ? fftSetup : forwardDft;
    jassert (setup != nullptr);
    if (setup != nullptr)
        setup->forwardReal (in, outRe, outIm);
}

void VdspFft::inverseReal (const float* inRe, const float* inIm, float* out) const noexcept
{
    const auto* setup = kind == kindFft ? fftSetup : inverseDft;
    jassert (setup != nullptr);
    if (setup != nullptr)
        setup->inverseReal (inRe, inIm, out);
}

void VdspFft::release() noexcept
{
    if (kind == kindFft)
    {
        fftSetup = nullptr;
    }
    else
    {
        forwardDft = nullptr;
        inverseDft = nullptr;
    }
}

} // namespace harlune
