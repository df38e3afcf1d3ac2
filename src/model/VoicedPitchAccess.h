#pragma once

// The model's bounded access to the voiced-pitch statistics and signal helpers of the foundation:
// the statistics trust their callers to keep every visited frame inside the curves, and a record's
// notes and transitions may reach the last frame, so these wrappers keep every call in bounds.

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/NoteTransition.h"

#include <optional>
#include <vector>

namespace harlune
{

class TrackAnalysis;

/** The bounds a note boundary gives its two notes (see findTransitionBounds). */
struct NoteBoundary
{
    int leftIfVoiced = 0;
    int rightIfVoiced = 0;
    int left = 0;
    int right = 0;
};

/** The transition bounds around boundary frame c of the record's pitch curve, or nothing when the
    frames it would visit do not lie inside the curve. */
std::optional<NoteBoundary> describeNoteBoundary (const TrackAnalysis& record, int c, int leftSpan, int rightSpan);

/** The left note takes the boundary's fade-out side and its coreEnd. */
void applyBoundaryToLeft (NoteTransition& left, const NoteBoundary& boundary);
/** The right note takes the boundary's fade-in side and its coreStart. */
void applyBoundaryToRight (NoteTransition& right, const NoteBoundary& boundary);

/** medianVoicedPitch over the given curve with the record's analysed amplitude and voicing, the
    frames kept inside the curves; fallback when the record has no frames. */
float safeMedianVoicedPitch (const TrackAnalysis& record, const std::vector<float>& curve, int first, int end, int lo,
                             int hi, float fallback);

/** trimmedMeanVoiced over the record's pitch and voicing, the range kept inside the curves. */
float safeTrimmedMeanVoiced (const TrackAnalysis& record, int first, int end);

} // namespace harlune
