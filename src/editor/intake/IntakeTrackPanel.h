#pragma once

namespace harlune
{

/** What the analysis road needs of the editor's track panel (the panel implements it; tests use
    fakes).

    Threads: message thread only. */
class TrackPanelServices
{
public:
    virtual ~TrackPanelServices() = default;

    /** Brings the panel in line with the document after clips were added or restored. The first
        flag is the editor's clips-shown flag as it was before the change. */
    virtual void arrangementChanged (bool clipsWereShown, bool second, bool third) = 0;

    /** Scrolls horizontally to the time (seconds) and, when asked, vertically to the mean pitch
        of all notes. */
    virtual void scrollToTimeAndMeanPitch (float timeSeconds, bool scrollToMeanPitch) = 0;

    /** Recomputes the zoom-derived sizes and sets the panel's bounds. */
    virtual void updateSize() = 0;
};

} // namespace harlune
