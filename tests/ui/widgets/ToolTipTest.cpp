/*
 * Checks when a tip may show, where its bubble is placed and how its text is wrapped and drawn.
 * Whether a tip may show is decided from three things: the tip's editor pointer, its suppressed
 * flag and a registry that must confirm the editor. The registry is never passed to the tip;
 * creating one is what makes it known, so its lifetime is part of each case. Expected bubble sizes
 * are derived from the text layout, because they depend on the fonts of the machine.
 */
#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/ToolTip.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct FakeEditor : TooltipEditor
{
    explicit FakeEditor (bool show) : showTooltips (show) {}
    juce::Value& getShowTooltipsValue() override { return showTooltips; }
    juce::Value showTooltips;
};

struct FakeRegistry : TooltipEditorRegistry
{
    // Compares addresses and never follows the pointer, so it can also be asked about an editor
    // that no longer exists.
    bool isRegisteredEditor (const TooltipEditor* e) const override { return std::find (editors.begin(), editors.end(), e) != editors.end(); }
    std::vector<const TooltipEditor*> editors;
};

TEST (ToolTip, OnlyTheEditorsSettingOrTheAlwaysIdLetsATipShow)
{
    juce::Component owner;
    ToolTip tip (&owner);
    juce::TextButton plain ("b"), always ("a");
    plain.setTooltip ("Note View");
    always.setTooltip ("Always");
    // Apart from its name and text, this ID is the only difference from the plain button.
    always.setComponentID ("zoom-alwaysToolTip");

    FakeEditor on (true), off (false), gone (true);

    // plainShows needs all of it: a registry, an editor it knows, that editor's setting on, and no
    // suppression. alwaysShows depends on suppression alone.
    struct Case { const char* what; bool withRegistry; TooltipEditor* editor; bool suppressed; bool plainShows; bool alwaysShows; };
    const Case cases[] {
        { "setting on", true, &on, false, true, true },
        { "setting off", true, &off, false, false, true },
        { "no editor", true, nullptr, false, false, true },
        { "editor no longer registered", true, &gone, false, false, true },
        { "no registry", false, &on, false, false, true },
        { "suppressed", true, &on, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared inside the loop so that each case's registry is gone before the next case,
        // which may need none.
        std::unique_ptr<FakeRegistry> registry;
        if (c.withRegistry)
        {
            registry = std::make_unique<FakeRegistry>();
            registry->editors = { &on, &off };
        }
        tip.editor = c.editor;
        tip.suppressed = c.suppressed;
        EXPECT_EQ (tip.mayShowTipFor (plain), c.plainShows);
        EXPECT_EQ (tip.mayShowTipFor (always), c.alwaysShows);
    }

    // The setting is read afresh each time.
    FakeRegistry registry;
    registry.editors = { &off };
    tip.editor = &off;
    tip.suppressed = false;
    // Changed after the editor was assigned, with no call to the tip in between: a value copied on
    // assignment would still be false.
    off.showTooltips = true;
    EXPECT_TRUE (tip.mayShowTipFor (plain));
}

TEST (ToolTip, IsAChildOfItsOwnerWithItsOwnLook)
{
    juce::Component owner;
    {
        ToolTip tip (&owner);
        EXPECT_EQ (tip.getParentComponent(), &owner);
        EXPECT_EQ (&tip.getLookAndFeel(), &tip.lookAndFeel);
        EXPECT_EQ (ToolTip::delayMilliseconds, 1200);
    }
    // The tip removes itself from its owner when destroyed, while the owner lives on.
    EXPECT_EQ (owner.getNumChildComponents(), 0);
}

TEST (ToolTipLookAndFeel, AShortTipIsOneLineFourteenWiderAndEightTallerThanItsText)
{
    ToolTipLookAndFeel laf;
    const auto layout = layoutTooltipText (laf, "Cycle", juce::Colours::white);
    EXPECT_EQ (layout.getNumLines(), 1);

    const juce::Rectangle<int> area (0, 0, 1000, 800);
    const auto bounds = laf.getTooltipBounds ("Cycle", { 100, 100 }, area);
    // The margin is added before the fraction is cut off: a text 30.6 wide gives 44.
    EXPECT_EQ (bounds.getWidth(), static_cast<int> (layout.getWidth() + 14.0f));
    EXPECT_EQ (bounds.getHeight(), static_cast<int> (layout.getHeight() + 8.0f));
    // The mouse is left of and above the area's centre at (500, 400), so the bubble opens 24 to
    // the right and 6 below.
    EXPECT_EQ (bounds.getPosition(), juce::Point<int> (124, 106));
}

TEST (ToolTipLookAndFeel, OpensBelowRightOfTheMouseAndFlipsPastTheCentreWithoutLeavingTheArea)
{
    ToolTipLookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 1000, 800);
    const auto size = laf.getTooltipBounds ("Note View", { 10, 10 }, area).getWidth();
    const auto height = laf.getTooltipBounds ("Note View", { 10, 10 }, area).getHeight();

    // Each axis flips on its own once the mouse is past the centre. At (990, 10) only x flips, to
    // 990 - (width + 12), while y stays 10 + 6 = 16.
    struct Case { juce::Point<int> mouse; juce::Point<int> expected; };
    for (auto c : { Case { { 500, 400 }, { 524, 406 } },                          // exactly at the centre: not past it
                    Case { { 501, 401 }, { 501 - (size + 12), 401 - (height + 6) } },
                    Case { { 990, 10 }, { 990 - (size + 12), 16 } },
                    Case { { 10, 790 }, { 34, 790 - (height + 6) } } })
        EXPECT_EQ (laf.getTooltipBounds ("Note View", c.mouse, area).getPosition(), c.expected) << c.mouse.toString();

    // Near the bottom-right corner of a small area the bubble stays inside it.
    const juce::Rectangle<int> small (0, 0, 60, 30);
    // Past the centre (30, 15) on both axes, so the bubble opens up and to the left. If it is
    // wider than 47, 59 - (width + 12) is negative, and it must be pushed back inside.
    const auto inCorner = laf.getTooltipBounds ("Note View", { 59, 29 }, small);
    EXPECT_TRUE (small.contains (inCorner));
}

TEST (ToolTipLookAndFeel, LongTipsWrapAtFourHundredPixelsWithBalancedLastLines)
{
    ToolTipLookAndFeel laf;
    const juce::String text ("Change Clip Order (Seeing this button means that you have overlapping clips on this track) "
                             "and a few more words so that the tip needs more than two lines to fit");
    const auto layout = layoutTooltipText (laf, text, juce::Colours::white);
    ASSERT_GE (layout.getNumLines(), 2);
    EXPECT_LE (layout.getWidth(), 400.0f);

    const auto last = layout.getLine (layout.getNumLines() - 1).getLineBoundsX().getLength();
    const auto before = layout.getLine (layout.getNumLines() - 2).getLineBoundsX().getLength();
    // The longer of the last two lines may exceed the shorter by less than a tenth: 330 and 310
    // pass at 1.06, but a single word left on the last line would fail.
    EXPECT_LT (juce::jmax (last, before) / juce::jmin (last, before), 1.1f);

    const auto bounds = laf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 2000, 2000 });
    // 400 for the text plus the margin of 14.
    EXPECT_LE (bounds.getWidth(), 414);
}

TEST (ToolTipLookAndFeel, DrawsADarkRoundedBubbleFollowingTheBrightness)
{
    ToolTipLookAndFeel laf;
    for (auto brightness : { 1.0f, 1.5f })
    {
        BrightnessManager manager;
        manager.setBrightness (brightness);
        // Read after setBrightness, since the factor follows the manager that is alive at the
        // moment.
        const auto m = brightnessFactor();

        juce::Image image (juce::Image::ARGB, 120, 30, true);
        {
            juce::Graphics g (image);
            laf.drawTooltip (g, "Tip", 120, 30);
        }
        EXPECT_EQ (image.getPixelAt (0, 0), scaled (0xFF323232, m));          // outside the rounded corner
        EXPECT_EQ (image.getPixelAt (10, 15), scaled (0xFF262626, m));        // inside the bubble, left of the text
        EXPECT_GT (test::countPixels (image, [] (juce::Colour c) { return c.getRed() > 0xC0; }), 10);   // text and outline
    }
}

} // namespace
} // namespace harlune
