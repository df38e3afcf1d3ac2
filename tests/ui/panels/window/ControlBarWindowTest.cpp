// The control bars in a real window: the standalone and the plug-in bar and a volume slider at
// 0.6 with half its segments lit, written out as screenshots; the bar as the window's title area.

#include "../ControlBarTestSupport.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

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

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> position, juce::Point<int> downPosition, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, downPosition.toFloat(), now, clicks, position != downPosition };
}

TEST (ControlBarWindow, BothBarsAndTheVolumeMeter)
{
    test::BarFixture standalone (false, false), plugin (true, true);
    VolumeSlider volume;
    volume.setSliderStyle (juce::Slider::LinearHorizontal);
    volume.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    volume.setRange (0.0, 1.2, 0.0);
    volume.setValue (0.6, juce::dontSendNotification);
    volume.litSegments = 14;

    juce::Component content;
    content.setSize (1100, 220);
    for (auto* f : { &standalone, &plugin })
        f->editor.component.setSize (1100, 90);
    standalone.editor.component.setTopLeftPosition (0, 0);
    plugin.editor.component.setTopLeftPosition (0, 100);
    content.addAndMakeVisible (standalone.editor.component);
    content.addAndMakeVisible (plugin.editor.component);
    content.addAndMakeVisible (volume);
    volume.setBounds (20, 196, 120, 14);
    standalone.bar->setBounds (0, 0, 1100, 90);
    plugin.bar->setBounds (0, 0, 1100, 90);

    Window window;
    window.setContentNonOwned (&content, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (content.isShowing());

    writePng (content.createComponentSnapshot (content.getLocalBounds()), "harlune-control-bars.png");
    writePng (volume.createComponentSnapshot (volume.getLocalBounds()).rescaled (480, 56, juce::Graphics::lowResamplingQuality),
              "harlune-volume-slider.png");

    // The left half of the meter is lit, the right half is not.
    const auto meter = volume.createComponentSnapshot (volume.getLocalBounds());
    EXPECT_NE (meter.getPixelAt (55, 13), meter.getPixelAt (62, 13));
    EXPECT_EQ (meter.getPixelAt (80, 13), meter.getPixelAt (100, 13));

    // The standalone bar is the window's title area: a drag from the top 50 px moves the window,
    // one from below does not.
    auto& bar = *standalone.bar;
    const auto start = window.getPosition();
    bar.mouseDown (mouseAt (bar, { 300, 60 }, { 300, 60 }, 1));
    bar.mouseDrag (mouseAt (bar, { 330, 75 }, { 300, 60 }, 1));
    EXPECT_EQ (window.getPosition(), start);

    bar.mouseDown (mouseAt (bar, { 300, 20 }, { 300, 20 }, 1));
    bar.mouseDrag (mouseAt (bar, { 330, 35 }, { 300, 20 }, 1));
    EXPECT_EQ (window.getPosition(), start + juce::Point<int> (30, 15));

    // The plug-in bar does not move its window.
    auto& pluginBar = *plugin.bar;
    const auto moved = window.getPosition();
    pluginBar.mouseDown (mouseAt (pluginBar, { 300, 20 }, { 300, 20 }, 1));
    pluginBar.mouseDrag (mouseAt (pluginBar, { 340, 40 }, { 300, 20 }, 1));
    EXPECT_EQ (window.getPosition(), moved);

    // A double click fills the user area of the display under it.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* display = displays.getPrimaryDisplay())
    {
        bar.mouseUp (mouseAt (bar, { 300, 20 }, { 300, 20 }, 2));
        EXPECT_EQ (window.getBounds(), display->userArea);
    }

    window.clearContentComponent();
}

} // namespace
} // namespace harlune
