/*
 * Keeps the recently opened files list in step with its settings entry: loading fills the list,
 * each accepted addition writes it back whole, and lookups check both index and path.
 */
#include "ui/editor/RecentFiles.h"

namespace harlune
{

namespace
{
constexpr const char* settingsKey = "RecentFiles";
} // namespace

void loadRecentFiles (juce::RecentlyOpenedFilesList& list, const juce::PropertiesFile& settings)
{
    // Set before restoring, because the restore cuts to whatever limit is in force.
    list.setMaxNumberOfItems (recentFilesLimit);
    // restoreFromString splits at "\n" and "\r\n" and cuts the list to its limit.
    if (settings.containsKey (settingsKey))
        list.restoreFromString (settings.getValue (settingsKey));
}

void addRecentFile (juce::RecentlyOpenedFilesList& list, juce::PropertiesFile& settings, const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return;
    list.addFile (juce::File (path));
    settings.setValue (settingsKey, list.toString());
}

juce::File getRecentFile (const juce::RecentlyOpenedFilesList& list, int index)
{
    // The casts let one comparison reject both ends: -1 becomes 4294967295, which is beyond the
    // list's size.
    if ((unsigned) index >= (unsigned) list.getNumFiles())
        return {};
    const auto& entry = list.getAllFilenames()[index];
    return juce::File::isAbsolutePath (entry) ? juce::File (entry) : juce::File();
}

} // namespace harlune
