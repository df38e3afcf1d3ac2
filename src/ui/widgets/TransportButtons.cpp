/*
 * Paints the transport group as line icons over a shared background. Stop, rewind, forward and
 * play start with paintTransport, which lays the background and leaves the icon colour set in the
 * Graphics, so it has to run before their strokes. The toggle buttons for cycle, record and link
 * playback call drawBackground and then set a colour themselves. Icon coordinates are mostly fixed
 * pixels; the parts that follow the button's size are measured from getWidth() or getHeight().
 */
#include "TransportButtons.h"

#include "ui/widgets/ButtonPainters.h"
#include "ui/widgets/Icons.h"

namespace harlune
{

using namespace ButtonPainters;

namespace
{
    void paintTransport (juce::Graphics& g, juce::Button& b, bool highlighted, bool down, bool circle)
    {
        // The background goes first because the icon is painted over it; circle is true for the
        // play button alone.
        drawTransportBackground (g, b.getLocalBounds().toFloat(), down, circle);
        g.setColour (iconColour (Rule::transport, b, highlighted));
    }

    // Two triangles side by side, 7 pixels wide with a 1-pixel gap, from x0 on.
    void strokeDoubleTriangle (juce::Graphics& g, bool pointsLeft, float x0, float h)
    {
        // With x0 = 7 the triangles span 7 to 14 and 15 to 22; forward passes 10 and ends at 25.
        // Insets of 7 at top and bottom keep them vertically centred at any height.
        stroke (g, makeTriangleIconPath (pointsLeft, x0, 7, x0 + 7, h - 7, 2.0f), 1.3f);
        stroke (g, makeTriangleIconPath (pointsLeft, x0 + 8, 7, x0 + 15, h - 7, 2.0f), 1.3f);
    }
}

void StopButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintTransport (g, *this, highlighted, down, false);
    // Centred on (15, 12), the point the record button's disc is centred on too.
    g.drawRoundedRectangle (9.5f, 6.5f, 11, 11, 2.0f, 1.3f);
}

void RewindButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintTransport (g, *this, highlighted, down, false);
    strokeDoubleTriangle (g, true, 7, static_cast<float> (getHeight()));
}

void ForwardButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintTransport (g, *this, highlighted, down, false);
    strokeDoubleTriangle (g, false, 10, static_cast<float> (getHeight()));
}

void PlayButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintTransport (g, *this, highlighted, down, true);

    if (getToggleState())
    {
        // The bars span 12 to 16 and 19 to 23, symmetrical about x = 17.5.
        g.drawRoundedRectangle (12, 10, 4, 14, 1.5f, 1.3f);
        g.drawRoundedRectangle (19, 10, 4, 14, 1.5f, 1.3f);
    }
    else
    {
        // The base is at 14 and the tip at 25, so the centroid lies near 17.7 and the triangle
        // looks centred where the bars are.
        stroke (g, makeTriangleIconPath (false, 14, 10.5f, 25, 24.5f, 2.5f), 1.3f);
    }
}

CycleButton::CycleButton() : DefaultToggleButton ("Cycle")
{
    setTooltip ("Cycle On/Off (Shortcut: C)");
    setWantsKeyboardFocus (false);
}

void CycleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    constexpr auto quarter = juce::MathConstants<float>::halfPi;

    // Up the right side, a quarter turn to the left, along the top; then the mirror image
    // down the left side and along the bottom.
    juce::Path loop;
    loop.startNewSubPath (w - 9, 13);
    loop.lineTo (w - 9, 9.75f);
    // Angles run clockwise from the top: a quarter turn is the arc's right end, (w - 9, 9.75),
    // where the line above stops, and 0 is its top, at y = 7.5.
    addArcSegments (loop, w - 11.25f, 9.75f, 2.25f, 2.25f, quarter, 0.0f);
    loop.lineTo (12.5f, 7.5f);
    loop.startNewSubPath (9, h - 13);
    loop.lineTo (9, h - 9.75f);
    addArcSegments (loop, 11.25f, h - 9.75f, 2.25f, 2.25f, -quarter, -2.0f * quarter);
    loop.lineTo (w - 12.5f, h - 7.5f);

    g.setColour (iconColour (Rule::cycle, *this, highlighted));
    stroke (g, loop, 1.3f);
    // Each arrowhead's base sits where its line ends (x = 12.5 here), so the line does not run
    // through the outline.
    stroke (g, makeTriangleIconPath (true, 8.5f, 5, 12.5f, 10, 0.5f), 1.3f);
    stroke (g, makeTriangleIconPath (false, w - 12.5f, h - 10, w - 8.5f, h - 5, 0.5f), 1.3f);
}

RecordButton::RecordButton() : DefaultToggleButton ("Record")
{
    setTooltip ("Host Transfer");
    setWantsKeyboardFocus (false);
}

void RecordButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawBackground (g, down);
    // A fixed colour: neither the toggle state nor the mouse changes the disc.
    g.setColour (juce::Colour (0xFFE6E6E6));
    g.fillEllipse (9.25f, 6.25f, 11.5f, 11.5f);
}

void LinkPlaybackButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawBackground (g, down);
    g.setColour (paletteColour (PaletteIndex::iconNormal));
    // Equal circles 6 pixels apart, overlapping from x = 12.5 to 17 like two links of a chain.
    g.drawEllipse (6.5f, 6.5f, 10.5f, 10.5f, 1.3f);
    g.drawEllipse (12.5f, 6.5f, 10.5f, 10.5f, 1.3f);
}

} // namespace harlune
