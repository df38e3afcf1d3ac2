#pragma once

#include "model/BeatGrid.h"

#include <vector>

namespace harlune
{

// The timing of one musical context of a host document: its beat grid, the length the grid
// covers and the host's tempo entries. Owned by the document controller, guarded by its own
// reader-writer lock.
struct ContextTiming
{
    struct TempoPair
    {
        double seconds = 0.0;
        double quarters = 0.0;
    };

    BeatGrid grid;
    float length = 0.0f;
    std::vector<TempoPair> tempoPairs; // in the host's order
};

// Seconds at quarter position q by the tempo pairs of timing: linear within the segment of
// neighbouring pairs that holds q, and along the last segment before the first pair and after
// the last. Null timing or fewer than 2 pairs give 0; a segment of zero length gives its start.
// The caller holds the controller's read lock.
double contextSecondsForQuarter (const ContextTiming* timing, double q);

} // namespace harlune
