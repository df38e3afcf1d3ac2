// The harmony panel and its voice strips: adding, deleting and changing voices as undo steps,
// the strip layout, the value texts and colours, solo and mute.

#include "HarmonyTestSupport.h"

#include "model/EditRecord.h"
#include "support/TestImages.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{

// Hands a menu result straight to the strip's handler, so a test can choose a pitch without
// opening a popup menu.
struct VoicePanelProbe
{
    static void choose (VoicePanel& strip, int result) { strip.pitchMenuChosen (result); }
};

namespace test
{
namespace
{

using Voices = HarmonyEditorFixture;

TEST (HarmonizerPanel, AddingAVoiceRecordsItsIndexAndKeepsTheCountInStep)
{
    Voices f;
    auto& panel = f.panel();
    EXPECT_EQ (panel.getAddButton().getBounds(), juce::Rectangle<int> (8, 38, 22, 22));

    for (int n = 1; n <= 3; ++n)
    {
        // Calling the handler directly runs it at once; triggerClick would only post a message
        // that has to be dispatched first.
        panel.getAddButton().onClick();
        EXPECT_EQ (panel.getNumVoices(), n);
        EXPECT_EQ (f.editor.getHarmonyVoiceCount(), n);
        const auto& r = f.lastRecord();
        EXPECT_EQ (r.kind, editNewHarmonyVoice);
        // A voice is appended, so the index recorded for the n-th one is n - 1.
        EXPECT_EQ (r.index, n - 1);
        EXPECT_EQ (r.endFrame, -1);
        EXPECT_EQ (f.doc.getUndoStep (f.doc.getUndoIndex()).clipId, -1);
        // A new voice has no earlier values to bring back, so the record carries none.
        EXPECT_TRUE (r.before.empty());
    }

    // Layout: strip i at (40, 30 + 46 i, W - 52, 36), its delete button left of it.
    const int w = panel.getWidth();
    EXPECT_EQ (w, 600);
    for (int i = 0; i < 3; ++i)
    {
        // For i = 1 the strip is at y 76 and is 548 wide; its button, at y 84, sits 8 pixels
        // lower.
        EXPECT_EQ (f.strip (i).getBounds(), juce::Rectangle<int> (40, 30 + 46 * i, w - 52, 36));
        EXPECT_EQ (panel.getDeleteButton (i).getBounds(), juce::Rectangle<int> (8, 38 + 46 * i, 22, 22));
    }
    EXPECT_EQ (panel.getAddButton().getY(), 38 + 46 * 3);
    // Three voices need 138 + 74 = 212 pixels, which is more than the minimum of 200.
    EXPECT_EQ (panel.getHeight(), std::max (46 * 3 + 74, 200));
}

TEST (HarmonizerPanel, DeletingVoiceZeroOfThreeShiftsTheOthersUpAndRecordsItsValues)
{
    Voices f;
    auto& panel = f.panel();
    // With false the voice is added without an undo step, so the deletion below is the first one
    // recorded.
    for (int n = 0; n < 3; ++n)
        panel.addVoice (false);
    // The five numbers are volume, pan, pitch, formant and phase. All differ from a new voice's
    // values, so the record cannot match by accident.
    f.strip (0).restore ({ 70.0f, -35.0f, 7.0f, -2.5f, 1.5f, false, false });
    // The address is kept to show that the strip object itself moves up and is not replaced by a
    // new one with copied values.
    auto* formerVoice1 = &f.strip (1);

    panel.buttonClicked (&panel.getDeleteButton (0));
    ASSERT_EQ (panel.getNumVoices(), 2);
    EXPECT_EQ (f.editor.getHarmonyVoiceCount(), 2);
    EXPECT_EQ (&f.strip (0), formerVoice1);
    // The buttons have to be renumbered after a deletion, because the index in a button decides
    // which voice its next click removes.
    EXPECT_EQ (panel.getDeleteButton (0).voiceIndex, 0);
    EXPECT_EQ (panel.getDeleteButton (1).voiceIndex, 1);

    const auto& r = f.lastRecord();
    EXPECT_EQ (r.kind, editDeleteHarmonyVoice);
    EXPECT_EQ (r.index, 0);
    EXPECT_EQ (r.endFrame, -1);
    // Only the five values are recorded; the two switches given to restore are left out.
    EXPECT_EQ (r.before, (std::vector<float> { 70.0f, -35.0f, 7.0f, -2.5f, 1.5f }));

    // Without a button the last voice goes without a step; with none left nothing happens.
    const int steps = f.doc.getNumUndoSteps();
    // Three calls for two voices: the third one meets an empty panel.
    panel.buttonClicked (nullptr);
    panel.buttonClicked (nullptr);
    panel.buttonClicked (nullptr);
    EXPECT_EQ (panel.getNumVoices(), 0);
    EXPECT_EQ (f.editor.getHarmonyVoiceCount(), 0);
    EXPECT_EQ (f.doc.getNumUndoSteps(), steps);
    EXPECT_EQ (panel.getAddButton().getBounds(), juce::Rectangle<int> (8, 38, 22, 22));
    // Without voices the content needs only 74 pixels, so the minimum of 200 applies.
    EXPECT_EQ (panel.getHeight(), std::max (74, 200));

    // A delete button's own click deletes it (the framework's click outlives the button).
    panel.addVoice (false);
    panel.getDeleteButton (0).triggerClick();
    // triggerClick posts the click as a message; until it is dispatched the voice is still there.
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (panel.getNumVoices(), 0);
    EXPECT_EQ (f.lastRecord().kind, editDeleteHarmonyVoice);
}

TEST (HarmonizerPanel, AFinishedSliderChangeRecordsItsKindWithOldAndNewValue)
{
    Voices f;
    f.panel().addVoice (false);
    f.panel().addVoice (false);
    auto& s = f.strip (1);

    struct Case
    {
        juce::Slider* slider;
        double value;
        int32_t kind;
        float old;
    };
    // The old values are those of a new voice: volume 50 and everything else 0.
    const Case cases[] = { { &s.volumeSlider, 80.0, editHarmonyVoiceVolume, 50.0f },
                           { &s.panSlider, -40.0, editHarmonyVoicePan, 0.0f },
                           { &s.pitchSlider, 3.5, editHarmonyVoicePitch, 0.0f },
                           { &s.formantSlider, -1.2, editHarmonyVoiceFormants, 0.0f },
                           { &s.phaseSlider, 1.25, editHarmonyVoicePhase, 0.0f } };
    for (const auto& c : cases)
    {
        // Set silently, so that the end of the drag is what records the step, taking the old value
        // from the strip's committed one.
        c.slider->setValue (c.value, juce::dontSendNotification);
        s.sliderDragEnded (c.slider);
        const auto& r = f.lastRecord();
        EXPECT_EQ (r.kind, c.kind);
        // The change was made on the second of two strips, so an index of 0 would mean the strip
        // was not looked up.
        EXPECT_EQ (r.index, 1);
        EXPECT_EQ (r.endFrame, -1);
        EXPECT_FLOAT_EQ (r.valueBefore, c.old);
        EXPECT_FLOAT_EQ (r.valueAfter, (float) c.value);
    }
    // The committed value moves on: a second change of the volume starts from 80.
    s.volumeSlider.setValue (20.0, juce::dontSendNotification);
    s.sliderDragEnded (&s.volumeSlider);
    EXPECT_FLOAT_EQ (f.lastRecord().valueBefore, 80.0f);

    // A strip that is no longer listed records nothing.
    const int steps = f.doc.getNumUndoSteps();
    // This strip knows the panel as its owner but was never put into the panel's list, so no voice
    // index can be found for it.
    VoicePanel removed (f.panel());
    removed.sliderDragEnded (&removed.volumeSlider);
    // The same check on the panel's own entry point, without going through a slider.
    f.panel().pushVoiceChange (&removed, 0, 1.0f, 2.0f);
    EXPECT_EQ (f.doc.getNumUndoSteps(), steps);
}

TEST (VoicePanel, ZeroSemitonesFromThePitchMenuStillRecordsAStep)
{
    Voices f;
    f.panel().addVoice (false);
    auto& s = f.strip (0);

    // The menu: +12 st first, -12 st last, each result id = value + 13.
    juce::PopupMenu::MenuItemIterator it (s.pitchMenu);
    std::vector<std::pair<int, juce::String>> items;
    while (it.next())
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    // Twelve steps up, zero and twelve down make 25 items, so zero is at position 12.
    ASSERT_EQ (items.size(), 25u);
    EXPECT_EQ (items.front(), std::make_pair (25, juce::String ("+12 st")));
    EXPECT_EQ (items[12], std::make_pair (13, juce::String ("+0 st")));
    EXPECT_EQ (items.back(), std::make_pair (1, juce::String ("-12 st")));

    const int steps = f.doc.getNumUndoSteps();
    // A dismissed menu (0) records nothing; choosing 0 st when the pitch already is 0 records one.
    VoicePanelProbe::choose (s, 0);
    EXPECT_EQ (f.doc.getNumUndoSteps(), steps);
    // 13 - 13 = 0 semitones. The offset keeps every id at 1 or more, since the menu returns 0 when
    // it is dismissed; without it a choice of 0 st would look like no choice.
    VoicePanelProbe::choose (s, 13);
    ASSERT_EQ (f.doc.getNumUndoSteps(), steps + 1);
    EXPECT_EQ (f.lastRecord().kind, editHarmonyVoicePitch);
    EXPECT_EQ (f.lastRecord().valueBefore, 0.0f);
    EXPECT_EQ (f.lastRecord().valueAfter, 0.0f);
    // 20 - 13 = 7 semitones, which has to reach the record, the slider and the settings alike.
    VoicePanelProbe::choose (s, 20);
    EXPECT_EQ (f.lastRecord().valueAfter, 7.0f);
    EXPECT_EQ (s.pitchSlider.getValue(), 7.0);
    EXPECT_EQ (s.getVoiceSettings().pitch, 7.0f);
}


TEST (VoicePanel, ValueTextsAndColours)
{
    Voices f;
    f.panel().addVoice (false);
    auto& s = f.strip (0);

    // The side letter stands before the number on the left and after it on the right, and the
    // centre has none. Each text is also read back, so typing "L 35" gives -35.
    const std::pair<double, const char*> pans[] = { { 0.0, "0" }, { -35.0, "L 35" }, { 35.0, "35 R" }, { -100.0, "L 100" } };
    for (const auto& [value, text] : pans)
    {
        EXPECT_EQ (s.panSlider.getTextFromValue (value), text);
        EXPECT_EQ (s.panSlider.getValueFromText (text), value) << text;
    }
    EXPECT_EQ (s.volumeSlider.getTextFromValue (50.0), "50 %");
    EXPECT_EQ (s.pitchSlider.getTextFromValue (-3.5), "-3.5 st");
    EXPECT_EQ (s.phaseSlider.getTextFromValue (1.5), "1.50");

    // Grey at the centre, red above, blue below (the menu's items use the same rule).
    EXPECT_EQ (VoicePanel::valueColour (0.5), juce::Colour (0xFFD2D2D2));
    EXPECT_EQ (VoicePanel::valueColour (1.0), juce::Colour (255, 76, 76));
    EXPECT_EQ (VoicePanel::valueColour (0.0), juce::Colour (76, 76, 255));

    // A new strip's volume 50 turns grey once its asynchronous notice arrives; the others keep
    // their first colour until their value changes.
    EXPECT_EQ (s.volumeSlider.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFF0F0F0));
    // Called directly in place of the notice still waiting in the message queue, so only the
    // volume slider gets its new colour here.
    s.sliderValueChanged (&s.volumeSlider);
    EXPECT_EQ (s.volumeSlider.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFD2D2D2));
    EXPECT_EQ (s.panSlider.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFF0F0F0));
    // A synchronous notice recolours at once. The top of the range, +12, counts as 1.0 for the
    // colour rule.
    s.pitchSlider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (s.pitchSlider.findColour (juce::Slider::textBoxTextColourId), VoicePanel::valueColour (1.0));
}

TEST (VoicePanel, SoloMutesTheOthersAndItsReleaseUnmutesAll)
{
    Voices f;
    for (int i = 0; i < 3; ++i)
        f.panel().addVoice (false);
    auto& a = f.strip (0);
    auto& b = f.strip (1);
    auto& c = f.strip (2);
    c.muteButton.setToggleState (true, juce::dontSendNotification);   // muted by hand
    // Both switches are set silently, so no strip has reacted to them yet when the first one is
    // soloed.
    b.soloButton.setToggleState (true, juce::dontSendNotification);

    a.soloButton.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (a.getVoiceSettings().solo);
    EXPECT_FALSE (a.getVoiceSettings().mute);
    // The new solo takes over: the strip that was soloed before loses its solo and is muted like
    // the rest.
    EXPECT_TRUE (b.getVoiceSettings().mute);
    EXPECT_FALSE (b.getVoiceSettings().solo);
    EXPECT_TRUE (c.getVoiceSettings().mute);

    a.soloButton.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_FALSE (a.getVoiceSettings().solo);
    EXPECT_FALSE (b.getVoiceSettings().mute);
    // This strip was muted by hand before the solo; the release clears that mute too and does not
    // bring it back.
    EXPECT_FALSE (c.getVoiceSettings().mute);

    // Neither is an undo step.
    EXPECT_EQ (f.doc.getNumUndoSteps(), 0);
}

TEST (HarmonizerPanel, UndoAndRedoOfVoiceEditsRestoreTheStrips)
{
    Voices f;
    auto& panel = f.panel();
    panel.getAddButton().onClick();
    panel.getAddButton().onClick();
    auto& s = f.strip (1);
    s.volumeSlider.setValue (90.0, juce::dontSendNotification);
    s.sliderDragEnded (&s.volumeSlider);
    // Restoring sets the strip without recording a step. The history therefore holds four: two
    // adds, the volume change and the deletion that follows.
    s.restore ({ 90.0f, 20.0f, 3.0f, 4.0f, 0.5f, false, true });
    panel.buttonClicked (&panel.getDeleteButton (1));

    f.editor.undoSteps (1);   // the deletion: the voice comes back with its values, mute off
    ASSERT_EQ (panel.getNumVoices(), 2);
    const auto back = f.strip (1).getVoiceSettings();
    EXPECT_EQ (back.volume, 90.0f);
    EXPECT_EQ (back.phase, 0.5f);
    EXPECT_FALSE (back.mute);
    // The committed value must come back too, or the next volume change would record a wrong old
    // value.
    EXPECT_EQ (f.strip (1).committed[0], 90.0f);

    // Undoing a value change keeps the strip's mute (mute and solo are not part of the history).
    f.strip (1).muteButton.setToggleState (true, juce::dontSendNotification);
    // The button was toggled silently, so the strip's settings are published by hand.
    f.strip (1).publishSettings();
    f.editor.undoSteps (1);
    EXPECT_EQ (f.strip (1).getVoiceSettings().volume, 50.0f);
    EXPECT_TRUE (f.strip (1).getVoiceSettings().mute);

    // The two steps left are the adds, so undoing both empties the panel.
    f.editor.undoSteps (2);
    EXPECT_EQ (panel.getNumVoices(), 0);
    EXPECT_EQ (f.editor.getHarmonyVoiceCount(), 0);
    // Redoes both adds and the volume change, but not yet the deletion.
    f.editor.redoSteps (3);
    EXPECT_EQ (panel.getNumVoices(), 2);
    EXPECT_EQ (f.strip (1).getVoiceSettings().volume, 90.0f);
    EXPECT_EQ (f.editor.getHarmonyVoiceCount(), 2);
    f.editor.redoSteps (1);
    EXPECT_EQ (panel.getNumVoices(), 1);
    EXPECT_EQ (f.editor.getHarmonyVoiceCount(), 1);
}

TEST (HarmonizerPanel, PaintsStripsOnItsGradient)
{
    Voices f;
    f.panel().addVoice (false);
    f.panel().addVoice (false);
    f.strip (1).restore ({ 80.0f, -35.0f, 7.0f, -3.0f, 1.0f, true, false });
    // The sliders' colour notices have to arrive before painting, or the image would show the
    // first colours.
    ASSERT_TRUE (test::dispatchPendingMessages());
    const auto image = paintToImage (f.panel());
    // The picture is written only when the variable names a folder; a normal run leaves no file
    // behind.
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOTS", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("harmony-panel.png"));
        // The stream opens an existing file at its end. Going back to 0 and truncating replaces an
        // old picture instead of appending to it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // The strip's top colour (brightness-scaled at the default 1.25) inside strip 0.
    EXPECT_GT (countPixelsNear (image, juce::Colour (0xFF343434).withMultipliedBrightness (1.25f), 3), 100);
}

} // namespace
} // namespace test
} // namespace harlune
