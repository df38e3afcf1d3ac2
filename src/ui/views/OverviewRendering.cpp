// The overview's miniature: clip envelopes, the harmony band, the note bars and a recording's
// level curve, rendered into an image of twice the panel's size.

#include "ui/views/OverviewPanel.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"

#include <cmath>

namespace harlune
{

namespace
{
    /** The frame step of one source, at the frame rate of its own analysis. */
    int frameStep (const TrackAnalysis& source, float length, float panelWidth)
    {
        // A source without a frame duration gets rate 0, which framesPerStep turns into a step of
        // one frame.
        const double framesPerSecond = source.frameDuration > 0.0f ? 1.0 / (double) source.frameDuration : 0.0;
        return OverviewPanel::framesPerStep (framesPerSecond, length, panelWidth);
    }

    float valueAt (const std::vector<float>& curve, int frame, float missing)
    {
        // Frames outside the curve give the caller's default: levels pass 0 for silence and mute
        // gains pass 1 for unmuted, so a short or empty curve is allowed.
        return frame >= 0 && frame < (int) curve.size() ? curve[(size_t) frame] : missing;
    }

    /** A closed shape symmetric about mid: forward along mid + level, back along mid - level. */
    juce::Path mirroredShape (const std::vector<float>& xs, const std::vector<float>& levels, float startX, float mid)
    {
        // Needs a level for each x. Example: xs 0 and 2, levels 3 and 1, mid 10 give the points
        // (0,13), (2,11), (2,9), (0,7), with (0,10) at start and end.
        juce::Path path;
        path.startNewSubPath (startX, mid);
        for (size_t k = 0; k < xs.size(); ++k)
            path.lineTo (xs[k], mid + levels[k]);
        // The index is tested before it is decremented, so the unsigned counter still reaches 0
        // and the loop ends there.
        for (size_t k = xs.size(); k-- > 0;)
            path.lineTo (xs[k], mid - levels[k]);
        path.lineTo (startX, mid);
        return path;
    }

    void fillUnlessEmpty (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
    {
        // Bounds without width or height come from a silent stretch or from a single step.
        if (path.getBounds().isEmpty())
            return;
        g.setColour (colour);
        g.fillPath (path);
    }
}

int OverviewPanel::framesPerStep (double framesPerSecond, float length, float panelWidth)
{
    // 100 frames per second over a length of 60 on 500 pixels gives 12 frames per step. The width
    // must be above zero, which renderOverview checks before any step is computed.
    return std::max (1, roundHalfAwayFromZero (framesPerSecond * (double) length / (double) panelWidth));
}

void OverviewPanel::renderOverview()
{
    // 1. Brightness factors of the background shapes and of the notes.
    const float b = brightnessFactor();
    // Background shapes dim less than the factor says and brighten up to 1.4 at most: 0.5 becomes
    // about 0.66. Notes never dim, and 1.5 becomes about 1.28 for them.
    const float fb = b < 1.0f ? std::pow (b, 0.6f) : std::min (b, 1.4f);
    const float fn = b > 1.0f ? std::pow (b, 0.6f) : 1.0f;

    // 2. Size. Without area, or without a timeline (an empty editor), the old image stays: the
    // scales below would divide by zero.
    const int W = 2 * getWidth(), H = 2 * getHeight();
    const float L = trackPanel.timelineLength;
    if (W < 1 || H < 1 || ! (L > 0.0f) || ! std::isfinite (L))
        return;

    // 3. View settings; 4. a new transparent image.
    const auto view = readViewSettings();
    // The image is replaced only after the checks above have passed. Its transparent ground lets
    // the frame's fill show through when paint draws it.
    image = juce::Image (juce::Image::ARGB, W, H, true);
    juce::Graphics g (image);

    // Later steps draw over earlier ones, so the notes lie on the clip envelopes and a recording's
    // curve lies on top.
    renderClipEnvelopes (g, (float) W, (float) H, L, fb);
    if (rowSettings == nullptr)
        renderHarmonyBand (g, (float) W, L);
    renderNotes (g, (float) W, (float) H, L, fn, view);
    renderRecordingLevels (g, (float) W, (float) H, L, fb);
}

void OverviewPanel::renderClipEnvelopes (juce::Graphics& g, float W, float H, float L, float fb) const
{
    const auto& arrangement = trackPanel.arrangement;
    const float mid = H / 2.0f;
    const auto kernel = makeLowPassKernel (7, 0.3f);
    const bool hostBound = trackPanel.mainComponent.isHostBound();

    for (const auto& [clipId, clipPtr] : arrangement.clips)
    {
        const Clip& clip = *clipPtr;
        const auto* source = arrangement.getSource (clip.sourceId);
        if (source == nullptr)
            continue;

        // The image has two pixels per panel pixel, so W / 2 is the panel width that the step is
        // measured against.
        const int n = frameStep (*source, L, W / 2.0f);
        const int f0 = clip.firstFrame;
        // The end frame is exclusive. With a host-bound document it is derived from the clip's end
        // time instead of its stored last frame.
        const int f1 = hostBound ? clip.frameAtTime ((float) clip.getClipEnd()) : clip.lastFrame;

        std::vector<float> xs, levels;
        for (int f = f0; f < f1; f += n)
        {
            // Times scale to image pixels by W / L: time 30 of 120 lands at 250 in an image 1000
            // wide. A level of 1 reaches from the middle to the image's edge.
            xs.push_back (clip.timeAtFrame (f) * W / L);
            levels.push_back (valueAt (source->compressedAmplitude, f, 0.0f) * valueAt (source->muteGain, f, 1.0f) * mid);
        }
        // A clip without frames ends here, since xs.front() below needs at least one step.
        if (xs.empty())
            continue;

        // The smoothing of an odd kernel leaves one value fewer: the last step keeps the one before.
        auto smoothed = convolveSignal (levels, kernel, false);
        // mirroredShape reads one level per x, so both lists must have the same length. If
        // smoothing yields nothing, the zeros make a flat shape that is not filled.
        smoothed.resize (levels.size(), smoothed.empty() ? 0.0f : smoothed.back());
        fillUnlessEmpty (g, mirroredShape (xs, smoothed, xs.front(), mid), scaled (0xff55555a, fb));
    }
}

void OverviewPanel::renderHarmonyBand (juce::Graphics& g, float W, float L) const
{
    const int row = trackPanel.harmonyVoiceRow;
    const auto& timelines = trackPanel.arrangement.harmonyRanges;
    // The row indexes the timelines directly, so a negative row or one past the end draws nothing.
    if (trackPanel.editMode != TrackPanel::harmonyMode || row < 0 || row >= (int) timelines.size())
        return;

    g.setColour (trackPanel.harmonyVoiceColour.withAlpha ((juce::uint8) 0x66));
    // The band covers rows 4 to 12 of the image, which are 2 to 6 in the panel.
    for (const auto& [start, end] : timelines[(size_t) row])
        g.fillRect (start * W / L, 4.0f, (end - start) * W / L, 8.0f);
}

void OverviewPanel::renderNotes (juce::Graphics& g, float W, float H, float L, float fn, const ViewSettings& view) const
{
    const auto& arrangement = trackPanel.arrangement;
    // The note lists of the track panel are parallel: entry i of the source ids, clip ids, note
    // indices and frame ranges describes the same note. Only noteHidden may be shorter, and a
    // missing entry counts as not hidden.
    if (trackPanel.noteSourceIds.empty() || arrangement.clips.empty())
        return;

    const float mid = H / 2.0f;
    const auto [lowest, highest] = view.pitchRange;
    const float range = highest - lowest;
    const float J = view.levelReference;
    // Converts a mean level to half a bar's thickness. At image height 160 and a reference of 0.6
    // the factor is 16, so a note at the reference level gets 9.6. A reference of 0.1 or less is
    // not divided by.
    const float k = (H / 160.0f) * (J > 0.1f ? 9.6f / J : 9.6f);
    const bool scaleColours = ! view.pitchTrackView && view.scaleChosen;

    for (size_t i = 0; i < trackPanel.noteSourceIds.size(); ++i)
    {
        const auto* source = arrangement.getSource (trackPanel.noteSourceIds[i]);
        const auto* clip = arrangement.getClip (trackPanel.noteClipIds[i]);
        const int noteIndex = trackPanel.noteIndices[i];
        // Ids that no longer resolve and indices outside the source's notes are skipped rather
        // than drawn.
        if (source == nullptr || clip == nullptr || noteIndex < 0 || noteIndex >= (int) source->notes.size())
            continue;

        const auto& note = source->notes[(size_t) noteIndex];
        const int a = note.start, z = note.end;
        // An empty note must be skipped: the mean below divides by the number of steps, which is
        // at least 1 only when start is before end.
        if (a >= z)
            continue;
        const int n = frameStep (*source, L, W / 2.0f);
        const bool hidden = i < trackPanel.noteHidden.size() && trackPanel.noteHidden[i];

        // Place and colour: blue on a semitone or in the scale, red between semitones or outside.
        const float p = note.pitch;
        const int q = roundHalfAwayFromZero (p);
        // The lowest pitch sits 18 pixels above the bottom and the highest 18 below the top. In a
        // range of 50 to 70 at height 160, pitch 60 lands at 80. Nearly equal pitches go to the
        // middle, avoiding a division by almost zero.
        const float y = range <= 0.01f ? mid : H - ((p - lowest) / range * (H - 36.0f) + 18.0f);
        juce::Colour colour;
        if (view.pitchTrackView)
        {
            colour = juce::Colour (hidden ? 0x33afafafu : 0xffafafafu);
        }
        else
        {
            // v runs from 0 for blue to 1 for red. Without scale colours it is twice the distance
            // to the nearest semitone, so pitch 60.25 gives 0.5; with them it is 0.1 or 0.9.
            const float v = scaleColours ? (view.scaleHighlight.count (q) > 0 ? 0.1f : 0.9f) : 2.0f * std::abs (p - (float) q);
            const float red = std::pow (v * 0.74f + 0.2f, 0.95f);
            const float blue = std::pow ((1.0f - v) * 0.74f + 0.2f, 0.95f);
            colour = juce::Colour::fromFloatRGBA (red, 0.0f, blue, 1.0f).withMultipliedBrightness (fn);
            // A hidden note keeps 30 percent of its opacity: 255 becomes 77.
            if (hidden)
                colour = colour.withAlpha ((juce::uint8) std::min (255, roundHalfAwayFromZero ((float) colour.getAlpha() * 0.3f)));
        }

        // Thickness from the note's mean level.
        double sum = 0.0;
        int count = 0;
        // The mean samples the same step as the drawing, over the note's own start and end rather
        // than the frame range drawn below.
        for (int f = a; f < z; f += n, ++count)
            sum += valueAt (source->amplitude, f, 0.0f) * valueAt (source->muteGain, f, 1.0f);
        const float t = (float) (sum / count) * k;

        // One rounded bar per run of frames that are neither skipped nor silent.
        g.setColour (colour);
        const auto [first, last] = trackPanel.noteFrameRanges[i];
        const auto x = [&] (int f) { return clip->timeAtFrame (f) * W / L; };
        const auto sounds = [&] (int f) {
            // A frame beyond the quiet mask counts as not skipped, so a source without a mask
            // draws in full.
            const bool skipped = f >= 0 && f < (int) source->quietMask.size() && source->quietMask[(size_t) f];
            return ! skipped && valueAt (source->muteGain, f, 1.0f) != 0.0f;
        };
        const auto drawRun = [&] (int from, int to) {
            const float left = x (from), width = x (to) - left;
            // t is the half height, and the corner radius never exceeds it. A bar 20 wide with t
            // 9.6 gets radius 7, from 0.15 * 20 + 4.
            g.fillRoundedRectangle (left, y - t, width, 2.0f * t, std::min (t, std::min (12.0f, 0.15f * width + 4.0f)));
        };

        // -1 means no run is open. Example: frames 0 to 20 in steps of 5, silent at 10, give bars
        // from 0 to 10 and from 15 to 20.
        int runStart = -1;
        for (int f = first; f <= last; f += n)
        {
            if (sounds (f))
            {
                if (runStart < 0)
                    runStart = f;
            }
            else if (runStart >= 0)
            {
                drawRun (runStart, f);
                runStart = -1;
            }
        }
        // A run still open after the loop is closed at the last frame itself, which the steps may
        // have jumped over.
        if (runStart >= 0)
            drawRun (runStart, last);
    }
}

void OverviewPanel::renderRecordingLevels (juce::Graphics& g, float W, float H, float L, float fb) const
{
    const auto recording = editor.getRecordingLevels();
    if (recording.isEmpty())
        return;

    // isEmpty has ruled out a null curve and a zero rate or step, so the divisions below are
    // defined.
    const auto& curve = *recording.values;
    const float mid = H / 2.0f;
    const double R = recording.sampleRate, S = recording.stepSamples;
    const float x0 = (float) (recording.startSamples / R) * W / L;
    // About one value per panel pixel.
    const int n = std::max (1, roundHalfAwayFromZero ((R / S) * (double) L / (double) (W / 2.0f)));

    std::vector<float> xs, levels;
    for (size_t k = 0; k < curve.size(); k += (size_t) n)
    {
        // k counts curve values, so k * S / R is the time since the recording's start. At rate
        // 48000 and step 480, value 100 lies 1 second after x0.
        xs.push_back (x0 + (float) ((double) k * S / R) * W / L);
        levels.push_back (curve[k] * mid);
    }
    if (recording.beingWritten && ! levels.empty())
    {
        // While recording, the last level is held up to the play head, so the shape has no gap
        // before it. This needs at least one level to repeat.
        xs.push_back (std::floor (W / L * trackPanel.playheadTime));
        levels.push_back (levels.back());
    }

    // The curve is drawn unsmoothed, and in a lighter grey in row mode.
    fillUnlessEmpty (g, mirroredShape (xs, levels, x0, mid), scaled (rowSettings != nullptr ? 0xff4b4b4b : 0xff3e3e3e, fb));
}

} // namespace harlune
