// The keyboard quick help: the shortcuts the user ticked in the shortcut help, drawn as a table
// over the top-left corner of the visible part of the panel, below the track-name badge and the
// harmony strip when they are shown. It scrolls with nothing: it is placed from the panel's
// position in its viewport on every paint.

#include "ui/trackpanel/TrackPanel.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    constexpr float margin = 10.0f;      // from the edges of the visible part
    constexpr float padding = 9.0f;      // inside the box
    constexpr float rowHeight = 17.0f;
    constexpr float blankHeight = 8.0f;  // a blank line between two sections
    constexpr float columnGap = 18.0f;   // between a label and its key

    juce::Font quickHelpLabelFont() { return juce::Font ("Helvetica", 12.0f, juce::Font::plain).withExtraKerningFactor (0.04f); }
    juce::Font quickHelpKeyFont() { return juce::Font (13.0f, juce::Font::bold); }

    bool isBlank (const std::pair<juce::String, juce::String>& line)
    {
        return line.first.isEmpty() && line.second.isEmpty();
    }
}

juce::Rectangle<float> TrackPanel::getQuickHelpBounds() const
{
    if (quickHelpLines.empty())
        return {};

    const auto labels = quickHelpLabelFont();
    const auto keys = quickHelpKeyFont();
    float labelWidth = 0.0f, keyWidth = 0.0f, height = 0.0f;
    for (const auto& line : quickHelpLines)
    {
        if (isBlank (line))
        {
            height += blankHeight;
            continue;
        }
        labelWidth = std::max (labelWidth, labels.getStringWidthFloat (line.first.trimEnd()));
        keyWidth = std::max (keyWidth, keys.getStringWidthFloat (line.second));
        height += rowHeight;
    }

    // Below the name badge (plug-ins) and the harmony strip.
    float top = margin;
    if (editMode == harmonyMode)
        top += 20.0f;
    if (mainComponent.isPlugin() && mainComponent.showsTrackName() && mainComponent.getTrackName().isNotEmpty())
        top += 34.0f;

    return { (float) -getX() + margin, (float) -getY() + top, std::ceil (labelWidth + columnGap + keyWidth + 2.0f * padding),
             std::ceil (height + 2.0f * padding) };
}

void TrackPanel::paintQuickHelp (juce::Graphics& g, float b)
{
    const auto box = getQuickHelpBounds();
    if (box.isEmpty() || ! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
        return;

    g.setColour (scaled (0xE01C1C1E, b));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (scaled (0x66828282, b));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

    const auto labels = quickHelpLabelFont();
    const auto keys = quickHelpKeyFont();
    const float left = box.getX() + padding, right = box.getRight() - padding;
    float y = box.getY() + padding;
    for (const auto& line : quickHelpLines)
    {
        if (isBlank (line))
        {
            y += blankHeight;
            continue;
        }
        const juce::Rectangle<float> row (left, y, right - left, rowHeight);
        g.setFont (labels);
        g.setColour (juce::Colour (0xFFF0F0F0));
        g.drawText (line.first.trimEnd(), row, juce::Justification::centredLeft, true);
        g.setFont (keys);
        g.setColour (juce::Colour (0xFFB4C8F0));
        g.drawText (line.second, row, juce::Justification::centredRight, true);
        y += rowHeight;
    }
}

} // namespace harlune
