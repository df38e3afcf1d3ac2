/*
 * Drives plugin windows as a host and a user would: it creates them from processors, resizes them,
 * moves tracks between them, drops files and presses keys, then checks what they show. A window
 * displays a track editor that belongs to a processor's track, so the processors are declared
 * before the windows and an editor can be examined after its window has let it go. The host kind
 * override and the MIDI loader are shared beyond a single window, so the tests that replace them
 * put them back. Button clicks are delivered as messages, which have to be dispatched before their
 * effect is checked.
 */
#include "PluginTestSupport.h"

#include "app/plugin/PluginEditor.h"
#include "dsp/FakeRenderEditor.h"
#include "model/Clip.h"
#include "support/TestImages.h"
#include "support/Waiting.h"
#include "ui/panels/EditorControlBar.h"
#include "ui/panels/EditorSideBar.h"

#include <gtest/gtest.h>

namespace harlune::test
{

namespace
{
    /** Notes the MIDI files the window hands to the side bar's loader. */
    struct ScopedMidiLoader
    {
        ScopedMidiLoader() : previous (PluginEditor::midiReferenceLoader())
        {
            // midiReferenceLoader() gives access to the stored function itself, so assigning
            // replaces the loader for all windows. The lambda refers to this object, which is why
            // the destructor must put the previous loader back.
            PluginEditor::midiReferenceLoader() = [this] (MainComponent&, const juce::File& f) { loaded.add (f.getFileName()); };
        }
        ~ScopedMidiLoader() { PluginEditor::midiReferenceLoader() = previous; }
        std::function<void (MainComponent&, const juce::File&)> previous;
        juce::StringArray loaded;
    };

    // createEditor hands ownership to the caller as a base class pointer. The result is null if
    // the processor makes no editor of this type.
    std::unique_ptr<PluginEditor> editorFor (PluginProcessor& processor)
    {
        return std::unique_ptr<PluginEditor> (dynamic_cast<PluginEditor*> (processor.createEditor()));
    }
}

class PluginWindowTest : public ::testing::Test, public PluginFixture {};

TEST_F (PluginWindowTest, TheWindowShowsItsTrackEditorUnderTheMenuBarAndKeepsItsLimits)
{
    PluginProcessor processor;
    auto window = editorFor (processor);
    ASSERT_NE (window, nullptr);
    auto* trackEditor = window->getShownEditor();
    ASSERT_EQ (trackEditor, &processor.getOwnTrack()->editor);
    EXPECT_EQ (trackEditor->getParentComponent(), window.get());
    EXPECT_FALSE (window->getSwitcherButton().isVisible());

    window->setSize (1000, 600);
    // The menu bar takes the top 20 pixels, which leaves 600 - 20 = 580 for the track editor.
    EXPECT_EQ (trackEditor->getBounds(), juce::Rectangle<int> (0, 20, 1000, 580));
    // The button is laid out even while it is hidden, so it is in place once it is shown.
    EXPECT_EQ (window->getSwitcherButton().getBounds(), juce::Rectangle<int> (6, 6, 22, 22));

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 800);
    EXPECT_EQ (limits->getMinimumHeight(), 360);
    EXPECT_EQ (limits->getMaximumWidth(), 20000);
    juce::Rectangle<int> small (0, 0, 300, 100);
    // Corrects the rectangle in place. The last two flags say that the bottom and right edges are
    // being dragged, as from the lower right corner, so 300 x 100 must grow to the minimum size.
    limits->checkBounds (small, window->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false,
                         false, true, true);
    EXPECT_GE (small.getWidth(), 800);
    EXPECT_GE (small.getHeight(), 360);

    // The track editor belongs to its track: closing the window leaves it, without the history
    // popup it showed there.
    auto& history = dynamic_cast<EditorControlBar&> (trackEditor->getControlBar()).getBar().getHistory();
    trackEditor->getControlBar().toggleUndoRedoHistory();
    ASSERT_TRUE (history.isVisible());
    // trackEditor and history stay valid after this, since the processor's track owns the editor.
    window.reset();
    EXPECT_EQ (trackEditor->getParentComponent(), nullptr);
    // Either is enough: the popup is hidden, or it no longer has a parent to be seen in.
    EXPECT_FALSE (history.isVisible() && history.getParentComponent() != nullptr);
}

TEST_F (PluginWindowTest, AMovedTrackLeavesItsMessageBehindAndAFullWindowRefusesWithoutForce)
{
    struct Case { HostKind host; bool force; bool moves; };
    // Both windows already show a track. Without force the move is refused for the plain host and
    // for Reaper, but goes through for Luna and Digital Performer; with force it goes through for
    // the plain host too.
    for (const auto c : { Case { HostKind::other, false, false }, Case { HostKind::other, true, true },
                          Case { HostKind::luna, false, true }, Case { HostKind::digitalPerformer, false, true },
                          Case { HostKind::reaper, false, false } })
    {
        SCOPED_TRACE (juce::String ((int) c.host) + (c.force ? " forced" : ""));
        // Set before the processors and windows are made, so that they see this host from the
        // start.
        setHostKindOverride (c.host);
        PluginProcessor first, second;
        auto a = editorFor (first);
        auto b = editorFor (second);
        auto* trackA = a->getShownEditor();
        auto* trackB = b->getShownEditor();

        b->moveTrackToThisEditor (trackA, c.force);
        EXPECT_EQ (b->getShownEditor(), c.moves ? trackA : trackB);
        EXPECT_EQ (a->getShownEditor(), c.moves ? nullptr : trackA);
        EXPECT_EQ (a->getMessage(), c.moves ? "Track moved to other window" : "");
        if (c.moves)
        {
            EXPECT_EQ (trackA->getParentComponent(), b.get());
            // The displaced editor is merely taken out of the window; it still belongs to the
            // second processor.
            EXPECT_EQ (trackB->getParentComponent(), nullptr);
            a->setSize (900, 500);
            const auto image = paintToImage (*a);
            EXPECT_GT (countPixelsNear (image, juce::Colour (0xffc8c8c8), 40), 200);   // the message
        }
        setHostKindOverride (std::nullopt);
    }
}

TEST_F (PluginWindowTest, AnInstancesTrackMovedInTakesOverTheViewOfTheOneItReplaces)
{
    PluginProcessor first, second;
    auto a = editorFor (first);
    auto b = editorFor (second);
    auto* trackA = a->getShownEditor();
    auto* trackB = b->getShownEditor();
    // Zoom and edit mode are changed on the editor about to be replaced, so that finding them on
    // trackA afterwards shows they were carried over and were not its own settings.
    trackB->getTrackPanel().getHorizontalZoomSlider().setValue (640.0, juce::dontSendNotification);
    trackB->getControlBar().setEditMode (TrackPanel::timingMode);

    b->moveTrackToThisEditor (trackA, true);
    ASSERT_EQ (b->getShownEditor(), trackA);
    EXPECT_EQ (trackA->getTrackPanel().getHorizontalZoomSlider().getValue(), 640.0);
    EXPECT_EQ (trackA->getTrackPanel().editMode, TrackPanel::timingMode);
}

TEST_F (PluginWindowTest, AnEmptyWindowOffersTheSwitcherButtonWhenTheSwitcherIsShown)
{
    PluginProcessor first, second;
    auto a = editorFor (first);
    auto b = editorFor (second);
    // Set before the move, so the condition already holds when the first window loses its track.
    switcher.shown = true;
    b->moveTrackToThisEditor (a->getShownEditor(), true);
    EXPECT_TRUE (a->getSwitcherButton().isVisible());
    EXPECT_EQ (a->getSwitcherButton().getTooltip(), "Track Switcher (Shortcut: T)");

    // triggerClick posts the click as a message instead of running it at once, hence the dispatch
    // before the counter is read.
    a->getSwitcherButton().triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (switcher.shows, 1);
    EXPECT_TRUE (switcher.shownViaButton);
}

TEST_F (PluginWindowTest, OnlyFilesEndingInMidOrMidiAreTakenAsTheMidiReference)
{
    struct Case { juce::StringArray files; bool interested; juce::String loaded; };
    // One matching file makes the whole list interesting, and the first match in list order is
    // loaded: tune.midi wins over the other.mid after it. Case counts, so TUNE.MID is refused.
    const Case cases[] = {
        { { "/a/take.wav" }, false, {} },
        { { "/a/take.wav", "/a/tune.mid" }, true, "tune.mid" },
        { { "/a/tune.midi", "/a/other.mid" }, true, "tune.midi" },
        { { "/a/TUNE.MID" }, false, {} },
    };
    PluginProcessor processor;
    auto window = editorFor (processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (" "));
        // A new loader for each case starts with an empty list. Joined without a separator, the
        // names equal the expected one just when a single file was handed over.
        const ScopedMidiLoader loader;
        EXPECT_EQ (window->isInterestedInFileDrag (c.files), c.interested);
        // Dropped even when the window showed no interest, since the drop itself must also load
        // nothing then.
        window->filesDropped (c.files, 10, 10);
        EXPECT_EQ (loader.loaded.joinIntoString (""), c.loaded);
    }
}

TEST_F (PluginWindowTest, ADroppedMidiFileBecomesTheSideBarsMidiReference)
{
    juce::MidiMessageSequence track;
    // Meta event type 3 is the track name in the MIDI file standard. The note below lasts 96
    // ticks, one quarter note at 96 ticks per quarter.
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Lead Vocal"), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 64), 96);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (track);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("tune.mid");
    {
        // The inner scope closes the stream, so the file is completely written before the window
        // reads it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (midi.writeTo (out, 1));
    }

    PluginProcessor processor;
    auto window = editorFor (processor);
    auto& sideBar = window->getShownEditor()->getSideBar();
    // No ScopedMidiLoader here: the drop goes through the real loader to the side bar.
    window->filesDropped ({ file.getFullPathName() }, 10, 10);

    const auto state = sideBar.getProjectState();
    EXPECT_EQ (state.midiPath, file.getFullPathName());
    ASSERT_EQ (state.midiTracks.size(), 1u);
    EXPECT_TRUE (sideBar.showsMidiReference());
}

TEST_F (PluginWindowTest, ADraggedMidiFileShowsThePageSymbol)
{
    PluginProcessor processor;
    auto window = editorFor (processor);
    window->setSize (900, 500);
    const juce::StringArray files { "/a/tune.mid" };
    ASSERT_TRUE (window->isInterestedInFileDrag (files));
    // The symbol is drawn relative to the drag position (450, 250), so the pixels sampled below
    // are (458, 236) on the folded corner and (433, 270) on the left edge.
    window->fileDragEnter (files, 450, 250);
    auto image = paintToImage (*window);
    // The folded corner is filled with the gradient near its red end; the page's left edge near
    // the bottom is stroked near the blue end.
    const auto corner = image.getPixelAt (450 + 8, 250 - 14);
    EXPECT_GT (corner.getRed(), 120);
    EXPECT_LT (corner.getBlue(), 100);
    const auto edge = image.getPixelAt (450 - 17, 250 + 20);
    EXPECT_GT (edge.getBlue(), edge.getRed());

    window->fileDragExit (files);
    image = paintToImage (*window);
    // The same corner pixel falls below the red level it had to exceed during the drag, so the
    // symbol is gone.
    EXPECT_LT (image.getPixelAt (450 + 8, 250 - 14).getRed(), 120);
}

TEST_F (PluginWindowTest, TheTKeyShowsTheSwitcherInLogicAndEscapeClosesIt)
{
    struct Case { HostKind host; int shows; };
    for (const auto c : { Case { HostKind::logicPro, 1 }, Case { HostKind::other, 0 } })
    {
        setHostKindOverride (c.host);
        PluginProcessor processor;
        auto window = editorFor (processor);
        // The fake switcher is shared by both cases, so its counters start again for each.
        switcher.shows = switcher.hides = 0;
        // The key counts as handled under both hosts, though it shows the switcher just in Logic.
        // Escape asks the switcher to hide even if it was not shown, and an unrelated key is left
        // to others.
        EXPECT_TRUE (window->keyPressed (juce::KeyPress ('t')));
        EXPECT_EQ (switcher.shows, c.shows);
        EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (switcher.hides, 1);
        EXPECT_FALSE (window->keyPressed (juce::KeyPress ('x')));
        setHostKindOverride (std::nullopt);
    }
}

TEST_F (PluginWindowTest, AReferenceTracksNoteClickedInAWindowBringsThatTrackIntoIt)
{
    PluginProcessor first, second;
    auto window = editorFor (first);
    auto* own = window->getShownEditor();
    // The second instance gets a track but no window, so its editor starts without a parent.
    second.ensureOwnTrack();
    auto& other = second.getOwnTrack()->editor;

    // What the track panel calls for a click on another track's reference note.
    own->moveToReferenceTrack (other);
    EXPECT_EQ (window->getShownEditor(), &other);
    EXPECT_EQ (other.getParentComponent(), window.get());
    EXPECT_EQ (own->getParentComponent(), nullptr);

    // An editor in no window has nowhere to move to.
    own->moveToReferenceTrack (other);
    EXPECT_EQ (window->getShownEditor(), &other);
}

TEST_F (PluginWindowTest, TheOwnTracksOfOneDocumentShareOneTimelineLength)
{
    PluginProcessor first, second;
    first.ensureOwnTrack();
    second.ensureOwnTrack();
    auto& a = first.getOwnTrack()->editor;
    auto& b = second.getOwnTrack()->editor;
    ASSERT_EQ (a.getDocumentKey(), b.getDocumentKey());

    // A clip of 10 s placed at 90 s in the first track.
    auto& doc = a.getArrangement();
    // 10 s in hops of 256 samples are 44100 * 10 / 256 = 1722.7, cut to 1722, plus one for the
    // frame at time zero: 1723 frames.
    doc.insertSource (0, makeSteadyAnalysis (doc, 0, (int) (44100.0 * 10.0 / 256) + 1, 44100.0));
    doc.addClip (0, std::make_unique<Clip> (doc, 0, 90.0, 100.0, 0.0, 1.0, "clip"));
    const auto end = (float) doc.getClip (0)->getClipEnd();
    ASSERT_NEAR (end, 100.0f, 0.01f);
    b.getTrackPanel().updateTimelineLength();
    // The clip was added to the first track, yet the second one's timeline grows to about 100 +
    // 0.3 + 5 = 105.3 s, because both have the same document key.
    EXPECT_FLOAT_EQ (b.getTrackPanel().timelineLength, end + 0.3f + 5.0f) << "the other track's clip counts";

    // A track of another document (its own identifier) keeps its own length.
    second.getOwnTrack()->setHostTrackId ("elsewhere");
    ASSERT_NE (a.getDocumentKey(), b.getDocumentKey());
    b.getTrackPanel().updateTimelineLength();
    // With a key of its own the track no longer counts the other's clip, and its empty timeline
    // falls back to 60 s.
    EXPECT_FLOAT_EQ (b.getTrackPanel().timelineLength, 60.0f);
}

TEST_F (PluginWindowTest, TheWindowsTooltipsFollowShowTooltipsOfTheEditorItShows)
{
    PluginProcessor first, second;
    auto window = editorFor (first);
    auto& shown = *window->getShownEditor();
    juce::Component plain, always;
    // This component ID exempts a component from the toggle: its tip may show while plain tips are
    // off.
    always.setComponentID ("alwaysToolTip");
    auto& tips = window->getToolTip();
    auto& toggle = dynamic_cast<EditorSideBar&> (shown.getSideBar()).getSideBar().showTooltipsButton;
    ASSERT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (tips.mayShowTipFor (plain)) << "\"Show Tooltips\" is on";

    toggle.triggerClick();
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (tips.mayShowTipFor (plain));
    EXPECT_TRUE (tips.mayShowTipFor (always));

    // Another track in the window: its editor's toggle decides.
    second.ensureOwnTrack();
    auto& other = second.getOwnTrack()->editor;
    // Switched on directly, without a notification. The first editor's toggle stays off, so a
    // plain tip allowed after the move shows that the window asks the editor it now holds.
    dynamic_cast<EditorSideBar&> (other.getSideBar()).getSideBar().showTooltipsButton.setToggleState (
        true, juce::dontSendNotification);
    window->moveTrackToThisEditor (&other, true);
    EXPECT_TRUE (tips.mayShowTipFor (plain));
}

} // namespace harlune::test
