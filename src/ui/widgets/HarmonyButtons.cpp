/*
 * Paints raised buttons, sending the text ones through paintRaisedText, so that they differ only
 * in text, colour and font height. HarmonizerExpandButton repeats the same steps itself because
 * its icon is a path. No click action is attached here.
 */
#include "HarmonyButtons.h"

#include "ui/widgets/ButtonPainters.h"

namespace harlune
{

using namespace ButtonPainters;

namespace
{
    constexpr juce::uint32 harmonyIcon = 0xFFDCDCDC;

    // Takes any juce::Button because the toggle state lives in that base class; where nobody
    // switches it on, down alone decides. The colour is set after the background, as drawTextIcon
    // has no colour parameter.
    void paintRaisedText (juce::Graphics& g, juce::Button& b, bool down, juce::Colour colour, const juce::String& text, float fontHeight)
    {
        drawRaisedBackground (g, b.getLocalBounds().toFloat(), Raised::raised, b.getToggleState() || down);
        g.setColour (colour);
        drawTextIcon (g, b.getLocalBounds(), text, fontHeight);
    }
}

HarmonizerMinusButton::HarmonizerMinusButton() : juce::ToggleButton ("-")
{
    setTooltip ("Subtract from Harmony Timeline with mouse dragging");
}

void HarmonizerMinusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintRaisedText (g, *this, down, juce::Colour (harmonyIcon), "-", 14.0f);
}

HarmonizerPlusButton::HarmonizerPlusButton() : juce::ToggleButton ("+")
{
    setTooltip ("Add to Harmony Timeline with mouse dragging");
}

void HarmonizerPlusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintRaisedText (g, *this, down, juce::Colour (harmonyIcon), "+", 14.0f);
}

HarmonizerClearButton::HarmonizerClearButton() : juce::Button ("x")
{
    setTooltip ("Clear Harmony Timeline");
}

void HarmonizerClearButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintRaisedText (g, *this, down, juce::Colour (harmonyIcon), "x", 14.0f);
}

HarmonizerExpandButton::HarmonizerExpandButton() : juce::Button ("Expand")
{
    setTooltip ("Expand Harmony Timeline on the Arrangement");
}

void HarmonizerExpandButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::raised, getToggleState() || down);

    const auto w = static_cast<float> (getWidth());
    const auto c = static_cast<float> (getHeight()) / 2;
    g.setColour (juce::Colour (harmonyIcon));
    // The arrow keeps 4 pixels from both sides: at a width of 24 it runs from x = 4 to 20.
    stroke (g, doubleArrow ({ 4, c }, { w - 4, c }, 2, 2), 1.3f);
}

VoicePlusButton::VoicePlusButton() : juce::Button ("+") { setTooltip ("Add Harmony Voice"); }

void VoicePlusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintRaisedText (g, *this, down, paletteColour (PaletteIndex::iconNormal), "+", 14.0f);
}

// The index is stored without a range check, and painting does not read it.
VoiceMinusButton::VoiceMinusButton (int voice) : juce::Button ("-"), voiceIndex (voice)
{
    setTooltip ("Delete Harmony Voice");
}

void VoiceMinusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintRaisedText (g, *this, down, paletteColour (PaletteIndex::iconNormal), "-", 14.0f);
}

void VoiceMuteSoloButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Hover and on share the dimmer grey (200 per channel against 250 when idle). The background
    // ignores hover, so it is what tells the two apart.
    const auto colour = (highlighted || getToggleState()) ? juce::Colour (0xFFC8C8C8) : paletteColour (PaletteIndex::iconNormal);
    paintRaisedText (g, *this, down, colour, getButtonText(), 10.5f);
}

void VoicePitchSelectButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintRaisedText (g, *this, down, iconColour (Rule::selector, *this, highlighted), "<", 10.5f);
}

} // namespace harlune
