/*
 * Checks two decisions behind the file dialogs without opening one: the folder a dialog starts in,
 * and whether a typed full path is accepted at once. Each test gets a folder of its own with an
 * audio file, a text file and a settings object, so real files decide the outcome. The first test
 * passes choices through rememberChoice and reads them back through startingFolder; the second
 * runs a table of typed paths.
 */
#include "ui/editor/FileDialogs.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct FileDialogChoices : ::testing::Test
{
    void SetUp() override
    {
        // Creating takes also creates the folder above it, so this has to come before the two
        // files are written.
        ASSERT_TRUE (folder.getChildFile ("takes").createDirectory());
        ASSERT_TRUE (take.replaceWithText ("RIFF"));
        ASSERT_TRUE (notes.replaceWithText ("text"));
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The members below derive their paths from this one, so it must stay the first to be
    // initialised.
    juce::File folder { test::uniqueTestFolder ("file-dialogs") };
    juce::File take = folder.getChildFile ("takes/take.wav");
    juce::File notes = folder.getChildFile ("takes/notes.txt");
    juce::PropertiesFile settings { folder.getChildFile ("Harlune.settings"), juce::PropertiesFile::Options() };
};

TEST_F (FileDialogChoices, ADialogWithoutAPlaceStartsWhereTheLastChoiceWas)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (FileDialogs::startingFolder (&settings), home);   // the first time
    EXPECT_EQ (FileDialogs::startingFolder (nullptr), home);

    // An opened or saved file keeps its folder, a chosen folder itself.
    FileDialogs::rememberChoice (&settings, FileDialogs::Kind::openFile, take);
    // For a file the stored value is the path of its parent, here the takes folder, not the path
    // of the file.
    EXPECT_EQ (settings.getValue (FileDialogs::lastFolderKey), take.getParentDirectory().getFullPathName());
    EXPECT_EQ (FileDialogs::startingFolder (&settings), take.getParentDirectory());
    FileDialogs::rememberChoice (&settings, FileDialogs::Kind::chooseFolder, folder);
    EXPECT_EQ (FileDialogs::startingFolder (&settings), folder);
    // The file new.hrp does not exist, which is usual when saving; its parent is remembered all
    // the same.
    FileDialogs::rememberChoice (&settings, FileDialogs::Kind::saveFile, folder.getChildFile ("takes/new.hrp"));
    EXPECT_EQ (FileDialogs::startingFolder (&settings), take.getParentDirectory());

    // A folder that has gone since is not a place to start.
    settings.setValue (FileDialogs::lastFolderKey, folder.getChildFile ("gone").getFullPathName());
    EXPECT_EQ (FileDialogs::startingFolder (&settings), home);
    // A stored value that is not a full path counts like a missing folder and leads back to home.
    settings.setValue (FileDialogs::lastFolderKey, "relative/path");
    EXPECT_EQ (FileDialogs::startingFolder (&settings), home);
}

TEST_F (FileDialogChoices, ATypedFullPathIsTakenAtOnceWhenTheDialogMayChooseIt)
{
    using Kind = FileDialogs::Kind;
    const juce::String audio = "*.wav;*.hrp";
    struct Case { Kind kind; juce::File typed; bool atOnce; };
    const Case cases[] {
        { Kind::openFile, take, true },
        { Kind::openFile, notes, false },                                     // not one of the patterns
        { Kind::openFile, folder.getChildFile ("takes/missing.wav"), false },
        { Kind::openFile, folder.getChildFile ("takes"), false },            // a folder: the dialog moves there
        { Kind::saveFile, folder.getChildFile ("takes/new.hrp"), true },
        { Kind::saveFile, take, true },                                       // replacing asks first
        { Kind::saveFile, folder.getChildFile ("nowhere/new.hrp"), false },
        { Kind::saveFile, folder.getChildFile ("takes"), false },
        { Kind::chooseFolder, folder.getChildFile ("takes"), true },
        { Kind::chooseFolder, take, false },
    };
    // A folder choice has no patterns, so it gets an empty string; the other kinds get the audio
    // patterns, which is why notes.txt is refused although it exists.
    for (const auto& c : cases)
        EXPECT_EQ (FileDialogs::takesTypedPathAtOnce (c.kind, c.typed, c.kind == Kind::chooseFolder ? juce::String() : audio), c.atOnce)
            << (int) c.kind << " " << c.typed.getFullPathName();
}

} // namespace
} // namespace harlune
