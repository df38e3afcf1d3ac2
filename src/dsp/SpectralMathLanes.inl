// The spectral engine's vector kernels, written once on GCC vector types and compiled three
// times by SpectralMath.cpp: with HARLUNE_LANES 4 for the SSE2 baseline, 8 inside an AVX2 + FMA
// target region and 16 inside an AVX-512 one, chosen at run time. Only the few lines below that
// depend on the width differ. Included only there, inside a namespace of its own; needs
// <immintrin.h> and <cstring>.

#if HARLUNE_LANES == 16
using V = float __attribute__ ((vector_size (64)));
using VI = int __attribute__ ((vector_size (64)));
// (The masked form: the plain one trips a false uninitialised-use warning in GCC 12.)
inline V squareRoot (V a) noexcept { return _mm512_maskz_sqrt_ps ((__mmask16) 0xffff, a); }
inline V splat (float x) noexcept { return _mm512_set1_ps (x); }
inline V fmadd (V a, V b, V c) noexcept { return _mm512_fmadd_ps (a, b, c); }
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
// The array functions. Tails shorter than a vector go through a padded copy, so every element
// is computed by the same arithmetic.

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
    float buffer[lanes] = {};
    for (int u = 0; u < count; ++u)
        buffer[u] = p[u];
    return load (buffer);
}

inline void storePart (float* p, V v, int count) noexcept
{
    if (count == lanes)
        return store (p, v);
    float buffer[lanes];
    store (buffer, v);
    for (int u = 0; u < count; ++u)
        p[u] = buffer[u];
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
    // A drop of more than pi from the previous raw phase adds a turn; the turns so far are a
    // running count, a prefix sum within each vector plus the count carried from the last one.
    V previousRaw = V {};
    VI turns = VI {};
    forEachVector (n,
                   [&] (int i, int count)
                   {
                       const V x = loadPart (re + i, count), y = loadPart (im + i, count);
                       const V raw = phaseLanes (x, y);
                       V before = previousLanes (previousRaw, raw);
                       if (i == 0)
                           before[0] = raw[0]; // the first sample has no predecessor
                       const VI drops = -(VI) (raw < before - 3.14159265358979323846f);
                       const VI total = prefixSum (drops) + turns;
                       storePart (phaseOut + i, raw + __builtin_convertvector (total, V) * 6.28318530717958647692f, count);
                       if (magnitudeOut != nullptr)
                           storePart (magnitudeOut + i, squareRoot (x * x + y * y), count);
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

//==============================================================================
// Direct evaluation of a band's windowed centre samples from its few bins (see BandGrid): for a
// block of up to blockLength samples starting at frame sample n0, with bins lo + j,
//   x[n0 + b] = w^(lo b) * sum over j of (X[lo + j] w^((lo + j) n0)) w^(j b),   w = e^(2 pi i / s),
// so each block needs one coefficient per bin and shares the grid w^(j b) with every other block
// and band of its size. Bins go in chunks of at most gridRows.

constexpr int tileLength = 2 * lanes; // samples per register tile: two vectors

// The tile at column b0 of sum over j < bins of c[j] * grid[j][b], with three real products per
// complex one: re = sum cr gr - sum ci gi, im = sum (cr + ci) (gr + gi) - sum cr gr - sum ci gi.
// Every grid vector is used once, straight from memory; six independent accumulator chains.
inline void accumulateTile (const float* cRe, const float* cIm, const float* cSum, int bins, const BandGrid& grid, int b0, V& re0,
                            V& im0, V& re1, V& im1) noexcept
{
    V rr0 {}, ii0 {}, ss0 {}, rr1 {}, ii1 {}, ss1 {};
    const float* gr = grid.gridRe.data() + b0;
    const float* gi = grid.gridIm.data() + b0;
    const float* gs = grid.gridSum.data() + b0;
    for (int j = 0; j < bins; ++j, gr += gridColumns, gi += gridColumns, gs += gridColumns)
    {
        const V zr = splat (cRe[j]), zi = splat (cIm[j]), zs = splat (cSum[j]);
        rr0 = fmadd (zr, load (gr), rr0);
        ii0 = fmadd (zi, load (gi), ii0);
        ss0 = fmadd (zs, load (gs), ss0);
        rr1 = fmadd (zr, load (gr + lanes), rr1);
        ii1 = fmadd (zi, load (gi + lanes), ii1);
        ss1 = fmadd (zs, load (gs + lanes), ss1);
    }
    re0 = rr0 - ii0;
    im0 = ss0 - rr0 - ii0;
    re1 = rr1 - ii1;
    im1 = ss1 - rr1 - ii1;
}

void evaluateBand (const BandGrid& grid, const float* binsRe, const float* binsIm, float scale, int lo, int bins, int first, int count,
                   bool addToOutput, float* outRe, float* outIm) noexcept
{
    static_assert (tileLength <= gridColumns - blockLength, "a block may overhang by up to one tile");
    const int mask = grid.size - 1;
    const float* unitRe = grid.unitRe.data();
    const float* unitIm = grid.unitIm.data();
    const float* window = grid.window.data() + first;
    const int columns = std::min (gridColumns, (count + tileLength - 1) / tileLength * tileLength);

    if (bins <= 0 && ! addToOutput)
        for (int i = 0; i < count; ++i)
            outRe[i] = outIm[i] = 0.0f;

    float cRe[gridRows], cIm[gridRows], cSum[gridRows], qRe[gridColumns], qIm[gridColumns];
    for (int chunk = 0; chunk < bins; chunk += gridRows)
    {
        const int chunkLo = lo + chunk, chunkBins = std::min (gridRows, bins - chunk);

        // q[b] = w^(chunkLo b): a vector of w^(chunkLo u), u < lanes, turned by w^(chunkLo b0).
        V laneRe, laneIm;
        for (int u = 0; u < lanes; ++u)
        {
            const int k = (chunkLo * u) & mask;
            laneRe[u] = unitRe[k];
            laneIm[u] = unitIm[k];
        }
        for (int b0 = 0; b0 < columns; b0 += lanes)
        {
            const int k = (int) (((long long) chunkLo * b0) & mask);
            const V turnRe = splat (unitRe[k]), turnIm = splat (unitIm[k]);
            store (qRe + b0, laneRe * turnRe - laneIm * turnIm);
            store (qIm + b0, laneRe * turnIm + laneIm * turnRe);
        }

        for (int blockStart = 0; blockStart < count;)
        {
            const int remaining = count - blockStart;
            const int blockCount = remaining < blockLength + tileLength ? remaining : blockLength;
            const int n0 = grid.centreStart + first + blockStart;
            for (int j = 0; j < chunkBins; ++j)
            {
                const int k = (int) (((long long) (chunkLo + j) * n0) & mask);
                const float xr = binsRe[chunkLo + j] * scale, xi = binsIm[chunkLo + j] * scale;
                cRe[j] = xr * unitRe[k] - xi * unitIm[k];
                cIm[j] = xr * unitIm[k] + xi * unitRe[k];
                cSum[j] = cRe[j] + cIm[j];
            }

            // Turn by q, apply the window and store (or add, for later chunks) `used` samples.
            const auto finish = [&] (V re, V im, int b)
            {
                const int m = blockStart + b, used = std::min (lanes, blockCount - b);
                const V qr = load (qRe + b), qi = load (qIm + b), w = load (window + m);
                const V outR = (re * qr - im * qi) * w, outI = (re * qi + im * qr) * w;
                const bool add = addToOutput || chunk > 0;
                storePart (outRe + m, add ? loadPart (outRe + m, used) + outR : outR, used);
                storePart (outIm + m, add ? loadPart (outIm + m, used) + outI : outI, used);
            };
            for (int b0 = 0; b0 < blockCount; b0 += tileLength)
            {
                V re0, im0, re1, im1;
                accumulateTile (cRe, cIm, cSum, chunkBins, grid, b0, re0, im0, re1, im1);
                finish (re0, im0, b0);
                if (b0 + lanes < blockCount)
                    finish (re1, im1, b0 + lanes);
            }
            blockStart += blockCount;
        }
    }
}
