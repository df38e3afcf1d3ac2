/*
 * Labels the semitone rows beside the track panel and follows it as it scrolls. A wheel turn goes
 * to the viewport; when that moves the track panel, the component callback moves this bar to
 * match. Paint reads row height, pitch range, scale and dragged pitch straight from the track
 * panel, so a repaint is enough to show a change in them. The track panel must outlive the bar,
 * because the destructor unregisters from it.
 */
#include "ui/views/NoteBar.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"
#include "model/Scales.h"

#include <cmath>

namespace harlune
{

NoteBar::NoteBar (TrackPanel& panel, juce::Viewport& trackViewport)
    : trackPanel (panel), viewport (trackViewport)
{
    trackPanel.dragPitchBroadcaster.addChangeListener (this);
    trackPanel.addComponentListener (this);
}

NoteBar::~NoteBar()
{
    trackPanel.removeComponentListener (this);
    trackPanel.dragPitchBroadcaster.removeChangeListener (this);
}

void NoteBar::componentMovedOrResized (juce::Component& component, bool, bool)
{
    setBounds (0, component.getY(), width, component.getHeight());
    repaint();
}

void NoteBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto vertical = wheel;
    vertical.deltaX = 0.0f;
    // The event is converted to the viewport's coordinates, since the pointer is over this bar and
    // not over the viewport.
    viewport.mouseWheelMove (e.getEventRelativeTo (&viewport), vertical);
}

// Requires a positive s, which paint checks first. Pitches rise upwards, and the row at y = 0 is
// highest - 1. For pitches 36 to 84, s = 20, top = 100 and height = 60, last is 84 - 5 - 1 = 78
// and first is 78 - 3 - 1 = 74; the spare rows at the low end cover partly visible ones.
std::pair<int, int> NoteBar::paintedRows (int lowest, int highest, float s, int top, int height)
{
    const int last = std::min (highest, highest - (int) std::floor ((float) top / s) - 1);
    const int first = std::max (lowest, last - (int) std::floor ((float) height / s) - 1);
    return { first, last };
}

void NoteBar::paint (juce::Graphics& g)
{
    const float f = brightnessFactor();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto clip = g.getClipBounds();

    g.setGradientFill (juce::ColourGradient (scaled (0xff2d2d2d, f), 0.0f, 0.0f, scaled (0xff323232, f), 0.4f * w, 0.0f, false));
    g.fillRect (clip);

    // The frame, with the top and bottom of the part the viewport shows.
    const auto lineColour = scaled (0xff212121, f);
    g.setColour (lineColour);
    g.drawLine (0.0f, 0.0f, 0.0f, h, 1.8f);
    g.drawLine (w, 0.0f, w, h, 1.8f);
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.8f);
    g.drawLine (0.0f, h, w, h, 1.8f);
    if (auto* parent = getParentComponent())
    {
        // Y turns negative as the bar scrolls up. At Y = -300 the parent's top edge lies at 300 in
        // the bar's own coordinates.
        const auto Y = (float) getY();
        const auto P = (float) (parent->getY() + parent->getHeight());
        g.drawLine (0.0f, -Y, w, -Y, 1.8f);
        g.drawLine (0.0f, P - Y, w, P - Y, 1.8f);
    }

    const float s = trackPanel.pixelsPerSemitone;
    if (! (s > 0.0f))
        return;
    g.setFont (juce::Font ("Helvetica", labelFontHeight (s), juce::Font::plain).withExtraKerningFactor (0.05f));

    const int lowest = trackPanel.lowestPitch;
    const auto [first, last] = paintedRows (lowest, trackPanel.highestPitch, s, clip.getY(), clip.getHeight());
    if (first > last)
        return;

    // Subtracting the bar's x keeps the text 7 pixels from the parent's left edge.
    const float labelX = 7.0f - (float) getX();
    const auto& scale = trackPanel.scalePitchSet;
    // The top of the lowest painted row, counted up from the bottom edge. With h = 960, s = 20,
    // lowest = 36 and first = 74 it is 939.5 - 760 = 179.5; the loop then climbs one row per
    // pitch.
    float y = (h - s - 0.5f) - (float) (first - lowest) * s;
    for (int pitch = first; pitch <= last; ++pitch, y -= s)
    {
        // The highlight is drawn first so that the separator and the label stay on top of it.
        if (pitch == trackPanel.dragPitch)
        {
            g.setColour (juce::Colour (0xb2646464));
            g.fillRoundedRectangle (3.0f, y + 5.0f, w - 6.0f, s - 10.0f, 2.0f);
        }
        g.setColour (lineColour);
        g.drawLine (0.0f, y, w, y, 1.0f);

        // An empty set greys nothing. The lookup uses the full pitch number, so a scale note
        // counts only in the octaves the set lists.
        g.setColour (scale.empty() || scale.count (pitch) > 0 ? juce::Colour (0xffe6e6e6) : juce::Colour (0xbf828282));
        g.drawText (getMidiNoteName (pitch),
                    juce::Rectangle<float> (labelX, (float) roundHalfAwayFromZero (y + 1.0f), w - labelX,
                                            (float) roundHalfAwayFromZero (s)),
                    juce::Justification::centredLeft, true);
    }
}

} // namespace harlune
