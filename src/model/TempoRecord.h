#pragma once

#include <cstdint>

namespace harlune
{

// Tempo and time signature at one point of the host's timeline.
struct TempoRecord
{
    double time = 0.0;     // seconds
    double position = 0.0; // quarter notes
    double tempo = 120.0;  // beats per minute
    int32_t numerator = 4;
    int32_t denominator = 4;
    // Stands in for a tempo that was not recorded (made from the host's current tempo before
    // anything was recorded).
    bool placeholder = false;

    bool operator== (const TempoRecord&) const = default;
};

} // namespace harlune
