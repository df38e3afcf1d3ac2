#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace harlune
{

/** The program's file dialogs: the framework's file browser in a dialog box, run modally inside
    the window of the component they are opened for (a dialog in a window of its own has, under a
    window manager, the troubles that PopupMenuParent describes for menus).

    Two things a desktop's own dialogs do, which the framework's browser does not:
    - a dialog that is given no place starts in the folder of the last file chosen in any of the
      dialogs ("LastFolder" in the settings, kept across runs); the first time in the home
      folder;
    - a full path typed into the file-name box is taken with one Return when it names a file the
      dialog may choose (the browser alone only moves to its folder and waits for a second
      Return).

    Message thread only. */
namespace FileDialogs
{
    enum class Kind
    {
        openFile,       // one existing file, filtered by the patterns
        chooseFolder,   // one existing folder
        saveFile        // a file to write, asking before an existing one is replaced
    };

    struct Request
    {
        Kind kind = Kind::openFile;
        juce::String title;
        /** Where to start: a file (its folder, with its name in the box) or a folder; none starts
            in the last folder. */
        juce::File initial;
        juce::String patterns;   // for example "*.wav;*.hrp"; empty for any file
        /** The dialog opens inside this component's window; null: inside the window that has the
            keyboard focus (else the active one, else on the desktop). */
        juce::Component* near = nullptr;
    };

    /** The settings key of the last folder. */
    inline constexpr const char* lastFolderKey = "LastFolder";

    /** Shows the dialog and waits for it: the chosen file or folder, nothing when cancelled. */
    std::optional<juce::File> run (const Request& request);

    /** The folder a dialog without a place starts in: the stored last folder when it still
        exists, else the home folder. */
    juce::File startingFolder (const juce::PropertiesFile* settings);

    /** Remembers the folder of a choice (the folder itself for a folder dialog). */
    void rememberChoice (juce::PropertiesFile* settings, Kind kind, const juce::File& chosen);

    /** Whether a path typed into the box is one the dialog takes at once: an existing file for an
        open dialog (matching the patterns), a name in an existing folder for a save dialog, an
        existing folder for a folder dialog. */
    bool takesTypedPathAtOnce (Kind kind, const juce::File& typed, const juce::String& patterns);
}

} // namespace harlune
