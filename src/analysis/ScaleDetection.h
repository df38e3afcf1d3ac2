#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace harlune
{

class Arrangement;

/** One key a document's pitch may be in: root pitch class (0 = C .. 11 = B), scale index into the
    scale table (0 = "Major", 1 = "Minor") and a score from 0 to 1, higher is better. */
struct ScaleCandidate
{
    int32_t root = 0;
    int32_t scaleIndex = 0;
    float score = 0.0f;
};

/** Pitch-class weights of the voiced frames of every source (ascending source id): a pitch
    between two semitones is shared between them by nearness. Frames whose pitch is not finite
    are skipped. */
std::array<float, 12> pitchClassHistogram (const Arrangement& arrangement);

/** The 24 major and minor candidates of a histogram, best first; equal scores keep the order
    root 0 major, root 0 minor, root 1 major, ... */
std::vector<ScaleCandidate> rankScaleCandidates (const std::array<float, 12>& histogram);

} // namespace harlune
