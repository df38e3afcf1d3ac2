// A sung line in C major, every note a little off, analysed on the pool and taken in as the editor
// takes in a file, with its detected scale chosen; then the track panel's correction panel pulls
// it onto the scale, previews half the way, and commits one undo step. A soprano's top notes with
// a wide vibrato go onto their scale notes too, at every analysis rate.

#include "session/intake/IntakeTestEditor.h"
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

/** Analyses the samples on the pool and takes them in as the editor takes in a file; false when
    no clip came within two minutes. */
bool analyseAndTakeIn (test::IntakeTestEditor& intake, const juce::String& path, std::vector<float> samples, double rate)
{
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    PitchTrackTask::registerEditor (&intake);
    intake.arrangement.initialise();
    intake.openFile (path, std::move (samples), rate);

    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (intake.arrangement.clips.empty() && std::chrono::steady_clock::now() < end)
    {
        task.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    PitchTrackTask::unregisterEditor (&intake);
    return ! intake.arrangement.clips.empty();
}

TEST (AutoPitchCorrectionEndToEnd, AnAnalysedLineIsPulledOntoItsDetectedScale)
{
    test::IntakeTestEditor intake;
    ASSERT_TRUE (analyseAndTakeIn (intake, "/takes/detuned.wav", test::sungLine (detunedLine(), 44100.0, 6.0), 44100.0));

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

/** A soprano's top notes (MIDI) and how far off each is sung, each with a vibrato of a semitone
    either way at 5 to 6 Hz: up to 1109 Hz. */
const std::vector<std::pair<int, float>> sopranoMelody {
    { 81, 0.3f }, { 83, -0.35f }, { 84, 0.25f }, { 79, -0.3f }, { 81, -0.25f }, { 84, -0.3f },
};

std::vector<test::SungNote> sopranoLine()
{
    std::vector<test::SungNote> line;
    double t = 0.25;
    for (size_t i = 0; i < sopranoMelody.size(); ++i)
    {
        const auto [midi, off] = sopranoMelody[i];
        line.push_back ({ 440.0 * std::pow (2.0, ((double) midi + off - 69.0) / 12.0), t, 0.8, 100.0, 5.0 + 0.2 * (double) i });
        t += 1.0;
    }
    return line;
}

class SopranoCorrection : public testing::TestWithParam<double>
{
};

TEST_P (SopranoCorrection, HighNotesGoOntoTheirScaleNotes)
{
    const double rate = GetParam();
    test::IntakeTestEditor intake;
    ASSERT_TRUE (analyseAndTakeIn (intake, "/takes/soprano.wav", test::sungLine (sopranoLine(), rate, 6.3), rate));

    const auto settingsFolder = juce::File::createTempFile ("correction");
    juce::PropertiesFile settings (settingsFolder.getChildFile ("Harlune.settings"), test::PanelFixture::settingsOptions (settingsFolder));
    test::FakeTrackPanelEditor panelEditor;
    panelEditor.arrangement = &intake.arrangement;
    panelEditor.scale = packScale (0, 0);   // C major, chosen: the notes are A5, B5, C6 and G5
    juce::Viewport viewport;
    viewport.setBounds (0, 0, 900, 500);
    auto panel = std::make_unique<TrackPanel> (panelEditor, intake.arrangement, viewport, settings);
    viewport.setViewedComponent (panel.get(), false);
    panel->arrangementChanged (true, true, false);
    panel->lowestPitch = 60;
    panel->highestPitch = 100;

    // Each sung note has a note of 0.4 s or longer at the sung pitch (the median of a vibrato a
    // semitone wide lies up to 0.2 semitone off its centre).
    auto& source = *intake.arrangement.getSource (intake.arrangement.clips.begin()->second->sourceId);
    const auto line = sopranoLine();
    struct Checked { int index; float target; };
    std::vector<Checked> checked;
    for (int k = 0; k < (int) source.notes.size(); ++k)
    {
        const auto& n = source.notes[(size_t) k];
        const float start = source.frameTimes[(size_t) n.start];
        const float end = source.frameTimes[(size_t) std::min (n.end, source.getFrameCount() - 1)];
        if (end - start < 0.4f)
            continue;
        const auto sung = std::find_if (line.begin(), line.end(), [&] (const test::SungNote& s) {
            return (start + end) / 2 >= s.start && (start + end) / 2 < s.start + s.length;
        });
        ASSERT_NE (sung, line.end()) << "note " << k << " at " << start << " s";
        const auto [midi, off] = sopranoMelody[(size_t) (sung - line.begin())];
        EXPECT_NEAR (n.pitch, (float) midi + off, 0.25f) << "note " << k;
        checked.push_back ({ k, (float) midi });
    }
    ASSERT_EQ (checked.size(), sopranoMelody.size());

    // Notes 100 %, Amount 100 %, "Snap To Scale", then OK.
    panel->showAutoPitchCorrectPanel();
    auto& correction = panel->getAutoPitchCorrectPanel();
    auto& toggle = PanelProbe::scaleToggle (correction);
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.onClick();
    PanelProbe::amount (correction).setValue (100.0, juce::sendNotificationSync);
    PanelProbe::ok (correction).onClick();
    for (const auto& c : checked)
        EXPECT_NEAR (source.notes[(size_t) c.index].pitch, c.target, 0.02) << "note " << c.index;

    viewport.setViewedComponent (nullptr, false);
    panel.reset();
    settingsFolder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Rates, SopranoCorrection, testing::Values (44100.0, 48000.0, 96000.0));

} // namespace
} // namespace harlune
