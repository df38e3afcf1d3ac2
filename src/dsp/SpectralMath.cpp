#include "dsp/SpectralMath.h"

#include <cstdint>
#include <cstring>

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

// x = j * pi/2 + r with |r| <= pi/4 (plus rounding), in three steps so that the reduction stays
// accurate for large arguments.
inline float reduce (float x, int& quadrant) noexcept
{
    const float scaled = x * 0.636619772367581343f;
    const int j = (int) (scaled + (scaled >= 0.0f ? 0.5f : -0.5f));
    const float jf = (float) j;
    quadrant = j;
    // pi/2 in parts of 8 significant bits: the products with j (|j| < 2^16) are exact.
    float r = x - jf * 1.5703125f;
    r -= jf * 4.825592041015625e-4f;
    r -= jf * 1.26659870147705078125e-6f;
    r -= jf * 9.89530235528945922852e-10f;
    r -= jf * 2.56334406825708960298e-12f;
    return r;
}
} // namespace

void phase (const float* re, const float* im, float* out, int n) noexcept
{
    constexpr float tanPiOver8 = 0.414213562373095f;
    for (int i = 0; i < n; ++i)
    {
        const float x = re[i], y = im[i];
        const float ax = std::fabs (x), ay = std::fabs (y);
        const float big = ax > ay ? ax : ay;
        const float small = ax > ay ? ay : ax;
        const float a = big > 0.0f ? small / big : 0.0f;              // in [0, 1]
        const bool reduced = a > tanPiOver8;
        const float z = reduced ? (a - 1.0f) / (a + 1.0f) : a;
        float angle = atanKernel (z) + (reduced ? 0.785398163397448f : 0.0f);
        angle = ay > ax ? 1.57079632679489662f - angle : angle;
        angle = x < 0.0f ? 3.14159265358979324f - angle : angle;
        out[i] = y < 0.0f ? -angle : angle;
    }
}

void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        int j;
        const float r = reduce (in[i], j);
        const float s = sinKernel (r), c = cosKernel (r);
        const int q = j & 3;
        const float sv = (q & 1) ? c : s;
        const float cv = (q & 1) ? s : c;
        sinOut[i] = (q & 2) ? -sv : sv;
        cosOut[i] = ((q + 1) & 2) ? -cv : cv;
    }
}

void cos (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        int j;
        const float r = reduce (in[i], j);
        const float s = sinKernel (r), c = cosKernel (r);
        const int q = j & 3;
        const float v = (q & 1) ? s : c;
        out[i] = ((q + 1) & 2) ? -v : v;
    }
}

void magnitude (const float* re, const float* im, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
}

} // namespace harlune::spectral
