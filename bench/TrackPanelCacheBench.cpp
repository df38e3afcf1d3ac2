// Rebuilding the track panel's note display cache, which every zoom step does: 2,000 notes in
// four clips (two sources, each shown by two clips, one clip partly covered by another).

#include <benchmark/benchmark.h>

#include "QuietPanelEditor.h"
#include "ui/trackpanel/TrackPanel.h"

#include "model/Arrangement.h"
#include "model/DocumentEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{

using namespace harlune;

using BenchEditor = bench::QuietPanelEditor;


/** A source of 500 notes of 40 frames with gaps of 10, over 25,000 frames at 44.1 kHz. */
std::unique_ptr<TrackAnalysis> makeSource (int id)
{
    auto a = std::make_unique<TrackAnalysis>();
    a->sourceId = id;
    const int frames = 25000;
    for (int f = 0; f < frames; ++f)
    {
        a->frameTimes.push_back ((float) f * a->frameDuration);
        // A ramp from 60 up to 66.99 that starts again every 700 frames; frame 350 gets 63.5.
        a->pitch.push_back (60.0f + (float) (f % 700) / 100.0f);
        a->voiced.push_back (true);
        // Steps of 7 modulo 11 visit all eleven levels before repeating, between 0.3 and about
        // 0.48.
        a->amplitude.push_back (0.3f + 0.2f * (float) ((f * 7) % 11) / 11.0f);
        a->muteGain.push_back (1.0f);
    }
    // Note n starts at frame 50 n; the last one, 499, spans 24950 to 24990 and so stays inside the
    // 25,000 frames.
    for (int n = 0; n < 500; ++n)
        a->notes.push_back ({ n * 50, n * 50 + 40, 60.0f + (float) (n % 12), true, true });
    return a;
}

void BM_TrackPanelRebuildNoteCache (benchmark::State& state)
{
    // Must outlive every component, which is why the rest sits in an inner block that ends first.
    juce::ScopedJuceInitialiser_GUI framework;
    {
        BenchEditor editor;
        Arrangement arrangement (editor);
        // Set before initialise() and the panel, since the editor dereferences this pointer
        // unchecked.
        editor.arrangement = &arrangement;
        arrangement.initialise();
        for (const int source : { 0, 1 })
        {
            arrangement.insertSource (source, makeSource (source));
            const float length = 25000 * arrangement.getSource (source)->frameDuration;
            for (const int copy : { 0, 1 })
            {
                // Gives ids 1 to 4 and lays the clips end to end: source 1, copy 0 becomes clip 3,
                // starting at twice the length.
                const int id = 1 + source * 2 + copy;
                const double position = (double) (id - 1) * (double) length;
                arrangement.addClip (id, std::make_unique<Clip> (arrangement, source, position, position + length, 0.0, 1.0,
                                                                 "Clip " + juce::String (id)));
            }
        }
        // The clips don't overlap in time, so the covered parts of clip 2, the second copy of
        // source 0, are set by hand.
        arrangement.getClip (2)->hiddenRanges = { { 1000, 3000 }, { 12000, 12500 } };

        juce::Viewport viewport;
        viewport.setBounds (0, 0, 1200, 700);
        juce::PropertiesFile::Options options;
        options.applicationName = "Harlune";
        // A negative delay turns off timed saving, so no settings write lands in the measured
        // loop.
        options.millisecondsBeforeSaving = -1;
        const auto folder = juce::File::createTempFile ("trackpanelbench");
        juce::PropertiesFile settings (folder.getChildFile ("Harlune.settings"), options);
        TrackPanel panel (editor, arrangement, viewport, settings);
        // False keeps the viewport from deleting the panel, which lives on the stack.
        viewport.setViewedComponent (&panel, false);
        panel.arrangementChanged (true, false, false);

        for (auto _ : state)
        {
            panel.rebuildNoteCache();
            benchmark::DoNotOptimize (panel.noteBounds.data());
        }
        state.counters["notes"] = (double) panel.noteBounds.size();

        // The panel is declared after the viewport and destroyed before it, so it is detached
        // while both still exist.
        viewport.setViewedComponent (nullptr, false);
    }
}

} // namespace

BENCHMARK (BM_TrackPanelRebuildNoteCache)->Unit (benchmark::kMicrosecond);
