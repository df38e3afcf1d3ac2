// One preview run of the automatic pitch correction, which every move of the correction panel's
// sliders makes: every note of a three-minute source (31,000 frames, 400 notes with their fades)
// pulled toward C major.

#include <benchmark/benchmark.h>

#include "QuietPanelEditor.h"
#include "ui/trackpanel/TrackPanel.h"

#include "model/Arrangement.h"
#include "model/DocumentEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace
{

using namespace harlune;

// Its scale is C major.
struct CorrectionBenchEditor : bench::QuietPanelEditor
{
    CorrectionBenchEditor() { scale = packScale (0, 0); }
};

/** 400 notes of 60 frames with gaps of 17, each a little off a semitone with a vibrato, with
    10-frame fades between neighbours. */
std::unique_ptr<TrackAnalysis> makeSource()
{
    auto a = std::make_unique<TrackAnalysis>();
    // The last note (n = 399) starts at 399 * 77 = 30723 and ends at 30783, so its fade, which
    // runs to 30788, stays inside the 31000 frames.
    const int frames = 31000;
    for (int f = 0; f < frames; ++f)
    {
        a->frameTimes.push_back ((float) f * a->frameDuration);
        a->voiced.push_back (true);
        a->analysedAmplitude.push_back (0.3f + 0.2f * (float) ((f * 7) % 11) / 11.0f);
        a->amplitude.push_back (a->analysedAmplitude.back());
        a->muteGain.push_back (1.0f);
    }
    // The flat 60 remains in the gaps and after the last note; the loop below overwrites only the
    // frames of the notes.
    a->basePitch.assign ((size_t) frames, 60.0f);
    for (int n = 0; n < 400; ++n)
    {
        const int s = n * 77, e = s + 60;
        // The offset from the semitone runs from 0.1 to 0.4, so rounding a centre gives the
        // intended note: n = 10 has 55 + 10 + 0.1 + 0.3 = 65.4, nearest 65.
        const float centre = 55.0f + (float) (n % 14) + 0.1f + 0.03f * (float) (n % 11);
        for (int f = s; f < e; ++f)
            a->basePitch[(size_t) f] = centre + 0.2f * std::sin ((float) f * 0.2f);
        a->notes.push_back ({ s, e, centre, true, true });
        // Each fade reaches 5 frames to either side of a note's edge. The first note's closing
        // fade covers 55 to 65 and the next one's opening fade 72 to 82, so neighbouring fades
        // never overlap.
        const NoteTransition t { s - 5, s + 5, e - 5, e + 5, s + 5, e - 5 };
        a->transitions.push_back (t);
        a->fadeCurves.push_back (makeFadeCurves (t));
    }
    // Copied only after the loop has written the notes; any earlier and the pitch would be a flat
    // 60.
    a->pitch = a->basePitch;
    a->pitchColour.assign ((size_t) frames, 0.0f);
    return a;
}

// The set-up runs once, outside the timing. The source is not restored between runs, so each
// preview starts from what the one before left.
void BM_AutoPitchCorrectionPreview (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    {
        CorrectionBenchEditor editor;
        Arrangement arrangement (editor);
        editor.arrangement = &arrangement;
        arrangement.initialise();
        arrangement.insertSource (0, makeSource());
        const double length = 31000.0 * (double) arrangement.getSource (0)->frameDuration;
        arrangement.addClip (1, std::make_unique<Clip> (arrangement, 0, 0.0, length, 0.0, 1.0, "Clip 1"));

        juce::Viewport viewport;
        viewport.setBounds (0, 0, 1200, 700);
        juce::PropertiesFile::Options options;
        options.applicationName = "Harlune";
        // A negative delay turns off the timed saving, so no write of the settings is triggered by
        // a timer.
        options.millisecondsBeforeSaving = -1;
        const auto folder = juce::File::createTempFile ("correctionbench");
        juce::PropertiesFile settings (folder.getChildFile ("Harlune.settings"), options);
        TrackPanel panel (editor, arrangement, viewport, settings);
        // With false the viewport does not own the panel, which is a local and must not be deleted
        // by it.
        viewport.setViewedComponent (&panel, false);
        panel.arrangementChanged (true, false, false);

        float amount = 0.5f;
        for (auto _ : state)
        {
            panel.applyAutoPitchCorrection (true, true, false, -1, false, 0.0f, 0.0f, amount);
            // The amount climbs by 0.01 from 0.5 to just over 0.9 and then starts again, so no two
            // successive runs get the same value.
            amount = amount > 0.9f ? 0.5f : amount + 0.01f;
            benchmark::DoNotOptimize (arrangement.getSource (0)->pitch.data());
        }
        state.counters["notes"] = (double) panel.noteBounds.size();

        viewport.setViewedComponent (nullptr, false);
    }
}

} // namespace

BENCHMARK (BM_AutoPitchCorrectionPreview)->Unit (benchmark::kMicrosecond);
