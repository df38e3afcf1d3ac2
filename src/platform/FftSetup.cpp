#include "platform/FftSetup.h"

#include <fftw3.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace harlune
{

// The calling thread's two work areas, SIMD-aligned by fftwf_malloc, each large enough for a
// complex transform of every supported length: the transforms run out of place from the first
// into the second.
struct FftSetup::WorkArea
{
    fftwf_complex* first = nullptr;
    fftwf_complex* second = nullptr;
};

namespace
{
    constexpr int maximumLength = 16384;
    constexpr unsigned plannerFlags = FFTW_ESTIMATE;

    std::mutex& plannerMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    std::map<int, std::unique_ptr<FftSetup>>& registry()
    {
        static std::map<int, std::unique_ptr<FftSetup>> setups;
        return setups;
    }

    struct FftwDeleter
    {
        void operator() (fftwf_complex* p) const noexcept { fftwf_free (p); }
    };

    // False when the work area cannot be allocated (out of memory for 256 KB): the transform
    // then leaves its output untouched.
    bool getThreadWorkArea (FftSetup::WorkArea& work) noexcept
    {
        thread_local std::unique_ptr<fftwf_complex, FftwDeleter> area;
        if (area == nullptr)
            area.reset (fftwf_alloc_complex (2 * (size_t) maximumLength));
        if (area == nullptr)
        {
            jassertfalse;
            return false;
        }
        work = { area.get(), area.get() + maximumLength };
        return true;
    }

    template <typename Plan>
    Plan checked (Plan plan, int n)
    {
        if (plan == nullptr)
            throw std::runtime_error ("FFTW could not plan a transform of length " + std::to_string (n));
        return plan;
    }

    // Zero or minus zero.
    bool allZero (const float* x, int n) noexcept
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t b;
            std::memcpy (&b, x + i, sizeof b);
            bits |= b << 1;
        }
        return bits == 0;
    }

    // Bins half + 1 .. length - 1 of a real signal's spectrum from bins 1 .. half - 1.
    void mirrorConjugates (float* re, float* im, int length) noexcept
    {
        const int half = length / 2;
        float* __restrict upperRe = re + half + 1;
        float* __restrict upperIm = im + half + 1;
        const float* __restrict lowerRe = re;
        const float* __restrict lowerIm = im;
        for (int i = 0; i < half - 1; ++i)
        {
            upperRe[i] = lowerRe[half - 1 - i];
            upperIm[i] = -lowerIm[half - 1 - i];
        }
    }

    namespace baseline
    {
 #define HARLUNE_FFT_LANES 4
 #include "platform/FftUntangleLanes.inl"
 #undef HARLUNE_FFT_LANES
    }

 #if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(HARLUNE_BASELINE_VECTORS)
  #define HARLUNE_FFT_AVX2 1
  #pragma GCC push_options
  #pragma GCC target("avx2")
    namespace avx2
    {
  #define HARLUNE_FFT_LANES 8
  #include "platform/FftUntangleLanes.inl"
  #undef HARLUNE_FFT_LANES
    }
  #pragma GCC pop_options
 #endif

    // The passes for this processor, chosen once.
    struct UntanglePasses
    {
        decltype (&baseline::untangleForward) untangleForward;
        decltype (&baseline::tangleInverse) tangleInverse;
    };

    UntanglePasses choosePasses() noexcept
    {
 #if HARLUNE_FFT_AVX2
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx2"))
            return { avx2::untangleForward, avx2::tangleInverse };
 #endif
        return { baseline::untangleForward, baseline::tangleInverse };
    }

    const UntanglePasses& passes() noexcept
    {
        static const UntanglePasses chosen = choosePasses();
        return chosen;
    }
}

bool FftSetup::isSupportedLength (int length) noexcept
{
    if (length == 5120 || length == 10240)
        return true;
    return length >= 32 && length <= maximumLength && juce::isPowerOfTwo (length);
}

bool FftSetup::isAligned (const float* data) noexcept
{
    return fftwf_alignment_of (const_cast<float*> (data)) == 0;
}

const FftSetup* FftSetup::forLength (int length)
{
    if (! isSupportedLength (length))
        return nullptr;

    const std::lock_guard<std::mutex> lock (plannerMutex());
    auto& setups = registry();
    auto found = setups.find (length);
    if (found != setups.end())
        return found->second.get();

    auto* setup = new FftSetup (length);
    setups.emplace (length, std::unique_ptr<FftSetup> (setup));
    return setup;
}

// Called with the planner mutex held. Plans are made out of place on aligned buffers, as every
// execution passes them arrays of the same alignment (the work areas, or aligned caller
// arrays for the real transforms). Out-of-place complex plans keep their input.
FftSetup::FftSetup (int n) : length (n)
{
    std::unique_ptr<fftwf_complex, FftwDeleter> a (fftwf_alloc_complex ((size_t) n)), b (fftwf_alloc_complex ((size_t) n));
    if (a == nullptr || b == nullptr)
        throw std::bad_alloc();

    forwardPlan = checked (fftwf_plan_dft_1d (n, a.get(), b.get(), FFTW_FORWARD, plannerFlags), n);
    inversePlan = checked (fftwf_plan_dft_1d (n, a.get(), b.get(), FFTW_BACKWARD, plannerFlags), n);
    const int half = n / 2;
    halfForwardPlan = checked (fftwf_plan_dft_1d (half, a.get(), b.get(), FFTW_FORWARD, plannerFlags), half);
    halfInversePlan = checked (fftwf_plan_dft_1d (half, a.get(), b.get(), FFTW_BACKWARD, plannerFlags), half);

    twiddleRe.resize ((size_t) half + 1);
    twiddleIm.resize ((size_t) half + 1);
    for (int k = 0; k <= half; ++k)
    {
        const double angle = 2.0 * 3.141592653589793 * (double) k / (double) n;
        twiddleRe[(size_t) k] = (float) std::cos (angle);
        twiddleIm[(size_t) k] = (float) -std::sin (angle);
    }
}

FftSetup::~FftSetup()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    for (auto* plan : { forwardPlan, inversePlan, halfForwardPlan, halfInversePlan })
        fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
}

void FftSetup::executeComplex (void* plan, const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    WorkArea work;
    if (! getThreadWorkArea (work))
        return;

    auto* interleaved = reinterpret_cast<float*> (work.first);
    for (int i = 0; i < length; ++i)
    {
        interleaved[2 * i] = inRe[i];
        interleaved[2 * i + 1] = inIm[i];
    }

    fftwf_execute_dft (static_cast<fftwf_plan> (plan), work.first, work.second);

    const auto* result = reinterpret_cast<const float*> (work.second);
    for (int i = 0; i < length; ++i)
    {
        outRe[i] = result[2 * i];
        outIm[i] = result[2 * i + 1];
    }
}

// Real transforms of length L = 2 M as complex transforms of length M (the usual packing):
// z[j] = x[2 j] + i x[2 j + 1] has the spectrum Z[k] = E[k] + i O[k], E and O the spectra of the
// even and odd samples, and X[k] = E[k] + W^k O[k] with W = e^(-2 pi i / L). The half-length
// transforms run in FFTW's vector code; the untangling passes read and write Z where FFTW
// leaves and takes it (interleaved, in the work areas) and the half spectrum as split arrays.

// Bins 0 .. M of in into outRe, outIm. In place (outRe the same array as in) is fine: in has
// been read completely before the first bin is written. Z lies in the second work area.
void FftSetup::realForward (const float* in, float* outRe, float* outIm, const WorkArea& work) const noexcept
{
    const int half = length / 2;
    auto* scratch = reinterpret_cast<float*> (work.first);
    if (! isAligned (in))
    {
        std::memcpy (scratch, in, sizeof (float) * (size_t) length);
        in = scratch;
    }
    fftwf_execute_dft (static_cast<fftwf_plan> (halfForwardPlan), reinterpret_cast<fftwf_complex*> (const_cast<float*> (in)),
                       work.second);

    const auto* z = reinterpret_cast<const float*> (work.second);
    passes().untangleForward (z, twiddleRe.data(), twiddleIm.data(), outRe, outIm, half);

    const float z0r = z[0], z0i = z[1];
    outRe[0] = z0r + z0i;
    outIm[0] = 0.0f;
    outRe[half] = z0r - z0i;
    outIm[half] = 0.0f;
}

// The L samples of bins 0 .. M; the imaginary parts of bins 0 and M count as zero. The
// spectrum is packed into the work areas before anything is written, so out may be inRe.
void FftSetup::realInverse (const float* inRe, const float* inIm, float* out, const WorkArea& work) const noexcept
{
    const int half = length / 2;
    auto* z = reinterpret_cast<float*> (work.first);
    passes().tangleInverse (inRe, inIm, twiddleRe.data(), twiddleIm.data(), z, half);
    z[0] = inRe[0] + inRe[half];
    z[1] = inRe[0] - inRe[half];

    auto* scratch = reinterpret_cast<float*> (work.second);
    float* target = isAligned (out) ? out : scratch;
    fftwf_execute_dft (static_cast<fftwf_plan> (halfInversePlan), work.first, reinterpret_cast<fftwf_complex*> (target));
    if (target != out)
        std::memcpy (out, target, sizeof (float) * (size_t) length);
}

// Compared in blocks without an early exit inside a block, so that each block runs as vector
// code; a spectrum that is not symmetric usually fails in the first block.
bool FftSetup::isConjugateSymmetric (const float* re, const float* im) const noexcept
{
    const int half = length / 2;
    if (im[0] != 0.0f || im[half] != 0.0f)
        return false;
    constexpr int block = 64;
    for (int start = 1; start < half; start += block)
    {
        const int end = std::min (start + block, half);
        int differ = 0;
        for (int k = start; k < end; ++k)
            differ |= (re[k] != re[length - k]) | (im[k] != -im[length - k]);
        if (differ != 0)
            return false;
    }
    return true;
}

void FftSetup::forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    if (! allZero (inIm, length))
    {
        executeComplex (forwardPlan, inRe, inIm, outRe, outIm);
        return;
    }

    WorkArea work;
    if (! getThreadWorkArea (work))
        return;

    // The spectrum of a real signal: bins above length / 2 are the conjugates of those below.
    realForward (inRe, outRe, outIm, work);
    mirrorConjugates (outRe, outIm, length);
}

void FftSetup::inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    if (! isConjugateSymmetric (inRe, inIm))
    {
        executeComplex (inversePlan, inRe, inIm, outRe, outIm);
        return;
    }

    WorkArea work;
    if (! getThreadWorkArea (work))
        return;

    realInverse (inRe, inIm, outRe, work);
    std::memset (outIm, 0, sizeof (float) * (size_t) length);
}

void FftSetup::forwardReal (const float* in, float* outRe, float* outIm) const noexcept
{
    WorkArea work;
    if (getThreadWorkArea (work))
        realForward (in, outRe, outIm, work);
}

void FftSetup::inverseReal (const float* inRe, const float* inIm, float* out) const noexcept
{
    WorkArea work;
    if (getThreadWorkArea (work))
        realInverse (inRe, inIm, out, work);
}

} // namespace harlune
