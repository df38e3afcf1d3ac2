#pragma once

#include <juce_core/juce_core.h>

#include "platform/StrictUtf8.h"

#include <cstring>
#include <optional>

namespace harlune
{

// Text that the host hands over as UTF-8 bytes (names of regions, sequences and sources). Bytes
// that are not strict UTF-8 count as no text at all, so that a broken name is never shown or
// stored.
inline std::optional<juce::String> hostTextFromUtf8 (const char* bytes)
{
    if (bytes == nullptr || ! isStrictUtf8 (bytes, std::strlen (bytes)))
        return std::nullopt;
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

/** Removes the decorations one host adds to its track names, in place: a bracketed block of
    exactly 36 characters (an identifier) wherever the first such block's text occurs, then, when
    the name begins with a tag in angle brackets, that tag wherever it occurs. Any other name is
    left as it is. Used only where the host is one that decorates its names (HostKind). */
void stripHostTrackNameDecorations (juce::String& name);

} // namespace harlune
