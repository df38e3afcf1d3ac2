#pragma once

#include "analysis/PitchTrackResult.h"

#include <vector>

namespace harlune::test
{

/** A finished analysis of n frames at a steady frequency, all voiced, with the given notes. */
inline PitchTrackResult steadyResult (int n, double hz, std::vector<NoteRange> notes, double rate = 44100.0,
                                      int frameSize = 4096)
{
    PitchTrackResult r;
    r.analysisRate = rate;
    r.frameSize = frameSize;
    r.hopSize = frameSize / 16;
    r.frameOverhang = 128;
    r.sourceKey = "/audio/take.wav";
    r.pitch.assign ((size_t) n, (float) (hz * frameSize / rate));
    r.voiced.assign ((size_t) n, true);
    r.silentFrames.assign ((size_t) n, false);
    r.framePeak.assign ((size_t) n, 0.5f);
    r.frameLevel.assign ((size_t) n, 0.5f);
    r.boundaryScore.assign ((size_t) n + 1, 0.0f);
    r.notes = std::move (notes);
    return r;
}

} // namespace harlune::test
