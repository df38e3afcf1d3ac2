// Renders every custom button in every state into one PNG, headless, for a person to look at:
//   harlune-contact-sheet [output.png] [scale]
// Rows are the button classes, columns the states; each button has its owner's size and
// look-and-feel and sits on a dark panel like the one its owner paints, so that transparent parts
// show as they do in the program.

#include "../../tests/ui/widgets/ButtonCatalogueEntries.h"

#include "platform/FontMapping.h"
#include "ui/widgets/BrightnessManager.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    harlune::ScopedDefaultLookAndFeel lookAndFeel;
    harlune::BrightnessManager brightness;

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "contact-sheet.png");
    const float scale = argc > 2 ? juce::jlimit (1.0f, 8.0f, static_cast<float> (std::atof (argv[2]))) : 3.0f;

    using namespace harlune::catalogue;
    const auto list = entries();
    constexpr int labelWidth = 170, headerHeight = 24;
    const auto states = std::size (allStates);

    int cellWidth = 60;
    for (const auto& entry : list)
        cellWidth = juce::jmax (cellWidth, juce::roundToInt (static_cast<float> (entry.width) * scale) + 16);

    std::vector<int> rowHeights;
    int height = headerHeight;
    for (const auto& entry : list)
        height += rowHeights.emplace_back (juce::jmax (30, juce::roundToInt (static_cast<float> (entry.height) * scale) + 10));

    const int width = labelWidth + cellWidth * static_cast<int> (states);
    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF373737).withMultipliedBrightness (harlune::brightnessFactor()));
    g.setFont (juce::Font ("Helvetica", 13.0f, juce::Font::plain));
    g.setColour (juce::Colours::white);
    for (size_t s = 0; s < states; ++s)
        g.drawText (stateName (allStates[s]), labelWidth + static_cast<int> (s) * cellWidth, 0, cellWidth, headerHeight, juce::Justification::centred);

    int y = headerHeight;
    for (size_t row = 0; row < list.size(); ++row)
    {
        const auto& entry = list[row];
        g.setColour (juce::Colours::white);
        g.drawText (entry.name, 6, y, labelWidth - 8, rowHeights[row], juce::Justification::centredLeft);

        auto button = makeSpecimen (entry);
        for (size_t s = 0; s < states; ++s)
        {
            applyState (*button, allStates[s]);
            const auto image = paintScaled (*button, scale);
            g.drawImageAt (image, labelWidth + static_cast<int> (s) * cellWidth + (cellWidth - image.getWidth()) / 2,
                           y + (rowHeights[row] - image.getHeight()) / 2);
        }
        y += rowHeights[row];
    }

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (sheet, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    std::cout << output.getFullPathName() << "\n";
    return 0;
}
