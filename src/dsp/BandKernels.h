#pragma once

/** The inner loop of the spectral engine's direct band evaluation: a complex matrix-vector
    product over the band's few bins. Uses AVX2 with FMA where the processor has it (chosen once
    at run time), plain loops elsewhere. No state, no allocation, any thread. */
namespace harlune::spectral
{

/** acc[m] = sum over j < bins of z[j] * grid[j][m], for m < count, where grid row j starts at
    j * count; complex values as split real and imaginary arrays. */
void accumulateBinRows (const float* zRe, const float* zIm, int bins, const float* gridRe, const float* gridIm, int count,
                        float* accRe, float* accIm) noexcept;

} // namespace harlune::spectral
