/*
 * Builds the phasor and window tables for band evaluation and sends each array kernel call to one
 * of several builds of the same kernel source, which differ in lane count and instruction set. One
 * process-wide atomic pointer to a function table selects the build: the first call fills it with
 * the widest level the processor supports, and setKernelLevel may replace it. The public functions
 * at the end only forward through that pointer.
 */
#include "dsp/SpectralMath.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define HARLUNE_SPECTRAL_AVX2 1
#endif

namespace harlune::spectral
{

BandTables::BandTables (int size_, int centreStart_, const std::vector<float>& bandWindow) : size (size_), centreStart (centreStart_)
{
    constexpr double twoPiD = 6.283185307179586476925286766559;
    unitRe.resize ((size_t) (size + padding));
    unitIm.resize ((size_t) (size + padding));
    for (int k = 0; k < size + padding; ++k)
    {
        // The mask equals k mod size only when size is a power of two. Entries past size repeat
        // the start of the circle: with size 1024, k = 1030 gives r = 6. A 16-lane load that
        // starts at the last phasor therefore still reads valid, continued values.
        const int r = k & (size - 1);
        unitRe[(size_t) k] = (float) std::cos (twoPiD * r / size);
        unitIm[(size_t) k] = (float) std::sin (twoPiD * r / size);
    }
    window = bandWindow;
    // The zero tail lets a vector load run up to 16 values past the window without leaving the
    // array or adding anything.
    window.resize (bandWindow.size() + (size_t) padding, 0.0f);
}

namespace
{
namespace baseline
{
constexpr int chunkBins = BandTables::chunkBins;
#define HARLUNE_LANES 4
#include "dsp/SpectralMathLanes.inl"
#undef HARLUNE_LANES
} // namespace baseline

#if HARLUNE_SPECTRAL_AVX2
 #pragma GCC push_options
 #pragma GCC target("avx2,fma")
namespace avx2
{
constexpr int chunkBins = BandTables::chunkBins;
 #define HARLUNE_LANES 8
 #include "dsp/SpectralMathLanes.inl"
 #undef HARLUNE_LANES
} // namespace avx2
 #pragma GCC pop_options

 #pragma GCC push_options
 #pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")
namespace avx512
{
constexpr int chunkBins = BandTables::chunkBins;
 #define HARLUNE_LANES 16
 #include "dsp/SpectralMathLanes.inl"
 #undef HARLUNE_LANES
} // namespace avx512
 #pragma GCC pop_options
#endif

// One complete set of kernels for a level. The pointer types come from the baseline build, so a
// wider build with a differing signature fails to compile.
struct Kernels
{
    KernelLevel level;
    decltype (&baseline::phase) phase;
    decltype (&baseline::cos) cos;
    decltype (&baseline::sinCos) sinCos;
    decltype (&baseline::magnitude) magnitude;
    decltype (&baseline::largest) largest;
    decltype (&baseline::polar) polar;
    decltype (&baseline::addOscillator) addOscillator;
    decltype (&baseline::scaleTrack) scaleTrack;
    decltype (&baseline::evaluateBand) evaluateBand;
};

// Fills the fields by position: a kernel added to the struct must be added here at the same place.
#define HARLUNE_KERNEL_TABLE(level, ns) \
    Kernels { level, ns::phase, ns::cos, ns::sinCos, ns::magnitude, ns::largest, ns::polar, ns::addOscillator, ns::scaleTrack, ns::evaluateBand }

const Kernels baselineKernels = HARLUNE_KERNEL_TABLE (KernelLevel::sse2, baseline);
#if HARLUNE_SPECTRAL_AVX2
const Kernels avx2Kernels = HARLUNE_KERNEL_TABLE (KernelLevel::avx2, avx2);
const Kernels avx512Kernels = HARLUNE_KERNEL_TABLE (KernelLevel::avx512, avx512);
#endif
#undef HARLUNE_KERNEL_TABLE

const Kernels* tableFor (KernelLevel level) noexcept
{
#if HARLUNE_SPECTRAL_AVX2
    __builtin_cpu_init();
    const bool hasAvx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    const bool hasAvx512 = hasAvx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                           && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl");
    if (level == KernelLevel::avx512)
        return hasAvx512 ? &avx512Kernels : nullptr;
    if (level == KernelLevel::avx2)
        return hasAvx2 ? &avx2Kernels : nullptr;
#endif
    // Null stands for a level that this processor lacks or that was not compiled in; callers test
    // for it.
    return level == KernelLevel::sse2 ? &baselineKernels : nullptr;
}

const Kernels* bestTable() noexcept
{
    for (const auto level : { KernelLevel::avx512, KernelLevel::avx2 })
        if (const auto* table = tableFor (level))
            return table;
    return &baselineKernels;
}

std::atomic<const Kernels*>& currentTable() noexcept
{
    // Initialised once, on first use, even when several threads arrive together.
    static std::atomic<const Kernels*> current { bestTable() };
    return current;
}

const Kernels& kernels() noexcept
{
    // Relaxed order is enough because the tables are constants. The pointer is loaded once per
    // call, so one call never mixes two levels.
    return *currentTable().load (std::memory_order_relaxed);
}
} // namespace

std::vector<KernelLevel> availableKernelLevels()
{
    std::vector<KernelLevel> levels;
    for (const auto level : { KernelLevel::sse2, KernelLevel::avx2, KernelLevel::avx512 })
        if (tableFor (level) != nullptr)
            levels.push_back (level);
    return levels;
}

KernelLevel getKernelLevel() noexcept { return kernels().level; }

void setKernelLevel (KernelLevel level) noexcept
{
    // An unsupported level leaves the current selection in place.
    if (const auto* table = tableFor (level))
        currentTable().store (table, std::memory_order_relaxed);
}

void phase (const float* re, const float* im, float* out, int n) noexcept { kernels().phase (re, im, out, n); }

void cos (const float* in, float* out, int n) noexcept { kernels().cos (in, out, n); }

void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept { kernels().sinCos (in, sinOut, cosOut, n); }

void magnitude (const float* re, const float* im, float* out, int n) noexcept { kernels().magnitude (re, im, out, n); }

float largest (const float* x, int n) noexcept { return kernels().largest (x, n); }

void polar (const float* re, const float* im, float* phaseOut, float* magnitudeOut, int n) noexcept
{
    kernels().polar (re, im, phaseOut, magnitudeOut, n);
}

void addOscillator (const float* phaseIn, const float* correction, float phaseOffset, const float* magnitudeIn, float from, float slope,
                    float* output, int n) noexcept
{
    kernels().addOscillator (phaseIn, correction, phaseOffset, magnitudeIn, from, slope, output, n);
}

void scaleTrack (const float* phaseIn, float phaseScale, float start, float factor, const float* magnitudeIn, float magnitudeScale,
                 float* phaseOut, float* magnitudeOut, int n) noexcept
{
    kernels().scaleTrack (phaseIn, phaseScale, start, factor, magnitudeIn, magnitudeScale, phaseOut, magnitudeOut, n);
}

void evaluateBand (const BandTables& tables, const float* binsRe, const float* binsIm, float scale, int lo, int bins, int first, int count,
                   bool addToOutput, float* outRe, float* outIm) noexcept
{
    kernels().evaluateBand (tables, binsRe, binsIm, scale, lo, bins, first, count, addToOutput, outRe, outIm);
}

} // namespace harlune::spectral
