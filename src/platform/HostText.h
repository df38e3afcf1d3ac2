#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

namespace harlune
{

// Text that the host hands over as UTF-8 bytes (names of regions, sequences and sources). Bytes
// that are not valid UTF-8 count as no text at all, so that a broken name is never shown or
// stored.
inline std::optional<juce::String> hostTextFromUtf8 (const char* bytes)
{
    if (bytes == nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, std::numeric_limits<int>::max()))
        return std::nullopt;
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

} // namespace harlune
