#pragma once

#include "ui/views/TimeBarEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace harlune
{

class TrackPanel;

/** The 34-pixel ruler above the track panel: the time axis in minutes and seconds, or in bars and
    beats while the panel shows its beat grid. Its upper half sets the playback marker; its lower
    half, the cycle area, draws, moves and resizes the cycle range, a double-click switches
    cycling and a right-click clears the range (cycle mode). In an editor of a plug-in without a
    host document (time-range mode) it shows the editor's time ranges instead, shades the time
    outside them, moves a range edge that is dragged and cuts the ranges at a right-click.

    The bar has the track panel's x and width, so a time t lies at t x pixels per second in both.
    It holds no document data: it keeps the cycle range and the marker request and tells its
    listeners (the editor) with a synchronous change message after each change.

    Split by concern: TimeBar.cpp (requests, marker rule, mouse), TimeBarPaint.cpp.

    Threads: message thread only. */
class TimeBar : public juce::Component,
                public juce::ComponentListener,
                public juce::ChangeBroadcaster,
                public juce::ChangeListener,
                public juce::SettableTooltipClient
{
public:
    /** What a drag in the cycle area acts on. */
    enum HitKind
    {
        noHit = 0,
        outsideRange = 1,   // draws a new range
        insideRange = 2,    // moves the range
        startEdge = 3,
        endEdge = 4
    };

    static constexpr float noRange = -1000.0f;
    static constexpr int height = 34;

    /** Follows the track panel's moves and resizes and listens to its position broadcaster (its
        cycle and marker requests). */
    TimeBar (TimeBarEditor& editor, TrackPanel& trackPanel, juce::Viewport& trackViewport);
    ~TimeBar() override;

    /** The control bar's cycle button: while it (with its parents) is disabled the cycle area is
        inert. Null, as in an editor without a control bar, counts as enabled. */
    void setCycleButton (juce::Component* button) noexcept { cycleButton = button; }

    /** The marker rule for a range just set: moves the marker request to the range start unless
        playback runs and continues into the range within 8 seconds. Notifies no one. */
    void setMarkerAt (float start, float end);

    //==============================================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    /** Follows the track panel: (panel x, 0, panel width, 34). */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    /** Takes the track panel's cycle and marker requests. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================================
    // Shared with the editor, which takes the marker request and reads the cycle

    float markerRequest = -1.0f;                  // seconds; -1 none
    float playPosition = 0.0f;                    // seconds, as the editor last set it
    bool cycleEnabled = false;
    int hitKind = noHit;
    std::pair<float, float> cycleRange { noRange, noRange };   // committed
    std::pair<float, float> dragRange { noRange, noRange };    // proposed during a drag, and painted

private:
    friend struct TimeBarProbe;

    bool isCycleButtonEnabled() const;
    /** Snapping applies when the panel's "Snap Cycle" flag differs from the Shift key. */
    bool snapsFor (const juce::MouseEvent& e) const;
    float snapTime (float time) const;
    void showInTrackPanel (std::pair<float, float> shownRange, float hoverTime);
    void notifyListeners() { sendSynchronousChangeMessage(); }

    void mouseMoveTimeRanges (float x);
    void dragCycle (const juce::MouseEvent& e);
    void releaseCycle (const juce::MouseEvent& e);

    // Painting (TimeBarPaint.cpp)
    void paintBackground (juce::Graphics& g, float a, float b, float f);
    void paintBarsAndBeats (juce::Graphics& g, float a, float b, float f);
    void paintMinutesAndSeconds (juce::Graphics& g, float a, float b, float f);
    void paintCycleRange (juce::Graphics& g);
    void paintTimeRanges (juce::Graphics& g, float f);

    TimeBarEditor& editor;
    TrackPanel& trackPanel;
    juce::Viewport& viewport;
    juce::Component* cycleButton = nullptr;

    bool pointerInCycleArea = false;
    float mouseDownX = 0.0f;
    int rangeEdgeIndex = -1;
    bool edgeIsStart = true;

    juce::Font barLabelFont, beatLabelFont, timeLabelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeBar)
};

} // namespace harlune
