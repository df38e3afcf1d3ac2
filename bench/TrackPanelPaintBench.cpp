// A full repaint of the track panel's visible 1600 x 600 area over an analysed 3-minute vocal
// (a generated sung line through the real analysis road) in mode 0 with notes, curves and the
// beat grid, zoomed fully out and zoomed in, and the share of the background (the pitch rows, grid
// and shared overlays alone, as in the overtone mode), note, curve and level layers.

#include <benchmark/benchmark.h>

#include "ui/trackpanel/AnalysedVocal.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace
{

using namespace harlune;

/** The framework, and a panel over the analysed track in a 1600 x 600 view (made once). */
struct AnalysedPanel
{
    AnalysedPanel()
    {
        const double length = 180.0;
        analysed = test::analyseInto (fixture.arrangement, test::generatedMelody (length, 5), length);
        fixture.viewport.setBounds (0, 0, 1600 + fixture.viewport.getScrollBarThickness(), 600 + fixture.viewport.getScrollBarThickness());
        auto& p = *fixture.panel;
        p.showBeats = true;
        p.arrangementChanged (true, true, false);
    }

    /** Sets the horizontal zoom slider (0 fits the timeline, 1000 is 1000 px/s), shows the
        time in the middle of the view with the notes there, and returns the visible area. */
    juce::Rectangle<int> zoomTo (double slider, float time)
    {
        auto& p = *fixture.panel;
        TrackPanelProbe::horizontalZoom (p).setValue (slider, juce::sendNotificationSync);
        p.zoomSlidersChanged (false);
        p.scrollToTimeAndMeanPitch (true, time);
        return fixture.viewport.getViewArea();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    test::PanelFixture fixture { false, 1600, 600 };
    bool analysed = false;
};

AnalysedPanel& analysedPanel()
{
    static AnalysedPanel panel;
    return panel;
}

enum class Layer { everything, background, notes, curves, levels };

void paintLayer (benchmark::State& state, bool zoomedIn, Layer layer)
{
    auto& shared = analysedPanel();
    if (! shared.analysed)
    {
        state.SkipWithError ("the analysis did not finish");
        return;
    }
    auto& p = *shared.fixture.panel;
    const auto area = zoomedIn ? shared.zoomTo (1000.0, 60.0f) : shared.zoomTo (0.0, 90.0f);
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setOrigin (-area.getPosition());
        g.reduceClipRegion (area);
        switch (layer)
        {
            case Layer::everything: p.paint (g); break;
            case Layer::background: p.editMode = TrackPanel::overtoneMagnitudeMode; p.paint (g); p.editMode = TrackPanel::pitchAmplitudeMode; break;
            case Layer::notes: p.paintNotes (g); break;
            case Layer::curves: p.paintPitchCurves (g); break;
            case Layer::levels: p.paintClipLevels (g); break;
        }
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.counters["px_per_s"] = p.pixelsPerSecond;
    state.counters["notes"] = (double) p.noteBounds.size();
}

void BM_TrackPanelPaintZoomedOut (benchmark::State& s) { paintLayer (s, false, Layer::everything); }
void BM_TrackPanelPaintZoomedIn (benchmark::State& s) { paintLayer (s, true, Layer::everything); }
void BM_TrackPanelPaintBackgroundZoomedOut (benchmark::State& s) { paintLayer (s, false, Layer::background); }
void BM_TrackPanelPaintBackgroundZoomedIn (benchmark::State& s) { paintLayer (s, true, Layer::background); }
void BM_TrackPanelPaintNotesZoomedOut (benchmark::State& s) { paintLayer (s, false, Layer::notes); }
void BM_TrackPanelPaintNotesZoomedIn (benchmark::State& s) { paintLayer (s, true, Layer::notes); }
void BM_TrackPanelPaintCurvesZoomedOut (benchmark::State& s) { paintLayer (s, false, Layer::curves); }
void BM_TrackPanelPaintCurvesZoomedIn (benchmark::State& s) { paintLayer (s, true, Layer::curves); }
void BM_TrackPanelPaintLevelsZoomedOut (benchmark::State& s) { paintLayer (s, false, Layer::levels); }
void BM_TrackPanelPaintLevelsZoomedIn (benchmark::State& s) { paintLayer (s, true, Layer::levels); }

} // namespace

BENCHMARK (BM_TrackPanelPaintZoomedOut)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintZoomedIn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintBackgroundZoomedOut)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintBackgroundZoomedIn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintNotesZoomedOut)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintNotesZoomedIn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintCurvesZoomedOut)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintCurvesZoomedIn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintLevelsZoomedOut)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TrackPanelPaintLevelsZoomedIn)->Unit (benchmark::kMillisecond);
