// The note layers: each clip's level display, the track's notes as shaded amplitude envelopes, the
// notes of reference tracks and of a MIDI reference, and the marks of the selection.

#include "ui/trackpanel/TrackPanel.h"

#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    float gainAt (const TrackAnalysis& source, int frame)
    {
        // A frame without a stored gain counts as not muted, so a missing or short table leaves
        // the notes at full height.
        return frame >= 0 && frame < (int) source.muteGain.size() ? source.muteGain[(size_t) frame] : 1.0f;
    }

    /** The displayed amplitude of a frame + 0.01, the thickness an envelope never goes below. */
    float envelopeValue (const TrackAnalysis& source, int frame)
    {
        const float level = frame >= 0 && frame < (int) source.amplitude.size() ? source.amplitude[(size_t) frame] : 0.0f;
        // The 0.01 is added after the gain, so a fully muted frame still gives a thin line and not
        // a gap.
        return level * gainAt (source, frame) + 0.01f;
    }

    juce::uint8 truncatedByte (float value)
    {
        // The clamp comes before the cast to a byte; without it 300 would wrap round to 44.
        return (juce::uint8) juce::jlimit (0, 255, (int) value);
    }

    /** alpha x 0.3, rounded: hidden notes (covered by another clip) are drawn faintly. */
    juce::Colour faded (juce::Colour c)
    {
        // An alpha of 255 becomes 77, as 76.5 is rounded away from zero.
        return c.withAlpha ((juce::uint8) roundHalfAwayFromZero ((float) c.getAlpha() * 0.3f));
    }

    /** Multiplies every pixel's colour bytes of row i by factor(i), alpha kept (the tube shading). */
    template <typename Factor>
    void shadeRows (juce::Image& image, Factor&& factor)
    {
        // The pixels are read as PixelARGB, so the image has to be in ARGB format, as the one made
        // in renderNoteImage is. The factor must lie between 0 and 1: above 1 a colour byte could
        // exceed its alpha or overflow.
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
        {
            const float f = factor (y);
            auto* row = data.getLinePointer (y);
            for (int x = 0; x < data.width; ++x)
            {
                // Premultiplied ARGB: scaling the colour bytes scales the colour.
                auto* p = reinterpret_cast<juce::PixelARGB*> (row + x * data.pixelStride);
                p->setARGB (p->getAlpha(), (juce::uint8) ((float) p->getRed() * f), (juce::uint8) ((float) p->getGreen() * f),
                            (juce::uint8) ((float) p->getBlue() * f));
            }
        }
    }
}

int TrackPanel::clipLastFrame (const Clip& clip) const
{
    // When bound to a host, the clip's end time decides and not the stored last frame. The curves,
    // the level display and the drawing preview use this result as their limit, so they end at the
    // same place.
    return mainComponent.isHostBound() ? clip.frameAtTime ((float) clip.getClipEnd()) : clip.lastFrame;
}

void TrackPanel::drawNoteImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> bounds)
{
    // An empty image is what renderNoteImage returns when there is nothing to draw; leaving here
    // also avoids dividing by a zero size below.
    if (! image.isValid() || image.getWidth() == 0 || image.getHeight() == 0)
        return;
    // The image is made in physical pixels, so it is scaled back to panel units: 200 pixels for
    // bounds 100 wide gives a factor of 0.5. The scaling has to come before the move, or the
    // position would be scaled as well.
    const auto transform = juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                                         (float) bounds.getHeight() / (float) image.getHeight())
                               .translated ((float) bounds.getX(), (float) bounds.getY());
    // Images are drawn with the opacity of the current colour: draw them whole.
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, transform);
}

//==================================================================================================
// The track's notes

void TrackPanel::paintNotes (juce::Graphics& g)
{
    const auto R = g.getClipBounds();

    // The note lists are parallel: index i means the same note in noteBounds, noteClipIds,
    // noteSourceIds, noteIndices, noteFrameRanges and noteHidden. The loops below check only
    // against noteBounds, so the lists have to be kept at the same length.
    const auto drawNote = [&] (size_t i) {
        const auto* source = arrangement.getSource (noteSourceIds[i]);
        const int n = noteIndices[i];
        if (source == nullptr || n < 0 || n >= (int) source->notes.size())
            return;
        const auto visible = getVisibleFrameRange (noteClipIds[i], g);
        // This is a copy on purpose: renderNoteImage may widen the bounds it is given, and the
        // stored ones must keep the note's real size.
        auto bounds = noteBounds[i];
        const auto image = renderNoteImage (noteClipIds[i], source->notes[(size_t) n], noteFrameRanges[i], bounds,
                                            pitchTrackView, noteHidden[i], false, false, visible, nullptr, std::nullopt);
        drawNoteImage (g, image, bounds);
    };
    const auto shown = [&] (size_t i) {
        const auto& r = noteBounds[i];
        return r.getWidth() != 0 && r.getHeight() != 0 && r.intersects (R);
    };

    // Notes covered by other clips first, so the visible ones lie on top.
    for (const bool hiddenPass : { true, false })
        for (size_t i = 0; i < noteBounds.size(); ++i)
            if (noteHidden[i] == hiddenPass && (int) i != hoveredNote && shown (i))
                drawNote (i);

    if (hoveredNote >= 0 && hoveredNote < (int) noteBounds.size())
    {
        // The plate is drawn before the hovered note, which would otherwise be dimmed by it. It is
        // left out while a handle is dragged.
        if (editMode == pitchAmplitudeMode && draggedHandle == -1)
        {
            g.setColour (scaled (0xFF282828, brightnessFactor()).withAlpha ((juce::uint8) 0x66));
            g.fillRoundedRectangle (hoverArea.toFloat(), 16.0f);
        }
        if (shown ((size_t) hoveredNote))
            drawNote ((size_t) hoveredNote);
    }
}

// Renders one note into an image of the size of bounds, which may come back wider than it went in,
// so callers draw with the changed value. Without a clip, a source or a size the result is an
// invalid image; with no frames to show it is a valid but blank one. A given other arrangement
// replaces the panel's own for looking up clip and source.
juce::Image TrackPanel::renderNoteImage (int clipId, const NoteRange& note, std::pair<int, int> frames,
                                         juce::Rectangle<int>& bounds, bool pitchTrack, bool hidden, bool reference,
                                         bool front, const VisibleFrameRange& visible, Arrangement* other,
                                         std::optional<juce::Colour> referenceColour)
{
    const Arrangement& a = other != nullptr ? *other : arrangement;
    const auto* clip = a.getClip (clipId);
    const auto* source = clip != nullptr ? a.getSource (clip->sourceId) : nullptr;
    if (source == nullptr)
        return {};

    // 1. Colours: blue on a semitone, red half-way between two (or in and out of the scale).
    const float b = brightnessFactor();
    const float u = note.pitch;
    // This is twice the distance to the nearest semitone, so it runs from 0 to 1: pitch 60 gives
    // 0, 60.25 gives 0.5 and 60.5 gives 1.
    float v = std::abs (u - (float) roundHalfAwayFromZero (u)) * 2.0f;
    juce::Colour body, line;
    float shading = 1.9f;

    if (! reference)
    {
        if (pitchTrack)
        {
            body = juce::Colour (0xE6999999);
            line = scaled (0xCC2D2D2D, b);
        }
        else
        {
            if (showScaleColours && ! scalePitchSet.empty())
                v = scalePitchSet.count (roundHalfAwayFromZero (u)) > 0 ? 0.1f : 0.9f;
            float K = 1.0f;
            if (b > 1.0f)
            {
                // A larger value makes the tube shading below flatter. At 1.9 the darkest rows
                // keep 1.9 / 2.9, about 66 percent of their colour; at brightness 2 it is 3.8 /
                // 4.8, about 79 percent.
                shading = 1.9f * b;
                K = std::pow (b, 0.65f);
            }
            // For a note exactly on its semitone, v = 0 gives red 55 and blue 240 before the
            // brightening, and the line gets 55 percent of these, red 30 and blue 132.
            const float r = std::pow (0.74f * v + 0.2f, 0.95f) * 255.0f;
            const float bl = std::pow (0.74f * (1.0f - v) + 0.2f, 0.95f) * 255.0f;
            body = scaled (juce::Colour (truncatedByte (r), 0, truncatedByte (bl), (juce::uint8) 0xFF), K);
            line = scaled (juce::Colour (truncatedByte (0.55f * r), 0, truncatedByte (0.55f * bl), (juce::uint8) 0xCC), K);
        }
    }
    else
    {
        const float lineFactor = b > 1.0f ? std::pow (b, 0.6f) : 1.0f;
        if (referenceColour.has_value())
        {
            const auto k = *referenceColour;
            // The alpha of the given colour serves only as a switch: paintReferenceNotes passes a
            // visible track colour in mode 1 and a colour with alpha 0 in mode 2, which gets the
            // fainter line.
            line = scaled (k.withAlpha ((juce::uint8) (k.getAlpha() != 0 ? 0xBF : 0x99)), lineFactor);
        }
        else
        {
            const auto alpha = (juce::uint8) (front ? 0xFF : 0xF2);
            if (pitchTrack)
                line = juce::Colour ((juce::uint8) 0xA0, (juce::uint8) 0xA0, (juce::uint8) 0xA0, alpha);
            else
                line = scaled (juce::Colour (truncatedByte ((0.5f * v + 0.2f) * 255.0f), 0x19,
                                             truncatedByte (((1.0f - v) * 0.65f + 0.15f) * 255.0f), alpha),
                               lineFactor);
        }
        body = scaled (front ? 0xF21A1A1A : 0xD91A1A1A, b);
    }

    // This comes after the colours are settled, so it fades body and line alike whichever branch
    // chose them.
    if (hidden)
    {
        body = faded (body);
        line = faded (line);
    }

    // 2. The image, at the display's pixel density.
    const float s = physicalPixelScale;
    int iw = roundHalfAwayFromZero ((float) bounds.getWidth() * s);
    const int ih = roundHalfAwayFromZero ((float) bounds.getHeight() * s);
    // Here the pixel width is padded to a multiple of 4, and the bounds grow with it so that
    // drawNoteImage does not squeeze the note. Bounds 51 wide at scale 2 give 102 pixels, which
    // become 104, and the bounds become 52.
    if (isMacOS26 && iw % 4 != 0)
    {
        const int added = 4 - iw % 4;
        iw += added;
        bounds.setWidth (bounds.getWidth() + roundHalfAwayFromZero ((float) added / s));
    }
    if (iw <= 0 || ih <= 0)
        return {};

    // 3. Envelope values, every n-th frame.
    const int n = std::max (1, visible.frameStep);
    const auto [f0, f1] = frames;
    // The start is rounded down to a multiple of n, so the sampled frames do not shift with the
    // clip's edge: 103 with n = 4 gives 100.
    int P = std::max (0, f0 - f0 % n);
    int E = std::min ((int) source->amplitude.size() - 1, f1 + f1 % n);
    // The track's own notes are rendered at each paint, so the visible frames are enough. Images
    // of reference notes are kept and reused by paintReferenceNotes, so they have to hold the
    // whole note, whatever part was in view when they were made.
    if (! reference)
    {
        P = std::max (P, visible.firstFrame);
        E = std::min (E, visible.lastFrame);
    }

    std::vector<float> r;
    for (int f = P; f < E; f += n)
        r.push_back (envelopeValue (*source, f));

    juce::Image image (juce::Image::ARGB, iw, ih, true);
    // The count goes up for blank images as well, since an image was made.
    ++noteImageRenders;
    if (r.empty())
        return image;

    // 4. The envelope tapers at the note's ends.
    const int m = std::min (5, (int) r.size());
    const auto& w = displayWindow;
    // Here d is how far the first value lies behind the note's start. At d = 0 the first five
    // values take window entries 20 to 24, at d = 2 the first three take 22 to 24. A note that
    // begins well outside the view gets no taper, so its cut edge keeps full height.
    if (const int d = P - note.start; 0 <= d && d < m)
        for (int index = 20 + d, k = 0; index <= 24 && k < (int) r.size(); ++index, ++k)
            r[(size_t) k] *= w[(size_t) index];
    // The end mirrors this, walking backwards: at d = 0 and m = 5 the last value takes entry 28
    // and the fifth from the end entry 24.
    if (const int d = note.end - E; 0 <= d && d <= m - 1)
        for (int index = 28 - d, k = (int) r.size() - 1; index >= 29 - m && k >= 0; --index, --k)
            r[(size_t) k] *= w[(size_t) index];

    // 5. Geometry.
    const float xs = pixelsPerSecond * s;
    const float ys = amplitudeScale * s;
    const float mid = (float) ih / 2.0f;
    // Positions are measured from f0, where the bounds begin, and not from the rounded P. Frames
    // before f0 get a negative x and fall outside the image.
    const float t0 = clip->timeAtFrame (f0);
    const auto X = [&] (int frame) { return (clip->timeAtFrame (frame) - t0) * xs; };
    const int last = (int) r.size() - 1;

    juce::Path shape;
    if (! reference)
    {
        // 6. One closed outline: the upper edge forwards, the lower one back.
        shape.startNewSubPath (0.0f, r[0] * ys + mid - 1.0f);
        for (int k = 1; k <= last; ++k)
            shape.lineTo (X (P + k * n), r[(size_t) k] * ys + mid - 1.0f);
        for (int k = last; k >= 0; --k)
            shape.lineTo (X (P + k * n), mid - r[(size_t) k] * ys + 1.0f);
        shape.closeSubPath();
    }
    else
    {
        // 7. One closed piece per run of frames that sound (not excluded, not muted).
        std::vector<std::pair<int, float>> run;
        bool firstRun = true;
        // Closes the run gathered so far as one piece and empties it, so it can be called at each
        // silent frame without harm; with nothing gathered it returns at once. Only the last call
        // passes true.
        const auto flush = [&] (bool reachesEnd) {
            if (run.empty())
                return;
            std::vector<float> xsOfRun;
            for (const auto& [k, value] : run)
                xsOfRun.push_back (X (P + k * n));
            // The inset of 0.65 * s is half the outline's width of 1.3 * s, so the stroke is not
            // cut off at the side of the image. Later runs start one pixel further right.
            xsOfRun.front() = firstRun ? 0.65f * s : xsOfRun.front() + 1.0f;
            if (reachesEnd)
                xsOfRun.back() = (float) iw - 0.65f * s;

            for (size_t j = 0; j < run.size(); ++j)
            {
                // With at least 1 here, the offset of one pixel brings quiet points exactly to
                // mid, so the two edges can meet but not cross.
                const float amp = std::max (1.0f, run[j].second * ys);
                if (j == 0)
                    shape.startNewSubPath (xsOfRun[j], mid + amp - 1.0f);
                else
                    shape.lineTo (xsOfRun[j], mid + amp - 1.0f);
            }
            for (size_t j = run.size(); j-- > 0;)
                shape.lineTo (xsOfRun[j], mid - std::max (1.0f, run[j].second * ys) + 1.0f);
            shape.closeSubPath();
            run.clear();
            firstRun = false;
        };

        for (int k = 0; k <= last; ++k)
        {
            const int f = P + k * n;
            // Frames beyond the end of quietMask count as not excluded.
            const bool excluded = f < (int) source->quietMask.size() && source->quietMask[(size_t) f];
            if (excluded || gainAt (*source, f) == 0.0f)
                flush (false);
            else
                run.emplace_back (k, r[(size_t) k]);
        }
        // A run that lasts to the final value has no silent frame after it to close it, so it is
        // closed here.
        flush (true);
    }

    juce::Graphics ig (image);

    // 8. Fill.
    if (! reference)
        ig.setColour (body);
    else
    {
        // The gradient runs from top to bottom with the full body colour at both ends and alpha
        // 0x40 half-way, so what lies behind shows through the middle of the note.
        juce::ColourGradient gradient (body, 0.0f, 0.0f, body, 0.0f, (float) ih, false);
        gradient.addColour (0.5, body.withAlpha ((juce::uint8) 0x40));
        ig.setGradientFill (gradient);
    }
    ig.fillPath (shape);

    if (! reference)
    {
        // 9. Tube shading: rows darken towards the edges (a Hann window across the height).
        const int hannRows = ih - 5;
        const auto hann = makeHannWindow (std::max (0, hannRows), false);
        const bool withHann = ih >= 6;
        // The shading rewrites the pixels already in the image, so it has to follow the fill and
        // come before the line and outline, which keep their own colours. A window value of 1
        // leaves a row unchanged, since (1 + shading) / (1 + shading) is 1.
        shadeRows (image, [&] (int row) {
            if (withHann && row < hannRows)
                return (std::pow (hann[(size_t) row], 0.6f) + shading) / (1.0f + shading);
            return shading / (1.0f + shading);
        });

        // 10. The pitch line through the middle, then the outline.
        ig.setColour (line);
        ig.drawLine (0.0f, mid, X (E - 1), mid, s);
        ig.setColour (line.withAlpha ((juce::uint8) 0x8C));
        ig.strokePath (shape, juce::PathStrokeType (s));
    }
    else
    {
        ig.setColour (line);
        ig.strokePath (shape, juce::PathStrokeType (1.3f * s));
    }

    return image;
}

//==================================================================================================
// Level display

void TrackPanel::paintClipLevels (juce::Graphics& g)
{
    const float b = brightnessFactor();
    const float m = visibleMiddle();
    const auto outline = scaled (0xFF282828, b);
    // The index is the kind of a range: 0 for the whole clip, 1 for the whole clip while its
    // amplitude is dragged, 2 for sibilants and 3 for the sibilants being edited.
    const juce::Colour kindColours[] { scaled (0x40191919, b), scaled (0x8C191919, b), scaled (0x99191919, b),
                                       scaled (0xD9191919, b - 0.45f) };

    // During a drag of handle 3 the Shift state from the press counts, so pressing or releasing
    // the key half-way does not switch the display.
    const bool shift = draggedHandle == 3 ? shiftAtPress : shiftKeyDown;
    // With the sibilants mode on, they are shown unless Shift is held over handle 3. With it off,
    // they are shown only while Shift is in effect and handle 3 is hovered or dragged.
    const bool sibilantsShown = sibilantsEditingMode ? (! shift || hoveredHandle != 3)
                                                     : (shift && (hoveredHandle == 3 || draggedHandle == 3));

    for (const auto& [clipId, clipPtr] : arrangement.clips)
    {
        const Clip& clip = *clipPtr;
        const auto* source = arrangement.getSource (clip.sourceId);
        if (source == nullptr || source->compressedAmplitude.empty())
            continue;

        const auto v = getVisibleFrameRange (clipId, g);
        const int n = std::max (1, v.frameStep);
        const int start = std::max (v.firstFrame, std::max (0, clip.firstFrame - clip.firstFrame % n));
        const int end = std::min (v.lastFrame, clipLastFrame (clip));

        struct Range { int first, end, kind; };
        // The whole visible part comes first; the sibilant ranges are added after it and so are
        // painted over it.
        std::vector<Range> ranges { { start, end, draggedHandle == 3 && ! sibilantsShown ? 1 : 0 } };

        if (sibilantsShown)
        {
            std::set<int> inView;
            for (int i = 0; i < (int) source->notes.size(); ++i)
                if (source->notes[(size_t) i].start < end && source->notes[(size_t) i].end > start)
                    inView.insert (i);
            for (const auto& s : source->sibilantRangesOfNotes (inView, false))
                if (const int s0 = std::max (start, (int) s.first), e0 = std::min (end, (int) s.last + 1); s0 < e0)
                    ranges.push_back ({ s0, e0, 2 });

            if (hoveredHandle == 3 || draggedHandle == 3)
            {
                // This picks the notes an edit would reach: the temporary note as -1, the whole
                // selection if the hovered note is part of it, otherwise the hovered note alone.
                std::set<int> edited;
                if (editMode == temporaryNoteMode && hasTemporaryNote)
                    edited = { -1 };
                else if (hoveredNote != -1 && selection.isSelected (hoveredNote))
                    edited = { selection.begin(), selection.end() };
                else if (hoveredNote != -1)
                    edited = { hoveredNote };

                const auto groups = groupNotesBySource (edited);
                // Notes are grouped by source, so a clip whose source holds none of the edited
                // notes gets no highlighted range.
                if (const auto it = groups.find (clip.sourceId); it != groups.end())
                    for (const auto& s : source->sibilantRangesOfNotes (it->second, false))
                        if (const int s0 = std::max (start, (int) s.first), e0 = std::min (end, (int) s.last + 1); s0 < e0)
                            ranges.push_back ({ s0, e0, 3 });
            }
        }

        const auto& display = source->compressedAmplitude;
        const int count = (int) display.size();
        const auto x = [&] (int f) { return clip.timeAtFrame (f) * pixelsPerSecond; };
        const auto L = [&] (int f) { return display[(size_t) f] * amplitudeViewScale; };

        for (const auto& range : ranges)
        {
            if (range.first >= range.end)
                continue;
            const int s1 = std::max (0, range.first - range.first % n);
            // The end goes up to the next multiple of n, so 110 with n = 4 gives 112. If that
            // passes the table, the largest multiple within it is used, which keeps the reads of
            // display in range: a count of 113 gives 112.
            int e1 = range.end + n - range.end % n;
            if (e1 > count)
                e1 = count - count % n;

            juce::Path fill, outlinePath;
            const float startX = x (range.first);
            fill.startNewSubPath (startX, m);
            outlinePath.startNewSubPath (startX, m);
            for (int f = s1; f < e1; f += n)
            {
                // Only the fill follows the mute gain. On a muted stretch it collapses to the
                // middle line, while the outline still shows the level that is there.
                fill.lineTo (x (f), m + gainAt (*source, f) * L (f));
                outlinePath.lineTo (x (f), m + L (f));
            }
            for (int f = e1 - 1; f >= s1; f -= n)
            {
                fill.lineTo (x (f), m - gainAt (*source, f) * L (f));
                outlinePath.lineTo (x (f), m - L (f));
            }
            fill.closeSubPath();
            outlinePath.closeSubPath();

            g.setColour (kindColours[range.kind]);
            g.fillPath (fill);
            g.setColour (outline);
            g.strokePath (outlinePath, juce::PathStrokeType (0.4f));
        }
    }
}

//==================================================================================================
// Reference tracks and the MIDI reference

void TrackPanel::paintReferenceNotes (juce::Graphics& g, bool front)
{
    int mode = 0;
    const auto editors = mainComponent.getReferenceTracks (mode);
    const auto R = g.getClipBounds();

    for (auto* editor : editors)
    {
        if (editor == nullptr)
            continue;
        const auto k = editor->getTrackColour();
        // Left empty, this makes renderNoteImage choose the line colour from the note's pitch.
        // That happens in the remaining modes, and in mode 1 for a track whose colour has alpha 0.
        std::optional<juce::Colour> referenceColour;
        if (mode == 1 && k.getAlpha() != 0)
            referenceColour = k;
        else if (mode == 2)
            referenceColour = juce::Colour (0x001E1E1E);

        auto& cache = referenceNoteImages[editor];
        auto& other = editor->getArrangement();

        for (const auto& [clipId, clipPtr] : other.clips)
        {
            const Clip& clip = *clipPtr;
            const auto* source = other.getSource (clip.sourceId);
            if (source == nullptr)
                continue;
            const auto v = getVisibleFrameRange (clipId, g, &other);
            // This is the rule of clipLastFrame, but asked of the other arrangement, which may be
            // bound to the host when this one is not.
            const int lastFrame = other.isHostBound() ? clip.frameAtTime ((float) clip.getClipEnd()) : clip.lastFrame;

            for (int i = 0; i < (int) source->notes.size(); ++i)
            {
                const auto& note = source->notes[(size_t) i];
                // A note can reach beyond the part of the source its clip shows. Only the shared
                // frames are drawn, and a note with none is skipped.
                const std::pair<int, int> clamped { std::max (note.start, (int) clip.firstFrame), std::min (note.end, lastFrame) };
                if (clamped.first >= clamped.second)
                    continue;
                const auto bounds = getNoteBounds (clipId, { note.start, note.end }, note.pitch, &other, clamped);
                if (bounds.isEmpty() || ! bounds.intersects (R))
                    continue;

                // Clip 3 and note 12 give 300012. Keys stay distinct as long as a source has fewer
                // than 100000 notes, and the cache is separate for each editor.
                const int key = clipId * 100000 + i;
                auto& entry = cache[key];
                // A stored image is reused only while it is valid and these settings are the same.
                // A new setting that changes how reference notes look has to be stored and
                // compared here as well, or old images would stay on screen.
                const bool current = entry.image.isValid() && entry.bounds == bounds && entry.colourMode == mode
                                  && entry.front == front && entry.pitchTrackView == pitchTrackView
                                  && entry.showScaleColours == showScaleColours;
                if (! current)
                {
                    auto drawBounds = bounds;
                    entry.image = renderNoteImage (clipId, note, clamped, drawBounds, pitchTrackView, false, true, front, v,
                                                   &other, referenceColour);
                    // The requested bounds are kept for the comparison and the possibly widened
                    // ones for drawing. Storing the widened ones here would make the comparison
                    // fail, and the note would be rendered again at each paint.
                    entry.bounds = bounds;
                    entry.colourMode = mode;
                    entry.front = front;
                    entry.pitchTrackView = pitchTrackView;
                    entry.showScaleColours = showScaleColours;
                    entry.drawBounds = drawBounds;
                }
                drawNoteImage (g, entry.image, entry.drawBounds);
            }
        }
    }
}

void TrackPanel::paintMidiReferenceNotes (juce::Graphics& g, bool front)
{
    if (! mainComponent.showsMidiReference())
        return;

    const auto& reference = arrangement.referenceNotes;
    const auto& notes = reference.chosen();
    const float transpose = (float) reference.offset;

    const float b = brightnessFactor();
    auto fill = scaled (0x99161616, b);
    if (front)
        fill = fill.withAlpha ((juce::uint8) 0x4C);
    const auto outline = front ? juce::Colour (0xBFE6E6E6) : scaled (0xB2161616, b);
    const float H = (float) getHeight();
    const auto R = g.getClipBounds().toFloat();

    for (const auto& note : notes)
    {
        // The rectangle fills one semitone row. With a height of 600, a lowest pitch of 36 and 10
        // pixels per semitone, note 60 covers 350 to 360, so its middle at 355 is where the pitch
        // curve draws 60.
        const juce::Rectangle<float> r (note.start * pixelsPerSecond,
                                        H - ((float) note.noteNumber + transpose - (float) lowestPitch + 1.0f) * pixelsPerSemitone,
                                        note.length * pixelsPerSecond, pixelsPerSemitone);
        // Written as a negated comparison, this rejects a width that is not a number as well as
        // zero and negative ones.
        if (! (r.getWidth() > 0.0f) || ! r.intersects (R))
            continue;
        g.setColour (fill);
        g.fillRoundedRectangle (r, 12.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (r, 12.0f, 1.0f);
    }
}

//==================================================================================================
// Selection

void TrackPanel::paintSelectionOutlines (juce::Graphics& g)
{
    if (draggedHandle == 3)
        return;

    g.setColour (juce::Colour (0xE6F0F0F0));
    for (const int i : selection)
    {
        // The selection may hold an index that noteBounds does not cover; it is passed over.
        if (i < 0 || i >= (int) noteBounds.size())
            continue;
        const auto r = noteBounds[(size_t) i].toFloat();
        juce::Rectangle<float> outline (r.getX() - 0.5f, r.getY() - 0.5f, r.getWidth() - 1.0f, r.getHeight());

        if (editMode == timingMode)
        {
            // In timing mode the mark spans from the previous note's end to the note's own end.
            outline = r;
            const auto slots = clipDrawSlots.find (noteClipIds[(size_t) i]);
            const int index = noteIndices[(size_t) i];
            // The slot d holds the previous note's end and d + 1 the note's own. A slot of -1, a
            // missing entry or a negative time leaves the outline on the note's bounds. Ends at
            // 1.0 s and 1.5 s with 100 pixels per second give a left edge of 98.5 and a width of
            // 50.
            if (slots != clipDrawSlots.end() && index >= 0 && index < (int) slots->second.size())
                if (const int d = slots->second[(size_t) index]; d != -1 && d + 1 < (int) drawEndTimes.size())
                    if (const float t0 = drawEndTimes[(size_t) d], t1 = drawEndTimes[(size_t) d + 1]; t0 >= 0.0f && t1 >= 0.0f)
                        outline = { t0 * pixelsPerSecond - 1.5f, r.getY() - 0.5f, (t1 - t0) * pixelsPerSecond, r.getHeight() };
        }
        g.drawRoundedRectangle (outline, 5.0f, 1.0f);
    }
}

// Builds the outline in panel coordinates from each frame of the range, without the step used in
// renderNoteImage. The end frame is exclusive, and an empty range gives an empty path. A negative
// leftX or rightX means that the frame's own position is used.
juce::Path TrackPanel::buildNoteEnvelopePath (std::pair<int, int> frames, juce::Rectangle<int> bounds, const Clip& clip,
                                              const TrackAnalysis& source, float leftX, float rightX) const
{
    juce::Path path;
    const auto [first, end] = frames;
    if (end <= first)
        return path;

    std::vector<float> r;
    for (int f = first; f < end; ++f)
        r.push_back (envelopeValue (source, f));
    const int last = (int) r.size() - 1;
    // Five values are tapered at each end. With 8 or 9 values the two tapers overlap, and the
    // values in the middle are multiplied twice; shorter notes are left as they are.
    if (r.size() >= 8)
        for (int j = 0; j < 5; ++j)
        {
            r[(size_t) j] *= displayWindow[(size_t) (20 + j)];
            r[(size_t) (last - j)] *= displayWindow[(size_t) (28 - j)];
        }

    const float c = (float) (bounds.getHeight() / 2 + bounds.getY());
    const float A = amplitudeScale;
    const auto X = [&] (int f) { return clip.timeAtFrame (f) * pixelsPerSecond; };
    if (leftX < 0.0f)
        leftX = X (first);

    path.startNewSubPath (leftX, r[0] * A + c);
    for (int k = 1; k <= last; ++k)
        path.lineTo (k == last && rightX >= 0.0f ? rightX : X (first + k), r[(size_t) k] * A + c);
    for (int k = last; k >= 0; --k)
    {
        // On the way back no point may lie left of leftX, or the outline would stick out beyond
        // the given edge.
        float x = std::max (leftX, X (first + k));
        if (k == last)
            x = rightX >= 0.0f ? rightX : std::max (leftX, X (end - 1));
        path.lineTo (x, c - r[(size_t) k] * A);
    }
    // The last two lines go back to the starting point, so the outline is complete without closing
    // the sub-path.
    path.lineTo (leftX, c - r[0] * A);
    path.lineTo (leftX, r[0] * A + c);
    return path;
}

} // namespace harlune
