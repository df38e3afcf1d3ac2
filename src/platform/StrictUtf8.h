#pragma once

#include <cstddef>

namespace harlune
{

/** True when size bytes are UTF-8 in its strict form: no overlong sequences, no surrogates,
    nothing beyond U+10FFFF and no sequence cut at the end. Zero bytes are allowed; callers that
    take a text up to its terminator look for them first.

    Texts that arrive from outside (stored files, other processes, the host) are checked with
    this before they become juce::Strings: the framework measures a text by its code points but
    copies its bytes as given, so a lenient form such as an overlong zero makes later string
    operations read or write past the text's storage. Pure function; any thread. */
bool isStrictUtf8 (const void* bytes, size_t size);

} // namespace harlune
