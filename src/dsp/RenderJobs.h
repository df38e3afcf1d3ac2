#pragma once

#include "foundation/GlobalThreadPool.h"
#include "model/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace harlune
{

class RenderEditor;
class SpectralEngine;

/** Renders one harmony voice of one hop: runs the voice's own engine on the hop's input frame
    at the voice's pitch and formant, applies its volume and, with a stereo output, its pan, and
    counts itself finished in the owner's render state (the last one signals voicesDone). It
    runs on the pool by itself, or as one voice of a HarmonyVoiceQueue.

    The voices of a hop analyse the same frames, so their spectra and band tracks are the same:
    the creator has the main voice's engine, or one voice's (analyse, then
    SpectralEngine::prepareBandTracks), analyse the frame and prepare them before any voice
    runs, and every other voice takes them (analysisSource) where its engine's frames are the
    same ones.

    Threads: created by the thread that renders the hop, which keeps the engine, input, output
    and voice settings alive until voicesDone; analyse runs on that thread before any voice is
    handed out, or else in runJob; runJob runs once, on a pool worker or on the rendering
    thread, touching only its own engine and output buffer and reading analysisSource's spectrum
    and prepared tracks. */
class HarmonizerThreadJob final : public GlobalThreadPoolJob
{
public:
    HarmonizerThreadJob() = default;
    ~HarmonizerThreadJob() override = default;

    JobStatus runJob() override;

    /** The voice's pitch and its engine's analysis of the frame (the first three steps of
        runJob, which then goes on from the synthesis). */
    void analyse();

    RenderEditor* owner = nullptr;
    const VoiceSettings* voice = nullptr;
    SpectralEngine* engine = nullptr;
    float spacing = 0.0f;
    float meanSpacing = 0.0f;
    float pitchFactor = 1.0f;
    float formantBase = 0.0f;
    float frequencyFactor = 1.0f;
    int outputLength = 256;
    int outputCount = 256;
    bool restartPhase = false;
    bool formantSet = false;
    bool lockAllPhases = false;
    bool doubleLength = false;
    float spacingScale = 1.0f;
    const float* input = nullptr;
    juce::AudioBuffer<float>* output = nullptr;
    /** The engine whose spectrum and prepared band tracks this voice takes where they are its
        own (null: its engine computes them; see SpectralEngine::takeAnalysisOf). */
    const SpectralEngine* analysisSource = nullptr;

private:
    bool analysed = false;
    float pitch = 1.0f;
    const float* trajectory = nullptr;
};

/** The harmony voices of one hop, each taken by whichever thread is free first: the pool workers
    running a HarmonyVoiceJob of the hop, and the thread that renders the hop, which takes
    voices too once its own voice is done instead of only waiting for them. Each job given to the
    pool wakes a worker, which costs system time beside the voices' own, so a hop gives the pool
    one job per few voices rather than one per voice.

    Threads: filled by the thread that renders the hop before the hop's jobs are added; shared
    with them (the last owner destroys it). renderNext may run on several threads at once; each
    voice is rendered exactly once. */
class HarmonyVoiceQueue
{
public:
    std::vector<std::unique_ptr<HarmonizerThreadJob>> voices;

    /** Renders the next voice that no thread has taken yet; false when none is left. */
    bool renderNext();

private:
    std::atomic<size_t> next { 0 };
};

/** A pool worker's share of a hop's harmony voices: renders voices of the queue until none is
    left (possibly none, when other threads took them all first). */
class HarmonyVoiceJob final : public GlobalThreadPoolJob
{
public:
    explicit HarmonyVoiceJob (std::shared_ptr<HarmonyVoiceQueue> queueToUse) : queue (std::move (queueToUse)) {}
    ~HarmonyVoiceJob() override = default;

    JobStatus runJob() override;

private:
    std::shared_ptr<HarmonyVoiceQueue> queue;
};

/** Renders the second channel of a source whose channels are processed separately, following
    the first channel's fundamental phase trajectory of the same frame, and signals done.

    Threads: as HarmonizerThreadJob; writes only channel 1 of output, while the creator writes
    channel 0 of the same buffer. */
class SecondChannelThreadJob final : public GlobalThreadPoolJob
{
public:
    SecondChannelThreadJob() = default;
    ~SecondChannelThreadJob() override = default;

    JobStatus runJob() override;

    SpectralEngine* engine = nullptr;
    float spacing = 0.0f;
    float meanSpacing = 0.0f;
    float pitchRatio = 1.0f;
    float formantRatio = 1.0f;
    float frequencyFactor = 1.0f;
    int outputLength = 256;
    int outputCount = 256;
    bool formantSet = false;
    bool lockAllPhases = false;
    bool doubleLength = false;
    float spacingScale = 1.0f;
    const float* phaseTrajectory = nullptr;
    const float* input = nullptr;
    juce::WaitableEvent* done = nullptr;
    juce::AudioBuffer<float>* output = nullptr;
};

} // namespace harlune
