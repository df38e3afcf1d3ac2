#pragma once

#include <cmath>

/** Small array functions of the spectral engine that the platform vector layer computes with
    the scalar library calls: phase (atan2), cosine, sine-with-cosine and modulus, four lanes at
    a time with SSE2 (plain code elsewhere). Absolute error below 3e-7 for the phase, and for
    sine and cosine of arguments of a few thousand radians (as far as the engine's phases
    reach), which is what its single-precision phase arithmetic needs. No state, no allocation,
    any thread. */
namespace harlune::spectral
{

constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

/** Maps x into (-pi, pi]: x + 2 pi (1 - ceil ((x + pi) / (2 pi))). */
inline float wrap (float x) noexcept
{
    return x + twoPi * (1.0f - std::ceil ((x + pi) / twoPi));
}

/** out[i] = atan2 (im[i], re[i]); atan2 (0, 0) = 0. */
void phase (const float* re, const float* im, float* out, int n) noexcept;

/** out[i] = cos (in[i]). */
void cos (const float* in, float* out, int n) noexcept;

/** sinOut[i] = sin (in[i]), cosOut[i] = cos (in[i]). */
void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept;

/** out[i] = sqrt (re[i]^2 + im[i]^2). */
void magnitude (const float* re, const float* im, float* out, int n) noexcept;

} // namespace harlune::spectral
