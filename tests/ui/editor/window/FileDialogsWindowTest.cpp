// The program's file dialog in a real window: opened inside it, and a full path typed into its
// name box taken with one Return.

#include "ui/editor/FileDialogs.h"

#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchUntil;

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* deeper = findChild<Type> (*child))
            return deeper;
    }
    return nullptr;
}

TEST (FileDialogsWindow, OpensInItsWindowAndTakesATypedFullPathWithOneReturn)
{
    const auto folder = test::uniqueTestFolder ("file-dialogs-window");
    ASSERT_TRUE (folder.createDirectory());
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("RIFF"));

    juce::Component content;
    content.setSize (900, 650);
    Window window;
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr && content.isShowing(); }));

    struct Seen { bool inWindow = false; int returns = 0; } seen;
    const auto typeAndReturn = [&] (const juce::String& text) {
        auto* dialog = findChild<juce::FileChooserDialogBox> (window);
        seen.inWindow = dialog != nullptr && ! dialog->isOnDesktop();
        auto* browser = dialog != nullptr ? findChild<juce::FileBrowserComponent> (*dialog) : nullptr;
        juce::TextEditor* nameBox = nullptr;
        if (browser != nullptr)
            for (auto* child : browser->getChildren())
                if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                    nameBox = box;
        if (nameBox == nullptr)
            return;
        nameBox->setText (text);
        nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ++seen.returns;
    };
    // Once the dialog is up; and a way out should the dialog stay open, which ends with the test
    // (a timer left behind would look for the dialog in a window that is gone).
    juce::MessageManager::callAsync ([&] { typeAndReturn (take.getFullPathName()); });
    struct WayOut : juce::Timer
    {
        explicit WayOut (juce::Component& w) : window (w) { startTimer (test::waitBoundMilliseconds); }
        ~WayOut() override { stopTimer(); }
        void timerCallback() override
        {
            stopTimer();
            if (auto* dialog = findChild<juce::FileChooserDialogBox> (window))
                dialog->exitModalState (0);
        }
        juce::Component& window;
    } wayOut { window };

    const auto chosen = FileDialogs::run ({ FileDialogs::Kind::openFile, "Open File...", {}, "*.wav", &content });
    EXPECT_TRUE (seen.inWindow);
    EXPECT_EQ (seen.returns, 1);
    ASSERT_TRUE (chosen.has_value());
    EXPECT_EQ (*chosen, take);
    EXPECT_EQ (findChild<juce::FileChooserDialogBox> (window), nullptr);

    window.clearContentComponent();
    folder.deleteRecursively();
}

} // namespace
} // namespace harlune
