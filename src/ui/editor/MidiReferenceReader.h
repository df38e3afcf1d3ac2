#pragma once

#include "model/MidiReference.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace harlune
{

/** Reads a Standard MIDI File as a MIDI reference: the first tempo event of the file (used only
    when it is slower than 0.1 s per quarter note), the first time signature, and every track with
    notes (named by its first text event, else "Track n" by its place among the kept tracks).
    Nothing when the file cannot be opened or is not a MIDI file.

    Threads: any thread; it touches nothing shared. */
std::optional<MidiReference> readMidiReference (const juce::File& file);

/** The same from a stream; the file name and path of the result are left empty. */
std::optional<MidiReference> readMidiReference (juce::InputStream& stream);

} // namespace harlune
