// The panel's paint pass: the pitch rows, the time grid and the clip areas, the layers of the edit
// mode, and the overlays every mode shares (the edge of the view, the harmony hover line or the
// highlight shading, the background track, the note-preview marker, the playhead, the name badge,
// the keyboard quick help).

#include "ui/trackpanel/TrackPanel.h"

#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"
#include "model/Scales.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    void drawVerticalLine (juce::Graphics& g, float x, float top, float bottom, float thickness)
    {
        g.drawLine (x, top, x, bottom, thickness);
    }
}

void TrackPanel::paint (juce::Graphics& g)
{
    physicalPixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float b = brightnessFactor();
    const auto visible = getVisibleFrameRange (0, g);
    const bool pitchLines = mainComponent.showsPitchLines();
    const float H = (float) getHeight();

    paintPitchRows (g, visible, pitchLines, b);
    paintTimeGrid (g, visible, pitchLines, b);
    if (mainComponent.isPlugin())
        paintClipAreas (g, b);

    paintModeLayers (g);

    // The right edge of the visible part.
    if (const auto* parent = getParentComponent())
    {
        g.setColour (scaled (0xFF282828, b));
        drawVerticalLine (g, (float) (parent->getX() + parent->getWidth() - getX()), 0.0f, H, 1.8f);
    }

    paintHarmonyHoverOrHighlight (g, b);
    paintBackgroundTrack (g, visible, b);
    paintNotePreviewMarker (g);

    if (! std::isnan (playheadTime))
    {
        const float x = std::floor (playheadTime * pixelsPerSecond) + 0.5f;
        const float top = (float) -getY();
        g.setColour (juce::Colour (0xFFC8C8C8));
        drawVerticalLine (g, x, top, top + (float) viewport.getViewHeight(), 1.0f);
    }

    if (mainComponent.isPlugin() && mainComponent.showsTrackName())
        paintTrackNameBadge (g, b);

    paintQuickHelp (g, b);
}

//==================================================================================================
// Background

void TrackPanel::paintPitchRows (juce::Graphics& g, const VisibleFrameRange& visible, bool pitchLines, float b)
{
    const float r = pixelsPerSemitone;
    const float H = (float) getHeight();
    const float left = (float) visible.leftPx, right = (float) visible.rightPx;

    if (pitchLines)
    {
        const float top = H - (float) (visible.highestVisiblePitch + 1 - lowestPitch) * r;
        const float bottom = H - (float) (visible.lowestVisiblePitch - lowestPitch) * r;
        g.setColour (scaled (0xFF3B3A41, b));
        g.fillRect (left, top, right - left, bottom - top);
    }

    const float separator = (r - minPixelsPerSemitone) / (maxPixelsPerSemitone - minPixelsPerSemitone) * 0.8f + 0.8f;
    const auto naturalBand = scaled (0xFF3B3A41, b), sharpBand = scaled (0xFF333338, b);
    const auto naturalLine = scaled (0xFF0A0A0A, b), sharpLine = scaled (0xFF282828, b);
    const auto separatorColour = scaled (0xFF1E1E1E, b);

    for (int p = visible.lowestVisiblePitch; p <= visible.highestVisiblePitch; ++p)
    {
        const float rowTop = H - (float) (p - lowestPitch + 1) * r;
        const bool natural = scalePitchSet.empty() ? ! getMidiNoteName (p).contains ("#") : scalePitchSet.count (p) > 0;

        if (pitchLines)
        {
            g.setColour (natural ? naturalLine : sharpLine);
            g.drawLine (left, rowTop + r / 2.0f, right, rowTop + r / 2.0f, 1.5f);
        }
        else
        {
            const int top = roundHalfAwayFromZero (rowTop);
            const int bottom = roundHalfAwayFromZero (rowTop + r);
            g.setColour (natural ? naturalBand : sharpBand);
            g.fillRect (visible.leftPx, top, visible.rightPx - visible.leftPx, bottom - top);
            g.setColour (separatorColour);
            const float y = (float) bottom - separator / 2.0f;
            g.drawLine (left, y, right, y, separator);
        }
    }
}

void TrackPanel::paintTimeGrid (juce::Graphics& g, const VisibleFrameRange& visible, bool pitchLines, float b)
{
    const float H = (float) getHeight();
    const float left = (float) visible.leftPx, right = (float) visible.rightPx;
    g.setColour (scaled (pitchLines ? 0xFF282828 : 0xFF1E1E1E, b));

    if (showBeats)
    {
        const auto grid = buildBeatGrid();
        const auto& lines = grid.extra;
        const size_t n = lines.size();
        float d = 0.0f;
        for (size_t j = 1; j <= n; ++j)
        {
            const float x = lines[j - 1] * pixelsPerSecond - 0.5f;
            if (x < left || x > right)
                continue;
            if (j < n)
                d = (lines[j] - lines[j - 1]) * pixelsPerSecond;
            if (d > 10.0f)
                drawVerticalLine (g, x, 0.0f, H, 1.0f);
        }

        // Bars thin out when they crowd together.
        const auto& bars = grid.bars;
        size_t k = 1;
        if (bars.size() >= 2)
        {
            const float D = (bars[1] - bars[0]) * pixelsPerSecond;
            k = D < 5.0f ? 16 : D < 10.0f ? 8 : D < 20.0f ? 4 : D < 40.0f ? 2 : 1;
        }
        for (size_t i = 0; i < bars.size(); i += k)
        {
            const float x = bars[i] * pixelsPerSecond - 1.0f;
            if (left <= x && x <= right)
                drawVerticalLine (g, x, 0.0f, H, 1.8f);
        }
        return;
    }

    // Seconds grid: every 60, 20, 10, 5 s or every second, by zoom.
    const float s = pixelsPerSecond < 3.0f ? 60.0f : pixelsPerSecond < 7.5f ? 20.0f : pixelsPerSecond < 12.5f ? 10.0f
                  : pixelsPerSecond < 50.0f ? 5.0f : 1.0f;
    const float f = std::floor (left / pixelsPerSecond);
    const float first = f - std::fmod (f, s);
    const float last = std::ceil (right / pixelsPerSecond);
    if (last < 0.0f)
        return;
    for (float t = first; t <= last; t += s)
        drawVerticalLine (g, t * pixelsPerSecond - 0.5f, 0.0f, H, 1.0f);
}

void TrackPanel::paintClipAreas (juce::Graphics& g, float b)
{
    if (arrangement.clips.empty())
        return;

    const float H = (float) getHeight();
    std::vector<std::pair<float, float>> spans { { 0.0f, 0.0f } };
    for (const auto& [id, clip] : arrangement.clips)
        spans.emplace_back ((float) clip->position, (float) clip->getClipEnd());
    spans.emplace_back (timelineLength, timelineLength);
    std::sort (spans.begin(), spans.end());

    // The gaps between clips are darkened...
    g.setColour (scaled (0x4C141414, b));
    for (size_t i = 1; i < spans.size(); ++i)
    {
        const auto& earlier = spans[i - 1];
        const auto& later = spans[i];
        if (later.first < earlier.second)
            continue;
        const float x0 = earlier.second * pixelsPerSecond + 0.5f;
        const float x1 = later.first * pixelsPerSecond - 2.0f;
        if (x1 > x0)
            g.fillRect (x0, 0.0f, x1 - x0, H);
    }

    // ... and each clip's edges are marked.
    g.setColour (scaled (0x596E6E6E, b));
    for (const auto& [id, clip] : arrangement.clips)
    {
        drawVerticalLine (g, (float) (clip->position * (double) pixelsPerSecond - 1.0), 0.0f, H, 3.0f);
        drawVerticalLine (g, (float) (clip->getClipEnd() * (double) pixelsPerSecond - 1.0), 0.0f, H, 3.0f);
    }
}

//==================================================================================================
// The layers of each edit mode

void TrackPanel::paintModeLayers (juce::Graphics& g)
{
    const bool levelDrag = draggedHandle == 3;
    const auto referencesAndMidiBehind = [&] {
        paintMidiReferenceNotes (g, false);
        if (! referenceTracksToFront)
            paintReferenceNotes (g, false);
    };
    const auto referencesAndMidiInFront = [&] {
        if (referenceTracksToFront)
            paintReferenceNotes (g, true);
        if (midiNotesToFront)
            paintMidiReferenceNotes (g, true);
    };

    switch (editMode)
    {
        case pitchAmplitudeMode:
        case temporaryNoteMode:
        {
            const bool temporary = editMode == temporaryNoteMode;
            if (! levelDrag)
                paintClipLevels (g);
            referencesAndMidiBehind();
            if (! temporary && ! levelDrag)
                paintSelectionBackdrops (g);
            paintNotes (g);
            if (temporary)
                paintTemporaryNoteOverlay (g);
            else
                paintSelectionOutlines (g);
            referencesAndMidiInFront();
            paintPitchCurves (g);
            if (showFormants || draggedHandle == 5)
                paintFormantCurves (g);
            if (levelDrag)
                paintClipLevels (g);
            paintModeHandlesAndReadouts (g);
            break;
        }

        case timingMode:
        case notesPlusMinusMode:
            paintClipLevels (g);
            referencesAndMidiBehind();
            if (! levelDrag)
                paintSelectionBackdrops (g);
            paintNotes (g);
            paintSelectionOutlines (g);
            referencesAndMidiInFront();
            paintPitchCurves (g);
            if (editMode == timingMode)
            {
                paintTimingOverlay (g);
                if (hoveredNote != -1 && draggedHandle == -1 && hoveredBoundary == -1)
                    paintNoteHandles (g, true);
            }
            else
            {
                paintNotesPlusMinusOverlay (g);
                if (hoveredNote != -1 && draggedHandle == -1 && mergeCandidateNote == -1)
                    paintNoteHandles (g, true);
            }
            break;

        case pitchDrawingMode:
        case harmonyMode:
            paintClipLevels (g);
            referencesAndMidiBehind();
            paintNotes (g);
            referencesAndMidiInFront();
            paintPitchCurves (g);
            if (editMode == pitchDrawingMode)
                paintPitchDrawingOverlay (g);
            else
                paintHarmonyOverlay (g);
            break;

        default: // the overtone magnitude mode shows only the background and the shared overlays
            break;
    }
}

void TrackPanel::paintSelectionBackdrops (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xCC5F5F5F));
    for (const int i : selection)
    {
        if (i < 0 || i >= (int) noteBounds.size())
            continue;
        const auto r = noteBounds[(size_t) i].toFloat();
        g.fillRoundedRectangle (r.getX() - 0.5f, r.getY() - 0.5f, r.getWidth() - 1.0f, r.getHeight(), 3.0f);
    }
}

void TrackPanel::paintModeHandlesAndReadouts (juce::Graphics& g)
{
    if (editMode == pitchAmplitudeMode)
    {
        if (hoveredNote != -1 && draggedHandle == -1)
            paintNoteHandles (g, false);
        if (draggedHandle != -1)
            paintDragReadout (g, dragNote, false);
        else if (hoveredHandle == 0 && hoveredNote != -1)
            paintDragReadout (g, hoveredNote, true);
    }
    else if (editMode == temporaryNoteMode && hasTemporaryNote)
    {
        if (draggedHandle == -1)
            paintNoteHandles (g, false);
        if (draggedHandle != -1)
            paintDragReadout (g, -1, false);
        else if (hoveredHandle == 0)
            paintDragReadout (g, -1, true);
    }
}

//==================================================================================================
// Shared overlays

void TrackPanel::paintHarmonyHoverOrHighlight (juce::Graphics& g, float b)
{
    const float H = (float) getHeight();
    if (harmonyHoverTime >= 0.0f)
    {
        const float x = std::max (0.0f, std::floor (harmonyHoverTime * pixelsPerSecond) - 1.0f);
        g.setColour (scaled (0xFF1E1E1E, b));
        drawVerticalLine (g, x, 0.0f, H, 1.0f);
        return;
    }

    if (highlightRange.first < 0.0f)
        return;

    // Only the outside of the range is darkened.
    const float xs = std::max (0.0f, std::floor (highlightRange.first * pixelsPerSecond) - 1.0f);
    const float xe = std::max (0.0f, std::floor (highlightRange.second * pixelsPerSecond) - 1.0f);
    const float W = (float) getWidth();
    g.setColour (scaled (0x5C191919, b));
    g.fillRect (0.0f, 0.0f, xs, H);
    if (W > xe)
        g.fillRect (xe, 0.0f, W - xe, H);
}

float TrackPanel::visibleMiddle() const
{
    if (const auto* parent = getParentComponent())
        return (float) (parent->getHeight() + parent->getY()) / 2.0f - (float) getY();
    return (float) viewport.getViewHeight() / 2.0f - (float) getY();
}

void TrackPanel::paintBackgroundTrack (juce::Graphics& g, const VisibleFrameRange& visible, float b)
{
    const auto curve = mainComponent.getBackgroundLevelCurve();
    if (curve.values == nullptr || curve.values->empty() || curve.hopSamples <= 0 || ! (curve.sampleRate > 0.0))
        return;

    const auto& v = *curve.values;

    const float m = visibleMiddle();
    const float u = (float) (curve.hopSamples / curve.sampleRate) * pixelsPerSecond;
    const float x0 = (float) (curve.offsetSamples / curve.sampleRate) * pixelsPerSecond;
    // The curve's own value rate (172.27 per second for 256-sample hops at 44.1 kHz).
    const float valuesPerSecond = (float) (curve.sampleRate / curve.hopSamples);
    const int step = std::max (1, (int) std::floor (valuesPerSecond / pixelsPerSecond));
    const float scale = amplitudeViewScale * 1.12f;
    const int frameStep = std::max (1, visible.frameStep);

    int i0 = (int) std::floor (((float) visible.leftPx - x0) / u);
    i0 = std::max (0, i0 - ((i0 % frameStep) + frameStep) % frameStep);

    float R = (float) visible.rightPx;
    if (mainComponent.isRecording())
        R = std::min (R, std::floor (pixelsPerSecond * playheadTime));
    int i1 = std::min ((int) std::ceil ((R - x0) / u), (int) v.size() - 1);
    i1 = std::max (0, i1 - ((i1 % frameStep) + frameStep) % frameStep);

    juce::Path path;
    path.startNewSubPath (x0, m);
    for (int i = i0; i <= i1; i += step)
        path.lineTo ((float) i * u + x0, m + v[(size_t) i] * scale);
    for (int i = i1; i >= i0; i -= step)
        path.lineTo ((float) i * u + x0, m - v[(size_t) i] * scale);
    path.lineTo (x0, m);

    g.setColour (scaled (0x99141414, b));
    g.fillPath (path);
    g.setColour (scaled (0xFF141414, b));
    g.strokePath (path, juce::PathStrokeType (0.4f));
}

void TrackPanel::paintNotePreviewMarker (juce::Graphics& g)
{
    const auto [first, last] = notePreviewMarker;
    if (! mainComponent.isNotePreviewPlaying() || notePreviewTime < 0.0f || last < first || first < 0)
        return;

    const int px = (int) std::floor (notePreviewTime * pixelsPerSecond);
    for (int k = std::min (last, (int) noteBounds.size() - 1); k >= first; --k)
    {
        const auto& r = noteBounds[(size_t) k];
        if (! (r.getX() <= px && px < r.getX() + r.getWidth() - 4))
            continue;

        const auto* clip = arrangement.getClip (noteClipIds[(size_t) k]);
        const auto* source = arrangement.getSource (noteSourceIds[(size_t) k]);
        if (clip == nullptr || source == nullptr)
            return;
        const int f = clip->frameAtTime (notePreviewTime);
        if (f < 0 || f >= (int) source->amplitude.size())
            return;

        const float a = source->amplitude[(size_t) f] * amplitudeScale;
        const float c = (float) (r.getY() + r.getHeight() / 2);
        const float top = c - a;
        if (top >= 0.0f)
        {
            const float x = notePreviewTime * pixelsPerSecond;
            juce::ColourGradient gradient (juce::Colour (0x00C8C8C8), x, top, juce::Colour (0x00C8C8C8), x, top + 2.0f * a, false);
            gradient.addColour (0.3, juce::Colour (0xFFC8C8C8));
            gradient.addColour (0.7, juce::Colour (0xFFC8C8C8));
            g.setGradientFill (gradient);
            drawVerticalLine (g, x, top, top + 2.0f * a, 1.5f);
        }
        return;
    }
}

void TrackPanel::paintTrackNameBadge (juce::Graphics& g, float b)
{
    const auto name = mainComponent.getTrackName();
    if (name.isEmpty())
        return;

    const juce::Font font ("Helvetica", 13.5f, juce::Font::plain);
    const float tw = font.getStringWidthFloat (name);
    const float oy = (editMode == harmonyMode ? 20.0f : 0.0f) - (float) getY();
    const float ox = (float) -getX();

    auto k = mainComponent.getTrackColour();
    if (k.getAlpha() == 0)
        k = scaled (0xFF414141, b);

    const bool chooser = trackChooserButton.isVisible();
    const float wb = tw + (chooser ? 60.0f : 24.0f);
    juce::Path shape;
    shape.addRoundedRectangle (ox, oy, wb, 34.0f, 8.0f, 8.0f, false, false, false, true);

    g.setGradientFill (juce::ColourGradient (k.withAlpha ((juce::uint8) 0xCC), 10.0f - (float) getX(), oy - 110.0f,
                                             juce::Colour (0xBF1E1E1E), ox + tw + 25.0f, oy + 120.0f, true));
    g.fillPath (shape);
    g.setColour (juce::Colour ((juce::uint8) (k.getRed() / 3), (juce::uint8) (k.getGreen() / 3),
                               (juce::uint8) (k.getBlue() / 3), (juce::uint8) 0x59));
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    g.setColour (juce::Colour (0xFFFAFAFA));
    g.setFont (font);
    const float inset = chooser ? std::min (wb, 22.0f) : 0.0f;
    g.drawText (name, juce::Rectangle<float> (ox + inset, oy, wb - inset, 34.0f), juce::Justification::centred, true);
}

} // namespace harlune
