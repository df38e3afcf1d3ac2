#pragma once

#include <cstdint>

namespace harlune
{

class Clip;
class TrackAnalysis;
class TrackPlayer;
struct EngineSet;

/** How much output one render step may add to a track's FIFO at most: the longest block it can
    hand back (the hop, the lengths waiting in the engine set's parameter delay line, and the
    edited length of the frames that the next block may reach through priming), converted to the output rate,
    plus what the rate converter may release beyond that. Any thread that renders the track. */
int largestQueuedBlock (const TrackPlayer& player, const TrackAnalysis* analysis, const Clip* clip, const EngineSet* set,
                        double outputRate);

/** The queue level (output samples) at which the render step pauses a track: about 0.18 s of
    output, but never more than the FIFO's capacity less the largest block a step writes, so that
    the step pauses before the FIFO is full at any output rate. */
int queueThreshold (double outputRate, int capacity, int largestBlock);

} // namespace harlune
