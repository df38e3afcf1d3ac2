#pragma once

#include "foundation/VdspFft.h"

#include <vector>

namespace harlune
{

/** High-pass over one FFT frame: keeps everything from a quarter of the sample rate up to the
    Nyquist frequency and removes everything below. Segment rendering uses it to add back the
    upper half of a high-rate source that a standard engine, analysing the source at double
    frame length, does not resynthesise.

    Threads: not synchronised; one thread at a time (the editor's render thread). */
class HalfBandFilter
{
public:
    explicit HalfBandFilter (int fftSize = 8192, int outputLength = 512);

    /** Reads fftSize samples of input and writes outputLength samples of the high band, taken
        from position offset of the filtered frame (offset + outputLength <= fftSize). */
    void fftHalfBandHighPass (const float* input, float* output, int offset);

    int getFftSize() const noexcept { return fftSize; }
    int getOutputLength() const noexcept { return outputLength; }

private:
    int fftSize;
    int outputLength;
    VdspFft transform;
    std::vector<float> inputReal, inputImag, spectrumReal, spectrumImag, resultReal, resultImag;
};

} // namespace harlune
