#include "platform/FftSetup.h"

#include <fftw3.h>

#include <juce_core/juce_core.h>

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

    // The calling thread's interleaved work area, SIMD-aligned by fftwf_malloc, large enough
    // for every supported length.
    fftwf_complex* threadWorkArea()
    {
        thread_local std::unique_ptr<fftwf_complex, FftwDeleter> area;
        if (area == nullptr)
        {
            area.reset (fftwf_alloc_complex ((size_t) maximumLength));
            if (area == nullptr)
                throw std::bad_alloc();
        }
        return area.get();
    }

    fftwf_plan makePlan (int n, fftwf_complex* buffer, int sign)
    {
        auto* plan = fftwf_plan_dft_1d (n, buffer, buffer, sign, plannerFlags);
        if (plan == nullptr)
            throw std::runtime_error ("FFTW could not plan a transform of length " + std::to_string (n));
        return plan;
    }
}

bool FftSetup::isSupportedLength (int length) noexcept
{
    if (length == 5120 || length == 10240)
        return true;
    return length >= 32 && length <= maximumLength && juce::isPowerOfTwo (length);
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

// Called with the planner mutex held. Plans are made in place on an aligned buffer, which is
// what every execution passes them (the thread's work area).
FftSetup::FftSetup (int n) : length (n)
{
    std::unique_ptr<fftwf_complex, FftwDeleter> buffer (fftwf_alloc_complex ((size_t) n));
    if (buffer == nullptr)
        throw std::bad_alloc();

    forwardPlan = makePlan (n, buffer.get(), FFTW_FORWARD);
    inversePlan = makePlan (n, buffer.get(), FFTW_BACKWARD);
}

FftSetup::~FftSetup()
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void FftSetup::execute (void* plan, const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    fftwf_complex* work = nullptr;
    try
    {
        work = threadWorkArea();
    }
    catch (...)
    {
        jassertfalse; // out of memory for a 128 KB work area: leave the output untouched
        return;
    }

    auto* interleaved = reinterpret_cast<float*> (work);
    for (int i = 0; i < length; ++i)
    {
        interleaved[2 * i] = inRe[i];
        interleaved[2 * i + 1] = inIm[i];
    }

    fftwf_execute_dft (static_cast<fftwf_plan> (plan), work, work);

    for (int i = 0; i < length; ++i)
    {
        outRe[i] = interleaved[2 * i];
        outIm[i] = interleaved[2 * i + 1];
    }
}

void FftSetup::forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    execute (forwardPlan, inRe, inIm, outRe, outIm);
}

void FftSetup::inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    execute (inversePlan, inRe, inIm, outRe, outIm);
}

} // namespace harlune
