/*
 * Finds the likely keys of a recording in two stages. pitchClassHistogram folds the voiced pitches
 * of the sources into twelve weights, and rankScaleCandidates turns those weights into 24 scored
 * keys. Each key is scored by comparing a curve of twelve dot products with the key profile, not
 * the histogram itself. The functions hold no state between calls, and a histogram of zeros gives
 * every key the neutral score 0.5.
 */
#include "analysis/ScaleDetection.h"

#include "model/Arrangement.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // Probe-tone ratings of the major and minor keys, by interval above the tonic.
    constexpr std::array<float, 12> majorProfile { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f,
                                                   2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
    constexpr std::array<float, 12> minorProfile { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f,
                                                   2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

    // The non-negative remainder: a key's profile is read at the interval above its root, which
    // lies below the root for pitch classes under it.
    int pitchClassOf (long long value) noexcept
    {
        const auto r = (int) (value % 12);
        return r < 0 ? r + 12 : r;
    }

    // Element j weighs the histogram with the profile's tonic moved to pitch class j. For j = 7
    // and k = 2 the interval is -5, which wraps to 7, so D counts as the fifth of G.
    std::array<float, 12> dotProducts (const std::array<float, 12>& histogram, const std::array<float, 12>& profile)
    {
        std::array<float, 12> d {};
        for (int j = 0; j < 12; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 12; ++k)
                sum += histogram[(size_t) k] * profile[(size_t) pitchClassOf (k - j)];
            d[(size_t) j] = sum;
        }
        return d;
    }

    // Pearson correlation mapped from -1 .. 1 to 0 .. 1, so uncorrelated curves score 0.5.
    float correlationScore (const std::array<float, 12>& x, const std::array<float, 12>& y)
    {
        constexpr float n = 12.0f;
        float sx = 0.0f, sy = 0.0f, sxy = 0.0f, sxx = 0.0f, syy = 0.0f;
        for (size_t i = 0; i < 12; ++i)
        {
            sx += x[i];
            sy += y[i];
            sxy += x[i] * y[i];
            sxx += x[i] * x[i];
            syy += y[i] * y[i];
        }

        const float denominator = std::sqrt ((n * sxx - sx * sx) * (n * syy - sy * sy));
        // A flat curve has no variance, and rounding can even make the product negative and its
        // root NaN. The negated comparison catches both cases before the division.
        if (! (denominator > 1e-16f))
            return 0.5f;

        const float r = (n * sxy - sx * sy) / denominator;
        return (r + 1.0f) / 2.0f;
    }

    std::array<float, 12> rotatedToStartAt (const std::array<float, 12>& values, int start)
    {
        std::array<float, 12> rotated {};
        for (int i = 0; i < 12; ++i)
            rotated[(size_t) i] = values[(size_t) ((start + i) % 12)];
        return rotated;
    }
}

std::array<float, 12> pitchClassHistogram (const Arrangement& arrangement)
{
    std::array<float, 12> h {};

    for (const auto& [id, source] : arrangement.sources)
    {
        juce::ignoreUnused (id);
        if (source == nullptr)
            continue;

        // The two arrays may differ in length, so only frames present in both are read.
        const auto frames = std::min (source->pitch.size(), source->voiced.size());
        for (size_t f = 0; f < frames; ++f)
        {
            if (! source->voiced[f])
                continue;

            const float v = source->pitch[f];
            if (! std::isfinite (v))
                continue;

            // A pitch of 61.25 adds 0.75 to pitch class 1 and 0.25 to class 2. A whole pitch has
            // equal floor and ceiling, which would give both shares as zero, hence the separate
            // branch.
            const auto lo = (long long) std::floor (v);
            const auto hi = (long long) std::ceil (v);
            if (lo != hi)
            {
                h[(size_t) pitchClassOf (lo)] += (float) hi - v;
                h[(size_t) pitchClassOf (hi)] += v - (float) lo;
            }
            else
            {
                h[(size_t) pitchClassOf (lo)] += 1.0f;
            }
        }
    }

    return h;
}

std::vector<ScaleCandidate> rankScaleCandidates (const std::array<float, 12>& histogram)
{
    const auto dMajor = dotProducts (histogram, majorProfile);
    const auto dMinor = dotProducts (histogram, minorProfile);

    std::vector<ScaleCandidate> candidates;
    candidates.reserve (24);
    for (int i = 0; i < 12; ++i)
    {
        // The rotation puts root i at index 0, where the profile has its tonic, so the two curves
        // line up.
        candidates.push_back ({ i, 0, correlationScore (rotatedToStartAt (dMajor, i), majorProfile) });
        candidates.push_back ({ i, 1, correlationScore (rotatedToStartAt (dMinor, i), minorProfile) });
    }

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const ScaleCandidate& a, const ScaleCandidate& b) { return a.score > b.score; });
    return candidates;
}

} // namespace harlune
