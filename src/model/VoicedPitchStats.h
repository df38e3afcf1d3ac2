#pragma once

#include "model/NoteTransition.h"

#include <optional>
#include <vector>

/** Summaries of a stretch of a per-frame pitch curve (semitones), with its voiced flags and
    amplitudes: the pitch of a note and the frames where the glide between two notes settles.
    Ranges are half-open [first, end). Single precision; nearest() below means rounding half
    away from zero in float. Every one of them keeps its reads inside the curves whatever frames
    it is given (a note or transition of a record may reach its last frame). Pure functions on
    caller-owned data: any thread. */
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
    [lo, hi], then to the frame in the middle of the range.

    The curves count as long as the shortest of them; frame numbers are kept within 0 .. that
    length, and the frame just past the end counts as unvoiced and silent. whenEmpty is the
    answer for curves without frames. */
float medianVoicedPitch (int first, int end, int lo, int hi, const std::vector<float>& pitch,
                         const std::vector<float>& amplitude, const std::vector<bool>& voiced,
                         float whenEmpty = 0.0f);

/** The pitch of [first, end) from the densest middle part of its sorted voiced values: the
    mean of up to six values, else a line fitted to a window grown from the middle of the
    sorted values while the next value lies within 0.6 semitone of it. The range is kept
    within the curves (pitch and voicing as long as the shorter of them). */
float trimmedMeanVoiced (int first, int end, const std::vector<float>& pitch, const std::vector<bool>& voiced);

/** The frames on each side of note boundary c where the pitch has settled on that side's note,
    searching at most 45 % of leftSpan / rightSpan frames away (to frame 0 / the end when a
    span is 0). Nothing when the frames the search would visit do not lie inside the curves
    (c outside them, a negative span, c - leftSpan < 0 or c + rightSpan beyond the end). */
std::optional<TransitionBounds> findTransitionBounds (const std::vector<float>& pitch, const std::vector<bool>& voiced,
                                                      int c, int leftSpan, int rightSpan);

/** The note left of a boundary takes the boundary's fade-out side and its coreEnd. */
void applyBoundaryToLeft (NoteTransition& left, const TransitionBounds& boundary);
/** The note right of a boundary takes the boundary's fade-in side and its coreStart. */
void applyBoundaryToRight (NoteTransition& right, const TransitionBounds& boundary);

} // namespace harlune
