// Export of a three-minute 44.1 kHz track whose pitch is edited throughout (so every hop runs
// the engines), to 24-bit WAV at 44.1 kHz (no rate conversion) and at 48 kHz (through the ring
// buffer), on one core: a mono source and no harmony voices, so no pool job runs. The counter
// "realtime" is audio seconds exported per second: the real-time factor; "peakGrowthMB" is how
// far the process's peak resident size rose during the export (the audio alone would be 63 MB
// held at once; streamed in blocks it stays near the task's fixed buffers).

#include "dsp/ExportTask.h"

#include "dsp/FakeExportEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

namespace
{

double peakResidentMB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void exportThreeMinutes (benchmark::State& state, double writerRate)
{
    constexpr double seconds = 180.0;
    harlune::test::FakeExportEditor editor (44100.0, seconds, false);
    auto& analysis = editor.render.analysisOf (0);
    for (auto& p : analysis.pitch)
        p += 1.0f;   // a semitone up, marked edited: processed everywhere
    std::fill (analysis.editCounts.begin(), analysis.editCounts.end(), 1);
    const auto folder = juce::File::createTempFile ("export-bench");
    folder.createDirectory();
    const auto target = folder.getChildFile ("bench.wav");
    juce::WavAudioFormat wav;
    const double peakBefore = peakResidentMB();
    for (auto _ : state)
    {
        juce::String failure;
        harlune::ExportJob job;
        job.file = harlune::ExportFile::create (target, wav, writerRate, 2, 24, failure);
        job.clip = editor.render.arrangement.getClip (0);
        job.player = editor.player;
        job.length = harlune::computeExportRange (analysis, *job.clip, 44100.0, writerRate, 0, 0.0, {}, false).length;
        harlune::ExportTask task (editor);
        task.prepare (std::move (job));
        if (! task.runExport())
            state.SkipWithError (task.getFailure().toRawUTF8());
    }
    state.counters["peakGrowthMB"] = peakResidentMB() - peakBefore;
    state.counters["processedHops"] = (double) editor.render.state.counts.processedHops;
    state.counters["realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    folder.deleteRecursively();
}

void BM_Export44100 (benchmark::State& state) { exportThreeMinutes (state, 44100.0); }
void BM_Export48000 (benchmark::State& state) { exportThreeMinutes (state, 48000.0); }

BENCHMARK (BM_Export44100)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_Export48000)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

} // namespace
