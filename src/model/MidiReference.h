#pragma once

#include "model/ReferenceNotes.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace harlune
{

/** A MIDI reference note is the model's reference note. */
using MidiReferenceNote = ReferenceNote;

/** One track of a MIDI reference file that holds notes. */
struct MidiReferenceTrack
{
    juce::String name;
    std::vector<MidiReferenceNote> notes;
};

/** The MIDI reference file an editor's side bar has loaded: a reference counts as loaded while its
    file name is not empty.

    Threads: a plain value; one thread at a time. */
struct MidiReference
{
    juce::String fileName;
    juce::String path;
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    std::vector<MidiReferenceTrack> tracks;
    std::vector<MidiReferenceNote> notes;   // the reference's own list; the reader leaves it empty

    bool isLoaded() const noexcept { return fileName.isNotEmpty(); }
};

} // namespace harlune
