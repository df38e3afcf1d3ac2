#pragma once

#include "platform/FftSetup.h"

namespace harlune
{

/** The program's handle on the transform set-ups of one length: a power-of-two FFT (kind 1,
    with log2n) or a forward and an inverse complex DFT for other lengths (kind 0; 5120 and
    10240). Both kinds transform split real and imaginary arrays out of place, unnormalised:
    forward then inverse multiplies by the length. The real transforms keep only bins 0 .. L/2 of
    a real signal's spectrum (FftSetup says how). The pitch analysis, the spectral engine and
    the filters of rendering hold one of these per length they use.

    The set-ups themselves are shared process-wide and live as long as the process; release()
    only lets go of this handle's references (once or several times, harmlessly). A handle is
    made, used and released by its owner; forward() and inverse() may run on several threads
    at once. */
struct VdspFft
{
    static constexpr int kindDft = 0;
    static constexpr int kindFft = 1;

    /** The handle for a length: kind 1 for powers of two, kind 0 otherwise; an empty handle
        (isValid() false) for a length the transform layer does not support. */
    static VdspFft forLength (int length);

    bool isValid() const noexcept { return (kind == kindFft ? fftSetup : forwardDft) != nullptr; }
    int getLength() const noexcept;

    void forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;
    void inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;

    /** in: getLength() samples; outRe, outIm: getLength() / 2 + 1 bins each. */
    void forwardReal (const float* in, float* outRe, float* outIm) const noexcept;
    /** inRe, inIm: getLength() / 2 + 1 bins each; out: getLength() samples. */
    void inverseReal (const float* inRe, const float* inIm, float* out) const noexcept;

    /** Kind 1: lets go of fftSetup. Any other kind: of forwardDft, then inverseDft. */
    void release() noexcept;

    int kind = kindDft;
    int log2n = 0;
    const FftSetup* fftSetup = nullptr;
    const FftSetup* forwardDft = nullptr;
    const FftSetup* inverseDft = nullptr;
};

} // namespace harlune
