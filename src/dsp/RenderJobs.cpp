#include "dsp/RenderJobs.h"

#include "dsp/BlockGain.h"
#include "dsp/EditorRenderState.h"
#include "dsp/RenderEditor.h"
#include "dsp/SpectralEngine.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

void HarmonizerThreadJob::analyse()
{
    // 1. The voice's pitch; 2.-3. the engine's analysis of the frame.
    engine->takeAnalysisOf (analysisSource);
    pitch = std::exp2 (voice->pitch / 12.0f) * pitchFactor;
    int alignment = 0;
    trajectory = engine->analyseInputFrame (input, outputLength, restartPhase, doubleLength, &alignment, spacing, pitch,
                                            frequencyFactor);
    engine->analyseBands (input, doubleLength, spacing);
    analysed = true;
}

juce::ThreadPoolJob::JobStatus HarmonizerThreadJob::runJob()
{
    if (! analysed)
        analyse();

    // 1. The target spacing and formant ratio; 4. the synthesis, into channel 0.
    const float targetSpacing = meanSpacing * pitch;
    const float formantRatio = std::exp2 ((formantBase - voice->formant) * 0.5f / 12.0f);
    engine->synthesizeFrame (output->getWritePointer (0), outputLength, formantSet, lockAllPhases, outputCount, targetSpacing,
                             pitch, formantRatio, frequencyFactor, spacingScale, voice->phase, trajectory);

    // 5. Volume.
    const float volume = voice->volume / 100.0f;
    if (volume == 0.0f)
        output->clear();
    else
        for (int c = 0; c < output->getNumChannels(); ++c)
            applyBlockGain (*output, c, 0, outputCount, volume);

    // 6. Both channels carry the voice.
    if (outputCount > 0 && ! output->hasBeenCleared())
        output->copyFrom (1, 0, *output, 0, 0, outputCount);

    // 7. Pan, only where the output can be panned.
    if (owner->hasStandaloneHost() || owner->isStereoOutput())
    {
        const float p = voice->pan / 100.0f;
        applyBlockGain (*output, 0, 0, outputCount, std::min (1.0f, 1.0f - p));
        applyBlockGain (*output, 1, 0, outputCount, std::min (1.0f, 1.0f + p));
    }

    // 8. Count the voice in.
    countHarmonyVoiceFinished (owner->getRenderState());
    return jobHasFinished;
}

bool HarmonyVoiceQueue::renderNext()
{
    const auto k = next.fetch_add (1, std::memory_order_relaxed);
    if (k >= voices.size())
        return false;
    voices[k]->runJob();
    return true;
}

juce::ThreadPoolJob::JobStatus HarmonyVoiceJob::runJob()
{
    while (queue->renderNext())
    {
    }
    return jobHasFinished;
}

juce::ThreadPoolJob::JobStatus SecondChannelThreadJob::runJob()
{
    // The creator writes channel 0 of the same buffer meanwhile and has marked it not clear
    // before adding this job: only the creator touches the buffer's clear mark, so the channel
    // is written through its read pointer.
    auto* destination = const_cast<float*> (output->getReadPointer (1));
    engine->analyseBands (input, doubleLength, spacing);
    engine->synthesizeFrame (destination, outputLength, formantSet, lockAllPhases, outputCount,
                             meanSpacing * pitchRatio, pitchRatio, formantRatio, frequencyFactor, spacingScale, 0.0f,
                             phaseTrajectory);
    done->signal();
    return jobHasFinished;
}

} // namespace harlune
