// The track switcher's registry: queries of unknown keys, rows and their numbers, the stored
// 13-byte state of a track, the track keys and the display orders.

#include "TrackChooserTestSupport.h"

#include "ui/editor/TrackSwitcher.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

// Checks a static registry that maps a document key to one switcher, which holds a row per
// registered track editor. Tests build plug-in tracks under the fixture's key, change row fields
// or settings directly, then read the result through the static functions, a fake window that
// records moves, or raw bytes from a memory stream. Tests that ask through an editor or plug-in
// track install the switcher first and uninstall it afterwards. The registry outlives a single
// test, so it must be emptied each time: the fixture does this in its destructor, and the test
// without the fixture does it itself.
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// Reads the row numbers in the order of the given editors, not in display order. Each editor must
// have a row, because the result of getRow is dereferenced unchecked; a removed editor has to be
// left out of the list.
std::vector<int32_t> numbersOf (TrackChooser& chooser, const std::vector<MainComponent*>& editors)
{
    std::vector<int32_t> numbers;
    for (auto* e : editors)
        numbers.push_back (chooser.getRow (e)->number);
    return numbers;
}

using TrackChooserRegistry = TrackChooserFixture;

TEST_F (TrackChooserRegistry, AKeyWithoutASwitcherGivesNeutralAnswersAndInsertsNothing)
{
    // As in the standalone program, where nothing ever registers.
    FakePluginWindow window;
    TrackChooser::show (key, &window, true);
    EXPECT_EQ (window.getNumChildComponents(), 0);
    EXPECT_FALSE (TrackChooser::hasRows (key));
    EXPECT_FALSE (TrackChooser::isShown (key));
    EXPECT_EQ (TrackChooser::getRefTrackColorType (key), 0);
    EXPECT_TRUE (TrackChooser::getShortcutTypeLabel (key).isEmpty());
    EXPECT_TRUE (TrackChooser::getReferenceRows (key).empty());
    EXPECT_FALSE (TrackChooser::isRowMouseDown());
    // The false result separates "no switcher here" from "no such track": with a switcher
    // registered, a key of the scheme returns true even when it selects nothing.
    EXPECT_FALSE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress (juce::KeyPress::F1Key), true));
    TrackChooser::hideForDocument (key);
    TrackChooser::relayoutFor (key);
    EXPECT_EQ (TrackChooser::getNumRegistered(), 0);

    // A track without a registered switcher stores the state of no row and reads 13 bytes.
    auto& track = addTrack (0, false);
    juce::MemoryBlock block;
    {
        // The inner scope matters: a JUCE MemoryOutputStream trims its block to the written size
        // when it is destroyed, so the block may only be read after the closing brace.
        juce::MemoryOutputStream out (block, false);
        TrackChooser::writeTrackState (key, &track.editor, out);
    }
    juce::MemoryInputStream in (block, false);
    TrackChooser::readTrackState (key, &track.editor, in);
    // The reader has to use up the whole state even when there is no row to receive it, or
    // whatever follows in the stream would be read from the wrong offset.
    EXPECT_EQ (in.getPosition(), 13);
    EXPECT_EQ (TrackChooser::getNumRegistered(), 0);

    // The editor asks the same through the installed switcher.
    installTrackChooser();
    EXPECT_TRUE (track.editor.getTrackSwitchShortcutLabel().isEmpty());
    EXPECT_FALSE (track.editor.hasTrackSwitcherTracks());
    uninstallTrackChooser();
}

TEST_F (TrackChooserRegistry, AddingCreatesTheSwitcherOnceAndARowPerEditor)
{
    addTracks (2);
    // A fatal check, because chooser() below dereferences the result of find and would crash
    // without a registered switcher.
    ASSERT_EQ (TrackChooser::getNumRegistered(), 1);
    TrackChooser::addTrack (key, editor (0));   // an editor with a row keeps it
    TrackChooser::createForDocument (key);
    EXPECT_EQ (TrackChooser::getNumRegistered(), 1);
    EXPECT_EQ (chooser().getRows().size(), 2u);
    EXPECT_EQ (row (0).getParentComponent(), &chooser().getContent());
    EXPECT_TRUE (TrackChooser::hasRows (key));
    EXPECT_EQ (TrackChooser::getShortcutTypeLabel (key), "F1-F12");

    installTrackChooser();
    EXPECT_EQ (tracks[0]->editor.getTrackSwitchShortcutLabel(), "F1-F12");
    EXPECT_TRUE (tracks[0]->editor.hasTrackSwitcherTracks());
    uninstallTrackChooser();

    // The fixture's destructor calls this again, so it also has to work on an empty registry.
    TrackChooser::deleteAll();
    EXPECT_EQ (TrackChooser::getNumRegistered(), 0);
}

TEST_F (TrackChooserRegistry, NewRowsStartFromTheirNumber)
{
    addTrack (3);
    addTrack (-1);
    EXPECT_EQ (row (0).number, 3);
    // A new row's last-used value is 131072 minus its number: 131072 - 3 = 131069, and for -1 it
    // is 131073. Such values are tiny next to clock times in milliseconds, and among unused rows
    // the lower number counts as more recent.
    EXPECT_EQ (row (0).lastUsed, 131069);
    EXPECT_EQ (row (1).number, -1);
    EXPECT_EQ (row (1).lastUsed, 131073);
    // Adding a row does not assign it a track key; -1 means that it has none.
    EXPECT_EQ (row (0).shortcutIndex, -1);
}

TEST_F (TrackChooserRegistry, RemovingATrackRenumbersTheOnesAfterItAndMarksThemChanged)
{
    addTracks (4);
    // Clears the flags left by the setup, so that the checks below see only what the removal
    // marks.
    for (auto& t : tracks)
        t->editor.clearDocumentChanged();

    TrackChooser::removeTrack (key, editor (1));
    EXPECT_EQ (chooser().getRow (editor (1)), nullptr);
    EXPECT_EQ (numbersOf (chooser(), { editor (0), editor (2), editor (3) }), (std::vector<int32_t> { 0, 1, 2 }));
    // Track 0 stands before the removed one and keeps its number, so its document must not be
    // marked. Tracks 2 and 3 move to numbers 1 and 2, and that change has to be stored.
    EXPECT_FALSE (tracks[0]->editor.getDocumentFlags().changed);
    EXPECT_TRUE (tracks[2]->editor.getDocumentFlags().changed);
    EXPECT_TRUE (tracks[3]->editor.getDocumentFlags().changed);
    EXPECT_EQ (TrackChooser::getNumRegistered(), 1);   // the switcher stays

    // The editor still exists, since the fixture owns it, but it no longer has a row. A second
    // removal must not shift the numbers again.
    TrackChooser::removeTrack (key, editor (1));       // again: nothing more
    EXPECT_EQ (numbersOf (chooser(), { editor (0), editor (2), editor (3) }), (std::vector<int32_t> { 0, 1, 2 }));
}

//==================================================================================================
// Stored state

TEST_F (TrackChooserRegistry, TheStateIsThirteenLittleEndianBytes)
{
    addTracks (1);
    auto& r = row (0);
    r.number = 3;
    // Eight different bytes, so a swapped byte order or a value cut to 32 bits would show in the
    // comparison below.
    r.lastUsed = 0x0102030405060708;
    r.getReferenceToggle().setToggleState (true, juce::dontSendNotification);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        TrackChooser::writeTrackState (key, editor (0), out);
    }
    // Written from the layout by hand: number, last used, flag.
    EXPECT_EQ (bytesOf (block), (std::vector<uint8_t> { 0x03, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                                        0x02, 0x01, 0x01 }));

    // A track without a row: FF x 12, then 00.
    auto& other = addTrack (1, false);
    juce::MemoryBlock none;
    {
        juce::MemoryOutputStream out (none, false);
        TrackChooser::writeTrackState (key, &other.editor, out);
    }
    EXPECT_EQ (bytesOf (none), (std::vector<uint8_t> { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                       0xff, 0xff, 0x00 }));
}

TEST_F (TrackChooserRegistry, AStateReadBackGivesTheRowItsNumberTimeAndToggle)
{
    addTracks (2);
    // Number, time and toggle are set to values that the second row does not start with, so a
    // field that is not restored fails its check.
    row (0).number = 7;
    row (0).lastUsed = 1735260000123;
    row (0).getReferenceToggle().setToggleState (true, juce::dontSendNotification);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        TrackChooser::writeTrackState (key, editor (0), out);
        // This byte guards the length: reading one byte too few or too many would make the last
        // check return something other than 0x5a.
        out.writeByte (0x5a);   // what follows the state in a stored block
    }
    juce::MemoryInputStream in (block, false);
    TrackChooser::readTrackState (key, editor (1), in);
    EXPECT_EQ (row (1).number, 7);
    EXPECT_EQ (row (1).lastUsed, 1735260000123);
    EXPECT_TRUE (row (1).getReferenceToggle().getToggleState());
    EXPECT_EQ (in.readByte(), 0x5a);
}

TEST_F (TrackChooserRegistry, AStateWithoutANumberOrCutShortChangesNothing)
{
    addTracks (1);
    // make_tuple copies the values, so this is a snapshot that later changes to the row cannot
    // alter.
    const auto before = std::make_tuple (row (0).number, row (0).lastUsed);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int consumed;
    };
    // The first two cases are complete states with time 1 and the toggle set, but a negative
    // number (f9 ff ff ff is -7), so applying any part would show. The cut ones carry the valid
    // number 5, so only their missing bytes can be the reason to reject them. At 12 bytes just the
    // flag is absent, and still neither number nor time may be taken over.
    const Case cases[] = {
        { "number -1", { 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x5a }, 13 },
        { "number -7", { 0xf9, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01 }, 13 },
        { "cut after 12 bytes", { 0x05, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0 }, 12 },
        { "cut after 3 bytes", { 0x05, 0, 0 }, 3 },
    };
    for (const auto& c : cases)
    {
        // The stream reads the case's bytes in place (false means no copy), which works because
        // the array outlives it.
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        TrackChooser::readTrackState (key, editor (0), in);
        // A complete state is consumed to its end even when it is rejected, while a cut one leaves
        // the stream at the end of its data.
        EXPECT_EQ (in.getPosition(), c.consumed) << c.what;
        EXPECT_EQ (std::make_tuple (row (0).number, row (0).lastUsed), before) << c.what;
        EXPECT_FALSE (row (0).getReferenceToggle().getToggleState()) << c.what;
    }
}

TEST_F (TrackChooserRegistry, ATrackMovedToAnotherKeyTakesItsStateAlong)
{
    // What a plug-in track does when the host names its track: state out, remove, add, state in.
    installTrackChooser();
    addTracks (1);
    row (0).number = 4;
    row (0).getReferenceToggle().setToggleState (true, juce::dontSendNotification);
    // The new host id changes the document key, and the track moves itself to the other switcher
    // through the installed functions. Without the install above, nothing would carry the row
    // over.
    tracks[0]->setHostTrackId ("track-a");
    const auto newKey = tracks[0]->getDocumentKey();
    // Uninstalled before the fatal checks, since a failing ASSERT leaves the test at once and
    // would skip this call.
    uninstallTrackChooser();

    ASSERT_NE (newKey, key);
    EXPECT_FALSE (TrackChooser::hasRows (key));
    auto* moved = TrackChooser::find (newKey)->getRow (editor (0));
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->number, 4);
    EXPECT_TRUE (moved->getReferenceToggle().getToggleState());
}

//==================================================================================================
// Track keys

TEST_F (TrackChooserRegistry, FunctionKeysSelectTheTrackAtTheirPlaceInTheDisplayOrder)
{
    // Host order 2, 0, 1: the display order is tracks 1, 2, 0.
    addTrack (2);
    addTrack (0);
    addTrack (1);
    FakePluginWindow window;
    // F3 is two codes after F1, so it means index 2. In the display order 1, 2, 0 that is track 0,
    // although it was added first.
    EXPECT_TRUE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress (juce::KeyPress::F3Key), true));
    EXPECT_EQ (window.shown, editor (0));
    // An exact comparison works because the fixture's clock stands still unless a test steps it.
    EXPECT_EQ (row (0).lastUsed, clock.nowMs());

    // Without perform the key is still reported as a track key, and nothing moves.
    EXPECT_TRUE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress (juce::KeyPress::F1Key), false));
    // The one move is from F3 above.
    EXPECT_EQ (window.moves.size(), 1u);

    // Wrong modifiers, and keys outside the scheme, are not track keys.
    const juce::KeyPress notKeys[] = {
        { juce::KeyPress::F3Key, juce::ModifierKeys::shiftModifier, 0 },
        { juce::KeyPress::F3Key, juce::ModifierKeys::commandModifier, 0 },
        { juce::KeyPress::F12Key + 1, {}, 0 },
        { '3', {}, 0 },
    };
    for (const auto& press : notKeys)
        EXPECT_FALSE (TrackChooser::handleTrackShortcut (key, &window, press, true)) << press.getTextDescription();
    EXPECT_EQ (window.moves.size(), 1u);
}

TEST_F (TrackChooserRegistry, AKeyBeyondTheTracksSelectsNothingButIsATrackKey)
{
    addTracks (2);
    FakePluginWindow window;
    // F3 and F12 are indexes 2 and 11, both past the two rows but inside the twelve keys of the
    // scheme. They are still claimed as track keys, without a move.
    EXPECT_TRUE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress (juce::KeyPress::F3Key), true));
    EXPECT_TRUE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress (juce::KeyPress::F12Key), true));
    EXPECT_TRUE (window.moves.empty());
}

TEST_F (TrackChooserRegistry, InTheCtrlDigitSchemeCtrl7SelectsTheSeventhRow)
{
    addTracks (10);
    // Menu results count from 1, so 5 picks the scheme at index 4.
    chooser().applyShortcutMenuResult (5);   // "Ctrl 1-9"
    EXPECT_EQ (TrackChooser::getShortcutTypeLabel (key), "Ctrl 1-9");
    FakePluginWindow window;
    EXPECT_FALSE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress ('7'), true));
    EXPECT_FALSE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress ('7', juce::ModifierKeys::altModifier, 0), true));
    // JUCE's commandModifier is Ctrl on Windows and Linux and Cmd on macOS. The same digit without
    // a modifier or with Alt was refused above, so the modifiers must match the scheme.
    EXPECT_TRUE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress ('7', juce::ModifierKeys::commandModifier, 0), true));
    EXPECT_EQ (window.shown, editor (6));
    // There is a tenth row, but the digits of the scheme end at 9, so 0 is not a track key.
    EXPECT_FALSE (TrackChooser::handleTrackShortcut (key, &window, juce::KeyPress ('0', juce::ModifierKeys::commandModifier, 0), true));

    // The rows' shortcut indexes: nine of them, the tenth has none.
    EXPECT_EQ (row (6).shortcutIndex, 6);
    // The index counts from 0 and the text from 1: index 6 shows "7".
    EXPECT_EQ (row (6).getShortcutText(), "7");
    EXPECT_EQ (chooser().getShortcutScheme().modifierSymbol, "Ctrl");
    EXPECT_EQ (row (8).shortcutIndex, 8);
    EXPECT_EQ (row (9).shortcutIndex, -1);
    EXPECT_TRUE (row (9).getShortcutText().isEmpty());
}

TEST (TrackChooserSchemes, SixSchemesWithTheFrameworksModifiers)
{
    const auto schemes = TrackChooser::makeShortcutSchemes();
    ASSERT_EQ (schemes.size(), 6u);
    const char* const labels[] = { "F1-F12", "Ctrl F1-F12", "Alt F1-F12", "Shift F1-F12", "Ctrl 1-9", "Alt 1-9" };
    const int modifiers[] = { 0, juce::ModifierKeys::commandModifier, juce::ModifierKeys::altModifier,
                              juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier,
                              juce::ModifierKeys::altModifier };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (schemes[i].label, labels[i]);
        EXPECT_EQ (schemes[i].modifierFlags, modifiers[i]);
        // The highest index is inclusive and is added to the first key code: F1 + 11 is F12, and
        // '1' + 8 is '9'.
        EXPECT_EQ (schemes[i].highestIndex, i < 4 ? 11 : 8);
        EXPECT_EQ (schemes[i].firstKeyCode, i < 4 ? juce::KeyPress::F1Key : '1');
    }
    // The function keys follow each other in the framework's codes.
    EXPECT_EQ (juce::KeyPress::F1Key + 11, juce::KeyPress::F12Key);
}

//==================================================================================================
// Display orders

TEST_F (TrackChooserRegistry, EachSortingOrdersTheTracksByItsKey)
{
    addTrack (2);
    addTrack (0);
    addTrack (1);
    // Every frame gets the same pitch and voicing, so the mean of the voiced frames is exactly the
    // value given here.
    giveSource (*editor (0), 100, 55.0f, true);
    giveSource (*editor (1), 100, 70.0f, false);   // no voiced frame: key 0, last
    giveSource (*editor (2), 100, 64.0f, true);
    row (0).lastUsed = 500;
    row (1).lastUsed = 900;
    row (2).lastUsed = 100;
    // Overwrites the numbers the rows took from the host order, so that the custom order differs
    // from the host's.
    row (0).number = 1;
    row (1).number = 2;
    row (2).number = 0;

    struct Case
    {
        TrackChooser::Sorting sorting;
        std::vector<size_t> order;
    };
    // Host orders 2, 0, 1 ascending give tracks 1, 2, 0. Last-used times 500, 900, 100 descending
    // give 1, 0, 2. Mean pitches 55, 0, 64 descending give 2, 0, 1. Numbers 1, 2, 0 ascending give
    // 2, 0, 1 as well.
    const Case cases[] = {
        { TrackChooser::Sorting::daw, { 1, 2, 0 } },
        { TrackChooser::Sorting::recent, { 1, 0, 2 } },
        { TrackChooser::Sorting::pitch, { 2, 0, 1 } },
        { TrackChooser::Sorting::custom, { 2, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        // Goes through the sort button with a synchronous notification, so the new sorting is in
        // force before the next line collects the tracks.
        TrackChooserProbe::setSorting (chooser(), c.sorting);
        std::vector<MainComponent*> expected;
        for (auto i : c.order)
            expected.push_back (editor (i));
        EXPECT_EQ (TrackChooser::collectTracksSorted (chooser(), false), expected) << (int) c.sorting;
    }
    EXPECT_DOUBLE_EQ (TrackChooser::meanVoicedPitch (*editor (0)), 55.0);
    // Without a voiced frame there is nothing to average, and the answer is 0 instead of a
    // division by zero.
    EXPECT_DOUBLE_EQ (TrackChooser::meanVoicedPitch (*editor (1)), 0.0);
}

TEST_F (TrackChooserRegistry, TracksWithEqualHostOrderBothAppear)
{
    addTrack (1);
    addTrack (1);
    addTrack (0);
    const auto sorted = TrackChooser::collectTracksSorted (chooser(), false);
    // Losing one of two tracks with the same host order is the failure looked for here, for
    // example through a container with unique keys. The check is fatal because the elements are
    // indexed below.
    ASSERT_EQ (sorted.size(), 3u);
    EXPECT_EQ (sorted[0], editor (2));
    // Compared as a set, since the order between the two equal tracks is left open.
    EXPECT_EQ (std::set<MainComponent*> (sorted.begin() + 1, sorted.end()),
               (std::set<MainComponent*> { editor (0), editor (1) }));
}

TEST_F (TrackChooserRegistry, ReferenceRowsComeLastOfTheDisplayOrderFirst)
{
    addTracks (4);
    for (size_t i : { 0u, 2u, 3u })
        row (i).getReferenceToggle().setToggleState (true, juce::dontSendNotification);
    // The display order is 0, 1, 2, 3. Row 1 is not a reference, and the rest comes back reversed:
    // 3, 2, 0.
    EXPECT_EQ (TrackChooser::getReferenceRows (key), (std::vector<MainComponent*> { editor (3), editor (2), editor (0) }));

    // An editor's reference tracks are the others, with the switcher's colour type.
    installTrackChooser();
    chooser().applyReferenceMenuResult (5);   // "Ref. Color: Shadow"
    // Starts at a value that is no colour type, so the check below proves that the call filled it
    // in.
    int colourType = -1;
    const auto refs = tracks[2]->editor.getReferenceTracks (colourType);
    uninstallTrackChooser();
    EXPECT_EQ (colourType, 2);
    // Track 2 is switched on as a reference too, but an editor does not get itself back: 3, 2, 0
    // becomes 3, 0.
    EXPECT_EQ (refs, (std::vector<TrackPanelEditor*> { editor (3), editor (0) }));
}

TEST_F (TrackChooserRegistry, SettingsMapOutOfRangeValues)
{
    addTracks (1);
    auto& settings = chooser().getSettings();
    struct Case
    {
        int sorting;
        TrackChooser::Sorting expected;
    };
    // From the second case on, each expected sorting differs from the one before, so a load that
    // left the old value in place would fail. The stored 7 is past the last sorting, 3, and gives
    // custom.
    for (const auto& c : { Case { 1, TrackChooser::Sorting::recent }, Case { 3, TrackChooser::Sorting::custom },
                           Case { 2, TrackChooser::Sorting::pitch }, Case { 7, TrackChooser::Sorting::custom },
                           Case { 0, TrackChooser::Sorting::daw } })
    {
        settings.setValue ("TrackChooserSorting", c.sorting);
        chooser().loadSettings();
        EXPECT_EQ (chooser().getSorting(), c.expected) << c.sorting;
    }

    // The six schemes have indexes 0 to 5, and a stored value outside is brought to the nearer
    // end: 9 gives 5 and -3 gives 0.
    for (const auto& [stored, expected] : { std::pair { 4, 4 }, std::pair { 9, 5 }, std::pair { -3, 0 } })
    {
        settings.setValue ("TrackChooserShortcutType", stored);
        chooser().loadSettings();
        EXPECT_EQ (chooser().getShortcutType(), expected) << stored;
    }

    settings.setValue ("RefTrackColorType", 1);
    chooser().loadSettings();
    EXPECT_EQ (TrackChooser::getRefTrackColorType (key), 1);
}

TEST (TrackChooserQuickHelp, AChangedSchemeRebuildsTheQuickHelpOfFinishedEditors)
{
    PanelCalls calls;
    RecordingPanelFactory factory (calls);
    // The factory must be in place before the track is built, because it counts the quick help
    // builds of that track's editor.
    ScopedPanelFactory installed (factory);
    auto settings = makeSettings();
    PluginBase track (nullptr, settings.get());
    // Has to match the key used for registering below, since this test does without the fixture
    // that sets it.
    track.timeMapKey = 0x77;

    // Construction may build the quick help itself, so the later counts are relative to this
    // value.
    const int afterConstruction = calls.shortcutBuilds;
    TrackChooser::addTrack (0x77, &track.editor);   // a new row rebuilds it too
    EXPECT_EQ (calls.shortcutBuilds, afterConstruction + 1);

    auto& chooser = *TrackChooser::find (0x77);
    chooser.getSettings().setValue ("TrackChooserShortcutType", 2);
    chooser.loadSettings();
    EXPECT_EQ (calls.shortcutBuilds, afterConstruction + 2);
    // A rebuild depends on a changed scheme, not on the loading itself.
    chooser.loadSettings();   // unchanged: no rebuild
    EXPECT_EQ (calls.shortcutBuilds, afterConstruction + 2);
    chooser.applyShortcutMenuResult (1);
    EXPECT_EQ (calls.shortcutBuilds, afterConstruction + 3);
    // Menu result 1 is index 0, and a choice from the menu is also written to the settings,
    // replacing the 2 stored above.
    EXPECT_EQ (chooser.getSettings().getIntValue ("TrackChooserShortcutType"), 0);
    // The switcher holds a row for this track's editor, so it is deleted while the track still
    // exists.
    TrackChooser::deleteAll();
}

} // namespace
} // namespace harlune::test
