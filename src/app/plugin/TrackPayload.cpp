/*
 * Moves a track's document between its editor and an output stream or an already parsed record,
 * keeping no state of its own.
 */
#include "app/plugin/TrackPayload.h"

#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/project/ProjectPayload.h"

namespace harlune
{

bool TrackPayload::write (PluginBase& track, juce::OutputStream& out)
{
    const auto record = track.editor.gatherProjectRecord();
    // An editor that yields no record also gives false, with nothing written.
    return record != nullptr && writeProjectPayload (out, *record);
}

bool TrackPayload::adopt (PluginBase& track, ProjectRecord& record)
{
    HostSourceTable noSources;
    return track.editor.applyProjectRecord (record, noSources);
}

} // namespace harlune
