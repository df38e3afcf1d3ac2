// The time bar's painting: background and frame, the bars and beats or the minutes and seconds,
// the cycle range and, in time-range mode, the time ranges.

#include "ui/views/TimeBar.h"
#include "ui/views/TimeBarLabels.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    const juce::Colour labelColour (0xffdcdcdc);
    const juce::Colour timeLabelColour (0xffebebeb);
}

void TimeBar::paint (juce::Graphics& g)
{
    const float f = brightnessFactor();
    const auto clip = g.getClipBounds();
    const int left = std::max (clip.getX(), 4);
    const float a = (float) (left - 4);
    const float b = (float) std::min (left + clip.getWidth() + 4, trackPanel.getWidth());

    paintBackground (g, a, b, f);
    if (trackPanel.showBeats)
        paintBarsAndBeats (g, a, b, f);
    else
        paintMinutesAndSeconds (g, a, b, f);
    paintCycleRange (g);
    if (! editor.hasCycleMode())
        paintTimeRanges (g, f);
}

void TimeBar::paintBackground (juce::Graphics& g, float a, float b, float f)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // Gradients keep their end colour beyond y = 9.
    g.setGradientFill (juce::ColourGradient (scaled (0xff353535, f), 0.0f, 0.0f, scaled (0xff323232, f), 0.0f, 9.0f, false));
    g.fillRect (a, 0.0f, b - a, 18.0f);
    g.setGradientFill (juce::ColourGradient (scaled (0xff323232, f), 0.0f, 0.0f, scaled (0xff303030, f), 0.0f, 9.0f, false));
    g.fillRect (a, 18.0f, b - a, 18.0f);

    // The frame, with the ends of the part the viewport shows.
    g.setColour (scaled (0xff242424, f));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.8f);
    g.drawLine (0.0f, h, w, h, 1.8f);
    g.drawLine (0.0f, 0.0f, 0.0f, h, 1.8f);
    g.drawLine (w, 0.0f, w, h, 1.8f);
    if (auto* parent = getParentComponent())
    {
        const auto X = (float) getX();
        const auto P = (float) (parent->getX() + parent->getWidth());
        g.drawLine (-X, 0.0f, -X, h, 1.8f);
        g.drawLine (P - X, 0.0f, P - X, h, 1.8f);
    }
    g.drawLine (0.0f, 17.5f, w, 17.5f, 1.4f);
}

void TimeBar::paintBarsAndBeats (juce::Graphics& g, float a, float b, float f)
{
    const float p = trackPanel.pixelsPerSecond;
    const float h = (float) getHeight();
    const auto grid = trackPanel.buildBeatGrid();
    const auto lineColour = scaled (0xff242424, f);

    // Beats: a line each; a label "bar.beat" while beats lie more than 34 pixels apart.
    g.setColour (lineColour);
    for (const float beat : grid.beats)
        if (const float x = beat * p; isNearPaintedRange (x, a, b))
            g.drawLine (x - 0.5f, 18.0f, x - 0.5f, h - 5.0f, 1.0f);

    g.setFont (beatLabelFont);
    g.setColour (labelColour);
    for (const auto& label : beatLabels (grid, p, a, b))
        g.drawText (label.text, juce::Rectangle<float> ((float) roundHalfAwayFromZero (label.x) + 3.0f, 1.0f, 40.0f, 18.0f),
                    juce::Justification::centredLeft, true);

    // Bars, thinned out as they come closer.
    const size_t step = (size_t) barLabelStep (grid.bars, p);
    g.setFont (barLabelFont);
    for (size_t i = 0; i < grid.bars.size(); i += step)
    {
        const float x = grid.bars[i] * p;
        if (! isNearPaintedRange (x, a, b))
            continue;
        g.setColour (lineColour);
        g.drawLine (x - 1.0f, 2.0f, x - 1.0f, h - 2.0f, 2.0f);
        g.setColour (labelColour);
        g.drawText (juce::String ((int) i + 1) + ".1",
                    juce::Rectangle<float> ((float) roundHalfAwayFromZero (x) + 4.0f, 1.0f, 40.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    }
}

void TimeBar::paintMinutesAndSeconds (juce::Graphics& g, float a, float b, float f)
{
    const float p = trackPanel.pixelsPerSecond;
    const float h = (float) getHeight();
    g.setFont (timeLabelFont);
    for (const int t : secondsLabelTimes (a, b, p))
    {
        const float x = (float) t * p + 0.5f;
        g.setColour (timeLabelColour);
        g.drawText (juce::String::formatted ("%02i:%02i", t / 60, t % 60),
                    juce::Rectangle<float> ((float) roundHalfAwayFromZero (x) + 4.0f, 1.0f, 40.0f, 18.0f),
                    juce::Justification::centredLeft, true);
        g.setColour (scaled (0xff242424, f));
        g.drawLine (x - 0.9f, 2.0f, x - 0.9f, h - 2.0f, 1.8f);
    }
}

void TimeBar::paintCycleRange (juce::Graphics& g)
{
    if (! (dragRange.first > -0.5f))
        return;

    const float p = trackPanel.pixelsPerSecond;
    // During a drag this is the proposal.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x59fafafa), 0.0f, 0.0f, juce::Colour (0x59e6e6e6), 0.0f, 9.0f, false));
    g.fillRoundedRectangle (dragRange.first * p - 1.0f, 20.0f, (dragRange.second - dragRange.first) * p,
                            cycleEnabled ? 12.0f : 3.0f, 1.0f);
}

void TimeBar::paintTimeRanges (juce::Graphics& g, float f)
{
    const auto ranges = editor.getTimeRanges();
    if (ranges.empty())
        return;

    const float p = trackPanel.pixelsPerSecond;
    const float h = (float) getHeight();
    const float length = trackPanel.timelineLength;

    // The time outside every range is shaded.
    std::vector<std::pair<float, float>> sorted { { 0.0f, 0.0f } };
    sorted.insert (sorted.end(), ranges.begin(), ranges.end());
    sorted.emplace_back (length, length);
    std::sort (sorted.begin(), sorted.end());
    g.setColour (scaled (0x4c191919, f));
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].first >= sorted[i - 1].second)
            g.fillRect (sorted[i - 1].second * p, 1.0f, (sorted[i].first - sorted[i - 1].second) * p, h - 2.0f);

    g.setColour (juce::Colour (0xcce6e6e6));
    for (const auto& [start, end] : ranges)
    {
        const float x0 = std::max (0.5f, (float) roundHalfAwayFromZero (start * p) - 0.5f);
        const float x1 = (float) roundHalfAwayFromZero (end * p) - 0.5f;
        g.drawLine (x0, 1.0f, x0, h - 2.0f, 1.0f);
        g.drawLine (x1, 1.0f, x1, h - 2.0f, 1.0f);
    }
}

} // namespace harlune
