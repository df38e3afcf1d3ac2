// Forward + inverse transforms on our FFT layer (complex, real, and complex on a real signal)
// against the framework's built-in FFT, and the FFTW planner flags behind our layer's choice
// (planning cost and execution speed).

#include "platform/FftBuffer.h"
#include "platform/FftSetup.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
    void fillSignal (std::vector<float>& re, std::vector<float>& im)
    {
        for (size_t i = 0; i < re.size(); ++i)
        {
            re[i] = (float) std::sin (0.01 * (double) i);
            im[i] = 0.0f;
        }
    }

    void harluneForwardInverse (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        const auto* fft = harlune::FftSetup::forLength (n);
        std::vector<float> re ((size_t) n), im ((size_t) n), sRe ((size_t) n), sIm ((size_t) n), oRe ((size_t) n), oIm ((size_t) n);
        fillSignal (re, im);

        for (auto _ : state)
        {
            fft->forward (re.data(), im.data(), sRe.data(), sIm.data());
            fft->inverse (sRe.data(), sIm.data(), oRe.data(), oIm.data());
            benchmark::DoNotOptimize (oRe.data());
            benchmark::ClobberMemory();
        }
    }

    // The framework's FFT handles powers of two only.
    void juceForwardInverse (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        juce::dsp::FFT fft (juce::roundToInt (std::log2 (n)));
        std::vector<juce::dsp::Complex<float>> in ((size_t) n), spectrum ((size_t) n), out ((size_t) n);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = { (float) std::sin (0.01 * (double) i), 0.0f };

        for (auto _ : state)
        {
            fft.perform (in.data(), spectrum.data(), false);
            fft.perform (spectrum.data(), out.data(), true);
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }
    }

    // Planning cost per length, with the process's accumulated wisdom forgotten first (as at
    // start-up). Our layer is the only planner in the program; this measuring run plans
    // directly, on one thread.
    void fftwPlanning (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        const auto flags = (unsigned) state.range (1);
        auto* buffer = fftwf_alloc_complex ((size_t) n);
        for (auto _ : state)
        {
            state.PauseTiming();
            fftwf_forget_wisdom();
            state.ResumeTiming();
            auto plan = fftwf_plan_dft_1d (n, buffer, buffer, FFTW_FORWARD, flags);
            benchmark::DoNotOptimize (plan);
            fftwf_destroy_plan (plan);
        }
        fftwf_free (buffer);
    }

    // Forward + inverse execution of the plans each flag gives, in place on an aligned buffer
    // as our layer runs them.
    void fftwExecution (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        const auto flags = (unsigned) state.range (1);
        auto* buffer = fftwf_alloc_complex ((size_t) n);
        auto forward = fftwf_plan_dft_1d (n, buffer, buffer, FFTW_FORWARD, flags);
        auto inverse = fftwf_plan_dft_1d (n, buffer, buffer, FFTW_BACKWARD, flags);
        for (int i = 0; i < n; ++i)
        {
            buffer[i][0] = (float) std::sin (0.01 * i);
            buffer[i][1] = 0.0f;
        }

        for (auto _ : state)
        {
            fftwf_execute_dft (forward, buffer, buffer);
            fftwf_execute_dft (inverse, buffer, buffer);
            // Keep the values bounded: forward + inverse multiplies by n.
            buffer[0][0] = 1.0f;
            benchmark::ClobberMemory();
        }
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
        fftwf_free (buffer);
    }

    void flagArguments (benchmark::internal::Benchmark* b)
    {
        for (int n : { 1024, 4096, 5120 })
            for (unsigned flags : { (unsigned) FFTW_ESTIMATE, (unsigned) FFTW_MEASURE })
                b->Args ({ n, (long) flags });
        b->ArgNames ({ "n", "flags" });
    }

    // The real-input pair: half spectra, as the pitch analysis uses them.
    void harluneRealForwardInverse (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        const auto* fft = harlune::FftSetup::forLength (n);
        harlune::FftBuffer x ((size_t) n), out ((size_t) n);
        std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin (0.01 * (double) i);

        for (auto _ : state)
        {
            fft->forwardReal (x.data(), re.data(), im.data());
            fft->inverseReal (re.data(), im.data(), out.data());
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }
    }

    // A complex pair on a real signal (zero imaginary part), which runs as the real pair.
    void harluneForwardInverseOfRealSignal (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        const auto* fft = harlune::FftSetup::forLength (n);
        std::vector<float> re ((size_t) n), im ((size_t) n, 0.0f), sRe ((size_t) n), sIm ((size_t) n), oRe ((size_t) n), oIm ((size_t) n);
        for (size_t i = 0; i < re.size(); ++i)
            re[i] = (float) std::sin (0.01 * (double) i);

        for (auto _ : state)
        {
            fft->forward (re.data(), im.data(), sRe.data(), sIm.data());
            fft->inverse (sRe.data(), sIm.data(), oRe.data(), oIm.data());
            benchmark::DoNotOptimize (oRe.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (harluneForwardInverse)->Arg (1024)->Arg (4096)->Arg (5120)->Unit (benchmark::kMicrosecond);
BENCHMARK (harluneRealForwardInverse)->Arg (1024)->Arg (4096)->Arg (5120)->Unit (benchmark::kMicrosecond);
BENCHMARK (harluneForwardInverseOfRealSignal)->Arg (1024)->Arg (4096)->Arg (5120)->Unit (benchmark::kMicrosecond);
BENCHMARK (juceForwardInverse)->Arg (1024)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (fftwPlanning)->Apply (flagArguments)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (fftwExecution)->Apply (flagArguments)->Unit (benchmark::kMicrosecond);
