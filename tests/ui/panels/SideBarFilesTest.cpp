/*
 * Drives a real side bar against a fake editor and checks what its file sections and its accessors
 * do to three places: the side bar's own controls, the track panel or arrangement behind it, and
 * the settings. Each test builds its own fixture, feeds it a file, a queued file chooser answer or
 * a direct call, and then reads the results back. Changes sent with sendNotificationSync show at
 * once, while button clicks are posted and need dispatchMessages() before anything can be checked.
 * The last group also runs key detection through an adapter that forwards to the side bar.
 */
#include "SideBarTestSupport.h"

#include "model/Scales.h"
#include "session/intake/DetectedScales.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace harlune
{

// Hands out the panel's midiToggle by reference, so a test can both read and set it. It stands
// outside the unnamed namespace below, where a friend declaration in another file could not name
// it.
struct AutoPitchCorrectPanelProbe
{
    static juce::ToggleButton& midiToggle (AutoPitchCorrectPanel& p) { return p.midiToggle; }
};

namespace
{

using test::SideBarFixture;

/** A folder of MIDI files for one test. */
struct MidiFiles
{
    // The folder member already has its path when this body runs. The directory must exist on disk
    // before write() opens a stream in it, since the stream does not create missing parent
    // folders.
    MidiFiles() { folder.createDirectory(); }
    // The tests declare this object before the side bar fixture, so the fixture is destroyed first
    // and the folder outlives the side bar that read from it.
    ~MidiFiles() { folder.deleteRecursively(); }

    // Writes one track per entry of trackNames, each with a single note, and returns the file. A
    // null entry gives a track without a name event. The keys count up from 60, so { "Lead Vocal",
    // "Piano", "Backing Vocals" } holds the notes 60, 61 and 62, and a note number tells which
    // track was chosen. The stream is closed by the time the caller has the result.
    juce::File write (const juce::String& name, const std::vector<const char*>& trackNames)
    {
        juce::MidiFile file;
        // With 96 ticks to a quarter note, the note-off at tick 96 makes each note one quarter
        // long. No tempo or time signature event is written, so a reader falls back to the MIDI
        // defaults of 120 BPM and 4/4.
        file.setTicksPerQuarterNote (96);
        int key = 60;
        for (const auto* trackName : trackNames)
        {
            juce::MidiMessageSequence t;
            // Meta event type 3 is the track name in a standard MIDI file.
            if (trackName != nullptr)
                t.addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0);
            t.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), 0);
            // The increment comes after the key is used, so the note-off matches its note-on and
            // the next track starts one key higher.
            t.addEvent (juce::MidiMessage::noteOff (1, key++), 96);
            file.addTrack (t);
        }
        const auto f = folder.getChildFile (name);
        // A JUCE output stream appends to a file that already exists, so a name must not be
        // written twice in the same folder.
        juce::FileOutputStream out (f);
        // Type 1 keeps the tracks separate and simultaneous, which the track chooser needs.
        file.writeTo (out, 1);
        return f;
    }

    juce::File folder = test::uniqueTestFolder ("sidebar-midi");
};

// Loads three tracks of which two have a vocal name, then follows the effects on the controls, the
// arrangement and the double-click snap choice, and finally loads a file without track names over
// the first.
TEST (SideBarFiles, LoadingAMidiReference)
{
    MidiFiles files;
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.loadMidiReferenceFile (files.write ("Song.mid", { "Lead Vocal", "Piano", "Backing Vocals" }));

    EXPECT_EQ (s.midiTrackComboBox.getNumItems(), 3);
    // Item ids count from 1 in track order. "Lead Vocal" (1) and "Backing Vocals" (3) both match,
    // and the later one wins.
    EXPECT_EQ (s.midiTrackComboBox.getSelectedId(), 3) << "the last vocal track";
    EXPECT_TRUE (s.showMidiReferenceButton.getToggleState());
    EXPECT_TRUE (s.showsMidiReference());
    EXPECT_EQ (s.midiOpenButton.getButtonText(), "Remove");
    EXPECT_EQ (s.midiFileLabel.getText(), "Song.mid");
    // The file carries no tempo of its own, so these are the MIDI defaults.
    EXPECT_EQ (s.midiTempoButton.getButtonText(), "Use 4/4 Beat and 120.00 BPM");
    EXPECT_TRUE (s.midiTempoButton.isEnabled());
    EXPECT_TRUE (s.doubleClickSnapComboBox.isItemEnabled (3));
    // Filling the track list, choosing a track and switching the display on count together as one
    // change of the document.
    EXPECT_EQ (f.editor.documentChanges, 1);

    // The document's reference notes follow the chosen track and the transpose.
    const auto& notes = f.panel.arrangement.referenceNotes;
    // An assertion rather than an expectation, because the lines below index into the chosen
    // track.
    ASSERT_EQ (notes.tracks.size(), 3u);
    EXPECT_EQ (notes.chooserId, 3);
    // The third track has key 60 + 2 = 62, which shows that the chosen track and not merely its id
    // has reached the arrangement.
    EXPECT_EQ (notes.chosen()[0].noteNumber, 62);
    s.midiTransposeSlider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (f.panel.arrangement.referenceNotes.offset, 5.0);

    // "Midi Ref." as double-click snap falls back to "Pitch Center" when the reference is hidden.
    s.doubleClickSnapComboBox.setSelectedId (3, juce::dontSendNotification);
    // The snap choice was set without a notification, so the fallback checked next can come only
    // from hiding the reference.
    s.showMidiReferenceButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (s.doubleClickSnapComboBox.getSelectedId(), 1);
    EXPECT_EQ (f.panel.arrangement.referenceNotes.chooserId, 0) << "hidden: no reference to snap to";
    s.showMidiReferenceButton.setToggleState (true, juce::sendNotificationSync);

    // Without a vocal track the first is chosen.
    s.loadMidiReferenceFile (files.write ("Other.mid", { nullptr, nullptr }));
    // Neither track has a name, so no vocal track is found and the choice goes to id 1.
    EXPECT_EQ (s.midiTrackComboBox.getSelectedId(), 1);
    // getItemText takes an index from 0, unlike the ids, so index 1 is the second track, named by
    // its position.
    EXPECT_EQ (s.midiTrackComboBox.getItemText (1), "Track 2");
}

// A failed load must report the error and leave the reference, its label and its track list as
// they were.
TEST (SideBarFiles, AnUnreadableMidiFileKeepsThePreviousReference)
{
    MidiFiles files;
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.loadMidiReferenceFile (files.write ("Song.mid", { "Lead" }));
    const auto bad = files.folder.getChildFile ("Broken.mid");
    // Plain text lacks the header chunk a MIDI file begins with, so parsing fails although the
    // file exists and can be opened.
    bad.replaceWithText ("not a midi file");

    s.loadMidiReferenceFile (bad);
    EXPECT_EQ (f.editor.errors, std::vector<juce::String> { "Error: Could not read the midi file..." });
    EXPECT_EQ (s.getMidiReference().fileName, "Song.mid");
    EXPECT_EQ (s.midiFileLabel.getText(), "Song.mid");
    EXPECT_EQ (s.midiTrackComboBox.getNumItems(), 1);
    // The one change comes from loading Song.mid. The failed load must not mark the document.
    EXPECT_EQ (f.editor.documentChanges, 1);
}

// Takes the button through its two roles: it opens a file while no reference is loaded and removes
// the reference once there is one. Between the two, the tempo button is tried on the loaded file.
TEST (SideBarFiles, TheMidiOpenButton)
{
    MidiFiles files;
    SideBarFixture f;
    auto& s = *f.sideBar;

    // Cancelled: nothing changes.
    s.midiOpenButton.triggerClick();
    // triggerClick only posts the click, so the handler has not run until the messages are
    // dispatched.
    test::dispatchMessages();
    // No answer was queued, which the fake chooser reports as a cancelled dialog. The title shows
    // that it was asked nonetheless.
    EXPECT_EQ (f.editor.chooser.titles, std::vector<juce::String> { "Open Midi File..." });
    EXPECT_EQ (f.editor.chooser.lastPatterns, "*.mid;*.midi");
    EXPECT_EQ (f.editor.documentChanges, 0);
    EXPECT_EQ (s.midiOpenButton.getButtonText(), "Open");

    // Answers are queued before the click, because the chooser is asked while the messages are
    // dispatched.
    f.editor.chooser.answers.push_back (files.write ("Song.mid", { "Lead" }));
    s.midiOpenButton.triggerClick();
    test::dispatchMessages();
    EXPECT_EQ (s.midiOpenButton.getButtonText(), "Remove");

    // "Use 4/4 Beat and 120.00 BPM" writes the reference's tempo into the fields.
    s.bpmField.setText ("90", juce::sendNotificationSync);
    // The field was set to 90 first, so the 120.00 below must have been written by this click and
    // is not the default left standing.
    s.midiTempoButton.triggerClick();
    test::dispatchMessages();
    EXPECT_EQ (s.bpmField.getText(), "120.00");
    EXPECT_EQ (s.beatField.getText(), "4/4");

    // With a reference loaded the same button removes it, and no chooser answer is needed.
    s.midiOpenButton.triggerClick();
    test::dispatchMessages();
    EXPECT_EQ (s.midiOpenButton.getButtonText(), "Open");
    EXPECT_FALSE (s.getMidiReference().isLoaded());
    EXPECT_FALSE (s.showMidiReferenceButton.getToggleState());
    EXPECT_FALSE (s.midiTrackComboBox.isEnabled());
    EXPECT_EQ (s.midiTempoButton.getButtonText(), "-");
    // The arrangement must lose the tracks too, or notes could still snap to a reference that no
    // longer shows.
    EXPECT_TRUE (f.panel.arrangement.referenceNotes.tracks.empty());
}

// The panel's toggle depends on a reference that is both loaded and shown, so it is checked with
// none loaded, with one shown and with one hidden.
TEST (SideBarFiles, TheCorrectionPanelSnapsToTheReferenceOnlyWhileItIsShown)
{
    MidiFiles files;
    SideBarFixture f;
    auto& s = *f.sideBar;
    // The reference points into the panel that f owns, so it stays valid for the whole test.
    auto& toggle = AutoPitchCorrectPanelProbe::midiToggle (f.panel.panel->getAutoPitchCorrectPanel());

    // A transpose change also updates the reference state, and with no tracks loaded that must not
    // enable the toggle.
    s.midiTransposeSlider.setValue (3.0, juce::sendNotificationSync);   // no reference loaded
    EXPECT_FALSE (toggle.isEnabled());

    s.loadMidiReferenceFile (files.write ("Song.mid", { "Lead" }));
    EXPECT_TRUE (toggle.isEnabled());
    // Switched on quietly, so that the check after hiding can tell a toggle that was cleared from
    // one that was never on.
    toggle.setToggleState (true, juce::dontSendNotification);

    s.showMidiReferenceButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (toggle.isEnabled());
    EXPECT_FALSE (toggle.getToggleState()) << "switched off with its enablement";
}

// Covers a file that can't be read, a successful load and the removal, in that order on one side
// bar, so the second load also shows that a failure leaves nothing behind.
TEST (SideBarFiles, TheBackgroundTrack)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    const juce::File file ("/music/Band.wav");

    // Without a reader nothing shows as loaded.
    f.editor.backgroundReadable = false;
    // The file need not exist: the fake editor's backgroundReadable flag decides whether the load
    // succeeds.
    f.editor.chooser.answers.push_back (file);
    s.backgroundOpenButton.triggerClick();
    test::dispatchMessages();
    EXPECT_EQ (f.editor.chooser.titles.back(), "Open Background File...");
    EXPECT_EQ (f.editor.chooser.lastPatterns, "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3");
    EXPECT_EQ (f.editor.errors, std::vector<juce::String> { "Error: Could not read audio file..." });
    // Label and button text must stay in the unloaded state, so the next click opens the chooser
    // again instead of removing something.
    EXPECT_EQ (s.backgroundFileLabel.getText(), "-");
    EXPECT_EQ (s.backgroundOpenButton.getButtonText(), "Open");

    f.editor.backgroundReadable = true;
    f.editor.chooser.answers.push_back (file);
    s.backgroundOpenButton.triggerClick();
    test::dispatchMessages();
    EXPECT_EQ (s.backgroundFileLabel.getText(), "Band.wav");
    EXPECT_EQ (s.getBackgroundPath(), "/music/Band.wav");
    EXPECT_EQ (s.backgroundOpenButton.getButtonText(), "Remove");

    s.backgroundOpenButton.triggerClick();
    test::dispatchMessages();
    // The removal is passed on to the editor. Clearing the label alone would leave the track in
    // place there.
    EXPECT_EQ (f.editor.backgroundRemovals, 1);
    EXPECT_EQ (s.backgroundFileLabel.getText(), "-");
    EXPECT_EQ (s.getBackgroundPath(), "");
    EXPECT_EQ (s.backgroundOpenButton.getButtonText(), "Open");
}

//==================================================================================================
// Accessors

TEST (SideBarAccessors, PreviewAndCursorToggles)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    // A zero is not kept as an extension: the pair (0, 0) is stored as "1,1", while (3, -2) below
    // is stored unchanged.
    s.setPreviewAutoCycleAdd (packExtensionPair (0, 0));
    EXPECT_EQ (f.panel.settings.getValue ("PreviewAutoCycleAdd"), "1,1");
    s.setPreviewAutoCycleAdd (packExtensionPair (3, -2));
    EXPECT_EQ (f.panel.settings.getValue ("PreviewAutoCycleAdd"), "3,-2");

    // The settings start out empty and the option off, so the first call turns it on and the
    // second off. The panel's followPlayhead flag goes with the setting.
    s.toggleScrollCursor();
    EXPECT_TRUE (f.panel.settings.getBoolValue ("ScrollCursor"));
    EXPECT_TRUE (f.panel.panel->followPlayhead);
    s.toggleScrollCursor();
    EXPECT_FALSE (f.panel.settings.getBoolValue ("ScrollCursor"));

    s.togglePreviewEditingSound();
    EXPECT_TRUE (s.isPreviewEditingSoundOn());
    EXPECT_TRUE (f.panel.settings.getBoolValue ("PreviewEditingSound"));
}

// Switching the option on scrolls only when the play position is out of view, so both cases are
// tried.
TEST (SideBarAccessors, FollowCursorBringsThePlayPositionIntoView)
{
    SideBarFixture f;
    auto& panel = *f.panel.panel;
    // The zoom and the view width are read after this, since the expected position below is
    // computed from them.
    f.panel.settle();
    const float z = panel.pixelsPerSecond;
    const int w = f.panel.viewport.getViewWidth();

    // Inside the visible range: the view stays.
    f.editor.playPosition = 0.5;
    const int x = panel.getX();
    f.sideBar->followCursorButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel.getX(), x);
    EXPECT_TRUE (panel.followPlayhead);

    // Beyond it: the play position lands at a sixteenth of the visible width.
    f.sideBar->followCursorButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (panel.followPlayhead);
    f.editor.playPosition = 20.0;
    f.sideBar->followCursorButton.setToggleState (true, juce::sendNotificationSync);
    // The panel is moved left inside the viewport, so its x is the wanted screen position minus
    // the pixel of the play position. With w = 800 and z = 100 that is 50 - 2000 = -1950. Both
    // parts are cut to whole pixels separately, and rounding their sum instead could be off by
    // one.
    EXPECT_EQ (panel.getX(), (int) ((float) w * 0.0625f) - (int) (z * 20.0f));
    EXPECT_TRUE (f.panel.settings.getBoolValue ("ScrollCursor"));
}

TEST (SideBarAccessors, TheTooltipSwitchIsAValue)
{
    SideBarFixture f;
    auto& value = f.sideBar->getShowTooltipsValue();
    EXPECT_TRUE ((bool) value.getValue());
    f.sideBar->showTooltipsButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) value.getValue());
    // The default passed here is true, so a false result proves that the value was written.
    EXPECT_FALSE (f.panel.settings.getBoolValue ("ShowTooltips", true));
}

// Distinguishes a preview, which changes only what the panel shows, from a selection, which
// changes the side bar's controls and getScale().
TEST (SideBarAccessors, ScalePreviewAndSelection)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    auto& panel = *f.panel.panel;
    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    s.selectScaleRoot (2);   // D
    s.selectScaleIndex (0);
    EXPECT_EQ (s.scaleNoteComboBox.getText(), "D");
    EXPECT_EQ (s.getScale(), (int64_t) 2) << "root low, scale index high";
    // This is the committed scale's note set, kept to check that it returns after the preview.
    const auto own = getScaleNotesInRange (2, 0, panel.lowestPitch, panel.highestPitch);
    EXPECT_EQ (panel.scalePitchSet, own);

    // A first argument of -2 keeps the side bar's own root, so this previews scale 5 on D. The
    // preview also turns the scale colours on, whatever the side bar's toggle says.
    s.setScale (-2, 5);
    EXPECT_EQ (panel.scalePitchSet, getScaleNotesInRange (2, 5, panel.lowestPitch, panel.highestPitch));
    EXPECT_TRUE (panel.showScaleColours);
    EXPECT_EQ (s.scaleComboBox.getSelectedId(), 2) << "a preview leaves the controls";

    // A first argument of -1 ends the preview: the committed notes and the colour setting come
    // back.
    s.setScale (-1, 0);
    EXPECT_EQ (panel.scalePitchSet, own);
    EXPECT_FALSE (panel.showScaleColours) << "the side bar's own colour toggle";

    s.selectScaleIndex (4);
    // The cast comes before the shift because shifting a 32-bit int by 32 is undefined. Root 2
    // with index 4 gives 17179869184 + 2 = 17179869186.
    EXPECT_EQ (s.getScale(), ((int64_t) 4 << 32) | 2);
    // Id 1 is "-", which means no root, and getScale() answers -1 for that even though a scale is
    // still chosen.
    s.scaleNoteComboBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (s.getScale(), -1);
}

/** The intake's view of a side bar, as the editor's adapter gives it. */
struct IntakeView : IntakeSideBar
{
    explicit IntakeView (SideBar& s) : sideBar (s) {}
    void setBpmText (double bpm) override { sideBar.setBpmText (bpm); }
    int64_t getScale() const override { return sideBar.getScale(); }
    void selectScaleRoot (int root) override { sideBar.selectScaleRoot (root); }
    void selectScaleIndex (int index) override { sideBar.selectScaleIndex (index); }
    void enableDetectedScalesButton() override { sideBar.enableDetectedScalesButton(); }
    // Not owned, so the side bar must outlive the view.
    SideBar& sideBar;
};

// Runs the detection on a sung scale and checks that its result arrives in the side bar's boxes
// through the adapter.
TEST (SideBarAccessors, ADetectedKeySelectsItsRootAndScale)
{
    SideBarFixture f;
    // A vocal singing the D major scale up, each degree as long, a little sharp.
    TrackAnalysis record;
    // Rounded to semitones these are D, E, F sharp, G, A, B and C sharp. Each is held for 30
    // frames, 210 in all, so no degree outweighs another by length.
    for (float pitch : { 62.1f, 64.1f, 66.1f, 67.1f, 69.1f, 71.1f, 73.1f })
        for (int i = 0; i < 30; ++i)
            record.pitch.push_back (pitch);
    // One flag per pitch frame, so it has to be sized after the pitches are filled in.
    record.voiced = std::vector<bool> (record.pitch.size(), true);
    f.panel.arrangement.addSource (record);

    IntakeView view (*f.sideBar);
    DetectedScales detected;
    detectScales (f.panel.arrangement, detected, view, true);
    EXPECT_EQ (f.sideBar->scaleNoteComboBox.getText(), "D");
    // The ids are the list index plus 2, because id 1 is "-", so scale index 0 shows as id 2.
    EXPECT_EQ (f.sideBar->scaleComboBox.getSelectedId(), 2);
    EXPECT_EQ (f.sideBar->scaleComboBox.getText(), scaleList[0].name);
    EXPECT_TRUE (f.sideBar->showDetectedScalesButton.isEnabled());
}

TEST (SideBarAccessors, ClosingTheChoosers)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    s.showDetectedScalesButton.setToggleState (true, juce::dontSendNotification);
    s.previewAutoCycleChooserButton.setToggleState (true, juce::dontSendNotification);
    // Moves the fake clock on, so that the closing time checked below can't be mistaken for a
    // start value.
    f.editor.clock.advance (5000);
    s.closeDetectedScalesChooser();
    s.closePreviewAutoCycleChooser();
    EXPECT_FALSE (s.showDetectedScalesButton.getToggleState());
    EXPECT_FALSE (s.previewAutoCycleChooserButton.getToggleState());
    EXPECT_EQ (SideBarProbe::detectedScalesClosedAt (s), f.editor.clock.nowMs());
}

} // namespace
} // namespace harlune
