#include "model/Scales.h"

namespace harlune
{

juce::String getMidiNoteName (int note)
{
    // Floor division keeps the index inside the table for notes below 0 too.
    const int pitchClass = ((note % 12) + 12) % 12;
    const int octave = (note - pitchClass) / 12 - 1;
    return noteNames[(size_t) pitchClass] + juce::String (octave);
}

std::vector<Scale> getScaleList()
{
    return scaleList;
}

std::set<int> getScaleNotesInRange (int root, int scaleIndex, int low, int high)
{
    std::set<int> notes;

    if (scaleIndex < 0 || scaleIndex >= (int) scaleList.size())
        return notes;

    std::set<int> classes;
    int current = root;

    for (const auto step : scaleList[(size_t) scaleIndex].steps)
    {
        classes.insert (current % 12);
        current += step;
    }

    for (juce::int64 note = low; note <= high; ++note)   // 64-bit: high may be the largest int
        if (classes.count ((int) (note % 12)) != 0)
            notes.insert ((int) note);

    return notes;
}

} // namespace harlune
