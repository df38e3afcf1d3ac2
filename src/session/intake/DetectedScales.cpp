/*
 * Ranks scale candidates from a pitch class histogram and offers the first to the side bar.
 */
#include "session/intake/DetectedScales.h"

namespace harlune
{

void detectScales (const Arrangement& arrangement, DetectedScales& detected, IntakeSideBar& sideBar, bool apply)
{
    detected.candidates = rankScaleCandidates (pitchClassHistogram (arrangement));
    detected.root = detected.candidates.front().root;
    detected.scaleIndex = detected.candidates.front().scaleIndex;

    sideBar.enableDetectedScalesButton();

    // A root without a scale counts as unselected, so it is replaced too.
    if (apply && ! isScaleSelected (sideBar.getScale()))
    {
        sideBar.selectScaleRoot (detected.root);
        sideBar.selectScaleIndex (detected.scaleIndex);
    }
}

} // namespace harlune
