#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace harlune
{

/** The standalone program's list of recently opened files and its place in the settings:
    "RecentFiles" holds the full paths, newest first, one a line ("\n" between them). Paths are
    compared exactly, so two that differ only in letter case are two entries.

    Threads: message thread (the settings file). */
inline constexpr int recentFilesLimit = 25;

/** Sets the list's limit and, when the settings hold "RecentFiles", replaces the list by its lines
    (line feeds or carriage return and line feed), the first recentFilesLimit of them. */
void loadRecentFiles (juce::RecentlyOpenedFilesList& list, const juce::PropertiesFile& settings);

/** Puts the path first (a repeat moves to the top, the oldest entry past the limit goes) and
    stores the list under "RecentFiles". */
void addRecentFile (juce::RecentlyOpenedFilesList& list, juce::PropertiesFile& settings, const juce::String& path);

/** The entry at index (0 the newest), or an invalid File when the index is outside the list or the
    entry is not a full path (a hand-edited setting): opening it then opens nothing. */
juce::File getRecentFile (const juce::RecentlyOpenedFilesList& list, int index);

} // namespace harlune
