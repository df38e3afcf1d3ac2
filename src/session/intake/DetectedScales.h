#pragma once

#include "analysis/ScaleDetection.h"
#include "session/intake/IntakeSideBar.h"

#include <cstdint>
#include <vector>

namespace harlune
{

/** The document's detected scales (the session keeps them), written by detectScales and kept in
    project files. */
struct DetectedScales
{
    int32_t root = 0;
    int32_t scaleIndex = 0;
    std::vector<ScaleCandidate> candidates;
};

/** Estimates the document's key from the pitch of all its sources, fills the detected members,
    enables the side bar's detected-scales button and, when apply is set and the side bar shows no
    scale, selects the best candidate there.

    Threads: message thread; reads the sources without a lock (the render paths only read). */
void detectScales (const Arrangement& arrangement, DetectedScales& detected, IntakeSideBar& sideBar, bool apply);

} // namespace harlune
