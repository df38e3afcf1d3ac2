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

/** dest[m] = window[m] * acc[m] * unit[(start + step * m) & mask] for m < count: the band's
    shift to its first bin and its window, with unit holding the size's unit phasors. */
void modulateAndWindow (const float* accRe, const float* accIm, int count, const float* unitRe, const float* unitIm, int mask,
                        int start, int step, const float* window, float* destRe, float* destIm) noexcept;

} // namespace harlune::spectral
