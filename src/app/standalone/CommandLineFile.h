#pragma once

#include "platform/InstanceMessage.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** The file a start of the program names: its whole command line is one path, perhaps in
    quotes. A command line that is empty, or holds nothing but the document-revisions debug
    option "-NSDocumentRevisionsDebugMode YES" that a desktop may add, names nothing (empty
    result). A relative path is taken against the folder the start was made in (the running
    program's own, or a later start's that handed it over), as resolveCommandLine does.

    Any thread. */
juce::String commandLineFilePath (const InstanceMessage& start);

} // namespace harlune
