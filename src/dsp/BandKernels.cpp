/*
 * Multiplies a few complex bins by a grid of phasor rows and then rotates and windows the sums,
 * each step in a plain and an AVX2 version. The first call through either public function builds
 * the static function table, whose constructor asks the processor once and swaps in the vector
 * pair; later calls just follow the stored pointers. Both versions take the same arguments and
 * accept any count, the vector loops handing what is left over to scalar code. Fused multiply-adds
 * round once instead of twice, so the two versions can differ in the last bits.
 */
#include "dsp/BandKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define HARLUNE_BAND_KERNELS_AVX2 1
#endif

namespace harlune::spectral
{

namespace
{
// Walks the grid row by row, so memory is read in order and each row adds one bin's share to all
// outputs. The sums are zeroed first, so zero bins give zeros; the outputs must not overlap the
// inputs.
void accumulatePlain (const float* zRe, const float* zIm, int bins, const float* gridRe, const float* gridIm, int count,
                      float* accRe, float* accIm) noexcept
{
    for (int m = 0; m < count; ++m)
    {
        accRe[m] = 0.0f;
        accIm[m] = 0.0f;
    }
    for (int j = 0; j < bins; ++j)
    {
        const float zr = zRe[j], zi = zIm[j];
        // The cast widens before the multiplication, so a large grid does not overflow int where
        // long is 64 bits.
        const float* gr = gridRe + (long) j * count;
        const float* gi = gridIm + (long) j * count;
        for (int m = 0; m < count; ++m)
        {
            accRe[m] += zr * gr[m] - zi * gi[m];
            accIm[m] += zr * gi[m] + zi * gr[m];
        }
    }
}

void modulatePlain (const float* accRe, const float* accIm, int count, const float* unitRe, const float* unitIm, int mask,
                    int start, int step, const float* window, float* destRe, float* destIm) noexcept
{
    // Masking stands in for a modulo, which holds only when mask is a power of two minus one. With
    // mask 7, start 6 and step 3, k runs 6, 1, 4, 7, 2; a negative step wraps the same way.
    int k = start & mask;
    for (int m = 0; m < count; ++m)
    {
        const float ur = unitRe[k], ui = unitIm[k];
        destRe[m] = (accRe[m] * ur - accIm[m] * ui) * window[m];
        destIm[m] = (accRe[m] * ui + accIm[m] * ur) * window[m];
        k = (k + step) & mask;
    }
}

#if HARLUNE_BAND_KERNELS_AVX2
// The target attribute permits AVX2 here without raising the requirement for the rest of the
// build, so this may run only after hasAvx2AndFma() has answered true.
__attribute__ ((target ("avx2"))) void modulateAvx2 (const float* accRe, const float* accIm, int count, const float* unitRe,
                                                     const float* unitIm, int mask, int start, int step, const float* window,
                                                     float* destRe, float* destIm) noexcept
{
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepV = _mm256_set1_epi32 (step), maskV = _mm256_set1_epi32 (mask);
    const __m256i laneOffsets = _mm256_mullo_epi32 (lanes, stepV);
    int m = 0;
    int base = start & mask;
    for (; m + 8 <= count; m += 8)
    {
        // Eight table positions at once: base 6, step 3 and mask 7 give 6, 1, 4, 7, 2, 5, 0, 3,
        // the same sequence as the plain loop.
        const __m256i index = _mm256_and_si256 (_mm256_add_epi32 (_mm256_set1_epi32 (base), laneOffsets), maskV);
        const __m256 ur = _mm256_i32gather_ps (unitRe, index, 4), ui = _mm256_i32gather_ps (unitIm, index, 4);
        const __m256 ar = _mm256_loadu_ps (accRe + m), ai = _mm256_loadu_ps (accIm + m), w = _mm256_loadu_ps (window + m);
        _mm256_storeu_ps (destRe + m, _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (ar, ur), _mm256_mul_ps (ai, ui)), w));
        _mm256_storeu_ps (destIm + m, _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (ar, ui), _mm256_mul_ps (ai, ur)), w));
        // Masking after each group keeps base within the table, so it does not grow with count.
        base = (base + 8 * step) & mask;
    }
    // The last zero to seven outputs continue from base, which already holds the phase index of
    // output m.
    modulatePlain (accRe + m, accIm + m, count - m, unitRe, unitIm, mask, base, step, window + m, destRe + m, destIm + m);
}

// One tile of 8 * V outputs with the bins innermost: with V = 2, eight independent accumulator
// chains keep both FMA units busy, and the accumulators never leave the registers.
template <int V>
__attribute__ ((target ("avx2,fma"))) inline void accumulateTile (const float* zRe, const float* zIm, int bins, const float* gr,
                                                                  const float* gi, int count, float* accRe, float* accIm) noexcept
{
    // The four partial products stay in separate sums so that each update is a single fused
    // operation; they are combined only once, after the last bin.
    __m256 rr[V], ri[V], ir[V], ii[V];
    for (int v = 0; v < V; ++v)
        rr[v] = ri[v] = ir[v] = ii[v] = _mm256_setzero_ps();
    // Stepping by count, the full row length, reaches the same columns of the next bin's row.
    for (int j = 0; j < bins; ++j, gr += count, gi += count)
    {
        const __m256 zr = _mm256_set1_ps (zRe[j]), zi = _mm256_set1_ps (zIm[j]);
        for (int v = 0; v < V; ++v)
        {
            const __m256 g0 = _mm256_loadu_ps (gr + 8 * v), g1 = _mm256_loadu_ps (gi + 8 * v);
            rr[v] = _mm256_fmadd_ps (zr, g0, rr[v]);
            ri[v] = _mm256_fmadd_ps (zi, g1, ri[v]);
            ir[v] = _mm256_fmadd_ps (zr, g1, ir[v]);
            ii[v] = _mm256_fmadd_ps (zi, g0, ii[v]);
        }
    }
    for (int v = 0; v < V; ++v)
    {
        _mm256_storeu_ps (accRe + 8 * v, _mm256_sub_ps (rr[v], ri[v]));
        _mm256_storeu_ps (accIm + 8 * v, _mm256_add_ps (ir[v], ii[v]));
    }
}

__attribute__ ((target ("avx2,fma"))) void accumulateAvx2 (const float* zRe, const float* zIm, int bins, const float* gridRe,
                                                           const float* gridIm, int count, float* accRe, float* accIm) noexcept
{
    // A count of 27 is split into one tile of 16, one tile of 8 and three scalar outputs.
    int m = 0;
    for (; m + 16 <= count; m += 16)
        accumulateTile<2> (zRe, zIm, bins, gridRe + m, gridIm + m, count, accRe + m, accIm + m);
    for (; m + 8 <= count; m += 8)
        accumulateTile<1> (zRe, zIm, bins, gridRe + m, gridIm + m, count, accRe + m, accIm + m);
    for (; m < count; ++m)
    {
        float re = 0.0f, im = 0.0f;
        for (int j = 0; j < bins; ++j)
        {
            const float g0 = gridRe[(long) j * count + m], g1 = gridIm[(long) j * count + m];
            re += zRe[j] * g0 - zIm[j] * g1;
            im += zRe[j] * g1 + zIm[j] * g0;
        }
        accRe[m] = re;
        accIm[m] = im;
    }
}
#endif

bool hasAvx2AndFma() noexcept
{
#if HARLUNE_BAND_KERNELS_AVX2
    __builtin_cpu_init();
    // Both features are required because the two kernels are switched as a pair and the
    // accumulating one uses FMA.
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

using Accumulate = void (*) (const float*, const float*, int, const float*, const float*, int, float*, float*) noexcept;
using Modulate = void (*) (const float*, const float*, int, const float*, const float*, int, int, int, const float*, float*,
                           float*) noexcept;

struct Kernels
{
    Accumulate accumulate = accumulatePlain;
    Modulate modulate = modulatePlain;

    Kernels() noexcept
    {
#if HARLUNE_BAND_KERNELS_AVX2
        if (hasAvx2AndFma())
        {
            accumulate = accumulateAvx2;
            modulate = modulateAvx2;
        }
#endif
    }
};

const Kernels& kernels() noexcept
{
    // A function-local static is initialised exactly once even when several threads arrive
    // together, and is constant afterwards.
    static const Kernels chosen;
    return chosen;
}
} // namespace

void accumulateBinRows (const float* zRe, const float* zIm, int bins, const float* gridRe, const float* gridIm, int count,
                        float* accRe, float* accIm) noexcept
{
    kernels().accumulate (zRe, zIm, bins, gridRe, gridIm, count, accRe, accIm);
}

void modulateAndWindow (const float* accRe, const float* accIm, int count, const float* unitRe, const float* unitIm, int mask,
                        int start, int step, const float* window, float* destRe, float* destIm) noexcept
{
    kernels().modulate (accRe, accIm, count, unitRe, unitIm, mask, start, step, window, destRe, destIm);
}

} // namespace harlune::spectral
