// The two levels that decide where notes begin and end: the boundary score a peak must exceed
// to become a note boundary, and the frame peak below which an unvoiced frame counts as quiet
// (sixteen quiet frames in a row are a silent stretch).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/NoteSegmentation.h"
#include "analysis/PitchTrackChooser.h"

#include <cmath>

namespace harlune
{
namespace
{
using testing::ElementsAre;

// A smooth score curve: raised-cosine bumps 21 frames wide of the given heights at the given
// frames over a floor of 0.05, as the twice low-passed network output looks.
std::vector<float> smoothScore (size_t length, std::initializer_list<std::pair<int, float>> bumps)
{
    std::vector<float> s (length, 0.05f);
    for (auto [centre, height] : bumps)
        for (int d = -10; d <= 10; ++d)
        {
            const double shape = 0.5 + 0.5 * std::cos (M_PI * d / 11.0);
            auto& v = s[(size_t) (centre + d)];
            v = std::max (v, (float) (0.05 + (height - 0.05) * shape));
        }
    return s;
}

TEST (SegmentationThresholds, OnlyScorePeaksAbove0_1668896BecomeBoundaries)
{
    // Peaks just below the level, just above it, and clearly above it (but below 0.2).
    const auto s = smoothScore (260, { { 20, 0.1668f }, { 60, 0.1670f }, { 100, 0.1668895f }, { 140, 0.16690f },
                                       { 180, 0.19f }, { 220, 0.12f } });
    EXPECT_THAT (note_segmentation::scorePeaks (s), ElementsAre (0, 60, 140, 180, 259));

    // The peaks found are far enough apart that pruning keeps them all: they are the notes'
    // boundaries.
    EXPECT_THAT (note_segmentation::pruneBoundaries (note_segmentation::scorePeaks (s), s),
                 ElementsAre (0, 60, 140, 180, 259));
}

TEST (SegmentationThresholds, UnvoicedFramesBelowAPeakOf0_004AreQuiet)
{
    // Five loud frames, a run of 16 frames at the given peak, five loud frames; nothing voiced.
    struct Case { float peak; bool silent; };
    const Case cases[] = {
        { 0.0039f, true }, { 0.00399f, true }, { 0.004f, false }, { 0.00401f, false }, { 0.0041f, false }, { 0.006f, false },
    };
    for (const auto& c : cases)
    {
        std::vector<float> peaks (5, 0.3f);
        peaks.insert (peaks.end(), 16, c.peak);
        peaks.insert (peaks.end(), 5, 0.3f);
        const std::vector<bool> voiced (peaks.size(), false);

        const auto silent = pitch_choice::findSilentFrames (peaks, voiced);
        std::vector<bool> expected (peaks.size(), false);
        if (c.silent)
            std::fill (expected.begin() + 5, expected.begin() + 21, true);
        EXPECT_EQ (silent, expected) << "peak " << c.peak;
    }
}

} // namespace
} // namespace harlune
