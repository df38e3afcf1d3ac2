// The help panels over an editor in a real window: screenshots of both, and the about panel's
// link handed to the system's opener (a stub first on PATH) or to nothing at all.

#include "../HelpPanelsTestSupport.h"

#include "platform/ReadmeLocation.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

/** PATH for the scope. */
struct ScopedPath
{
    explicit ScopedPath (const juce::String& path) : saved (std::getenv ("PATH"))
    {
        ::setenv ("PATH", path.toRawUTF8(), 1);
    }
    ~ScopedPath() { ::setenv ("PATH", saved.toRawUTF8(), 1); }
    juce::String saved;
};

/** A temporary folder, removed afterwards. */
struct ScopedFolder
{
    explicit ScopedFolder (const juce::String& prefix) : folder (test::uniqueTestFolder (prefix)) { folder.createDirectory(); }
    ~ScopedFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

struct EditorWindow
{
    EditorWindow()
    {
        window.setContentNonOwned (&h.editor, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        EXPECT_TRUE (dispatchPendingMessages());
    }
    ~EditorWindow() { window.clearContentComponent(); }

    test::HelpEditor h;
    Window window;
};

TEST (HelpPanelsWindow, BothPanelsOverAnEditor)
{
    EditorWindow w;
    ASSERT_TRUE (w.h.editor.isShowing());

    // The shortcut help as the editor shows it: 360 wide, min(height, 440) - 60 high, with
    // Quick Help on and one more tick.
    auto& shortcuts = w.h.shortcuts();
    shortcuts.setSize (360, juce::jmin (w.h.editor.getHeight(), 440) - 60);
    w.h.show (shortcuts, shortcuts);
    shortcuts.toggleQuickHelp();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (shortcuts.isShowing());
    writePng (w.h.editor.createComponentSnapshot (w.h.editor.getLocalBounds()), "harlune-shortcuts-panel.png");
    shortcuts.getList().scrollToEnsureRowIsOnscreen ((int) shortcuts.getEntries().size() - 1);
    ASSERT_TRUE (dispatchPendingMessages());
    writePng (shortcuts.createComponentSnapshot (shortcuts.getLocalBounds()), "harlune-shortcuts-panel-end.png");
    shortcuts.close();
    shortcuts.toggleQuickHelp();

    auto& about = w.h.about();
    w.h.show (about, about);
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (about.isShowing());
    writePng (w.h.editor.createComponentSnapshot (w.h.editor.getLocalBounds()), "harlune-about-panel.png");

    // It stays centred while the window resizes.
    w.window.setSize (900, 520);
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (about.getBounds().getCentre(), w.h.editor.getLocalBounds().getCentre());
    about.close();
}

TEST (HelpPanelsWindow, TheLinkHandsExactlyTheReadmesAddressToTheOpener)
{
    const ScopedFolder scoped ("harlune-opener");
    const auto& folder = scoped.folder;
    const auto received = folder.getChildFile ("received");
    const auto stub = folder.getChildFile ("xdg-open");
    stub.replaceWithText ("#!/bin/sh\nprintf '%s' \"$*\" > \"" + received.getFullPathName() + ".part\"\nmv \""
                          + received.getFullPathName() + ".part\" \"" + received.getFullPathName() + "\"\n",
                          false, false, "\n");
    stub.setExecutePermission (true);

    {
        EditorWindow w;
        ScopedPath path (folder.getFullPathName() + ":/usr/bin:/bin");
        auto& about = w.h.about();
        w.h.show (about, about);
        about.getLink().triggerClick();

        ASSERT_TRUE (dispatchUntil ([&] { return received.existsAsFile(); }));   // the opener runs apart
        EXPECT_EQ (received.loadFileAsString(), ReadmeLocation::readmeAddress());
        about.close();
    }
}

TEST (HelpPanelsWindow, WithNoOpenerAtAllAClickChangesNothing)
{
    // The framework's list of openers ends in names looked up on PATH, but one of them is an
    // absolute path: where it exists a browser would start.
    if (juce::File ("/etc/alternatives/x-www-browser").exists())
        GTEST_SKIP() << "this machine has a default browser outside PATH";

    const ScopedFolder empty ("harlune-no-opener");
    {
        EditorWindow w;
        const int windows = juce::Desktop::getInstance().getNumComponents();
        ScopedPath path (empty.folder.getFullPathName());
        auto& about = w.h.about();
        w.h.show (about, about);
        about.getLink().triggerClick();
        ASSERT_TRUE (dispatchPendingMessages());

        EXPECT_TRUE (about.isShowing());
        EXPECT_TRUE (w.h.editor.isShowing());
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
        about.close();
    }
}

} // namespace
} // namespace harlune
