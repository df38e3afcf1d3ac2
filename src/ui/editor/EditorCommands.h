#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The editor's command ids. 1 to 21, 52 and 53 are the editor's, 22 to 31 the side bar's view
    commands, 32 to 51 are not assigned; the "Open Recent" items are 1000 up (not commands). */
namespace EditorCommand
{
    enum : juce::CommandID
    {
        about = 1,
        settings = 2,
        open = 3,
        close = 4,
        save = 5,
        saveAs = 6,
        audioExport = 7,
        midiExport = 8,
        quit = 9,
        undo = 10,
        redo = 11,
        selectAllNotes = 12,
        deleteNotes = 13,
        pitchAmplitudeMode = 14,
        timingMode = 15,
        pitchDrawingMode = 16,
        temporaryNoteMode = 17,
        harmonyMode = 18,
        notesPlusMinusMode = 19,
        noteView = 20,
        pitchTrackView = 21,
        firstViewCommand = 22,
        lastViewCommand = 31,
        keyboardShortcuts = 52,
        downloadManual = 53,
        firstRecentFile = 1000
    };
}

/** Where command 53 sends the browser: the README that ships with the program (a file://
    address derived from the program's own location, never from settings or documents). */
juce::URL manualPageAddress();

} // namespace harlune
