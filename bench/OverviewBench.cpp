// One rendering of the overview's miniature (clip envelopes and note bars, into an image of twice
// the panel's size) for a 1200 x 48 panel over an analysed 10-minute vocal (a generated sung line
// through the real analysis road, about 800 notes).

#include <benchmark/benchmark.h>

#include "ui/trackpanel/AnalysedVocal.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"
#include "ui/views/OverviewPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{

using namespace harlune;

struct NoRecording : OverviewEditor
{
    RecordingLevels getRecordingLevels() const override { return {}; }
};

/** The framework, an overview over the analysed document (made once). */
struct AnalysedOverview
{
    AnalysedOverview()
    {
        const double length = 600.0;
        analysed = test::analyseInto (fixture.arrangement, test::generatedMelody (length, 3), length);
        fixture.panel->arrangementChanged (true, true, false);
        overview.emplace (editor, *fixture.panel, fixture.viewport);
        overview->setSize (1200, 48);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    test::PanelFixture fixture { false, 1600, 600 };
    NoRecording editor;
    std::optional<OverviewPanel> overview;
    bool analysed = false;
};

AnalysedOverview& analysedOverview()
{
    static AnalysedOverview shared;
    return shared;
}

void BM_RenderOverviewOfATenMinuteVocal (benchmark::State& state)
{
    auto& shared = analysedOverview();
    if (! shared.analysed)
    {
        state.SkipWithError ("the analysis did not finish");
        return;
    }
    for (auto _ : state)
    {
        shared.overview->renderOverview();
        benchmark::DoNotOptimize (shared.overview->getImage());
    }
    state.counters["notes"] = (double) shared.fixture.panel->noteSourceIds.size();
}
BENCHMARK (BM_RenderOverviewOfATenMinuteVocal)->Unit (benchmark::kMillisecond);

} // namespace
