/*
 * Checks that replaceFileWithContent either puts the whole new content in place or fails and
 * leaves the old file as it was. Each test passes it a writer callback made by writes() and then
 * looks at the result, the target's text and, where leftovers matter, the number of files in the
 * folder.
 */
#include "foundation/FileReplacement.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace harlune
{
namespace
{

class FileReplacement : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override
    {
        // A test may leave the folder read-only, and its contents could not be deleted then.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    // With complete false the text is still written and failure is reported afterwards, like a
    // save that breaks off midway. The text is captured by value, so the callback may outlive the
    // argument.
    static std::function<bool (juce::OutputStream&)> writes (const juce::String& text, bool complete = true)
    {
        return [text, complete] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr) && complete; };
    }

    // Hidden files are counted separately by their leading dot, so a temporary file with such a
    // name is noticed too.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*")
                                     + folder.getNumberOfChildFiles (juce::File::findFiles, ".*"); }

    juce::File folder { test::uniqueTestFolder ("harlune-replace") };
    juce::File target { folder.getChildFile ("take.hrp") };
};

TEST_F (FileReplacement, CreatesAndReplacesWhole)
{
    ASSERT_TRUE (replaceFileWithContent (target, writes ("a longer first content")).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "a longer first content");

    // Shorter on purpose: writing over the old bytes without truncating would leave "shortger
    // first content".
    ASSERT_TRUE (replaceFileWithContent (target, writes ("short")).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "short");
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (FileReplacement, ContentThatFailsHalfWayKeepsTheOldFile)
{
    ASSERT_TRUE (target.replaceWithText ("old project"));
    const auto result = replaceFileWithContent (target, writes ("half of the new", false));
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
    EXPECT_EQ (target.loadFileAsString(), "old project");
    EXPECT_EQ (filesInFolder(), 1);   // no temporary file left behind
}

TEST_F (FileReplacement, PlacesThatCannotHoldTheFileFail)
{
    ASSERT_TRUE (target.replaceWithText ("a file, not a folder"));
    const juce::File cases[] = {
        folder.getChildFile ("missing/take.hrp"),   // no such folder
        target.getChildFile ("take.hrp"),           // the parent is a file
        folder,                                     // the target is a folder
    };
    for (const auto& file : cases)
        EXPECT_TRUE (replaceFileWithContent (file, writes ("x")).failed()) << file.getFullPathName();
    EXPECT_EQ (target.loadFileAsString(), "a file, not a folder");
}

TEST_F (FileReplacement, ReadOnlyFolderKeepsTheOldFile)
{
    // Permissions do not stop the superuser, so the replacement would succeed and the test would
    // fail for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    ASSERT_TRUE (target.replaceWithText ("old project"));
    // Not recursive: the target itself stays writable, and only the folder refuses changes.
    ASSERT_TRUE (folder.setReadOnly (true, false));
    EXPECT_TRUE (replaceFileWithContent (target, writes ("new")).failed());
    EXPECT_EQ (target.loadFileAsString(), "old project");
}

} // namespace
} // namespace harlune
