#include "platform/VectorOps.h"

#include <cmath>
#include <cstring>
#include <limits>

// Plain loops that the compiler vectorises; the transcendental ones call the C library.
namespace harlune::vec
{

void add (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

void subtract (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}

void multiply (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

void divide (const float* a, const float* b, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] / b[i];
}

void addScalar (const float* a, float scalar, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + scalar;
}

void multiplyScalar (const float* a, float scalar, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * scalar;
}

void multiplyAdd (const float* a, const float* b, const float* c, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] + c[i];
}

void multiplyScalarAdd (const float* a, float scalar, const float* c, float* out, int n) noexcept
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

void log10 (const float* a, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::log10 (a[i]);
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

void magnitude (const float* re, const float* im, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
}

void squaredMagnitude (const float* re, const float* im, float* out, int n) noexcept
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

float dot (const float* a, const float* b, int n) noexcept
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += a[i] * b[i];
    return total;
}

// std::fmin and std::fmax return the other operand when one is NaN; starting from NaN, the
// result stays NaN only when every element is NaN.
float minimum (const float* a, int n) noexcept
{
    if (n <= 0)
        return std::numeric_limits<float>::infinity();

    float result = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < n; ++i)
        result = std::fmin (result, a[i]);
    return result;
}

float maximum (const float* a, int n) noexcept
{
    if (n <= 0)
        return -std::numeric_limits<float>::infinity();

    float result = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < n; ++i)
        result = std::fmax (result, a[i]);
    return result;
}

float maximumMagnitude (const float* a, int n) noexcept
{
    if (n <= 0)
        return 0.0f;

    float result = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < n; ++i)
        result = std::fmax (result, std::fabs (a[i]));
    return result;
}

} // namespace harlune::vec
