// The spectral engine's vector kernels, written once on GCC vector types and compiled three
// times by SpectralMath.cpp: with HARLUNE_LANES 4 for the SSE2 baseline, 8 inside an AVX2 + FMA
// target region and 16 inside an AVX-512 one, chosen at run time. Only the few lines below that
// depend on the width differ. Included only there, inside a namespace of its own; needs
// <immintrin.h>, <cstring> and <type_traits>.

#if HARLUNE_LANES == 16
using V = float __attribute__ ((vector_size (64)));
using VI = int __attribute__ ((vector_size (64)));
// (The masked form: the plain one trips a false uninitialised-use warning in GCC 12.)
inline V squareRoot (V a) noexcept { return _mm512_maskz_sqrt_ps ((__mmask16) 0xffff, a); }
inline V splat (float x) noexcept { return _mm512_set1_ps (x); }
inline V fmadd (V a, V b, V c) noexcept { return _mm512_fmadd_ps (a, b, c); }
inline V fnmadd (V a, V b, V c) noexcept { return _mm512_fnmadd_ps (a, b, c); }
// Vectors of samples whose band evaluations run side by side (as many as the registers allow).
constexpr int groupVectors = 4; // (thirty-two registers)
// Lane i takes lane i - s of x, or 0 below s (index 16 is a lane of the zero vector).
inline VI prefixSum (VI x) noexcept
{
    x += __builtin_shuffle (x, VI {}, VI { 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 });
    x += __builtin_shuffle (x, VI {}, VI { 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 });
    x += __builtin_shuffle (x, VI {}, VI { 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    return x + __builtin_shuffle (x, VI {}, VI { 16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7 });
}
// Lane 0 takes the last lane of before, lane i > 0 lane i - 1 of x.
inline V previousLanes (V before, V x) noexcept
{
    return __builtin_shuffle (before, x, VI { 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30 });
}
#elif HARLUNE_LANES == 8
using V = float __attribute__ ((vector_size (32)));
using VI = int __attribute__ ((vector_size (32)));
inline V squareRoot (V a) noexcept { return _mm256_sqrt_ps (a); }
inline V splat (float x) noexcept { return _mm256_set1_ps (x); }
inline V fmadd (V a, V b, V c) noexcept { return _mm256_fmadd_ps (a, b, c); }
inline V fnmadd (V a, V b, V c) noexcept { return _mm256_fnmadd_ps (a, b, c); }
constexpr int groupVectors = 2; // (sixteen registers, two multiply-adds a cycle)
// Lane i takes lane i - s of x, or 0 below s (index 8 is a lane of the zero vector).
inline VI shiftUp1 (VI x) noexcept { return __builtin_shuffle (x, VI {}, VI { 8, 0, 1, 2, 3, 4, 5, 6 }); }
inline VI shiftUp2 (VI x) noexcept { return __builtin_shuffle (x, VI {}, VI { 8, 8, 0, 1, 2, 3, 4, 5 }); }
inline VI shiftUp4 (VI x) noexcept { return __builtin_shuffle (x, VI {}, VI { 8, 8, 8, 8, 0, 1, 2, 3 }); }
inline VI prefixSum (VI x) noexcept
{
    x += shiftUp1 (x);
    x += shiftUp2 (x);
    return x + shiftUp4 (x);
}
// Lane 0 takes the last lane of before, lane i > 0 lane i - 1 of x.
inline V previousLanes (V before, V x) noexcept { return __builtin_shuffle (before, x, VI { 7, 8, 9, 10, 11, 12, 13, 14 }); }
#else
using V = float __attribute__ ((vector_size (16)));
using VI = int __attribute__ ((vector_size (16)));
inline V squareRoot (V a) noexcept { return _mm_sqrt_ps (a); }
inline V splat (float x) noexcept { return _mm_set1_ps (x); }
inline V fmadd (V a, V b, V c) noexcept { return a * b + c; }
inline V fnmadd (V a, V b, V c) noexcept { return c - a * b; }
constexpr int groupVectors = 3; // (sixteen registers, separate multiplies and adds)
inline VI prefixSum (VI x) noexcept
{
    x += __builtin_shuffle (x, VI {}, VI { 4, 0, 1, 2 });
    return x + __builtin_shuffle (x, VI {}, VI { 4, 4, 0, 1 });
}
inline V previousLanes (V before, V x) noexcept { return __builtin_shuffle (before, x, VI { 3, 4, 5, 6 }); }
#endif

constexpr int lanes = HARLUNE_LANES;

inline V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, V v) noexcept { std::memcpy (p, &v, sizeof v); }

inline V select (VI mask, V a, V b) noexcept { return (V) ((mask & (VI) a) | (~mask & (VI) b)); }

inline V absolute (V x) noexcept { return (V) ((VI) x & 0x7fffffff); }

inline V flipSign (V x, VI signBits) noexcept { return (V) ((VI) x ^ signBits); }

//==============================================================================
// atan2 (y, x): the angle of the smaller over the larger coordinate, reduced below tan (pi/8)
// by the identity atan (a) = pi/4 + atan ((a - 1) / (a + 1)) (one division either way), with the
// Cephes single-precision polynomial, then mapped to its octant.
inline V phaseLanes (V x, V y) noexcept
{
    const V ax = absolute (x), ay = absolute (y);
    const V big = ay > ax ? ay : ax;
    const V small = ay > ax ? ax : ay;
    const VI reduced = small > big * 0.414213562373095f;
    const V z = select (reduced, small - big, small) / (select (reduced, small + big, big) + 1.0e-37f);
    const V z2 = z * z;
    V poly = fmadd (splat (8.05374449538e-2f), z2, splat (-1.38776856032e-1f));
    poly = fmadd (poly, z2, splat (1.99777106478e-1f));
    poly = fmadd (poly, z2, splat (-3.33329491539e-1f));
    V angle = fmadd (poly * z2, z, z) + select (reduced, splat (0.785398163397448f), V {});
    angle = select (ay > ax, 1.57079632679489662f - angle, angle);
    angle = select (x < 0.0f, 3.14159265358979324f - angle, angle);
    return select (y < 0.0f, -angle, angle);
}

// sin and cos: x = j pi/2 + r with |r| <= pi/4, j rounded by adding and removing 1.5 * 2^23,
// pi/2 subtracted in parts of 8 significant bits (exact products for |j| < 2^16), then the
// Cephes polynomials on r and the quadrant's swap and signs.
inline void sinCosLanes (V x, V& sinOut, V& cosOut) noexcept
{
    const V magic = splat (12582912.0f);
    const V jf = (x * 0.636619772367581343f + magic) - magic;
    const VI j = __builtin_convertvector (jf, VI);
    V r = x - jf * 1.5703125f;
    r -= jf * 4.825592041015625e-4f;
    r -= jf * 1.26659870147705078125e-6f;
    r -= jf * 9.89530235528945922852e-10f;
    r -= jf * 2.56334406825708960298e-12f;

    const V r2 = r * r;
    V s = fmadd (splat (-1.9515295891e-4f), r2, splat (8.3321608736e-3f));
    s = fmadd (s, r2, splat (-1.6666654611e-1f));
    s = fmadd (s * r2, r, r);
    V c = fmadd (splat (2.443315711809948e-5f), r2, splat (-1.388731625493765e-3f));
    c = fmadd (c, r2, splat (4.166664568298827e-2f));
    c = fmadd (c * r2, r2, 1.0f - 0.5f * r2);

    const VI odd = (j & 1) == 1;
    sinOut = flipSign (select (odd, c, s), (j & 2) << 30);
    cosOut = flipSign (select (odd, s, c), ((j + 1) & 2) << 30);
}

inline V cosLanes (V x) noexcept
{
    V s, c;
    sinCosLanes (x, s, c);
    return c;
}

//==============================================================================
// The array functions. Tails shorter than a vector are loaded zero-padded and stored in part
// (by masked loads and stores where the width has them, else through a padded copy), so every
// element is computed by the same arithmetic. The padded copy costs a failed store forwarding
// per tail, and most arrays here are a vector and one sample long.

template <typename Body>
inline void forEachVector (int n, Body&& body) noexcept
{
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        body (i, lanes);
    if (i < n)
        body (i, n - i);
}

// Loads `count` elements (a whole vector or a tail), zero-padding the rest.
inline V loadPart (const float* p, int count) noexcept
{
    if (count == lanes)
        return load (p);
#if HARLUNE_LANES == 16
    return _mm512_maskz_loadu_ps ((__mmask16) ((1u << count) - 1), p);
#else
    float buffer[lanes] = {};
    for (int u = 0; u < count; ++u)
        buffer[u] = p[u];
    return load (buffer);
#endif
}

inline void storePart (float* p, V v, int count) noexcept
{
    if (count == lanes)
        return store (p, v);
#if HARLUNE_LANES == 16
    _mm512_mask_storeu_ps (p, (__mmask16) ((1u << count) - 1), v);
#else
    float buffer[lanes];
    store (buffer, v);
    for (int u = 0; u < count; ++u)
        p[u] = buffer[u];
#endif
}

void phase (const float* re, const float* im, float* out, int n) noexcept
{
    forEachVector (n, [&] (int i, int count) { storePart (out + i, phaseLanes (loadPart (re + i, count), loadPart (im + i, count)), count); });
}

void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept
{
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       V s, c;
                       sinCosLanes (loadPart (in + i, count), s, c);
                       storePart (sinOut + i, s, count);
                       storePart (cosOut + i, c, count);
                   });
}

void cos (const float* in, float* out, int n) noexcept
{
    forEachVector (n, [&] (int i, int count) { storePart (out + i, cosLanes (loadPart (in + i, count)), count); });
}

void magnitude (const float* re, const float* im, float* out, int n) noexcept
{
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       const V x = loadPart (re + i, count), y = loadPart (im + i, count);
                       storePart (out + i, squareRoot (x * x + y * y), count);
                   });
}

float largest (const float* x, int n) noexcept
{
    V best = splat (-__builtin_inff());
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       V v = loadPart (x + i, count);
                       for (int u = count; u < lanes; ++u)
                           v[u] = -__builtin_inff();
                       best = v > best ? v : best;
                   });
    float result = best[0];
    for (int u = 1; u < lanes; ++u)
        result = best[u] > result ? best[u] : result;
    return result;
}

void polar (const float* re, const float* im, float* phaseOut, float* magnitudeOut, int n) noexcept
{
    // Two passes: the raw phases (and moduli), whose vectors are independent, then the unwrap,
    // whose only dependence from vector to vector is the count of turns. In one pass the long
    // chain of the prefix sum after each atan2 kept too few vectors in flight.
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       const V x = loadPart (re + i, count), y = loadPart (im + i, count);
                       storePart (phaseOut + i, phaseLanes (x, y), count);
                       if (magnitudeOut != nullptr)
                           storePart (magnitudeOut + i, squareRoot (x * x + y * y), count);
                   });

    // A drop of more than pi from the previous raw phase adds a turn; the turns so far are a
    // running count, a prefix sum within each vector plus the count carried from the last one.
    V previousRaw = V {};
    VI turns = VI {};
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       const V raw = loadPart (phaseOut + i, count);
                       V before = previousLanes (previousRaw, raw);
                       if (i == 0)
                           before[0] = raw[0]; // the first sample has no predecessor
                       const VI drops = -(VI) (raw < before - 3.14159265358979323846f);
                       const VI total = prefixSum (drops) + turns;
                       storePart (phaseOut + i, raw + __builtin_convertvector (total, V) * 6.28318530717958647692f, count);
                       previousRaw = raw;
                       turns = total[lanes - 1] + VI {};
                   });
}

void addOscillator (const float* phaseIn, const float* correction, float phaseOffset, const float* magnitudeIn, float from,
                    float slope, float* output, int n) noexcept
{
    V ramp;
    for (int u = 0; u < lanes; ++u)
        ramp[u] = (float) u;
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       V phaseNow = loadPart (phaseIn + i, count);
                       if (correction != nullptr)
                           phaseNow += loadPart (correction + i, count);
                       phaseNow += phaseOffset;
                       const V level = loadPart (magnitudeIn + i, count) + from + (ramp + (float) i) * slope;
                       storePart (output + i, loadPart (output + i, count) + cosLanes (phaseNow) * level, count);
                   });
}

void scaleTrack (const float* phaseIn, float phaseScale, float start, float factor, const float* magnitudeIn, float magnitudeScale,
                 float* phaseOut, float* magnitudeOut, int n) noexcept
{
    // Differences from the first phase are exact near it, so the track starts exactly at start.
    const float first = phaseIn != nullptr ? phaseIn[0] : 0.0f;
    const float step = factor * phaseScale;
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       const V phaseNow = phaseIn != nullptr ? loadPart (phaseIn + i, count) : V {};
                       storePart (phaseOut + i, start + step * (phaseNow - first), count);
                       storePart (magnitudeOut + i, loadPart (magnitudeIn + i, count) * magnitudeScale, count);
                   });
}

//==============================================================================
// Direct evaluation of a band's windowed centre samples from its few bins (see BandTables):
// with w = e^(2 pi i / size) and the bins lo + j of a chunk,
//   x[n] = w^(lo n) * P (w^n),   P (z) = sum over j of scale X[lo + j] z^j,
// P evaluated by Horner's rule at the powers w^n of a few vectors of samples at once, so that
// their chains of multiply-adds overlap. Nothing but the powers and the coefficients is read in
// the inner loop. Bins go in chunks of at most chunkBins, each chunk turned by its own w^(lo n).

template <int vectors>
inline void hornerVectors (const float* cRe, const float* cIm, int bins, const float* zRe, const float* zIm, V* yRe, V* yIm) noexcept
{
    V zr[vectors], zi[vectors], yr[vectors], yi[vectors];
#pragma GCC unroll 8
    for (int t = 0; t < vectors; ++t)
    {
        zr[t] = load (zRe + t * lanes);
        zi[t] = load (zIm + t * lanes);
        yr[t] = splat (cRe[bins - 1]);
        yi[t] = splat (cIm[bins - 1]);
    }
    for (int j = bins - 2; j >= 0; --j)
    {
        const V cr = splat (cRe[j]), ci = splat (cIm[j]);
#pragma GCC unroll 8
        for (int t = 0; t < vectors; ++t)
        {
            const V r = fmadd (yr[t], zr[t], fnmadd (yi[t], zi[t], cr));
            yi[t] = fmadd (yr[t], zi[t], fmadd (yi[t], zr[t], ci));
            yr[t] = r;
        }
    }
#pragma GCC unroll 8
    for (int t = 0; t < vectors; ++t)
    {
        yRe[t] = yr[t];
        yIm[t] = yi[t];
    }
}

void evaluateBand (const BandTables& tables, const float* binsRe, const float* binsIm, float scale, int lo, int bins, int first, int count,
                   bool addToOutput, float* outRe, float* outIm) noexcept
{
    static_assert (lanes <= BandTables::padding, "a vector may reach past the last sample by less than one vector");
    const int mask = tables.size - 1;
    const float* unitRe = tables.unitRe.data();
    const float* unitIm = tables.unitIm.data();
    const float* window = tables.window.data() + first;
    const int firstSample = tables.centreStart + first;
    const int vectorCount = (count + lanes - 1) / lanes;

    if (bins <= 0 && ! addToOutput)
        for (int i = 0; i < count; ++i)
            outRe[i] = outIm[i] = 0.0f;

    float cRe[chunkBins], cIm[chunkBins];
    for (int chunk = 0; chunk < bins; chunk += chunkBins)
    {
        const int chunkLo = lo + chunk, binsInChunk = std::min (chunkBins, bins - chunk);
        for (int j = 0; j < binsInChunk; ++j)
        {
            cRe[j] = binsRe[chunkLo + j] * scale;
            cIm[j] = binsIm[chunkLo + j] * scale;
        }
        const bool add = addToOutput || chunk > 0;

        // w^(chunkLo u) for the lanes u of a vector; a vector at sample n is turned by w^(chunkLo n).
        V laneRe, laneIm;
        for (int u = 0; u < lanes; ++u)
        {
            const int k = (chunkLo * u) & mask;
            laneRe[u] = unitRe[k];
            laneIm[u] = unitIm[k];
        }

        // Turns the vector at offset m by w^(chunkLo n), applies the window and stores (or adds)
        // the samples that are in range.
        const auto finish = [&] (V re, V im, int m)
        {
            const int k = (int) (((long long) chunkLo * (firstSample + m)) & mask);
            const V turnRe = splat (unitRe[k]), turnIm = splat (unitIm[k]);
            const V qr = laneRe * turnRe - laneIm * turnIm, qi = laneRe * turnIm + laneIm * turnRe;
            const V w = load (window + m);
            const V outR = (re * qr - im * qi) * w, outI = (re * qi + im * qr) * w;
            const int used = std::min (lanes, count - m);
            storePart (outRe + m, add ? loadPart (outRe + m, used) + outR : outR, used);
            storePart (outIm + m, add ? loadPart (outIm + m, used) + outI : outI, used);
        };
        const auto group = [&] (auto vectorsConstant, int v)
        {
            constexpr int vectors = decltype (vectorsConstant)::value;
            V re[vectors], im[vectors];
            const int m = v * lanes;
            hornerVectors<vectors> (cRe, cIm, binsInChunk, unitRe + firstSample + m, unitIm + firstSample + m, re, im);
            for (int t = 0; t < vectors; ++t)
                finish (re[t], im[t], m + t * lanes);
        };

        int v = 0;
        for (; v + groupVectors <= vectorCount; v += groupVectors)
            group (std::integral_constant<int, groupVectors> {}, v);
        if (groupVectors > 2 && v + 2 <= vectorCount)
        {
            group (std::integral_constant<int, 2> {}, v);
            v += 2;
        }
        for (; v < vectorCount; ++v)
            group (std::integral_constant<int, 1> {}, v);
    }
}
