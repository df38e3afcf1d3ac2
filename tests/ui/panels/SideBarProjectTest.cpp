// The side-bar fields a project stores, set on the real side bar and read back.

#include "ui/panels/EditorSideBar.h"
#include "ui/panels/PanelFactory.h"

#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

TEST (SideBarProject, StoredFieldsComeBackAsStoredAndReachTheDocument)
{
    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto& panel = editor.getSideBar();
    ASSERT_NE (dynamic_cast<EditorSideBar*> (&panel), nullptr);

    SideBarProjectState stored;
    stored.beatsOn = true;
    stored.beatText = "6/8";
    stored.bpmText = "98.50";
    stored.gridId = 3;
    stored.chromaticOn = false;
    stored.refFreqText = "442";
    stored.scaleNoteId = 4;   // "D"
    stored.scaleId = 2;
    stored.midiPath = "/a/b/reference.mid";
    stored.midiTempo = 100.0;
    stored.midiNumerator = 3;
    stored.midiDenominator = 4;
    stored.midiTracks = { { "Piano", { { 0.0f, 0.5f, 60, 0.5f } } },
                          { "Lead Vocal", { { 1.0f, 0.25f, 64, 1.0f }, { 1.5f, 0.25f, 65, 0.75f } } } };
    stored.midiTrackId = 2;
    stored.showMidiReference = true;
    stored.midiTranspose = 2.0;
    stored.doubleClickSnapId = 3;   // "Midi Ref.", offered while a reference is loaded

    panel.setProjectState (stored);
    EXPECT_EQ (panel.getProjectState(), stored);

    // The document follows: the reference frequency, the MIDI reference's tracks and the chosen one.
    EXPECT_FLOAT_EQ (editor.getArrangement().referenceFrequency, 442.0f);
    const auto& reference = editor.getArrangement().referenceNotes;
    ASSERT_EQ (reference.tracks.size(), 2u);
    EXPECT_EQ (reference.chooserId, 2);
    EXPECT_EQ (reference.chosen().size(), 2u);
    EXPECT_DOUBLE_EQ (reference.offset, 2.0);

    // A project without a reference clears the one shown.
    SideBarProjectState plain = stored;
    plain.midiPath = {};
    plain.midiTracks.clear();
    plain.midiTrackId = 0;
    plain.showMidiReference = false;
    plain.midiTranspose = 0.0;
    plain.doubleClickSnapId = 1;
    panel.setProjectState (plain);
    const auto back = panel.getProjectState();
    EXPECT_TRUE (back.midiPath.isEmpty());
    EXPECT_TRUE (back.midiTracks.empty());
    EXPECT_FALSE (back.showMidiReference);
    EXPECT_TRUE (editor.getArrangement().referenceNotes.tracks.empty());
}

} // namespace
} // namespace harlune
