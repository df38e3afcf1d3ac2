#include "dsp/EditorRenderState.h"

namespace harlune
{
namespace
{
    // The fundamentals the engines are laid out for, in bins of their frame: the same range as
    // the editors' shared preview engines.
    constexpr float minSpacing = 10.0f;
    constexpr float maxSpacing = 60.0f;

    std::unique_ptr<SpectralEngine> makeEngine (bool highRate)
    {
        return highRate ? std::make_unique<SpectralEngine> (8192, 512, 400, minSpacing, maxSpacing)
                        : std::make_unique<SpectralEngine> (4096, 256, 200, minSpacing, maxSpacing);
    }
}

EngineSet::EngineSet (const EngineSetLayout& layout) : mainOutput (2, bufferLength)
{
    mainOutput.clear();
    engines[0] = makeEngine (false);
    if (layout.secondChannel)
        engines[1] = makeEngine (false);
    if (layout.highRate)
    {
        engines[2] = makeEngine (true);
        if (layout.secondChannel)
            engines[3] = makeEngine (true);
    }

    for (int j = 0; j < layout.voiceCount; ++j)
    {
        voiceEngines.emplace_back (makeEngine (false), layout.highRate ? makeEngine (true) : nullptr);
        voiceOutputs.push_back (std::make_unique<juce::AudioBuffer<float>> (2, bufferLength));
        voiceOutputs.back()->clear();
    }

    for (int k = 0; k < delayLength; ++k)
        parameterDelay.emplace_back (256, 256);
}

SpectralEngine* EngineSet::voiceEngine (int voice, int variant) const
{
    if (voice < 0 || voice >= voiceCount())
        return nullptr;
    const auto& pair = voiceEngines[(size_t) voice];
    return variant == 0 ? pair.first.get() : pair.second.get();
}

EditorRenderState::EditorRenderState()
{
    halfBandOutput.clear();
    halfBandScratch.clear();
    conversionScratch.clear();
}

void EditorRenderState::buildEngineSets (int count, const EngineSetLayout& layout)
{
    engineSets.clear();
    for (int k = 0; k < count; ++k)
        engineSets.push_back (std::make_unique<EngineSet> (layout));
}

void countHarmonyVoiceFinished (EditorRenderState& state)
{
    bool complete = false;
    {
        const juce::ScopedLock sl (state.jobLock);
        ++state.finishedJobs;
        complete = state.finishedJobs == state.expectedJobs;
    }
    // Signalled after the lock is released: the waiting render thread may go on to reuse or
    // destroy the state as soon as it wakes, so the signal must be the last touch. Only the call
    // that completed the count gets here, so it still comes exactly once per hop.
    if (complete)
        state.voicesDone.signal();
}

} // namespace harlune
