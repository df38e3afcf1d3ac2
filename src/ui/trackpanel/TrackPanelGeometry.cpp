/*
 * Converts between document coordinates (frames, pitches, levels) and panel pixels, and finds what
 * lies under the mouse. getNoteBounds turns a note into a rectangle, and the hit tests work on
 * such rectangles, cached in noteBounds for the panel's own notes and computed on the spot for
 * reference tracks. Hovering is stateful: hoveredNote is set first, hoverArea is derived from it,
 * and the next hit test consults both.
 */
#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    /** Analysis frames per second of a 44.1 kHz source, for a clip without a source. */
    constexpr float defaultFrameRate = 44100.0f / 256.0f;

    float frameRateOf (const TrackAnalysis* source)
    {
        // Written as a negated comparison so that a NaN duration also takes the default, as zero
        // and negative ones do.
        if (source == nullptr || ! (source->frameDuration > 0.0f))
            return defaultFrameRate;
        return 1.0f / source->frameDuration;
    }

    /** The displayed amplitude of a frame: level x gain (1 where no gain is stored). */
    float displayedAmplitude (const TrackAnalysis& source, int frame)
    {
        if (frame < 0 || frame >= (int) source.amplitude.size())
            return 0.0f;
        const float gain = frame < (int) source.muteGain.size() ? source.muteGain[(size_t) frame] : 1.0f;
        return source.amplitude[(size_t) frame] * gain;
    }

    bool frameIsHidden (const Clip& clip, int frame)
    {
        // Both ends of a range are hidden: a range from 10 to 20 hides frame 20 but not 21.
        return std::any_of (clip.hiddenRanges.begin(), clip.hiddenRanges.end(),
                            [frame] (const FrameRange& r) { return r.first <= frame && frame <= r.last; });
    }
}

// The rectangle is centred vertically on the pitch and its height follows the loudest displayed
// frame. A first visible frame of -1 means that the note's own frames are used. Another
// arrangement supplies only the clip and source; scale and pitch range stay this panel's.
juce::Rectangle<int> TrackPanel::getNoteBounds (int clipId, std::pair<int, int> noteFrames, float pitch,
                                                Arrangement* other, std::pair<int, int> visibleFrames) const
{
    const Arrangement& a = other != nullptr ? *other : arrangement;
    const auto [start, end] = visibleFrames.first != -1 ? visibleFrames : noteFrames;

    const auto* clip = a.getClip (clipId);
    if (clip == nullptr)
        return {};
    const auto* source = a.getSource (clip->sourceId);

    const float startTime = clip->timeAtFrame (start);
    const float endTime = clip->timeAtFrame (end);

    float peak = 0.01f;
    if (source != nullptr)
        for (int f = std::max (0, start); f < end && f < (int) source->amplitude.size(); ++f)
            peak = std::max (peak, displayedAmplitude (*source, f));
    // With a peak of 0.3 the factor is 0.62, and an amplitudeScale of 55 then gives a height of 36
    // pixels (34.1 rounded up, plus 1). An empty frame range gets the same factor as the minimum
    // peak, 0.04.
    const float factor = start >= end ? 0.04f : (peak + 0.01f) * 2.0f;

    const float height = std::max (1.0f, std::ceil (factor * amplitudeScale) + 1.0f);
    const float width = std::max (1.0f, (endTime - startTime) * pixelsPerSecond);
    // A pitch lies half a row above its row's lower edge: with lowestPitch 36 and 10 pixels per
    // semitone, pitch 60 is centred 245 pixels above the panel's bottom.
    const float y = (float) getHeight() - (pitch - (float) lowestPitch + 0.5f) * pixelsPerSemitone - 0.5f * height;
    const float x = startTime * pixelsPerSecond;

    return { roundHalfAwayFromZero (x), roundHalfAwayFromZero (y), roundHalfAwayFromZero (width),
             roundHalfAwayFromZero (height) };
}

TrackPanel::VisibleFrameRange TrackPanel::getVisibleFrameRange (int clipId, juce::Graphics& g, Arrangement* other) const
{
    return getVisibleFrameRange (clipId, g.getClipBounds(), other);
}

TrackPanel::VisibleFrameRange TrackPanel::getVisibleFrameRange (int clipId, juce::Rectangle<int> area, Arrangement* other) const
{
    const Arrangement& a = other != nullptr ? *other : arrangement;
    const auto* clip = a.getClip (clipId);
    const auto* source = clip != nullptr ? a.getSource (clip->sourceId) : nullptr;

    VisibleFrameRange r;
    // Whole frames per pixel, at least 1: about 172 frames per second at 50 pixels per second
    // gives a step of 3.
    r.frameStep = std::max (1, (int) std::floor (frameRateOf (source) / pixelsPerSecond));

    // Widens the area by 4 pixels on the left without going below 0: an area from 100 to 300
    // becomes 96 to 304.
    const int left = area.getX() < 5 ? 4 : area.getX();
    r.leftPx = left - 4;
    r.rightPx = std::min (getWidth(), area.getWidth() + left + 4);

    if (clip != nullptr)
    {
        const int s = clip->frameAtTime ((float) r.leftPx / pixelsPerSecond);
        // Rounds down to a multiple of the step, so that stepping through the curve meets the same
        // frames wherever the area begins. Frame 105 with step 3 gives 102.
        r.firstFrame = std::max (0, s - 1 - ((s - 1) % r.frameStep));
        r.lastFrame = clip->frameAtTime ((float) r.rightPx / pixelsPerSecond) + 1;
        const int curveLength = source != nullptr ? (int) source->pitch.size() : 0;
        // lastFrame is inclusive; without a curve it becomes -1, which lies before firstFrame and
        // makes the range empty.
        if (r.lastFrame >= curveLength)
            r.lastFrame = curveLength - 1;
    }

    // Rows count down from highestPitch at the top: with highestPitch 84 and 10 pixels per
    // semitone, an area starting at y 95 gives row 74.
    const int rowAbove = highestPitch - (int) std::floor ((float) area.getY() / pixelsPerSemitone) - 1;
    r.highestVisiblePitch = std::min (highestPitch, rowAbove);
    r.lowestVisiblePitch = std::max (lowestPitch, rowAbove - (int) std::floor ((float) area.getHeight() / pixelsPerSemitone) - 1);
    return r;
}

// Derives the area in which the hovered note keeps the mouse. It reads hoveredNote, so that must
// be set beforehand; an index outside the cache gives an empty area.
void TrackPanel::updateHoverArea()
{
    juce::Rectangle<int> source;
    bool hasSource = false;
    if (editMode == temporaryNoteMode)
    {
        if (hasTemporaryNote || hoveredNote != -1)
        {
            source = temporaryNoteBounds;
            hasSource = true;
        }
    }
    else if (hoveredNote >= 0 && hoveredNote < (int) noteBounds.size())
    {
        source = noteBounds[(size_t) hoveredNote];
        hasSource = true;
    }

    if (! hasSource)
    {
        hoverArea = {};
        return;
    }

    const int x = source.getX(), y = source.getY();
    const int w = std::max (source.getWidth(), 0);
    const int h = std::max (source.getHeight(), -16);
    const int d = (int) handleSize;
    const int d2 = d / 2;

    int left, right, top, bottom;
    // A note too narrow for three handles gets a fixed width around its centre. With handles of 8,
    // a note at x 100 and 10 wide gives 87 to 123, while one 60 wide gives 96 to 164.
    if (3 * d + 2 > w)
    {
        const int c = (2 * x + w) / 2;
        left = c - (2 * d + 2);
        right = c + (2 * d + 2);
    }
    else
    {
        left = x - d2;
        right = x + w + d2;
    }

    // The same choice vertically, with 8 pixels of space above and below a tall enough note: y 200
    // and height 20 give 188 to 232 for handles of 8.
    if (2 * d + 2 > h + 16)
    {
        const int c = (2 * y + h) / 2;
        top = c - (d + 2);
        bottom = c + d + 2;
    }
    else
    {
        top = y - 8 - d2;
        bottom = y + h + 8 + d2;
    }

    hoverArea = { left, top, right - left, bottom - top };
}

namespace
{
    /** The zone in which a note catches the mouse: its width, from 34 pixels above it to 68 below. */
    bool inNoteZone (const juce::Rectangle<int>& r, juce::Point<int> p)
    {
        return r.getX() <= p.x && p.x < r.getX() + std::max (r.getWidth(), 0)
            && r.getY() - 34 <= p.y && p.y < r.getY() + std::max (r.getHeight(), -68) + 68;
    }
}

int TrackPanel::hitTestNote (juce::Point<int> p) const
{
    // An index left over from before a rebuild that shortened the cache names no note.
    if (hoveredNote >= 0 && hoveredNote < (int) noteBounds.size())
    {
        const auto& a = hoverArea;
        // The hovered note is tried first and keeps the mouse even where another note's zone
        // overlaps, down to 30 pixels below its area.
        if (a.getX() <= p.x && p.x < a.getRight() && a.getY() <= p.y && p.y < a.getY() + std::max (a.getHeight(), -30) + 30)
            return hoveredNote;
    }

    // Among overlapping zones the lowest index wins. noteHidden is read with the same index as
    // noteBounds, so the two must stay equally long.
    for (size_t k = 0; k < noteBounds.size(); ++k)
        if (! noteHidden[k] && inNoteZone (noteBounds[k], p))
            return (int) k;
    return -1;
}

void TrackPanel::updateHoveredNote (const juce::MouseEvent& e, bool strictZones)
{
    updateHoveredNoteAt (e.getPosition(), strictZones);
}

void TrackPanel::updateHoveredNoteAt (juce::Point<int> p, bool strictZones)
{
    int k = -1;
    if (strictZones)
    {
        // The strict test ignores hoverArea, so the current note gets no preference over its
        // neighbours.
        for (size_t i = 0; i < noteBounds.size() && k == -1; ++i)
            if (! noteHidden[i] && inNoteZone (noteBounds[i], p))
                k = (int) i;
    }
    else
        k = hitTestNote (p);

    if (k != hoveredNote)
    {
        // Must precede updateHoverArea, which reads it. When no note is hit, hoverArea is left
        // alone, since hitTestNote reads it only for a valid hoveredNote.
        hoveredNote = k;
        clearHandleAreas();
        if (k != -1)
        {
            updateHoverArea();
            updateHandleAreas (true);
        }
        repaint();
    }

    // Refreshed on every call, even when the hovered note stays the same, because the mouse can
    // cross the note's rectangle inside the wider zone.
    mouseInHoveredNote = hoveredNote >= 0 && hoveredNote < (int) noteBounds.size()
                      && noteBounds[(size_t) hoveredNote].contains (p);
}

bool TrackPanel::selectReferenceTrackAt (juce::Point<float> position)
{
    int colourMode = 0;
    const auto refs = mainComponent.getReferenceTracks (colourMode);
    if (refs.empty())
        return false;

    const juce::Point<int> p (roundHalfEven ((double) position.x), roundHalfEven ((double) position.y));
    const float t = (float) p.x / pixelsPerSecond;

    // Goes from last to first, so where reference notes overlap, the later track is found.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it)
    {
        auto* other = *it;
        if (other == nullptr)
            continue;
        auto& a = other->getArrangement();
        const int clipId = clipAtTime (a, t);
        if (clipId < 0)
            continue;

        const auto& clip = *a.getClip (clipId);
        const auto* source = a.getSource (clip.sourceId);
        if (source == nullptr)
            continue;

        for (const auto& note : source->notes)
        {
            const auto r = getNoteBounds (clipId, { note.start, note.end }, note.pitch, &a);
            if (! r.contains (p))
                continue;

            if (const int f = clip.frameAtTime (t); f != -1)
            {
                const int cy = r.getY() + r.getHeight() / 2;
                const float o = (displayedAmplitude (*source, f) + 0.01f) * amplitudeScale;
                // Moves only when the point is inside the level outline at that frame: level 0.3
                // at scale 55 around y 200 accepts 184 to 216. A point elsewhere in the rectangle
                // still ends the search and returns true.
                if ((float) cy - o + 1.0f <= (float) p.y && (float) p.y <= (float) cy + o - 1.0f)
                    mainComponent.moveToReferenceTrack (*other);
            }
            return true;
        }
    }
    return false;
}

int TrackPanel::clipAtTime (const Arrangement& a, float time)
{
    // The end is exclusive, so a time where two clips meet belongs to the later one. A clip whose
    // frame is hidden there is passed over, which lets another clip at that time be found.
    for (const auto& [id, clip] : a.clips)
        if (clip->getStartTime() <= (double) time && (double) time < clip->getClipEnd()
            && ! frameIsHidden (*clip, clip->frameAtTime (time)))
            return id;
    return -1;
}

} // namespace harlune
