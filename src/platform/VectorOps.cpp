#include "platform/VectorOps.h"

#include "platform/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// Plain loops that the compiler vectorises; the transcendental ones call the C library, except
// log10 and tanh, which have vectorisable forms of their own. The busiest are compiled for AVX2
// too (HARLUNE_AVX2_CLONES), with the same results.
namespace harlune::vec
{

HARLUNE_AVX2_CLONES void add (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

HARLUNE_AVX2_CLONES void subtract (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}

HARLUNE_AVX2_CLONES void multiply (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

void divide (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] / b[i];
}

HARLUNE_AVX2_CLONES void addScalar (const float* a, float scalar, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + scalar;
}

HARLUNE_AVX2_CLONES void multiplyScalar (const float* a, float scalar, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * scalar;
}

HARLUNE_AVX2_CLONES void multiplyAdd (const float* a, const float* b, const float* c, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] + c[i];
}

HARLUNE_AVX2_CLONES void multiplyScalarAdd (const float* a, float scalar, const float* c, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * scalar + c[i];
}

void clear (float* out, int n) noexcept
{
    if (n > 0)
        std::memset (out, 0, sizeof (float) * (size_t) n);
}

void fill (float* out, float value, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

void abs (const float* a, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::fabs (a[i]);
}

namespace
{
    std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    float floatOf (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    // Positive, finite and normal: the numbers that log10Normal handles.
    bool isPositiveNormal (std::uint32_t bits) noexcept
    {
        return bits - 0x00800000u < 0x7f000000u;
    }

    // log10 of a positive normal float, after the single-precision logarithm of the Cephes
    // library: x = m 2^e with m in [sqrt (1/2), sqrt (2)), a polynomial for log (1 + f), and
    // log10 (e) and log10 (2) split into a short and a long part so that the sums stay exact.
    // Within two units in the last place of the correctly rounded value. Branch-free, so that
    // loops over it run as vector code.
    float log10Normal (float x) noexcept
    {
        const std::uint32_t bits = bitsOf (x);
        int e = (int) (bits >> 23) - 126;                         // x = m 2^e, m in [0.5, 1)
        const float m = floatOf ((bits & 0x007fffffu) | 0x3f000000u);
        const int low = m < 0.707106781186547524f ? 1 : 0;    // then m 2^e = (2 m) 2^(e - 1)
        e -= low;
        const float f = m * (float) (1 + low) - 1.0f;

        const float z = f * f;
        float p = 7.0376836292e-2f;
        p = p * f - 1.1514610310e-1f;
        p = p * f + 1.1676998740e-1f;
        p = p * f - 1.2420140846e-1f;
        p = p * f + 1.4249322787e-1f;
        p = p * f - 1.6668057665e-1f;
        p = p * f + 2.0000714765e-1f;
        p = p * f - 2.4999993993e-1f;
        p = p * f + 3.3333331174e-1f;
        float y = f * (z * p);
        y = y - 0.5f * z;

        constexpr float log10eShort = 4.3359375e-1f, log10eLong = 7.00731903251827651129e-4f;
        constexpr float log10of2Short = 3.0078125e-1f, log10of2Long = 2.48745663981195213739e-4f;
        const float fe = (float) e;
        float r = (f + y) * log10eLong;
        r += y * log10eShort;
        r += f * log10eShort;
        r += fe * log10of2Long;
        r += fe * log10of2Short;
        return r;
    }
}

// Blocks of positive normal numbers run through the branch-free form; a block that holds
// anything else (zero, negative, subnormal, infinite, NaN) has those elements redone by the
// C library, so the special values come out exactly as std::log10 gives them.
HARLUNE_AVX2_CLONES void log10 (const float* a, float* out, int n) noexcept
{
    constexpr int block = 64;
    float in[block];
    for (int start = 0; start < n; start += block)
    {
        const int count = std::min (block, n - start);
        std::memcpy (in, a + start, sizeof (float) * (size_t) count);   // out may be a

        std::uint32_t special = 0;
        for (int i = 0; i < count; ++i)
        {
            special |= (std::uint32_t) ! isPositiveNormal (bitsOf (in[i]));
            out[start + i] = log10Normal (in[i]);
        }
        if (special != 0)
            for (int i = 0; i < count; ++i)
                if (! isPositiveNormal (bitsOf (in[i])))
                    out[start + i] = std::log10 (in[i]);
    }
}

namespace
{
    // e^x for x in [0, 20], after the single-precision exponential of the Cephes library:
    // x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 split into a short and a long part), a
    // polynomial for e^r, and 2^n put into the exponent bits.
    float expOfSmallPositive (float x) noexcept
    {
        const int k = (int) (x * 1.44269504088896341f + 0.5f);   // rounded to nearest: x >= 0
        const float n = (float) k;
        float r = x - n * 0.693359375f;
        r = r + n * 2.12194440e-4f;
        float p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        const float e = p * (r * r) + r + 1.0f;
        return e * floatOf ((std::uint32_t) (k + 127) << 23);
    }

    // tanh, after the Cephes library's: an odd polynomial below 0.625, 1 - 2 / (e^2|x| + 1)
    // above (where tanh is 1 in float from 9.01 on, so |x| is taken no further than 10). Both
    // are computed and one is chosen on the bits (non-negative floats order as their bits, NaN
    // above infinity), a form the compiler turns into vector code.
    float tanhOf (float x) noexcept
    {
        const std::uint32_t bits = bitsOf (x), magnitudeBits = bits & 0x7fffffffu;
        const float ax = floatOf (magnitudeBits);
        const float z = ax * ax;
        float p = -5.70498872745e-3f;
        p = p * z + 2.06390887954e-2f;
        p = p * z - 5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z - 3.33332819422e-1f;
        const float small = p * z * ax + ax;
        const float limited = floatOf (std::min (magnitudeBits, 0x41200000u));   // 10, and 10 for NaN
        const float large = 1.0f - 2.0f / (expOfSmallPositive (2.0f * limited) + 1.0f);
        const std::uint32_t isSmall = 0u - (std::uint32_t) (magnitudeBits < 0x3f200000u);   // all ones below 0.625
        const std::uint32_t isNaN = 0u - (std::uint32_t) (magnitudeBits > 0x7f800000u);
        const std::uint32_t result = ((bitsOf (small) & isSmall) | (bitsOf (large) & ~isSmall)) | (bits & 0x80000000u);
        return floatOf ((bits & isNaN) | (result & ~isNaN));   // NaN passes through
    }
}

HARLUNE_AVX2_CLONES void tanh (const float* a, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = tanhOf (a[i]);
}

void ramp (float start, float step, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = start + (float) i * step;
}

void runningSum (const float* a, float* out, int n) noexcept
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        total += a[i];
        out[i] = total;
    }
}

void sin (const float* a, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::sin (a[i]);
}

void cos (const float* a, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::cos (a[i]);
}

void sinCos (const float* a, float* sinOut, float* cosOut, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x = a[i];
        sinOut[i] = std::sin (x);
        cosOut[i] = std::cos (x);
    }
}

// std::sqrt keeps the compiler from vector code (it may have to set errno); the SSE2 square
// root is correctly rounded too, so both give the same bits.
void magnitude (const float* re, const float* im, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 r = _mm_loadu_ps (re + i), m = _mm_loadu_ps (im + i);
        _mm_storeu_ps (out + i, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (m, m))));
    }
#endif
    for (; i < n; ++i)
        out[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
}

HARLUNE_AVX2_CLONES void squaredMagnitude (const float* re, const float* im, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = re[i] * re[i] + im[i] * im[i];
}

void phase (const float* re, const float* im, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::atan2 (im[i], re[i]);
}

float sum (const float* a, int n) noexcept
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += a[i];
    return total;
}

HARLUNE_AVX2_CLONES float sumInLanesWithOffset (const float* a, float scalar, int n) noexcept
{
    constexpr int parts = 8;
    float part[parts] = {};
    int i = 0;
    for (; i + parts <= n; i += parts)
        for (int k = 0; k < parts; ++k)
            part[k] += a[i + k] + scalar;
    for (int k = 0; i < n; ++i, ++k)
        part[k] += a[i] + scalar;
    return ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
}

float sumInLanes (const float* a, int n) noexcept
{
    return sumInLanesWithOffset (a, 0.0f, n);
}

float dot (const float* a, const float* b, int n) noexcept
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += a[i] * b[i];
    return total;
}

namespace
{
    // NaN-aware extremes in lanes. A lane takes x when better (x, lane): x - lane > 0 for the
    // maximum, lane - x > 0 for the minimum. That is false when x is NaN, so NaN elements are
    // skipped; it is written on a difference (the form that vector comparisons take), on GCC
    // vectors of the eight lanes. The lanes are independent, and the extreme itself is exact,
    // so the lane order does not change the result. Only when nothing beat the start value
    // is the array looked at again, to tell all-NaN apart from a run of infinities.
    constexpr int lanes = 8;

    struct Less
    {
        bool operator() (float x, float y) const noexcept { return y - x > 0.0f; }
    };

    struct Greater
    {
        bool operator() (float x, float y) const noexcept { return x - y > 0.0f; }
    };

    struct Same
    {
        float operator() (float x) const noexcept { return x; }
    };

    struct Magnitude
    {
        float operator() (float x) const noexcept { return std::fabs (x); }
    };

    template <typename Better, typename Map>
    [[gnu::always_inline]] inline float extreme (const float* a, int n, float start, Better better, Map map) noexcept
    {
        float lane[lanes];
        for (int k = 0; k < lanes; ++k)
            lane[k] = start;

        int i = 0;
        // The same comparisons on a vector of the eight lanes (two of four without AVX2).
        using V = float __attribute__ ((vector_size (4 * lanes)));
        using I = int __attribute__ ((vector_size (4 * lanes)));
        V best;
        std::memcpy (&best, lane, sizeof best);
        for (; i + lanes <= n; i += lanes)
        {
            V x;
            std::memcpy (&x, a + i, sizeof x);
            if constexpr (std::is_same_v<Map, Magnitude>)
                x = (V) ((I) x & 0x7fffffff);
            I take;
            if constexpr (std::is_same_v<Better, Greater>)
                take = (x - best) > 0.0f;
            else
                take = (best - x) > 0.0f;
            best = (V) (((I) x & take) | ((I) best & ~take));
        }
        std::memcpy (lane, &best, sizeof best);
        for (int k = 0; i < n; ++i, ++k)
        {
            const float x = map (a[i]);
            lane[k] = better (x, lane[k]) ? x : lane[k];
        }

        float result = start;
        for (int k = 0; k < lanes; ++k)
            result = better (lane[k], result) ? lane[k] : result;
        if (result != start)
            return result;
        for (int k = 0; k < n; ++k)
            if (! std::isnan (a[k]))
                return start;
        return std::numeric_limits<float>::quiet_NaN();
    }

}

HARLUNE_AVX2_CLONES float minimum (const float* a, int n) noexcept
{
    if (n <= 0)
        return std::numeric_limits<float>::infinity();
    return extreme (a, n, std::numeric_limits<float>::infinity(), Less {}, Same {});
}

HARLUNE_AVX2_CLONES float maximum (const float* a, int n) noexcept
{
    if (n <= 0)
        return -std::numeric_limits<float>::infinity();
    return extreme (a, n, -std::numeric_limits<float>::infinity(), Greater {}, Same {});
}

HARLUNE_AVX2_CLONES float maximumMagnitude (const float* a, int n) noexcept
{
    if (n <= 0)
        return 0.0f;
    return extreme (a, n, -std::numeric_limits<float>::infinity(), Greater {}, Magnitude {});
}

} // namespace harlune::vec
