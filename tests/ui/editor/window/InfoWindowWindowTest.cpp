// Information windows in a real window: the modal loop returns the answer and the chosen path,
// and screenshots of modes 0, 3 and 6 over an editor-sized component.

#include "../InfoWindowTestSupport.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

// With the native title bar off JUCE draws the title bar itself, so it is part of the component
// snapshots below. The close handler is overridden with an empty body because DocumentWindow's own
// version asserts.
struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

/** The fake editor's parent as the content of a shown window. */
struct ShownHost
{
    // The window is sized to the host's parent, shown, and the pending messages are run, so it is
    // up before a test opens anything over it. The check is an EXPECT because gtest's ASSERT
    // returns from the function, which a constructor does not allow.
    ShownHost()
    {
        host.standalone = true;
        window.setContentNonOwned (&host.parent, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
        EXPECT_TRUE (dispatchPendingMessages());
    }
    ~ShownHost() { window.clearContentComponent(); }

    // Declared before the window so that it is destroyed after it; the window never holds a
    // pointer to a dead content component.
    test::FakeInfoWindowHost host;
    Window window;
};

TEST (InfoWindowWindow, ModalCallsReturnTheAnswerAndThePath)
{
    ShownHost shown;
    auto& host = shown.host;

    // Queued before the call because showInfoWindow, given true as its fifth argument, returns
    // only once the window is answered; its modal loop delivers this message. The window is looked
    // up inside the lambda since it does not exist yet when the lambda is made.
    juce::MessageManager::callAsync ([&host] {
        if (auto* w = host.shownWindow())
            w->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    });
    auto answer = showInfoWindow (host, 4, "Save?", "Save the changes?", true, nullptr);
    EXPECT_EQ (answer.result, 1);
    EXPECT_EQ (host.commandStates, (std::vector<bool> { true, false }));
    EXPECT_EQ (host.shownWindow(), nullptr);

    host.chooser.file = juce::File ("/audio/take.wav");
    juce::MessageManager::callAsync ([&host] {
        if (auto* w = host.shownWindow())
            w->handleChoice();
    });
    answer = showInfoWindow (host, 3, "Error", "Could not find the source audio file:", true, nullptr);
    EXPECT_EQ (answer.result, 0);
    EXPECT_EQ (answer.chosenPath, "/audio/take.wav");

    juce::MessageManager::callAsync ([&host] {
        if (auto* w = host.shownWindow())
            w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    });
    // The chooser still holds /audio/take.wav from the call before, so the empty path shows that
    // Escape returns no file even when one is on offer.
    answer = showInfoWindow (host, 3, "Error", "Could not find the source audio file:", true, nullptr);
    EXPECT_EQ (answer.result, -1);
    EXPECT_TRUE (answer.chosenPath.isEmpty());
    EXPECT_TRUE (host.windows.empty());
}

TEST (InfoWindowWindow, ScreenshotsOfModesZeroThreeAndSix)
{
    ShownHost shown;
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {}); dir.isNotEmpty())
        folder = juce::File (dir);

    const std::pair<int, const char*> shots[] = {
        { 0, "Could not read audio file..." },
        { 3, "Could not find the source audio file:\n\ntake.wav\n\nYou can set a path where the audio file is located." },
        { 6, "Could not find following Harlune transfer files:\n\n    a.wav\n\nPlease copy these files to:\n\n"
             "    /home/user/Harlune Transfer\n\nand click Retry. \n\nYou can also set a directory where these audio files are located." },
    };
    for (const auto& [mode, text] : shots)
    {
        // With false the call returns while the window is still open, which leaves it there to be
        // photographed.
        showInfoWindow (shown.host, mode, "Error", text, false, nullptr);
        auto* window = shown.host.shownWindow();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (dispatchPendingMessages());
        EXPECT_TRUE (window->isShowing());
        EXPECT_TRUE (window->isCurrentlyModal());

        const auto shot = shown.window.createComponentSnapshot (shown.window.getLocalBounds());
        const auto file = folder.getChildFile ("harlune-info-window-mode-" + juce::String (mode) + ".png");
        // FileOutputStream appends to an existing file, so an image from an earlier run has to go
        // first or the new PNG would land behind the old data.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (shot, out));

        // The window must be gone before the next turn, or shownWindow() could hand back this
        // mode's window for the next screenshot.
        window->handleThird();
        ASSERT_TRUE (dispatchPendingMessages());
        EXPECT_EQ (shown.host.shownWindow(), nullptr);
    }
}

} // namespace
} // namespace harlune
