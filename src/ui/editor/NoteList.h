#pragma once

#include "model/Clip.h"
#include "model/TrackAnalysis.h"

#include <cstdint>
#include <vector>

namespace harlune
{

/** One note of a source as the plug-in offers it to a host (and the MIDI export writes it):
    times in seconds, its pitch as a frequency and as a rounded note number, its mean level. */
struct NoteListRecord
{
    float start = 0.0f;
    float end = 0.0f;
    float frequency = 0.0f;
    int32_t pitchNumber = 0;
    float volume = 0.0f;
};
static_assert (sizeof (NoteListRecord) == 20, "five 4-byte fields");

/** The notes of a source, in the source's note order. Each note's frames are scanned from its
    start: every frame counts until the first voiced one, then the voiced frames up to the first
    unvoiced one or the note's end, and each counted frame adds its level (amplitude times the
    frame's gain). A note is kept when at least 8 frames counted and a voiced frame was found; with
    a clip, also only when its voiced span meets the clip's frames. Times are those of the first
    voiced frame and of the frame where the scan stopped: the clip's timeline times with a clip,
    the source's frame times without. The frequency is 2^((P - 69) / 12) times the reference
    frequency for the note's pitch P, the note number P rounded half away from zero, the volume
    the summed level over the counted frames.

    Pure: the caller keeps the analysis from changing while it runs (message thread, or the
    document lock). */
std::vector<NoteListRecord> buildNoteList (const TrackAnalysis& source, const Clip* clip, float referenceFrequency);

} // namespace harlune
