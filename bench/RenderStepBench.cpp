// The render step on a generated sung phrase (6 notes, 4.8 s at 44.1 kHz), pinned to one core:
// one track with every note moved by +3 semitones, and the same with four harmony voices over
// the whole track. The counter "realtime" is audio seconds per CPU second of the whole process
// (the render step and the pool's harmony jobs together): the real-time factor. The counters
// "processed" and "voiced" are the share of hops that ran the main voice's engines and that ran
// harmony jobs (priming hops included); "us/processed hop" is the CPU time per hop that ran the
// main voice's engines. The unedited track shows the road's cost without the engines (every hop
// a dry copy). The four voices once more on the machine's whole pool, unpinned: the CPU the
// pool's threads cost to wake and hand over, which one core hides.

#include "tools/GeneratedVocal.h"
#include "tools/OfflineRender.h"
#include "foundation/GlobalThreadPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sched.h>

namespace
{

using harlune::tools::OfflineRender;

/** Pins the process's threads (and every thread it starts afterwards) to one core. */
void pinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (0, &set);
    sched_setaffinity (0, sizeof (set), &set);
}

/** Lets the process's threads (and every thread it starts afterwards) run on every core again. */
void unpin()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    for (int c = 0; c < std::min ((int) CPU_SETSIZE, harlune::GlobalThreadPool::getLogicalCpuCount()); ++c)
        CPU_SET (c, &set);
    sched_setaffinity (0, sizeof (set), &set);
}

void renderStep (benchmark::State& state, float semitones, int voices, bool wholePool = false)
{
    if (wholePool)
        unpin();
    else
        pinToOneCore();
    harlune::GlobalThreadPool pool (wholePool ? harlune::GlobalThreadPool::getLogicalCpuCount() : 1);
    const double rate = 44100.0;
    const auto phrase = harlune::tools::makePhrase (rate);
    harlune::tools::MemoryReader reader (phrase.samples, rate);
    OfflineRender document;
    juce::String why;
    if (! document.load (reader, why))
    {
        state.SkipWithError (why.toRawUTF8());
        return;
    }
    document.editAllNotes (semitones, 0.0f);
    document.addVoices (voices);
    document.outputRate = rate;

    double audio = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        const auto result = document.render (true);
        audio += result.audio.getNumSamples() / rate;
        cpu += result.cpuSeconds;
    }
    const auto& counts = document.getRenderState().counts;
    // Priming hops run the engines too: shares are of every rendered hop.
    const double hops = (double) std::max<int64_t> (1, counts.outputHops + counts.primingHops);
    state.counters["realtime"] = audio / cpu;
    state.counters["processed"] = (double) counts.processedHops / hops;
    state.counters["voiced"] = (double) counts.harmonyHops / hops;
    state.counters["us/processed hop"] = counts.processedHops > 0 ? 1e6 * cpu / (double) counts.processedHops : 0.0;
}

void BM_RenderStepUnedited (benchmark::State& state) { renderStep (state, 0.0f, 0); }
void BM_RenderStepEdited (benchmark::State& state) { renderStep (state, 3.0f, 0); }
void BM_RenderStepEditedFourVoices (benchmark::State& state) { renderStep (state, 3.0f, 4); }
void BM_RenderStepEditedFourVoicesOnThePool (benchmark::State& state) { renderStep (state, 3.0f, 4, true); }

BENCHMARK (BM_RenderStepUnedited)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RenderStepEdited)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RenderStepEditedFourVoices)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RenderStepEditedFourVoicesOnThePool)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
