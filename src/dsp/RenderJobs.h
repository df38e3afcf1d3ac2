#pragma once

#include "foundation/GlobalThreadPool.h"
#include "model/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace harlune
{

class RenderEditor;
class SpectralEngine;

/** Renders one harmony voice of one hop on a pool worker: runs the voice's own engine on the
    hop's input frame at the voice's pitch and formant, applies its volume and, with a stereo
    output, its pan, and counts itself finished in the owner's render state (the last one
    signals voicesDone).

    Threads: created and added to the pool by the thread that renders the hop, which keeps the
    engine, input, output and voice settings alive until voicesDone; runJob runs once on a
    worker, touching only its own engine and output buffer. */
class HarmonizerThreadJob final : public GlobalThreadPoolJob
{
public:
    HarmonizerThreadJob() = default;
    ~HarmonizerThreadJob() override = default;

    JobStatus runJob() override;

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
