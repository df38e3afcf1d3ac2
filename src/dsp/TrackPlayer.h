#pragma once

#include "analysis/ResampledSourceReader.h"
#include "dsp/InterpolatingRingBuffer.h"
#include "foundation/PreviewFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>

namespace harlune
{

class Clip;

/** A play-position change asked for on the audio thread, applied by the next render step with
    the arguments of the editor's setPlayPosition. */
struct PlayPositionRequest
{
    std::atomic<bool> pending { false };
    uint64_t regionKey = 0;
    int32_t trackId = -1;
    int32_t position = 0;
    bool reset = true;
    bool fade = false;
    bool updateDisplay = false;
};

/** The playback and render state of one track: positions in track samples (at the track's render
    rate, `sampleRate`) and in output samples, the FIFO of finished output audio, the rate
    converter between the two rates and the track's source readers.

    Threads: the render step (a processing thread holding the editor's document lock) and the
    export thread (on a private player) render; the audio thread reads `fifo` under `lock`. The
    FIFO's indices, the ring buffer's resets and the play-position fields change only under
    `lock`; the audio thread holds it for one read at a time, never across a wait.
    `pendingRequest` is written by the audio thread under `lock` and its `pending` flag may be
    tested without it. Construction allocates everything; nothing of the record allocates
    afterwards except the fade of setTrackPlayPosition. */
class TrackPlayer
{
public:
    TrackPlayer (int32_t frameSize, int32_t hopSize, juce::AudioFormatReader* reader, bool ownsReader, double sampleRate);

    TrackPlayer (const TrackPlayer&) = delete;
    TrackPlayer& operator= (const TrackPlayer&) = delete;

    /** Sets the ring buffer's conversion for an output rate (rate = track rate / output rate,
        kernel cut-off min (rate, 1 / rate)) when it differs from the stored one; true when it
        changed (the ring buffer is then reset). Takes the track lock. */
    bool setOutputRate (double outputRate);

    bool positioned = false;
    const int32_t frameSize;
    const int32_t hopSize;
    const double sampleRate;
    int32_t sourceId = 0;
    int32_t engineSlot = -1;
    int32_t clipStart = 0;
    int32_t clipEnd = 0;
    int32_t sourceOffset = 0;
    int32_t leadIn = 0;
    int32_t frameStart = 0;
    int32_t hopOffset = 0;
    int32_t renderPosition = 0;
    int32_t outputPosition = 0;
    int32_t primingLength = 0;
    int32_t primingEnd = 0;
    int32_t tailLength = 0;
    int32_t backgroundPosition = 0;
    bool fadeInAtStart = false;
    bool fadeOutAtEnd = false;
    int32_t frameRunCount = 0;
    int32_t lastFrame = -1;
    /** How far (source samples) the render reads ahead of the clip's timeline: the fade back to
        the dry source after an edit takes up the processed signal's alignment, and the dry hops
        that follow read one sample less per hop until the source is back in place. 0 after every
        position change. */
    int32_t sourceShift = 0;

    juce::AudioBuffer<float> renderBuffer;
    PreviewFifo fifo;
    InterpolatingRingBuffer ringBuffer;
    ResampledSourceReader sourceReader;
    ResampledSourceReader secondReader;
    juce::CriticalSection lock;
    juce::WaitableEvent dataReady { false };
    PlayPositionRequest pendingRequest;
    juce::String displayName;
    // What a project file keeps of the track besides the fields above: its audio file, and two
    // values of the track builder that are restored unchanged.
    juce::String audioPath;
    int32_t nextClipPosition = 0;
    bool sourceFlag = false;

    static constexpr int bufferLength = 32768;
};

/** What setTrackPlayPosition reports back to the editor. */
struct TrackPositionChange
{
    /** Only meaningful with reset: the value for the editor's first-block fade flag
        (fadeInPending): the next rendered block is faded in. */
    bool fadeInPending = false;
};

/** Moves one player to a position in output samples, under its track lock: with reset the queued
    audio is dropped (with fade, up to one hop of it is kept, faded out linearly), then the render
    position, the analysis frame to resume at (through the clip), the offset within that hop and
    the priming end are set, and the render-step state is cleared. The caller holds the document
    lock or owns the player; the editor adds the play-head update. */
TrackPositionChange setTrackPlayPosition (TrackPlayer& player, const Clip& clip, int32_t position, bool reset, bool fade,
                                          double outputRate);

} // namespace harlune
