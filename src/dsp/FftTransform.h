#pragma once

namespace harlune
{

class FftSetup;

/** One complex transform length as the spectral engine and the half-band filter use it:
    out-of-place forward and inverse transforms on split (real, imaginary) arrays, unnormalised
    in both directions. Only power-of-two lengths are used here, so the record always runs on
    the shared power-of-two set-up of the platform layer; the set-up is owned by that layer.

    Threads: a transform may run on any thread; one record can be used from several threads at
    once as long as each passes its own arrays. */
struct FftTransform
{
    /** Makes the record for a power-of-two length; throws std::invalid_argument for a length the
        platform layer does not support. */
    explicit FftTransform (int length);

    void forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;
    void inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;

    int getLength() const noexcept { return 1 << log2Size; }

    bool isPowerOfTwo = true;
    int log2Size = 0;

private:
    const FftSetup* setup = nullptr;
};

} // namespace harlune
