// The main window on a real display: where it comes up and what a move writes, the menu bar over
// the selected tab, and the close-and-quit sequence over changed documents (snapshots go to
// $HARLUNE_SCREENSHOT_DIR when set).

#include "app/standalone/MainWindow.h"
#include "app/standalone/PromptAnswerer.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

using Button = PromptAnswerer::Button;

// Does nothing unless HARLUNE_SCREENSHOT_DIR names a folder, so an ordinary run writes no images.
void saveSnapshot (juce::Component& c, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {});
    if (dir.isEmpty())
        return;
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    juce::FileOutputStream out (juce::File (dir).getChildFile (name));
    // The stream opens an existing file at its end. Going back to 0 and cutting there keeps a
    // shorter image from being followed by the tail of the last run's.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Each test holds its window as a local, so the window is gone before TearDown deletes the folder
// and before the settings and the look-and-feel it was built with are destroyed.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // The quit callback only counts, so a test can see the request while the process runs on. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow> (lookAndFeel, *settings, [this] { ++quits; });
        EXPECT_TRUE (dispatchPendingMessages());
        return window;
    }

    // Writes a tenth of a second of mono, 16-bit sound: 4410 samples at 44100 Hz, all 0.1. The
    // writer owns the stream and is destroyed on return, so the file is complete before the caller
    // opens it.
    juce::File soundFile (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1,
                                                                              16, {}, 0));
        std::vector<float> samples (4410, 0.1f);
        const float* channels[] { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        return file;
    }

    // The tests call this from a lambda that the answerer runs at every timer tick: a quit closes
    // tabs between prompts, and a list taken once would keep pointers to deleted editors.
    static std::vector<juce::Component*> editorsOf (FileTabsPanel& panel)
    {
        std::vector<juce::Component*> editors;
        for (int i = 0; i < panel.getNumTabs(); ++i)
            editors.push_back (panel.getEditor (i));
        return editors;
    }

    juce::File folder { uniqueTestFolder ("harlune-main-window") };
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    WindowLookAndFeel lookAndFeel;
    int quits = 0;
};

TEST_F (MainWindowTest, AFirstStartShows1000By600CentredAndTheFirstMoveWritesTheFiveKeys)
{
    auto window = makeWindow();
    auto& panel = window->getPanel();
    EXPECT_EQ (panel.getWidth(), 1000);
    EXPECT_EQ (panel.getHeight(), 600);
    EXPECT_FALSE (window->isFullScreen());
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto centre = window->getScreenBounds().getCentre();
    // One pixel of tolerance covers the rounding when an odd remainder is halved.
    EXPECT_NEAR (centre.x, area.getCentreX(), 1);
    EXPECT_NEAR (centre.y, area.getCentreY(), 1);
    EXPECT_EQ (window->getName(), "Harlune");
    // Coming up must not count as a move: nothing is stored until the window is really moved.
    EXPECT_FALSE (settings->containsKey ("WindowX"));
    saveSnapshot (*window, "main-window-first-start.png");

    window->setTopLeftPosition (60, 80);
    // The write may come after setTopLeftPosition has returned, so messages are dispatched until
    // the new x arrives.
    ASSERT_TRUE (dispatchUntil ([&] { return settings->getIntValue ("WindowX") == 60; }));
    for (const auto* key : { "WindowX", "WindowY", "WindowWidth", "WindowHeight", "Fullscreen" })
        EXPECT_TRUE (settings->containsKey (key)) << key;
    EXPECT_EQ (settings->getIntValue ("WindowX"), 60);
    EXPECT_EQ (settings->getIntValue ("WindowY"), 80);
    EXPECT_EQ (settings->getIntValue ("WindowWidth"), window->getWidth());
    // With true as the default, a missing flag would fail here just as a wrong one would.
    EXPECT_FALSE (settings->getBoolValue ("Fullscreen", true));
}

TEST_F (MainWindowTest, AStoredPlacementComesBackWhenItsTopEdgeShowsElseItIsPulledIn)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct Case
    {
        // With a right edge at 1600, x = 1400 leaves 200 pixels showing and stays, while x = 1401
        // leaves 199 and moves to 600, where the window ends at the edge. The y of 100 is kept in
        // both cases.
        juce::Rectangle<int> stored, expected;
    };
    // 200 pixels of the top edge on screen stay; 199 are pulled in.
    const Case cases[] { { { area.getRight() - 200, 100, 1000, 640 }, { area.getRight() - 200, 100, 1000, 640 } },
                         { { area.getRight() - 199, 100, 1000, 640 }, { area.getRight() - 1000, 100, 1000, 640 } } };
    for (const auto& c : cases)
    {
        // Both cases share one settings object, so whatever the previous window stored is dropped
        // first. "Fullscreen" stays unset, and the window comes back with its normal bounds.
        settings->clear();
        settings->setValue ("WindowX", c.stored.getX());
        settings->setValue ("WindowY", c.stored.getY());
        settings->setValue ("WindowWidth", c.stored.getWidth());
        settings->setValue ("WindowHeight", c.stored.getHeight());
        auto window = makeWindow();
        EXPECT_EQ (window->getBounds(), c.expected);
    }
}

TEST_F (MainWindowTest, TheMenuBarShowsTheHarluneMenuAndFollowsTheSelectedTab)
{
    auto window = makeWindow();
    auto& panel = window->getPanel();
    auto* bar = window->getMenuBarComponent();
    ASSERT_NE (bar, nullptr);
    auto* model = dynamic_cast<juce::MenuBarComponent*> (bar)->getModel();
    // Compares addresses: the bar must use the panel's own menu object, as that is the one that
    // follows the selection.
    ASSERT_EQ (model, &panel.getApplicationMenu());
    EXPECT_EQ (model->getMenuBarNames(), juce::StringArray ({ "Harlune", "File", "Edit", "Mode", "View", "Help" }));
    EXPECT_EQ (panel.getApplicationMenu().getEditor(), panel.getEditor (0));

    panel.openFile (soundFile ("one.wav"));
    panel.openFile (soundFile ("two.wav"));
    ASSERT_TRUE (dispatchUntil ([&] { return panel.getApplicationMenu().getEditor() == panel.getEditor (1); }));
    EXPECT_EQ (panel.getApplicationMenu().getEditor(), panel.getEditor (1));
    // The synchronous notification changes the selection before the call returns, so the menu is
    // checked without dispatching messages.
    panel.getTabButton (0)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel.getApplicationMenu().getEditor(), panel.getEditor (0));
    ASSERT_TRUE (dispatchPendingMessages());
    saveSnapshot (*window, "main-window-two-tabs.png");

    // The Harlune menu open under the bar, for the record.
    dynamic_cast<juce::MenuBarComponent*> (bar)->showMenu (0);
    juce::Component* menuWindow = nullptr;
    // The menu's window comes up while messages are dispatched; the condition keeps the pointer it
    // finds for the snapshot.
    ASSERT_TRUE (dispatchUntil ([&] { return (menuWindow = findMenuWindow (window.get())) != nullptr; }));
    saveSnapshot (*menuWindow, "main-window-harlune-menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits until the menu is really gone, so that it is not still open when the window under it
    // is destroyed.
    ASSERT_TRUE (dispatchUntil ([&] { return findMenuWindow (window.get()) == nullptr; }));
}

TEST_F (MainWindowTest, QuittingAsksAboutTheChangedDocumentsFromTheLeftAndCancelStopsTheQuit)
{
    auto window = makeWindow();
    auto& panel = window->getPanel();
    // The first file fills the empty tab the window starts with, so three files make three tabs,
    // not four.
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        panel.openFile (soundFile (name));
    ASSERT_EQ (panel.getNumTabs(), 3);
    for (int i = 0; i < 3; ++i)
        panel.getEditor (i)->setDocumentChangedFlag();
    EXPECT_EQ (window->getName(), "*Harlune");
    // Kept as pointers because the indices shift: once the first tab closes, this editor is at
    // index 0.
    auto* second = panel.getEditor (1);
    auto* third = panel.getEditor (2);

    {
        // No to the first, Cancel on the second.
        PromptAnswerer answerer ({ Button::third, Button::second }, [&] { return editorsOf (panel); });
        // Returns only when the quit has finished or been cancelled; meanwhile the answerer's
        // timer presses the buttons of each modal prompt.
        window->closeButtonPressed();
        EXPECT_EQ (answerer.titles, juce::StringArray ({ "Closing \"a.wav\"...", "Closing \"b.wav\"..." }));
    }
    EXPECT_EQ (quits, 0);
    // A tab answered with No is closed at once and does not come back when a later prompt is
    // cancelled.
    ASSERT_EQ (panel.getNumTabs(), 2);
    EXPECT_EQ (panel.getEditor (0), second);
    EXPECT_EQ (panel.getEditor (1), third);
    EXPECT_TRUE (second->getDocumentFlags().changed);
    // The third tab was selected before the quit; the document whose prompt was cancelled is now
    // the one shown.
    EXPECT_EQ (panel.getSelectedEditor(), second);

    {
        PromptAnswerer answerer ({ Button::third, Button::third }, [&] { return editorsOf (panel); });
        window->closeButtonPressed();
        // The second attempt starts again from the left with the two documents that remain, and
        // asks once for each.
        EXPECT_EQ (answerer.titles.size(), 2);
    }
    EXPECT_EQ (panel.getNumTabs(), 0);
    // The count is still 1 after both attempts: the cancelled one never reached the callback.
    EXPECT_EQ (quits, 1);
}

} // namespace
} // namespace harlune::test
