// The side bars in a real window: the standalone and the plug-in side bar at the default
// brightness and at -50 %, written out as screenshots.

#include "../SideBarTestSupport.h"

#include "ui/widgets/BrightnessManager.h"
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
    // Zero asks for no title bar buttons, and the title bar is drawn by the framework instead of
    // the system.
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // The stream would append to a file left by an earlier run, so that file is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

TEST (SideBarWindow, StandaloneAndPluginAtTwoBrightnesses)
{
    test::SideBarFixture standalone;
    test::SideBarFixture plugin ({ true, true, HostKind::luna, 91 });

    juce::Component content;
    // Wide enough for both side bars next to each other: 0 to 240 and 250 to 490, with a gap of 10
    // px. The height is that of the taller one, the plug-in's.
    content.setSize (500, 1300);
    standalone.sideBar->setBounds (0, 0, 240, 1200);
    plugin.sideBar->setBounds (250, 0, 240, 1300);
    content.addAndMakeVisible (*standalone.sideBar);
    content.addAndMakeVisible (*plugin.sideBar);

    Window window;
    window.setContentNonOwned (&content, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (content.isShowing());

    // Kept as the reference for the darker picture below, so it has to be taken before the slider
    // moves.
    const auto normal = content.createComponentSnapshot (content.getLocalBounds());
    writePng (normal, "harlune-side-bars.png");

    {
        BrightnessManager manager;
        // The synchronous notification lets the checks follow at once. The manager reports -50 as
        // the factor 0.5, while the settings keep the slider's own value.
        standalone.sideBar->brightnessSlider.setValue (-50.0, juce::sendNotificationSync);
        EXPECT_EQ (manager.getBrightness(), 0.5f);
        EXPECT_EQ (standalone.panel.settings.getDoubleValue ("GuiBrightness"), -50.0);
        ASSERT_TRUE (dispatchPendingMessages());
        const auto dark = content.createComponentSnapshot (content.getLocalBounds());
        writePng (dark, "harlune-side-bars-dark.png");
        // The same point of the standalone side bar in both pictures, so only the brightness can
        // make the difference.
        EXPECT_LT (dark.getPixelAt (120, 80).getBrightness(), normal.getPixelAt (120, 80).getBrightness());
    }

    window.clearContentComponent();
    ProjectProperties::clearRegistry();
}

TEST (SideBarWindow, BothPopupsOverTheSideBar)
{
    test::SideBarFixture f;
    auto& s = *f.sideBar;
    auto& editor = f.editor.component;
    // The side bar fills the editor's right edge at full height, as the popups are placed within
    // it.
    s.setBounds (editor.getWidth() - 240, 0, 240, editor.getHeight());
    editor.addAndMakeVisible (s);
    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    // Root 2 is "D". The check after Escape relies on it.
    s.selectScaleRoot (2);
    s.selectScaleIndex (0);
    s.setDetectedScales ({ { 2, 0, 0.873f }, { 11, 1, 0.861f }, { 7, 0, 0.702f }, { 4, 1, 0.655f } });

    Window window;
    window.setContentNonOwned (&editor, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (s.isShowing());
    // Trimming by a negative amount widens the area, here by 20 px to the left.
    const auto area = s.getBounds().withTrimmedLeft (-20);

    s.setDetectedScalesClosedAt (0);
    // A triggered click arrives as a message, so the popup exists only after the dispatch.
    s.showDetectedScalesButton.triggerClick();
    ASSERT_TRUE (dispatchPendingMessages());
    // The popup was added to the side bar last, so it is the last child. The cast gives null if
    // something else is there, and the assertion stops the test before the pointer is used.
    auto* popup = dynamic_cast<DetectedScalesChooser*> (s.getChildComponent (s.getNumChildComponents() - 1));
    ASSERT_NE (popup, nullptr);
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (dispatchPendingMessages());
    writePng (editor.createComponentSnapshot (area), "harlune-side-bar-detected-scales.png");
    popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The Down presses moved on to the second candidate, root 11, yet Escape leaves the box at the
    // "D" chosen before.
    EXPECT_EQ (s.scaleNoteComboBox.getText(), "D");

    f.editor.clock.advance (301);   // past the guard that follows the side bar's construction
    s.previewAutoCycleChooserButton.triggerClick();
    ASSERT_TRUE (dispatchPendingMessages());
    auto* chooser = dynamic_cast<PreviewAutoCycleChooser*> (s.getChildComponent (s.getNumChildComponents() - 1));
    ASSERT_NE (chooser, nullptr);
    ASSERT_TRUE (chooser->isShowing());
    ASSERT_TRUE (dispatchPendingMessages());
    writePng (editor.createComponentSnapshot (area), "harlune-side-bar-preview-chooser.png");
    chooser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // Escape closes the chooser and must switch its button off as well.
    EXPECT_FALSE (s.previewAutoCycleChooserButton.getToggleState());

    window.clearContentComponent();
    // The editor and the side bar both belong to the fixture, so they are parted before it is
    // destroyed.
    editor.removeChildComponent (&s);
}

} // namespace
} // namespace harlune
