/*
 * Runs the information windows through their modes and checks layout, answers, keys, lifetime and
 * painting. Tests open a window with showInfoWindow, mostly through the fixture's show, then call
 * a button's method or send a key and compare what the recording callback stored. Closing has two
 * stages: the window leaves its host at once, and the message loop deletes it later, so a test
 * calls pump before it expects the window to be gone. The callback records are shared by all tests
 * and are cleared before each one and between cases.
 */
#include "InfoWindowTestSupport.h"

#include "support/TestImages.h"
#include "support/Waiting.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::callbackRecords;
using test::FakeInfoWindowHost;

void pump()
{
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_TRUE (test::dispatchPendingMessages());
}

juce::String linesOfText (int n)
{
    juce::StringArray lines;
    for (int i = 0; i < n; ++i)
        lines.add ("line " + juce::String (i));
    return lines.joinIntoString ("\n");
}

/** The shown buttons, left to right, with their labels. */
std::vector<juce::String> buttonLabels (const InfoWindow& window)
{
    // The order of the children need not be the order on screen, so the buttons are collected with
    // their x position and sorted by it; the label decides only between equal positions.
    std::vector<std::pair<int, juce::String>> found;
    for (auto* c : window.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->isVisible())
            found.emplace_back (b->getX(), b->getButtonText());
    std::sort (found.begin(), found.end());
    std::vector<juce::String> labels;
    for (const auto& f : found)
        labels.push_back (f.second);
    return labels;
}

class InfoWindows : public ::testing::Test
{
protected:
    void SetUp() override { callbackRecords().clear(); }

    InfoWindow& show (int mode, const juce::String& text = "Some text.")
    {
        const auto answer = showInfoWindow (host, mode, "Title", text, false, test::recordingCallback);
        // The answer returned here is just the neutral one, 0 and no path; the user's choice
        // arrives later through the callback. These checks are EXPECTs because an ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ (answer.result, 0);
        EXPECT_TRUE (answer.chosenPath.isEmpty());
        auto* window = host.shownWindow();
        EXPECT_NE (window, nullptr);
        return *window;
    }

    FakeInfoWindowHost host;
};

TEST_F (InfoWindows, SizesButtonsAndPlacesByMode)
{
    struct Case
    {
        int mode;
        juce::String text;
        int width, height;
        std::vector<juce::String> buttons;   // left to right
    };
    // The text changes the height in mode 6: 3 lines give 260 and 20 lines give 372, with the
    // width fixed at 400. Mode 9 stands for an unknown mode, which gives a window of no size and
    // without buttons.
    const Case cases[] = {
        { 0, "x", 300, 110, { "OK" } },
        { 1, "x", 300, 130, { "OK" } },
        { 2, "x", 300, 150, { "OK" } },
        { 3, "x", 300, 176, { "Cancel", "Set Path" } },
        { 4, "x", 300, 130, { "Cancel", "No", "Yes" } },
        { 5, "x", 300, 176, { "No", "Yes" } },
        { 6, linesOfText (3), 400, 260, { "Retry", "Discard", "Set Path" } },
        { 6, linesOfText (20), 400, 372, { "Retry", "Discard", "Set Path" } },
        { 9, "x", 0, 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto& window = show (c.mode, c.text);
        EXPECT_EQ (window.getWidth(), c.width);
        EXPECT_EQ (window.getHeight(), c.height);
        EXPECT_EQ (buttonLabels (window), c.buttons);
        // The host's parent is 800 by 600, so a centred window has its middle at 400, 300 whatever
        // its size, even the empty one of mode 9.
        EXPECT_EQ (window.getBounds().getCentre(), juce::Point<int> (400, 300));
        for (auto* child : window.getChildren())
        {
            if (dynamic_cast<juce::Button*> (child) != nullptr)
            {
                // Moving the bounds to the origin drops the position, so only the button's size is
                // compared.
                EXPECT_EQ (child->getBounds().withPosition (0, 0), juce::Rectangle<int> (58, 22));
            }
        }
        // This takes the window off the parent without deleting it. Otherwise the next case would
        // find this window again, since shownWindow returns the first one; those still in the
        // host's set are deleted with the host.
        host.parent.removeAllChildren();
    }
    EXPECT_EQ (host.markClears, (int) std::size (cases));
    EXPECT_TRUE (host.commandStates.empty());   // non-modal windows leave the commands alone
}

TEST_F (InfoWindows, ButtonsAnswerByMode)
{
    host.chooser.file = juce::File ("/audio/take.wav");
    host.chooser.folder = juce::File ("/transfer");
    struct Case
    {
        int mode;
        void (InfoWindow::*action)();
        int result;
        const char* chosenPath;
    };
    // The same method gives different results by mode: close answers 0 in modes 2, 4 and 6 but -1
    // in modes 3 and 5. In mode 3 a chosen file also answers 0, so it is -1 that tells the
    // callback that no path was set.
    const Case cases[] = {
        { 0, &InfoWindow::handleChoice, 0, "" },
        { 2, &InfoWindow::close, 0, "" },
        { 3, &InfoWindow::handleChoice, 0, "/audio/take.wav" },
        { 3, &InfoWindow::close, -1, "" },
        { 4, &InfoWindow::handleChoice, 1, "" },
        { 4, &InfoWindow::close, 0, "" },
        { 4, &InfoWindow::handleThird, -1, "" },
        { 5, &InfoWindow::handleChoice, 1, "" },
        { 5, &InfoWindow::close, -1, "" },
        { 6, &InfoWindow::handleChoice, 1, "/transfer" },
        { 6, &InfoWindow::close, 0, "" },
        { 6, &InfoWindow::handleThird, -1, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        callbackRecords().clear();
        // A SafePointer becomes null when its component is deleted, which lets the checks below
        // tell a closed window from a deleted one.
        juce::Component::SafePointer<InfoWindow> window (&show (c.mode));
        ((*window).*c.action)();
        // This has to be an ASSERT, because the lines below read the first record.
        ASSERT_EQ (callbackRecords().size(), 1u);
        EXPECT_EQ (callbackRecords()[0].result, c.result);
        EXPECT_EQ (callbackRecords()[0].chosenPath, c.chosenPath);
        EXPECT_TRUE (callbackRecords()[0].stillShown);   // the callback runs before the close

        // Closed at once, deleted once the message loop runs.
        EXPECT_EQ (host.shownWindow(), nullptr);
        EXPECT_TRUE (host.windows.empty());
        EXPECT_NE (window, nullptr);
        pump();
        EXPECT_EQ (window, nullptr);
    }
    // Of the twelve cases only handleChoice in modes 3 and 6 asks the chooser, so there are
    // exactly two entries: a file with its patterns, then a folder with its title alone.
    EXPECT_EQ (host.chooser.asked, (std::vector<juce::String> { "Open File... *.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3",
                                                               "Set Transfer Files Directory..." }));
}

TEST_F (InfoWindows, ACancelledChooserKeepsTheWindow)
{
    // These are the two modes that ask for a path. The fake chooser's file and folder are left
    // empty here, which it returns as a cancelled choice.
    for (const int mode : { 3, 6 })
    {
        callbackRecords().clear();
        auto& window = show (mode);
        window.handleChoice();
        EXPECT_TRUE (callbackRecords().empty());
        EXPECT_EQ (host.shownWindow(), &window);
        EXPECT_EQ (host.windows.count (&window), 1u);
        // shownWindow returns the first window it finds, so this one has to go before the next
        // mode is shown.
        window.handleThird();
        pump();
    }
}

TEST_F (InfoWindows, KeysByMode)
{
    struct Case
    {
        int mode;
        int key;
        bool handled;
        int result;   // when handled
    };
    // Return and escape answer like the buttons, for example 1 and 0 in mode 4. Mode 6 takes
    // neither key, so its question cannot be dismissed by a stray key press.
    const Case cases[] = {
        { 0, juce::KeyPress::returnKey, true, 0 },
        { 0, juce::KeyPress::escapeKey, true, 0 },
        { 3, juce::KeyPress::escapeKey, true, -1 },
        { 4, juce::KeyPress::returnKey, true, 1 },
        { 4, juce::KeyPress::escapeKey, true, 0 },
        { 5, juce::KeyPress::escapeKey, true, -1 },
        { 6, juce::KeyPress::returnKey, false, 0 },
        { 6, juce::KeyPress::escapeKey, false, 0 },
        { 4, juce::KeyPress::spaceKey, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.key));
        callbackRecords().clear();
        auto& window = show (c.mode);
        // A handled key closes the window from inside its own keyPressed. The reference stays
        // valid until pump runs, because the deletion waits for the message loop.
        EXPECT_EQ (window.keyPressed (juce::KeyPress (c.key)), c.handled);
        if (c.handled)
        {
            ASSERT_EQ (callbackRecords().size(), 1u);
            EXPECT_EQ (callbackRecords()[0].result, c.result);
        }
        else
        {
            EXPECT_TRUE (callbackRecords().empty());
            // A refused key leaves the window open, so it is closed here. The record this adds is
            // cleared at the start of the next case.
            window.handleThird();
        }
        pump();
    }
}

void openAnotherWindow (int, InfoWindowHost* editor, InfoWindow*)
{
    showInfoWindow (*editor, 0, "Second", "Opened by the first window's callback.", false, nullptr);
}

TEST_F (InfoWindows, ACallbackMayOpenAnotherWindow)
{
    showInfoWindow (host, 5, "First", "text", false, openAnotherWindow);
    juce::Component::SafePointer<InfoWindow> firstWindow (host.shownWindow());
    firstWindow->handleChoice();

    // The callback runs before the first window closes, so for a moment the parent holds both. One
    // child afterwards shows that the close removed the first window and left the new one alone.
    ASSERT_EQ (host.parent.getNumChildComponents(), 1);
    auto* second = host.shownWindow();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, firstWindow.getComponent());
    EXPECT_EQ (host.windows, (std::set<InfoWindow*> { second }));
    pump();
    EXPECT_EQ (firstWindow, nullptr);

    // No callback: a button only closes the window.
    second->handleChoice();
    EXPECT_EQ (host.parent.getNumChildComponents(), 0);
    pump();
}

TEST_F (InfoWindows, PaintsItsBackgroundTitleBandAndFrame)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-info-windows");
    folder.createDirectory();
    // The expected colours below are scaled by the same factor as the painted ones, so the test
    // does not depend on the brightness in force.
    const auto m = brightnessFactor();
    const std::pair<int, juce::String> shots[] = {
        { 0, "Could not read audio file..." },
        { 3, "Could not find the source audio file:\n\ntake.wav\n\nYou can set a path where the audio file is located." },
        { 6, "Could not find following Harlune transfer files:\n\n    a.wav\n    b.wav\n\nPlease copy these files to:\n\n"
             "    /home/user/Harlune Transfer\n\nand click Retry. \n\nYou can also set a directory where these audio files are located." },
    };
    for (const auto& [mode, message] : shots)
    {
        auto& window = show (mode, message);
        const auto image = test::paintToImage (window);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (folder.getChildFile ("mode-" + juce::String (mode) + ".png"));
        // A FileOutputStream opens an existing file at its end. Without going back and truncating,
        // a second run would append its image to the old one.
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (image, out);

        const auto w = window.getWidth();
        const auto h = window.getHeight();
        // The point lies 5 pixels from the right edge and 35 below the middle. For mode 0, which
        // is 300 by 110, that is 295, 90.
        EXPECT_EQ (image.getPixelAt (w - 5, h / 2 - 5 + 40), scaled (0xFF2A2A2A, m)) << mode;   // right of the text
        EXPECT_EQ (image.getPixelAt (3, 20), scaled (0xFF262626, m)) << mode;                   // title band
        EXPECT_EQ (image.getPixelAt (0, h / 2), scaled (0xFF191919, m)) << mode;                // frame
        // Light text in the title and in the body.
        auto light = [] (juce::Colour c) { return c.getBrightness() > 0.6f; };
        // The exact glyphs depend on the font, so the test only asks for more than 10 bright
        // pixels in the strip where the text belongs.
        EXPECT_GT (test::countPixels (image.getClippedImage ({ 10, 6, w - 20, 18 }), light), 10) << mode;
        EXPECT_GT (test::countPixels (image.getClippedImage ({ 16, 44, w - 32, 20 }), light), 10) << mode;
        window.handleThird();
        pump();
    }
}

} // namespace
} // namespace harlune
