/*
 * Computes robust pitches from the voiced frames of a curve and finds where the transition between
 * two notes should begin and end. A note's pitch comes from a median that ignores quiet frames, or
 * from a line fitted through the middle of the sorted pitches. Transition bounds come from
 * searches that walk outwards from the boundary frame, and are then copied into the two
 * neighbouring transitions. The functions share no state, and their first..end ranges exclude end,
 * while lo..hi includes both ends.
 */
#include "model/VoicedPitchStats.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    int nearest (float x) noexcept { return roundHalfAwayFromZero (x); }

    // Frame access clamped to the curve, so that a caller's out-of-range index reads the
    // nearest frame instead of memory outside it.
    float pitchAt (const std::vector<float>& pitch, int i) noexcept
    {
        // This test must come first, because an empty curve would give the clamp an upper limit of
        // -1.
        if (pitch.empty())
            return 0.0f;
        return pitch[(size_t) juce::jlimit (0, (int) pitch.size() - 1, i)];
    }

    // Outside the curve a frame counts as unvoiced rather than taking its neighbour's flag, so
    // clamped pitches cannot slip in as voiced ones.
    bool voicedAt (const std::vector<bool>& voiced, int i) noexcept
    {
        return i >= 0 && i < (int) voiced.size() && voiced[(size_t) i];
    }

    // Median of sorted values: the middle one, or the mean of the two middle ones.
    float medianOfSorted (const float* sorted, size_t count) noexcept
    {
        // Needs at least one value, since middle - 1 would wrap for a count of 0. The values 1, 2,
        // 3 and 10 give 2.5.
        const size_t middle = count / 2;
        if (count % 2 == 1)
            return sorted[middle];
        return (sorted[middle - 1] + sorted[middle]) * 0.5f;
    }
}

// Least squares line over the indices first to end - 1, which must hold at least one value. Values
// 2, 4, 6 at indices 0 to 2 give slope 2 and intercept 2.
LinearFit linearFit (const float* values, int first, int end)
{
    const float n = (float) (end - first);
    float sumX = 0.0f, sumY = 0.0f;
    float x = (float) first;
    for (int i = first; i < end; ++i)
    {
        sumX += x;
        sumY += values[i];
        x += 1.0f;
    }
    const float meanX = sumX / n;
    const float meanY = sumY / n;

    float cxy = 0.0f, sxx = 0.0f, syy = 0.0f;
    x = (float) first;
    for (int i = first; i < end; ++i)
    {
        const float y = values[i];
        // Adding meanY instead of subtracting it leaves the sum unchanged, as the x deviations add
        // up to zero. The two squares below likewise sum x * x - meanX * meanX, which is the usual
        // variance term.
        cxy += (y + meanY) * (x - meanX);
        sxx += (x - meanX) * (x + meanX);
        syy += (y - meanY) * (y + meanY);
        x += 1.0f;
    }

    LinearFit fit;
    // Rounding can push a sum that should be zero slightly below it, and fabs keeps the root from
    // becoming NaN.
    fit.spreadX = std::sqrt (std::fabs (sxx / n));
    fit.spreadY = std::sqrt (std::fabs (syy / n));
    // Equal values have no spread, and dividing by it would fail; this also covers a single value,
    // where spreadX is zero as well.
    if (fit.spreadY == 0.0f)
        fit.slope = 0.0f;
    else
    {
        const float r = (cxy / n) / (fit.spreadX * fit.spreadY);
        fit.slope = (fit.spreadY / fit.spreadX) * r;
    }
    fit.intercept = meanY - fit.slope * meanX;
    return fit;
}

namespace
{
// The statistic itself; its frame reads are clamped, but it reads the frame after the range
// and the frames of [lo, hi]: medianVoicedPitch below hands it curves that hold them.
float medianOfVoicedFrames (int first, int end, int lo, int hi, const std::vector<float>& pitch,
                            const std::vector<float>& amplitude, const std::vector<bool>& voiced)
{
    // An empty range falls back to the middle frame of lo..hi, voiced or not.
    if (end <= first)
        return pitchAt (pitch, nearest ((float) (lo + hi) * 0.5f));

    float amplitudeSum = 0.0f;
    for (int i = first; i < end; ++i)
        amplitudeSum += i < (int) amplitude.size() && i >= 0 ? amplitude[(size_t) i] : 0.0f;
    // Frames must be louder than half the mean amplitude. Amplitudes 0.8, 0.8, 0.2 and 0.2 give a
    // threshold of 0.25, so only the first two can count. In a silent range nothing passes,
    // because the comparison is strict.
    const float threshold = (amplitudeSum / (float) (end - first)) * 0.5f;

    std::vector<float> values;
    for (int i = first; i < end; ++i)
        if (voicedAt (voiced, i) && i < (int) amplitude.size() && amplitude[(size_t) i] > threshold)
            values.push_back (pitchAt (pitch, i));

    if (values.empty())
    {
        // With no usable frame inside, the frame just before the range is tried, then the one just
        // after it. Loudness is not asked for here.
        int k = std::max (first - 1, 0);
        if (voicedAt (voiced, k))
            values.push_back (pitchAt (pitch, k));
        else
        {
            k = std::min (end, (int) pitch.size() - 1);
            if (voicedAt (voiced, k))
                values.push_back (pitchAt (pitch, k));
        }
    }

    if (values.empty())
    {
        const float middleOfRange = pitchAt (pitch, nearest ((float) (first + end) * 0.5f));
        const int m = nearest ((float) (lo + hi) * 0.5f);
        // The midpoint can only fall outside when lo is greater than hi, and then there is nothing
        // to search.
        if (m < lo || m > hi)
            return middleOfRange;

        // Walks from the middle of lo..hi in both directions at once. At equal distance the
        // earlier frame wins, and the walk stops once either side has reached its limit.
        for (int down = m, up = m;;)
        {
            if (voicedAt (voiced, down))
                return pitchAt (pitch, down);
            if (voicedAt (voiced, up))
                return pitchAt (pitch, up);
            if (down <= lo)
                break;
            --down;
            if (up >= hi)
                break;
            ++up;
        }
        return middleOfRange;
    }

    // Sorting a copy keeps values in frame order, which the second pass needs.
    auto sorted = values;
    std::sort (sorted.begin(), sorted.end());
    const float median = medianOfSorted (sorted.data(), sorted.size());

    // Second pass over the values (in frame order) from the first to the last one within a
    // semitone of the median.
    size_t runStart = values.size(), runEnd = 0;
    // The run reaches from the first to the last close value and keeps outliers in between. For
    // 60, 60.2, 67, 60.4, 72 the median is 60.4, the run is the first four values, and the result
    // is 60.3.
    for (size_t i = 0; i < values.size(); ++i)
        if (std::fabs (values[i] - median) < 1.0f)
        {
            runStart = std::min (runStart, i);
            runEnd = i + 1;
        }

    if (runStart < values.size() && runEnd > runStart)
    {
        std::vector<float> run (values.begin() + (std::ptrdiff_t) runStart, values.begin() + (std::ptrdiff_t) runEnd);
        std::sort (run.begin(), run.end());
        return medianOfSorted (run.data(), run.size());
    }
    // Reached when no value is near the median, as with 55 and 65, whose median of 60 lies between
    // them.
    return median;
}
} // namespace

// Prepares the indices for medianOfVoicedFrames. Ranges well inside equally long curves use the
// curves directly; other cases pay for a copy with one extra frame.
float medianVoicedPitch (int first, int end, int lo, int hi, const std::vector<float>& pitch,
                         const std::vector<float>& amplitude, const std::vector<bool>& voiced, float whenEmpty)
{
    const int size = (int) std::min ({ pitch.size(), amplitude.size(), voiced.size() });
    if (size == 0)
        return whenEmpty;

    first = std::max (0, first);
    end = std::max (0, end);
    lo = std::max (0, lo);
    hi = std::max (0, hi);

    // The statistic visits first - 1 .. end, lo .. hi and the rounded midpoints of both ranges;
    // a range that reaches the last frame is given one unvoiced, silent frame past the end.
    if (std::max ({ first, end, lo, hi }) < size - 1 && pitch.size() == voiced.size() && amplitude.size() >= pitch.size())
        return medianOfVoicedFrames (first, end, lo, hi, pitch, amplitude, voiced);

    first = std::min (first, size);
    end = std::min (end, size);
    lo = std::min (lo, size);
    hi = std::min (hi, size);

    std::vector<float> paddedPitch (pitch.begin(), pitch.begin() + size);
    std::vector<float> paddedAmplitude (amplitude.begin(), amplitude.begin() + size);
    std::vector<bool> paddedVoiced (voiced.begin(), voiced.begin() + size);
    paddedPitch.push_back (pitch[(size_t) size - 1]);
    paddedAmplitude.push_back (0.0f);
    paddedVoiced.push_back (false);
    return medianOfVoicedFrames (first, end, lo, hi, paddedPitch, paddedAmplitude, paddedVoiced);
}

// Mean of the voiced pitches that resists outliers: the values are sorted, and a window around the
// middle grows for as long as a straight line describes its surroundings.
float trimmedMeanVoiced (int first, int end, const std::vector<float>& pitch, const std::vector<bool>& voiced)
{
    const int size = (int) std::min (pitch.size(), voiced.size());
    first = juce::jlimit (0, size, first);
    end = juce::jlimit (0, size, end);

    std::vector<float> sorted;
    for (int i = first; i < end; ++i)
        if (voicedAt (voiced, i))
            sorted.push_back (pitchAt (pitch, i));
    std::sort (sorted.begin(), sorted.end());
    const int n = (int) sorted.size();

    // With no voiced frame the plain mean of all frames is used. The range must not be empty, as
    // its length is the divisor.
    if (n == 0)
    {
        float total = 0.0f;
        for (int i = first; i < end; ++i)
            total += pitchAt (pitch, i);
        return total / (float) (end - first);
    }

    // The window below starts with six values, so smaller sets are simply averaged.
    if (n <= 6)
    {
        float total = 0.0f;
        for (float v : sorted)
            total += v;
        return total / (float) n;
    }

    const float* s = sorted.data();
    const int h = n / 2;
    int d = h - 3;
    int u = h + 3;
    LinearFit fit = linearFit (s, d, u);

    // Growing needs a value at d - 1 and at u + 1. With n = 9 the window starts at d = 1, u = 7
    // and looks at entries 0 and 8; with n = 8 there is no room above.
    if (n >= 8 && u < n - 1)
    {
        for (;;)
        {
            fit = linearFit (s, d, u);
            const float rLow = std::fabs (s[d - 1] - (fit.intercept + fit.slope * (float) (d - 1)));
            const float rHigh = std::fabs (s[u + 1] - (fit.intercept + fit.slope * (float) (u + 1)));

            int nextD = d, nextU = u;
            // The window grows towards the side that fits the line better. If even the smaller
            // error exceeds 0.6, both sides are outliers and growth ends.
            if (rHigh > rLow)
            {
                if (rLow > 0.6f)
                    break;
                nextD = d - 1;
            }
            else
            {
                if (rHigh > 0.6f)
                    break;
                nextU = u + 1;
            }

            d = nextD;
            u = nextU;
            // Leaves before the next pass could read outside the sorted values.
            if (d <= 0 || u >= n - 1)
                break;
        }
    }

    // The result is the line's height at the centre of the window, for example at 3 when d = 0 and
    // u = 6.
    return fit.intercept + fit.slope * ((float) (d + u) * 0.5f);
}

// Collects several candidate frames on each side of c and keeps the nearest one per side. Each
// search begins with its limit as the result, so a search that finds nothing leaves the limit
// standing.
std::optional<TransitionBounds> findTransitionBounds (const std::vector<float>& pitch, const std::vector<bool>& voiced,
                                                      int c, int leftSpan, int rightSpan)
{
    const int framesBoth = (int) std::min (pitch.size(), voiced.size());
    if (c < 0 || c >= framesBoth || leftSpan < 0 || rightSpan < 0 || c - leftSpan < 0 || c + rightSpan > framesBoth)
        return std::nullopt;

    const int size = (int) pitch.size();

    auto P = [&pitch] (int j) { return pitchAt (pitch, j); };

    // Frame c belongs to both sides, and a side without voiced frames takes the pitch at c. For an
    // even count the upper of the two middle values is used.
    auto sideMedian = [&] (int span, int direction)
    {
        std::vector<float> values;
        for (int k = 0; k < span; ++k)
            if (voicedAt (voiced, c + direction * k))
                values.push_back (P (c + direction * k));
        if (values.empty())
            return P (c);
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };

    const float medL = sideMedian (leftSpan, -1);
    const float medR = sideMedian (rightSpan, 1);
    const float jump = std::fabs (medL - medR);

    // The searches stay within 45 percent of each note: with c = 100, a left span of 40 gives 82
    // and a right span of 20 gives 109. The rest of the note is out of reach for the transition.
    const int limL = leftSpan != 0 ? c - nearest (0.45f * (float) leftSpan) : 0;
    int limR = rightSpan != 0 ? c + nearest (0.45f * (float) rightSpan) : size;
    limR = std::min (limR, size);

    // A candidate must be closer to its own side's median than to the other's, or equally close.
    // When the medians differ by less than 1 they say too little, and each frame is accepted.
    auto leftSide = [&] (float v) { return jump < 1.0f || std::fabs (v - medL) <= std::fabs (v - medR); };
    auto rightSide = [&] (float v) { return jump < 1.0f || std::fabs (v - medR) <= std::fabs (v - medL); };
    auto isExtremum = [&] (int j)
    {
        return (P (j) > P (j - 1) && P (j) > P (j + 1)) || (P (j) < P (j - 1) && P (j) < P (j + 1));
    };

    // Left searches, from near c downwards.
    int leftExtremum = limL;
    // Stopping at limL + 2 keeps the neighbour j - 1 above the limit.
    for (int j = c - 1; j >= limL + 2; --j)
        if (isExtremum (j) && leftSide (P (j)))
        {
            leftExtremum = j;
            break;
        }

    int leftTurning = limL;
    {
        bool havePrevious = false;
        float previous = 0.0f;
        for (int j = c - 9; j >= limL + 2; --j)
        {
            const float a = std::fabs (P (j + 1) - P (j - 1));
            // Accepts a frame whose two neighbours are nearly level with each other while the
            // frame itself stands further off. The change must also have shrunk since the previous
            // step, so the first frame only supplies a value to compare with.
            if (havePrevious && a < 0.02f && a < previous && a < std::fabs (P (j) - P (j - 1)) && leftSide (P (j)))
            {
                leftTurning = j;
                break;
            }
            previous = a;
            havePrevious = true;
        }
    }

    int leftFlat = limL;
    // The first pair of frames with almost no pitch movement counts as settled. Starting 8 frames
    // away skips the movement close to the boundary.
    for (int j = c - 8; j >= limL + 2; --j)
        if (std::fabs (P (j - 1) - P (j)) < 0.02f && leftSide (P (j)))
        {
            leftFlat = j;
            break;
        }

    int limL2 = limL;
    // An unvoiced gap ends the transition, but only if c itself is voiced; otherwise limL stays.
    if (voicedAt (voiced, c) && c > 0 && c - 1 > limL)
        for (int j = c - 1; j >= limL + 1; --j)
            if (! voicedAt (voiced, j))
            {
                limL2 = j;
                break;
            }

    // Right searches, from near c upwards.
    int rightExtremum = limR;
    for (int j = c + 1; j <= limR - 2; ++j)
        if (isExtremum (j) && rightSide (P (j)))
        {
            rightExtremum = j;
            break;
        }

    int rightTurning = limR;
    {
        bool havePrevious = false;
        float previous = 0.0f;
        for (int j = c + 9; j <= limR - 2; ++j)
        {
            const float b = std::fabs (P (j) - P (j - 1));
            // Here the change is a single step, not the two-frame difference of the left search.
            // It must be under 0.02 and smaller than the steps before and after it.
            if (havePrevious && b < 0.02f && b < previous && b < std::fabs (P (j) - P (j + 1)) && rightSide (P (j)))
            {
                rightTurning = j;
                break;
            }
            previous = b;
            havePrevious = true;
        }
    }

    int rightFlat = limR;
    for (int j = c + 8; j <= limR - 2; ++j)
        if (std::fabs (P (j) - P (j + 1)) < 0.02f && rightSide (P (j + 1)))
        {
            rightFlat = j;
            break;
        }

    int limR2 = limR;
    if (voicedAt (voiced, c) && c + 1 < limR)
        for (int j = c + 1; j <= limR - 1; ++j)
            if (! voicedAt (voiced, j))
            {
                limR2 = j;
                break;
            }

    TransitionBounds bounds;
    // The largest left candidate and the smallest right one are the nearest to c. Left candidates
    // 95, 90, 82 and 82 give 95.
    bounds.left = std::max ({ leftExtremum, leftTurning, leftFlat, limL2 });
    bounds.right = std::min ({ rightExtremum, rightTurning, rightFlat, limR2 });
    const bool cVoiced = voicedAt (voiced, c);
    // At an unvoiced boundary both fade bounds collapse onto c, while left and right still limit
    // the cores.
    bounds.leftIfVoiced = cVoiced ? bounds.left : c;
    bounds.rightIfVoiced = cVoiced ? bounds.right : c;
    return bounds;
}

void applyBoundaryToLeft (NoteTransition& left, const TransitionBounds& b)
{
    left.fadeOutStart = b.leftIfVoiced;
    left.fadeOutEnd = std::max (b.leftIfVoiced, b.rightIfVoiced);
    left.coreEnd = b.left;
}

void applyBoundaryToRight (NoteTransition& right, const TransitionBounds& b)
{
    // Taking the smaller bound keeps the fade-in from starting after its end.
    right.fadeInStart = std::min (b.leftIfVoiced, b.rightIfVoiced);
    right.fadeInEnd = b.rightIfVoiced;
    right.coreStart = b.right;
}

} // namespace harlune
