// The export dialog shown over an editor in a real window: modal, centred, focused, and what it
// looks like (the snapshot goes to $HARLUNE_SCREENSHOT_DIR when set).

#include "ui/editor/ExportDialog.h"

#include "support/Waiting.h"
#include "ui/editor/FakeExportDialogEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

/** Something for the dialog to stand over: a dark editor with a few note bars. */
struct EditorBackdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1b1b1b));
        g.setColour (juce::Colour (0xff3c6ea8));
        for (int i = 0; i < 12; ++i)
            g.fillRoundedRectangle ((float) (30 + 60 * i), (float) (120 + (i * 37) % 200), 50.0f, 10.0f, 3.0f);
    }
};

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
    }
    void closeButtonPressed() override {}
};

TEST (ExportDialogWindow, ShownModalAndCentredOverTheEditor)
{
    test::FakeExportDialogEditor editor;
    juce::PropertiesFile settings (juce::File::createTempFile ("settings.xml"), juce::PropertiesFile::Options());
    ExportDialog dialog (editor, settings);

    EditorBackdrop backdrop;
    backdrop.setSize (800, 500);
    backdrop.addAndMakeVisible (editor.component);
    editor.component.setBounds (backdrop.getLocalBounds());
    editor.component.setInterceptsMouseClicks (false, true);
    editor.cycle = { true, 1.0f, 2.0f };

    Window window;
    window.setContentNonOwned (&backdrop, true);
    window.setTopLeftPosition (100, 100);
    window.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());

    dialog.show();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (dialog.isShowing());
    EXPECT_TRUE (dialog.isCurrentlyModal());
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (260, 122, 280, 256));

    const auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
    const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {});
    if (dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("export-dialog.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (snapshot, out);
    }
    // The dialog's fill (at the default brightness factor 1.25) stands out from the editor.
    EXPECT_EQ (snapshot.getPixelAt (380, 152), juce::Colour (0xff2e2e2e).withMultipliedBrightness (1.25f));

    dialog.close();
    EXPECT_FALSE (dialog.isShowing());
    window.clearContentComponent();
}

} // namespace
} // namespace harlune
