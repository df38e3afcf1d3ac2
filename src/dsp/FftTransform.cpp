/*
 * Binds a length to a platform set-up once, in the constructor, and passes both directions
 * straight to it, adding no scaling.
 */
#include "dsp/FftTransform.h"

#include "platform/FftSetup.h"

#include <stdexcept>
#include <string>

namespace harlune
{

FftTransform::FftTransform (int length)
{
    // A power of two has a single bit set: 8 & 7 is 0, but 6 & 5 is 4.
    if (length <= 0 || (length & (length - 1)) != 0)
        throw std::invalid_argument ("FftTransform: length " + std::to_string (length) + " is not a power of two");

    setup = FftSetup::forLength (length);

    if (setup == nullptr)
        throw std::invalid_argument ("FftTransform: unsupported length " + std::to_string (length));

    // getLength() shifts this back: 4096 gives 12.
    while ((1 << log2Size) < length)
        ++log2Size;
}

void FftTransform::forward (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    setup->forward (inRe, inIm, outRe, outIm);
}

void FftTransform::inverse (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    setup->inverse (inRe, inIm, outRe, outIm);
}

} // namespace harlune
