/*
 * Joins the payload parser and writer to the serialization streams that carry the container. The
 * file functions only open or replace a file, then hand its stream to the stream functions.
 * Reading asks the container stream about damage before it parses, and a failed write reaches the
 * replacement helper as the lambda's false.
 */
#include "ui/editor/project/ProjectContainer.h"

#include "foundation/FileReplacement.h"
#include "foundation/SerializationStreams.h"

namespace harlune
{

ProjectReadResult readProjectContainer (juce::InputStream& source, const juce::String& openDocumentId)
{
    SerializationInputStream in (source);
    if (in.isDamaged())
        return { ProjectReadStatus::damaged, nullptr };
    return readProjectPayload (in, openDocumentId);
}

bool writeProjectContainer (juce::OutputStream& out, const ProjectRecord& record)
{
    SerializationOutputStream container (out);
    const bool written = writeProjectPayload (container, record);
    // Runs even after a failed payload; written keeps the payload's verdict across the flush.
    container.flush();
    return written;
}

ProjectReadResult readProjectFile (const juce::File& file, const juce::String& openDocumentId)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return { ProjectReadStatus::damaged, nullptr };
    return readProjectContainer (in, openDocumentId);
}

juce::Result writeProjectFile (const juce::File& file, const ProjectRecord& record)
{
    return replaceFileWithContent (file, [&record] (juce::OutputStream& out) { return writeProjectContainer (out, record); });
}

} // namespace harlune
