/*
 * Follows the Helvetica substitution from the name lookup through the typeface JUCE picks to glyph
 * outlines and painted pixels. Each stage is checked separately, so a failure shows how far the
 * substitution got.
 */
#include <gtest/gtest.h>

#include "platform/FontMapping.h"
#include "support/TestImages.h"

namespace
{

TEST (FontMapping, HelveticaMapsToAnInstalledSubstitute)
{
    EXPECT_EQ (harlune::FontMapping::mappedFamily ("Helvetica"), juce::String (harlune::FontMapping::helveticaSubstitute));
    EXPECT_EQ (harlune::FontMapping::mappedFamily ("Menlo"), juce::String ("Menlo"));
    EXPECT_TRUE (harlune::FontMapping::isSubstituteInstalled());

    // Goes through juce::Font itself, so the mapping must also take effect when a font is
    // resolved, not just when mappedFamily is called.
    auto typeface = juce::Font ("Helvetica", 14.0f, juce::Font::plain).getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), juce::String (harlune::FontMapping::helveticaSubstitute));
}

// Every character the program draws must have a glyph in the substitute family.
TEST (FontMapping, SubstituteHasTheGlyphsTheProgramDraws)
{
    const juce::Font font ("Helvetica", 14.0f, juce::Font::plain);
    const juce::String characters = juce::CharPointer_UTF8 (
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        ".,:;!?+-*/=()[]<>#%&'\"_|~@"
        "\xe2\x80\xa6"   // ellipsis
        "\xe2\x88\x92"   // minus sign
        "\xc2\xb1");     // plus-minus

    // One character at a time, so a failure names its code point. A space would fail here, as its
    // outline is empty.
    for (auto character : characters)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (character), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.isEmpty()) << "no glyph for U+" << juce::String::toHexString (static_cast<int> (character));
    }
}

TEST (FontMapping, HelveticaTextPaintsVisiblePixels)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        // The inner scope destroys the graphics context before the pixels are read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Helvetica", 20.0f, juce::Font::plain));
        g.drawText ("Harlune", image.getBounds(), juce::Justification::centred);
    }

    EXPECT_GT (harlune::test::countPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }), 100);
}

} // namespace
