/*
 * Fits frame ranges to a record's curves before the voiced-pitch statistics run, and copies the
 * bounds of a note boundary into the transitions on its two sides. The usable length is that of
 * the shortest curve involved, since the curves may differ in size. The record is only read, while
 * transitions are changed in place.
 */
#include "model/VoicedPitchAccess.h"

#include "model/VoicedPitchStats.h"
#include "model/TrackAnalysis.h"

#include <algorithm>

namespace harlune
{

std::optional<NoteBoundary> describeNoteBoundary (const TrackAnalysis& record, int c, int leftSpan, int rightSpan)
{
    // The spans cover c - leftSpan and up, and stop before c + rightSpan, so that sum may equal
    // size. With 100 frames and c = 60 a right span of 40 passes and 41 does not.
    const int size = (int) std::min (record.pitch.size(), record.voiced.size());
    if (c < 0 || c >= size || leftSpan < 0 || rightSpan < 0 || c - leftSpan < 0 || c + rightSpan > size)
        return std::nullopt;

    const auto b = findTransitionBounds (record.pitch, record.voiced, c, leftSpan, rightSpan);
    return NoteBoundary { b.leftIfVoiced, b.rightIfVoiced, b.left, b.right };
}

void applyBoundaryToLeft (NoteTransition& left, const NoteBoundary& b)
{
    left.fadeOutStart = b.leftIfVoiced;
    // The larger bound keeps the fade-out from ending before it starts.
    left.fadeOutEnd = std::max (b.leftIfVoiced, b.rightIfVoiced);
    left.coreEnd = b.left;
}

void applyBoundaryToRight (NoteTransition& right, const NoteBoundary& b)
{
    right.fadeInStart = std::min (b.leftIfVoiced, b.rightIfVoiced);
    right.fadeInEnd = b.rightIfVoiced;
    right.coreStart = b.right;
}

float safeMedianVoicedPitch (const TrackAnalysis& record, const std::vector<float>& curve, int first, int end, int lo,
                             int hi, float fallback)
{
    const auto& amplitude = record.analysedAmplitude;
    const auto& voiced = record.voiced;
    const int size = (int) std::min ({ curve.size(), amplitude.size(), voiced.size() });
    if (size == 0)
        return fallback;

    first = std::max (0, first);
    end = std::max (0, end);
    lo = std::max (0, lo);
    hi = std::max (0, hi);

    // The statistics visit first - 1 .. end, lo .. hi and the rounded midpoints of both ranges;
    // a range that reaches the last frame is given one unvoiced, silent frame past the end.
    if (std::max ({ first, end, lo, hi }) < size - 1 && curve.size() == voiced.size() && amplitude.size() >= curve.size())
        return medianVoicedPitch (first, end, lo, hi, curve, amplitude, voiced);

    // The limit is size and not size - 1, because the padded copies below have one more frame at
    // index size.
    first = std::min (first, size);
    end = std::min (end, size);
    lo = std::min (lo, size);
    hi = std::min (hi, size);

    std::vector<float> paddedCurve (curve.begin(), curve.begin() + size);
    std::vector<float> paddedAmplitude (amplitude.begin(), amplitude.begin() + size);
    std::vector<bool> paddedVoiced (voiced.begin(), voiced.begin() + size);
    // Repeating the last pitch gives a midpoint that lands on the extra frame a real value. Being
    // unvoiced, that frame cannot enter the median itself.
    paddedCurve.push_back (curve[(size_t) size - 1]);
    paddedAmplitude.push_back (0.0f);
    paddedVoiced.push_back (false);
    return medianVoicedPitch (first, end, lo, hi, paddedCurve, paddedAmplitude, paddedVoiced);
}

float safeTrimmedMeanVoiced (const TrackAnalysis& record, int first, int end)
{
    const int size = (int) std::min (record.pitch.size(), record.voiced.size());
    // Both ends may equal size, as end is exclusive.
    first = juce::jlimit (0, size, first);
    end = juce::jlimit (0, size, end);
    return trimmedMeanVoiced (first, end, record.pitch, record.voiced);
}

} // namespace harlune
