// The preview and auto-cycle chooser's layout and painting.

#include "ui/panels/PreviewAutoCycleChooser.h"

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/Icons.h"

namespace harlune
{

namespace
{
    // Rows are 17 pixels apart and the first starts at y 25, so row 2 starts at 25 + 34 = 59.
    int rowTop (int row) noexcept { return 25 + 17 * row; }
}

void PreviewAutoCycleChooser::resized()
{
    const int w = getWidth();
    previewImage.setBounds (9, 7, 12, 12);
    autoCycleImage.setBounds (29, 7, 12, 13);
    editingImage.setBounds (47, 6, 14, 15);
    editingSoundButton.setBounds (w - 97, 8, 90, 14);
    for (int row = 0; row < numRows; ++row)
    {
        const int y = rowTop (row) + 1;
        auto& label = *rowLabels[(size_t) row];
        // The label is as wide as its text plus 8 pixels, so its text has to be set before this
        // runs; paint reuses these bounds for the row highlight.
        label.setBounds (64, y, rowLabelFont.getStringWidth (label.getText()) + 8, 15);
        previewButtons[(size_t) row]->setBounds (8, y, 14, 14);
        autoCycleButtons[(size_t) row]->setBounds (28, y, 14, 14);
        editingButtons[(size_t) row]->setBounds (47, y, 14, 14);
    }
    // The boxes sit in rows 1 and 2 and end 8 pixels before the right edge: 108 + (w - 116) = w -
    // 8.
    extensionComboBox1.setBounds (108, rowTop (1), w - 116, 16);
    extensionComboBox2.setBounds (108, rowTop (2), w - 116, 16);
}

void PreviewAutoCycleChooser::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const float w = (float) getWidth();

    // 1.
    g.fillAll (scaled (0xFF282828u, m));
    g.setColour (scaled (0xFF202020u, m));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    // 2. The hovered button's column and row.
    if (hoveredButton != nullptr && hoveredButton->isEnabled())
    {
        g.setColour (scaled (0xFF4B4B4Bu, m));
        const auto b = hoveredButton->getBounds().toFloat();
        // The column band is 3 pixels wider than the button on both sides, 20 in all, and reaches
        // up behind the column's icon.
        g.fillRoundedRectangle (juce::Rectangle<float>::leftTopRightBottom (b.getX() - 3.0f, 4.0f, b.getRight() + 3.0f, 23.0f), 4.0f);
        const int row = hoveredButton->getIndex();
        // Guards the access to rowLabels; a button whose index is outside the rows still gets its
        // column band.
        if (row >= 0 && row < (int) rowLabels.size())
        {
            const auto l = rowLabels[(size_t) row]->getBounds().toFloat();
            // Rows 1 and 2 also hold a combo box, so their band runs on to just past the box's end
            // at w - 8.
            const float right = (row == 1 || row == 2) ? w - 6.5f : l.getRight();
            g.fillRoundedRectangle (juce::Rectangle<float>::leftTopRightBottom (l.getX(), l.getY() - 2.0f, right, l.getBottom() + 1.0f), 4.0f);
        }
    }

    // 3. The column icons, grey where the column cannot be used.
    const juce::Colour available (0xFFF0F0F0), unavailable (0xFF6E6E6E);
    const bool restricted = getRestrictingHost().isNotEmpty();
    g.setColour (restricted ? unavailable : available);
    drawLoopIcon (g, 10.0f, 8.5f);
    g.setColour (isAutoCycleAvailable() ? available : unavailable);
    drawCycleIcon (g, 35.0f, 13.5f);

    // The arrow shafts are 1 unit thick. Centred on 53.5 they cover one whole pixel column at
    // scale 1; at scale 2 a centre of 54 falls on whole pixels too, and is the exact middle of the
    // editing image (47 + 14 / 2).
    const float c = g.getInternalContext().getPhysicalPixelScaleFactor() > 1.5f ? 54.0f : 53.5f;
    juce::Path arrows;
    for (auto end : { juce::Point<float> (c - 6.5f, 13.5f), juce::Point<float> (c + 6.5f, 13.5f),
                      juce::Point<float> (c, 7.0f), juce::Point<float> (c, 20.0f) })
        arrows.addArrow ({ { c, 13.5f }, end }, 1.0f, 4.0f, 3.0f);
    g.setColour (restricted || ! editingSoundButton.getToggleState() ? unavailable : available);
    g.fillPath (arrows);
}

} // namespace harlune
