/*
 * Derives the panel's pixel scales for time, pitch and amplitude from three sliders running from 0
 * to 1000, and scrolls by moving the panel inside its viewport, so its x and y turn negative as
 * the view goes right or down. Slider changes pass through zoomSlidersChanged, which sets the
 * scales first and then lets updateSize apply the lower limits and resize the panel. The scrolling
 * methods read those scales, so they must run after a zoom has taken effect. Playhead and preview
 * moves repaint as small an area as they can, and the whole panel when the view has just moved.
 */
#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

void TrackPanel::zoomSlidersChanged (bool keepViewOrigin)
{
    const double h = horizontalZoomSlider.getValue();
    const double v = verticalZoomSlider.getValue();
    const double a = amplitudeZoomSlider.getValue();

    // Pitch zoom is linear in the slider, while time zoom below squares the fraction to give finer
    // control at the wide end: a slider at 500 yields 0.25 of the range between the two limits.
    // zoomToTimeRange inverts this curve, so the two must change together.
    pixelsPerSemitone = minPixelsPerSemitone + (maxPixelsPerSemitone - minPixelsPerSemitone) * (float) (v / 1000.0);
    const auto fraction = (float) (h / 1000.0);
    pixelsPerSecond = minPixelsPerSecond + (maxPixelsPerSecond - minPixelsPerSecond) * (fraction * fraction);
    amplitudeScale = (float) (2.0 * a / 1000.0 + 0.35) * pixelsPerSemitone;

    const int W = viewport.getViewWidth();
    const int H = viewport.getViewHeight();
    const int X = getX(), Y = getY();
    // Size and position have to be read before updateSize, because the recentring below compares
    // the old size with the new one.
    const int oldWidth = getWidth(), oldHeight = getHeight();

    updateSize();
    rebuildNoteCache();

    if (! keepViewOrigin)
    {
        // Keep the point at the centre of the view where it was. A panel that had no size yet
        // has no such point: it stays where it is.
        int x = X, y = Y;
        // The view centre's share of the old width is kept. With X = -1000, W = 800 and a width
        // growing from 4000 to 8000, the share is (400 + 1000) / 4000 = 0.35, so x becomes -1000 -
        // 4000 * 0.35 = -2400, and (400 + 2400) / 8000 is 0.35 again.
        if (oldWidth > 0)
            x = roundHalfAwayFromZero ((double) X - (double) (getWidth() - oldWidth) * (((double) W / 2.0 - X) / oldWidth));
        if (oldHeight > 0)
            y = roundHalfAwayFromZero ((double) Y - (double) (getHeight() - oldHeight) * (((double) H / 2.0 - Y) / oldHeight));
        setTopLeftPosition (x, y);
    }

    if (editMode == temporaryNoteMode || (hoveredNote >= 0 && hoveredNote < (int) noteBounds.size()))
    {
        updateHandleAreas (false);
        updateHoverArea();
    }

    // A pending drawing's points are hit-tested by their boxes, which follow the new scale.
    if (editMode == pitchDrawingMode)
        layoutPitchDrawPoints();

    layoutEditControlBars();
    repaint();
}

TrackPanel::ViewState TrackPanel::getViewState() const
{
    return { horizontalZoomSlider.getValue(), amplitudeZoomSlider.getValue(), verticalZoomSlider.getValue(), getX(), getY() };
}

void TrackPanel::setViewState (const ViewState& state)
{
    // The sliders are set silently so that the scales are computed once, from all three values
    // together. The position comes last because its pixel offsets only fit the restored scales.
    horizontalZoomSlider.setValue (state.horizontalZoom, juce::dontSendNotification);
    amplitudeZoomSlider.setValue (state.amplitudeZoom, juce::dontSendNotification);
    verticalZoomSlider.setValue (state.verticalZoom, juce::dontSendNotification);
    zoomSlidersChanged (true);
    setTopLeftPosition (state.x, state.y);
}

void TrackPanel::updateSize()
{
    // At this lower limit the whole timeline just fits the viewport beside the scroll bar. The
    // division relies on a timelineLength that is not zero, which updateTimelineLength provides by
    // falling back to 60.
    minPixelsPerSecond = (float) (viewport.getWidth() - viewport.getScrollBarThickness()) / timelineLength;
    minPixelsPerSemitone = (float) mainComponent.getEditorHeight() / (float) (highestPitch - lowestPitch);
    pixelsPerSecond = std::max (pixelsPerSecond, minPixelsPerSecond);

    const float m = arrangement.maxSourceAmplitude;
    // Loud material is normalised: with m = 0.5 the scale is 0.8 / 0.5 * 0.45 = 0.72 of the view
    // height, so the peak reaches 0.36 of it. At 0.1 or below the factor stays at 0.8, which keeps
    // near silence from being blown up.
    amplitudeViewScale = (float) viewport.getViewHeight() * (m > 0.1f ? 0.8f / m : 0.8f) * 0.45f;
    if (m != lastMaxAmplitude)
    {
        overviewDirty = true;
        notesChangedBroadcaster.sendChangeMessage();
    }
    lastMaxAmplitude = m;

    setSize (roundHalfAwayFromZero (timelineLength * pixelsPerSecond),
             roundHalfAwayFromZero (pixelsPerSemitone * (float) (highestPitch - lowestPitch)));
}

void TrackPanel::updateTimelineLength()
{
    double latest = 0.0;
    const auto addClips = [&latest] (const Arrangement& a) {
        for (const auto& [id, clip] : a.clips)
            latest = std::max (latest, clip->getClipEnd());
    };

    addClips (arrangement);
    for (const auto* other : mainComponent.getTimelineCompanions())
        if (other != nullptr && other != &arrangement)
            addClips (*other);

    const auto a = (float) latest;
    // The extra tail is a tenth of the content, capped at 5: content ending at 20 gets 2 more
    // besides the margin, content ending at 100 gets 5. Only the length changes here; the panel
    // takes its new width at the next updateSize.
    timelineLength = a != 0.0f ? a + timelineMargin + std::min (5.0f, 0.1f * a) : 60.0f;

    overviewDirty = true;
    notesChangedBroadcaster.sendChangeMessage();
}

std::pair<float, float> TrackPanel::visibleTimeRange() const
{
    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : viewport.getViewWidth();
    // With x = -300, 100 pixels per second and a parent 800 wide, the result is 3 to 11 seconds.
    return { (float) -getX() / pixelsPerSecond, (float) (parentWidth - getX()) / pixelsPerSecond };
}

void TrackPanel::scrollToShowRange (ScrollRange range)
{
    const float a = range.start, b = range.end;
    const auto [t0, t1] = visibleTimeRange();
    // A partial overlap counts as in view and leaves x alone; ranges that merely touch do not.
    // Otherwise the middle of the range goes to the middle of the view.
    const bool inView = t0 < b && a < t1;
    const int newX = inView ? getX() : viewport.getViewWidth() / 2 - roundHalfAwayFromZero (pixelsPerSecond * (a + b) / 2.0f);
    const int H = viewport.getViewHeight();

    if (range.vertical)
    {
        const float m = (a + b) / 2.0f;
        if (const int clipId = clipAtTime (arrangement, m); clipId >= 0)
        {
            const auto& clip = *arrangement.getClip (clipId);
            if (const auto* source = arrangement.getSource (clip.sourceId); source != nullptr && ! source->pitch.empty())
            {
                const int n = (int) source->pitch.size();
                // The visible pitches, narrowed by one semitone at each edge so that a curve
                // grazing the border does not count as seen. With y = -200, 20 pixels per semitone
                // and H = 400, the view spans 10 to 30 semitones below highestPitch, and the
                // limits lie 11 and 29 below it.
                const float top = (float) highestPitch + (float) getY() / pixelsPerSemitone - 1.0f;
                const float bottom = top + 1.0f - (float) H / pixelsPerSemitone + 1.0f;
                const int from = juce::jlimit (0, n - 1, clip.frameAtTime (std::max (a, t0)));
                const int to = juce::jlimit (0, n - 1, clip.frameAtTime (std::min (b, t1)));

                bool seen = false;
                // One frame inside the limits is enough to leave the vertical position alone. If
                // none is, the pitch at the range's midpoint is centred.
                for (int f = from; f <= to && ! seen; ++f)
                    seen = source->pitch[(size_t) f] < top && source->pitch[(size_t) f] > bottom;

                if (! seen)
                {
                    const float p = source->pitch[(size_t) juce::jlimit (0, n - 1, clip.frameAtTime (m))];
                    setTopLeftPosition (newX, -(int) (((float) highestPitch - p) * pixelsPerSemitone - (float) H / 2.0f));
                    return;
                }
            }
        }
    }

    if (! inView)
        setTopLeftPosition (newX, getY());
}

void TrackPanel::scrollToTimeAndMeanPitch (bool withPitch, float time)
{
    int y = getY();
    if (withPitch && ! arrangement.clips.empty())
    {
        // Each note weighs the same whatever its length, and a source used by several clips counts
        // once per clip. Without notes the vertical position stays as it is.
        double sum = 0.0;
        int count = 0;
        for (const auto& [id, clip] : arrangement.clips)
            if (const auto* source = arrangement.getSource (clip->sourceId))
                for (const auto& note : source->notes)
                {
                    sum += note.pitch;
                    ++count;
                }

        if (count > 0)
        {
            const auto mean = (float) (sum / count);
            y = -(int) (((float) highestPitch - mean) * pixelsPerSemitone - (float) viewport.getViewHeight() / 2.0f);
        }
    }
    setTopLeftPosition (-(int) (pixelsPerSecond * time), y);
}

void TrackPanel::showNewTake (float time)
{
    scrollToTimeAndMeanPitch (true, time);
    // The mean of every note can lie far from the notes at the start (a take that begins low
    // and climbs, or a low voice at the default zoom): what is in view is fitted as well.
    if (viewport.getViewHeight() > 0)
        verticalAutoZoom();
}

void TrackPanel::zoomToTimeRange (float start, float end)
{
    const float e = std::min (timelineLength, end);
    // Written as a negation so that a NaN start is turned away along with an empty or reversed
    // range.
    if (! (e > start))
        return;

    // Solves the squared slider curve for the scale that makes the range fill the view. With
    // limits 10 and 410, a view 880 wide and 8 seconds, 110 pixels per second are needed: f = 100
    // / 400 = 0.25 and s = 500. A range too long for the lowest zoom makes f negative and s NaN,
    // which the negated test below rejects, as it does a range too short for the highest zoom.
    const float f = ((float) viewport.getViewWidth() / (e - start) - minPixelsPerSecond) / (maxPixelsPerSecond - minPixelsPerSecond);
    const float s = std::abs (std::sqrt (f)) * 1000.0f;
    if (! (s >= 0.0f && s <= 1000.0f))
        return;

    // Notified synchronously so that the scale is up to date when the next line turns start into
    // pixels.
    horizontalZoomSlider.setValue (s, juce::sendNotificationSync);
    setTopLeftPosition (-roundHalfAwayFromZero (start * pixelsPerSecond), getY());
}

void TrackPanel::keyZoomStep()
{
    if (keyZoomTime)
        horizontalZoomSlider.setValue (horizontalZoomSlider.getValue() * (keyZoomIn ? 1.015 : 0.985), juce::sendNotificationAsync);
    if (keyZoomPitch)
        verticalZoomSlider.setValue (verticalZoomSlider.getValue() * (keyZoomIn ? 1.04 : 0.96), juce::sendNotificationAsync);

    // The step that brings the counter to zero is the last one; resetting it keeps it from going
    // negative if another step arrives.
    if (--keyZoomStepsLeft <= 0)
    {
        keyZoomStepsLeft = 0;
        stopTimer (keyZoomTimer);
    }
}

juce::Rectangle<int> TrackPanel::playheadRepaintArea (float oldTime, float newTime) const
{
    if (mainComponent.getClock().nowMs() - lastMoveTimeMs < 100 || mainComponent.isTrackSwitcherShownOverEditor())
        return getLocalBounds();

    // The strip reaches from 1 pixel left of the earlier position to 31 right of the later one. At
    // 100 pixels per second, a move from 2.0 to 2.5 gives 199 to 281, clipped to the panel and the
    // visible rows.
    const int o = (int) std::floor (oldTime * pixelsPerSecond);
    const int n = (int) std::floor (newTime * pixelsPerSecond);
    const int d = std::abs (n - o);
    const int left = std::max (0, std::min (o, n) - 1);
    const int right = std::min (getWidth(), std::min (o, n) + d + 31);
    const int top = std::max (0, -getY());
    const int bottom = std::min (getHeight(), viewport.getViewHeight() - getY());
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

void TrackPanel::setPlayheadPosition (float time)
{
    if (time == playheadTime)
        return;

    if (followPlayhead)
    {
        const auto [t0, t1] = visibleTimeRange();
        if ((time < t0 || time > t1)
            && ! mainComponent.isMouseButtonDownOnEditor() && ! mainComponent.isMouseButtonDownOnAnyTrackSwitcher())
        {
            // Following turns the page, putting the playhead at the left edge, but waits while a
            // mouse button is held so that the content does not shift under a drag.
            setTopLeftPosition (-(int) (pixelsPerSecond * time), getY());
            verticalAutoZoomIfEnabled (VerticalAutoZoomOption::followCursor);
        }
    }

    // Must precede the assignment below, since the area has to cover the old playhead as well as
    // the new one.
    if (const auto area = playheadRepaintArea (playheadTime, time); ! area.isEmpty())
        repaint (area);

    playheadTime = time;
    notesChangedBroadcaster.sendChangeMessage();
}

void TrackPanel::setNotePreviewPosition (float time)
{
    if (time == notePreviewTime)
        return;
    const float oldTime = notePreviewTime;
    notePreviewTime = time;

    if (mainComponent.getClock().nowMs() - lastMoveTimeMs <= 100 || mainComponent.isTrackSwitcherShownOverEditor())
    {
        repaint();
        return;
    }

    // Only marked notes whose horizontal extent holds the old or the new position need repainting,
    // edges included. Without a marker or a matching note the whole panel is repainted.
    const auto [first, last] = notePreviewMarker;
    if (first != -1 && last >= first)
    {
        const int o = roundHalfAwayFromZero (oldTime * pixelsPerSecond);
        const int n = roundHalfAwayFromZero (time * pixelsPerSecond);
        juce::Rectangle<int> area;
        for (int k = std::max (0, first); k <= last && k < (int) noteBounds.size(); ++k)
        {
            const auto& r = noteBounds[(size_t) k];
            if ((r.getX() <= o && o <= r.getRight()) || (r.getX() <= n && n <= r.getRight()))
                area = area.isEmpty() ? r : area.getUnion (r);
        }
        if (! area.isEmpty())
        {
            repaint (area.expanded (8).getIntersection (getLocalBounds()));
            return;
        }
    }
    repaint();
}

} // namespace harlune
