/*
 * Turns per-frame curves into note boundaries. One group of functions derives change and
 * fluctuation curves from spectra, levels and pitch; the boundary network combines five such
 * curves and the voicing into one score per frame. segmentNotes takes the peaks of that score as a
 * first boundary list, thins it, then adjusts it with the silent stretches and the voicing gaps.
 * The list steps edit one vector in place and read neighbouring entries as the start and end of a
 * note, so they depend on ascending order and on the sequence in which segmentNotes calls them.
 */
#include "analysis/NoteSegmentation.h"

#include "analysis/BoundaryNetworkWeights.h"
#include "analysis/CurveSmoothing.h"
#include "platform/VectorClones.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace harlune
{

namespace
{
    // The sums of a correlation, in double precision, each taken as four interleaved partial
    // sums (elements i, i + 4, i + 8, ... in part i mod 4) so that the loop runs as vector
    // code (four lanes in one AVX2 register); the parts are added at the end.
    struct CorrelationSums
    {
        double x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    };

    constexpr int parts = 4;

    HARLUNE_AVX2_CLONES
    CorrelationSums correlationSums (const float* x, const float* y, int n) noexcept
    {
        double sx[parts] = {}, sy[parts] = {}, sxx[parts] = {}, syy[parts] = {}, sxy[parts] = {};
        int i = 0;
        for (; i + parts <= n; i += parts)
            for (int k = 0; k < parts; ++k)
            {
                const double a = x[i + k], b = y[i + k];
                sx[k] += a;
                sy[k] += b;
                sxx[k] += a * a;
                syy[k] += b * b;
                sxy[k] += a * b;
            }
        // At most three elements remain. As i is a multiple of four here, starting k at 0 keeps
        // element i in part i mod 4.
        for (int k = 0; i < n; ++i, ++k)
        {
            const double a = x[i], b = y[i];
            sx[k] += a;
            sy[k] += b;
            sxx[k] += a * a;
            syy[k] += b * b;
            sxy[k] += a * b;
        }
        auto total = [] (const double* s) { return (s[0] + s[1]) + (s[2] + s[3]); };
        return { total (sx), total (sy), total (sxx), total (syy), total (sxy) };
    }

    // The cross sum alone, for pairs whose own sums are known.
    HARLUNE_AVX2_CLONES
    double crossSum (const float* x, const float* y, int n) noexcept
    {
        // Same partial sums and same order of addition as in correlationSums, so the result can be
        // combined with sums taken there.
        double sxy[parts] = {};
        int i = 0;
        for (; i + parts <= n; i += parts)
            for (int k = 0; k < parts; ++k)
                sxy[k] += (double) x[i + k] * (double) y[i + k];
        for (int k = 0; i < n; ++i, ++k)
            sxy[k] += (double) x[i] * (double) y[i];
        return (sxy[0] + sxy[1]) + (sxy[2] + sxy[3]);
    }

    float correlationOf (const CorrelationSums& s, int n) noexcept
    {
        // Pearson's r from raw sums, without a separate pass for the means. For x = y = (0, 1), n
        // = 2: the sums are 1, 1, 1, 1, 1, both factors are 2 - 1 = 1, and r is 1.
        const double denominator = std::sqrt ((n * s.xx - s.x * s.x) * (n * s.yy - s.y * s.y));
        // Written as a negated comparison so that NaN, which rounding can cause by making a factor
        // slightly negative, also gives 0, as a constant curve does.
        if (! (denominator > 1e-16))
            return 0.0f;
        return (float) ((n * s.xy - s.x * s.y) / denominator);
    }
}

float pearsonCorrelation (const float* x, const float* y, int n) noexcept
{
    return correlationOf (correlationSums (x, y, n), n);
}

namespace note_segmentation
{

// Each band spectrum's own sums are taken once; per pair of frames only the cross sum is.
std::vector<float> spectralSimilarity (const std::vector<std::vector<float>>& bandSpectra)
{
    const size_t frames = bandSpectra.size();
    std::vector<CorrelationSums> own (frames);
    // Correlating a spectrum with itself fills both halves; only x and xx are used later.
    for (size_t i = 0; i < frames; ++i)
        own[i] = correlationSums (bandSpectra[i].data(), bandSpectra[i].data(), (int) bandSpectra[i].size());

    std::vector<float> similarity (frames, 0.0f);
    for (size_t i = 0; i < frames; ++i)
    {
        // Starting at 0 hides negative correlations and gives 0 to the last 14 frames, which have
        // no partner far enough ahead.
        float best = 0.0f;
        for (size_t j = i + 14; j < i + 40 && j < frames; ++j)
        {
            const auto& x = bandSpectra[i];
            const auto& y = bandSpectra[j];
            float r;
            // The stored sums cover whole spectra, so they fit only when both lengths agree;
            // otherwise everything is summed again over the common prefix.
            if (x.size() == y.size())
                r = correlationOf ({ own[i].x, own[j].x, own[i].xx, own[j].xx, crossSum (x.data(), y.data(), (int) x.size()) },
                                   (int) x.size());
            else
                r = pearsonCorrelation (x.data(), y.data(), (int) std::min (x.size(), y.size()));
            best = std::max (best, r);
        }
        similarity[i] = best;
    }
    return similarity;
}

SpectralSimilarityStream::SpectralSimilarityStream (int spectrumLength)
    : length (spectrumLength), spectra ((size_t) (window * spectrumLength)), sums ((size_t) window)
{
}

// Frame j is compared with the frames 14 to 39 before it, each of which takes the larger of
// its best so far and this correlation: per frame the correlations come in the order of
// spectralSimilarity's inner loop, so the maxima are the same.
void SpectralSimilarityStream::add (const float* spectrum)
{
    // Index of the new frame. Its row is that of frame j - 40, which no later comparison needs.
    const auto j = similarity.size();
    float* row = spectra.data() + (j % window) * (size_t) length;
    std::copy (spectrum, spectrum + length, row);
    const auto own = correlationSums (row, row, length);
    sums[j % window] = { own.x, own.xx };
    similarity.push_back (0.0f);

    // For j = 100 this visits frames 61 to 86. The bound is written as i + 14 <= j because j - 14
    // would wrap around for the first frames.
    for (size_t i = j >= window - 1 ? j - (window - 1) : 0; i + 14 <= j; ++i)
    {
        const float* earlier = spectra.data() + (i % window) * (size_t) length;
        const auto& s = sums[i % window];
        const float r = correlationOf ({ s.x, own.x, s.xx, own.xx, crossSum (earlier, row, length) }, length);
        similarity[i] = std::max (similarity[i], r);
    }
}

namespace
{
    std::vector<float> forwardDifference (const std::vector<float>& x)
    {
        // One value shorter than x; an empty or single-value input gives an empty curve.
        std::vector<float> d;
        for (size_t i = 0; i + 1 < x.size(); ++i)
            d.push_back (x[i + 1] - x[i]);
        return d;
    }
}

std::vector<float> spectralChange (const std::vector<float>& similarity)
{
    return smoothCurve (forwardDifference (similarity), 70, 0.1f);
}

std::vector<float> levelChange (std::vector<float> levels)
{
    if (levels.empty())
        return {};
    // The small addend keeps the division finite when every level is 0.
    const float scale = 1.0f / (*std::max_element (levels.begin(), levels.end()) + 0.0000001f);
    for (auto& v : levels)
        v *= scale;
    return smoothCurve (forwardDifference (levels), 30, 0.16f);
}

std::set<int32_t> changeFrames (const std::vector<float>& c)
{
    const auto size = (int32_t) c.size();
    std::set<int32_t> frames { 0, size - 1 };
    // Both neighbour comparisons are strict, so a flat top of equal values yields no frame.
    if (size > 2)
        for (int32_t i = 1; i <= size - 2; ++i)
            if (c[(size_t) i] > c[(size_t) i - 1] && c[(size_t) i] > 0.005f && c[(size_t) i] > c[(size_t) i + 1])
                frames.insert (i);
    return frames;
}

std::vector<float> levelFluctuation (const std::vector<float>& p)
{
    const size_t n = p.size();
    std::vector<float> curve;
    // Guards n - 6 against wrapping around; with fewer than 11 frames the curve is just the five
    // zeros below.
    if (n >= 11)
        for (size_t i = 5; i <= n - 6; ++i)
        {
            // Nine steps across the ten frames i - 5 to i + 4, so the first value describes frames
            // 0 to 9.
            float steps = 0.0f;
            for (size_t k = i - 4; k <= i + 4; ++k)
                steps += std::abs (p[k] - p[k - 1]);
            // Relative to the level at the start of the stretch: steps summing to 0.5 from a peak
            // of 0.1 give about 0.5. The addend avoids a division by zero, and the cap of 2 bounds
            // a rise out of silence.
            curve.push_back (std::min (steps / 10.0f / (p[i - 5] + 0.00001f), 2.0f));
        }
    // The loop gives n - 10 values, so with these zeros the curve is five shorter than p.
    curve.insert (curve.end(), 5, 0.0f);
    return smoothCurve (smoothCurve (curve, 20, 0.2f), 20, 0.2f);
}

std::vector<float> pitchFluctuation (const std::vector<float>& pitch)
{
    const auto q = smoothCurve (smoothCurve (pitch, 60, 0.035f), 60, 0.035f);
    const size_t m = q.size();
    std::vector<float> curve;
    if (m >= 9)
        for (size_t i = 7; i <= m - 2; ++i)
        {
            // Seven steps across the eight frames i - 7 to i; the first value therefore describes
            // frames 0 to 7.
            float steps = 0.0f;
            for (size_t k = i - 6; k <= i; ++k)
                steps += std::abs (q[k] - q[k - 1]);
            curve.push_back (steps * 0.125f);
        }
    // Restores the length: m - 8 values from the loop plus 8 zeros make m again.
    curve.insert (curve.end(), 8, 0.0f);
    curve = smoothCurve (smoothCurve (curve, 60, 0.2f), 60, 0.2f);
    // The low-pass can swing below zero around sharp changes, while a fluctuation is a magnitude.
    for (auto& v : curve)
        v = std::abs (v);
    return curve;
}

std::vector<float> boundaryScore (const BoundaryInputs& in)
{
    // The inputs differ in length, since differences and fluctuation windows lose frames, so the
    // score ends with the shortest.
    const size_t frames = std::min ({ in.levelChange.size(), in.spectralChange.size(), in.pitchFluctuation.size(),
                                      in.levelFluctuation.size(), in.voiced.size(), in.frameLevel.size() });
    std::vector<float> score;
    score.reserve (frames);
    for (size_t j = 0; j < frames; ++j)
    {
        // In the order the network's columns were fitted in.
        const float x[] = { in.levelChange[j], in.spectralChange[j], in.pitchFluctuation[j],
                            in.levelFluctuation[j], in.frameLevel[j], in.voiced[j] ? 1.0f : -1.0f };
        score.push_back (boundaryNetworkWeights.evaluate (x));
    }
    return smoothCurve (smoothCurve (score, 20, 0.09f), 20, 0.09f);
}

std::vector<int32_t> scorePeaks (const std::vector<float>& s)
{
    // The list comes out ascending, which the later steps rely on; an empty score gives only the
    // 0.
    std::vector<int32_t> list { 0 };
    const auto size = (int32_t) s.size();
    for (int32_t j = 1; j <= size - 2; ++j)
        if (s[(size_t) j] > s[(size_t) j - 1] && s[(size_t) j] > 0.1668896f && s[(size_t) j] > s[(size_t) j + 1])
            list.push_back (j);
    if (size > 0)
        list.push_back (size - 1);
    return list;
}

std::vector<int32_t> pruneBoundaries (const std::vector<int32_t>& list, const std::vector<float>& s)
{
    if (list.size() <= 2)
        return list;

    auto at = [&] (int32_t frame) { return s[(size_t) frame]; };
    // Removals are only marked here, so each pair is judged on the original list, even if one of
    // its members has already been marked. Starting at j = 1 means entry 0 is never removed, but
    // the last entry can be.
    std::vector<bool> removed (list.size(), false);
    for (size_t j = 1; j + 1 < list.size(); ++j)
    {
        const int32_t a = list[j], b = list[j + 1];
        float valley = at (a);
        for (int32_t k = a; k < b; ++k)
            valley = std::min (valley, at (k));
        const float lower = std::min (at (a), at (b));
        // Under 12 frames apart, one always goes; at 12 or 13 it goes only if the valley is
        // shallow. Scores 0.5 at frame 100 and 0.4 at 113 with a valley of 0.35 differ by 0.05
        // from the lower peak, so 113 is dropped. On equal scores the later one goes.
        if ((lower - valley < 0.07f && b - a < 14) || b - a < 12)
            removed[at (b) <= at (a) ? j + 1 : j] = true;
    }

    std::vector<int32_t> pruned;
    for (size_t j = 0; j < list.size(); ++j)
        if (! removed[j])
            pruned.push_back (list[j]);
    return pruned;
}

std::vector<std::pair<int32_t, int32_t>> flagRuns (const std::vector<bool>& flags)
{
    std::vector<std::pair<int32_t, int32_t>> runs;
    const auto n = (int32_t) flags.size();
    for (int32_t j = 0; j < n;)
    {
        if (! flags[(size_t) j])
        {
            ++j;
            continue;
        }
        int32_t end = j;
        while (end < n && flags[(size_t) end])
            ++end;
        // Flags 0 1 1 0 give (1, 3), while 0 0 1 1 give (2, 3), because 4 would not be a valid
        // frame index.
        runs.emplace_back (j, end < n ? end : n - 1);
        j = end;
    }
    return runs;
}

void joinSilentRuns (std::vector<std::pair<int32_t, int32_t>>& runs, const std::vector<float>& framePeak)
{
    // Going backwards, an erase moves only runs already handled, and a joined run can be joined
    // again to the one before it. The signed index lets lists of fewer than two runs skip the
    // loop.
    for (auto r = (std::ptrdiff_t) runs.size() - 2; r >= 0; --r)
    {
        auto& first = runs[(size_t) r];
        const auto& second = runs[(size_t) r + 1];
        bool loud = false;
        // Checks only the frames between the runs: for (10, 20) and (25, 40) these are 20 to 24,
        // and if quiet the result is (10, 40).
        for (int32_t k = first.second; k < second.first && ! loud; ++k)
            loud = framePeak[(size_t) k] > 0.025f;
        if (! loud)
        {
            first.second = second.second;
            runs.erase (runs.begin() + r + 1);
        }
    }
}

void addSilentRunEdges (std::vector<int32_t>& list, const std::vector<std::pair<int32_t, int32_t>>& runs)
{
    // Distances are measured against this copy, so added edges do not block each other: a run from
    // 100 to 110 far from any boundary adds both.
    const auto pruned = list;
    auto nearBoundary = [&] (int32_t frame) {
        return std::any_of (pruned.begin(), pruned.end(), [frame] (int32_t b) { return std::abs (frame - b) < 30; });
    };
    for (const auto& [start, end] : runs)
        for (int32_t edge : { start, end })
            if (! nearBoundary (edge))
                list.push_back (edge);
    std::sort (list.begin(), list.end());
}

void pullBackOnsets (std::vector<int32_t>& list, const std::vector<bool>& voiced)
{
    for (size_t j = 0; j + 1 < list.size(); ++j)
    {
        const int32_t a = list[j];
        // A reference, so a moved boundary is already in place when it becomes the start of the
        // next pair.
        int32_t& b = list[j + 1];
        if (b < 0 || (size_t) b >= voiced.size() || ! voiced[(size_t) b])
            continue;
        int32_t k = 0;
        int32_t frame = b;
        while (frame >= 0 && voiced[(size_t) frame])
        {
            ++k;
            --frame;
        }
        if (frame < 0)
            continue;   // no unvoiced frame before b
        // With a = 100, b = 130 and voicing since frame 126, k is 5 and b moves to the unvoiced
        // frame 125. The last condition keeps at least 12 frames between the two boundaries.
        if (k >= 1 && k <= 15 && k < b - a && (b - k) - a > 11)
            b -= k;
    }
}

void splitAtGaps (std::vector<int32_t>& list, const std::vector<bool>& voiced, const std::vector<float>& framePeak)
{
    const auto frames = (int32_t) std::min (voiced.size(), framePeak.size());
    for (size_t j = 0; j + 1 < list.size(); ++j)
    {
        // Copies, because the insert below may reallocate the list.
        const int32_t a = list[j], b = list[j + 1];
        if (! (a + 1 < b - 1))
            continue;

        bool seenVoiced = false;
        int32_t gapStart = -1;
        // Looks for voiced, then unvoiced, then voiced frames strictly inside the note. Unvoiced
        // frames at its start do not count, nor does a gap with no voicing after it.
        for (int32_t f = std::max (a + 1, 0); f <= b - 2 && f < frames; ++f)
        {
            if (! voiced[(size_t) f])
            {
                if (seenVoiced && gapStart < 0)
                    gapStart = f;
                continue;
            }
            if (gapStart < 0)
            {
                seenVoiced = true;
                continue;
            }
            // Cuts at the quieter of the gap's first frame and the first voiced frame after it; a
            // tie takes the latter.
            const int32_t x = framePeak[(size_t) f] <= framePeak[(size_t) gapStart] ? f : gapStart;
            // A cut within 11 frames of one boundary moves that boundary; a cut at least 12 from
            // both is inserted; one close to both changes nothing. For a = 100, b = 160 and x =
            // 130, the list gains 130.
            if (x - a < 12 && b - x > 11)
                list[j] = x;
            else if (b - x < 12 && x - a > 11)
                list[j + 1] = x;
            else if (x - a > 11 && b - x > 11)
                list.insert (list.begin() + (std::ptrdiff_t) j + 1, x);
            // Only the first gap is handled per pair. After an insert the next round starts at x,
            // so further gaps up to b are still found.
            break;
        }
    }
    std::sort (list.begin(), list.end());
}

void fixEnds (std::vector<int32_t>& list, int32_t pitchLength)
{
    if (list.empty())
        return;
    // splitAtGaps may have moved the first boundary off 0.
    list.front() = 0;
    const int32_t last = pitchLength - 1;
    if (list.back() != last)
    {
        // For last = 499, a final boundary at 485 is moved to 499, while one at 481 stays and 499
        // is added. A boundary beyond last gives a negative distance and is pulled back too.
        if (last - list.back() < 18)
            list.back() = last;
        else
            list.push_back (last);
    }
}

std::vector<float> normaliseScore (const std::vector<float>& s)
{
    std::vector<float> out;
    out.reserve (s.size() + 1);
    if (! s.empty())
    {
        const auto [lo, hi] = std::minmax_element (s.begin(), s.end());
        const float range = *hi - *lo;
        // The range test avoids 0 / 0 on a constant curve. Scores 0.2, 0.4, 0.6 become 0, 0.5, 1.
        for (float v : s)
            out.push_back (range > 0.0f ? (v - *lo) / range : 0.0f);
    }
    out.push_back (0.0f);
    return out;
}

} // namespace note_segmentation

NoteSegmentationResult segmentNotes (const NoteSegmentationInput& input)
{
    using namespace note_segmentation;

    const auto level = levelFluctuation (input.framePeak);
    const auto pitch = pitchFluctuation (input.pitch);
    // BoundaryInputs holds references, and its first five members share one type, so a swapped
    // pair would still compile; keep the order of its declaration.
    const auto s = boundaryScore ({ input.spectralChange, input.levelChange, pitch, level, input.frameLevel, input.voiced });

    auto list = pruneBoundaries (scorePeaks (s), s);

    auto silent = flagRuns (input.silentFrames);
    joinSilentRuns (silent, input.framePeak);
    // Added after pruning, so the edges of silence are not judged by the score.
    addSilentRunEdges (list, silent);

    // Onsets move first, so the gap search works on the final note starts; fixEnds runs last
    // because the earlier steps can shift or drop the outer boundaries.
    pullBackOnsets (list, input.voiced);
    splitAtGaps (list, input.voiced, input.framePeak);
    fixEnds (list, (int32_t) input.pitch.size());

    return { std::move (list), normaliseScore (s) };
}

} // namespace harlune
