#pragma once

#include "dsp/InterpolatingRingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <utility>

namespace harlune
{

class Clip;
class PreviewEngines;
class PreviewFifo;
class SpectralEngine;
class TrackAnalysis;
class TrackPlayer;

/** The edit preview of one document: a thread that resynthesises a frame range of one track hop
    by hop with the current edits, through the process's shared preview engines, and loops over
    the range into the document's preview FIFO until its owner stops it. The FIFO is kept about
    2048 samples ahead of playback.

    Threads: start, stop, setFrameRange and the destructor on the message thread; run on the
    edit-preview thread. Each hop holds the document lock around its reads of the track, clip
    and analysis and its engine work, and renderMutex for the whole hop; start takes renderMutex
    to reconfigure the engines and setFrameRange to move the range, so neither overlaps a hop.
    The FIFO is written under fifoLock, the lock the audio callback reads it under. Lock order:
    document lock, renderMutex, fifoLock. The editor stops the preview before it deletes or
    replaces the track, clip or analysis that the preview holds. */
class PreviewRendering : private juce::Thread
{
public:
    /** engines: the editor registry's shared engines; null when there is no registry. */
    PreviewRendering (PreviewFifo& fifo, juce::CriticalSection& fifoLock, juce::WaitableEvent& blockWritten,
                      juce::CriticalSection& documentLock, PreviewEngines* engines);
    ~PreviewRendering() override;

    /** Claims the shared engines and starts rendering frames [startFrame, endFrame] in a loop.
        Does nothing (false) without shared engines or while another preview holds them. */
    bool start (TrackPlayer* trackPlayer, const Clip* clip, const TrackAnalysis* analysis, int startFrame, int endFrame,
                float level, float pitchOffset, float formantOffset, float pan, double outputRate);

    /** Ends the preview after one more, faded-out hop, waits for the thread, drops the track,
        clip and analysis and releases the shared engines. */
    void stop();

    /** Replaces the running preview's frame range: the next hop continues from the current
        frame, or from the new start when the current frame lies outside. The engines are not
        reset and no new fade-in is made. */
    void setFrameRange (int startFrame, int endFrame);

    /** Set once the FIFO first holds 2048 samples (or the thread has ended); the playback side
        plays preview audio only when it is set. */
    bool isPreviewReady() const noexcept { return previewReady.load(); }
    bool isRendering() const { return isThreadRunning(); }
    bool holdsEngines() const noexcept { return engineA != nullptr; }

    static constexpr int bufferLength = 32768;
    static constexpr int readyFill = 2048;

private:
    friend struct PreviewRenderingProbe;

    void run() override;
    /** One pass of run: false when the preview has ended. */
    bool renderPass();
    void renderHop();
    float gainAt (int frame) const;
    void releaseEngines();

    PreviewFifo& fifo;
    juce::CriticalSection& fifoLock;
    juce::WaitableEvent& blockWritten;
    juce::CriticalSection& documentLock;
    PreviewEngines* sharedEngines;

    SpectralEngine* engineA = nullptr;
    SpectralEngine* engineB = nullptr;
    juce::CriticalSection renderMutex;
    juce::AudioBuffer<float> engineOutput { 2, bufferLength };
    juce::AudioBuffer<float> block { 2, bufferLength };
    juce::AudioBuffer<float> converted { 2, bufferLength };
    juce::AudioBuffer<float> input;
    juce::WaitableEvent secondChannelDone { false };
    std::deque<std::pair<int, int>> lengthQueue;

    TrackPlayer* trackPlayer = nullptr;
    const Clip* clip = nullptr;
    const TrackAnalysis* analysis = nullptr;
    bool stereoSource = false;
    int startFrame = 0, endFrame = 0;
    int currentFrame = 0;
    int framesRendered = 0;
    float level = 1.0f;
    float pitchOffset = 0.0f, formantOffset = 0.0f;
    float pan = 0.0f;
    double outputRate = 44100.0;
    juce::WaitableEvent idleWait;
    InterpolatingRingBuffer rateConverter;
    std::atomic<bool> previewReady { false };
    std::atomic<bool> finalBlockRequested { false };

    JUCE_DECLARE_NON_COPYABLE (PreviewRendering)
};

} // namespace harlune
