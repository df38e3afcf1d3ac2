// Which file a start's command line names.

#include "app/standalone/CommandLineFile.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (CommandLineFile, TheWholeLineIsOnePathAndTheDebugOptionAloneNamesNothing)
{
    struct Case
    {
        juce::String commandLine, expected;
    };
    const Case cases[] {
        { "", "" },
        { "   ", "" },
        { "-NSDocumentRevisionsDebugMode YES", "" },
        { " -NSDocumentRevisionsDebugMode YES -NSDocumentRevisionsDebugMode YES ", "" },
        { "/music/take.wav", "/music/take.wav" },
        { "\"/music/my take.wav\"", "/music/my take.wav" },
        { "'/music/take.wav'", "/music/take.wav" },
        { "/music/take.wav\"", "/music/take.wav\"" },   // a trailing quote alone stays
        { "take.wav", "/home/singer/take.wav" },
        { "\"my take.wav\"", "/home/singer/my take.wav" },
        { "sub/take.hrp", "/home/singer/sub/take.hrp" },
        // The option with a file is not a path of ours: the tabs ignore it.
        { "-NSDocumentRevisionsDebugMode YES /music/take.wav", "-NSDocumentRevisionsDebugMode YES /music/take.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (commandLineFilePath ({ "/home/singer", c.commandLine }), c.expected) << c.commandLine;
}

} // namespace
} // namespace harlune
