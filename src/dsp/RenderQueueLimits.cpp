#include "dsp/RenderQueueLimits.h"

#include "dsp/EditorRenderState.h"
#include "dsp/TrackPlayer.h"
#include "foundation/Rounding.h"
#include "model/Clip.h"
#include "model/TrackAnalysis.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

int largestQueuedBlock (const TrackPlayer& player, const TrackAnalysis* analysis, const Clip* clip, const EngineSet* set,
                        double outputRate)
{
    int longest = player.hopSize;
    if (analysis != nullptr && clip != nullptr && ! analysis->frameLengths.empty())
    {
        // The frames the next block may set up: the current one and the priming hops after it.
        const int frames = (int) analysis->frameLengths.size();
        const int from = std::max (0, player.frameStart / std::max (1, (int) player.hopSize));
        const int to = std::min (frames - 1, player.primingEnd / std::max (1, (int) player.hopSize) + 1);
        for (int f = from; f <= to; ++f)
            longest = std::max (longest, roundHalfAwayFromZero ((double) analysis->frameLengths[(size_t) f] * clip->rate));
    }
    // Blocks set up in the last five hops, delivered now.
    if (set != nullptr)
        for (const auto& entry : set->parameterDelay)
            longest = std::max (longest, entry.second);
    const double ratio = outputRate / player.sampleRate;
    // The converter releases what it held back (two samples and the kernel's start-up) on top.
    return (int) std::ceil ((double) longest * ratio) + 2 * 32 + 4;
}

int queueThreshold (double outputRate, int capacity, int largestBlock)
{
    return std::max (0, std::min (roundHalfAwayFromZero (0.18 * outputRate), capacity - largestBlock));
}

} // namespace harlune
