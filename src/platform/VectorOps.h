#pragma once

/** Element-wise operations on float arrays, for analysis, resynthesis and mixing.

    Every operation takes n elements (n <= 0 does nothing, or returns the value stated for an
    empty array). Outputs may be the same array as an input (in-place use); other partial
    overlaps are not allowed. The functions keep no state, allocate nothing and may run on any
    thread, real-time threads included. */
namespace harlune::vec
{

/** out = a + b */
void add (const float* a, const float* b, float* out, int n) noexcept;
/** out = a - b */
void subtract (const float* a, const float* b, float* out, int n) noexcept;
/** out = a * b */
void multiply (const float* a, const float* b, float* out, int n) noexcept;
/** out = a / b */
void divide (const float* a, const float* b, float* out, int n) noexcept;
/** out = a + scalar */
void addScalar (const float* a, float scalar, float* out, int n) noexcept;
/** out = a * scalar */
void multiplyScalar (const float* a, float scalar, float* out, int n) noexcept;
/** out = a * b + c */
void multiplyAdd (const float* a, const float* b, const float* c, float* out, int n) noexcept;
/** out = a * scalar + c */
void multiplyScalarAdd (const float* a, float scalar, const float* c, float* out, int n) noexcept;
/** out = 0 */
void clear (float* out, int n) noexcept;
/** out = value */
void fill (float* out, float value, int n) noexcept;
/** out = |a| */
void abs (const float* a, float* out, int n) noexcept;
/** out = log10 (a), within two units in the last place of the correctly rounded value; zero,
    negative, subnormal, infinite and NaN elements give exactly what std::log10 gives. */
void log10 (const float* a, float* out, int n) noexcept;
/** out = tanh (a), within two units in the last place of the correctly rounded value; odd, so
    -0 gives -0; +-infinity gives +-1, NaN gives NaN. Branch-free (vector code), for the logistic
    units of the analysis networks. */
void tanh (const float* a, float* out, int n) noexcept;
/** out[i] = start + i * step */
void ramp (float start, float step, float* out, int n) noexcept;
/** out[i] = a[0] + ... + a[i] (inclusive prefix sum, accumulated in order) */
void runningSum (const float* a, float* out, int n) noexcept;

/** out = sin (a), cos (a), or both */
void sin (const float* a, float* out, int n) noexcept;
void cos (const float* a, float* out, int n) noexcept;
void sinCos (const float* a, float* sinOut, float* cosOut, int n) noexcept;

/** Complex modulus sqrt (re^2 + im^2), squared modulus re^2 + im^2, and phase atan2 (im, re). */
void magnitude (const float* re, const float* im, float* out, int n) noexcept;
void squaredMagnitude (const float* re, const float* im, float* out, int n) noexcept;
void phase (const float* re, const float* im, float* out, int n) noexcept;

/** Sum of the elements, accumulated in index order in single precision; 0 for n <= 0. */
float sum (const float* a, int n) noexcept;
/** Sum of the elements in eight interleaved partial sums (elements i, i + 8, ... in part
    i mod 8), added pairwise at the end: vector speed, with a rounding error no larger than that
    of sum(), but not its exact bits. 0 for n <= 0. */
float sumInLanes (const float* a, int n) noexcept;
/** Sum of a[i] + scalar, accumulated as sumInLanes does. */
float sumInLanesWithOffset (const float* a, float scalar, int n) noexcept;
/** Sum of a[i] * b[i], accumulated in index order; 0 for n <= 0. */
float dot (const float* a, const float* b, int n) noexcept;

/** Smallest / largest element. NaN elements are skipped, so an array of one number and NaNs
    gives that number (a silent analysis frame, whose normalised difference is 1 at lag 0 and
    0/0 elsewhere, has the minimum 1.0). An array of NaNs only gives NaN; an empty one gives
    +infinity for minimum and -infinity for maximum. */
float minimum (const float* a, int n) noexcept;
float maximum (const float* a, int n) noexcept;
/** Largest |a[i]|, with the NaN rules of maximum(); 0 for an empty array. */
float maximumMagnitude (const float* a, int n) noexcept;

} // namespace harlune::vec
