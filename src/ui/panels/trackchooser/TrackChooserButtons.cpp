/*
 * Draws three small parts of the track switcher: its shadow, the sort toggles and the button with
 * the triangle. The shadow is rendered into an image once per resize, and paint only copies that
 * image, so a repaint does not compute the blur again. Both kinds of button draw their text in the
 * same font.
 */
#include "ui/panels/trackchooser/TrackChooserButtons.h"

namespace harlune
{

namespace
{
    juce::Font buttonFont() { return juce::Font ("Helvetica", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f); }
}

//==================================================================================================

TrackChooserShadowComponent::TrackChooserShadowComponent()
{
    // The shadow reaches beyond the panel, so clicks on it must pass to what lies beneath.
    setInterceptsMouseClicks (false, false);
}

void TrackChooserShadowComponent::resized()
{
    // The image width is not rounded to a multiple of 4 here: that was a workaround for one
    // operating system's image rows.
    const int w = getWidth(), h = getHeight();
    // An image needs at least one pixel each way; without an area the old one is dropped and paint
    // draws nothing.
    if (w < 1 || h < 1)
    {
        image = {};
        return;
    }
    image = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    juce::Path box;
    // At 400 by 300 the box is 344 by 244 at (28, 28), which leaves a margin for the blur.
    box.addRectangle (getLocalBounds().reduced (inset).toFloat());
    juce::DropShadow (juce::Colour (0xd90a0a0a), 30, {}).drawForPath (g, box);
}

void TrackChooserShadowComponent::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

//==================================================================================================

ToggleLabelButton::ToggleLabelButton (const juce::String& text)
    : DefaultToggleButton (text)
{
    setWantsKeyboardFocus (false);
}

void ToggleLabelButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (getToggleState() || highlighted)
    {
        const auto box = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (juce::Colour (0xff646464));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (0xff6c6c6c));
        g.drawRoundedRectangle (box, 3.0f, 0.7f);
    }
    g.setColour (juce::Colour (0xfffafafa));
    g.setFont (buttonFont());
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==================================================================================================

TrackChooserRefMenuButton::TrackChooserRefMenuButton()
{
    setButtonText ({});
}

void TrackChooserRefMenuButton::paintButton (juce::Graphics& g, bool, bool down)
{
    LabelButton::paintButton (g, false, down);

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xfffafafa));
    g.setFont (buttonFont());
    g.drawText ("Reference Tracks", juce::Rectangle<float> (7.0f, 2.0f, w - 12.0f, h - 4.0f),
                juce::Justification::centredLeft, true);

    juce::Path triangle;
    // At 110 by 20 the top corners are (89.5, 5.5) and (100, 5.5), the tip (95, 14.5).
    triangle.addTriangle (w - 20.5f, 5.5f, w - 10.0f, 5.5f, w - 15.0f, h - 5.5f);
    g.setColour (juce::Colour (0xffd2d2d2));
    g.fillPath (triangle);
}

} // namespace harlune
