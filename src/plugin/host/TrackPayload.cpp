#include "plugin/host/TrackPayload.h"

#include "editor/project/ProjectPayload.h"

namespace harlune
{

bool TrackPayload::write (PluginBase& track, juce::OutputStream& out)
{
    if (kept.isEmpty())
    {
        ProjectRecord record;
        record.documentId = track.editor.getDocumentId();
        record.outputSampleRate = track.editor.getOutputSampleRate();
        return writeProjectPayload (out, record);
    }
    return out.write (kept.getData(), kept.getSize());
}

bool TrackPayload::read (PluginBase& track, juce::MemoryInputStream& in)
{
    const auto start = in.getPosition();
    const auto* rest = static_cast<const char*> (in.getData()) + start;
    const auto restSize = (size_t) (in.getDataSize() - (size_t) start);

    // The payload reader takes everything up to the end; the payload's own length is that of the
    // record written again, which our writer makes the same bytes for a payload it wrote.
    juce::MemoryInputStream payload (rest, restSize, false);
    auto result = readProjectPayload (payload, {});
    if (result.status == ProjectReadStatus::newerVersion)
        track.newerVersion = true;
    if (result.status != ProjectReadStatus::loaded)
    {
        if (result.status == ProjectReadStatus::damaged)
            track.damagedData = true;
        return false;
    }

    juce::MemoryBlock rewritten;
    {
        juce::MemoryOutputStream out (rewritten, false);
        writeProjectPayload (out, *result.record);
    }
    const bool sameBytes = rewritten.getSize() <= restSize
                        && std::memcmp (rewritten.getData(), rest, rewritten.getSize()) == 0;
    const auto length = sameBytes ? rewritten.getSize() : restSize;

    kept.replaceAll (rest, length);
    track.editor.setDocumentId (result.record->documentId);
    in.setPosition (start + (juce::int64) length);
    return true;
}

} // namespace harlune
