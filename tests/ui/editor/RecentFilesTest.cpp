/*
 * Checks the list of recently opened files as it moves between a JUCE list object and one settings
 * value with a path on each line, newest first. Every test loads the list before it adds to it or
 * reads from it, and adding a file writes the settings value at once. The paths are only text
 * here, and the files need not exist.
 */
#include "EditorTestSupport.h"

#include "ui/editor/RecentFiles.h"

#include <gtest/gtest.h>

namespace harlune::test
{

namespace
{
juce::String pathNumber (int i) { return "/music/take " + juce::String (i) + ".wav"; }
} // namespace

TEST (RecentFiles, ARepeatMovesToTheTopAndTheListKeeps25)
{
    auto settings = makeSettings();
    juce::RecentlyOpenedFilesList list;
    loadRecentFiles (list, *settings);
    EXPECT_EQ (list.getNumFiles(), 0);

    addRecentFile (list, *settings, "/music/a.wav");
    addRecentFile (list, *settings, "/music/b.wav");
    addRecentFile (list, *settings, "/music/a.wav");
    EXPECT_EQ (settings->getValue ("RecentFiles"), "/music/a.wav\n/music/b.wav");

    // Letter case tells two paths apart.
    addRecentFile (list, *settings, "/music/A.wav");
    EXPECT_EQ (list.getNumFiles(), 3);

    for (int i = 1; i <= 26; ++i)
        addRecentFile (list, *settings, pathNumber (i));
    const auto stored = juce::StringArray::fromLines (settings->getValue ("RecentFiles"));
    // Three entries and 26 new ones make 29, so the four oldest fall out: the three from before
    // the loop and take 1. Take 26 is on top and take 2 comes last.
    ASSERT_EQ (stored.size(), 25);
    EXPECT_EQ (stored[0], pathNumber (26));
    EXPECT_EQ (stored[24], pathNumber (2));
    EXPECT_FALSE (settings->getValue ("RecentFiles").endsWithChar ('\n'));
}

TEST (RecentFiles, ReadsStoredLinesWithEitherLineEndAndCutsThemTo25)
{
    const struct { const char* name; juce::String stored; juce::StringArray expected; } cases[] = {
        { "line feeds", "/a.wav\n/b.hrp", { "/a.wav", "/b.hrp" } },
        { "carriage return, line feed", "/a.wav\r\n/b.hrp", { "/a.wav", "/b.hrp" } },
        { "one entry", "/a.wav", { "/a.wav" } },
    };
    for (const auto& c : cases)
    {
        auto settings = makeSettings();
        settings->setValue ("RecentFiles", c.stored);
        juce::RecentlyOpenedFilesList list;
        loadRecentFiles (list, *settings);
        // A carriage return left on a name would make this comparison fail.
        EXPECT_EQ (list.getAllFilenames(), c.expected) << c.name;
    }

    juce::StringArray thirty;
    for (int i = 0; i < 30; ++i)
        thirty.add (pathNumber (i));
    auto settings = makeSettings();
    settings->setValue ("RecentFiles", thirty.joinIntoString ("\r\n"));
    juce::RecentlyOpenedFilesList list;
    loadRecentFiles (list, *settings);
    ASSERT_EQ (list.getNumFiles(), 25);
    // The stored order is kept and the surplus is cut from the end, so the numbers 0 to 24 remain.
    EXPECT_EQ (list.getAllFilenames()[24], pathNumber (24));

    // The limit holds for files added after loading too, with no stored list.
    auto empty = makeSettings();
    juce::RecentlyOpenedFilesList fresh;
    loadRecentFiles (fresh, *empty);
    for (int i = 0; i < 30; ++i)
        addRecentFile (fresh, *empty, pathNumber (i));
    // A JUCE list keeps only 10 files by default, so reaching 25 shows that loading raises the
    // limit even when it finds nothing stored.
    EXPECT_EQ (fresh.getNumFiles(), 25);
}

TEST (RecentFiles, AnIndexOutsideTheListOrAnEntryThatIsNoFullPathNamesNothing)
{
    auto settings = makeSettings();
    settings->setValue ("RecentFiles", "/music/a.wav\nrelative.wav");
    juce::RecentlyOpenedFilesList list;
    loadRecentFiles (list, *settings);

    EXPECT_EQ (getRecentFile (list, 0), juce::File ("/music/a.wav"));
    // The relative entry stays in the list and keeps its index, but yields an empty File, just as
    // the indices past the end and below zero do.
    EXPECT_EQ (getRecentFile (list, 1), juce::File());
    EXPECT_EQ (getRecentFile (list, 2), juce::File());
    EXPECT_EQ (getRecentFile (list, -1), juce::File());

    addRecentFile (list, *settings, "not/a/full/path.wav");
    // A path that is not full is ignored when added, so the stored text stays exactly as it was.
    EXPECT_EQ (settings->getValue ("RecentFiles"), "/music/a.wav\nrelative.wav");
}

} // namespace harlune::test
