/*
 * Covers the side bar as its user sees it: start values in the standalone and plug-in editors,
 * field input, row layout, painted boxes and the popups over it. Tests build a fixture for a given
 * kind of editor and compare the controls, the fake editor's records and the panel's note set. The
 * layout tests compare fixed pixel positions, so adding or moving a row means updating them
 * together. The popup tests place the side bar inside its editor's component, open choosers by
 * posted clicks and steer them by key presses; a preview may change the panel's notes, while the
 * boxes and the document change on a commit.
 */
#include "SideBarTestSupport.h"

#include "model/EditRecord.h"
#include "model/Scales.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::SideBarFixture;
using test::SideBarKind;

// isVisible() reports the component's own flag alone, so a control that was never added to the
// side bar is caught by its missing parent. isShowing() would not do, as it needs a window on the
// screen.
bool shown (const juce::Component& c) { return c.getParentComponent() != nullptr && c.isVisible(); }

// Starts from an empty settings file, so what is read here are the built-in defaults, and checks
// that reading them stores nothing.
TEST (SideBar, StandaloneDefaultsWithEmptySettings)
{
    SideBarFixture f;
    auto& s = *f.sideBar;

    EXPECT_TRUE (s.beatsButton.getToggleState());
    EXPECT_FALSE (s.timeButton.getToggleState());
    EXPECT_TRUE (s.chromaticButton.getToggleState());
    EXPECT_TRUE (s.showTooltipsButton.getToggleState());
    EXPECT_EQ (s.gridComboBox.getText(), "1/4");
    EXPECT_EQ (s.scaleNoteComboBox.getText(), "-");
    EXPECT_EQ (s.scaleComboBox.getText(), "-");
    // -1 stands for no scale, matching the "-" in both boxes.
    EXPECT_EQ (s.getScale(), -1);
    EXPECT_EQ (s.getMainVoicePitch(), 0.0f);
    EXPECT_EQ (s.getFormantShift(), 0.0f);
    EXPECT_EQ (s.getVolumePercent(), 100.0f);
    EXPECT_EQ (s.getMainVoicePan(), 0.0f);
    EXPECT_EQ (s.brightnessSlider.getValue(), 0.0);
    EXPECT_EQ (s.beatField.getText(), "4/4");
    EXPECT_EQ (s.bpmField.getText(), "120.00");
    EXPECT_EQ (s.refFreqField.getText(), "440");
    EXPECT_EQ (s.doubleClickSnapComboBox.getSelectedId(), 1);
    EXPECT_EQ (s.doubleClickSnapComboBox.getNumItems(), 3);

    // The MIDI section: "Open" and the two labels above it, everything else disabled.
    for (auto* c : std::initializer_list<juce::Component*> { &s.midiReferenceLabel, &s.midiFileLabel, &s.midiOpenButton })
        EXPECT_TRUE (c->isEnabled());
    // These controls need a loaded reference, so they stay disabled until there is one.
    for (auto* c : std::initializer_list<juce::Component*> { &s.midiTempoButton, &s.midiTrackLabel, &s.midiTrackComboBox,
                                                             &s.showMidiReferenceButton, &s.midiTransposeLabel,
                                                             &s.midiTransposeSlider })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_EQ (s.midiOpenButton.getButtonText(), "Open");
    EXPECT_EQ (s.midiTempoButton.getButtonText(), "-");

    // Standalone: the background track, none of the plug-in toggles.
    EXPECT_TRUE (shown (s.backgroundOpenButton));
    EXPECT_TRUE (shown (s.backgroundPanSlider));
    EXPECT_FALSE (shown (s.useHostTempoButton));
    EXPECT_FALSE (shown (s.showTrackNameButton));
    EXPECT_FALSE (shown (s.mouseEnterKeyboardFocusButton));
    EXPECT_FALSE (shown (s.followHostSelectionButton));
    // Chromatic is the default, so there is no scale to colour, and the tooltip names the remedy.
    EXPECT_FALSE (s.showScaleColorsButton.isEnabled());
    EXPECT_EQ (s.showScaleColorsButton.getTooltip(), "Set Scale to Enable");
    EXPECT_TRUE (s.snapCycleButton.isEnabled());
    EXPECT_FALSE (s.showDetectedScalesButton.isEnabled());

    // Loading settings that are absent wrote nothing.
    EXPECT_EQ (f.panel.settings.getAllProperties().size(), 0);
}

// This plug-in has no ARA binding, so it shows the host toggles but can't control the host's
// cycle.
TEST (SideBar, PluginShowsItsTogglesAndNoBackground)
{
    SideBarFixture f ({ true, false, HostKind::other, 77 });
    auto& s = *f.sideBar;
    EXPECT_TRUE (shown (s.useHostTempoButton));
    // Host tempo is on by default in a plug-in, which is why the tempo field is disabled below.
    EXPECT_TRUE (s.useHostTempoButton.getToggleState());
    EXPECT_TRUE (shown (s.showTrackNameButton));
    EXPECT_TRUE (shown (s.mouseEnterKeyboardFocusButton));
    EXPECT_FALSE (shown (s.backgroundOpenButton));
    EXPECT_FALSE (shown (s.backgroundTrackLabel));
    // Host tempo in use: the tempo fields are off; without a host document no cycle snapping.
    EXPECT_FALSE (s.bpmField.isEnabled());
    EXPECT_FALSE (s.snapCycleButton.isEnabled());
    EXPECT_EQ (s.snapCycleButton.getTooltip(), "Cycle control not available without ARA");
    EXPECT_EQ (s.snapCycleButton.getComponentID(), "alwaysToolTip");
    // Plug-in side bars share their project's properties through a registry, which is emptied so
    // that later tests start fresh.
    ProjectProperties::clearRegistry();
}

// An unsupported host still shows the selection toggle, disabled and with the reason as its
// tooltip. The zoom toggle appears for one of the two hosts only.
TEST (SideBar, HostFollowingToggles)
{
    {
        SideBarFixture f ({ true, true, HostKind::logicPro, 5 });
        auto& b = f.sideBar->followHostSelectionButton;
        EXPECT_TRUE (shown (b));
        EXPECT_FALSE (b.isEnabled());
        EXPECT_EQ (b.getTooltip(), "Not available in Logic Pro");
        EXPECT_EQ (b.getComponentID(), "alwaysToolTip");
        EXPECT_FALSE (shown (f.sideBar->followHostZoomButton));
    }
    {
        // The same toggle is enabled here, so it must carry no tooltip with a reason.
        SideBarFixture f ({ true, true, HostKind::luna, 6 });
        EXPECT_TRUE (f.sideBar->followHostSelectionButton.isEnabled());
        EXPECT_EQ (f.sideBar->followHostSelectionButton.getTooltip(), "");
        EXPECT_TRUE (shown (f.sideBar->followHostZoomButton));
    }
    ProjectProperties::clearRegistry();
}

// Checks the number formats of the sliders and the characters that the text fields accept while
// typing.
TEST (SideBar, ValueTextsAndFieldInput)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    EXPECT_EQ (s.brightnessSlider.getTextFromValue (10), "+10 %");
    EXPECT_EQ (s.brightnessSlider.getTextFromValue (-20), "-20 %");
    EXPECT_EQ (s.brightnessSlider.getTextFromValue (0), "0 %");
    // Pan puts the side's letter before the number on the left and after it on the right, and the
    // centre is a bare 0.
    EXPECT_EQ (s.mainVoicePanSlider.getTextFromValue (-30), "L 30");
    EXPECT_EQ (s.mainVoicePanSlider.getTextFromValue (25), "25 R");
    EXPECT_EQ (s.backgroundPanSlider.getTextFromValue (0), "0");
    EXPECT_EQ (s.mainVoiceVolumeSlider.getTextFromValue (80), "80 %");

    // What each field's editor lets through.
    const struct { juce::Label* field; const char* typed; const char* kept; } cases[] = {
        { &s.beatField, "6/8", "6/8" }, { &s.beatField, "6a/8", "6/8" }, { &s.bpmField, "98.5", "98.5" },
        { &s.refFreqField, "44.2", "442" }, { &s.refFreqField, "4/42", "442" },
    };
    for (const auto& c : cases)
    {
        // The filter belongs to the text editor, which exists only while the label is being
        // edited, so it has to be opened first.
        c.field->showEditor();
        auto* e = c.field->getCurrentTextEditor();
        ASSERT_NE (e, nullptr);
        // Selects the old text so that the insertion replaces it. Otherwise "6/8" would be added
        // to "4/4".
        e->selectAll();
        e->insertTextAtCaret (c.typed);
        // The filter drops single characters and does not refuse the whole text: "44.2" loses its
        // dot and becomes "442".
        EXPECT_EQ (e->getText(), c.kept) << c.typed;
        // Passing true discards the typed text, so the cases don't influence each other or the
        // document.
        c.field->hideEditor (true);
    }
}

// Calls the menu handlers directly with an item id, since no real menu is opened.
TEST (SideBar, MenusApplyAsTyped)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    SideBarProbe::refFreqMenuItemChosen (s, 442);
    EXPECT_EQ (s.refFreqField.getText(), "442");
    EXPECT_EQ (f.panel.arrangement.referenceFrequency, 442.0f);

    // For the beat menu, item 8 stands for the text "6/8", which is then split into the panel's
    // beats per bar and beat unit.
    SideBarProbe::beatMenuItemChosen (s, 8);
    EXPECT_EQ (s.beatField.getText(), "6/8");
    EXPECT_EQ (f.panel.panel->beatsPerBar, 6);
    EXPECT_EQ (f.panel.panel->beatUnit, 8);
    EXPECT_GT (f.editor.documentChanges, 0);

    // A dismissed menu changes nothing.
    const int changes = f.editor.documentChanges;
    // JUCE reports 0 for a menu closed without a choice, so 0 must never be taken as an item.
    SideBarProbe::beatMenuItemChosen (s, 0);
    SideBarProbe::refFreqMenuItemChosen (s, 0);
    EXPECT_EQ (s.beatField.getText(), "6/8");
    EXPECT_EQ (s.refFreqField.getText(), "442");
    EXPECT_EQ (f.editor.documentChanges, changes);
}

// Many value changes during a drag make one undo step, pushed when the drag ends with the values
// before and after it.
TEST (SideBar, MainVoiceDragsPushOneStepEach)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    auto& doc = f.panel.arrangement;
    const int before = doc.getNumUndoSteps();

    // Each starting value is the end of the drag before it: 100, the default, to 80 and then 80 to
    // 90.
    for (const auto& [to, from] : { std::pair { 80.0, 100.0f }, std::pair { 90.0, 80.0f } })
    {
        s.mainVoiceVolumeSlider.setValue (to, juce::sendNotificationSync);
        // Setting a value involves no mouse, so the end of the drag is called by hand. It is what
        // pushes the step.
        s.mainVoiceVolumeSlider.onDragEnd();
        const auto& step = doc.getUndoStep (doc.getNumUndoSteps() - 1);
        ASSERT_EQ (step.records.size(), 1u);
        EXPECT_EQ (step.records[0].kind, editMainVolume);
        // The earlier value comes from the last committed one, as the slider already holds the new
        // value by now.
        EXPECT_EQ (step.records[0].valueBefore, from);
        EXPECT_EQ (step.records[0].valueAfter, (float) to);
    }
    EXPECT_EQ (doc.getNumUndoSteps(), before + 2);
    // The render step hears every value change.
    EXPECT_EQ (f.editor.mainControls.back(), std::make_pair ((int32_t) editMainVolume, 90.0f));

    // Undo sets the slider back and the committed value with it.
    s.setMainControl (editMainVolume, 80.0f);
    // If the committed value stayed at 90, the next drag would record the wrong starting point.
    // Slot 2 holds the volume.
    EXPECT_EQ (SideBarProbe::lastMainVoiceValues (s)[2], 80.0f);
}

//==================================================================================================
// Layout and painting

juce::Rectangle<int> at (int x, int y, int w, int h) { return { x, y, w, h }; }

// Pins the rows of the standalone editor at its default size, from the beat field at the top to
// the background pan at the bottom.
TEST (SideBarLayout, StandaloneRows)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    EXPECT_EQ (s.showPitchLinesButton.getY(), 780);
    EXPECT_EQ (s.showTooltipsButton.getY(), 806);
    EXPECT_EQ (s.keyboardShortcutsButton.getBounds(), at (17, 838, 203, 18));
    EXPECT_EQ (s.midiReferenceLabel.getY(), 870);
    EXPECT_EQ (s.midiTempoButton.getY(), 1025);
    EXPECT_EQ (s.backgroundPanSlider.getBounds(), at (20, 1143, 200, 18));
    EXPECT_EQ (s.beatField.getBounds(), at (58, 72, 38, 18));
}

// The rows below the host toggles move down by 26 pixels for each toggle that is shown.
TEST (SideBarLayout, PluginRowsByBinding)
{
    // Without ARA neither toggle shows, with it the selection toggle adds 26, and for the last
    // host the zoom toggle makes it 52. The track name button thus stands at 814, 840 and 866.
    const struct { SideBarKind kind; int shift; } cases[] = {
        { { true, false, HostKind::other, 11 }, 0 },
        { { true, true, HostKind::other, 12 }, 26 },
        { { true, true, HostKind::luna, 13 }, 52 },
    };
    for (const auto& c : cases)
    {
        SideBarFixture f (c.kind);
        auto& s = *f.sideBar;
        // The host tempo row comes first in a plug-in, so the beat field lies at 106 here and at
        // 72 in the standalone editor.
        EXPECT_EQ (s.useHostTempoButton.getBounds(), at (20, 72, 170, 18));
        EXPECT_EQ (s.beatField.getBounds(), at (58, 106, 38, 18));
        EXPECT_EQ (s.showTrackNameButton.getY(), 814 + c.shift);
        EXPECT_EQ (s.showPitchLinesButton.getY(), 840 + c.shift);
        EXPECT_EQ (s.showTooltipsButton.getY(), 866 + c.shift);
        EXPECT_EQ (s.mouseEnterKeyboardFocusButton.getY(), 892 + c.shift);
        EXPECT_EQ (s.keyboardShortcutsButton.getY(), 924 + c.shift);
        EXPECT_EQ (s.midiTempoButton.getY(), 1111 + c.shift);
        // The bounds are checked only where the row exists. The selection toggle takes the place
        // at 814 that the track name button has without it.
        if (c.kind.ara)
        {
            EXPECT_EQ (s.followHostSelectionButton.getBounds(), at (14, 814, 185, 18));
        }
        if (c.kind.host == HostKind::luna)
        {
            EXPECT_EQ (s.followHostZoomButton.getBounds(), at (14, 840, 185, 18));
        }
    }
    ProjectProperties::clearRegistry();
}

// At a width of 300 the pitch slider keeps its margin of 20 on both sides and becomes 260 wide,
// while the fixed rows keep their bounds.
TEST (SideBarLayout, WiderBarStretchesOnlyTheRowsTiedToItsWidth)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.setSize (300, 1200);
    EXPECT_EQ (s.snapCycleButton.getBounds(), at (128, 106, 156, 18));
    EXPECT_EQ (s.refFreqField.getBounds(), at (208, 215, 50, 18));
    EXPECT_EQ (s.scaleComboBox.getBounds(), at (150, 248, 130, 18));
    EXPECT_EQ (s.mainVoicePitchSlider.getBounds(), at (20, 462, 260, 18));
    EXPECT_EQ (s.midiOpenButton.getX(), 228);
    // Fixed rows stay.
    EXPECT_EQ (s.beatField.getBounds(), at (58, 72, 38, 18));
    EXPECT_EQ (s.scaleNoteComboBox.getBounds(), at (22, 248, 54, 18));
    EXPECT_EQ (s.showFormantsButton.getBounds(), at (14, 728, 125, 18));
}

// Calls paint() directly, which draws the panel and its boxes but not the child controls, so no
// button can cover a sampled pixel.
juce::Image paintPanel (SideBar& s)
{
    juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
    juce::Graphics g (image);
    s.paint (g);
    return image;
}

TEST (SideBarLayout, PanelAndBoxColoursFollowTheBrightness)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    // The time box: x 13 to W - 13, from the title's bottom + 2 (30) to the grid's bottom + 8 (132).
    const auto check = [&s] (float factor)
    {
        const auto image = paintPanel (s);
        const auto box = scaled (0xFF2F2F2F, factor);
        EXPECT_EQ (image.getPixelAt (120, 80), box);
        EXPECT_EQ (image.getPixelAt (120, 300), box) << "the pitch box";
        EXPECT_EQ (image.getPixelAt (120, 900), scaled (0xFF2F2F2F, factor)) << "the MIDI box";
        // Outside the boxes: the panel's gradient, from its top colour to its bottom colour.
        const auto top = scaled (0xFF353535, factor), bottom = scaled (0xFF313131, factor);
        const auto near = image.getPixelAt (6, 2);
        // Compared with a tolerance, because two pixels below the edge the gradient has already
        // left its top colour slightly.
        EXPECT_NEAR (near.getBrightness(), top.getBrightness(), 0.01f);
        EXPECT_NEAR (image.getPixelAt (6, s.getHeight() - 3).getBrightness(), bottom.getBrightness(), 0.01f);
        // x 8 lies left of the box edge at 13, so this pixel must show the panel instead.
        EXPECT_NE (image.getPixelAt (8, 80), box) << "the box starts at x 13";
    };
    check (1.25f);   // no brightness manager

    // The manager is not passed to the side bar. Its existence alone changes the colours, so it is
    // created after the first check.
    BrightnessManager manager;
    manager.setBrightness (0.5f);   // -50 %
    check (0.75f);
}

// Samples the strip just above the background pan slider, where the box would show between the
// rows.
TEST (SideBarLayout, BackgroundBoxOnlyInTheStandaloneEditor)
{
    SideBarFixture standalone;
    SideBarFixture plugin ({ true, false, HostKind::other, 21 });
    plugin.sideBar->setSize (240, 1300);
    const int y = standalone.sideBar->backgroundPanSlider.getY() - 8;
    EXPECT_EQ (paintPanel (*standalone.sideBar).getPixelAt (120, y), scaled (0xFF2F2F2F, 1.25f));
    const int pluginY = plugin.sideBar->backgroundPanSlider.getY() - 8;
    EXPECT_NE (paintPanel (*plugin.sideBar).getPixelAt (120, pluginY), scaled (0xFF2F2F2F, 1.25f));
    ProjectProperties::clearRegistry();
}

//==================================================================================================
// The popups and the scale menus over the real side bar

/** A side bar at the right of its editor's component, where its popups open. */
struct PlacedSideBar : SideBarFixture
{
    // Aligns the side bar with the right edge, which leaves the space to its left for the popups.
    PlacedSideBar()
    {
        sideBar->setTopLeftPosition (editor.component.getWidth() - sideBar->getWidth(), 0);
        editor.component.addAndMakeVisible (*sideBar);
    }
    // Runs before the base class destroys the side bar and the editor's component, so the child is
    // taken out while both still exist.
    ~PlacedSideBar() { editor.component.removeChildComponent (sideBar.get()); }

    // Gives the notes expected over the panel's own pitch range, so the sets can be compared
    // directly.
    std::set<int> scaleNotes (int root, int scaleIndex) const
    {
        return getScaleNotesInRange (root, scaleIndex, panel.panel->lowestPitch, panel.panel->highestPitch);
    }
};

// An open popup is a child of the side bar, so searching the children by type tells whether one is
// open. The result is null once it has closed.
template <typename PopupType>
PopupType* openPopupOf (SideBar& s)
{
    for (auto* child : s.getChildren())
        if (auto* popup = dynamic_cast<PopupType*> (child))
            return popup;
    return nullptr;
}

// Posts a click and delivers it, so the handler has run when this returns.
void click (juce::Button& button)
{
    button.triggerClick();   // posted
    test::dispatchMessages();
}

// The highlighted row is previewed in the panel alone, and Return then commits it to the boxes,
// the scale button and the document.
TEST (SideBarPopups, ShowDetectedScalesOpensTheChooserAndAChoiceSelectsTheScale)
{
    PlacedSideBar f;
    auto& s = *f.sideBar;
    s.setDetectedScales ({ { 9, 0, 0.91f }, { 2, 1, 0.84f } });
    // Puts the last closing in the past, so that the click isn't ignored as coming too soon after
    // it.
    s.setDetectedScalesClosedAt (0);

    click (s.showDetectedScalesButton);
    auto* popup = openPopupOf<DetectedScalesChooser> (s);
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isCurrentlyModal());
    EXPECT_TRUE (s.showDetectedScalesButton.getToggleState());
    EXPECT_EQ (popup->getList().getNames(), (std::vector<juce::String> { "A - " + scaleList[0].name, "D - " + scaleList[1].name }));

    // The first press highlights the first row, A on scale index 0.
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (9, 0)) << "the hovered row previews";
    EXPECT_EQ (s.scaleNoteComboBox.getSelectedId(), 1) << "a preview leaves the boxes";
    EXPECT_EQ (f.editor.documentChanges, 0);

    popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (openPopupOf<DetectedScalesChooser> (s), nullptr);
    // The pointer is still used after closing, so this relies on the popup being taken out of the
    // side bar and not deleted.
    EXPECT_FALSE (popup->isCurrentlyModal());
    EXPECT_EQ (s.scaleNoteComboBox.getText(), "A");
    EXPECT_EQ (s.scaleComboBox.getSelectedId(), 2);
    EXPECT_TRUE (s.scaleButton.getToggleState());
    EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (9, 0));
    EXPECT_GT (f.editor.documentChanges, 0);
    EXPECT_FALSE (s.showDetectedScalesButton.getToggleState());
}

// Leaves the chooser in two ways after a preview, and both have to bring back the scale chosen
// before: D with index 0.
TEST (SideBarPopups, EscapeOrTheEditorsCloseLeaveTheCommittedScale)
{
    PlacedSideBar f;
    auto& s = *f.sideBar;
    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    s.selectScaleRoot (2);
    s.selectScaleIndex (0);
    s.setDetectedScales ({ { 9, 0, 0.91f }, { 4, 1, 0.84f } });
    // The selections above marked the document, so the count starts again here and must stay at 0.
    f.editor.documentChanges = 0;

    for (const bool byEscape : { true, false })
    {
        // Reset in both rounds, because the first round has just closed the chooser and the fake
        // clock doesn't move by itself.
        s.setDetectedScalesClosedAt (0);
        click (s.showDetectedScalesButton);
        auto* popup = openPopupOf<DetectedScalesChooser> (s);
        ASSERT_NE (popup, nullptr) << byEscape;
        popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        // The second press moves on to the second row, root 4 with index 1, which shares neither
        // root nor scale with the committed one.
        popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (4, 1));

        if (byEscape)
            popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            s.closeDetectedScalesChooser();
        EXPECT_EQ (openPopupOf<DetectedScalesChooser> (s), nullptr) << byEscape;
        EXPECT_FALSE (popup->isCurrentlyModal());
        EXPECT_EQ (s.scaleNoteComboBox.getText(), "D");
        EXPECT_EQ (s.scaleComboBox.getSelectedId(), 2);
        EXPECT_TRUE (s.scaleButton.getToggleState());
        EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (2, 0)) << byEscape;
        EXPECT_EQ (f.editor.documentChanges, 0);
        EXPECT_FALSE (s.showDetectedScalesButton.getToggleState());
    }
}

// Follows the chooser in both directions, its controls updated by the side bar and the side bar
// updated by its controls, and then tests the delay before it can be opened again.
TEST (SideBarPopups, PreviewChooserOpensFromItsButtonAndFollowsTheSideBar)
{
    PlacedSideBar f;
    auto& s = *f.sideBar;
    SideBarProbe::setPreviewChooserClosedAt (s, 0);

    click (s.previewAutoCycleChooserButton);
    auto* chooser = openPopupOf<PreviewAutoCycleChooser> (s);
    ASSERT_NE (chooser, nullptr);
    EXPECT_TRUE (s.previewAutoCycleChooserButton.getToggleState());
    EXPECT_TRUE (chooser->getPreviewButton (s.getPreviewMode()).getToggleState());

    // What changes the side bar's preview state shows in the open chooser.
    s.togglePreviewEditingSound();
    EXPECT_TRUE (chooser->getEditingSoundButton().getToggleState());
    // Written straight to the settings, as another editor would do it. The change message has to
    // be dispatched before the side bar and the chooser follow.
    f.panel.settings.setValue ("PreviewMode", 3);
    test::dispatchMessages();
    EXPECT_EQ (s.getPreviewMode(), 3);
    EXPECT_TRUE (chooser->getPreviewButton (3).getToggleState());

    // The chooser's extension boxes write through the side bar's packed pair.
    chooser->getExtensionComboBox (0).setSelectedId (4, juce::sendNotificationSync);
    // Changing the first box keeps the second number, so the default of -2 is written along with
    // the new 4.
    EXPECT_EQ (f.panel.settings.getValue ("PreviewAutoCycleAdd"), "4,-2");
    EXPECT_EQ (SideBarProbe::previewAutoCycleAdd (s), (std::array<int, 2> { 4, -2 }));

    chooser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (openPopupOf<PreviewAutoCycleChooser> (s), nullptr);
    EXPECT_FALSE (s.previewAutoCycleChooserButton.getToggleState());

    // The clock has not moved since Escape closed the chooser, so this click falls within the
    // delay and must not open it.
    click (s.previewAutoCycleChooserButton);
    EXPECT_EQ (openPopupOf<PreviewAutoCycleChooser> (s), nullptr) << "within 301 ms of closing";
    // Advancing by 301 ms passes the delay, and the same click now opens the chooser.
    f.editor.clock.advance (301);
    click (s.previewAutoCycleChooserButton);
    EXPECT_NE (openPopupOf<PreviewAutoCycleChooser> (s), nullptr);

    s.dismissPreviewAutoCycleChooser();
    EXPECT_EQ (openPopupOf<PreviewAutoCycleChooser> (s), nullptr);
    EXPECT_FALSE (s.previewAutoCycleChooserButton.getToggleState());
}

// Finds the custom menu component by item id in the menu's top level. It returns null for an
// unknown id and for an item with no such component; the box keeps ownership.
ScaleMenuItem* menuItemOf (ScaleComboBox& box, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().itemID == itemId)
            return dynamic_cast<ScaleMenuItem*> (it.getItem().customComponent.get());
    return nullptr;
}

// Highlights menu items directly, with no menu on the screen, and checks that each preview
// combines the item with the side bar's other half: a note with its scale, a scale with its root.
TEST (SideBarPopups, ScaleBoxMenusPreviewOnHighlightAndApplyWhenDismissed)
{
    PlacedSideBar f;
    auto& s = *f.sideBar;
    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    s.selectScaleRoot (0);   // C
    s.selectScaleIndex (0);
    f.editor.documentChanges = 0;

    // Both boxes keep their ids: 1 "-", then the notes and the scale list.
    EXPECT_EQ (s.scaleNoteComboBox.getNumItems(), 13);
    EXPECT_EQ (s.scaleNoteComboBox.getItemText (3), "D");
    EXPECT_EQ (s.scaleComboBox.getNumItems(), (int) scaleList.size() + 1);

    auto* d = menuItemOf (s.scaleNoteComboBox, 4);
    auto* dash = menuItemOf (s.scaleNoteComboBox, 1);
    auto* second = menuItemOf (s.scaleComboBox, 3);
    ASSERT_TRUE (d != nullptr && dash != nullptr && second != nullptr);

    d->setHighlighted (true);
    EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (2, 0)) << "D on the side bar's scale";
    d->setHighlighted (false);
    EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (0, 0));
    // "-" has no notes to preview, so it falls back to the committed scale and doesn't clear the
    // panel.
    dash->setHighlighted (true);
    EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (0, 0)) << "\"-\" shows the committed scale";
    dash->setHighlighted (false);
    second->setHighlighted (true);
    EXPECT_EQ (f.panel.panel->scalePitchSet, f.scaleNotes (0, 1)) << "the scale on the side bar's root";
    second->setHighlighted (false);
    EXPECT_EQ (s.scaleComboBox.getSelectedId(), 2);
    EXPECT_EQ (f.editor.documentChanges, 0);

    // The box finds the side bar as its parent: a dismissed menu still applies, marked.
    ScaleComboBox::popupMenuFinished (0, &s.scaleNoteComboBox);
    EXPECT_GT (f.editor.documentChanges, 0);
    // The result 0 means that nothing was picked, so the box still holds C although the change was
    // applied.
    EXPECT_EQ (s.scaleNoteComboBox.getText(), "C");
}

// Captures the view of one side bar and applies it to another with its own settings. The controls
// and the panel follow, but neither the document nor the settings may notice.
TEST (SideBarPopups, ViewStateRoundTripsWithoutMarkingOrWriting)
{
    SideBarFixture from, to;
    auto& a = *from.sideBar;
    a.timeButton.setToggleState (true, juce::sendNotificationSync);
    a.scaleButton.setToggleState (true, juce::sendNotificationSync);
    a.gridComboBox.setSelectedId (3, juce::sendNotificationSync);
    a.doubleClickSnapComboBox.setSelectedId (2, juce::sendNotificationSync);

    ViewState state;
    a.captureViewState (state);
    EXPECT_FALSE (state.beats);
    EXPECT_TRUE (state.scale);
    EXPECT_EQ (state.grid, 3);
    EXPECT_EQ (state.doubleClickSnap, 2);

    auto& b = *to.sideBar;
    // A text snapshot of all the properties, so a write to any key at all would show in the
    // comparison.
    const auto before = to.panel.settings.getAllProperties().getDescription();
    b.applyViewState (state);
    ViewState back;
    b.captureViewState (back);
    EXPECT_EQ (back.beats, state.beats);
    EXPECT_EQ (back.scale, state.scale);
    EXPECT_EQ (back.grid, state.grid);
    EXPECT_EQ (back.doubleClickSnap, state.doubleClickSnap);
    EXPECT_TRUE (b.timeButton.getToggleState());
    // Beats and time, like scale and chromatic, exclude each other, so applying the state must
    // also switch the opposite button off.
    EXPECT_FALSE (b.chromaticButton.getToggleState());
    EXPECT_FALSE (to.panel.panel->showBeats) << "the track panel follows";
    EXPECT_EQ (to.editor.documentChanges, 0);
    EXPECT_EQ (to.panel.settings.getAllProperties().getDescription(), before);

    // And back to beats and chromatic.
    ViewState plain;
    // The other fields keep their defaults, so this state asks for no scale and names no grid. The
    // grid chosen before must survive it.
    plain.beats = true;
    b.applyViewState (plain);
    EXPECT_TRUE (b.beatsButton.getToggleState());
    EXPECT_TRUE (b.chromaticButton.getToggleState());
    EXPECT_EQ (b.gridComboBox.getSelectedId(), 3) << "no grid given: kept";
}

} // namespace
} // namespace harlune
