#pragma once

#include "dsp/HalfBandFilter.h"
#include "dsp/HarmonicRange.h"
#include "dsp/SpectralEngine.h"
#include "model/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace harlune
{

/** Which engines an engine set needs: one pair per harmony voice, the second channel's engines
    when a source is processed per channel, the high-rate engines when a source was analysed at
    a high rate. */
struct EngineSetLayout
{
    int voiceCount = 0;
    bool secondChannel = false;
    bool highRate = false;

    bool operator== (const EngineSetLayout&) const = default;
};

/** The engines and buffers with which one due track renders. A track owns one set while it is
    due (TrackPlayer::engineSlot); the render step hands the sets out.

    engines: [0] first and [1] second channel at the standard rate (4096 / 256 / 200 bands),
    [2] first and [3] second channel at the high rate (8192 / 512 / 400 bands); entries that the
    layout does not need are null. Variant v uses engines [2v] and [2v + 1]. */
struct EngineSet
{
    EngineSet (const EngineSetLayout& layout, HarmonicRange range);

    /** The variant's engine of voice j's pair (null when the pair has none of that variant). */
    SpectralEngine* voiceEngine (int voice, int variant) const;
    int voiceCount() const noexcept { return (int) voiceEngines.size(); }

    static constexpr int bufferLength = 32768;
    static constexpr int delayLength = 5;

    std::array<std::unique_ptr<SpectralEngine>, 4> engines;
    std::vector<std::pair<std::unique_ptr<SpectralEngine>, std::unique_ptr<SpectralEngine>>> voiceEngines;
    juce::AudioBuffer<float> mainOutput;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> voiceOutputs;
    /** (outputLength, outputCount) of the blocks set up in the last five hops; the front is the
        block that the engines deliver now. */
    std::deque<std::pair<int, int>> parameterDelay;
};

/** Everything one editor keeps for rendering its tracks, shared by all of them because one
    editor renders on one thread at a time: the engine-set table, the harmony job counters
    with the job lock, the two completion events, the half-band filter with its buffers, the
    rate-conversion scratch, the first-block fade flag and the reference sounds' phases.

    Threads: the thread that renders the editor (a processing thread in the render step or the
    export thread) uses all of it; harmony jobs on pool workers take jobLock around the
    counters and signal voicesDone, the second-channel job signals secondChannelDone.
    fadeInPending is also written by position changes on the message thread (atomic).
    buildEngineSets and setHarmonicRange run while nothing renders (the editor's track set-up,
    under the document lock). */
class EditorRenderState
{
public:
    EditorRenderState();

    /** Replaces the table with count sets of the layout, their engines laid out for the range
        (the editor's prepareTrackRendering). */
    void buildEngineSets (int count, const EngineSetLayout& layout,
                          HarmonicRange range = HarmonicRange::untilSourcesAreKnown());
    int getNumEngineSets() const noexcept { return (int) engineSets.size(); }
    /** Lays every engine of the table out for the range and resets it, when the range is not
        the one they have. */
    void setHarmonicRange (HarmonicRange range);
    HarmonicRange getHarmonicRange() const noexcept { return harmonicRange; }

    std::vector<std::unique_ptr<EngineSet>> engineSets;

    juce::CriticalSection jobLock;
    int32_t finishedJobs = 0;
    int32_t expectedJobs = 0;
    juce::WaitableEvent voicesDone { false };
    juce::WaitableEvent secondChannelDone { false };

    HalfBandFilter halfBandFilter { 8192, 512 };
    juce::AudioBuffer<float> halfBandOutput { 2, 512 };
    juce::AudioBuffer<float> halfBandScratch { 2, 512 };
    juce::AudioBuffer<float> conversionScratch { 2, 32768 };

    /** Set by a position change with fade: the next rendered block is faded in from 0. */
    std::atomic<bool> fadeInPending { false };

    std::array<float, 20> synthPhases {};
    float clickPhase = 0.0f;

    /** The voice settings of the hop being rendered; harmony jobs point into it. */
    std::vector<VoiceSettings> voices;

    /** The source block of the hop being rendered (1 or 3 channels of frameLength samples). */
    juce::AudioBuffer<float> readBlock;

    /** Running counts of segment rendering, for diagnostics and measurements. */
    struct Counts
    {
        int64_t primingHops = 0;     // hops rendered only to prime the engines
        int64_t restartHops = 0;     // hops that restarted the engines' phase
        int64_t outputHops = 0;      // hops whose block was handed back
        int64_t processedHops = 0;   // hops that ran the main voice's engines
        int64_t harmonyHops = 0;     // hops that started harmony jobs
    };
    Counts counts;

private:
    HarmonicRange harmonicRange = HarmonicRange::untilSourcesAreKnown();
};

/** Counts one harmony voice of the hop as finished (under the job lock) and, when it completes
    the count, signals voicesDone once the lock is released. Called by each harmony job and by the hop's creator for voices
    it does not render. */
void countHarmonyVoiceFinished (EditorRenderState& state);

} // namespace harlune
