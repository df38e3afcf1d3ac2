/*
 * Checks how the side bar's values travel between its text fields, the settings, the panel, the
 * document and a second side bar, and how the cycle snaps to the grid. The tempo and reference
 * frequency tests type text and read the corrected form along with its effect on the model. The
 * sharing tests put two side bars on one settings file or one project and count writes or change
 * messages, because an update taken from the other side must not be written back. The snapping
 * tests set a cycle in the fake editor, switch the option on and read the moved cycle and marker.
 */
#include "SideBarTestSupport.h"

#include "model/ProjectProperties.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

using test::SideBarFixture;
using test::SideBarKind;

/** Counts every change of the values (a write of a different value). */
class SpyPropertiesFile : public juce::PropertiesFile
{
public:
    // The file lies inside the given folder, so deleting that folder after the test takes the
    // settings with it.
    explicit SpyPropertiesFile (const juce::File& folder)
        : juce::PropertiesFile (folder.getChildFile ("Harlune.settings"), test::PanelFixture::settingsOptions (folder))
    {
    }
    // JUCE calls this when a stored value really changes, so setting the same value again does not
    // count.
    void propertyChanged() override
    {
        ++writes;
        // The base class must still run: it sends the change message by which the side bars on
        // this file hear of the write.
        juce::PropertiesFile::propertyChanged();
    }
    int writes = 0;
};

// Text set on the label bypasses the input filter of its text editor, so this covers the
// correction that follows once a text is in the field.
TEST (SideBarSettings, TypedTempoTexts)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    // A lone "4" is read as the denominator and gives 1/4, a denominator of 6 becomes 8, and zeros
    // become 1. A tempo of 0.05 is refused in favour of 120.00, while a frequency of 300 is raised
    // to 400. Stray letters are dropped, so "44a2" gives 442.
    const struct { juce::Label* field; const char* typed; const char* shown; } cases[] = {
        { &s.beatField, "4", "1/4" }, { &s.beatField, "7/6", "7/8" }, { &s.beatField, "0/0", "1/1" },
        { &s.beatField, "4a/4", "4/4" }, { &s.bpmField, "0.05", "120.00" }, { &s.bpmField, "98.5", "98.50" },
        { &s.refFreqField, "300", "400" }, { &s.refFreqField, "44a2", "442" },
    };
    // The order of the rows matters, since the checks after the loop see the last value typed in
    // each field: 4/4 and 98.5.
    for (const auto& c : cases)
    {
        c.field->setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (c.field->getText(), c.shown) << c.typed;
    }
    EXPECT_EQ (f.panel.panel->tempoBpm, 98.5);
    EXPECT_EQ (f.panel.arrangement.tempo, 98.5);
    EXPECT_EQ (f.panel.panel->beatsPerBar, 4);
}

// Pitches are stored relative to the reference frequency, so a new reference has to shift the
// stored numbers for the sound to stay the same.
TEST (SideBarSettings, ReferenceFrequencyReexpressesThePitchesAndMarksTheDocument)
{
    SideBarFixture f;
    auto source = std::make_unique<TrackAnalysis>();
    source->pitch = { 60.0f, 61.0f };
    source->basePitch = { 60.0f, 61.0f };
    source->analysedPitch = { 60.0f, 61.0f };
    source->notes.push_back ({});
    source->notes.back().pitch = 69.0f;
    // The fixture takes the source over, so from here on it is reached through this reference.
    auto& a = f.panel.addSource (1, std::move (source));

    f.sideBar->refFreqField.setText ("450", juce::sendNotificationSync);
    // In semitones, 12 * log2(450 / 440) is about 0.389. A higher reference makes the same sound a
    // lower number, so 61 becomes about 60.611 and the note at 69 becomes about 68.611.
    const float d = 12.0f * std::log2 (450.0f / 440.0f);
    EXPECT_NEAR (d, 0.389f, 0.001f);
    // The three curves have to move together with the notes, otherwise edited and analysed pitches
    // would drift apart.
    for (auto* curve : { &a.pitch, &a.basePitch, &a.analysedPitch })
        EXPECT_NEAR ((*curve)[1], 61.0f - d, 1.0e-4f);
    EXPECT_NEAR (a.notes[0].pitch, 69.0f - d, 1.0e-4f);
    EXPECT_EQ (f.panel.arrangement.referenceFrequency, 450.0f);
    EXPECT_EQ (f.editor.documentChanges, 1) << "every pitch changed: the document must be saved";

    // The same frequency again (a reload of the same value) changes nothing and marks nothing.
    f.sideBar->applyReferenceFrequency (false);
    // A second shift would have put this at 61 - 2d, about 60.222.
    EXPECT_NEAR (a.pitch[1], 61.0f - d, 1.0e-4f);
    EXPECT_EQ (f.editor.documentChanges, 1);
}

// Writes the settings before a side bar exists and checks that its constructor picks them up and
// passes them on to the panel.
TEST (SideBarSettings, StoredValuesAreLoaded)
{
    // The panel fixture is used on its own here, since the side bar fixture would have built its
    // side bar before the values were stored.
    test::PanelFixture panel;
    auto& settings = panel.settings;
    settings.setValue ("PreviewAutoCycleAdd", "0,0");
    settings.setValue ("ShowTooltips", false);
    settings.setValue ("ScrollCursor", true);
    settings.setValue ("SnapToSemitones", true);
    settings.setValue ("GuiBrightness", 12.0);

    test::FakeSideBarEditor editor;
    SideBar s (editor, *panel.panel, settings);
    // The stored "0,0" is corrected on loading in the same way as when it is set: each zero
    // becomes 1.
    EXPECT_EQ (SideBarProbe::previewAutoCycleAdd (s), (std::array<int, 2> { 1, 1 }));
    EXPECT_FALSE (s.showTooltipsButton.getToggleState());
    EXPECT_TRUE (s.followCursorButton.getToggleState());
    EXPECT_TRUE (panel.panel->followPlayhead);
    EXPECT_TRUE (panel.panel->snapToSemitones);
    EXPECT_EQ (s.brightnessSlider.getValue(), 12.0);

    // One token is ignored.
    settings.setValue ("PreviewAutoCycleAdd", "5");
    // "5" lacks its second number, so the pair in use stays as it was instead of being half
    // replaced.
    s.loadSettings();
    EXPECT_EQ (SideBarProbe::previewAutoCycleAdd (s), (std::array<int, 2> { 1, 1 }));
    settings.setValue ("PreviewAutoCycleAdd", "-2,4");
    s.loadSettings();
    EXPECT_EQ (SideBarProbe::previewAutoCycleAdd (s), (std::array<int, 2> { -2, 4 }));
}

// Each bar listens to the settings file. If loading wrote anything back, two bars could go on
// triggering each other.
TEST (SideBarSettings, TwoSideBarsOnOneSettingsFileFollowEachOtherWithoutWritingBack)
{
    // This is only an unused path in the temp directory, which then serves as the folder's name.
    const auto folder = juce::File::createTempFile ("sidebar-settings");
    {
        SpyPropertiesFile settings (folder);
        // Both fixtures get the same file. It is declared before them and therefore outlives both
        // side bars.
        SideBarFixture a ({}, &settings), b ({}, &settings);
        // Delivers what building the side bars has posted, so that the baseline on the next line
        // is settled.
        test::dispatchMessages();
        const int before = settings.writes;

        a.sideBar->showPitchLinesButton.setToggleState (true, juce::sendNotificationSync);
        a.sideBar->sibilantsEditingButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (settings.writes, before + 2);
        // Change messages arrive asynchronously, so the second bar knows nothing of the two writes
        // until here.
        test::dispatchMessages();

        EXPECT_TRUE (b.sideBar->showPitchLinesButton.getToggleState());
        EXPECT_TRUE (b.sideBar->sibilantsEditingButton.getToggleState());
        EXPECT_TRUE (b.panel.panel->sibilantsEditingMode);
        EXPECT_GT (b.editor.menuRefreshes, 0);
        EXPECT_EQ (settings.writes, before + 2) << "loading never writes back";
    }
    // Placed after the inner block, because the properties file saves pending changes when it is
    // destroyed and could bring the folder back.
    folder.deleteRecursively();
}

// Both side bars carry the number 4242 and therefore find the same property set. One editor writes
// to it and the other has to follow.
TEST (SideBarSettings, TwoPluginEditorsOfOneProjectShareItsProperties)
{
    const SideBarKind kind { true, false, HostKind::other, 4242 };
    SideBarFixture a (kind), b (kind);
    auto* properties = ProjectProperties::find (a.sideBar.get());
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (properties, ProjectProperties::find (b.sideBar.get()));

    // The host tempo is in use: the fields show it, and only "UseHostTempo" is written.
    a.sideBar->setHostTempo (98.0, 3, 4);
    // The host tempo of 98 BPM in 3/4 now shows in the fields. It is not stored as the project's
    // own tempo, so the bpm and beat keys must stay absent.
    a.sideBar->updateTempoControls (false, true);
    EXPECT_EQ (a.sideBar->beatField.getText(), "3/4");
    EXPECT_EQ (a.sideBar->bpmField.getText(), "98.00");
    EXPECT_TRUE (a.panel.panel->hostTempoActive);
    EXPECT_TRUE (properties->getBoolValue (ProjectProperties::useHostTempoKey));
    EXPECT_FALSE (properties->containsKey (ProjectProperties::bpmKey));
    EXPECT_FALSE (properties->containsKey (ProjectProperties::beatKey));

    struct Spy : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } spy;
    // Pending messages are delivered before the spy is added, so it counts only what follows.
    test::dispatchMessages();
    properties->addChangeListener (&spy);

    a.sideBar->scaleButton.setToggleState (true, juce::sendNotificationSync);
    // Ids are the note number plus 2, after "-" at id 1, so D (2) has id 4.
    a.sideBar->scaleNoteComboBox.setSelectedId (4, juce::sendNotificationSync);   // D
    a.sideBar->scaleComboBox.setSelectedId (3, juce::sendNotificationSync);       // the second scale
    EXPECT_EQ (properties->getIntValue (ProjectProperties::scaleNoteKey), 4);
    EXPECT_EQ (properties->getIntValue (ProjectProperties::scaleKey), 3);
    test::dispatchMessages();
    const int messagesAfterWrite = spy.messages;
    EXPECT_GT (messagesAfterWrite, 0);

    // The other editor takes the ids over and marks its own document, without writing back.
    EXPECT_EQ (b.sideBar->scaleNoteComboBox.getSelectedId(), 4);
    EXPECT_EQ (b.sideBar->scaleComboBox.getSelectedId(), 3);
    EXPECT_GT (b.editor.documentChanges, 0);
    test::dispatchMessages();
    // Had the second editor written while it took the ids over, the dispatch just before would
    // have delivered another message.
    EXPECT_EQ (spy.messages, messagesAfterWrite);

    // The spy is a local object and must be unregistered before it goes out of scope.
    properties->removeChangeListener (&spy);
    b.sideBar.reset();
    a.sideBar.reset();
    // The registry is shared state, so it is emptied to keep this project's properties from
    // reaching a later test.
    ProjectProperties::clearRegistry();
}

// A root and a scale picked in the boxes are not enough: the colour toggle stays disabled until
// the scale button is on as well.
TEST (SideBarSettings, ScaleColoursNeedAScale)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.scaleNoteComboBox.setSelectedId (3, juce::dontSendNotification);
    s.scaleComboBox.setSelectedId (2, juce::dontSendNotification);
    // The boxes were set without a notification, so the dependent controls have to be brought up
    // to date by hand.
    s.updateScaleControls (false, false);
    EXPECT_FALSE (s.showScaleColorsButton.isEnabled());
    EXPECT_EQ (s.showScaleColorsButton.getComponentID(), "alwaysToolTip");
    EXPECT_TRUE (f.panel.panel->scalePitchSet.empty());

    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (s.showScaleColorsButton.isEnabled());
    // The tooltip explains why the button is disabled, so it has to go once the button can be
    // used.
    EXPECT_EQ (s.showScaleColorsButton.getTooltip(), "");
    EXPECT_FALSE (f.panel.panel->scalePitchSet.empty());
}

// Choice 2 needs a scale and choice 3 a MIDI reference. When chromatic mode takes the scale away,
// the box must not keep a choice that no longer works.
TEST (SideBarSettings, DoubleClickSnapFallsBackWhenItsChoiceGoes)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    s.doubleClickSnapComboBox.setSelectedId (2, juce::dontSendNotification);
    s.chromaticButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (s.doubleClickSnapComboBox.getSelectedId(), 1);
    EXPECT_FALSE (s.doubleClickSnapComboBox.isItemEnabled (3)) << "no MIDI reference";
}

//==================================================================================================
// Cycle snapping

TEST (SideBarSettings, SnapCycleInBeats)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    // The expected lines are asked of the panel rather than written as numbers, so the test
    // doesn't depend on where the grid lies.
    const float beat = f.panel.panel->snapToBeatGrid (1.02f, false, SnapDirection::nearest);
    const float next = f.panel.panel->snapToBeatGrid (1.07f, false, SnapDirection::lineAfterNearest);
    // Both ends are nearest to the same line, so plain rounding would leave a cycle of no length.
    // That is the case this test is about.
    ASSERT_EQ (beat, f.panel.panel->snapToBeatGrid (1.07f, false, SnapDirection::nearest)) << "one beat line";

    f.editor.cycle = { true, 1.02f, 1.07f };
    // The position lies before the cycle and nothing plays, so the marker is expected to move.
    f.editor.playPosition = 0.5;
    s.snapCycleButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (f.panel.settings.getBoolValue ("SnapCycle"));
    // The start moved less: it keeps the line, the end goes to the next one.
    EXPECT_EQ (f.editor.cycle.start, beat);
    EXPECT_EQ (f.editor.cycle.end, next);
    EXPECT_EQ (f.editor.markerMoves, std::vector<float> { beat }) << "stopped, the marker goes to the cycle";
    EXPECT_EQ (f.editor.timeBarNotices, 1);
}

TEST (SideBarSettings, SnapCycleInSecondsAndAtZero)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    // In time mode the cycle snaps to whole seconds, which makes the results easy to follow.
    s.timeButton.setToggleState (true, juce::sendNotificationSync);

    // In the first row both ends round to 2. The start moved 0.4 and the end 0.45, so the end goes
    // on to 3. In the second row both round to 2 again, but the start moved 0.4 against 0.1, so it
    // goes back to 1. The third row rounds to 2 and 3 and needs no correction.
    const struct { float start, end, snappedStart, snappedEnd; } cases[] = {
        { 2.4f, 2.45f, 2.0f, 3.0f },   // the end moved more: it goes on a second
        { 1.6f, 1.9f, 1.0f, 2.0f },    // the start moved more: it goes back a second
        { 1.6f, 3.3f, 2.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        f.editor.cycle = { true, c.start, c.end };
        f.editor.playPosition = c.start;
        // The button is switched off quietly first, since setting a toggle to the state it already
        // has sends no notification and nothing would snap.
        s.snapCycleButton.setToggleState (false, juce::dontSendNotification);
        s.snapCycleButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (f.editor.cycle.start, c.snappedStart) << c.start;
        EXPECT_EQ (f.editor.cycle.end, c.snappedEnd) << c.start;
    }

    // A cycle from 0 is left alone; so is one when the cycle button is disabled.
    f.editor.cycle = { true, 0.0f, 0.4f };
    s.snapCycleButton.setToggleState (false, juce::dontSendNotification);
    s.snapCycleButton.setToggleState (true, juce::sendNotificationSync);
    // Both ends would round to 0, and the start has no earlier second to go back to.
    EXPECT_EQ (f.editor.cycle.end, 0.4f);
    f.editor.cycle = { true, 2.4f, 2.45f };
    f.editor.cycleButtonEnabled = false;
    s.snapCycleButton.setToggleState (false, juce::dontSendNotification);
    s.snapCycleButton.setToggleState (true, juce::sendNotificationSync);
    // The same cycle became 2 to 3 in the first row above, so the disabled cycle button is what
    // holds it here.
    EXPECT_EQ (f.editor.cycle.end, 2.45f);
}

// Whether the marker follows the snapped cycle depends on where it stands and on whether playback
// runs.
TEST (SideBarSettings, SnapCycleMarkerRule)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.timeButton.setToggleState (true, juce::sendNotificationSync);
    // The cycle of 2.1 to 2.9 set below snaps to 2 to 3. Position 1.0 is therefore a second ahead
    // of it: playback is left to reach the cycle, but a stopped marker jumps there.
    const struct { double position; bool playing; bool moves; } cases[] = {
        { 5.0, true, true },    // after the cycle
        { 1.0, true, false },   // up to 8 s before it while playing: left to run into it
        { 1.0, false, true },
        { 2.5, true, false },   // inside
    };
    for (const auto& c : cases)
    {
        // Moves add up in the fake editor, so the list is emptied for each case.
        f.editor.markerMoves.clear();
        f.editor.cycle = { true, 2.1f, 2.9f };
        f.editor.playPosition = c.position;
        f.editor.playing = c.playing;
        s.snapCycleButton.setToggleState (false, juce::dontSendNotification);
        s.snapCycleButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (f.editor.markerMoves.size(), c.moves ? 1u : 0u) << c.position << " " << c.playing;
    }
}

} // namespace
} // namespace harlune
