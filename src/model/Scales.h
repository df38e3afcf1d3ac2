#pragma once

// The note names and the table of named scales. Both tables are constant and may be read from
// any thread without locks.

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <vector>

namespace harlune
{

/** The twelve pitch-class names, sharps only, indexed 0 (C) to 11 (B). */
inline const std::array<juce::String, 12> noteNames { "C", "C#", "D", "D#", "E", "F",
                                                      "F#", "G", "G#", "A", "A#", "B" };

/** A named scale: its step sizes in semitones, which add up to 12. */
struct Scale
{
    juce::String name;
    std::vector<int> steps;
};

/** The 23 scales; a scale's position here is the index by which callers refer to it. */
inline const std::vector<Scale> scaleList {
    { "Major",            { 2, 2, 1, 2, 2, 2, 1 } },
    { "Minor",            { 2, 1, 2, 2, 1, 2, 2 } },
    { "Melodic Minor",    { 2, 1, 2, 2, 2, 2, 1 } },
    { "Harmonic Minor",   { 2, 1, 2, 2, 1, 3, 1 } },
    { "Pentatonic Major", { 2, 2, 3, 2, 3 } },
    { "Pentatonic Minor", { 3, 2, 2, 3, 2 } },
    { "Blues Major",      { 3, 2, 1, 1, 2, 3 } },
    { "Blues Minor",      { 3, 2, 1, 1, 3, 2 } },
    { "Augmented",        { 3, 1, 3, 1, 3, 1 } },
    { "Diminished",       { 2, 1, 2, 1, 2, 1, 2, 1 } },
    { "Whole Half",       { 2, 1, 2, 1, 2, 1, 2, 1 } },
    { "Half Whole",       { 1, 2, 1, 2, 1, 2, 1, 2 } },
    { "Whole Tone",       { 2, 2, 2, 2, 2, 2 } },
    { "Augmented Fifth",  { 2, 2, 1, 2, 1, 1, 2, 1 } },
    { "Japanese",         { 1, 4, 2, 1, 4 } },
    { "Oriental",         { 1, 3, 1, 1, 3, 1, 2 } },
    { "Ionian",           { 2, 2, 1, 2, 2, 2, 1 } },
    { "Dorian",           { 2, 1, 2, 2, 2, 1, 2 } },
    { "Phrygian",         { 1, 2, 2, 2, 1, 2, 2 } },
    { "Lydian",           { 2, 2, 2, 1, 2, 2, 1 } },
    { "Mixolydian",       { 2, 2, 1, 2, 2, 1, 2 } },
    { "Aeolian",          { 2, 1, 2, 2, 1, 2, 2 } },
    { "Locrian",          { 1, 2, 2, 1, 2, 2, 2 } },
};

/** The note's name and octave, 60 being "C4" (0 "C-1", 127 "G9"). A negative note (outside the
    MIDI range) is named by the same rule continued downwards: -1 gives "B-2". */
juce::String getMidiNoteName (int note);

/** A copy of the 23 scales, in table order. */
std::vector<Scale> getScaleList();

/** Every note from low to high (inclusive) whose pitch class is a degree of the scale built on
    the root. The pitch class is the remainder of truncating division, which is negative for a
    negative note (other than a multiple of 12), so such notes match no class of a non-negative
    root. An unknown scale index gives an empty set. */
std::set<int> getScaleNotesInRange (int root, int scaleIndex, int low, int high);

} // namespace harlune
