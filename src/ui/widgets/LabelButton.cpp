/*
 * Paints the button in layers: gradient, outline, then centred text. The gradient and outline
 * follow the brightness factor read at each paint, while the text colour does not.
 */
#include "LabelButton.h"

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/ButtonPainters.h"

namespace harlune
{

LabelButton::LabelButton (int style, const juce::String& text)
    : juce::TextButton (text), colourStyle (style)
{
    setWantsKeyboardFocus (false);
}

void LabelButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto m = brightnessFactor();
    const auto bounds = getLocalBounds().toFloat();

    juce::uint32 top = 0xFF343434, bottom = 0xFF282828;
    // Pressed or toggled on wins over the style, so all styles look alike in that state. Its
    // gradient also gets lighter downwards, where the resting ones get darker.
    if (down || getToggleState())
        top = 0xFF262626, bottom = 0xFF282828;
    else if (colourStyle == 1)
        top = 0xFF393939, bottom = 0xFF2D2D2D;
    else if (colourStyle == 2)
        top = 0xFF3D3D3D, bottom = 0xFF313131;

    ButtonPainters::fillGradient (g, bounds, scaled (top, m), scaled (bottom, m), { 0.0f, 20.0f }, 4.0f);
    g.setColour (scaled (0xFF232323, m));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    // Disabled text is the same grey in each style; otherwise style 0 is slightly dimmer than the
    // rest.
    if (ButtonPainters::isDisabled (*this))
        g.setColour (juce::Colour (0xFF787878));
    else
        g.setColour (juce::Colour (colourStyle == 0 ? 0xFFF0F0F0 : 0xFFFAFAFA));

    g.setFont (juce::Font ("Helvetica", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace harlune
