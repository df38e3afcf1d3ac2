#include "app/standalone/CommandLineFile.h"

namespace harlune
{

juce::String commandLineFilePath (const InstanceMessage& start)
{
    if (start.commandLine.replace ("-NSDocumentRevisionsDebugMode YES", {}).trim().isEmpty())
        return {};
    // A relative path is made absolute first (and quoted again when it holds a blank); then the
    // whole line is unquoted: a leading quote goes, and with it a trailing one.
    auto path = resolveCommandLine (start);
    if (path.startsWithChar ('"') || path.startsWithChar ('\''))
    {
        path = path.substring (1);
        if (path.endsWithChar ('"') || path.endsWithChar ('\''))
            path = path.dropLastCharacters (1);
    }
    return path;
}

} // namespace harlune
