#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace harlune
{

// An own track's number as its plug-in state keeps it, after the tempo list:
//
//   int32 number (0 or more), little-endian
//
// States written before the number was kept end after the tempo list.
//
// Pure functions on caller-owned streams; any thread.

void writeInstanceNumber (juce::OutputStream& out, int32_t number);

/** The stored number; none when the stream ends before it or holds a negative one. */
std::optional<int32_t> readInstanceNumber (juce::InputStream& in);

} // namespace harlune
