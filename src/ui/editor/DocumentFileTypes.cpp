#include "ui/editor/DocumentFileTypes.h"

namespace harlune
{

namespace
{
juce::String lowerCaseExtension (const juce::String& path)
{
    // The extension of the file's own name, dot included; a dot in a folder name is no extension.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : name.substring (dot).toLowerCase();
}
} // namespace

bool isOpenableDocumentPath (const juce::String& path)
{
    static const juce::StringArray openable { ".aif", ".aiff", ".caf", ".m4a", ".wav", ".flac", ".ogg", ".mp3", ".hrp" };
    return openable.contains (lowerCaseExtension (path));
}

bool isMidiReferencePath (const juce::String& path)
{
    const auto extension = lowerCaseExtension (path);
    return extension == ".mid" || extension == ".midi";
}

bool isDragAcceptedPath (const juce::String& path)
{
    return isOpenableDocumentPath (path) || isMidiReferencePath (path);
}

} // namespace harlune
