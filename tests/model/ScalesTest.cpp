/*
 * Checks the scale table, the names of MIDI notes and the search for the notes of a scale within a
 * range. A scale is a list of semitone steps, and its position in the table is the number passed
 * to the search, so the order of the table matters as much as its contents.
 */
#include <gtest/gtest.h>

#include "model/Scales.h"

#include <numeric>

namespace harlune
{
namespace
{

TEST (Scales, TableHoldsTheTwentyThreeScalesInOrderEachSpanningAnOctave)
{
    const char* const names[] = { "Major", "Minor", "Melodic Minor", "Harmonic Minor", "Pentatonic Major",
                                  "Pentatonic Minor", "Blues Major", "Blues Minor", "Augmented", "Diminished",
                                  "Whole Half", "Half Whole", "Whole Tone", "Augmented Fifth", "Japanese",
                                  "Oriental", "Ionian", "Dorian", "Phrygian", "Lydian", "Mixolydian",
                                  "Aeolian", "Locrian" };
    const auto scales = getScaleList();
    ASSERT_EQ (scales.size(), 23u);

    for (size_t k = 0; k < scales.size(); ++k)
    {
        EXPECT_EQ (scales[k].name, names[k]);
        EXPECT_EQ (std::accumulate (scales[k].steps.begin(), scales[k].steps.end(), 0), 12) << names[k];
    }

    // A sum of 12 can't show steps in the wrong order, so three rows are also compared step by
    // step.
    EXPECT_EQ (scales[6].steps, (std::vector<int> { 3, 2, 1, 1, 2, 3 }));
    EXPECT_EQ (scales[13].steps, (std::vector<int> { 2, 2, 1, 2, 1, 1, 2, 1 }));
    EXPECT_EQ (scales[22].steps, (std::vector<int> { 1, 2, 2, 1, 2, 2, 2 }));

    auto copy = getScaleList();
    copy[0].name = "Changed";
    copy[0].steps.clear();
    EXPECT_EQ (scaleList[0].name, "Major");
    EXPECT_EQ (scaleList[0].steps.size(), 7u);
}

TEST (Scales, MidiNoteNames)
{
    // The octave is the note divided by 12, rounded down, less one: 60 gives 5 - 1 = 4, and -1
    // gives -1 - 1 = -2.
    const std::pair<int, const char*> cases[] = { { 0, "C-1" }, { 1, "C#-1" }, { 11, "B-1" }, { 12, "C0" },
                                                  { 60, "C4" }, { 69, "A4" }, { 70, "A#4" }, { 127, "G9" },
                                                  { -1, "B-2" } };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (getMidiNoteName (note), name) << note;

    EXPECT_EQ (noteNames[1], "C#");
    EXPECT_EQ (noteNames[11], "B");
}

TEST (Scales, NotesInRange)
{
    using Notes = std::set<int>;
    // The arguments are root, scale, first and last note, both ends included. Root 2 with the
    // major scale takes 61, one semitone below the root, but not 72.
    EXPECT_EQ (getScaleNotesInRange (2, 0, 60, 72), (Notes { 61, 62, 64, 66, 67, 69, 71 }));
    EXPECT_EQ (getScaleNotesInRange (0, 12, 0, 11), (Notes { 0, 2, 4, 6, 8, 10 }));
    EXPECT_EQ (getScaleNotesInRange (0, 0, 64, 64), (Notes { 64 }));
    EXPECT_EQ (getScaleNotesInRange (0, 0, 61, 61), Notes {});
    EXPECT_EQ (getScaleNotesInRange (0, 0, 72, 60), Notes {});
    EXPECT_EQ (getScaleNotesInRange (0, 0, -11, -1), Notes {}) << "truncating remainders are negative";
    EXPECT_EQ (getScaleNotesInRange (9, 4, 57, 69), (Notes { 57, 59, 61, 64, 66, 69 }));
    EXPECT_EQ (getScaleNotesInRange (0, 23, 0, 127), Notes {}) << "unknown scale";
    constexpr int largest = std::numeric_limits<int>::max();
    // Twelve notes in a row hold each of the seven scale degrees once. A loop that steps past the
    // last note would overflow here.
    EXPECT_EQ (getScaleNotesInRange (0, 0, largest - 11, largest).size(), 7u) << "the range may end at the largest int";
}

} // namespace
} // namespace harlune
