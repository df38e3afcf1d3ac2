#include "dsp/SegmentRendering.h"

#include "dsp/BlockGain.h"
#include "dsp/EditorRenderState.h"
#include "dsp/RenderEditor.h"
#include "dsp/RenderJobs.h"
#include "dsp/SegmentFrame.h"
#include "dsp/TrackPlayer.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/Arrangement.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace harlune
{
namespace
{

EngineSet* engineSetOf (EditorRenderState& state, const TrackPlayer& player)
{
    const int slot = player.engineSlot;
    return slot >= 0 && slot < state.getNumEngineSets() ? state.engineSets[(size_t) slot].get() : nullptr;
}

/** Step 3.1 of renderTrackBlock: the variant's engines of the set start afresh. */
void resetVariantEngines (EngineSet& set, int variant)
{
    for (int k = 2 * variant; k < 2 * variant + 2; ++k)
        if (set.engines[(size_t) k] != nullptr)
            set.engines[(size_t) k]->reset();
    for (int j = 0; j < set.voiceCount(); ++j)
        if (auto* engine = set.voiceEngine (j, variant))
            engine->reset();
}

bool inHarmonyRange (const Arrangement& arrangement, double seconds)
{
    if (arrangement.harmonyRanges.empty())
        return false;
    for (const auto& [start, end] : arrangement.harmonyRanges.front())
        if ((double) start <= seconds && seconds <= (double) end)
            return true;
    return false;
}

/** Linear resampling of n input samples to count output samples, the last input held. */
void resampleInto (const float* in, int n, float* out, int count, bool add)
{
    for (int j = 0; j < count; ++j)
    {
        const double x = (double) j * n / count;
        const int k = (int) x;
        const float a = in[std::min (k, n - 1)], b = in[std::min (k + 1, n - 1)];
        const float v = a + (float) (x - k) * (b - a);
        out[j] = add ? out[j] + v : v;
    }
}

/** The hop's source block, and which of its channels feed the engines and the dry signal. */
struct SourceBlock
{
    const float* firstInput = nullptr;
    const float* secondInput = nullptr;
    int dryLeft = 0, dryRight = 0;
    bool perChannel = false;
};

SourceBlock readSourceBlock (EditorRenderState& state, TrackPlayer& player, const TrackAnalysis& analysis)
{
    const int channels = player.sourceReader.getNumChannels() >= 2 ? 3 : 1;
    state.readBlock.setSize (channels, analysis.fftSize, false, false, true);
    player.sourceReader.readBlock (state.readBlock, player.frameStart);

    SourceBlock b;
    b.perChannel = analysis.channelsDiffer && channels == 3;
    const int first = b.perChannel ? 1 : 0, second = b.perChannel ? 2 : 0;
    b.firstInput = state.readBlock.getReadPointer (first);
    b.secondInput = state.readBlock.getReadPointer (second);
    b.dryLeft = channels == 3 ? 1 : 0;
    b.dryRight = channels == 3 ? 2 : 0;
    return b;
}

/** Step 6: the rendered voices' jobs go into the hop's queue; voices that are muted or not the
    soloed one are counted finished at once and their buffers cleared. The voices read the band
    tracks (and spectrum) of mainEngine, when it has prepared them from the same input this hop;
    else, with more than one voice, the first one's engine analyses the frame and prepares its
    band tracks here, before any voice runs, and the others take them. The pool is given one job per
    voicesPerPoolJob voices; the rendering thread takes voices too once its own work is done
    (step 12). */
std::shared_ptr<HarmonyVoiceQueue> startHarmonyJobs (RenderEditor& editor, EngineSet& set, const SegmentFrame& frame, int soloVoice,
                                                     bool restart, const float* input, const SpectralEngine* mainEngine)
{
    constexpr int voicesPerPoolJob = 4;
    auto& state = editor.getRenderState();
    const int v = std::min (set.voiceCount(), (int) state.voices.size());
    {
        const juce::ScopedLock sl (state.jobLock);
        state.finishedJobs = 0;
        state.expectedJobs = v;
    }
    auto queue = std::make_shared<HarmonyVoiceQueue>();
    for (int j = 0; j < v; ++j)
    {
        const auto& voice = state.voices[(size_t) j];
        auto* engine = set.voiceEngine (j, frame.variant);
        auto& output = *set.voiceOutputs[(size_t) j];
        if ((soloVoice >= 0 && j != soloVoice) || voice.mute || engine == nullptr)
        {
            countHarmonyVoiceFinished (state);
            clearBlockStart (output, frame.count);
            continue;
        }

        auto job = std::make_unique<HarmonizerThreadJob>();
        job->owner = &editor;
        job->voice = &voice;
        job->engine = engine;
        job->spacing = frame.spacing;
        job->meanSpacing = frame.meanSpacing;
        job->pitchFactor = frame.editPitchFactor;
        job->formantBase = frame.harmonyFormantBase;
        job->frequencyFactor = frame.frequencyFactor;
        job->outputLength = frame.outputLength;
        job->outputCount = frame.count;
        job->restartPhase = restart;
        job->formantSet = frame.formantSet;
        job->lockAllPhases = frame.lockBit;
        job->doubleLength = frame.doubleLength;
        job->spacingScale = frame.spacingScale;
        job->input = input;
        job->output = &output;
        queue->voices.push_back (std::move (job));
    }

    auto& voices = queue->voices;
    if (mainEngine != nullptr)
    {
        for (auto& voice : voices)
            voice->analysisSource = mainEngine;
    }
    else if (voices.size() >= 2)
    {
        voices.front()->analyse();
        voices.front()->engine->prepareBandTracks();
        for (size_t k = 1; k < voices.size(); ++k)
            voices[k]->analysisSource = voices.front()->engine;
    }
    for (size_t k = 0; k < voices.size(); k += voicesPerPoolJob)
        GlobalThreadPool::addJob (new HarmonyVoiceJob (queue), true, false);
    ++state.counts.harmonyHops;
    return queue;
}

/** Step 9 of the main voice, up to its synthesis: the variant's first engine analyses the frame
    (the second channel starts on the pool meanwhile). Runs before the harmony voices start, so
    that they can read the first engine's band tracks when it analysed their input. */
struct MainEngines
{
    SpectralEngine* a = nullptr;
    bool perChannel = false;
    const float* trajectory = nullptr;
    int alignment = 0;
};

MainEngines analyseMainFrame (RenderEditor& editor, EngineSet& set, const SegmentFrame& frame, const SegmentDecision& d,
                              const SourceBlock& source, bool restart, bool voicesFollow)
{
    auto& state = editor.getRenderState();
    auto& out = set.mainOutput;
    MainEngines main;
    main.a = set.engines[(size_t) (2 * frame.variant)].get();
    auto* b = set.engines[(size_t) (2 * frame.variant + 1)].get();
    main.perChannel = source.perChannel && b != nullptr;

    const bool restartPhase = restart || (d.warm && ! d.activeNow && ! d.needs);
    main.trajectory = main.a->analyseInputFrame (source.firstInput, frame.outputLength, restartPhase, frame.doubleLength,
                                                 &main.alignment, frame.spacing, frame.pitchRatio, frame.frequencyFactor);

    // Both channels are written from here on (channel 1 by the job): only this thread touches
    // the buffer's clear mark.
    out.getWritePointer (0);
    out.getWritePointer (1);
    if (main.perChannel)
    {
        auto* job = new SecondChannelThreadJob();
        job->engine = b;
        job->spacing = frame.spacing;
        job->meanSpacing = frame.meanSpacing;
        job->pitchRatio = frame.pitchRatio;
        job->formantRatio = frame.formantRatio;
        job->frequencyFactor = frame.frequencyFactor;
        job->outputLength = frame.outputLength;
        job->outputCount = frame.count;
        job->formantSet = frame.formantSet;
        job->lockAllPhases = frame.lockBit;
        job->doubleLength = frame.doubleLength;
        job->spacingScale = frame.spacingScale;
        job->phaseTrajectory = main.trajectory;
        job->input = source.secondInput;
        job->done = &state.secondChannelDone;
        job->output = &out;
        GlobalThreadPool::addJob (job, true, false);
    }

    main.a->analyseBands (source.firstInput, frame.doubleLength, frame.spacing);
    if (voicesFollow)
        main.a->prepareBandTracks();
    return main;
}

/** Step 9, the rest: the first engine's synthesis, the second channel awaited, the high band. */
void synthesizeMainFrame (RenderEditor& editor, EngineSet& set, const SegmentFrame& frame, const SegmentDecision& d,
                          const SourceBlock& source, bool realtime, const MainEngines& main)
{
    auto& state = editor.getRenderState();
    auto& out = set.mainOutput;
    main.a->synthesizeFrame (out.getWritePointer (0), frame.outputLength, frame.formantSet, frame.lockBit, frame.count,
                             frame.meanSpacing * frame.pitchRatio, frame.pitchRatio, frame.formantRatio, frame.frequencyFactor,
                             frame.spacingScale, 0.0f, main.trajectory);

    if (main.perChannel)
        state.secondChannelDone.wait (-1);
    else if (frame.count > 0)
        out.copyFrom (1, 0, out, 0, 0, frame.count);
    ++state.counts.processedHops;

    // High band of a high-rate source that the standard engines analysed at double length.
    if (realtime && frame.highRate && (d.used || d.tail))
    {
        const int offset = frame.hop + frame.hop / 2;
        auto& band = state.halfBandOutput;
        state.halfBandFilter.fftHalfBandHighPass (source.firstInput, band.getWritePointer (0), offset);
        if (main.perChannel)
            state.halfBandFilter.fftHalfBandHighPass (source.secondInput, band.getWritePointer (1), offset);
        else
            band.copyFrom (1, 0, band, 0, 0, band.getNumSamples());
    }
}

/** The dry hop of a player that reads ahead of (shift > 0) or behind its timeline: H samples from
    start on, read one sample shorter (or longer) than the hop by linear interpolation, so that the
    next hop starts one sample nearer to its place. A slope of one sample per hop (0.4 %, under
    7 cents) brings back the half period that a fade from an edit takes up in a few tenths of a
    second. */
void copyDryTowardsTimeline (const juce::AudioBuffer<float>& read, int channel, int start, int H, int step,
                             float* out)
{
    const float* in = read.getReadPointer (channel);
    const double slope = (double) (H - step) / H;
    for (int j = 0; j < H; ++j)
    {
        const double x = start + j * slope;
        const int k = (int) std::floor (x);
        const float f = (float) (x - k);
        out[j] = f == 0.0f ? in[k] : in[k] + f * (in[k + 1] - in[k]);
    }
}

/** Step 10: the dry source, alone or cross-faded against the processed signal. Returns true when
    the block is the dry source alone. `step` (1 when the player reads ahead of its timeline, -1
    behind, 0 in place or while an engine runs) moves the dry source one sample towards it. */
bool mixDrySignal (EditorRenderState& state, juce::AudioBuffer<float>& out, const SegmentFrame& frame,
                   const SegmentDecision& d, const SourceBlock& source, int alignment, int step)
{
    auto& read = state.readBlock;
    const int H = frame.hop;
    const int start = H + H / 2;
    const int fadeLength = std::min (frame.count, read.getNumSamples() - start - std::abs (alignment));

    if (! d.process && ! d.tail && ! d.needs)
    {
        if (step == 0)
        {
            out.copyFrom (0, 0, read, source.dryLeft, start, H);
            out.copyFrom (1, 0, read, source.dryRight, start, H);
        }
        else
        {
            copyDryTowardsTimeline (read, source.dryLeft, start, H, step, out.getWritePointer (0));
            copyDryTowardsTimeline (read, source.dryRight, start, H, step, out.getWritePointer (1));
        }
        return true;
    }

    // The faded source is added without fading the read block itself: the hop's harmony voices
    // may still be reading it.
    const auto fadeAndAdd = [&] (int from, bool fadeIn)
    {
        from = juce::jlimit (0, read.getNumSamples() - std::max (H, fadeLength), from);
        const auto window = makeHannWindow (2 * std::max (fadeLength, 0), false);
        const int offset = fadeIn ? 0 : fadeLength;
        for (const auto& [channel, dry] : { std::pair { 0, source.dryLeft }, std::pair { 1, source.dryRight } })
        {
            const bool copy = out.hasBeenCleared();   // as addFrom: a cleared buffer is copied into
            const float* in = read.getReadPointer (dry, from);
            float* o = out.getWritePointer (channel);
            for (int s = 0; s < H; ++s)
            {
                const float v = s < fadeLength ? in[s] * window[(size_t) (offset + s)] : in[s];
                o[s] = copy ? v : o[s] + v;
            }
        }
    };
    if (d.endFade && ! d.warm)
        fadeAndAdd (start + alignment, true);   // processed fades out while the source fades in
    else if (d.startFade)
        fadeAndAdd (start, false);              // the source fades out while the processed signal fades in
    return false;
}

/** Step 11: the level of six frames back ramped to that of five frames back, with the main
    volume and pan, over the block's length. */
void applyLevelVolumeAndPan (RenderEditor& editor, juce::AudioBuffer<float>& out, const SegmentFrame& frame, int length)
{
    if (frame.index < 6 || out.hasBeenCleared() || length <= 0)
        return;
    const float v = editor.getVolumePercent() / 100.0f;
    const float p = editor.getMainVoicePan() / 100.0f;
    const float factors[2] = { std::min (1.0f, 1.0f - p), std::min (1.0f, 1.0f + p) };
    for (int c = 0; c < 2; ++c)
    {
        const float from = frame.levelStart * v * factors[c], to = frame.levelEnd * v * factors[c];
        if (from == to)
            applyBlockGain (out, c, 0, length, from);
        else
            out.applyGainRamp (c, 0, length, from, to);
    }
}

/** Step 12: renders the voices that no worker has taken yet, waits for the others, fades voices
    that start or stop at this hop, mixes them in. */
void mixHarmonyVoices (RenderEditor& editor, EngineSet& set, const TrackPlayer& player, const SegmentFrame& frame,
                       HarmonyVoiceQueue& queue)
{
    auto& state = editor.getRenderState();
    while (queue.renderNext())
    {
    }
    state.voicesDone.wait (-1);

    const auto& arrangement = editor.getArrangement();
    const bool before = inHarmonyRange (arrangement, (player.renderPosition - frame.hop) / frame.sampleRate);
    const bool after = inHarmonyRange (arrangement, (player.renderPosition + frame.hop) / frame.sampleRate);
    const int c = frame.count;
    for (auto& voiceOutput : set.voiceOutputs)
    {
        auto& voice = *voiceOutput;
        if (voice.hasBeenCleared() || c <= 0)
            continue;
        if (! after)
            for (int ch = 0; ch < 2; ++ch)
                voice.applyGainRamp (ch, 0, c, 1.0f, 0.0f);   // 1, 1 - 1/c, ..., 1/c
        else if (! before)
            for (int ch = 0; ch < 2; ++ch)
                voice.applyGainRamp (ch, 0, c, 0.0f, 1.0f);   // 0, 1/c, ..., 1 - 1/c
        set.mainOutput.addFrom (0, 0, voice, 0, 0, c);
        set.mainOutput.addFrom (1, 0, voice, 1, 0, c);
    }
}

/** Step 13: the block at its edited length, with the high band added. */
void handBack (EditorRenderState& state, const juce::AudioBuffer<float>& out, int length, int count, bool highBand,
               juce::AudioBuffer<float>& block)
{
    if (length == count)
    {
        block.copyFrom (0, 0, out, 0, 0, count);
        block.copyFrom (1, 0, out, 1, 0, count);
    }
    else if (out.hasBeenCleared())
    {
        clearBlockStart (block, count);
    }
    else
    {
        for (int c = 0; c < 2; ++c)
            resampleInto (out.getReadPointer (c), length, block.getWritePointer (c), count, false);
    }

    const auto& band = state.halfBandOutput;
    if (! highBand || band.hasBeenCleared())
        return;
    const int bandLength = band.getNumSamples();
    if (count == bandLength)
    {
        block.addFrom (0, 0, band, 0, 0, count);
        block.addFrom (1, 0, band, 1, 0, count);
    }
    else
    {
        const bool add = ! block.hasBeenCleared();
        for (int c = 0; c < 2; ++c)
            resampleInto (band.getReadPointer (c), bandLength, block.getWritePointer (c), count, add);
    }
}

} // namespace

void prepareRenderSegment (RenderEditor& editor, juce::AudioBuffer<float>& block, TrackPlayer& player, int32_t trackId,
                           int32_t sourceId, int& count, bool restart, bool primeOnly, bool realtime)
{
    auto& arrangement = editor.getArrangement();
    auto& state = editor.getRenderState();

    // 1.-2. Look-ups and the frame.
    const auto* clip = arrangement.getClip (trackId);
    const auto* analysis = arrangement.getSource (sourceId);
    auto* set = engineSetOf (state, player);
    jassert (set != nullptr);
    if (clip == nullptr || analysis == nullptr || set == nullptr)
        return;
    const int frameCount = analysis->getFrameCount();
    const int index = std::min (roundHalfAwayFromZero ((double) player.frameStart / analysis->hopSize), frameCount - 1);
    if (frameCount == 0 || index < 0)
        return;

    // 3.-5. Source block, frame parameters, voices.
    const auto source = readSourceBlock (state, player, *analysis);
    const auto frame = computeSegmentFrame (editor, *analysis, *clip, *set, index, realtime);
    editor.getVoiceSettings (state.voices);
    int soloVoice = -1;
    for (int j = 0; j < (int) state.voices.size() && soloVoice < 0; ++j)
        if (state.voices[(size_t) j].solo)
            soloVoice = j;

    // 8. Dry or processed (unless a voice is soloed), and the main voice's analysis of the frame,
    // decided and done before the harmony voices start: they read the main engine's band tracks
    // when it analyses their input, the mono mix (step 9.1).
    const bool harmonyOn = inHarmonyRange (arrangement, player.renderPosition / frame.sampleRate) && set->voiceCount() > 0;
    const float* voiceInput = state.readBlock.getReadPointer (0);
    SegmentDecision d;
    MainEngines main;
    if (soloVoice < 0)
    {
        d = decideSegment (*analysis, player, index, frame.needs, primeOnly);
        if (d.runsEngines())
            main = analyseMainFrame (editor, *set, frame, d, source, restart, harmonyOn && source.firstInput == voiceInput);
    }

    // 6. Harmony jobs.
    std::shared_ptr<HarmonyVoiceQueue> harmony;
    if (harmonyOn)
        harmony = startHarmonyJobs (editor, *set, frame, soloVoice, restart, voiceInput,
                                    main.a != nullptr && source.firstInput == voiceInput ? main.a : nullptr);

    auto& out = set->mainOutput;
    bool dry = false;
    bool highBand = false;
    int length = frame.count;
    if (soloVoice >= 0)
    {
        // 7. A soloed voice silences the main voice.
        clearBlockStart (out, frame.count);
    }
    else
    {
        // 9.-10. The main voice processed, or dry, with the cross-fades between them.
        const int alignment = main.alignment;
        if (d.runsEngines())
        {
            synthesizeMainFrame (editor, *set, frame, d, source, realtime, main);
            highBand = realtime && frame.highRate && (d.used || d.tail);
            if (d.endFade && ! d.warm)
            {
                // The source fades back in where the processed signal's phase has it, which moves
                // the read ahead of (or behind) the timeline by the alignment.
                player.frameStart += alignment;
                player.sourceShift += alignment;
                applyHannFade (out, 0, frame.count, false, 2);
            }
            else if (d.startFade)
            {
                applyHannFade (out, 0, frame.count, true, 2);
            }
        }
        // While no engine runs, the read returns to the timeline one sample per hop.
        const int step = d.runsEngines() ? 0 : (player.sourceShift > 0) - (player.sourceShift < 0);
        dry = mixDrySignal (state, out, frame, d, source, alignment, step);
        if (dry)
            length = frame.hop;
        player.frameStart -= step;
        player.sourceShift -= step;
    }

    // 11.-12. Level, volume and pan; the voices.
    applyLevelVolumeAndPan (editor, out, frame, length);
    if (harmony != nullptr)
        mixHarmonyVoices (editor, *set, player, frame, *harmony);

    // 13.-14. Hand-back and the delay line.
    count = dry ? frame.hop : set->parameterDelay.front().second;
    handBack (state, out, length, count, highBand, block);
    set->parameterDelay.pop_front();
    set->parameterDelay.emplace_back (frame.outputLength, frame.outputSamples);
}

void renderTrackBlock (RenderEditor& editor, TrackPlayer& player, int32_t trackId, bool realtime,
                       juce::AudioBuffer<float>& block, int& count)
{
    // 1. Lead-in silence.
    const int r = player.leadIn - std::max (0, player.renderPosition - player.clipStart);
    if (r > 0)
    {
        count = std::min ((int) player.hopSize, r);
        clearBlockStart (block, count);
        return;
    }

    // 2. Variant.
    auto& state = editor.getRenderState();
    const auto* analysis = editor.getArrangement().getSource (player.sourceId);
    const int variant = (! realtime && analysis != nullptr && analysis->highRate) ? 1 : 0;

    // 3. Priming after a position change.
    bool first = true;
    while (player.frameStart < player.primingEnd)
    {
        if (first)
            if (auto* set = engineSetOf (state, player))
                resetVariantEngines (*set, variant);
        if (player.pendingRequest.pending.load())
            return;
        int ignored = 0;
        prepareRenderSegment (editor, block, player, trackId, player.sourceId, ignored, first, true, realtime);
        ++state.counts.primingHops;
        if (first)
            ++state.counts.restartHops;
        first = false;
        player.frameStart += player.hopSize;
    }

    // 4. The block.
    if (player.pendingRequest.pending.load())
        return;
    prepareRenderSegment (editor, block, player, trackId, player.sourceId, count, false, false, realtime);
    ++state.counts.outputHops;
    player.frameStart += player.hopSize;
}

} // namespace harlune
