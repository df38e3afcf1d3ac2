#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/** Rounding of the program's computed values to integers. Every helper saturates at the ends
    of its integer type and turns NaN into 0, so no out-of-range conversion can happen. */
namespace harlune
{

namespace detail
{
    template <typename Int, typename Real>
    Int saturatingTruncate (Real r) noexcept
    {
        if (std::isnan (r))
            return 0;
        if (r >= (Real) std::numeric_limits<Int>::max())
            return std::numeric_limits<Int>::max();
        if (r <= (Real) std::numeric_limits<Int>::min())
            return std::numeric_limits<Int>::min();
        return (Int) r;
    }
}

/** Half away from zero in single precision: add +-0.49999997 in float and truncate. Every
    float with a fraction of exactly .5 rounds away from zero (0.5f + 0.49999997f rounds to
    1.0f), and the largest float below .5 rounds towards zero. */
inline int roundHalfAwayFromZero (float x) noexcept
{
    return detail::saturatingTruncate<int> (x + (x >= 0.0f ? 0.49999997f : -0.49999997f));
}

/** Half away from zero in double precision (1000.5 gives 1001; the float form above would
    give 1000 in double arithmetic). */
inline int roundHalfAwayFromZero (double x) noexcept
{
    return detail::saturatingTruncate<int> (std::round (x));
}

inline juce::int64 roundHalfAwayFromZero64 (double x) noexcept
{
    return detail::saturatingTruncate<juce::int64> (std::round (x));
}

/** Half to even, independent of the floating-point rounding mode: for sample counts and
    positions derived from sample-rate conversions (2.5 gives 2, 3.5 gives 4). */
inline juce::int64 roundHalfEven64 (double x) noexcept
{
    double r = std::round (x);
    if (std::fabs (x - std::trunc (x)) == 0.5)
        r = 2.0 * std::round (x * 0.5);
    return detail::saturatingTruncate<juce::int64> (r);
}

inline int roundHalfEven (double x) noexcept
{
    const auto r = roundHalfEven64 (x);
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), r);
}

} // namespace harlune
