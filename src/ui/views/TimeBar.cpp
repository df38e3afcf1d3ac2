/*
 * Turns mouse gestures on the time bar into marker requests, a cycle range or, when the editor has
 * no cycle mode, edits of time ranges. mouseMove decides what lies under the pointer, and the
 * press, drag and release that follow act on that stored answer. In cycle mode a drag changes only
 * dragRange; the release may copy it to cycleRange and calls notifyListeners(). The track panel
 * shares state both ways: the bar writes highlightRange to show a range there, and the panel
 * leaves its own requests in the same field for changeListenerCallback.
 */
#include "ui/views/TimeBar.h"

#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

namespace harlune
{

namespace
{
    constexpr float edgeZone = 5.0f;            // pixels either side of a range edge
    constexpr float shortestRange = 0.1f;       // seconds
    // Lower than 0.1, because a range widened to shortestRange can come out slightly shorter
    // through float rounding and must still pass the test in releaseCycle.
    constexpr float shortestSnappedRange = 0.09f;
    constexpr float markerLead = 8.0f;          // seconds playback may run into a new range

    const char* const markerTip = "Time Bar (Left-Click sets Marker)";
    const char* const cycleAreaTip = "Cycle Area";
}

TimeBar::TimeBar (TimeBarEditor& e, TrackPanel& panel, juce::Viewport& trackViewport)
    : editor (e),
      trackPanel (panel),
      viewport (trackViewport),
      barLabelFont (juce::Font ("Helvetica", 11.5f, juce::Font::plain).withExtraKerningFactor (0.04f).boldened()),
      beatLabelFont (juce::Font ("Helvetica", 9.0f, juce::Font::plain).withExtraKerningFactor (0.04f)),
      timeLabelFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain))
{
    trackPanel.positionBroadcaster.addChangeListener (this);
    trackPanel.addComponentListener (this);
}

TimeBar::~TimeBar()
{
    trackPanel.removeComponentListener (this);
    trackPanel.positionBroadcaster.removeChangeListener (this);
}

bool TimeBar::isCycleButtonEnabled() const
{
    // Component::isEnabled is false as well when any parent is disabled.
    return cycleButton == nullptr || cycleButton->isEnabled();
}

bool TimeBar::snapsFor (const juce::MouseEvent& e) const
{
    // Shift reverses the setting: with snapCycle on it frees the drag, with it off it snaps. It is
    // read from each event, so Shift can change the result in the middle of a drag.
    return trackPanel.snapCycle != e.mods.isShiftDown();
}

float TimeBar::snapTime (float time) const
{
    if (trackPanel.showBeats)
        return trackPanel.snapToBeatGrid (time);
    return std::round (time);   // whole seconds, halves away from zero
}

void TimeBar::showInTrackPanel (std::pair<float, float> shownRange, float hoverTime)
{
    trackPanel.highlightRange = shownRange;
    trackPanel.repaint();
    trackPanel.harmonyHoverTime = hoverTime;
    trackPanel.repaint();
}

//==================================================================================================
// Requests and the marker rule

void TimeBar::setMarkerAt (float start, float end)
{
    if (! editor.hasCycleMode())
        return;

    const float current = editor.isHostBound() ? playPosition : editor.getMainTrackTime();
    if (start <= current && current <= end)
        return;

    const float lead = start - current;
    // With playback running at 10 s, a range starting at 15 needs no request, since playback
    // reaches it within 8 s. One starting at 20, or lying wholly before 10, does. When stopped, or
    // in Digital Performer, any range that misses the position requests the marker.
    if (lead < 0.0f || lead > markerLead || ! editor.isPlaybackRunning() || editor.getHostKind() == HostKind::digitalPerformer)
        markerRequest = start;
}

void TimeBar::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // Same x and width as the panel, so an x in the bar is the same x in the panel and dividing by
    // pixelsPerSecond gives its time.
    setBounds (component.getX(), 0, component.getWidth(), height);
    repaint();
}

void TimeBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The panel's cycle request (the auto-cycle key, for one) shares its field with the shown range.
    const auto request = trackPanel.highlightRange;
    // Taken and cleared, so that the next message does not act on the same request again.
    trackPanel.highlightRange.first = -1.0f;

    setMarkerAt (request.first, request.second);

    if (! (request == cycleRange && cycleEnabled))
    {
        if (request.first >= 0.0f)
        {
            // dragRange follows too, because a click without a drag makes releaseCycle work on
            // dragRange as it stands.
            cycleRange = dragRange = request;
            cycleEnabled = true;
            notifyListeners();
        }
        repaint();
    }

    const float marker = trackPanel.requestedPlayTime;
    trackPanel.requestedPlayTime = -1.0f;
    if (marker >= 0.0f)
    {
        markerRequest = marker;
        notifyListeners();
    }
}

//==================================================================================================
// Mouse

void TimeBar::mouseMove (const juce::MouseEvent& e)
{
    const float x = e.position.x;
    if (! editor.hasCycleMode())
    {
        mouseMoveTimeRanges (x);
        return;
    }

    if (0.5f * (float) getHeight() > e.position.y)
    {
        pointerInCycleArea = false;
        showInTrackPanel ({ -1.0f, -1.0f }, -1.0f);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setTooltip (markerTip);
        return;
    }

    // Set before the button is checked, so a press in the lower half sets no marker even while the
    // cycle cannot be edited.
    pointerInCycleArea = true;
    if (! isCycleButtonEnabled())
        return;

    const float p = trackPanel.pixelsPerSecond;
    const float startX = cycleRange.first * p, endX = cycleRange.second * p;
    // With 50 pixels per second and a range of 2 to 4 s the edges lie at 100 and 200: x 103 hits
    // the start, 150 the inside, 210 the outside. Where both zones overlap in a short range, the
    // start wins.
    if (std::abs (x - startX) < edgeZone)
        hitKind = startEdge;
    else if (std::abs (x - endX) < edgeZone)
        hitKind = endEdge;
    else
        hitKind = x < startX || x > endX ? outsideRange : insideRange;

    setMouseCursor (hitKind == startEdge || hitKind == endEdge ? juce::MouseCursor::LeftRightResizeCursor
                                                               : juce::MouseCursor::NormalCursor);
    if (hitKind == outsideRange)
    {
        // The panel shows where a new range would begin.
        trackPanel.harmonyHoverTime = x / p;
        trackPanel.repaint();
        trackPanel.highlightRange = { -1.0f, -1.0f };
        trackPanel.repaint();
    }
    setTooltip (cycleAreaTip);
}

void TimeBar::mouseMoveTimeRanges (float x)
{
    const float p = trackPanel.pixelsPerSecond;
    const auto ranges = editor.getTimeRanges();
    rangeEdgeIndex = -1;
    // Stops at the first hit, so where two ranges meet, the earlier one in the list gives the
    // edge. The index refers to the order of getTimeRanges and is handed back to
    // moveTimeRangeEdge.
    for (size_t i = 0; i < ranges.size() && rangeEdgeIndex < 0; ++i)
    {
        if (std::abs (x - ranges[i].first * p) < edgeZone)
        {
            rangeEdgeIndex = (int) i;
            edgeIsStart = true;
        }
        else if (std::abs (x - ranges[i].second * p) < edgeZone)
        {
            rangeEdgeIndex = (int) i;
            edgeIsStart = false;
        }
    }
    setMouseCursor (rangeEdgeIndex >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void TimeBar::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    showInTrackPanel ({ -1.0f, -1.0f }, -1.0f);
}

void TimeBar::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // In time-range mode the cycle-area flag stays clear: every press sets the marker.
    if (! pointerInCycleArea)
    {
        markerRequest = e.position.x / trackPanel.pixelsPerSecond;
        notifyListeners();
    }
    mouseDownX = e.position.x;
}

void TimeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // Dragging past either end of the view scrolls it.
    beginDragAutoRepeat (100);
    // autoScroll needs the position in the view, not in the scrolled bar. The repeat set above
    // keeps this running while the pointer rests outside, and the middle height keeps the
    // scrolling horizontal.
    int pointerX = getX() + e.x;
    if (pointerX == -1)
        pointerX = viewport.getWidth() / 2;
    viewport.autoScroll (pointerX, viewport.getHeight() / 2, 0, 20);

    if (! editor.hasCycleMode() && rangeEdgeIndex >= 0)
    {
        editor.moveTimeRangeEdge (rangeEdgeIndex, e.position.x / trackPanel.pixelsPerSecond, edgeIsStart, false);
        repaint();
        return;
    }

    if (! editor.hasCycleMode() || ! pointerInCycleArea || ! isCycleButtonEnabled())
    {
        repaint();
        return;
    }

    dragCycle (e);
}

// Works from cycleRange and the press position, which stay fixed during the drag, so errors do not
// add up. At 50 pixels per second, a drag from 100 to 260 outside the range gives 2 to 5.2 s, or 2
// to 5 when snapped to whole seconds.
void TimeBar::dragCycle (const juce::MouseEvent& e)
{
    const bool snapping = snapsFor (e);
    const auto snapped = [&] (float t) { return snapping ? snapTime (t) : t; };
    const float p = trackPanel.pixelsPerSecond;
    const float x = e.position.x, x0 = mouseDownX, width = (float) getWidth();

    switch (hitKind)
    {
        case outsideRange:
            dragRange = x > x0 ? std::pair { snapped (x0 / p), snapped (x / p) }
                               : std::pair { snapped (std::max (x, 0.0f) / p), snapped (x0 / p) };
            break;

        case startEdge:
            if (const float t = snapped (std::max (x, 0.0f) / p); t < cycleRange.second - shortestRange)
                dragRange = { t, cycleRange.second };
            break;

        case endEdge:
            if (const float t = std::min (snapped (x / p), width / p); t > cycleRange.first + shortestRange)
                dragRange = { cycleRange.first, t };
            break;

        default:
        {
            // A move that would leave the bar is refused, not clamped.
            const float d = x0 - x;
            // Each end snaps on its own, so a move can change the length: with whole seconds, 2.3
            // to 4.6 s becomes 2 to 5.
            if (cycleRange.first * p - d >= 0.0f && cycleRange.second * p - d < width)
                dragRange = { snapped (cycleRange.first - d / p), snapped (cycleRange.second - d / p) };
            break;
        }
    }

    showInTrackPanel (dragRange, -1.0f);
    repaint();
}

void TimeBar::mouseUp (const juce::MouseEvent& e)
{
    if (! editor.hasCycleMode())
    {
        const float t = e.position.x / trackPanel.pixelsPerSecond;
        if (e.mods.isRightButtonDown())
        {
            // The span is 0.1 s around the pointer, shifted right near zero: 3 s gives 2.95 to
            // 3.05, 0.02 s gives 0 to 0.1.
            const float s = std::max (0.0f, t - 0.05f);
            editor.cutTimeRange (true, s, s + shortestRange);
        }
        else if (rangeEdgeIndex >= 0)
        {
            editor.moveTimeRangeEdge (rangeEdgeIndex, t, edgeIsStart, true);
        }
        repaint();
        return;
    }

    if (! pointerInCycleArea || ! isCycleButtonEnabled())
    {
        repaint();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        cycleRange = dragRange = { noRange, noRange };
        cycleEnabled = false;
        notifyListeners();
    }
    else
    {
        releaseCycle (e);
    }

    // Only now, since releaseCycle still reads hitKind.
    hitKind = noHit;
    showInTrackPanel ({ -1.0f, -1.0f }, -1.0f);
    repaint();
}

void TimeBar::releaseCycle (const juce::MouseEvent& e)
{
    // A click in the cycle area while no range exists proposes no range: widening it would make a
    // range around the no-range value with cycling on. Nothing changes.
    if (dragRange.first <= -0.5f)
        return;

    auto [s, end] = dragRange;
    // Without snapping, a range of 3.00 to 3.02 s is widened around its middle to 2.96 to 3.06.
    // With snapping it is left alone, and one of zero length fails the next test, so the old cycle
    // stays.
    if (end - s < shortestRange && ! snapsFor (e))
    {
        const float m = (s + end) / 2.0f;
        s = m - shortestRange / 2.0f;
        end = m + shortestRange / 2.0f;
        dragRange = { s, end };
    }

    if (end - s >= shortestSnappedRange)
    {
        cycleRange = { s, end };
        // A new range turns cycling on and requests the marker at once. A changed range keeps
        // cycling on or off as it was and lets setMarkerAt decide.
        if (hitKind == outsideRange)
        {
            cycleEnabled = true;
            markerRequest = s;
        }
        else
        {
            setMarkerAt (s, end);
        }
    }
    notifyListeners();
}

void TimeBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! isCycleButtonEnabled())
        return;

    const float p = trackPanel.pixelsPerSecond;
    const float x = e.position.x;
    if (e.position.y > 0.5f * (float) getHeight() && cycleRange.first * p < x && x < cycleRange.second * p)
    {
        cycleEnabled = ! cycleEnabled;
        notifyListeners();
    }
}

void TimeBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Every wheel turn scrolls the view sideways.
    auto sideways = wheel;
    // Both directions add up: deltas of 0.1 and 0.3 scroll by 0.4 sideways.
    sideways.deltaX += wheel.deltaY;
    sideways.deltaY = 0.0f;
    viewport.mouseWheelMove (e.getEventRelativeTo (&viewport), sideways);
}

} // namespace harlune
