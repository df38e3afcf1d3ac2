// The pitch and formant curves: one walk over the visible frames of each clip, which breaks the
// curve at unvoiced frames and where another clip covers this one, thins the points out when
// zoomed out and keeps the peaks and troughs.

#include "ui/trackpanel/TrackPanel.h"

#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    /** The colour of a pitch-track colour value: 0 is blue, 1 red. */
    juce::Colour pitchColourOf (float c)
    {
        // Each channel is clamped before the cast, so a value outside 0 to 1 cannot wrap round to
        // a wrong colour. A value of 0 gives red 63 and blue 255, a value of 1 red 216 and blue
        // 51; green stays at 0x0C.
        return juce::Colour ((juce::uint8) juce::jlimit (0, 255, (int) ((0.6f * c + 0.25f) * 255.0f)), (juce::uint8) 0x0C,
                             (juce::uint8) juce::jlimit (0, 255, (int) (((1.0f - c) * 0.8f + 0.2f) * 255.0f)), (juce::uint8) 0xFF);
    }

    bool isVoiced (const TrackAnalysis& source, int i)
    {
        // A frame outside the table counts as unvoiced, so walkCurves can ask for i - 1 and i + 1
        // at either end without a check of its own.
        return i >= 0 && i < (int) source.voiced.size() && source.voiced[(size_t) i];
    }
}

// For each clip with visible frames, beginClip runs once before the first point. Then point places
// a frame, pointAdded reports it, and stroke receives each finished segment with a flag saying
// whether it lies under another clip. beginClip and pointAdded may be empty functions. The path
// given to stroke is reused for the next segment, so the callback has to draw it before returning.
void TrackPanel::walkCurves (juce::Graphics& g, const std::function<juce::Point<float> (const Clip&, const TrackAnalysis&, int)>& point,
                             const std::function<void (const juce::Path&, bool)>& stroke,
                             const std::function<void (const Clip&, const TrackAnalysis&, int, int)>& beginClip,
                             const std::function<void (const TrackAnalysis&, int, bool)>& pointAdded)
{
    for (const auto& [clipId, clipPtr] : arrangement.clips)
    {
        const Clip& clip = *clipPtr;
        const auto* sourcePtr = arrangement.getSource (clip.sourceId);
        // Skipping an empty pitch table also means that callbacks can rely on the source having at
        // least one pitch value.
        if (sourcePtr == nullptr || sourcePtr->pitch.empty())
            continue;
        const auto& source = *sourcePtr;
        const auto& p = source.pitch;
        const int length = (int) p.size();

        // 1. The visible frames and the step between curve points.
        const auto v = getVisibleFrameRange (clipId, g);
        const int n = std::max (1, v.frameStep);
        // The clip's start is rounded down to a multiple of n, so the points kept when zoomed out
        // stay on the same frames: first frame 103 with n = 4 gives 100.
        const int U = std::max ({ v.firstFrame, clip.firstFrame - clip.firstFrame % n, 0 });
        // V is exclusive, and the limit to length keeps the reads of p[i] in range.
        const int V = std::min ({ v.lastFrame, clipLastFrame (clip), length });
        if (U >= V)
            continue;
        if (beginClip)
            beginClip (clip, source, U, V);

        // 2. The ranges that clips above this one cover, in order.
        const auto& hidden = clip.hiddenRanges;
        size_t nextHidden = 0;
        // The pair -1, -1 stands for no range: frames start at U, which is at least 0, so inside()
        // is false for them.
        FrameRange current { -1, -1 };
        if (! hidden.empty())
            current = hidden[nextHidden++];
        const auto inside = [&current] (int i) { return current.first <= i && i <= current.last; };

        juce::Path segment;
        bool segmentInside = inside (U);
        bool empty = true;
        // The order matters here: the segment is stroked with the flag it was built under, and
        // only then are the range and the flag moved on to frame i. With an empty segment nothing
        // is stroked, but the flag is still updated.
        const auto endSegment = [&] (int i) {
            if (! empty)
                stroke (segment, segmentInside);
            segment.clear();
            empty = true;
            const bool wasInside = segmentInside;
            if (wasInside && ! inside (i))
                current = nextHidden < hidden.size() ? hidden[nextHidden++] : FrameRange { -1, -1 };
            segmentInside = inside (i);
        };

        // 3. Every frame is looked at; when zoomed out only every n-th one, the extremes and
        //    the frames beside unvoiced ones become points.
        for (int i = U; i < V; ++i)
        {
            if (! isVoiced (source, i))
            {
                // An unvoiced frame adds no point, so the next voiced frame starts a new sub-path
                // and no line bridges the gap.
                endSegment (i);
                continue;
            }

            bool add = true;
            // With n = 4 and U = 100, frames 100, 104 and 108 become points at once. Frame 102
            // does only if it is an extremum or has an unvoiced neighbour, which keeps the ends of
            // a voiced stretch where they are.
            if (n > 1 && (i - U) % n != 0 && isVoiced (source, i - 1) && isVoiced (source, i + 1))
            {
                bool extremum = false;
                if (0 < i && i < length - 1)
                {
                    const float a = p[(size_t) i - 1], c = p[(size_t) i], d = p[(size_t) i + 1];
                    // Pitches 60.0, 60.4, 60.1 keep the middle frame as a peak; 60.4, 60.2, 60.1
                    // drop it. The comparisons include equality, so frames on a flat stretch are
                    // kept too.
                    extremum = (a <= c && c >= d) || (c <= a && c <= d);
                }
                add = extremum;
            }

            if (add)
            {
                const auto pt = point (clip, source, i);
                if (empty)
                    segment.startNewSubPath (pt);
                else
                    segment.lineTo (pt);
                empty = false;
                if (pointAdded)
                    pointAdded (source, i, segmentInside);
            }

            // This comes after the point was added, so the frame that crosses a range's edge still
            // belongs to the old segment, which therefore reaches up to the edge.
            if (inside (i) != segmentInside)
                endSegment (i);
        }

        // 4. What is left.
        if (! empty)
            stroke (segment, inside (V));
    }
}

void TrackPanel::paintPitchCurves (juce::Graphics& g)
{
    // 1. The curves fade out when zoomed far out (never in the pitch-track view).
    float a = 1.0f;
    // At 20 pixels per second the curve has half its opacity, alpha 128. The lower limit of 0.08
    // keeps it faintly visible at 10 and below, where the formula would reach zero or go negative.
    if (pixelsPerSecond < 30.0f && ! pitchTrackView)
        a = std::max (0.08f, (pixelsPerSecond - 10.0f) / 20.0f);
    const auto alpha = (juce::uint8) (a >= 1.0f ? 0xFF : roundHalfAwayFromZero (a * 255.0f));

    // 2. Colours.
    const float b = brightnessFactor();
    const float q = b > 1.0f ? std::pow (b, 0.2f) : 1.0f;
    const auto base = scaled (a >= 1.0f ? juce::Colour (0xFFF5F5F5) : juce::Colour (0x00F5F5F5).withAlpha (alpha), q);
    const auto outsideColour = base.withAlpha (alpha);

    // 3. Widths.
    const float m = std::min (pixelsPerSecond / maxPixelsPerSecond + 0.15f, (float) verticalZoomSlider.getValue() / 1000.0f + 0.2f);
    const float lineWidth = std::min (1.7f, (0.65f + m) * 1.6f);
    const float pitchTrackWidth = (m + 0.8f) * 2.0f;

    const float H = (float) getHeight();
    // The 0.5 puts a whole semitone in the middle of its row. With a height of 600, a lowest pitch
    // of 36 and 10 pixels per semitone, pitch 60 lies at 600 - 24.5 * 10 = 355.
    const auto y = [&] (float pitch) { return H - (pitch - (float) lowestPitch + 0.5f) * pixelsPerSemitone; };
    const auto point = [&] (const Clip& clip, const TrackAnalysis& source, int i) {
        return juce::Point<float> (clip.timeAtFrame (i) * pixelsPerSecond, y (source.pitch[(size_t) i]));
    };

    if (! pitchTrackView)
    {
        // 5. Plain white (a segment under another clip is not drawn at all).
        g.setColour (outsideColour);
        walkCurves (g, point, [&] (const juce::Path& path, bool inside) {
            if (! inside)
                g.strokePath (path, juce::PathStrokeType (lineWidth));
        });
    }
    else
    {
        // 6. Coloured frame by frame through one gradient per clip.
        const auto colourValue = [&] (const TrackAnalysis& source, int i) {
            // With a scale shown, the nearest semitone decides: 60.4 counts as 60 and gives 0.1
            // (bluish) if that is in the set, otherwise 0.9 (reddish).
            if (showScaleColours && ! scalePitchSet.empty())
                return scalePitchSet.count (roundHalfAwayFromZero (source.pitch[(size_t) i])) > 0 ? 0.1f : 0.9f;
            return i < (int) source.pitchColour.size() ? source.pitchColour[(size_t) i] : 1.0f;
        };

        // These variables are shared by the three callbacks below: beginClip replaces the
        // gradient, pointAdded extends it and stroke draws with it. As walkCurves reports points
        // before it strokes their segment, the colours are in place by then.
        juce::ColourGradient gradient;
        const Clip* gradientClip = nullptr;
        float tU = 0.0f, tV = 0.0f;
        walkCurves (
            g, point,
            [&] (const juce::Path& path, bool inside) {
                if (inside)
                    return;
                g.setGradientFill (gradient);
                g.strokePath (path, juce::PathStrokeType (pitchTrackWidth));
            },
            [&] (const Clip& clip, const TrackAnalysis& source, int U, int V) {
                gradientClip = &clip;
                tU = clip.timeAtFrame (U);
                tV = clip.timeAtFrame (V);
                // V may equal the number of pitch values, so the end colour is read from the last
                // valid frame at most.
                gradient = juce::ColourGradient (pitchColourOf (colourValue (source, U)), tU * pixelsPerSecond, 0.0f,
                                                 pitchColourOf (colourValue (source, std::min (V, (int) source.pitch.size() - 1))),
                                                 tV * pixelsPerSecond, 0.0f, false);
            },
            [&] (const TrackAnalysis& source, int i, bool inside) {
                // Without a positive time span the division below would have no usable result.
                if (gradientClip == nullptr || ! (tV > tU))
                    return;
                const double at = juce::jlimit (0.0, 1.0, (double) ((gradientClip->timeAtFrame (i) - tU) / (tV - tU)));
                // Position is the share of the visible time: with tU = 2 s and tV = 4 s, a frame
                // at 2.5 s goes to 0.25. Points of covered segments are made transparent.
                gradient.addColour (at, pitchColourOf (colourValue (source, i)).withAlpha (inside ? (juce::uint8) 0 : alpha));
            });
    }

    // 7. While drawing: the pitch as it was, faint, under the drawing's preview.
    if (editMode != pitchDrawingMode || pitchDrawPoints.empty() || drawnCurve.empty())
        return;
    const auto* current = arrangement.getClip (currentClipId);
    if (current == nullptr)
        return;

    g.setColour (base.withAlpha ((juce::uint8) roundHalfAwayFromZero (0.35f * a * 255.0f)));
    for (const auto& [clipId, clipPtr] : arrangement.clips)
    {
        const Clip& clip = *clipPtr;
        // The drawn frames are compared with frames of the source, so each clip that shares the
        // current clip's source shows the old pitch.
        if (clip.sourceId != current->sourceId)
            continue;
        const auto* source = arrangement.getSource (clip.sourceId);
        if (source == nullptr)
            continue;
        const auto& stored = source->basePitch;
        const int from = std::max ((int) clip.firstFrame, drawnCurve.front().first);
        // The limit is the last index and the loop stops before it, so stored[i + 1] can be read
        // for each line.
        const int to = std::min ({ drawnCurve.back().first, clipLastFrame (clip), (int) stored.size() - 1 });
        for (int i = from; i < to; ++i)
        {
            if (! isVoiced (*source, i))
                continue;
            const bool covered = std::any_of (clip.hiddenRanges.begin(), clip.hiddenRanges.end(),
                                              [i] (const FrameRange& r) { return r.first <= i && i <= r.last; });
            if (covered)
                continue;
            g.drawLine (clip.timeAtFrame (i) * pixelsPerSecond, y (stored[(size_t) i]),
                        clip.timeAtFrame (i + 1) * pixelsPerSecond, y (stored[(size_t) i + 1]), lineWidth);
        }
    }
}

void TrackPanel::paintFormantCurves (juce::Graphics& g)
{
    const float H = (float) getHeight();
    g.setColour (juce::Colour (0xFF6E32DC));
    walkCurves (
        g,
        [&] (const Clip& clip, const TrackAnalysis& source, int i) {
            // The curve lies below the pitch by the shift: pitch 62 with a shift of 2 is drawn at
            // 60. Frames without a stored shift follow the pitch curve. Which points are kept when
            // zoomed out is still decided by the extremes of the pitch, as walkCurves does not
            // look at the shift.
            const float shift = i < (int) source.formantShift.size() ? source.formantShift[(size_t) i] : 0.0f;
            const float pitch = source.pitch[(size_t) i] - shift;
            return juce::Point<float> (clip.timeAtFrame (i) * pixelsPerSecond,
                                       H - (pitch - (float) lowestPitch + 0.5f) * pixelsPerSemitone + 0.25f);
        },
        [&] (const juce::Path& path, bool inside) {
            if (! inside)
                g.strokePath (path, juce::PathStrokeType (2.4f));
        });
}

} // namespace harlune
