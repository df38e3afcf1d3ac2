#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace harlune
{

/** One note of a MIDI reference track: start and length in seconds, its MIDI note number and
    its velocity (the MIDI velocity / 127, 0 to 1). */
struct ReferenceNote
{
    float start = 0.0f;
    float length = 0.0f;
    int32_t noteNumber = 0;
    float velocity = 0.0f;
};

/** The MIDI reference notes that note snapping follows, as the side bar sets them for the
    document: the reference tracks of dropped MIDI files, the list used when none is chosen, the
    reference chooser's selection and the reference offset.

    Threads: message thread only. */
struct ReferenceNotes
{
    std::vector<std::vector<ReferenceNote>> tracks;
    std::vector<ReferenceNote> defaultNotes;    // used when no track is chosen
    int32_t chooserId = 0;                      // 0 for none, 1 for the first track
    double offset = 0.0;                        // semitones added to every reference note

    /** The notes of the chosen track; the default list for none or an id beyond the tracks. */
    const std::vector<ReferenceNote>& chosen() const
    {
        return chooserId >= 1 && chooserId <= (int32_t) tracks.size() ? tracks[(size_t) chooserId - 1] : defaultNotes;
    }
};

} // namespace harlune
