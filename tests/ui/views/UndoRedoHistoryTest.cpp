// The undo history popup: its entries, sizes and memory text; hovering, clicks and keys that move
// the document exactly to a chosen point; clearing; the desktop-wide mouse-down.

#include "HarmonyTestSupport.h"

#include "model/EditRecord.h"
#include "support/TestImages.h"
#include "support/Waiting.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"
#include "ui/views/UndoRedoHistory.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

/** The control bar's part: records the closing calls and hands undo and redo to the editor. */
struct FakeHistoryOwner final : UndoRedoHistoryOwner
{
    // At 700 px the parent leaves 700 - 13 - 39 = 648 px below the button, so the popup's own 324
    // px limit applies until a test makes the parent shorter.
    explicit FakeHistoryOwner (MainComponent& e) : editor (e) { parent.setSize (1200, 700); }

    // Nothing is detached here, so when a test finds the popup without a parent after a press, the
    // popup has removed itself. The flag is true for a press on the button and false for one
    // elsewhere.
    void hideUndoRedoHistory (bool onButton) override { hides.push_back (onButton); }
    void undoRedoHistoryClosed() override { ++closes; }
    // Goes to the real editor, so a click in the list moves real document steps and pending
    // drawings and the tests can compare the outcome.
    void undoHistorySteps (int n) override { editor.undoSteps (n); }
    void redoHistorySteps (int n) override { editor.redoSteps (n); }
    juce::Component& getHistoryParent() override { return parent; }
    juce::Component* getHistoryOverview() override { return &overview; }

    MainComponent& editor;
    juce::Component parent, overview;
    std::vector<bool> hides;
    int closes = 0;
};

/** An editor with one source of 16000 frames (two notes) under clip 0 and the popup over it. */
struct HistoryFixture : HarmonyEditorFixture
{
    HistoryFixture()
    {
        {
            // The document is changed under its lock, and the inner scope releases the lock before
            // the button is set up.
            const juce::ScopedLock sl (editor.getDocumentLock());
            auto source = makeSource (16000, { { 100, 300, 60.0f }, { 15000, 15400, 62.0f } });
            // Matches the id that record() writes. A record with another id does not belong to
            // this clip's source and gets no time in the list.
            source->sourceId = 0;
            source->owner = &doc;
            doc.insertSource (0, std::move (source));
            // The clip spans all 16000 frames of the source, so each frame range used below lies
            // inside it.
            doc.addClip (0, std::make_unique<Clip> (doc, 0, 0.0, 16000 * hopSeconds (44100.0), 0.0, 1.0, "Clip 0"));
            doc.updateClips();
        }
        owner.parent.addAndMakeVisible (button);
        // The y of 13 enters the height limit: the popup may take the parent's height less 13 and
        // less 39.
        button.setBounds (600, 13, 26, 24);
    }

    // A destructor body runs before the members are destroyed, so the popup is hidden while its
    // owner, button and parent still exist.
    ~HistoryFixture() { history.hide(); }

    /** A record of the kind on source 0 over frames [start, start + length). */
    static EditRecord record (int32_t kind, int start = 0, int length = 0, bool temporary = false)
    {
        EditRecord r;
        r.kind = kind;
        r.id = 0;
        r.startFrame = start;
        // The record has no end field set here; the length is carried by the number of stored
        // values. Start 15000 with length 400 therefore covers frames 15000 to 15399, and length 0
        // leaves the vector empty.
        r.before.assign ((size_t) length, 60.0f);
        r.temporary = temporary;
        return r;
    }

    // The entries are stored oldest first, so they are walked backwards to make index 0 the top
    // row. times() uses the same order, so one index means the same row in both.
    std::vector<juce::String> labels()
    {
        std::vector<juce::String> out;
        for (auto it = history.getList().entries.rbegin(); it != history.getList().entries.rend(); ++it)
            out.push_back (it->first);
        return out;
    }
    std::vector<juce::String> times()
    {
        std::vector<juce::String> out;
        for (auto it = history.getList().entries.rbegin(); it != history.getList().entries.rend(); ++it)
            out.push_back (it->second);
        return out;
    }

    /** A single click on the line of position p. */
    void clickLine (int p)
    {
        auto& list = history.getList();
        // Positions are the lines between rows, not the rows themselves. With rows 20 px high, p =
        // 0 is the top edge of the newest row and p = 3 lies 60 px lower, under the third row.
        // Position p thus stands for p steps undone.
        const juce::Point<float> at (20.0f, (float) (UndoRedoHistoryComponent::topMargin + 20 * p));
        // The move comes first because it sets the hovered line; the release with one click then
        // applies it.
        list.mouseMove (event (list, at, 0));
        list.mouseUp (event (list, at, 1));
    }

    // Builds an event with no buttons or modifiers held, and with the press at the same spot as
    // the event, so it counts as a click and not as a drag. Moves pass 0 clicks.
    static juce::MouseEvent event (juce::Component& c, juce::Point<float> at, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, clicks, false);
    }

    // Declaration order matters: the popup takes references to the owner and the button, so it is
    // built after them and destroyed before them.
    FakeHistoryOwner owner { editor };
    juce::ToggleButton button;
    UndoRedoHistory history { owner, button, editor.getTrackPanel() };
};

// Steps are made partly by pushing bare records and partly through the real strips and document
// calls, so both routes to a row name are covered. The list is read again after each
// rebuildList().
TEST (UndoRedoHistory, ListsStepsNewestFirstWithTheirNamesAndTimes)
{
    HistoryFixture f;
    auto& d = f.doc;
    d.pushUndoStep ({ HistoryFixture::record (editNotePitch, 15000, 400) }, 0);   // frames 15000 .. 15400
    d.pushUndoStep ({ HistoryFixture::record (editTimingChange, 100, 200) }, 0);
    f.panel().addVoice (true);                                                   // 14
    // Setting the value without notification calls no listener; the drag end on the next line is
    // what records the single volume step.
    f.strip (0).volumeSlider.setValue (60.0, juce::dontSendNotification);
    f.strip (0).sliderDragEnded (&f.strip (0).volumeSlider);                      // 16
    d.emptyHarmonyVoiceTimeline (0);                                             // 13, the bar's clear
    // The temporary flag is what puts "Tmp" before the name; the kind is the same as in the first
    // step.
    d.pushUndoStep ({ HistoryFixture::record (editNotePitch, 100, 200, true) }, 0);

    f.history.rebuildList();
    EXPECT_EQ (f.labels(), (std::vector<juce::String> { "Tmp Note Pitch", "Harmony Timeline", "Harmony Voice Volume",
                                                         "New Harmony Voice", "Timing Change", "Note Pitch" }));
    // Frames 100 .. 300 lie around 1.16 s, 15000 .. 15400 around 88.2 s.
    EXPECT_EQ (f.times(), (std::vector<juce::String> { "00:01", "-", "-", "-", "00:01", "01:28" }));
    // Position 0 means that no step is undone. In general it is the step count minus 1 minus the
    // undo index, here 6 - 1 - 5.
    EXPECT_EQ (f.history.getList().currentPosition, 0);

    // Ranged kinds: the mean of their two range values; in Beats mode as bar.beat text.
    EditRecord region = HistoryFixture::record (editProcessingRegion);
    region.valueBefore = 4.0f;
    region.valueAfter = 6.0f;
    // The clip id is -1, yet the row has a time: (4 + 6) / 2 = 5 is already in seconds and needs
    // no clip to convert frames.
    d.pushUndoStep ({ region }, -1);
    f.history.rebuildList();
    EXPECT_EQ (f.times().front(), "00:05");
    f.editor.getTrackPanel().showBeats = true;
    f.history.rebuildList();
    EXPECT_EQ (f.times().front(), f.editor.getTrackPanel().formatTimePosition (f.editor.getTrackPanel().buildBeatGrid(), 5.0f));
    EXPECT_TRUE (f.times().front().containsChar ('.'));
    // Back to clock text, which the drawing rows further down expect.
    f.editor.getTrackPanel().showBeats = false;

    // A step whose clip is unknown, whose records miss the clip's source, or that has no records.
    EditRecord other = HistoryFixture::record (editNotePitch, 100, 10);
    other.id = 7;
    d.pushUndoStep ({ other }, 0);
    d.pushUndoStep ({ HistoryFixture::record (editNotePitch, 100, 10) }, 42);
    // With no records there is no kind to name, so the label is empty, while the time still falls
    // back to a dash.
    d.pushUndoStep ({}, 0);
    f.history.rebuildList();
    EXPECT_EQ (f.labels()[0], "");
    const auto newest = f.times();
    EXPECT_EQ ((std::vector<juce::String> (newest.begin(), newest.begin() + 3)), (std::vector<juce::String> { "-", "-", "-" }));

    // Pitch drawing mode adds the pending drawings as the newest rows.
    auto& panel = f.editor.getTrackPanel();
    panel.editMode = TrackPanel::pitchDrawingMode;
    // Each drawing carries its time in seconds as the second value, so the newest one, at 75 s,
    // reads 01:15.
    panel.drawingHistory = { { {}, 1.0f }, { {}, 75.0f } };
    // Index 0 of two drawings means that the first is in force and the second is undone. The
    // current line is therefore 1, although no document step is undone.
    panel.drawingHistoryIndex = 0;
    f.history.rebuildList();
    EXPECT_EQ (f.labels()[0], "Pitch Draw Edit");
    EXPECT_EQ (f.times()[0], "01:15");
    EXPECT_EQ (f.labels()[1], "Pitch Draw Edit");
    EXPECT_EQ (f.history.getList().currentPosition, 1);
    panel.drawingHistory.clear();
    // Index -1 goes with the empty drawing history: no drawing is in force.
    panel.drawingHistoryIndex = -1;
    panel.editMode = TrackPanel::pitchAmplitudeMode;
}

// Checks the height in its three cases: following the rows, capped at a fixed limit, and capped by
// the parent. The list needs 20 px a row plus 6, and the popup adds 78 px around it.
TEST (UndoRedoHistory, SizesThePopupToItsList)
{
    HistoryFixture f;
    f.history.rebuildList();
    auto& list = f.history.getList();
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, 126, 25));
    // With no steps and an undo index of -1 the position is 0 - 1 + 1 = 0, so an empty list needs
    // no special value.
    EXPECT_EQ (list.currentPosition, 0);
    EXPECT_EQ (f.history.getHeight(), 25 + 78);
    EXPECT_EQ (f.history.getWidth(), 128);
    EXPECT_EQ (f.history.getClearButton().getBounds(), juce::Rectangle<int> (128 / 2 - 55, 103 - 24, 110, 18));
    const auto empty = paintToImage (list);
    // The tolerance of 40 lets the blended edges of the letters count as grey too.
    EXPECT_GT (countPixelsNear (empty, juce::Colour (0xFF8C8C8C), 40), 10);   // "History Empty"

    for (int i = 0; i < 5; ++i)
        f.doc.pushUndoStep ({ HistoryFixture::record (editNotePitch, 100, 10) }, 0);
    f.history.rebuildList();
    EXPECT_EQ (list.getHeight(), 5 * 20 + 6);
    EXPECT_EQ (f.history.getHeight(), 106 + 78);
    EXPECT_EQ (f.history.getWidth(), list.getWidth() + 2);
    // The rows added next have the same text, so any change in width comes from the scroll bar
    // alone.
    const int withoutBar = f.history.getWidth();

    // Too long: capped at 324 px, and the scroll bar makes it 12 px wider.
    for (int i = 0; i < 25; ++i)
        f.doc.pushUndoStep ({ HistoryFixture::record (editNotePitch, 100, 10) }, 0);
    // Thirty rows would need 30 * 20 + 6 + 78 = 684 px, well past the limit.
    f.history.rebuildList();
    EXPECT_EQ (f.history.getHeight(), 324);
    EXPECT_EQ (f.history.getWidth(), withoutBar + 12);
    // The viewport starts 1 px in and is 11 px wider than the popup was without the bar, so its
    // right edge meets that of the widened popup and the bar sits at the very side.
    EXPECT_EQ (f.history.getViewport().getBounds(), juce::Rectangle<int> (1, 27, withoutBar + 11, 324 - 78));
    // Pictures are written when the variable names a folder; with the empty default this block is
    // skipped and the test touches no files.
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOTS", {}); dir.isNotEmpty())
    {
        juce::Image image (juce::Image::ARGB, f.history.getWidth(), f.history.getHeight(), true);
        juce::Graphics g (image);
        f.history.paintEntireComponent (g, true);
        juce::FileOutputStream out (juce::File (dir).getChildFile ("history-scrolling.png"));
        // The stream opens an existing file at its end, so it has to go back to 0 and truncate, or
        // a new picture would be appended to the old one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Capped by the room below the button.
    f.owner.parent.setSize (1200, 300);
    f.history.rebuildList();
    // The room below the button is now 300 - 13 - 39 = 248 px, less than 324, so it decides the
    // height.
    EXPECT_EQ (f.history.getHeight(), 300 - 13 - 39);
}

TEST (UndoRedoHistory, FormatsTheMemoryFigure)
{
    // The unit changes just above each power of 1024: 1024 stays in bytes, while 1025 / 1024
    // rounds to 1.0 kB. Byte counts have no decimals, larger units have one. The last case is
    // multiplied in 64 bits because it exceeds an int.
    const std::pair<int64_t, const char*> cases[] = { { 0, "0 byte" },
                                                      { 1024, "1024 byte" },
                                                      { 1025, "1.0 kB" },
                                                      { 1048576, "1024.0 kB" },
                                                      { 1048577, "1.0 MB" },
                                                      { 1073741825, "1.0 GB" },
                                                      { 5LL * 1073741824LL, "5.0 GB" } };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ (UndoRedoHistory::formatMemory (bytes), text) << bytes;
}

/** What the tests compare after each step: the undo index, the analysis bytes, the strips and the
    voice count. */
struct Snapshot
{
    int index = 0;
    juce::MemoryBlock analysis;
    std::vector<VoiceSettings> voices;
    int voiceCount = 0;

    bool operator== (const Snapshot& o) const
    {
        // The sizes are compared before the loop, which then can index both voice lists with the
        // same i.
        if (index != o.index || analysis != o.analysis || voiceCount != o.voiceCount || voices.size() != o.voices.size())
            return false;
        // The values are compared exactly, with no tolerance: going back and forth must restore
        // the same numbers, not ones recomputed with rounding.
        for (size_t i = 0; i < voices.size(); ++i)
            if (voices[i].volume != o.voices[i].volume || voices[i].pan != o.voices[i].pan
                || voices[i].pitch != o.voices[i].pitch)
                return false;
        return true;
    }
};

Snapshot snapshot (HistoryFixture& f)
{
    Snapshot s;
    s.index = f.doc.getUndoIndex();
    juce::MemoryOutputStream out (s.analysis, false);
    f.doc.getSource (0)->write (out);
    // The stream may keep spare room in the block while writing; flushing trims it to the bytes
    // written. Without this, equal documents could yield blocks of different size.
    out.flush();
    for (int i = 0; i < f.panel().getNumVoices(); ++i)
        s.voices.push_back (f.panel().getVoiceSettings (i));
    s.voiceCount = f.editor.getHarmonyVoiceCount();
    return s;
}

// Takes a snapshot after each edit, then clicks lines in a mixed order and requires the state to
// match the snapshot for that line. Note edits, added voices and a pan change alternate, so a jump
// crosses steps kept in different places.
TEST (UndoRedoHistory, AClickOnALineMovesTheDocumentExactlyThere)
{
    HistoryFixture f;
    std::vector<Snapshot> saved { snapshot (f) };   // saved[k + 1]: after step k
    const NoteSelection first { { 0, { 0 } } }, second { { 0, { 1 } } };

    f.doc.setSelectedNotesPitch (first, true, 0, 2.0f);
    saved.push_back (snapshot (f));
    f.panel().addVoice (true);
    saved.push_back (snapshot (f));
    f.doc.setSelectedNotesPitch (second, true, 0, -3.0f);
    saved.push_back (snapshot (f));
    f.strip (0).panSlider.setValue (-40.0, juce::dontSendNotification);
    f.strip (0).sliderDragEnded (&f.strip (0).panSlider);
    saved.push_back (snapshot (f));
    f.panel().addVoice (true);
    saved.push_back (snapshot (f));
    f.doc.setSelectedNotesPitch (first, true, 0, 5.0f);
    saved.push_back (snapshot (f));
    ASSERT_EQ (f.doc.getNumUndoSteps(), 6);
    // If two neighbouring snapshots were equal, a click that landed one step off could pass
    // unnoticed.
    for (size_t i = 1; i < saved.size(); ++i)
        ASSERT_FALSE (saved[i] == saved[i - 1]) << i;

    f.history.rebuildList();
    const int n = 6;
    // Every line, in an order that jumps both ways by several steps.
    for (const int p : { 3, 6, 0, 5, 1, 4, 2, 6, 3, 0 })
    {
        f.clickLine (p);
        EXPECT_EQ (f.history.getList().currentPosition, p);
        const auto now = snapshot (f);
        // Line p has p steps undone: p = 2 leaves four of the six in force, which is saved[4].
        const auto& want = saved[(size_t) (n - p)];
        EXPECT_TRUE (now == want) << "line " << p << ": index " << now.index << " / " << want.index << ", voices "
                                  << now.voiceCount << " / " << want.voiceCount << ", bytes equal "
                                  << (now.analysis == want.analysis);
    }

    // With no step in force the current line lies below the last row; the top half of row 0
    // redoes everything.
    f.clickLine (6);
    ASSERT_EQ (f.doc.getUndoIndex(), -1);
    f.history.rebuildList();
    EXPECT_EQ (f.history.getList().currentPosition, 6);
    auto& list = f.history.getList();
    const juce::Point<float> topHalf (20.0f, (float) UndoRedoHistoryComponent::topMargin + 6.0f);
    list.mouseMove (HistoryFixture::event (list, topHalf, 0));
    EXPECT_EQ (list.hoverPosition, 0);
    EXPECT_TRUE (list.redoHover);
    EXPECT_TRUE (f.history.redoHighlighted);
    list.mouseUp (HistoryFixture::event (list, topHalf, 1));
    EXPECT_TRUE (snapshot (f) == saved.back());
    // The lower half of row 0 is the line below it.
    list.mouseMove (HistoryFixture::event (list, { 20.0f, (float) UndoRedoHistoryComponent::topMargin + 14.0f }, 0));
    EXPECT_EQ (list.hoverPosition, 1);
    EXPECT_TRUE (list.undoHover);
}

// Pending strokes lie on top of the document's steps, so undo has to use up the strokes first and
// redo has to bring them back last. The clicks check how one distance is divided between the two
// histories.
TEST (UndoRedoHistory, AClickUnderThePendingDrawingsTakesThemBackBeforeTheDocumentsSteps)
{
    HistoryFixture f;
    f.doc.pushUndoStep ({ HistoryFixture::record (editNotePitch, 100, 10) }, 0);

    // Three strokes of a pitch drawing, each released as the mouse releases it.
    auto& panel = f.editor.getTrackPanel();
    panel.editMode = TrackPanel::pitchDrawingMode;
    panel.currentClipId = 0;
    // The points accumulate across strokes, and each call to applyPitchDrawing adds one entry to
    // the drawing history. After the third stroke there are three points and the history index is
    // 2.
    for (const int frame : { 200, 400, 600 })
    {
        PitchDrawPoint point;
        point.frame = frame;
        point.time = f.doc.getClip (0)->timeAtFrame (frame);
        point.row = (float) panel.highestPitch - 61.0f - 0.5f;
        panel.pitchDrawPoints.push_back (point);
        panel.applyPitchDrawing (true, false, point.time);
    }
    f.history.rebuildList();
    ASSERT_EQ (f.labels(), (std::vector<juce::String> { "Pitch Draw Edit", "Pitch Draw Edit", "Pitch Draw Edit", "Note Pitch" }));
    ASSERT_EQ (f.history.getList().currentPosition, 0);

    // Two lines down: the last two strokes go, the document's step stays.
    f.clickLine (2);
    // Two lines down take the index from 2 to 0, which leaves the first stroke and its one point.
    EXPECT_EQ (panel.drawingHistoryIndex, 0);
    EXPECT_EQ (panel.pitchDrawPoints.size(), 1u);
    EXPECT_EQ (f.doc.getUndoIndex(), 0);
    EXPECT_EQ (f.history.getList().currentPosition, 2);

    // To the bottom: the first stroke, then the document's step.
    f.clickLine (4);
    EXPECT_EQ (panel.drawingHistoryIndex, -1);
    EXPECT_TRUE (panel.pitchDrawPoints.empty());
    EXPECT_EQ (f.doc.getUndoIndex(), -1);

    // Back to the top: the document's step comes back first, then the three strokes.
    f.clickLine (0);
    // Four redos: one for the document and three for the strokes.
    EXPECT_EQ (f.doc.getUndoIndex(), 0);
    EXPECT_EQ (panel.drawingHistoryIndex, 2);
    EXPECT_EQ (panel.pitchDrawPoints.size(), 3u);
    EXPECT_EQ (f.history.getList().currentPosition, 0);
}

TEST (UndoRedoHistory, KeysMoveTheHoverAndReturnAppliesIt)
{
    HistoryFixture f;
    for (int i = 0; i < 3; ++i)
        f.doc.pushUndoStep ({ HistoryFixture::record (editNoteFormants, 100, 10) }, 0);
    f.history.rebuildList();
    auto& list = f.history.getList();
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);

    // The key counts as handled even though there is no line above to move to, and the hover stays
    // unset.
    EXPECT_TRUE (f.history.keyPressed (up));    // from the current line 0: nothing above
    EXPECT_EQ (list.hoverPosition, -1);
    EXPECT_TRUE (f.history.keyPressed (down));
    EXPECT_EQ (list.hoverPosition, 1);
    for (int i = 0; i < 5; ++i)
        f.history.keyPressed (down);
    EXPECT_EQ (list.hoverPosition, 3);          // clamped at the count
    EXPECT_TRUE (list.undoHover);

    // Return covers the distance from the current line to the hovered one, here three undos, and
    // then clears the hover.
    EXPECT_TRUE (f.history.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (f.doc.getUndoIndex(), -1);
    EXPECT_EQ (list.currentPosition, 3);
    EXPECT_EQ (list.hoverPosition, -1);
    EXPECT_TRUE (list.skipNextMove);

    for (int i = 0; i < 5; ++i)
        f.history.keyPressed (up);
    EXPECT_EQ (list.hoverPosition, 0);          // clamped at 0
    EXPECT_TRUE (list.redoHover);
    // Returning false tells JUCE that the key was not used, so it can be offered to other
    // components.
    EXPECT_FALSE (f.history.keyPressed (juce::KeyPress ('a')));

    // Escape closes it: no parent, no button, and the bar forgets a button press.
    f.owner.parent.addAndMakeVisible (f.history);
    f.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (f.history.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (f.history.getParentComponent(), nullptr);
    EXPECT_FALSE (f.button.getToggleState());
    EXPECT_EQ (f.owner.closes, 1);
}

TEST (UndoRedoHistory, ClearHistoryEmptiesItAndLeavesTheDocument)
{
    HistoryFixture f;
    f.doc.setSelectedNotesPitch ({ { 0, { 0 } } }, true, 0, 2.0f);
    f.panel().addVoice (true);
    f.history.rebuildList();
    const auto before = snapshot (f);
    EXPECT_GT (f.history.getMemoryUsage(), 0);

    // triggerClick() posts a message instead of acting at once, so the checks have to wait until
    // the queue has been dispatched.
    f.history.getClearButton().triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (f.doc.getNumUndoSteps(), 0);
    EXPECT_EQ (f.doc.getUndoIndex(), -1);
    auto after = snapshot (f);
    // The undo index must differ, 1 before and -1 after, so it is made equal here; the comparison
    // then covers the analysis and the voices.
    after.index = before.index;
    EXPECT_TRUE (after == before);
    // No rebuildList() is called here: clearing refreshes the rows by itself.
    EXPECT_EQ (f.history.getNumRows(), 0);
    EXPECT_EQ (f.history.getMemoryUsage(), 0);
}

TEST (UndoRedoHistory, APressOutsideClosesItButTheViewControlsKeepItOpen)
{
    HistoryFixture f;
    auto& panel = f.editor.getTrackPanel();
    f.owner.parent.addAndMakeVisible (f.history);
    // Hands the popup a press whose event component is c, as if it had happened there, and tells
    // whether the popup is still attached afterwards.
    auto press = [&f] (juce::Component& c)
    {
        f.history.mouseDown (HistoryFixture::event (c, {}, 1));
        return f.history.getParentComponent() != nullptr;
    };

    juce::Component* keepOpen[] = { &TrackPanelProbe::horizontalZoom (panel), &TrackPanelProbe::verticalZoom (panel),
                                    &TrackPanelProbe::amplitudeZoom (panel), &TrackPanelProbe::verticalZoomButton (panel),
                                    &TrackPanelProbe::overviewButton (panel), &panel.viewport.getVerticalScrollBar(),
                                    &panel.viewport.getHorizontalScrollBar(), &f.owner.overview, &f.history.getList(),
                                    &f.history };
    // None of these presses detaches the popup, so attaching it once before the loop is enough.
    for (auto* c : keepOpen)
        EXPECT_TRUE (press (*c));
    EXPECT_TRUE (f.owner.hides.empty());

    EXPECT_FALSE (press (f.button));
    EXPECT_EQ (f.owner.hides, std::vector<bool> { true });
    // The press on the button has removed the popup, so it must be attached again for the next
    // press to have something to close.
    f.owner.parent.addAndMakeVisible (f.history);
    // The panel itself is not exempt, although its zoom controls and scroll bars are.
    EXPECT_FALSE (press (panel));
    EXPECT_EQ (f.owner.hides, (std::vector<bool> { true, false }));
}


TEST (UndoRedoHistory, PaintsTheRowsAndTheBracketToTheHoveredLine)
{
    HistoryFixture f;
    for (const int32_t kind : { editNotePitch, editTimingChange, editNoteFormants, editNoteAmplitude })
        f.doc.pushUndoStep ({ HistoryFixture::record (kind, 15000, 400) }, 0);
    // One of the four steps is undone, which puts the current line at 1 and leaves lines on both
    // sides for the undo and the redo picture.
    f.doc.undo (false);
    f.history.rebuildList();
    auto& list = f.history.getList();
    ASSERT_EQ (list.currentPosition, 1);

    // Draws the popup with its children into a cleared image, so no window is needed.
    auto paintAll = [&f]
    {
        juce::Image image (juce::Image::ARGB, f.history.getWidth(), f.history.getHeight(), true);
        juce::Graphics g (image);
        f.history.paintEntireComponent (g, true);
        return image;
    };
    list.hoverPosition = 3;   // two steps to undo: red
    // Setting hoverPosition directly bypasses the mouse handling, so the undo and redo flags have
    // to be brought up to date by hand before painting.
    list.updateHoverFlags();
    const auto undoing = paintAll();
    list.hoverPosition = 0;   // one step to redo: blue
    list.updateHoverFlags();
    const auto redoing = paintAll();
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOTS", {}); dir.isNotEmpty())
        for (const auto& [name, image] : { std::make_pair ("history-undo.png", undoing), std::make_pair ("history-redo.png", redoing) })
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile (name));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

    // Each picture must show its own colour in more than 40 pixels and the other in none, so a
    // bracket drawn in the wrong colour or left over from the other direction fails.
    EXPECT_GT (countPixelsNear (undoing, juce::Colour (0xFFDC5064), 30), 40);
    EXPECT_EQ (countPixelsNear (undoing, juce::Colour (0xFF6464F0), 30), 0);
    EXPECT_GT (countPixelsNear (redoing, juce::Colour (0xFF6464F0), 30), 40);
    EXPECT_EQ (countPixelsNear (redoing, juce::Colour (0xFFDC5064), 30), 0);
}

} // namespace
} // namespace harlune::test
