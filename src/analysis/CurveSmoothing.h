#pragma once

// Low-pass smoothing of an analysis curve with mirrored ends, as every stage of the pitch
// tracker uses it.

#include <vector>

namespace harlune
{

/** The curve filtered with the windowed-sinc low-pass kernel of the given taps and cut-off
    (mirrored edges; a curve no longer than the kernel comes back unfiltered). */
std::vector<float> smoothCurve (const std::vector<float>& curve, int taps, float cutoff);

} // namespace harlune
