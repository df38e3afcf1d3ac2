/*
 * Checks how a file name is cut from a stored path, which tracks count as missing, and how the
 * transfer-file window moves tracks from waiting to found or discarded. The window tests run
 * against a fake editor that keeps its waiting tracks and waiting clips in plain containers. A
 * test opens the window with askForMissingTransferFiles, then presses a button by calling the
 * window's own method. Messages have to be pumped after that, before the containers and the next
 * window are examined.
 */
#include "support/TestFolders.h"
#include "support/Waiting.h"
#include "ui/editor/project/MissingFiles.h"

#include "../InfoWindowTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace harlune
{
namespace
{

// A fatal assertion needs a function returning void and leaves only that function. A failed
// dispatch therefore marks the test as failed, but the calling test still runs on.
void pump()
{
    ASSERT_TRUE (test::dispatchPendingMessages());
}

TEST (MissingFiles, FileNameOfPath)
{
    // With a backslash anywhere, only backslashes separate: "D:/mixed\dir/take.wav" is cut after
    // its one backslash and keeps the later slash. Without one, the cut comes after the last
    // slash, so a path ending in a slash gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "/a/b/take.wav", "take.wav" },
        { "C:\\Users\\me\\take.wav", "take.wav" },
        { "D:/mixed\\dir/take.wav", "dir/take.wav" },   // a backslash decides
        { "take.wav", "take.wav" },
        { "/a/b/", "" },
        { "", "" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ (fileNameOfPath (path), name) << path;
}

TEST (MissingFiles, MissingTracksAreThoseWhosePathIsNotAFileHere)
{
    juce::TemporaryFile present;
    ASSERT_TRUE (present.getFile().replaceWithText ("x"));
    // Of the six tracks only 1 and 4 are left out of the result: 1 has a real file and 4 has no
    // path. The folder in 6 exists, yet counts as missing because it is not a file.
    const std::vector<TrackPath> tracks {
        { 1, present.getFile().getFullPathName() },
        { 2, "/no/such/file.wav" },
        { 3, "C:\\Users\\me\\take.wav" },   // written on another system
        { 4, "" },                          // no file: never missing
        { 5, "relative/take.wav" },
        { 6, present.getFile().getParentDirectory().getFullPathName() },   // a folder
    };
    EXPECT_EQ (collectMissingSourceTracks (tracks), (std::set<int32_t> { 2, 3, 5, 6 }));
}

/** Waiting tracks with the paths they were recorded at, and the window the look-up shows. */
struct FakeTransferEditor : TransferFilesEditor
{
    FakeTransferEditor() { parent.setSize (800, 600); }
    ~FakeTransferEditor() override
    {
        for (auto* w : windows)
            delete w;
    }

    // InfoWindowHost
    juce::Component& getInfoWindowParent() override { return parent; }
    void clearTrackPanelMarks() override {}
    void setCommandsDisabled (bool) override {}
    bool isStandaloneEditor() const override { return false; }
    OpenFileChooser& getOpenFileChooser() override { return chooser; }
    std::set<InfoWindow*>& getInformationWindows() override { return windows; }

    // TransferFilesEditor
    std::vector<TrackPath> getPendingTransferTracks() const override
    {
        // A track that has got its audio is no longer pending, although it stays in the waiting
        // map until updateAllClips removes it. Map order makes the list run by ascending id.
        std::vector<TrackPath> pending;
        for (const auto& [id, track] : waiting)
            if (! track.hasAudio)
                pending.push_back ({ id, track.path });
        return pending;
    }
    bool hasWaitingTrack (int32_t id) const override { return waiting.count (id) > 0; }
    bool attachAudioToWaitingTrack (int32_t id, const juce::File& file) override
    {
        // The log keeps the file actually used, which can differ from the path stored in the
        // track. An id that is not waiting makes at() throw, so such a call cannot pass unnoticed.
        attached.push_back ({ id, file.getFullPathName() });
        waiting.at (id).hasAudio = true;
        return true;
    }
    void restoreWaitingClip (int32_t id) override { waitingClips.erase (id); }
    void updateAllClips() override
    {
        // A waiting track goes once its clip has been restored. With tracks 3 and 4 waiting and
        // waitingClips down to 3, track 4 is erased and 3 stays, so clips must be restored before
        // this runs. The erase returns the next valid iterator, which keeps the loop sound.
        for (auto it = waiting.begin(); it != waiting.end();)
            it = waitingClips.count (it->first) == 0 ? waiting.erase (it) : std::next (it);
    }
    void deleteWaitingTracks() override { waiting.clear(); }
    void setMissingTransferFilesFlag (bool missing) override { flag = missing; }
    juce::String getTransferFolder() const override { return "/home/user/Harlune Transfer"; }

    InfoWindow* shownWindow() const
    {
        for (auto* c : parent.getChildren())
            if (auto* w = dynamic_cast<InfoWindow*> (c))
                return w;
        return nullptr;
    }

    juce::String shownText() const
    {
        // Call this only while a window is up, as the window is used without a null check.
        for (auto* c : shownWindow()->getChildren())
            if (auto* t = dynamic_cast<juce::TextEditor*> (c))
                return t->getText();
        return {};
    }

    struct Track
    {
        juce::String path;
        bool hasAudio = false;
    };
    std::map<int32_t, Track> waiting;
    std::set<int32_t> waitingClips;
    std::vector<TrackPath> attached;
    // Starts raised, so a test can tell a look-up that cleared it from one that left it alone.
    bool flag = true;
    juce::Component parent;
    test::FakeChooser chooser;
    std::set<InfoWindow*> windows;
};

class TransferFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // Neither path exists here, and the two use different separators, so both ways of cutting
        // out the name are exercised.
        editor.waiting = { { 3, { "/recorded/elsewhere/take-3.wav" } }, { 4, { "C:\\Transfer\\take-4.wav" } } };
        editor.waitingClips = { 3, 4 };
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder { test::uniqueTestFolder ("harlune-transfer") };
    FakeTransferEditor editor;
};

TEST_F (TransferFiles, TheWindowListsTheMissingFilesByName)
{
    askForMissingTransferFiles (editor);
    ASSERT_NE (editor.shownWindow(), nullptr);
    EXPECT_EQ (editor.shownWindow()->getMode(), 6);
    EXPECT_EQ (editor.shownText(), "Could not find following Harlune transfer files:\n\n    take-3.wav\n    take-4.wav\n\n"
                                   "Please copy these files to:\n\n    /home/user/Harlune Transfer\n\nand click Retry. \n\n"
                                   "You can also set a directory where these audio files are located.");
    EXPECT_TRUE (editor.attached.empty());   // nothing was opened, the backslash path least of all
}

TEST_F (TransferFiles, SetPathFindingOneListsOnlyTheOther)
{
    // Only the name is shared with the stored path "C:\Transfer\take-4.wav", so a match shows that
    // the chosen folder is searched by file name.
    ASSERT_TRUE (folder.getChildFile ("take-4.wav").replaceWithText ("audio"));
    askForMissingTransferFiles (editor);
    editor.chooser.folder = folder;
    editor.shownWindow()->handleChoice();   // "Set Path"
    pump();

    EXPECT_EQ (editor.attached, (std::vector<TrackPath> { { 4, folder.getChildFile ("take-4.wav").getFullPathName() } }));
    // Clip 4 was restored and clip 3 still waits, which is why a window is up again and the flag
    // stays raised.
    EXPECT_EQ (editor.waitingClips, (std::set<int32_t> { 3 }));
    ASSERT_NE (editor.shownWindow(), nullptr);
    EXPECT_EQ (editor.windows.size(), 1u);
    EXPECT_TRUE (editor.shownText().contains ("    take-3.wav\n"));
    EXPECT_FALSE (editor.shownText().contains ("take-4.wav"));
    EXPECT_TRUE (editor.flag);
}

TEST_F (TransferFiles, RetryFindsFilesThatAppeared)
{
    askForMissingTransferFiles (editor);
    // The stored paths are pointed into the test folder after the window came up, so the retry has
    // to ask the editor for its pending tracks anew.
    editor.waiting.at (3).path = folder.getChildFile ("take-3.wav").getFullPathName();
    editor.waiting.at (4).path = folder.getChildFile ("take-4.wav").getFullPathName();
    ASSERT_TRUE (folder.getChildFile ("take-3.wav").replaceWithText ("audio"));
    ASSERT_TRUE (folder.getChildFile ("take-4.wav").replaceWithText ("audio"));
    editor.shownWindow()->close();   // "Retry"
    pump();

    EXPECT_EQ (editor.shownWindow(), nullptr);
    EXPECT_TRUE (editor.waitingClips.empty());
    EXPECT_TRUE (editor.waiting.empty());
    EXPECT_FALSE (editor.flag);
}

TEST_F (TransferFiles, DiscardDropsTheWaitingTracksAndKeepsTheirClips)
{
    askForMissingTransferFiles (editor);
    editor.shownWindow()->handleThird();   // "Discard"
    pump();

    EXPECT_EQ (editor.shownWindow(), nullptr);
    EXPECT_TRUE (editor.waiting.empty());
    // Discarding clears the tracks without restoring any clip, so both ids remain here, unlike
    // after a successful retry, which empties both containers.
    EXPECT_EQ (editor.waitingClips, (std::set<int32_t> { 3, 4 }));
    EXPECT_FALSE (editor.flag);
}

} // namespace
} // namespace harlune
