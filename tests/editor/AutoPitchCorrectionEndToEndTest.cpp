// A sung line in C major, every note a little off, analysed on the pool and taken in as the editor
// takes in a file, with its detected scale chosen; then the track panel's correction panel pulls
// it onto the scale, previews half the way, and commits one undo step.

#include "intake/IntakeTestEditor.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include "analysis/PitchTrackThreadJob.h"
#include "analysis/SyntheticVoice.h"
#include "foundation/GlobalThreadPool.h"
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace harlune
{

struct AutoPitchCorrectPanelProbe
{
    static juce::Slider& amount (AutoPitchCorrectPanel& p) { return p.amountSlider; }
    static juce::ToggleButton& scaleToggle (AutoPitchCorrectPanel& p) { return p.scaleToggle; }
    static juce::Button& ok (AutoPitchCorrectPanel& p) { return p.okButton; }
};

namespace
{

using PanelProbe = AutoPitchCorrectPanelProbe;

/** The sung pitches (MIDI) and how far off each is sung. */
const std::vector<std::pair<int, float>> melody {
    { 60, 0.2f }, { 62, -0.3f }, { 64, 0.45f }, { 65, -0.25f }, { 67, 0.35f }, { 69, -0.4f }, { 71, 0.3f }, { 72, -0.2f },
};

std::vector<test::SungNote> detunedLine()
{
    std::vector<test::SungNote> line;
    double t = 0.25;
    for (const auto& [midi, off] : melody)
    {
        line.push_back ({ 440.0 * std::pow (2.0, ((double) midi + off - 69.0) / 12.0), t, 0.55 });
        t += 0.7;
    }
    return line;
}

/** The curves of a source, to compare bit for bit. */
std::vector<std::vector<float>> curvesOf (const TrackAnalysis& a)
{
    return { a.basePitch, a.pitch, a.amplitude, a.baseAmplitude, a.formantShift, a.baseFormantShift, a.frameTimes,
             a.muteGain, a.analysedPitch };
}

TEST (AutoPitchCorrectionEndToEnd, AnAnalysedLineIsPulledOntoItsDetectedScale)
{
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    test::IntakeTestEditor intake;
    PitchTrackTask::registerEditor (&intake);
    intake.arrangement.initialise();
    intake.openFile ("/takes/detuned.wav", test::sungLine (detunedLine(), 44100.0, 6.0));

    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (intake.arrangement.clips.empty() && std::chrono::steady_clock::now() < end)
    {
        task.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    PitchTrackTask::unregisterEditor (&intake);
    ASSERT_FALSE (intake.arrangement.clips.empty());

    // The detected scale holds every sung pitch class.
    const auto scale = getScaleNotesInRange (intake.scales.root, intake.scales.scaleIndex, 0, 127);
    for (const auto& [midi, off] : melody)
        ASSERT_EQ (scale.count (midi), 1u) << "detected " << intake.scales.root << " " << intake.scales.scaleIndex;

    // The track panel over the analysed document.
    const auto settingsFolder = juce::File::createTempFile ("correction");
    juce::PropertiesFile settings (settingsFolder.getChildFile ("Harlune.settings"), test::PanelFixture::settingsOptions (settingsFolder));
    test::FakeTrackPanelEditor panelEditor;
    panelEditor.arrangement = &intake.arrangement;
    panelEditor.scale = packScale (intake.scales.root, intake.scales.scaleIndex);
    juce::Viewport viewport;
    viewport.setBounds (0, 0, 900, 500);
    auto panel = std::make_unique<TrackPanel> (panelEditor, intake.arrangement, viewport, settings);
    viewport.setViewedComponent (panel.get(), false);
    panel->arrangementChanged (true, true, false);
    panel->lowestPitch = 30;
    panel->highestPitch = 90;

    auto& source = *intake.arrangement.getSource (intake.arrangement.clips.begin()->second->sourceId);
    const auto before = curvesOf (source);

    // The notes of 0.4 s or longer, each matched to the sung note it comes from.
    struct Checked { int index; float pitch; float target; };
    std::vector<Checked> checked;
    for (int k = 0; k < (int) source.notes.size(); ++k)
    {
        const auto& n = source.notes[(size_t) k];
        if (source.frameTimes[(size_t) std::min (n.end, source.getFrameCount() - 1)] - source.frameTimes[(size_t) n.start] < 0.4f)
            continue;
        const auto sung = std::find_if (melody.begin(), melody.end(),
                                        [&] (const auto& m) { return std::abs ((float) m.first + m.second - n.pitch) < 0.15f; });
        ASSERT_NE (sung, melody.end()) << "note " << k << " at " << n.pitch;
        checked.push_back ({ k, n.pitch, (float) sung->first });
    }
    ASSERT_GE (checked.size(), 6u);

    // Notes 100 %, Amount 100 %, "Snap To Scale".
    panel->showAutoPitchCorrectPanel();
    auto& correction = panel->getAutoPitchCorrectPanel();
    ASSERT_TRUE (correction.isVisible());
    auto& toggle = PanelProbe::scaleToggle (correction);
    ASSERT_TRUE (toggle.isEnabled());
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.onClick();
    PanelProbe::amount (correction).setValue (100.0, juce::sendNotificationSync);
    for (const auto& c : checked)
        EXPECT_NEAR (source.notes[(size_t) c.index].pitch, c.target, 0.02) << "note " << c.index;
    EXPECT_EQ (source.basePitch, before[0]);

    PanelProbe::amount (correction).setValue (50.0, juce::sendNotificationSync);
    for (const auto& c : checked)
        EXPECT_NEAR (source.notes[(size_t) c.index].pitch, (c.pitch + c.target) / 2.0f, 0.02) << "note " << c.index;

    // OK: one undo step; undo gives back every curve bit for bit, redo the corrected one.
    PanelProbe::amount (correction).setValue (100.0, juce::sendNotificationSync);
    const int steps = intake.arrangement.getNumUndoSteps();
    PanelProbe::ok (correction).onClick();
    EXPECT_EQ (intake.arrangement.getNumUndoSteps(), steps + 1);
    EXPECT_FALSE (correction.isVisible());
    const auto corrected = source.basePitch;
    EXPECT_EQ (source.pitch, corrected);

    intake.arrangement.undo (true);
    EXPECT_EQ (curvesOf (source), before);
    intake.arrangement.redo (true);
    EXPECT_EQ (source.basePitch, corrected);
    EXPECT_EQ (source.pitch, corrected);
    for (const auto& c : checked)
        EXPECT_NEAR (source.notes[(size_t) c.index].pitch, c.target, 0.02) << "note " << c.index << " after redo";

    viewport.setViewedComponent (nullptr, false);
    panel.reset();
    settingsFolder.deleteRecursively();
}

} // namespace
} // namespace harlune
