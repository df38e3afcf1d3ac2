/*
 * Builds a low-pass kernel from the taps and cut-off and convolves the curve with it.
 */
#include "analysis/CurveSmoothing.h"

#include "foundation/SignalHelpers.h"

namespace harlune
{

std::vector<float> smoothCurve (const std::vector<float>& curve, int taps, float cutoff)
{
    return convolveSignal (curve, makeLowPassKernel (taps, cutoff), false);
}

} // namespace harlune
