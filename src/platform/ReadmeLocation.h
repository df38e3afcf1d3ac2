#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** Where the README that ships with the program lies, and its address for the browser. The about
    panel's link and the Help menu's manual command open it: the program has no web site.

    The file is found from the program's own location only, never from settings or documents:
    on this platform the framework hands the address to a shell (xdg-open, then a list of
    browsers). For the same reason the address is written with every byte outside
    [A-Za-z0-9-._~/] percent-escaped, so that no character of it means anything to a shell.

    Layout: the standalone program keeps README.md beside its executable; the plug-in keeps it in
    its bundle's Contents/Resources, beside the folder that holds its binary.

    Threads: any. */
namespace ReadmeLocation
{
    /** The README for a program binary: beside it when that file exists, else in the bundle's
        Resources folder when that one exists, else the one beside it. */
    juce::File readmeFor (const juce::File& executable);

    /** The file:// address of a file, percent-escaped as described above. */
    juce::String addressOf (const juce::File& file);

    /** The address of the README of this process's program (or plug-in binary). */
    juce::String readmeAddress();
}

} // namespace harlune
