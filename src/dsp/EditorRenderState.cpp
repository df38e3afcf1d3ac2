/*
 * Builds the engines and buffers that tracks render with, lays them out again when the harmonic
 * range changes, and counts finished harmony voices. The range stored with the table tells whether
 * its engines already fit, so building and changing the range both have to update it.
 */
#include "dsp/EditorRenderState.h"

namespace harlune
{
namespace
{
    std::unique_ptr<SpectralEngine> makeEngine (bool highRate, HarmonicRange range)
    {
        return highRate ? std::make_unique<SpectralEngine> (8192, 512, 400, range.low, range.high)
                        : std::make_unique<SpectralEngine> (4096, 256, 200, range.low, range.high);
    }
}

EngineSet::EngineSet (const EngineSetLayout& layout, HarmonicRange range) : mainOutput (2, bufferLength)
{
    mainOutput.clear();
    // The first standard engine exists in every layout; slots the layout does not ask for stay
    // null, and users of the array must expect that.
    engines[0] = makeEngine (false, range);
    if (layout.secondChannel)
        engines[1] = makeEngine (false, range);
    if (layout.highRate)
    {
        engines[2] = makeEngine (true, range);
        if (layout.secondChannel)
            engines[3] = makeEngine (true, range);
    }

    for (int j = 0; j < layout.voiceCount; ++j)
    {
        voiceEngines.emplace_back (makeEngine (false, range), layout.highRate ? makeEngine (true, range) : nullptr);
        voiceOutputs.push_back (std::make_unique<juce::AudioBuffer<float>> (2, bufferLength));
        voiceOutputs.back()->clear();
    }

    // The queue starts full with five blocks of 256, so its front is valid before any hop has been
    // set up.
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

void EditorRenderState::buildEngineSets (int count, const EngineSetLayout& layout, HarmonicRange range)
{
    // The old sets are freed before new ones are allocated, so both tables never exist together;
    // pointers into the old sets become invalid here.
    engineSets.clear();
    for (int k = 0; k < count; ++k)
        engineSets.push_back (std::make_unique<EngineSet> (layout, range));
    harmonicRange = range;
}

void EditorRenderState::setHarmonicRange (HarmonicRange range)
{
    // An unchanged range returns early, which also spares the engines a reset that would discard
    // their running state.
    if (range == harmonicRange)
        return;
    harmonicRange = range;
    for (auto& set : engineSets)
    {
        const auto layOut = [range] (SpectralEngine* engine)
        {
            if (engine != nullptr)
            {
                engine->setHarmonicFftSizes (range.low, range.high);
                engine->reset();
            }
        };
        for (auto& engine : set->engines)
            layOut (engine.get());
        for (auto& [standard, high] : set->voiceEngines)
        {
            layOut (standard.get());
            layOut (high.get());
        }
    }
}

void countHarmonyVoiceFinished (EditorRenderState& state)
{
    // The comparison is made under the same lock as the increment, so when two jobs finish
    // together only the one that reaches the expected count sees true.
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
