#include "dsp/SpectralMath.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace harlune::spectral
{

namespace
{
// atan on [-tan (pi/8), tan (pi/8)] (Cephes single-precision coefficients).
inline float atanKernel (float z) noexcept
{
    const float z2 = z * z;
    return ((((8.05374449538e-2f * z2 - 1.38776856032e-1f) * z2 + 1.99777106478e-1f) * z2 - 3.33329491539e-1f) * z2) * z + z;
}

inline float sinKernel (float r) noexcept
{
    const float r2 = r * r;
    return ((-1.9515295891e-4f * r2 + 8.3321608736e-3f) * r2 - 1.6666654611e-1f) * r2 * r + r;
}

inline float cosKernel (float r) noexcept
{
    const float r2 = r * r;
    return ((2.443315711809948e-5f * r2 - 1.388731625493765e-3f) * r2 + 4.166664568298827e-2f) * r2 * r2 - 0.5f * r2 + 1.0f;
}

// x = j * pi/2 + r with |r| <= pi/4 (plus rounding). j is x * 2/pi rounded to the nearest
// integer by the float addition of 1.5 * 2^23, which keeps the loop free of branches.
inline float reduce (float x, int& quadrant) noexcept
{
    constexpr float magic = 12582912.0f;
    const float jf = (x * 0.636619772367581343f + magic) - magic;
    quadrant = (int) jf;
    // pi/2 in parts of 8 significant bits: the products with j (|j| < 2^16) are exact.
    float r = x - jf * 1.5703125f;
    r -= jf * 4.825592041015625e-4f;
    r -= jf * 1.26659870147705078125e-6f;
    r -= jf * 9.89530235528945922852e-10f;
    r -= jf * 2.56334406825708960298e-12f;
    return r;
}

inline float select (bool condition, float a, float b) noexcept
{
    return condition ? a : b;
}
} // namespace

namespace
{
inline float phaseOne (float x, float y) noexcept
{
    constexpr float tanPiOver8 = 0.414213562373095f;
    const float ax = std::fabs (x), ay = std::fabs (y);
    const float big = std::fmax (ax, ay), small = std::fmin (ax, ay);
    const float a = small / (big + 1.0e-37f); // in [0, 1]; 0 at the origin
    const bool reduced = a > tanPiOver8;
    const float z = select (reduced, (a - 1.0f) / (a + 1.0f), a);
    float angle = atanKernel (z) + select (reduced, 0.785398163397448f, 0.0f);
    angle = select (ay > ax, 1.57079632679489662f - angle, angle);
    angle = select (x < 0.0f, 3.14159265358979324f - angle, angle);
    return select (y < 0.0f, -angle, angle);
}

inline void sinCosOne (float x, float& sinOut, float& cosOut) noexcept
{
    int j;
    const float r = reduce (x, j);
    const float s = sinKernel (r), c = cosKernel (r);
    const bool odd = (j & 1) != 0;
    const float sv = select (odd, c, s), cv = select (odd, s, c);
    sinOut = select ((j & 2) != 0, -sv, sv);
    cosOut = select (((j + 1) & 2) != 0, -cv, cv);
}

#if defined(__SSE2__)
// The same arithmetic four lanes at a time.
inline __m128 selectPs (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

inline __m128 phase4 (__m128 x, __m128 y) noexcept
{
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 ax = _mm_andnot_ps (signMask, x), ay = _mm_andnot_ps (signMask, y);
    const __m128 big = _mm_max_ps (ax, ay), small = _mm_min_ps (ax, ay);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 a = _mm_div_ps (small, _mm_add_ps (big, _mm_set1_ps (1.0e-37f)));
    const __m128 reduced = _mm_cmpgt_ps (a, _mm_set1_ps (0.414213562373095f));
    const __m128 z = selectPs (reduced, _mm_div_ps (_mm_sub_ps (a, one), _mm_add_ps (a, one)), a);
    const __m128 z2 = _mm_mul_ps (z, z);
    __m128 poly = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (8.05374449538e-2f), z2), _mm_set1_ps (1.38776856032e-1f));
    poly = _mm_add_ps (_mm_mul_ps (poly, z2), _mm_set1_ps (1.99777106478e-1f));
    poly = _mm_sub_ps (_mm_mul_ps (poly, z2), _mm_set1_ps (3.33329491539e-1f));
    poly = _mm_mul_ps (poly, z2);
    __m128 angle = _mm_add_ps (_mm_mul_ps (poly, z), z);
    angle = _mm_add_ps (angle, _mm_and_ps (reduced, _mm_set1_ps (0.785398163397448f)));
    angle = selectPs (_mm_cmpgt_ps (ay, ax), _mm_sub_ps (_mm_set1_ps (1.57079632679489662f), angle), angle);
    angle = selectPs (_mm_cmplt_ps (x, _mm_setzero_ps()), _mm_sub_ps (_mm_set1_ps (3.14159265358979324f), angle), angle);
    return selectPs (_mm_cmplt_ps (y, _mm_setzero_ps()), _mm_xor_ps (angle, signMask), angle);
}

inline void sinCos4 (__m128 x, __m128& sinOut, __m128& cosOut) noexcept
{
    const __m128 magic = _mm_set1_ps (12582912.0f);
    const __m128 jf = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (0.636619772367581343f)), magic), magic);
    const __m128i j = _mm_cvtps_epi32 (jf);
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (jf, _mm_set1_ps (1.5703125f)));
    r = _mm_sub_ps (r, _mm_mul_ps (jf, _mm_set1_ps (4.825592041015625e-4f)));
    r = _mm_sub_ps (r, _mm_mul_ps (jf, _mm_set1_ps (1.26659870147705078125e-6f)));
    r = _mm_sub_ps (r, _mm_mul_ps (jf, _mm_set1_ps (9.89530235528945922852e-10f)));
    r = _mm_sub_ps (r, _mm_mul_ps (jf, _mm_set1_ps (2.56334406825708960298e-12f)));

    const __m128 r2 = _mm_mul_ps (r, r);
    __m128 s = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (-1.9515295891e-4f), r2), _mm_set1_ps (8.3321608736e-3f));
    s = _mm_sub_ps (_mm_mul_ps (s, r2), _mm_set1_ps (1.6666654611e-1f));
    s = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, r2), r), r);
    __m128 c = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.443315711809948e-5f), r2), _mm_set1_ps (1.388731625493765e-3f));
    c = _mm_add_ps (_mm_mul_ps (c, r2), _mm_set1_ps (4.166664568298827e-2f));
    c = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (c, r2), r2), _mm_mul_ps (_mm_set1_ps (0.5f), r2)), _mm_set1_ps (1.0f));

    const __m128i oneI = _mm_set1_epi32 (1), twoI = _mm_set1_epi32 (2);
    const __m128 odd = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (j, oneI), oneI));
    const __m128 sinNegative = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (j, twoI), 30));
    const __m128 cosNegative = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (_mm_add_epi32 (j, oneI), twoI), 30));
    sinOut = _mm_xor_ps (selectPs (odd, c, s), sinNegative);
    cosOut = _mm_xor_ps (selectPs (odd, s, c), cosNegative);
}
#endif
} // namespace

void phase (const float* re, const float* im, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, phase4 (_mm_loadu_ps (re + i), _mm_loadu_ps (im + i)));
#endif
    for (; i < n; ++i)
        out[i] = phaseOne (re[i], im[i]);
}

void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        __m128 s, c;
        sinCos4 (_mm_loadu_ps (in + i), s, c);
        _mm_storeu_ps (sinOut + i, s);
        _mm_storeu_ps (cosOut + i, c);
    }
#endif
    for (; i < n; ++i)
        sinCosOne (in[i], sinOut[i], cosOut[i]);
}

void cos (const float* in, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        __m128 s, c;
        sinCos4 (_mm_loadu_ps (in + i), s, c);
        _mm_storeu_ps (out + i, c);
    }
#endif
    for (; i < n; ++i)
    {
        float s;
        sinCosOne (in[i], s, out[i]);
    }
}

void magnitude (const float* re, const float* im, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (re + i), y = _mm_loadu_ps (im + i);
        _mm_storeu_ps (out + i, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (x, x), _mm_mul_ps (y, y))));
    }
#endif
    for (; i < n; ++i)
        out[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
}

} // namespace harlune::spectral
