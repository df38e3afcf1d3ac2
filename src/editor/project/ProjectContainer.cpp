/*
 * Puts a project payload inside the serialization streams, and on reading stops before the payload
 * when the stream already reports damage.
 */
#include "editor/project/ProjectContainer.h"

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
    // Runs after an incomplete payload too; the returned flag is the payload writer's alone.
    container.flush();
    return written;
}

} // namespace harlune
