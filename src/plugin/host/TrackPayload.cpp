/*
 * Keeps a track's payload as raw bytes, so that write() gives back exactly what adopt() took in.
 */
#include "plugin/host/TrackPayload.h"

#include "editor/project/ProjectPayload.h"

namespace harlune
{

bool TrackPayload::write (PluginBase& track, juce::OutputStream& out)
{
    // Empty means nothing was adopted yet, so a fresh record is built from the editor's current id
    // and rate.
    if (kept.isEmpty())
    {
        ProjectRecord record;
        record.documentId = track.editor.getDocumentId();
        record.outputSampleRate = track.editor.getOutputSampleRate();
        return writeProjectPayload (out, record);
    }
    return out.write (kept.getData(), kept.getSize());
}

void TrackPayload::adopt (PluginBase& track, const ProjectRecord& record, const juce::MemoryBlock& bytes)
{
    kept = bytes;
    track.editor.setDocumentId (record.documentId);
}

} // namespace harlune
