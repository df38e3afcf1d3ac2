/*
 * Works the automatic pitch correction panel through its sliders, toggles, buttons and keys, and
 * checks the pitch curves, undo steps and visibility that follow. A probe reaches the controls,
 * and a fixture builds a track panel with known notes and opens the correction panel through it. A
 * slider moved with a synchronous notification writes a preview into a source's pitch, while
 * basePitch keeps the stored curve. Discarding sets pitch back to basePitch; confirming brings the
 * result into basePitch as one undo step. The tests therefore read pitch for the preview and
 * basePitch for what is stored.
 */
#include "TrackPanelTestSupport.h"

#include "support/TestImages.h"
#include "support/Waiting.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{

/** Reaches the panel's controls. */
struct AutoPitchCorrectPanelProbe
{
    // Hands out references to the live controls, so a test moves the same sliders and presses the
    // same buttons as a user. The struct stands outside the unnamed namespace, where it would be a
    // different type from the one a friend declaration in harlune can name.
    static juce::Slider& notes (AutoPitchCorrectPanel& p) { return p.notesSlider; }
    static juce::Slider& amount (AutoPitchCorrectPanel& p) { return p.amountSlider; }
    static juce::Slider& minimumLength (AutoPitchCorrectPanel& p) { return p.minimumLengthSlider; }
    static juce::ToggleButton& scaleToggle (AutoPitchCorrectPanel& p) { return p.scaleToggle; }
    static juce::ToggleButton& midiToggle (AutoPitchCorrectPanel& p) { return p.midiToggle; }
    static juce::Button& cancel (AutoPitchCorrectPanel& p) { return p.cancelButton; }
    static juce::Button& ok (AutoPitchCorrectPanel& p) { return p.okButton; }
};

namespace
{

using Probe = AutoPitchCorrectPanelProbe;

/** A panel over two sources: source 0 with notes 0.25, 0.35 and 0.4 semitone sharp of 60, 62 and
    64 (the last 0.46 s long), and source 1 whose note nobody selects. */
struct CorrectionFixture
{
    CorrectionFixture()
    {
        auto& a = f.addSource (0, test::makeSource (600, { { 20, 200, 60.25f, true, true }, { 200, 400, 62.35f, true, true },
                                                           { 400, 480, 64.4f, true, true } }));
        // Gives each note a flat curve at its own pitch, from its start up to but not including
        // its end. Both curves begin equal, so any later difference between them is a preview.
        for (size_t k = 0; k < a.notes.size(); ++k)
        {
            for (int i = a.notes[k].start; i < a.notes[k].end; ++i)
                a.basePitch[(size_t) i] = a.pitch[(size_t) i] = a.notes[k].pitch;
            // One empty entry for each note, so that the list matches the notes in length.
            a.fadeCurves.push_back ({});
        }
        a.pitchColour.assign (600, 0.0f);
        // The clip covers all 600 frames. The last note's 80 frames last 0.46 s, so a frame is
        // about 5.8 ms.
        f.addClip (1, 0, 0.0, 0.0, 600.0 * a.frameDuration);

        auto& b = f.addSource (1, test::makeSource (100, {}));
        // A range left over in a source that no correction touches, so that the discard test can
        // tell whether every source is cleared.
        b.activeFirst = 3;
        b.activeLast = 9;

        // The notes were written straight into the sources, so the cache has to be rebuilt before
        // the panel can work with them.
        f.panel->rebuildNoteCache();
        f.viewport.setSize (900, 500);
    }

    TrackAnalysis& source() { return *f.arrangement.getSource (0); }
    AutoPitchCorrectPanel& panel() { return TrackPanelProbe::autoPitchCorrectPanel (*f.panel); }
    // Acts as a toggle: called while the panel is showing, it closes it again.
    void open() { f.panel->showAutoPitchCorrectPanel(); }
    // Counts previews by the times the editor had to tell the other editors. Tests compare it with
    // an earlier reading, not with a fixed number.
    int previews() const { return f.editor.otherEditorsTold; }

    test::PanelFixture f;
};

// The fixture is a struct of its own, so that a test can also create fresh ones inside a loop.
struct CorrectionPanel : ::testing::Test, CorrectionFixture
{
};

TEST_F (CorrectionPanel, TitlesAndSlidersOnOpening)
{
    auto& p = panel();
    const std::vector<std::pair<int, juce::String>> titles {
        { -1, "Automatic Pitch Correction" },
        { 0, "Automatic Pitch Correction" },
        { 1, "Automatic Pitch Correction - (1 Selected Note)" },
        { 12, "Automatic Pitch Correction - (12 Selected Notes)" },
    };
    for (const auto& [count, title] : titles)
    {
        // Moves the sliders away from 100, 0 and 0 first, so that the checks below prove a reset
        // in each round. Counts of 0 and less leave the title without a number.
        Probe::notes (p).setValue (30.0, juce::dontSendNotification);
        Probe::amount (p).setValue (70.0, juce::dontSendNotification);
        Probe::minimumLength (p).setValue (0.4, juce::dontSendNotification);
        p.setSelectedNoteCount (count);
        EXPECT_EQ (p.getTitleText(), title);
        EXPECT_EQ (Probe::notes (p).getValue(), 100.0);
        EXPECT_EQ (Probe::amount (p).getValue(), 0.0);
        EXPECT_EQ (Probe::minimumLength (p).getValue(), 0.0);
    }
    EXPECT_EQ (p.getWidth(), 290);
    EXPECT_EQ (p.getHeight(), 235);
    EXPECT_EQ (Probe::notes (p).getTextFromValue (100.0), "100 %");
    EXPECT_EQ (Probe::minimumLength (p).getTextFromValue (0.25), "0.25 sec");
}

TEST_F (CorrectionPanel, SlidersPassTheirThresholdAndAmount)
{
    open();
    auto& p = panel();
    auto& a = source();

    // Notes 40 % is threshold 0.3: the note 0.25 off stays, 0.35 and 0.4 off qualify.
    Probe::amount (p).setValue (100.0, juce::sendNotificationSync);
    // Frames 100, 300 and 440 lie in the first, second and third note, so each check stands for
    // one note.
    Probe::notes (p).setValue (40.0, juce::sendNotificationSync);
    EXPECT_EQ (a.pitch[100], 60.25f);
    EXPECT_FLOAT_EQ (a.pitch[300], 62.0f);
    EXPECT_FLOAT_EQ (a.pitch[440], 64.0f);

    // Amount 75 % goes three quarters of the way.
    Probe::amount (p).setValue (75.0, juce::sendNotificationSync);
    // 64.4 - 0.3 = 64.1, although the preview before had already reached 64.0. Each preview starts
    // again from the stored curve and does not build on the last one.
    EXPECT_NEAR (a.pitch[440], 64.4f - 0.75f * 0.4f, 1e-5);
    EXPECT_EQ (a.basePitch[440], 64.4f);

    // Min Note Length 0.5 s leaves the 0.46 s note out.
    Probe::minimumLength (p).setValue (0.5, juce::sendNotificationSync);
    // A note that no longer qualifies returns to its stored pitch. The second one, 200 frames
    // long, still does: 62.35 - 0.2625 = 62.0875.
    EXPECT_EQ (a.pitch[440], 64.4f);
    EXPECT_NEAR (a.pitch[300], 62.35f - 0.75f * 0.35f, 1e-5);
}

TEST_F (CorrectionPanel, DiscardTakesThePreviewBackAndClearsEveryCorrectedRange)
{
    open();
    auto& p = panel();
    auto& a = source();
    Probe::amount (p).setValue (100.0, juce::sendNotificationSync);
    // Makes sure that there is a preview to take back. Without it the comparison after the discard
    // would hold even if nothing was done.
    ASSERT_NE (a.pitch, a.basePitch);
    ASSERT_EQ (p.getParentComponent(), f.panel.get());

    p.discardCorrection();
    EXPECT_EQ (a.pitch, a.basePitch);
    // Includes source 1, whose range of 3 to 9 was set by the fixture and not by a correction.
    for (const auto& [id, s] : f.arrangement.sources)
    {
        EXPECT_EQ (s->activeFirst, -1) << id;
        EXPECT_EQ (s->activeLast, -1) << id;
    }
    EXPECT_EQ (p.getParentComponent(), nullptr);
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);

    // Without a parent it still resets and hides.
    p.discardCorrection();
    EXPECT_FALSE (p.isVisible());
}

TEST_F (CorrectionPanel, ConfirmMakesOneUndoStepAndHides)
{
    open();
    auto& p = panel();
    auto& a = source();
    // A copy and not a reference, because confirming overwrites the stored curve and undo is
    // compared with this one.
    const auto stored = a.basePitch;
    Probe::amount (p).setValue (100.0, juce::sendNotificationSync);
    // The click is delivered as a message, so nothing is confirmed until the dispatch.
    Probe::ok (p).triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());

    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_FLOAT_EQ (a.basePitch[300], 62.0f);
    EXPECT_EQ (p.getParentComponent(), nullptr);
    EXPECT_FALSE (p.isVisible());

    f.arrangement.undo (true);
    EXPECT_EQ (a.basePitch, stored);
}

TEST_F (CorrectionPanel, TheTwoTogglesExcludeEachOtherWithOnePreview)
{
    // A valid scale, C major, is set before opening because the scale toggle is disabled without
    // one.
    f.editor.scale = packScale (0, 0);
    open();
    auto& p = panel();
    auto& scale = Probe::scaleToggle (p);
    auto& midi = Probe::midiToggle (p);
    EXPECT_FALSE (midi.isEnabled());

    p.setMidiReferenceAvailable (true);
    // Switched on silently, so the click below starts with the other toggle on and the preview
    // count untouched.
    midi.setToggleState (true, juce::dontSendNotification);

    const int before = previews();
    scale.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (scale.getToggleState());
    EXPECT_FALSE (midi.getToggleState());
    // One preview and not two: the toggle that gets switched off must not cause one of its own.
    EXPECT_EQ (previews(), before + 1);

    midi.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (midi.getToggleState());
    EXPECT_FALSE (scale.getToggleState());
    EXPECT_EQ (previews(), before + 2);

    // Taking the MIDI reference away switches its toggle off; the states survive a reopening.
    p.setMidiReferenceAvailable (false);
    EXPECT_FALSE (midi.isEnabled());
    EXPECT_FALSE (midi.getToggleState());
    scale.setToggleState (true, juce::dontSendNotification);
    p.discardCorrection();
    open();
    EXPECT_TRUE (scale.getToggleState());
}

TEST_F (CorrectionPanel, TheScaleToggleFollowsTheSideBarsScale)
{
    auto& p = panel();
    auto& scale = Probe::scaleToggle (p);

    // The root counts semitones from C, so 9 is A, and scale index 1 is minor.
    f.editor.scale = packScale (9, 1);
    p.updateScaleLabel();
    EXPECT_EQ (scale.getButtonText(), "Snap To Scale (A - Minor)");
    EXPECT_TRUE (scale.isEnabled());
    scale.setToggleState (true, juce::dontSendNotification);

    f.editor.scale = packScale (0, 0);
    p.updateScaleLabel();
    EXPECT_EQ (scale.getButtonText(), "Snap To Scale (C - Major)");
    // Changing from one valid scale to another keeps the toggle on.
    EXPECT_TRUE (scale.getToggleState());

    // "-" in either chooser, or a scale beyond the list: no scale.
    for (const int64_t none : { (int64_t) -1, packScale (0, 99), packScale (12, 0) })
    {
        // Each round switches the toggle off, so it is switched on again for the next value. Root
        // 12 is one past the last valid root, 11.
        scale.setToggleState (true, juce::dontSendNotification);
        f.editor.scale = none;
        p.updateScaleLabel();
        EXPECT_EQ (scale.getButtonText(), "Snap To Scale");
        EXPECT_FALSE (scale.isEnabled());
        EXPECT_FALSE (scale.getToggleState());
    }

    // Hidden, a scale change only relabels; shown, it previews again (the panel's setScaleHighlight).
    const int before = previews();
    // Both are needed: the label is made from the editor's scale, and the call tells the panel
    // that it changed.
    f.editor.scale = packScale (2, 0);
    f.panel->setScaleHighlight (2, 0);
    EXPECT_EQ (scale.getButtonText(), "Snap To Scale (D - Major)");
    EXPECT_EQ (previews(), before);
    open();
    // Read after opening, so that a preview made by the opening itself is not counted. The scale
    // is the same as before, and the call still previews.
    const int opened = previews();
    f.panel->setScaleHighlight (2, 0);
    EXPECT_EQ (previews(), opened + 1);
}

TEST_F (CorrectionPanel, EscapeDiscardsReturnConfirmsOtherKeysPass)
{
    struct Case { juce::KeyPress key; bool handled; int steps; };
    const std::vector<Case> cases {
        { juce::KeyPress (juce::KeyPress::escapeKey), true, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), true, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0), true, 0 },
        { juce::KeyPress (juce::KeyPress::returnKey), true, 1 },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0), true, 1 },
        { juce::KeyPress ('x'), false, 0 },
        { juce::KeyPress (juce::KeyPress::spaceKey), false, 0 },
    };
    for (const auto& c : cases)
    {
        // A fresh fixture for each key, since a handled key closes the panel and Return leaves an
        // undo step behind.
        CorrectionFixture fixture;
        fixture.open();
        auto& p = fixture.panel();
        // Gives Escape a preview to discard and Return a change to store.
        Probe::amount (p).setValue (100.0, juce::sendNotificationSync);
        EXPECT_EQ (p.keyPressed (c.key), c.handled) << c.key.getTextDescription();
        EXPECT_EQ (p.isVisible(), ! c.handled) << c.key.getTextDescription();
        EXPECT_EQ (fixture.f.arrangement.getNumUndoSteps(), c.steps) << c.key.getTextDescription();
        // Handled without an undo step means Escape, the one case in which the preview must be
        // gone. Held modifier keys make no difference to either key.
        if (c.handled && c.steps == 0)
        {
            EXPECT_EQ (fixture.source().pitch, fixture.source().basePitch);
        }
    }
}

TEST_F (CorrectionPanel, TheCorrectionButtonAndKeyToggleThePanelInPitchModeOnly)
{
    open();
    EXPECT_TRUE (panel().isVisible());
    open();
    EXPECT_FALSE (panel().isVisible());

    // The panel is closed at this point, so the next call would open it if the mode did not
    // prevent that.
    f.panel->editMode = TrackPanel::timingMode;
    open();
    EXPECT_FALSE (panel().isVisible());
}

TEST_F (CorrectionPanel, Painting)
{
    auto& p = panel();
    f.editor.scale = packScale (0, 0);
    p.setSelectedNoteCount (3);
    Probe::amount (p).setValue (60.0, juce::dontSendNotification);
    // The panel is painted without being opened, so its layout is run by hand.
    p.resized();
    const auto image = test::paintToImage (p);
    {
        // Kept for looking at.
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-correction-panel.png");
        // Removed first because the stream would write behind the old content. The block closes
        // the stream before the checks begin.
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    // The expected colours are scaled by the current brightness, so the checks do not depend on
    // its setting.
    const float m = brightnessFactor();
    EXPECT_EQ (image.getPixelAt (5, 5), scaled (0xFF303030, m));
    EXPECT_EQ (image.getPixelAt (0, 100), scaled (0xFF262626, m));                  // the frame
    EXPECT_EQ (image.getPixelAt (200, 198), scaled (0xFF2C2C2C, m));               // the inner box below the toggles
    EXPECT_EQ (image.getPixelAt (50, 225), scaled (0xFF303030, m));                // beside the buttons
    // Smoothed text has few pixels of the exact colour, so those within a distance of 40 count,
    // and more than 50 of them show that text was drawn.
    EXPECT_GT (test::countPixelsNear (image, juce::Colour (0xFFF0F0F0), 40), 50); // the texts
}

} // namespace
} // namespace harlune
