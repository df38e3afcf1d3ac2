#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace harlune
{

class RenderEditor;
class TrackPlayer;

/** Renders the player's next block into block (the player's render buffer) and sets count to
    its length: silence during the lead-in, else the engines are primed after a position change
    (seven hops whose output is discarded, the first restarting the phase) and one hop is
    rendered. Stops early, leaving count unchanged, when a position request is pending.

    Threads: the render step (document lock held) or the export thread while the editor's
    playback and render step are stopped: one call per editor at a time. */
void renderTrackBlock (RenderEditor& editor, TrackPlayer& player, int32_t trackId, bool realtime,
                       juce::AudioBuffer<float>& block, int& count);

/** Renders one hop at the player's frame position into channels 0 and 1 of block and sets count:
    the edited main voice (or the dry source where nothing needs processing, with Hann
    cross-fades between the two), the frame's level with the main volume and pan, and the harmony
    voices rendered on the pool. A source without frames renders nothing.

    Threads: as renderTrackBlock. Harmony and second-channel jobs run on pool workers while this
    call waits for them. */
void prepareRenderSegment (RenderEditor& editor, juce::AudioBuffer<float>& block, TrackPlayer& player, int32_t trackId,
                           int32_t sourceId, int& count, bool restart, bool primeOnly, bool realtime);

} // namespace harlune
