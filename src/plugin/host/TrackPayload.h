#pragma once

#include "editor/PluginBase.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** A track's document payload inside the plug-in's stored state: what the host keeps of the
    editor's document, written and read by the project format's payload writer and reader.

    Until the editor gathers and applies whole project records, the payload is kept as the
    record last read for the track and written back unchanged (an editor that never read one
    writes an empty document with its id).

    Threads: the thread the host stores or restores state on; the caller keeps the track alive. */
class TrackPayload
{
public:
    /** Writes the track's payload; false when the stream refused a write. */
    bool write (PluginBase& track, juce::OutputStream& out);

    /** Reads one payload from the stream, leaving it right after the payload. False (with the
        track's damaged-data or newer-version flag set) when the payload cannot be taken. */
    bool read (PluginBase& track, juce::MemoryInputStream& in);

private:
    juce::MemoryBlock kept;
};

} // namespace harlune
