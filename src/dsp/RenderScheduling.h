#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace harlune
{

class RenderEditor;
class TrackPlayer;
struct BackgroundMix;

/** The render step of one editor: renders at most one block for every due track whose FIFO holds
    less than the queue threshold (about 0.18 s of output) into its FIFO, handles the end of the
    playable region and the cycle, and returns the milliseconds after which the editor wants its
    next step (0: at once; below 180 the processing threads keep running; 1000: nothing is due).

    Threads: a processing thread, one per editor at a time; holds the document lock for the whole
    step and takes each track's lock only around FIFO writes. Returns 1000 without taking any
    lock when the editor's rendering-on flag (ProcessingClient::isPlaying) is clear. */
int64_t scheduleRendering (RenderEditor& editor);

/** Mixes n samples of the background track into the player's rendered block and advances the
    player's background position. The render step's thread, under the document lock. */
void mixTrackBlock (RenderEditor& editor, TrackPlayer& player, juce::AudioBuffer<float>& block, const BackgroundMix& background,
                    int n);

} // namespace harlune
