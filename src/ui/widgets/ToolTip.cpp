/*
 * Decides whether a tooltip may appear, then measures, places and paints it. The tooltip window
 * asks getTipFor for the text, and an empty string means no tip; bounds and drawing both go
 * through layoutTooltipText, so the painted lines match the measured size. The editor registry is
 * a single instance used on the message thread.
 */
#include "ToolTip.h"

#include "foundation/ThreadRoles.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    TooltipEditorRegistry* registryInstance = nullptr;
}

TooltipEditorRegistry::TooltipEditorRegistry()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    jassert (registryInstance == nullptr);
    registryInstance = this;
}

TooltipEditorRegistry::~TooltipEditorRegistry()
{
    // Only the registered instance clears the pointer, so destroying another one leaves it in
    // place.
    if (registryInstance == this)
        registryInstance = nullptr;
}

TooltipEditorRegistry* TooltipEditorRegistry::getInstance() noexcept
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    return registryInstance;
}

juce::TextLayout layoutTooltipText (ToolTipLookAndFeel& laf, const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (0.0f);
    s.append (text, laf.tooltipFont, colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, ToolTipLookAndFeel::maximumWidth);
    return layout;
}

juce::Rectangle<int> ToolTipLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (*this, text, juce::Colours::black);
    // The padding amounts to 7 pixels at each side and 4 above and below the text.
    const auto w = static_cast<int> (layout.getWidth() + 14.0f);
    const auto h = static_cast<int> (layout.getHeight() + 8.0f);

    // The tip opens towards the parent's middle. In a parent from 0 to 1000, a 100 wide tip starts
    // at 224 for a cursor at 200, and at 688 for one at 800.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void ToolTipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xFF323232, m));

    const juce::Rectangle<float> r (0.5f, 0.5f, static_cast<float> (juce::jmax (0, width - 1)), static_cast<float> (juce::jmax (0, height - 1)));
    g.setColour (scaled (0xFF262626, m));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (juce::Colour (0xD9BEBEBE));
    g.drawRoundedRectangle (r, 5.0f, 1.5f);

    layoutTooltipText (*this, text, juce::Colour (0xFFDCDCDC)).draw (g, { static_cast<float> (width), static_cast<float> (height) });
}

ToolTip::ToolTip (juce::Component* parent) : juce::TooltipWindow (parent)
{
    setMillisecondsBeforeTipAppears (delayMilliseconds);
    setLookAndFeel (&lookAndFeel);
}

ToolTip::~ToolTip()
{
    // The look is a member and is destroyed before the base class, so the window must let go of it
    // here.
    setLookAndFeel (nullptr);
}

bool ToolTip::mayShowTipFor (const juce::Component& component) const
{
    // This comes first, so it also silences components marked "alwaysToolTip".
    if (suppressed)
        return false;

    // The registry must confirm the editor before its value is read, since the pointer may outlast
    // the editor. Without a registry only the component's ID counts.
    if (auto* registry = TooltipEditorRegistry::getInstance())
        if (auto* shown = getTooltipEditor();
            shown != nullptr && registry->isRegisteredEditor (shown) && static_cast<bool> (shown->getShowTooltipsValue().getValue()))
            return true;

    return component.getComponentID().contains ("alwaysToolTip");
}

juce::String ToolTip::getTipFor (juce::Component& component)
{
    return mayShowTipFor (component) ? juce::TooltipWindow::getTipFor (component) : juce::String();
}

} // namespace harlune
