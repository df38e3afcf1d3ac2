// What each edit mode draws over the notes and curves: the onset lines and the boundary glyph of
// timing mode, the points and pen circle of pitch drawing, the temporary note, the connectors and
// the split and merge previews of notes +/- mode, and the harmony strip.

#include "ui/trackpanel/TrackPanel.h"

#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    /** The segment rule's length for a span: 10 frames, or 0.4 of a span of 23 frames or less. */
    int segmentLength (int span)
    {
        // A span of 5 gives 2 frames, 23 gives 9 and 24 gives 10, so the length stays close to
        // continuous at the switch. Taking this length off both ends of a span of zero or more
        // cannot make them cross: a span of 4 gives 2, and both ends meet in the middle.
        return span <= 23 ? roundHalfAwayFromZero (0.4f * (float) span) : 10;
    }

    /** The two frames of a transition and the measuring-range end on each side of a boundary. */
    struct Boundary
    {
        // These default to 0, but boundaryAt fills all four together or returns nothing, so a
        // Boundary from it is never half set.
        int first = 0, second = 0;
        int leftCoreEnd = 0, rightCoreStart = 0;
    };

    // Renames the fields of findTransitionBounds for the previews: the IfVoiced pair becomes the
    // transition's two frames, the plain pair the ends of the measuring ranges. The lengths are
    // those of the notes on either side of the frame, which in a preview may be notes that don't
    // exist yet. When there is no result, the callers draw no preview.
    std::optional<Boundary> boundaryAt (const TrackAnalysis& source, int frame, int leftLength, int rightLength)
    {
        const auto b = findTransitionBounds (source.pitch, source.voiced, frame, leftLength, rightLength);
        if (! b.has_value())
            return std::nullopt;
        return Boundary { b->leftIfVoiced, b->rightIfVoiced, b->left, b->right };
    }

    int lengthOf (const NoteRange& note) { return note.end - note.start; }
}

//==================================================================================================
// Timing

void TrackPanel::paintTimingOverlay (juce::Graphics& g)
{
    // The grid stays in a local because lines refers into it.
    const auto grid = buildBeatGrid();
    const auto& lines = grid.extra;
    const float b = brightnessFactor();
    // Brightness above 1 is softened, so 1.5 gives about 1.28; at 1 or below the factor stays 1
    // and the onset colours are not dimmed.
    const float q = b > 1.0f ? std::pow (b, 0.6f) : 1.0f;
    const auto shadow = scaled (0x40141414, q);
    // The height of the viewport's middle in panel coordinates. With a view 600 high and the panel
    // at y = -200, it is 300 + 200 = 500.
    const float my = (float) viewport.getViewHeight() / 2.0f - (float) getY();
    const float H = (float) getHeight();
    // Measuring against the grid needs an interval, hence at least two lines.
    const bool onBeats = showBeats && lines.size() >= 2;

    for (const auto& [clipId, slots] : clipDrawSlots)
    {
        // The grid position is carried from slot to slot, so each clip's lines are walked once.
        // This relies on the end times rising within a clip; the next clip starts again from the
        // first line.
        size_t k = 0;
        for (const int d : slots)
        {
            // A slot can be negative, meaning it has no entry in the draw arrays, so the range is
            // tested before drawHidden is read.
            if (d < 0 || d >= (int) drawEndTimes.size() || drawHidden[(size_t) d])
                continue;
            const float t = drawEndTimes[(size_t) d];
            if (t < 0.0f)
                continue;

            // How far the onset lies from the grid: 0 on a line, 0.5 half-way between two.
            float delta;
            // With a usable grid the distance is a fraction of the beat interval; otherwise it is
            // the distance in seconds to the nearest whole second, so 3.3 gives 0.3. Both stay
            // within 0 to 0.5.
            if (onBeats)
            {
                // Stops at the last interval so that k + 1 remains a valid index. A time beyond
                // the last line then gives a fraction above 1, and one before the first line a
                // negative fraction; the clamp below turns both into 0.
                while (k + 2 < lines.size() && t > lines[k + 1])
                    ++k;
                const float f = (t - lines[k]) / (lines[k + 1] - lines[k]);
                delta = juce::jlimit (0.0f, 0.5f, f <= 0.5f ? f : 1.0f - f);
            }
            else
                delta = std::abs (t - std::round (t));

            // Stretches the distance to 0 to 1 for the colour. On a line the red and blue are 56
            // and 221, which is mostly blue; half-way between lines they are 165 and 43, which is
            // mostly red.
            const float e = 2.0f * delta;
            const auto onset = scaled (juce::Colour ((juce::uint8) (int) ((0.43f * e + 0.22f) * 255.0f), (juce::uint8) 0,
                                                     (juce::uint8) (int) (((1.0f - e) * 0.7f + 0.17f) * 255.0f), (juce::uint8) 0xFF),
                                       q);

            // Held at 1 or more so that an onset at time 0 is not drawn off the left edge.
            const float x = std::max (1.0f, t * pixelsPerSecond - 1.5f);
            const bool hovered = d == hoveredBoundary;
            // The wider shadow goes first, leaving a rim of 1 pixel on each side of the onset
            // line, or 1.5 when hovered.
            g.setColour (shadow);
            g.drawLine (x, 0.0f, x, H, hovered ? 7.0f : 5.0f);
            g.setColour (onset);
            g.drawLine (x, 0.0f, x, H, hovered ? 4.0f : 3.0f);
            g.setColour (juce::Colour (0xE6C8C8C8));
            // The short crossbar sits at the same height that separates the two glyphs below when
            // boundaryUpperHalf is -1, so it shows where the action changes.
            g.drawLine (x - 7.0f, my, x + 7.0f, my, 1.5f);
        }
    }

    // The glyph beside the hovered boundary: a chevron (moves this onset) or a chevron with a bar
    // (moves the next note with it).
    if (hoveredBoundary < 0 || hoveredBoundary >= (int) drawEndTimes.size())
        return;
    // A value of 1 forces the upper glyph and -1 lets the mouse height decide, upper meaning above
    // the middle of the view. Other values give the lower glyph.
    const bool upper = boundaryUpperHalf == 1
                    || (boundaryUpperHalf == -1 && (float) viewport.getViewHeight() / 2.0f - (float) getY() > (float) boundaryMousePosition.y);
    // The disc starts 12 pixels right of the boundary and is centred on the mouse vertically, as
    // 12.5 is half its size of 25. It therefore follows the mouse along the line.
    const float gx = std::floor (drawEndTimes[(size_t) hoveredBoundary] * pixelsPerSecond) + 12.0f;
    const float gy = (float) boundaryMousePosition.y - 12.5f;

    g.setColour (juce::Colour (0x66141414));
    g.fillEllipse (gx, gy, 25.0f, 25.0f);

    juce::Path glyph;
    if (upper)
    {
        glyph.startNewSubPath (gx + 8.0f, gy + 6.0f);
        glyph.lineTo (gx + 19.0f, gy + 12.5f);
        glyph.lineTo (gx + 8.0f, gy + 19.0f);
    }
    else
    {
        glyph.startNewSubPath (gx + 7.0f, gy + 7.8f);
        glyph.lineTo (gx + 13.0f, gy + 12.5f);
        glyph.lineTo (gx + 7.0f, gy + 17.2f);
        // A new sub-path keeps the bar separate from the chevron while one stroke draws both.
        glyph.startNewSubPath (gx + 17.2f, gy + 7.8f);
        glyph.lineTo (gx + 17.2f, gy + 17.2f);
    }
    g.setColour (juce::Colour (0x8CF0F0F0));
    g.strokePath (glyph, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==================================================================================================
// Pitch drawing

void TrackPanel::paintPitchDrawingOverlay (juce::Graphics& g)
{
    const auto* clip = arrangement.getClip (currentClipId);
    if (clip == nullptr)
        return;

    // The source may be null here: the points are still drawn, in plain near-white, and only the
    // colouring is skipped.
    const auto* source = arrangement.getSource (clip->sourceId);
    const float rho = pitchTrackView ? 6.5f : 5.5f;
    const float thickness = pitchTrackView ? 2.0f : 1.6f;

    for (int j = 0; j < (int) pitchDrawPoints.size(); ++j)
    {
        const auto& point = pitchDrawPoints[(size_t) j];
        auto colour = juce::Colour (0xFFF5F5F5);
        if (pitchTrackView && source != nullptr)
        {
            // A point whose frame lies outside the colour array keeps the near-white. Otherwise a
            // value of 0 gives red 63 and blue 255, and a value of 1 gives red 216 and blue 51.
            const int f = clip->frameAtTime (point.time);
            if (f >= 0 && f < (int) source->pitchColour.size())
            {
                const float c = source->pitchColour[(size_t) f];
                colour = juce::Colour ((juce::uint8) (int) ((0.6f * c + 0.25f) * 255.0f), (juce::uint8) 0x0C,
                                       (juce::uint8) (int) (((1.0f - c) * 0.8f + 0.2f) * 255.0f), (juce::uint8) 0xFF);
            }
        }
        g.setColour (colour);
        // Time and row are the circle's centre, so the radius is taken off both to get the corner.
        const juce::Rectangle<float> box (point.time * pixelsPerSecond - rho, point.row * pixelsPerSemitone - rho, 2.0f * rho, 2.0f * rho);
        if (j == activeDrawPoint)
            g.fillEllipse (box);
        else
            g.drawEllipse (box, thickness);
    }

    // The pen circle beside the mouse, while no point is under it.
    if (activeDrawPoint == -1 && (float) lastMousePosition.x / pixelsPerSecond <= timelineLength - timelineMargin)
    {
        // Here r is the diameter, not the radius. The circle ends one pixel right of and below the
        // mouse, so it hangs up and to the left, around the place where dragPitchDrawing puts a
        // new point, 4 pixels up and left of the mouse.
        const float r = pitchTrackView ? 13.0f : 11.0f;
        g.setColour (juce::Colour (0xFFFAFAFA));
        g.drawEllipse ((float) lastMousePosition.x - r + 1.0f, (float) lastMousePosition.y - r + 1.0f, r, r,
                       pitchTrackView ? 1.8f : 1.6f);
    }
}

//==================================================================================================
// Temporary note

void TrackPanel::paintTemporaryNoteOverlay (juce::Graphics& g)
{
    const float H = (float) getHeight();
    const auto mouse = lastMousePosition;
    bool cursorLine = false;

    // There are three states: a note exists, a span is marked, or neither. The vertical cursor
    // line belongs to the last, and to the first only while the mouse is well away from the note.
    if (hasTemporaryNote)
    {
        // The hover area is left out during a handle drag.
        if (draggedHandle == -1)
        {
            g.setColour (scaled (0x66282828, brightnessFactor()));
            g.fillRoundedRectangle (hoverArea.toFloat(), 16.0f);
        }
        const auto r = temporaryNoteBounds.toFloat();
        // Grows the box by half a pixel on each side, so 10 by 4 becomes 11 by 5. The lower limit
        // of 0 guards against a negative size.
        const juce::Rectangle<float> box (r.getX() - 0.5f, r.getY() - 0.5f, std::max (0.0f, r.getWidth() + 1.0f),
                                          std::max (0.0f, r.getHeight() + 1.0f));
        g.setColour (juce::Colour (0x33C8C8C8));
        g.fillRoundedRectangle (box, 10.0f);
        g.setColour (juce::Colour (0xF2F5F5F5));
        g.drawRoundedRectangle (box, 10.0f, 1.4f);

        const auto& n = temporaryNoteBounds;
        // The margin is 15 pixels all round. For a note from x = 100 to 200, mouse positions 85 to
        // 214 count as near, because getRight lies one past the last pixel.
        const bool outside = mouse.x < n.getX() - 15 || mouse.y < n.getY() - 15 || mouse.x >= n.getRight() + 15
                          || mouse.y >= n.getBottom() + 15;
        cursorLine = hoveredHandle == -1 && outside;
    }
    else if (temporaryNoteSpanPx.first != -1)
    {
        const auto [start, end] = temporaryNoteSpanPx;
        g.setColour (juce::Colour (0x1AA0A0A0));
        g.fillRect ((float) start, 0.0f, (float) (end - start), H);
    }
    else
        cursorLine = true;

    if (cursorLine)
    {
        g.setColour (juce::Colour (0xFFB4B4B4));
        g.drawLine ((float) mouse.x - 0.5f, 0.0f, (float) mouse.x - 0.5f, H, 1.0f);
    }
}

//==================================================================================================
// Notes +/-

void TrackPanel::paintNotesPlusMinusOverlay (juce::Graphics& g)
{
    // Connectors and the split line reach half a semitone row beyond the notes they join.
    const float half = pixelsPerSemitone / 2.0f;

    // 1. A connector at each boundary between two neighbouring notes.
    g.setColour (juce::Colour (0xFFA0A0A0));
    for (const auto& [clipId, slots] : clipNoteSlots)
    {
        const auto* clip = arrangement.getClip (clipId);
        const auto* source = clip != nullptr ? arrangement.getSource (clip->sourceId) : nullptr;
        if (source == nullptr)
            continue;
        // The same j indexes the slots and the source's notes, so both sizes limit the loop in
        // case the cache and the notes differ in length.
        for (size_t j = 0; j + 1 < slots.size() && j + 1 < source->notes.size(); ++j)
        {
            const int a = slots[j], c = slots[j + 1];
            // A slot of -1 has no cached rectangle and must not be used as an index. The merge
            // candidate loses the connector at its end, since the merged preview covers that
            // boundary.
            if (a == -1 || c == -1 || a == mergeCandidateNote || noteHidden[(size_t) a])
                continue;
            const auto& ra = noteBounds[(size_t) a];
            const auto& rc = noteBounds[(size_t) c];
            const auto& upper = ra.getY() <= rc.getY() ? ra : rc;
            const auto& lower = ra.getY() <= rc.getY() ? rc : ra;
            // The position comes from the note's end frame through the clip's own time mapping,
            // not from the rounded rectangles.
            const float x = std::floor (clip->timeAtFrame (source->notes[j].end) * pixelsPerSecond) - 0.5f;
            g.drawLine (x, (float) upper.getY() - half, x, (float) lower.getBottom() + half, 1.0f);
        }
    }

    // 2. The note or notes the split or merge under the mouse would make.
    if (hoveredHandle == 7 || hoveredHandle == 8)
        return;

    // Turns a cache index into clip, source and note index. Every failure gives a null clip, so
    // callers need to test only that. Transitions must match the notes in number because both are
    // read with the same index.
    const auto previewOf = [&] (int cacheIndex) -> std::tuple<const Clip*, const TrackAnalysis*, int> {
        if (cacheIndex < 0 || cacheIndex >= (int) noteBounds.size())
            return { nullptr, nullptr, -1 };
        const auto* clip = arrangement.getClip (noteClipIds[(size_t) cacheIndex]);
        const auto* source = arrangement.getSource (noteSourceIds[(size_t) cacheIndex]);
        const int j = noteIndices[(size_t) cacheIndex];
        if (clip == nullptr || source == nullptr || j < 0 || j >= (int) source->notes.size()
            || source->transitions.size() != source->notes.size())
            return { nullptr, nullptr, -1 };
        return { clip, source, j };
    };
    // Limits a frame range to what the clip shows, so previews in a trimmed clip don't extend past
    // its edges.
    const auto visibleFrames = [&] (const Clip& clip, int s, int e) {
        return std::pair<int, int> { std::max (s, (int) clip.firstFrame), std::min (e, clipLastFrame (clip)) };
    };
    const auto drawPart = [&] (const juce::Path& path) {
        g.setColour (juce::Colour (0x33C8C8C8));
        g.fillPath (path);
        g.setColour (juce::Colour (0xE6FAFAFA));
        g.strokePath (path, juce::PathStrokeType (1.4f));
    };

    // A merge candidate takes precedence over a split.
    if (mergeCandidateNote == -1 && splitCandidateNote != -1 && (mouseInHoveredNote || mouseOnPitchCurve))
    {
        const auto [clip, source, j] = previewOf (splitCandidateNote);
        if (clip == nullptr)
            return;
        const auto& notes = source->notes;
        const int s = notes[(size_t) j].start, e = notes[(size_t) j].end;
        const float mx = (float) lastMousePosition.x;
        const int P = clip->frameAtTime (mx / pixelsPerSecond);
        // The split must fall strictly inside the note so that both halves have at least one
        // frame. For a note from 100 to 150, frames 101 to 149 qualify.
        if (P <= s || P >= e)
            return;

        const auto split = boundaryAt (*source, P, P - s, e - P);
        if (! split.has_value())
            return;
        // The split boundary serves both halves: its left core end closes the left half's
        // measuring range and its right core start opens the right half's.
        const int t0 = split->first, t1 = split->second;
        int toL = split->leftCoreEnd, fromR = split->rightCoreStart;

        // The start of the left half is worked out anew with its shortened length, P - s, because
        // the stored transition belongs to the whole note. The first note has no neighbour to form
        // a boundary with, so it uses its own stored fade-in.
        int e0, e1, fromL;
        if (j > 0)
        {
            const auto entry = boundaryAt (*source, notes[(size_t) j - 1].end, lengthOf (notes[(size_t) j - 1]), P - s);
            if (! entry.has_value())
                return;
            e0 = entry->first, e1 = entry->second, fromL = entry->rightCoreStart;
        }
        else
        {
            const auto& own = source->transitions[(size_t) j];
            e0 = own.fadeInStart, e1 = own.fadeInEnd, fromL = own.coreStart;
        }

        // The same for the end of the right half, with length e - P; the last note falls back on
        // its stored fade-out.
        int x0, x1, toR;
        if (j + 1 < (int) notes.size())
        {
            const auto exit = boundaryAt (*source, e, e - P, lengthOf (notes[(size_t) j + 1]));
            if (! exit.has_value())
                return;
            x0 = exit->first, x1 = exit->second, toR = exit->leftCoreEnd;
        }
        else
        {
            const auto& own = source->transitions[(size_t) j];
            x0 = own.fadeOutStart, x1 = own.fadeOutEnd, toR = own.coreEnd;
        }

        // When the two transitions overlap, no core is left, so a range is cut from the outer
        // frames instead. With outer frames 100 and 120 the length is 8, giving 108 to 112.
        if (toL < fromL)
        {
            const int T = segmentLength (std::max (t0, t1) - std::min (e0, e1));
            fromL = std::min (e0, e1) + T;
            toL = std::max (t0, t1) - T;
        }
        if (toR < fromR)
        {
            const int T = segmentLength (std::max (x0, x1) - std::min (t0, t1));
            fromR = std::min (t0, t1) + T;
            toR = std::max (x0, x1) - T;
        }

        // Each half is measured separately, so the two can land on different rows. The note's
        // present pitch is handed over as the fallback.
        const float fallback = notes[(size_t) j].pitch;
        const float leftPitch = medianVoicedPitch (fromL, toL, s, P, source->pitch, source->analysedAmplitude, source->voiced, fallback);
        const float rightPitch = medianVoicedPitch (fromR, toR, P, e, source->pitch, source->analysedAmplitude, source->voiced, fallback);
        const int clipId = noteClipIds[(size_t) splitCandidateNote];
        const auto lv = visibleFrames (*clip, s, P), rv = visibleFrames (*clip, P, e);
        const auto lr = getNoteBounds (clipId, { s, P }, leftPitch, nullptr, lv);
        const auto rr = getNoteBounds (clipId, { P, e }, rightPitch, nullptr, rv);

        // Both halves receive the x of the vertical line as their common edge and -1 at the outer
        // edge; the merged preview, which has no cut, passes -1 twice.
        drawPart (buildNoteEnvelopePath (lv, lr, *clip, *source, -1.0f, mx - 0.5f));
        drawPart (buildNoteEnvelopePath (rv, rr, *clip, *source, mx - 0.5f, -1.0f));
        g.setColour (juce::Colour (0xFFDCDCDC));
        g.drawLine (mx - 0.5f, (float) std::min (lr.getY(), rr.getY()) - half, mx - 0.5f,
                    (float) std::max (lr.getBottom(), rr.getBottom()) + half, 1.0f);
    }
    else if (mergeCandidateNote != -1)
    {
        const auto [clip, source, i] = previewOf (mergeCandidateNote);
        if (clip == nullptr || i + 1 >= (int) source->notes.size())
            return;
        const auto& notes = source->notes;
        // The merged note runs from the start of this note to the end of the next, and L is its
        // length for both outer boundaries. Notes 100 to 140 and 140 to 200 give 100.
        const int s = notes[(size_t) i].start, e = notes[(size_t) i + 1].end, L = e - s;

        int e0, e1, from;
        if (i > 0)
        {
            const auto entry = boundaryAt (*source, notes[(size_t) i - 1].end, lengthOf (notes[(size_t) i - 1]), L);
            if (! entry.has_value())
                return;
            e0 = entry->first, e1 = entry->second, from = entry->rightCoreStart;
        }
        else
        {
            const auto& own = source->transitions[(size_t) i];
            e0 = own.fadeInStart, e1 = own.fadeInEnd, from = own.coreStart;
        }

        // The neighbour after the merge is note i + 2, since i + 1 is absorbed. Without one, the
        // stored fade-out of i + 1 ends the merged note.
        int x0, x1, to;
        if (i + 2 < (int) notes.size())
        {
            const auto exit = boundaryAt (*source, e, L, lengthOf (notes[(size_t) i + 2]));
            if (! exit.has_value())
                return;
            x0 = exit->first, x1 = exit->second, to = exit->leftCoreEnd;
        }
        else
        {
            const auto& own = source->transitions[(size_t) i + 1];
            x0 = own.fadeOutStart, x1 = own.fadeOutEnd, to = own.coreEnd;
        }

        // The same overlap rule as for a split, over the whole merged span.
        if (to < from)
        {
            const int T = segmentLength (std::max (x0, x1) - std::min (e0, e1));
            from = std::min (e0, e1) + T;
            to = std::max (x0, x1) - T;
        }

        // The fallback here is the left note's pitch.
        const float pitch = medianVoicedPitch (from, to, s, e, source->pitch, source->analysedAmplitude, source->voiced, notes[(size_t) i].pitch);
        const auto v = visibleFrames (*clip, s, e);
        const auto r = getNoteBounds (noteClipIds[(size_t) mergeCandidateNote], { s, e }, pitch, nullptr, v);
        drawPart (buildNoteEnvelopePath (v, r, *clip, *source, -1.0f, -1.0f));
    }
}

//==================================================================================================
// Harmony

void TrackPanel::paintHarmonyOverlay (juce::Graphics& g)
{
    const auto colour = scaled (0xBF282828, brightnessFactor());
    // Subtracting the panel's offset pins the strip to the top of the view: with the panel at y =
    // -200 it is drawn at 200.
    const juce::Rectangle<float> strip (0.0f, (float) -getY(), (float) getWidth(), 20.0f);
    g.setColour (colour);
    g.fillRect (strip);
    g.drawRect (strip, 1.0f);

    if (harmonyVoiceRow < 0)
        return;
    // The working ranges are used only if they contain this row, so row 2 needs at least three of
    // them; otherwise the stored ranges are shown. The chosen list is then checked as well, as it
    // may be too short.
    const auto& timelines = (int) arrangement.workingHarmonyRanges.size() > harmonyVoiceRow ? arrangement.workingHarmonyRanges
                                                                                               : arrangement.harmonyRanges;
    if (harmonyVoiceRow >= (int) timelines.size())
        return;

    // Ranges are in seconds. At 100 pixels per second, 1.5 to 2 becomes a bar 50 wide at x = 150,
    // centred in the strip.
    g.setColour (harmonyVoiceColour.withAlpha ((juce::uint8) 0x99));
    for (const auto& [start, end] : timelines[(size_t) harmonyVoiceRow])
        g.fillRect (start * pixelsPerSecond, strip.getY() + 5.0f, (end - start) * pixelsPerSecond, 10.0f);
}

} // namespace harlune
