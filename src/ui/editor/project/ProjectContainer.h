#pragma once

#include "ui/editor/project/ProjectPayload.h"

#include <juce_core/juce_core.h>

/** A project file's bytes around its payload: reading checks the container's digest before a
    byte of the payload is parsed; writing makes the only form written (mode word 4, the digest,
    the payload deflated at level 1).

    Pure functions on caller-owned data; any thread. */
namespace harlune
{

/** Reads a container (mode 4, 2, 1 or plain) and parses its payload. A mode-4 container whose
    digest does not match is damaged without being parsed. */
ProjectReadResult readProjectContainer (juce::InputStream& source, const juce::String& openDocumentId);

/** Writes the whole container for a record to out. Returns false when the payload could not be
    written; the caller checks its own stream's status. */
bool writeProjectContainer (juce::OutputStream& out, const ProjectRecord& record);

/** Reads a project file. A file that cannot be opened reads as damaged, as its bytes would. */
ProjectReadResult readProjectFile (const juce::File& file, const juce::String& openDocumentId);

/** Saves a record as a project file, keeping an existing file unchanged unless the whole new
    container was written (foundation/FileReplacement). */
juce::Result writeProjectFile (const juce::File& file, const ProjectRecord& record);

} // namespace harlune
