#include "dsp/SpectralMath.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define HARLUNE_SPECTRAL_AVX2 1
#endif

namespace harlune::spectral
{

BandGrid::BandGrid (int size_, int centreStart_, const std::vector<float>& bandWindow) : size (size_), centreStart (centreStart_)
{
    constexpr double twoPiD = 6.283185307179586476925286766559;
    unitRe.resize ((size_t) size);
    unitIm.resize ((size_t) size);
    for (int k = 0; k < size; ++k)
    {
        unitRe[(size_t) k] = (float) std::cos (twoPiD * k / size);
        unitIm[(size_t) k] = (float) std::sin (twoPiD * k / size);
    }
    gridRe.resize ((size_t) (gridRows * gridColumns));
    gridIm.resize ((size_t) (gridRows * gridColumns));
    for (int j = 0; j < gridRows; ++j)
        for (int b = 0; b < gridColumns; ++b)
        {
            const auto k = (size_t) ((j * b) & (size - 1));
            gridRe[(size_t) (j * gridColumns + b)] = unitRe[k];
            gridIm[(size_t) (j * gridColumns + b)] = unitIm[k];
        }
    window = bandWindow;
    window.resize (bandWindow.size() + (size_t) gridColumns, 0.0f);
}

namespace
{
namespace baseline
{
constexpr int gridRows = BandGrid::gridRows, blockLength = BandGrid::blockLength, gridColumns = BandGrid::gridColumns;
#define HARLUNE_LANES 4
#include "dsp/SpectralMathLanes.inl"
#undef HARLUNE_LANES
} // namespace baseline

#if HARLUNE_SPECTRAL_AVX2
 #pragma GCC push_options
 #pragma GCC target("avx2,fma")
namespace avx2
{
constexpr int gridRows = BandGrid::gridRows, blockLength = BandGrid::blockLength, gridColumns = BandGrid::gridColumns;
 #define HARLUNE_LANES 8
 #include "dsp/SpectralMathLanes.inl"
 #undef HARLUNE_LANES
} // namespace avx2
 #pragma GCC pop_options
#endif

struct Kernels
{
    decltype (&baseline::phase) phase = baseline::phase;
    decltype (&baseline::cos) cos = baseline::cos;
    decltype (&baseline::sinCos) sinCos = baseline::sinCos;
    decltype (&baseline::magnitude) magnitude = baseline::magnitude;
    decltype (&baseline::polar) polar = baseline::polar;
    decltype (&baseline::addOscillator) addOscillator = baseline::addOscillator;
    decltype (&baseline::evaluateBand) evaluateBand = baseline::evaluateBand;

    Kernels() noexcept
    {
#if HARLUNE_SPECTRAL_AVX2
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        {
            phase = avx2::phase;
            cos = avx2::cos;
            sinCos = avx2::sinCos;
            magnitude = avx2::magnitude;
            polar = avx2::polar;
            addOscillator = avx2::addOscillator;
            evaluateBand = avx2::evaluateBand;
        }
#endif
    }
};

const Kernels& kernels() noexcept
{
    static const Kernels chosen;
    return chosen;
}
} // namespace

void phase (const float* re, const float* im, float* out, int n) noexcept { kernels().phase (re, im, out, n); }

void cos (const float* in, float* out, int n) noexcept { kernels().cos (in, out, n); }

void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept { kernels().sinCos (in, sinOut, cosOut, n); }

void magnitude (const float* re, const float* im, float* out, int n) noexcept { kernels().magnitude (re, im, out, n); }

void polar (const float* re, const float* im, float* phaseOut, float* magnitudeOut, int n) noexcept
{
    kernels().polar (re, im, phaseOut, magnitudeOut, n);
}

void addOscillator (const float* phaseIn, const float* correction, float phaseOffset, const float* magnitudeIn, float from, float slope,
                    float* output, int n) noexcept
{
    kernels().addOscillator (phaseIn, correction, phaseOffset, magnitudeIn, from, slope, output, n);
}

void evaluateBand (const BandGrid& grid, const float* binsRe, const float* binsIm, float scale, int lo, int bins, int first, int count,
                   float* outRe, float* outIm) noexcept
{
    kernels().evaluateBand (grid, binsRe, binsIm, scale, lo, bins, first, count, outRe, outIm);
}

} // namespace harlune::spectral
