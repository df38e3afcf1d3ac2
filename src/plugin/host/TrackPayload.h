#pragma once

#include "editor/PluginBase.h"
#include "editor/project/ProjectRecord.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** A track's document payload inside the plug-in's stored state: what the host keeps of the
    editor's document, in the project format's payload.

    Until the editor gathers and applies whole project records, the payload is kept as the one
    last given to the track and written back unchanged (an editor never given one writes an empty
    document with its id and rate); the record's id becomes the editor's.

    Threads: the thread the host stores or restores state on; the caller keeps the track alive. */
class TrackPayload
{
public:
    /** Writes the track's payload; false when the stream refused a write. */
    bool write (PluginBase& track, juce::OutputStream& out);

    /** Takes a parsed payload (its record and its own bytes) into the track. */
    void adopt (PluginBase& track, const ProjectRecord& record, const juce::MemoryBlock& bytes);

private:
    juce::MemoryBlock kept;
};

} // namespace harlune
