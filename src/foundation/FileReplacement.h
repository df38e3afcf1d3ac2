#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Replacing a file only once its new content is complete: the content goes to a temporary file
    beside the target (same folder, so the final rename stays on one file system), the stream's
    status is checked after the content and after the flush, and only then does the temporary
    file take the target's place. Until that moment an existing target stays byte for byte as it
    was; on any failure the temporary file is removed.

    Message thread or any thread that owns the target for the duration; no shared state. */
namespace harlune
{

/** Writes what writeContent writes to file. writeContent returns false when it could not produce
    its content (the target then stays as it was). The result says what failed. */
juce::Result replaceFileWithContent (const juce::File& file,
                                     const std::function<bool (juce::OutputStream&)>& writeContent);

} // namespace harlune
