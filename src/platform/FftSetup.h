#pragma once

#include <vector>

namespace harlune
{

/** A discrete Fourier transform of one length: complex transforms on split real and imaginary
    arrays, and real-input transforms that keep only the non-redundant half of the spectrum.

    Every direction is unnormalised: forward uses the kernel e^(-2 pi i j k / L), inverse
    e^(+2 pi i j k / L), so a forward transform followed by an inverse one multiplies the input
    by L.

    Complex transforms (forward, inverse): outputs go to their own arrays; they may also be the
    input arrays (in place). A forward transform whose imaginary input is all zeros, and an
    inverse one whose input is exactly conjugate-symmetric (re[k] = re[L-k], im[k] = -im[L-k],
    im[0] = im[L/2] = 0, the spectrum of a real signal), run as the real transforms below, in
    about half the time; the full output is then completed by symmetry (forward) or has an
    imaginary part of exactly zero (inverse). Both agree with the full complex transform within
    float rounding.

    Real transforms: forwardReal takes L real samples and gives bins 0 .. L/2 (L/2 + 1 values
    in each output array; the other bins are the complex conjugates of these). inverseReal
    takes bins 0 .. L/2 of a conjugate-symmetric spectrum (the imaginary parts of bins 0 and
    L/2 are taken as zero) and gives the L real samples. Input and output arrays must not
    overlap.

    A real transform of length L runs as a complex transform of length L/2 on the samples taken
    in pairs (even samples as real parts, odd ones as imaginary parts), untangled into the half
    spectrum by a vectorised pass of our own: faster than FFTW's own real transforms with the
    estimated plans used here (bench/FftBench.cpp).

    FFTW's new-array execute only accepts arrays laid out like the ones a plan was made for. So
    split arrays are gathered into an interleaved work area of the calling thread, transformed
    there and scattered back; a real array with FFTW's SIMD alignment (isAligned(), true for
    the data of an FftBuffer) is transformed where it lies, any other one is copied through the
    work area. Results do not depend on where the arrays lie. The work area, 256 KB, is
    allocated by the first transform on each thread and kept until the thread ends.

    Supported lengths: the powers of two from 32 to 16384, and 5120 and 10240.

    Set-ups are made once per length per process and shared: get one with forLength() and keep
    the pointer; it stays valid until the process ends and must not be deleted.

    Threads: forLength() may be called from any thread (planning is serialised internally, and
    no other code in the program may call the FFTW planner). The transforms may run on any
    number of threads at once on one set-up, each with its own arrays. They take no lock, and
    allocate nothing after the first transform on a thread.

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

    /** in: length samples; outRe, outIm: length / 2 + 1 bins each. */
    void forwardReal (const float* in, float* outRe, float* outIm) const noexcept;
    /** inRe, inIm: length / 2 + 1 bins each; out: length samples. */
    void inverseReal (const float* inRe, const float* inIm, float* out) const noexcept;

    /** True when a real array lies as the transforms need it to be used without a copy. */
    static bool isAligned (const float* data) noexcept;

    ~FftSetup();
    FftSetup (const FftSetup&) = delete;
    FftSetup& operator= (const FftSetup&) = delete;

    /** The calling thread's scratch arrays (an implementation detail). */
    struct WorkArea;

private:
    explicit FftSetup (int length);
    void executeComplex (void* plan, const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;
    void realForward (const float* in, float* outRe, float* outIm, const WorkArea& work) const noexcept;
    void realInverse (const float* inRe, const float* inIm, float* out, const WorkArea& work) const noexcept;
    bool isConjugateSymmetric (const float* re, const float* im) const noexcept;

    int length = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    void* halfForwardPlan = nullptr;     // complex, length / 2 points, for the real transforms
    void* halfInversePlan = nullptr;
    std::vector<float> twiddleRe, twiddleIm;   // e^(-2 pi i k / length), k = 0 .. length / 2
};

} // namespace harlune
