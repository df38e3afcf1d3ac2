#pragma once

#include <vector>

/** Summaries of a stretch of a per-frame pitch curve (semitones), with its voiced flags and
    amplitudes: the pitch of a note and the frames where the glide between two notes settles.
    Ranges are half-open [first, end). Single precision; nearest() below means rounding half
    away from zero in float. Pure functions on caller-owned data: any thread. */
namespace harlune
{

struct LinearFit
{
    float intercept = 0.0f;
    float slope = 0.0f;
    float spreadX = 0.0f; // population standard deviation of the positions
    float spreadY = 0.0f; // population standard deviation of the values
};

struct TransitionBounds
{
    int leftIfVoiced = 0;
    int rightIfVoiced = 0;
    int left = 0;
    int right = 0;
};

/** Least-squares line through (i, values[i]) for i in [first, end); slope 0 when all values
    are equal. An empty range gives NaN. */
LinearFit linearFit (const float* values, int first, int end);

/** A robust pitch of [first, end) from its voiced frames louder than half the range's mean
    amplitude: the median, then the median of the run of values that lie within a semitone of
    it. Falls back to a voiced neighbour frame, then to the voiced frame nearest the middle of
    [lo, hi], then to the frame in the middle of the range. */
float medianVoicedPitch (int first, int end, int lo, int hi, const std::vector<float>& pitch,
                         const std::vector<float>& amplitude, const std::vector<bool>& voiced);

/** The pitch of [first, end) from the densest middle part of its sorted voiced values: the
    mean of up to six values, else a line fitted to a window grown from the middle of the
    sorted values while the next value lies within 0.6 semitone of it. */
float trimmedMeanVoiced (int first, int end, const std::vector<float>& pitch, const std::vector<bool>& voiced);

/** The frames on each side of note boundary c where the pitch has settled on that side's note,
    searching at most 45 % of leftSpan / rightSpan frames away (to frame 0 / the end when a
    span is 0). The caller keeps c - leftSpan >= 0 and c + rightSpan <= pitch size. */
TransitionBounds findTransitionBounds (const std::vector<float>& pitch, const std::vector<bool>& voiced,
                                       int c, int leftSpan, int rightSpan);

} // namespace harlune
