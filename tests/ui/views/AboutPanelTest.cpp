// The about panel: its pictures, version and link, keys and closing, centring and painting.

#include "ui/views/AboutArtwork.h"
#include "ui/views/AboutPanel.h"

#include "support/TestImages.h"
#include "ui/widgets/BrightnessManager.h"

#include <ProgramVersion.h>

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Stands in for the editor: it offers a bare component as the parent and records whether the
// commands are disabled, which is how the tests see that closing has given them back.
struct FakeHost final : AboutPanelHost
{
    FakeHost() { component.setSize (1000, 600); }
    juce::Component& getAboutHostComponent() override { return component; }
    void setCommandsDisabled (bool disabled) override
    {
        commandsDisabled = disabled;
        ++refreshes;
    }

    /** The editor's show steps. */
    void show (AboutPanel& panel)
    {
        // The panel is centred by hand here because it starts listening to the host only in the
        // last step; from then on it follows the host's size itself. Nothing here removes the
        // listener again.
        setCommandsDisabled (true);
        panel.setCentrePosition (component.getWidth() / 2, component.getHeight() / 2);
        component.addAndMakeVisible (panel);
        panel.enterModalState (true);
        component.addComponentListener (&panel);
    }

    juce::Component component;
    bool commandsDisabled = false;
    int refreshes = 0;
};

/** A picture of one colour, w x h units. */
std::unique_ptr<juce::Drawable> block (float w, float h, juce::Colour colour)
{
    // No stroke is set, so the picture's bounds are exactly w x h and its inner pixels have
    // exactly the given colour.
    auto picture = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, w, h);
    picture->setPath (p);
    picture->setFill (colour);
    return picture;
}

// Finds the smallest rectangle around all pixels of exactly this colour: the first match starts it
// and later ones widen it. Matches at (3, 4) and (7, 9) give (3, 4, 5, 6). Blended edge pixels are
// not counted, gaps inside go unnoticed, and no match gives an empty rectangle.
juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
    return r;
}

// The host is declared first because the panel is built with a reference to it, and so it also
// outlives the panel.
struct AboutFixture : ::testing::Test
{
    FakeHost host;
    AboutPanel panel { host, block (100, 100, juce::Colours::blue), block (200, 100, juce::Colours::red), "1.0.8",
                       "Read Me", juce::URL ("file:///x/README.md") };
};

TEST_F (AboutFixture, BuildsItsChildrenAtTheirPlaces)
{
    EXPECT_EQ (panel.getWidth(), 460);
    EXPECT_EQ (panel.getHeight(), 210);
    EXPECT_EQ (panel.getVersionLabel().getText(), "Version 1.0.8");
    EXPECT_EQ (panel.getVersionLabel().getBounds(), juce::Rectangle<int> (170, 120, 260, 30));
    EXPECT_EQ (panel.getLink().getBounds(), juce::Rectangle<int> (328, 182, 120, 22));
    // The button is centred across the panel: 198 + 64 / 2 = 230, half of 460.
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (198, 176, 64, 24));
    EXPECT_EQ (panel.getCloseButton().getButtonText(), "Close");
    EXPECT_EQ (panel.getLink().getButtonText(), "Read Me");
    EXPECT_EQ (panel.getLink().getURL().toString (false), "file:///x/README.md");
    EXPECT_FALSE (panel.getLink().getWantsKeyboardFocus()) << "Return must reach the panel";
}

TEST_F (AboutFixture, PaintsThePicturesInTheirBoxesKeepingProportions)
{
    const auto image = test::paintToImage (panel);
    EXPECT_EQ (boundsOfColour (image, juce::Colours::red), juce::Rectangle<int> (170, 55, 250, 125))
        << "a 2:1 picture is drawn 250 x 125";
    // The square is limited by the box's width of 120, which leaves 10 units of height; half of
    // that moves it from y = 30 to 35.
    EXPECT_EQ (boundsOfColour (image, juce::Colours::blue), juce::Rectangle<int> (30, 35, 120, 120))
        << "a square one centred in (30, 30, 120, 130)";

    // The expected colours are scaled by the current brightness factor, so the checks do not
    // depend on one brightness setting. Columns 0 and 459 are the panel's outermost ones.
    const float m = brightnessFactor();
    EXPECT_EQ (image.getPixelAt (10, 180), scaled (0xff2a2a2a, m));
    EXPECT_EQ (image.getPixelAt (0, 100), scaled (0xff232323, m));
    EXPECT_EQ (image.getPixelAt (459, 100), scaled (0xff232323, m));
}

TEST_F (AboutFixture, EveryWayOfClosingGivesTheCommandsBackAndKeepsThePanel)
{
    // The names only label failures. The Close entry calls onClick directly, so it has taken
    // effect when the call returns, with no messages to pump.
    const std::vector<std::pair<const char*, std::function<void()>>> ways {
        { "Escape", [&] { EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "Return", [&] { EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); } },
        { "click outside", [&] { panel.inputAttemptWhenModal(); } },
        { "Close", [&] { panel.getCloseButton().onClick(); } },
    };
    for (const auto& [name, closeIt] : ways)
    {
        // The same panel is shown again on each pass, so closing must detach it without deleting
        // it.
        host.show (panel);
        // Without this the check after closing could pass on commands that were never disabled.
        ASSERT_TRUE (host.commandsDisabled);
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a'))) << "other keys go on";
        closeIt();
        // Passing false asks whether the panel is modal at all, not just whether it is the
        // foremost modal component.
        EXPECT_FALSE (panel.isCurrentlyModal (false)) << name;
        EXPECT_EQ (panel.getParentComponent(), nullptr) << name;
        EXPECT_FALSE (host.commandsDisabled) << name;
    }
    EXPECT_EQ (panel.getVersionLabel().getText(), "Version 1.0.8") << "kept for the next showing";
}

TEST_F (AboutFixture, StaysCentredWhileTheEditorResizes)
{
    host.show (panel);
    // The host's centre is (500, 300), and half the panel's size is (230, 105), which gives the
    // corner (270, 195).
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (270, 195, 460, 210));
    host.component.setSize (800, 500);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (400, 250));
    // Moving the host must change nothing, as the panel's position is relative to its parent;
    // adding the host's offset would give (430, 290).
    host.component.setTopLeftPosition (30, 40);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (400, 250));
    panel.close();

    // A panel still following would move to (300, 200).
    host.component.setSize (600, 400);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (400, 250)) << "closed, it no longer follows";
}

TEST (AboutArtwork, BothPicturesParseAtTheirSizes)
{
    const auto icon = AboutArtwork::createIcon();
    const auto wordmark = AboutArtwork::createWordmark();
    ASSERT_NE (icon, nullptr);
    ASSERT_NE (wordmark, nullptr);
    // The bounds give the proportions the panel has to keep: the icon is square, the wordmark
    // about 4.4 times as wide as high.
    EXPECT_EQ (icon->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1024.0f, 1024.0f));
    EXPECT_EQ (wordmark->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 2650.0f, 600.0f));
}

TEST (AboutArtwork, ThePanelShowsTheProgramsVersion)
{
    // Compares the text, not the pointers. The literal is fixed, so a change of the program's
    // version has to be made here too; the fixture above passes its own string and is not
    // affected.
    EXPECT_STREQ (programVersion, "1.0.8");
}

} // namespace
} // namespace harlune
