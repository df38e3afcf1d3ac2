#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One MIDI file's contents as tracks of notes with a tempo and a time signature: what the MIDI
    export builds from a document, and what the side bar keeps of a loaded MIDI reference file.

    Threads: a plain value; one thread at a time. */
namespace harlune
{

struct MidiNoteData
{
    float start = 0.0f;       // seconds on the document timeline
    float length = 0.0f;      // seconds
    int32_t noteNumber = 0;   // 60 = C4, 69 = A4
    float level = 0.0f;       // linear amplitude; only its ratio to the loudest note matters
};

struct MidiTrackData
{
    juce::String name;
    std::vector<MidiNoteData> notes;
};

struct MidiFileData
{
    juce::String fileName;
    juce::String filePath;
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    std::vector<MidiTrackData> tracks;
    std::vector<float> referenceValues;   // the side bar's MIDI reference list; the export leaves it empty
};

} // namespace harlune
