/*
 * Draws a kilohertz scale that stays aligned with the overtone panel beside it. The panel's moves
 * and resizes set the bar's bounds, its change messages cause a repaint, and paint reads the
 * frequency range afresh. The panel must outlive the bar, whose destructor still unregisters from
 * it.
 */
#include "ui/views/FrequencyBar.h"

#include "ui/views/OvertonePanel.h"

#include "foundation/Rounding.h"

#include <cmath>

namespace harlune
{

FrequencyBar::FrequencyBar (OvertonePanel& panel)
    : overtonePanel (panel),
      font (juce::Font ("Helvetica", 9.0f, juce::Font::plain).withExtraKerningFactor (0.08f))
{
    overtonePanel.addComponentListener (this);
    overtonePanel.addChangeListener (this);
}

FrequencyBar::~FrequencyBar()
{
    overtonePanel.removeChangeListener (this);
    overtonePanel.removeComponentListener (this);
}

void FrequencyBar::componentMovedOrResized (juce::Component& component, bool, bool)
{
    setBounds (0, component.getY(), width, component.getHeight());
    repaint();
}

void FrequencyBar::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff282828), 0.0f, 0.0f, juce::Colour (0xff2d2d2d), 0.4f * w, 0.0f, false));
    g.fillRect (g.getClipBounds());

    // k kilohertz lies at h - (1000 k - lo) x h / hi, counted from the bottom edge.
    const float lo = overtonePanel.getLowFrequency(), hi = overtonePanel.getHighFrequency();
    // Below 1000 Hz no whole kilohertz fits. Returning then also keeps a zero range out of the
    // division below.
    const int n = (int) std::floor (hi / 1000.0f);
    if (n < 1)
        return;

    const float step = h / (hi / 1000.0f);
    // Starts at the position of 0 kHz. With h = 400, lo = 0 and hi = 8000 the step is 50, so 1 kHz
    // lands at y = 350 and its line at 349.5; the half pixel keeps a one-pixel line sharp.
    float y = h + (lo / 1000.0f) * step;
    g.setFont (font);
    for (int k = 1; k <= n; ++k)
    {
        y -= step;
        const float line = (float) roundHalfAwayFromZero (y) - 0.5f;
        g.setColour (juce::Colour (0xffb4b4b4));
        // The box runs from 18 pixels above the rounded line to 2 below it, so the text sits on
        // its line.
        g.drawText (juce::String (k) + " kHz",
                    juce::Rectangle<float> (0.0f, (float) roundHalfAwayFromZero (line) - 18.0f, 36.0f, 20.0f),
                    juce::Justification::centred, true);
        g.setColour (juce::Colour (0xff6e6e6e));
        g.drawLine (1.0f, line, w - 1.0f, line, 1.0f);
    }
}

} // namespace harlune
