#pragma once

namespace harlune
{

/** One note of an analysed track: frames [start, end) at a pitch in semitones (MIDI note
    numbers, fractional), with two flags that every note made by the analysis has set. */
struct NoteRange
{
    int start = 0;
    int end = 0;
    float pitch = 0.0f;
    bool flagA = false;     // carried with the note and kept in the stored format; set on every analysed note
    bool flagB = false;     // the same, a second flag

    bool operator== (const NoteRange&) const = default;
};

} // namespace harlune
