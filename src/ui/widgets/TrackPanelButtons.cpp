/*
 * Paints the track panel's buttons. Each paintButton draws its background first and then an icon
 * from lines, rectangles or paths, placed by fixed insets from the current size, so the icons
 * stretch with the button while strokes keep their thickness. A toggled button mostly looks the
 * same as one held down; the magnitude switch changes its icon instead. Every constructor turns
 * keyboard focus off, so a click does not leave key presses going to the button.
 */
#include "TrackPanelButtons.h"

#include "foundation/SignalHelpers.h"

#include "ui/widgets/ButtonPainters.h"

namespace harlune
{

using namespace ButtonPainters;

namespace
{
    constexpr juce::uint32 iconLight = 0xFFE6E6E6;
}

VerticalZoomButton::VerticalZoomButton (VerticalZoomMenuOwner& menuOwner)
    : PressAndHoldButton<juce::Button> ("Vertical Zoom"), owner (menuOwner)
{
    setTooltip ("Vertical zoom depending on visible notes (Shortcut: Z)");
    setWantsKeyboardFocus (false);
}

void VerticalZoomButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::zoom, down);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // Two arrows along the same line with no shaft: only their heads show.
    juce::Path arrows;
    // With a shaft thickness of 0 only the heads, 8.5 wide and 5 long, have any area. At a height
    // of 30 the first tip is at y = 4 and the second at y = 26.
    arrows.addArrow ({ w / 2, h - 4, w / 2, 4 }, 0.0f, 8.5f, 5.0f);
    arrows.addArrow ({ w / 2, 4, w / 2, h - 4 }, 0.0f, 8.5f, 5.0f);
    g.setColour (juce::Colour (0xFFC8C8C8));
    g.fillPath (arrows);

    // The small chevron in the lower left corner appears only while the mouse is over the button.
    if (highlighted)
        drawChevron (g, { 2.5f, h - 5 }, { 4.5f, h - 2.5f }, { 6.5f, h - 5 });
}

AutoPitchCorrectButton::AutoPitchCorrectButton() : juce::Button ("Auto Pitch Correction")
{
    setTooltip ("Auto Pitch Correction");
    setWantsKeyboardFocus (false);
}

void AutoPitchCorrectButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto active = getToggleState() || down;
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::overlay, active);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The icon dims along with the background while the button is on or held.
    g.setColour (juce::Colour (active ? 0xFFC8C8C8 : iconLight));
    line (g, 4.5f, 4.5f, w - 4.5f, 4.5f, 1.0f);
    line (g, 4.5f, h - 4.5f, w - 4.5f, h - 4.5f, 1.0f);
    // The box keeps 4 pixels from both lines: at a height of 30 it spans 8.5 to 21.5 between lines
    // at 4.5 and 25.5.
    g.drawRoundedRectangle (6, 8.5f, w - 12, h - 17, 5.0f, 1.3f);
}

TrackChooserButton::TrackChooserButton() : juce::Button ("Track Switcher")
{
    setTooltip ("Track Switcher (Shortcut: T)");
    setWantsKeyboardFocus (false);
}

void TrackChooserButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::overlay, getToggleState() || down);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (juce::Colour (iconLight));
    // The outlined card lies behind the filled one, which is drawn later, 2 pixels further right
    // and 3.5 lower, and so hides part of it.
    g.drawRoundedRectangle (4.5f, 6.5f, w - 11, h - 17, 3.5f, 1.3f);
    g.fillRoundedRectangle (6.5f, 10, w - 10, h - 16, 3.5f);
}

// The window is computed once here; resized only maps its samples to pixels.
MagSwitchButton::MagSwitchButton() : juce::ToggleButton ("Magnitude Bands"), samples (makeHannWindow (20, false))
{
    setWantsKeyboardFocus (false);
}

void MagSwitchButton::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The divisor matches the 20 passed to makeHannWindow in the constructor, so the two must
    // change together. At a width of 30 the samples are 1 pixel apart.
    const auto step = (w - 10.0f) / 20.0f;

    const auto bell = [&] (juce::Path& path, float base, float height)
    {
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const juce::Point<float> p (5.0f + static_cast<float> (i) * step, base - height * samples[i]);
            // Starting a new sub-path at the first sample keeps the second bell of doubleBell from
            // being joined to the first.
            if (i == 0) path.startNewSubPath (p); else path.lineTo (p);
        }
    };

    // Without clearing, each resize would add its bells to those of the previous size.
    singleBell.clear();
    doubleBell.clear();
    bell (singleBell, h - 7, h - 14);
    // The two bells are equally tall and 6 pixels apart: at a height of 30 their bases are at 26
    // and 20, and a sample of 1 would reach 12 and 6.
    bell (doubleBell, h - 4, h - 16);
    bell (doubleBell, h - 10, h - 16);
}

void MagSwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::bell, false);
    g.setColour (juce::Colour (iconLight));
    // Painting only picks one of the paths, so they must have been built by resized; the pressed
    // state is ignored.
    stroke (g, getToggleState() ? doubleBell : singleBell, 1.0f);
}

OverviewButton::OverviewButton() : DefaultToggleButton ("Show Overview")
{
    setTooltip ("Show Overview (Shortcut: O)");
    setWantsKeyboardFocus (false);
}

void OverviewButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawBackground (g, down);
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::overviewOverlay, getToggleState() || down);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (paletteColour (PaletteIndex::iconNormal));
    g.drawRect (juce::Rectangle<float> (5, 5, w - 10, h - 10), 0.9f);
    line (g, 7, 13, w - 7, 13, 1.5f);
}

ViewOrderButton::ViewOrderButton() : juce::Button ("Change Clip Order")
{
    setTooltip ("Change Clip Order (Seeing this button means that you have overlapping clips on this track)");
    setWantsKeyboardFocus (false);
}

void ViewOrderButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::clipOrder, getToggleState() || down);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The back clip starts at a and the front one at b, 4.5 further right: a width of 30 gives 5.5
    // and 10.
    const auto a = w / 2 - 9.5f;
    const auto b = w / 2 - 5.0f;
    g.setColour (juce::Colour (iconLight));
    line (g, a, 4.5f, a + 12, 4.5f, 1.0f);
    line (g, a, 4.5f, a, 10.5f, 1.0f);
    line (g, a, 10.5f, b, 10.5f, 1.0f);
    // Only the visible edges of the back clip are drawn. At a height of 20 its sides end at 10.5,
    // just inside the front clip's top edge at 10.
    line (g, a + 12, 4.5f, a + 12, h - 9.5f, 1.0f);
    g.drawRect (juce::Rectangle<float> (b, h - 10, 13, 7), 1.0f);
}

EditOkButton::EditOkButton() : DefaultEditButton ("OK")
{
    setTooltip ("Make changes permanent");
    setWantsKeyboardFocus (false);
}

void EditOkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (paletteColour (PaletteIndex::editIcon));
    // The short stroke ends at w / 2 and the long one half a pixel before it, so they overlap at
    // the foot of the tick and leave no gap.
    line (g, 5, h / 2 + 0.5f, w / 2, h - 5, 1.5f);
    line (g, w - 5, 5, w / 2 - 0.5f, h - 5, 1.5f);
}

EditClearButton::EditClearButton() : DefaultEditButton ("Clear")
{
    setTooltip ("Discard changes");
    setWantsKeyboardFocus (false);
}

void EditClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (paletteColour (PaletteIndex::editIcon));
    // Both diagonals use the same 5 pixel inset, so the cross stays centred at any size.
    line (g, 5, 5, w - 5, h - 5, 1.5f);
    line (g, 5, h - 5, w - 5, 5, 1.5f);
}

} // namespace harlune
