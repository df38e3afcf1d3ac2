// The untangling passes of FftSetup's real transforms, written once on GCC vector types and
// compiled twice by FftSetup.cpp: with HARLUNE_FFT_LANES 4 for the baseline instruction set and
// 8 inside an AVX2 target region (no fused multiply-adds in either), chosen at run time. Each
// vector lane computes exactly what the scalar tail computes, so both give the same values.
// Included only there, inside a namespace of its own; needs <cstring>.
//
// Z is read and written interleaved, where FFTW leaves and takes it; bin k pairs with bin M - k.
// A vector holds `lanes` consecutive bins; the bins M - k of a vector are loaded together and
// put in reverse order.

#if HARLUNE_FFT_LANES == 8
using V = float __attribute__ ((vector_size (32)));
using I = int __attribute__ ((vector_size (32)));
// Lanes in reverse, and two vectors interleaved (their first halves, then their second halves).
constexpr I down { 7, 6, 5, 4, 3, 2, 1, 0 }, low { 0, 8, 1, 9, 2, 10, 3, 11 }, high { 4, 12, 5, 13, 6, 14, 7, 15 };

// The even (odd) lanes of the pair a, b, and the same of the pair from its last lane down: a
// shuffle within each half of the register, then one of its four pairs of lanes, which the
// processor does in one instruction each (a shuffle across the whole register is two and a
// blend).
inline V evenLanes (V a, V b) noexcept { return __builtin_shuffle (__builtin_shuffle (a, b, I { 0, 2, 8, 10, 4, 6, 12, 14 }), I { 0, 1, 4, 5, 2, 3, 6, 7 }); }
inline V oddLanes (V a, V b) noexcept { return __builtin_shuffle (__builtin_shuffle (a, b, I { 1, 3, 9, 11, 5, 7, 13, 15 }), I { 0, 1, 4, 5, 2, 3, 6, 7 }); }
inline V evenLanesDown (V a, V b) noexcept { return __builtin_shuffle (__builtin_shuffle (b, a, I { 2, 0, 10, 8, 6, 4, 14, 12 }), I { 4, 5, 0, 1, 6, 7, 2, 3 }); }
inline V oddLanesDown (V a, V b) noexcept { return __builtin_shuffle (__builtin_shuffle (b, a, I { 3, 1, 11, 9, 7, 5, 15, 13 }), I { 4, 5, 0, 1, 6, 7, 2, 3 }); }
#else
using V = float __attribute__ ((vector_size (16)));
using I = int __attribute__ ((vector_size (16)));
constexpr I down { 3, 2, 1, 0 }, low { 0, 4, 1, 5 }, high { 2, 6, 3, 7 };

// The even (odd) lanes of the pair a, b, and the same of the pair from its last lane down.
inline V evenLanes (V a, V b) noexcept { return __builtin_shuffle (a, b, I { 0, 2, 4, 6 }); }
inline V oddLanes (V a, V b) noexcept { return __builtin_shuffle (a, b, I { 1, 3, 5, 7 }); }
inline V evenLanesDown (V a, V b) noexcept { return __builtin_shuffle (a, b, I { 6, 4, 2, 0 }); }
inline V oddLanesDown (V a, V b) noexcept { return __builtin_shuffle (a, b, I { 7, 5, 3, 1 }); }
#endif

constexpr int lanes = HARLUNE_FFT_LANES;

inline V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, V v) noexcept { std::memcpy (p, &v, sizeof v); }

// Bins k = 1 .. M - 1 of a real transform from the half-length spectrum Z:
// X[k] = E[k] + W^k O[k] with E[k] = (Z[k] + conj Z[M - k]) / 2, O[k] = (Z[k] - conj Z[M - k]) / 2i.
void untangleForward (const float* __restrict z, const float* __restrict wr, const float* __restrict wi, float* __restrict re,
                      float* __restrict im, int half) noexcept
{
    int k = 1;
    for (; k + lanes <= half; k += lanes)
    {
        const V f0 = load (z + 2 * k), f1 = load (z + 2 * k + lanes);
        const int m = half - k - (lanes - 1);   // the lowest of the bins M - k - lanes + 1 .. M - k
        const V r0 = load (z + 2 * m), r1 = load (z + 2 * m + lanes);
        const V a = evenLanes (f0, f1), b = oddLanes (f0, f1);
        const V c = evenLanesDown (r0, r1), d = oddLanesDown (r0, r1);
        const V evenRe = 0.5f * (a + c), evenIm = 0.5f * (b - d);
        const V oddRe = 0.5f * (b + d), oddIm = -0.5f * (a - c);
        const V twRe = load (wr + k), twIm = load (wi + k);
        store (re + k, evenRe + (twRe * oddRe - twIm * oddIm));
        store (im + k, evenIm + (twRe * oddIm + twIm * oddRe));
    }
    for (; k < half; ++k)
    {
        const float a = z[2 * k], b = z[2 * k + 1], c = z[2 * (half - k)], d = z[2 * (half - k) + 1];
        const float evenRe = 0.5f * (a + c), evenIm = 0.5f * (b - d);
        const float oddRe = 0.5f * (b + d), oddIm = -0.5f * (a - c);
        re[k] = evenRe + (wr[k] * oddRe - wi[k] * oddIm);
        im[k] = evenIm + (wr[k] * oddIm + wi[k] * oddRe);
    }
}

// 2 Z[k] = (X[k] + conj X[M - k]) + i (X[k] - conj X[M - k]) conj (W^k), k = 1 .. M - 1.
void tangleInverse (const float* __restrict xr, const float* __restrict xi, const float* __restrict wr, const float* __restrict wi,
                    float* __restrict z, int half) noexcept
{
    int k = 1;
    for (; k + lanes <= half; k += lanes)
    {
        const int m = half - k - (lanes - 1);
        const V a = load (xr + k), b = load (xi + k);
        const V c = __builtin_shuffle (load (xr + m), down), d = __builtin_shuffle (load (xi + m), down);
        const V sumRe = a + c, sumIm = b - d, diffRe = a - c, diffIm = b + d;
        const V twRe = load (wr + k), twIm = -load (wi + k);
        const V tr = diffRe * twRe - diffIm * twIm, ti = diffRe * twIm + diffIm * twRe;
        const V zr = sumRe - ti, zi = sumIm + tr;
        store (z + 2 * k, __builtin_shuffle (zr, zi, low));
        store (z + 2 * k + lanes, __builtin_shuffle (zr, zi, high));
    }
    for (; k < half; ++k)
    {
        const float a = xr[k], b = xi[k], c = xr[half - k], d = xi[half - k];
        const float sumRe = a + c, sumIm = b - d, diffRe = a - c, diffIm = b + d;
        const float twRe = wr[k], twIm = -wi[k];
        const float tr = diffRe * twRe - diffIm * twIm, ti = diffRe * twIm + diffIm * twRe;
        z[2 * k] = sumRe - ti;
        z[2 * k + 1] = sumIm + tr;
    }
}
