#pragma once

namespace harlune
{

/** What the intake calls on the editor's track panel. The track panel offers these as its own
    methods; the editor, which sits above it, passes the intake its panel through this until the
    editor holds the panel itself. Tests use fakes.

    Threads: message thread only. */
class IntakeTrackPanel
{
public:
    virtual ~IntakeTrackPanel() = default;

    /** Brings the panel in line with the document after clips were added or restored: timeline
        length, zoom sliders, the view fitted to the clips (fitHorizontalZoom) and to the pitch and
        amplitude range (fitAmplitude, once per panel), and the selection reset unless
        keepSelection. */
    virtual void arrangementChanged (bool fitHorizontalZoom, bool fitAmplitude, bool keepSelection) = 0;

    /** The first view of a newly analysed take: scrolled to the time (seconds) and vertically to
        the notes there. */
    virtual void showNewTake (float timeSeconds) = 0;

    /** Recomputes the zoom-derived sizes and sets the panel's bounds. */
    virtual void updateSize() = 0;
};

} // namespace harlune
