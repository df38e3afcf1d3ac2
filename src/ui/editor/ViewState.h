#pragma once

#include <cstdint>

namespace harlune
{

/** One editor's view as MainComponent::captureViewState reads it, for another editor or window
    to apply: a plain value that refers back to nothing. */
struct ViewState
{
    int32_t trackPanelX = 0, trackPanelY = 0;   // the track panel's position in its viewport
    double horizontalZoom = 0.0, amplitudeZoom = 0.0, verticalZoom = 0.0;
    int32_t editMode = 0;
    bool lineView = false;                      // the pitch-track view
    bool colourRelativeToNote = true;
    bool showScaleColours = false;
    bool sideBarShown = false;
    bool overviewShown = false;
    int32_t sideBarScroll = 0;
    // The side bar's part
    bool beats = false;
    bool scale = false;
    int32_t grid = 0;
    int32_t doubleClickSnap = 0;
};

} // namespace harlune
