// The side bars in a real window: the standalone and the plug-in side bar at the default
// brightness and at -50 %, written out as screenshots.

#include "../SideBarTestSupport.h"

#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

TEST (SideBarWindow, StandaloneAndPluginAtTwoBrightnesses)
{
    test::SideBarFixture standalone;
    test::SideBarFixture plugin ({ true, true, HostKind::luna, 91 });

    juce::Component content;
    content.setSize (500, 1300);
    standalone.sideBar->setBounds (0, 0, 240, 1200);
    plugin.sideBar->setBounds (250, 0, 240, 1300);
    content.addAndMakeVisible (*standalone.sideBar);
    content.addAndMakeVisible (*plugin.sideBar);

    Window window;
    window.setContentNonOwned (&content, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    pump (200);
    ASSERT_TRUE (content.isShowing());

    const auto normal = content.createComponentSnapshot (content.getLocalBounds());
    writePng (normal, "harlune-side-bars.png");

    {
        BrightnessManager manager;
        standalone.sideBar->brightnessSlider.setValue (-50.0, juce::sendNotificationSync);
        EXPECT_EQ (manager.getBrightness(), 0.5f);
        EXPECT_EQ (standalone.panel.settings.getDoubleValue ("GuiBrightness"), -50.0);
        pump (100);
        const auto dark = content.createComponentSnapshot (content.getLocalBounds());
        writePng (dark, "harlune-side-bars-dark.png");
        EXPECT_LT (dark.getPixelAt (120, 80).getBrightness(), normal.getPixelAt (120, 80).getBrightness());
    }

    window.clearContentComponent();
    ProjectProperties::clearRegistry();
}

} // namespace
} // namespace harlune
