/*
 * Checks how the program finds its README.md and turns the path into a file address. readmeFor
 * picks the file from the location of a binary, addressOf escapes the path, and readmeAddress
 * applies both to the running executable. The lookup test builds real files in a temporary folder,
 * because the choice depends on which files exist.
 */
#include "platform/ReadmeLocation.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Owns a uniquely named folder for one test and deletes it with its contents at the end, also when
// an ASSERT leaves the test early.
struct Folder
{
    Folder() : root (test::uniqueTestFolder ("harlune-readme")) { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
    juce::File root;
};

TEST (ReadmeLocation, FoundBesideTheProgramOrInThePluginsBundle)
{
    Folder folder;

    // The standalone program: README.md beside the executable.
    const auto program = folder.root.getChildFile ("app/Harlune");
    // create also makes the missing parent folders.
    program.create();
    program.getSiblingFile ("README.md").create();
    EXPECT_EQ (ReadmeLocation::readmeFor (program), program.getSiblingFile ("README.md"));

    // The plug-in: the binary in Contents/x86_64-linux, the README in Contents/Resources.
    const auto contents = folder.root.getChildFile ("Harlune.vst3/Contents");
    const auto binary = contents.getChildFile ("x86_64-linux/Harlune.so");
    binary.create();
    contents.getChildFile ("Resources/README.md").create();
    EXPECT_EQ (ReadmeLocation::readmeFor (binary), contents.getChildFile ("Resources/README.md"));

    // Neither: the one beside the binary (opening it then shows nothing).
    const auto lone = folder.root.getChildFile ("lone/Harlune");
    // Neither file was created here, so this path is a fallback and need not exist.
    EXPECT_EQ (ReadmeLocation::readmeFor (lone), lone.getSiblingFile ("README.md"));
}

TEST (ReadmeLocation, TheAddressEscapesEverythingAShellCouldRead)
{
    const auto address = ReadmeLocation::addressOf (
        juce::File (juce::String::fromUTF8 ("/opt/My $HOME \"x\" `id`;&|<>'(a)/R\xc3\xa9/README.md")));
    // Escapes are made per UTF-8 byte, so the single letter é becomes %C3%A9. The slashes stay, as
    // they separate the folders.
    EXPECT_EQ (address, "file:///opt/My%20%24HOME%20%22x%22%20%60id%60%3B%26%7C%3C%3E%27%28a%29/R%C3%A9/README.md");
    EXPECT_EQ (ReadmeLocation::addressOf (juce::File ("/usr/share/harlune-1.0/README.md")),
               "file:///usr/share/harlune-1.0/README.md");

    // Nothing but unreserved characters, "/", ":" of the scheme and escapes.
    for (auto c : address.substring (7))
        EXPECT_TRUE (juce::CharacterFunctions::isLetterOrDigit (c) || juce::String ("-._~/%").containsChar (c)) << (char) c;
}

TEST (ReadmeLocation, ThisProgramsAddressIsDerivedFromItsOwnLocation)
{
    // The expected address is computed from the test binary's own path, so the check holds
    // wherever the build puts it.
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (ReadmeLocation::readmeAddress(), ReadmeLocation::addressOf (ReadmeLocation::readmeFor (exe)));
    EXPECT_TRUE (ReadmeLocation::readmeAddress().endsWith ("/README.md"));
}

} // namespace
} // namespace harlune
