#pragma once

#include "ui/editor/PluginBase.h"
#include "ui/editor/project/ProjectRecord.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** A track's document payload inside the plug-in's stored state: the editor's whole document in
    the project format's payload, gathered from the track's editor and applied back to it.

    An own track has no host audio sources: its tracks are the transfer files on disk, so a record
    is applied with an empty source table.

    Threads: message thread only (the editor's document); the caller keeps the track alive. */
class TrackPayload
{
public:
    /** Writes the track's payload; false when the stream refused a write. */
    bool write (PluginBase& track, juce::OutputStream& out);

    /** Applies a parsed payload to the track's editor; false when the editor could not take it
        (a player record no player can be made from), and then it stays as it was. */
    bool adopt (PluginBase& track, ProjectRecord& record);
};

} // namespace harlune
