#pragma once

// The process-wide settings file: one XML properties file ("Harlune.settings") shared by the
// program and the plug-in. It lives in $XDG_CONFIG_HOME/Harlune/ (~/.config/Harlune/ when that
// variable is unset or not an absolute path).
//
// Every change of a value makes a save due 3000 ms later on the file's clock (a later change moves
// it); the save timer writes the whole set once that time has come.
// A save writes a temporary file next to the settings file, flushes it to the disk and then
// renames it over the old file, so an interrupted or failed save never leaves a truncated file.
// A failed save is not reported; the values stay in memory and are written with the next save.
//
// Threads: values are read and written on the message thread (the framework's properties file
// locks its set for each access, so other threads may read). The save timer runs on the message
// thread. The singleton functions are called on the message thread.

#include "platform/Clock.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace harlune
{

class GlobalPropertiesFile : public juce::ChangeBroadcaster
{
public:
    static constexpr int saveDelayMilliseconds = 3000;

    /** Opens (or prepares) the settings file in the user's configuration folder. */
    GlobalPropertiesFile();

    /** Opens (or prepares) "Harlune.settings" in the given folder, its save delay measured on the
        clock; for tests and tools. */
    explicit GlobalPropertiesFile (const juce::File& folder, const Clock& clock = Clock::system());

    /** Writes the values when they changed since the last save. */
    ~GlobalPropertiesFile() override;

    /** The settings store that every part of the program reads and writes. Every change also
        sends a change message from this object. */
    juce::PropertiesFile& getProperties() noexcept;

    /** The settings file. */
    juce::File getFile() const;

    /** Writes the whole set now (the shut-down save), whether or not it changed. */
    bool save();

    /** Whether a change waits for its delayed save. */
    bool isSavePending() const;

    /** Writes the set when a change waits and its delay has passed on the clock; the save timer
        calls this, and a test after stepping its clock. */
    void saveIfDue();

    /** The folder that holds the settings file: "Harlune" under the configuration folder. */
    static juce::File getDefaultFolder();

    /** The rule behind getDefaultFolder(): an absolute configuration home, else ~/.config. */
    static juce::File folderFor (const juce::String& xdgConfigHome, const juce::File& homeFolder);

    /** Called during a save once the new contents are complete in the temporary file and before
        it replaces the settings file; returning false abandons the save there. For tests. */
    void setBeforeReplaceHook (std::function<bool (const juce::File& temporaryFile)> hook);

    //==============================================================================
    /** The process-wide instance, or null before it is created. */
    static GlobalPropertiesFile* getInstance() noexcept;

    /** The process-wide instance, created (in the default folder) when there is none. */
    static GlobalPropertiesFile& getOrCreateInstance();

    /** Saves and deletes the process-wide instance; does nothing when there is none. */
    static void deleteInstance();

private:
    class Store;

    bool writeAtomically();

    std::unique_ptr<Store> store;
    std::function<bool (const juce::File&)> beforeReplace;

    JUCE_DECLARE_NON_COPYABLE (GlobalPropertiesFile)
};

} // namespace harlune
