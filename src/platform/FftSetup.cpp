#include "platform/FftSetup.h"

#include <fftw3.h>

#include <juce_core/juce_core.h>

#include <algorithm>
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

    // The calling thread's two work areas, SIMD-aligned by fftwf_malloc, each large enough for
    // a complex transform of every supported length: the transforms run out of place from the
    // first into the second.
    struct WorkArea
    {
        fftwf_complex* first = nullptr;
        fftwf_complex* second = nullptr;
    };

    // False when the work area cannot be allocated (out of memory for 256 KB): the transform
    // then leaves its output untouched.
    bool getThreadWorkArea (WorkArea& work) noexcept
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
// arrays for the real transforms). The real-to-complex plan keeps its input, since it may be
// the caller's; the complex-to-real one may overwrite its input, which is always a work area.
FftSetup::FftSetup (int n) : length (n)
{
    std::unique_ptr<fftwf_complex, FftwDeleter> a (fftwf_alloc_complex ((size_t) n)), b (fftwf_alloc_complex ((size_t) n));
    if (a == nullptr || b == nullptr)
        throw std::bad_alloc();

    forwardPlan = checked (fftwf_plan_dft_1d (n, a.get(), b.get(), FFTW_FORWARD, plannerFlags), n);
    inversePlan = checked (fftwf_plan_dft_1d (n, a.get(), b.get(), FFTW_BACKWARD, plannerFlags), n);
    auto* real = reinterpret_cast<float*> (a.get());
    forwardRealPlan = checked (fftwf_plan_dft_r2c_1d (n, real, b.get(), plannerFlags | FFTW_PRESERVE_INPUT), n);
    inverseRealPlan = checked (fftwf_plan_dft_c2r_1d (n, b.get(), real, plannerFlags | FFTW_DESTROY_INPUT), n);
}

FftSetup::~FftSetup()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    for (auto* plan : { forwardPlan, inversePlan, forwardRealPlan, inverseRealPlan })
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

// The spectrum (length / 2 + 1 interleaved bins) of in, into the work area's second half.
void FftSetup::forwardRealToWork (const float* in, float* work, float* spectrum) const noexcept
{
    if (! isAligned (in))
    {
        std::memcpy (work, in, sizeof (float) * (size_t) length);
        in = work;
    }
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardRealPlan), const_cast<float*> (in),
                           reinterpret_cast<fftwf_complex*> (spectrum));
}

// The samples of a half spectrum, gathered into work: straight into out when it is aligned,
// else into samples and copied.
void FftSetup::inverseRealFromWork (const float* inRe, const float* inIm, float* out, float* work, float* samples) const noexcept
{
    const int bins = length / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        work[2 * k] = inRe[k];
        work[2 * k + 1] = inIm[k];
    }
    work[1] = 0.0f;
    work[2 * (bins - 1) + 1] = 0.0f;

    float* target = isAligned (out) ? out : samples;
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inverseRealPlan), reinterpret_cast<fftwf_complex*> (work), target);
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

namespace
{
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

    void deinterleave (const float* __restrict interleaved, float* __restrict re, float* __restrict im, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            re[k] = interleaved[2 * k];
            im[k] = interleaved[2 * k + 1];
        }
    }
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
    auto* spectrum = reinterpret_cast<float*> (work.second);
    forwardRealToWork (inRe, reinterpret_cast<float*> (work.first), spectrum);
    const int half = length / 2;
    deinterleave (spectrum, outRe, outIm, half + 1);
    outIm[0] = outIm[half] = 0.0f;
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

    // The half spectrum is gathered before anything is written, so outRe may be inRe.
    inverseRealFromWork (inRe, inIm, outRe, reinterpret_cast<float*> (work.first), reinterpret_cast<float*> (work.second));
    std::memset (outIm, 0, sizeof (float) * (size_t) length);
}

void FftSetup::forwardReal (const float* in, float* outRe, float* outIm) const noexcept
{
    WorkArea work;
    if (! getThreadWorkArea (work))
        return;

    const auto* spectrum = reinterpret_cast<const float*> (work.second);
    forwardRealToWork (in, reinterpret_cast<float*> (work.first), reinterpret_cast<float*> (work.second));
    const int half = length / 2;
    deinterleave (spectrum, outRe, outIm, half + 1);
    outIm[0] = outIm[half] = 0.0f;
}

void FftSetup::inverseReal (const float* inRe, const float* inIm, float* out) const noexcept
{
    WorkArea work;
    if (! getThreadWorkArea (work))
        return;

    inverseRealFromWork (inRe, inIm, out, reinterpret_cast<float*> (work.first), reinterpret_cast<float*> (work.second));
}

} // namespace harlune
