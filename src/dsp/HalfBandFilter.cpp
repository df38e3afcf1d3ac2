/*
 * Filters a frame in the frequency domain: transform, zero the lower half of the band, transform
 * back and copy out one stretch. The work arrays are sized in the constructor and overwritten by
 * each call, except the imaginary input, which is zeroed once because the signal is real.
 */
#include "dsp/HalfBandFilter.h"

#include <algorithm>
#include <stdexcept>

namespace harlune
{

HalfBandFilter::HalfBandFilter (int size, int length)
    : fftSize (size),
      outputLength (length),
      transform (VdspFft::forLength (size)),
      inputReal ((size_t) size), inputImag ((size_t) size, 0.0f),
      spectrumReal ((size_t) size), spectrumImag ((size_t) size),
      resultReal ((size_t) size), resultImag ((size_t) size)
{
    if (! transform.isValid() || transform.kind != VdspFft::kindFft)
        throw std::invalid_argument ("HalfBandFilter: the transform size is not a supported power of two");
    if (length < 0 || length > size)
        throw std::invalid_argument ("HalfBandFilter: output length out of range");
}

void HalfBandFilter::fftHalfBandHighPass (const float* input, float* output, int offset)
{
    // With 8192 and 512, an offset of 8000 becomes 7680, so the copy ends inside the frame.
    offset = std::clamp (offset, 0, fftSize - outputLength);

    std::copy (input, input + fftSize, inputReal.begin());
    transform.forward (inputReal.data(), inputImag.data(), spectrumReal.data(), spectrumImag.data());

    // Of 8192 bins, 0 to 2047 and the negative frequencies 6144 to 8191 are cleared.
    const int quarter = fftSize / 4;
    std::fill (spectrumReal.begin(), spectrumReal.begin() + quarter, 0.0f);
    std::fill (spectrumImag.begin(), spectrumImag.begin() + quarter, 0.0f);
    std::fill (spectrumReal.end() - quarter, spectrumReal.end(), 0.0f);
    std::fill (spectrumImag.end() - quarter, spectrumImag.end(), 0.0f);

    transform.inverse (spectrumReal.data(), spectrumImag.data(), resultReal.data(), resultImag.data());

    // Divides out the factor fftSize that the transform pair leaves.
    const float scale = 1.0f / (float) fftSize;
    for (int i = 0; i < outputLength; ++i)
        output[i] = resultReal[(size_t) (offset + i)] * scale;
}

} // namespace harlune
