/*
 * Checks what the button classes share or own beyond their icons: backgrounds and brightness,
 * child layout, hover reports, keyboard focus and the data a button holds for its owner. The
 * painting tests sample single pixels and compare them with colours worked out through scaled()
 * and paletteColour(), so the expected values follow the same brightness rule as the buttons. The
 * behaviour tests call handlers directly or trigger a click and then run the message queue.
 * Brightness and the fake owners are shared by reference or globally, so the order of steps inside
 * a test matters.
 */
#include "ButtonCatalogueEntries.h"

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/ButtonPainters.h"

#include "support/TestImages.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <set>

namespace harlune
{
namespace
{

// At scale 1 an image pixel and a component pixel have the same coordinates. The background stands
// for whatever the owner would have painted beneath.
juce::Image paintOver (juce::Component& c, juce::Colour background)
{
    return catalogue::paintScaled (c, 1.0f, background);
}

TEST (ButtonFamily, AnOffToggleShowsItsOwnersBackgroundAndAnOnOneItsInsetPanel)
{
    DefaultToggleButton button;
    button.setBounds (0, 0, 30, 24);
    const juce::Colour light (0xFFD0E0F0);

    const auto off = paintOver (button, light);
    // With tolerance 0 the count must reach 30 × 24 = 720, so a single pixel painted by the off
    // button fails the test.
    EXPECT_EQ (test::countPixelsNear (off, light, 0), 30 * 24);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintOver (button, light);
    EXPECT_EQ (on.getPixelAt (15, 12), juce::Colour (0xFF646464));
    EXPECT_EQ (on.getPixelAt (1, 12), light);    // outside the inset panel
    EXPECT_EQ (on.getPixelAt (15, 0), light);
}

TEST (ButtonFamily, BrightnessScalesBackgroundsButNeitherPaletteWordsNorIcons)
{
    BurgerButton button;
    button.setBounds (0, 0, 30, 24);
    // Painted before the brightness changes, as the default to compare with. At four times size,
    // (8, 40) is the point (2, 10) of the button.
    const auto plain = catalogue::paintScaled (button, 4.0f);
    const auto fillAtDefault = plain.getPixelAt (8, 40);

    // The button is never handed this manager; the new brightness reaches it through shared state
    // when it is next painted.
    BrightnessManager manager;
    manager.setBrightness (2.0f);   // m = 2.25
    const auto bright = catalogue::paintScaled (button, 4.0f);
    const auto fillBright = bright.getPixelAt (8, 40);

    // The raised-light gradient 0xFF3C3C3C to 0xFF373737, × 1.25 by default.
    EXPECT_GE (fillAtDefault.getRed(), scaled (0xFF373737, 1.25f).getRed() - 1);
    // 0x3C is 60 and 60 × 1.25 = 75, the light end of the gradient; the line above takes the dark
    // end, 55 × 1.25 = 68.75. One level of slack on both sides covers rounding.
    EXPECT_LE (fillAtDefault.getRed(), scaled (0xFF3C3C3C, 1.25f).getRed() + 1);
    EXPECT_GT (fillBright.getBrightness(), fillAtDefault.getBrightness());
    EXPECT_LE (fillBright.getBrightness(), 1.0f);
    // The three lines stay in palette 2.
    EXPECT_EQ (bright.getPixelAt (60, 30), paletteColour (PaletteIndex::iconNormal));
    // Image point (60, 30) is (15, 7.5) on the button, on one of its lines. The exact match needs
    // a pixel that the line covers whole, since a blended edge would carry some of the background.
    EXPECT_EQ (plain.getPixelAt (60, 30), paletteColour (PaletteIndex::iconNormal));
}

TEST (ButtonFamily, DisabledLabelButtonOfStyleTwoDrawsGreyTextOnItsOwnGradient)
{
    LabelButton button (2, "Clear All");
    button.setBounds (0, 0, 80, 22);
    button.setEnabled (false);
    const auto image = catalogue::paintScaled (button, 4.0f);

    // The text must be 0x78 and nothing may be redder than 0x80, so lighter text left from the
    // enabled look would fail the next line.
    EXPECT_GT (test::countPixelsNear (image, juce::Colour (0xFF787878), 1), 20);
    EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return c.getRed() > 0x80; }), 0);

    // Left of the text the fill is the style-2 gradient × 1.25: 0xFF3D3D3D at the top.
    const auto top = image.getPixelAt (8, 6);
    // 0x3D is 61 and 61 × 1.25 = 76.25. The sample lies 1.5 pixels below the top edge, where the
    // gradient has already moved a little, hence the tolerance of 2.
    EXPECT_NEAR (top.getRed(), scaled (0xFF3D3D3D, 1.25f).getRed(), 2);

    // Pressed, every style shares one darker gradient.
    for (int style : { 0, 1, 2 })
    {
        LabelButton pressed (style, "x");
        pressed.setBounds (0, 0, 80, 22);
        pressed.setState (juce::Button::buttonDown);
        // 0x26 is 38, so about 47.5 is expected whichever style is pressed; the style is printed
        // on failure.
        EXPECT_NEAR (catalogue::paintScaled (pressed, 4.0f).getPixelAt (8, 6).getRed(), scaled (0xFF262626, 1.25f).getRed(), 2) << style;
    }
}

TEST (ButtonFamily, EditButtonsFillFlatWhileHighlightedOrDown)
{
    EditOkButton button;
    button.setBounds (0, 0, 20, 20);
    const auto flat = scaled (paletteColour (PaletteIndex::editPressed), 1.25f);
    for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button.setState (state);
        const auto image = test::paintToImage (button);
        // One sample near the bottom and one near the top: equal colours rule out a gradient
        // between them, which the normal state below must show.
        EXPECT_EQ (image.getPixelAt (3, 17), flat);
        EXPECT_EQ (image.getPixelAt (3, 2), flat);
    }
    button.setState (juce::Button::buttonNormal);
    const auto image = test::paintToImage (button);
    EXPECT_GT (image.getPixelAt (3, 2).getBrightness(), image.getPixelAt (3, 17).getBrightness());
}

TEST (ButtonFamily, FileTabKeepsItsCloseButtonInTheCornerAtEverySize)
{
    FileTabButton tab;
    // In the 12 × 12 tab the close button, whose right and bottom edges lie at 20, is larger than
    // the room it has. Its bounds must stay the same even then, neither shrunk nor moved.
    for (auto size : { juce::Point<int> (140, 24), juce::Point<int> (60, 30), juce::Point<int> (12, 12), juce::Point<int> (400, 24) })
    {
        tab.setSize (size.x, size.y);
        EXPECT_EQ (tab.closeButton.getBounds(), juce::Rectangle<int> (4, 4, 16, 16));
        EXPECT_EQ (tab.closeButton.getParentComponent(), &tab);
    }
}

TEST (ButtonFamily, PreviewEntriesReportTheHoverToTheirOwner)
{
    auto& owners = catalogue::fakeOwners();
    PreviewAutoCycleButton first (owners, 3, "Preview");
    EXPECT_EQ (first.getIndex(), 3);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // A hand-made event with no position, buttons or clicks; the handlers are called directly, so
    // neither a real mouse nor a message loop is needed.
    const juce::MouseEvent e (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &first, &first, now, {}, now, 0, false);
    first.mouseEnter (e);
    EXPECT_EQ (owners.hovered, &first);
    first.mouseExit (e);
    // Leaving must clear the pointer, as the owners object outlives this button and would
    // otherwise keep the address of a destroyed one.
    EXPECT_EQ (owners.hovered, nullptr);
}

// A clicked control-bar button must leave the keyboard focus where it was, so that Return reaches
// the track panel instead of clicking the button again; so must the text button and the voice
// strips' pitch menu button. The other classes leave it to their owners.
TEST (ButtonFamily, ControlBarButtonsTextButtonAndPitchMenuButtonTakeNoKeyboardFocus)
{
    const std::set<juce::String> noFocus {
        "BurgerButton", "StopButton", "RewindButton", "ForwardButton", "PlayButton", "SideBarButton", "CycleButton",
        "RecordButton", "LinkPlaybackButton", "NoteModeButton", "LineModeButton", "PitchShiftButton",
        "TimeStretchButton", "FreeDrawButton", "FreeSelectionButton", "HarmonizerButton", "NoteSeparationButton",
        "UndoButton", "RedoButton", "UndoRedoButton", "LabelButton", "VoicePitchSelectButton"
    };

    // Collects the names met in the catalogue. Comparing it with noFocus at the end makes a
    // renamed or missing entry fail instead of being skipped unnoticed.
    std::set<juce::String> checked;
    for (const auto& entry : catalogue::entries())
        if (noFocus.count (entry.name) != 0)
        {
            // make() builds a fresh button that lives only for this statement, so the value comes
            // straight from its constructor.
            EXPECT_FALSE (entry.make()->getWantsKeyboardFocus()) << entry.name;
            checked.insert (entry.name);
        }
    EXPECT_EQ (checked, noFocus);
    // The default constructor is checked on its own, apart from the catalogue's specimen.
    EXPECT_FALSE (LabelButton().getWantsKeyboardFocus());
}

TEST (ButtonFamily, PitchMenuButtonHoldsItsItemsAndMenuAndTheMinusButtonItsVoice)
{
    VoicePitchSelectButton select;
    EXPECT_TRUE (select.getName().isEmpty());
    EXPECT_TRUE (select.itemTexts.empty());
    EXPECT_EQ (select.menu.getNumItems(), 0);

    // The owner fills both; a click only runs the owner's handler and shows no menu itself.
    select.itemTexts = { "Unison", "Minor Third" };
    // Item ids start at 1 because JUCE reserves 0 for a menu closed without a choice.
    select.menu.addItem (1, select.itemTexts[0]);
    int clicks = 0;
    select.onClick = [&] { ++clicks; };
    // triggerClick posts a message instead of clicking at once, so the count may be read only
    // after the queue has run.
    select.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (select.menu.getNumItems(), 1);

    VoiceMinusButton minus (3);
    EXPECT_EQ (minus.voiceIndex, 3);
    minus.voiceIndex = 2;   // renumbered when a voice above it goes
    EXPECT_EQ (minus.voiceIndex, 2);
    EXPECT_EQ (VoiceMinusButton().voiceIndex, 0);
}

} // namespace
} // namespace harlune
