/*
 * Turns per-frame pitch periods into a smooth curve for one analysis. refinePeriod() measures a
 * period on the samples, meanPeriods() averages such measurements per frame, trimVoicing() drops
 * doubtful voiced frames next to unvoiced runs, and buildPitchCurve() fills the gaps and converts
 * periods to transform bins. Periods are in samples, and a negative one means that the frame has
 * no value.
 */
#include "analysis/PitchCurveBuilder.h"

#include "analysis/CurveSmoothing.h"
#include "analysis/NoteSegmentation.h"
#include "analysis/PitchTrackChooser.h"
#include "foundation/Rounding.h"
#include "platform/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace harlune::pitch_curve
{

namespace
{
    // The search one offset after another, in its plain form; for searches wider than the
    // side-by-side form below holds.
    int32_t refinePeriodByOffset (const float* a, int32_t p0, int32_t radius) noexcept
    {
        // Stays the answer when no sum is below infinity, as with NaN samples.
        int32_t best = p0;
        float bestSum = std::numeric_limits<float>::infinity();
        for (int32_t d = -radius; d <= radius; ++d)
        {
            const float* b = a + p0 + d;
            float sum = 0.0f;
            for (int32_t j = 0; j < p0; ++j)
                sum += std::abs (a[j] - b[j]);
            // The strict comparison gives a tie to the smallest offset; the side-by-side form has
            // to keep the same rule.
            if (sum < bestSum)
            {
                bestSum = sum;
                best = p0 + d;
            }
        }
        return best;
    }
}

// All offsets advance together, sample by sample: each offset's sum still adds its terms in
// the order j = 0, 1, ..., so every sum (and the choice) is exactly that of the search one
// offset after another, but the offsets run side by side as vector code.
HARLUNE_AVX2_CLONES int32_t refinePeriod (const float* x, int32_t position, float lag, int32_t radius) noexcept
{
    // A lag of 100.4 with radius 2 compares the 100 samples at position with the 100 samples that
    // start 98 to 102 later. The caller must provide 2 * p0 + radius readable samples from
    // position, and a radius no larger than p0 keeps every read at or after position.
    const int32_t p0 = roundHalfAwayFromZero (lag);
    const float* a = x + position;
    constexpr int32_t maximumWidth = 64;
    const int32_t width = 2 * radius + 1;
    // Radius 31 needs 63 sums and fits the fixed array; radius 32 needs 65 and takes the plain
    // form.
    if (width > maximumWidth || radius < 0)
        return refinePeriodByOffset (a, p0, radius);

    float sums[maximumWidth] = {};
    const float* b = a + p0 - radius;   // b[j + k] pairs with a[j] for offset k - radius
    for (int32_t j = 0; j < p0; ++j)
    {
        const float aj = a[j];
        const float* bj = b + j;
        for (int32_t k = 0; k < width; ++k)
            sums[k] += std::abs (aj - bj[k]);
    }

    int32_t best = p0;
    float bestSum = std::numeric_limits<float>::infinity();
    for (int32_t k = 0; k < width; ++k)
        if (sums[k] < bestSum)
        {
            bestSum = sums[k];
            best = p0 - radius + k;
        }
    return best;
}

std::vector<float> meanPeriods (const std::vector<std::vector<int32_t>>& refinedPeriods)
{
    std::vector<float> mean;
    mean.reserve (refinedPeriods.size());
    for (const auto& periods : refinedPeriods)
    {
        if (periods.empty())
        {
            // Keeps one entry per frame and avoids dividing by zero; buildPitchCurve() treats
            // negative periods as gaps to fill.
            mean.push_back (-1.0f);
            continue;
        }
        float sum = 0.0f;
        for (auto p : periods)
            sum += (float) p;
        mean.push_back (sum / (float) periods.size());
    }
    return mean;
}

std::vector<std::pair<int32_t, int32_t>> unvoicedRuns (const std::vector<bool>& voiced)
{
    std::vector<bool> unvoiced (voiced.size());
    for (size_t j = 0; j < voiced.size(); ++j)
        unvoiced[j] = ! voiced[j];
    return note_segmentation::flagRuns (unvoiced);
}

int32_t noteOfLag (double analysisRate, float lag) noexcept
{
    // The negated test also catches NaN. The lowest integer marks a frame without a usable lag,
    // far below any real note number.
    if (! (lag > 0.0f) || ! std::isfinite (lag))
        return std::numeric_limits<int32_t>::min();
    // 8.78136 is log2 (440), so A4 gets note 69: at 22050 Hz a lag of 50 samples is 441 Hz, about
    // 69.04, which rounds to 69.
    const float note = 69.0f + 12.0f * (std::log2 ((float) analysisRate / lag) - 8.78136f);
    return roundHalfAwayFromZero (note);
}

void trimVoicing (std::vector<bool>& voiced, const std::vector<float>& chosenPitch,
                  const std::vector<float>& voicingScore, double analysisRate)
{
    const auto frames = (int32_t) std::min ({ voiced.size(), chosenPitch.size(), voicingScore.size() });
    // Taken before any frame changes, so trimming spreads only from the runs that were unvoiced on
    // entry.
    const auto runs = unvoicedRuns (voiced);

    std::vector<int32_t> note ((size_t) frames);
    std::map<int32_t, int32_t> histogram;
    for (int32_t j = 0; j < frames; ++j)
    {
        note[(size_t) j] = noteOfLag (analysisRate, chosenPitch[(size_t) j]);
        // Only voiced frames are counted, though note is filled for all frames because the walks
        // below also test unvoiced ones.
        if (voiced[(size_t) j])
            ++histogram[note[(size_t) j]];
    }

    if (histogram.size() >= 1 && histogram.begin()->first != histogram.rbegin()->first)
    {
        const int32_t lo = histogram.begin()->first;
        const int32_t hi = histogram.rbegin()->first;
        auto count = [&] (int32_t q) { auto it = histogram.find (q); return it == histogram.end() ? 0 : it->second; };
        constexpr int32_t enough = 51;

        // Start value for when no note is common enough. With b at lo + 2, the test below then
        // passes only if hi - lo is at most 2, so a wide range without a common note is not
        // trimmed.
        int32_t a = hi - 1;
        if (count (lo) >= enough)
            a = lo - 1;
        else
            for (int32_t q = lo + 1; q <= hi; ++q)   // the highest note counts too
                if (count (q) >= enough)
                {
                    // Leaves a margin of two notes below the lowest common one: with notes 40 to
                    // 70, of which 50 and 62 are the outermost with 51 frames or more, the kept
                    // band is 48 to 64.
                    a = q - 2;
                    break;
                }

        int32_t b = lo + 2;
        if (count (hi) >= enough)
            b = hi + 1;
        else
            for (int32_t q = hi - 1; q > lo; --q)
                if (count (q) >= enough)
                {
                    b = q + 2;
                    break;
                }

        if (a <= b - 1)
        {
            auto trims = [&] (int32_t j) {
                const bool inside = note[(size_t) j] >= a && note[(size_t) j] <= b;
                // Written as a negation so that a NaN score counts as low and does not protect the
                // frame.
                return ! inside && ! (voicingScore[(size_t) j] > 0.85f);
            };
            for (const auto& [s, e] : runs)
            {
                // Both walks test the run's edge index first and stop at the first frame that is
                // inside the band or scores above 0.85, so outlying notes deeper in a voiced
                // stretch stay voiced.
                for (int32_t j = std::min (s, frames - 1); j >= 0 && trims (j); --j)
                    voiced[(size_t) j] = false;
                for (int32_t j = std::max (e, 0); j < frames && trims (j); ++j)
                    voiced[(size_t) j] = false;
            }
        }
    }

    pitch_choice::removeShortVoicedRuns (voiced);
}

std::vector<float> buildPitchCurve (std::vector<float> p, const std::vector<bool>& voiced, int32_t frameSize)
{
    const auto frames = (int32_t) p.size();

    for (const auto& [s, e] : unvoicedRuns (voiced))
    {
        const int32_t s1 = std::max (s, 0);
        const int32_t e1 = std::min (e, frames - 1);
        if (s1 > e1)
            continue;
        // Each end stands in for the other when its period is missing, so a and b are both
        // negative only if both ends are; the later pass handles that case.
        const float a = p[(size_t) s1] < 0.0f ? p[(size_t) e1] : p[(size_t) s1];
        const float b = p[(size_t) e1] < 0.0f ? a : p[(size_t) e1];
        // For s1 = 10 and e1 = 20, frames 10 to 14 take the first value and 15 to 19 the second;
        // frame 20 keeps its own.
        const int32_t mid = (s1 + e1) / 2;

        float firstHalf = a, secondHalf = b;
        // A run at the very start has no earlier pitch to hold, so all of it takes the value at
        // its end; a run that reaches the last frame does the reverse.
        if (s == 0)
            firstHalf = secondHalf = b;
        else if (e == frames - 1 && ! voiced[(size_t) e])
            firstHalf = secondHalf = a;

        for (int32_t j = s1; j < mid; ++j)
            p[(size_t) j] = firstHalf;
        for (int32_t j = mid; j < e1; ++j)
            p[(size_t) j] = secondHalf;
    }

    // Values still negative take the nearest positive one (earlier side first).
    for (int32_t j = 0; j < frames; ++j)
    {
        // The pass works in place, so filled frames serve the ones after them: 100, -1, -1, -1,
        // 200 becomes 100, 100, 100, 100, 200. With no positive value anywhere, negatives remain
        // for the conversion below.
        if (p[(size_t) j] >= 0.0f)
            continue;
        for (int32_t d = 1; d < frames; ++d)
        {
            if (j - d >= 0 && p[(size_t) (j - d)] > 0.0f)
            {
                p[(size_t) j] = p[(size_t) (j - d)];
                break;
            }
            if (j + d < frames && p[(size_t) (j + d)] > 0.0f)
            {
                p[(size_t) j] = p[(size_t) (j + d)];
                break;
            }
        }
    }

    for (auto& v : p)
    {
        // Converts a period to periods per frame, which is a bin position: 4096 / 100 gives 40.96.
        // Zero, negative and NaN periods, and those at least as long as the frame, all end up as
        // 1.
        const float bins = (float) frameSize / v;
        v = std::isfinite (bins) && bins > 1.0f ? bins : 1.0f;
    }

    return smoothCurve (p, 30, 0.3f);
}

} // namespace harlune::pitch_curve
