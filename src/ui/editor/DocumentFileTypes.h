#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** Which files the standalone program takes, by the file name's extension, compared lower-cased:
    the sound formats it reads and its project files open as documents; MIDI files dropped on the
    window become the visible editor's reference. Threads: any. */
bool isOpenableDocumentPath (const juce::String& path);

/** Openable, or a MIDI file: what a file drag over the window is accepted for. */
bool isDragAcceptedPath (const juce::String& path);

/** ".mid" or ".midi", in any letter case, so that a MIDI file the drag accepted is also loaded. */
bool isMidiReferencePath (const juce::String& path);

} // namespace harlune
