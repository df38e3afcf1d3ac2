#pragma once

namespace harlune
{

/** A complex discrete Fourier transform of one length, on split real and imaginary arrays.

    Both directions are unnormalised: forward uses the kernel e^(-2 pi i j k / L), inverse
    e^(+2 pi i j k / L), so a forward transform followed by an inverse one multiplies the input
    by L. Outputs go to their own arrays; they may also be the input arrays (in place).

    FFTW's new-array execute only accepts arrays laid out like the ones a plan was made for
    (alignment, and for split arrays the distance between real and imaginary parts), which
    arbitrary caller arrays are not. So every call gathers its input into an interleaved work
    area of the calling thread, transforms that in place, and scatters the result: any caller
    arrays work, results do not depend on where the arrays lie, and FFTW runs its fastest
    (interleaved SIMD) code. The work area, 128 KB, is allocated by the first transform on
    each thread and kept until the thread ends.

    Supported lengths: the powers of two from 32 to 16384, and 5120 and 10240.

    Set-ups are made once per length per process and shared: get one with forLength() and keep
    the pointer; it stays valid until the process ends and must not be deleted.

    Threads: forLength() may be called from any thread (planning is serialised internally, and
    no other code in the program may call the FFTW planner). forward() and inverse() may run on
    any number of threads at once on one set-up, each with its own arrays. They take no lock,
    and allocate nothing after the first transform on a thread.

    Backed by FFTW in single precision, with FFTW_ESTIMATE plans, chosen by measurement
    (bench/FftBench.cpp): an estimated plan takes about 0.1 ms to make, a measured one 130 ms
    at 1024, 250 ms at 4096 and 500 ms at 5120 (seconds at start-up for every length and
    direction), for execution that was 1.6x faster at 1024 and 4096 and no faster at 5120.
    Estimated plans are also the same on every run and machine, so one input always gives the
    same bits; saved wisdom would make results depend on the timings of a first run. */
class FftSetup
{
public:
    /** The shared set-up for a length, made on first use; nullptr for an unsupported length. */
    static const FftSetup* forLength (int length);

    static bool isSupportedLength (int length) noexcept;

    int getLength() const noexcept { return length; }

    void forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;
    void inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;

    ~FftSetup();
    FftSetup (const FftSetup&) = delete;
    FftSetup& operator= (const FftSetup&) = delete;

private:
    explicit FftSetup (int length);
    void execute (void* plan, const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;

    int length = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

} // namespace harlune
