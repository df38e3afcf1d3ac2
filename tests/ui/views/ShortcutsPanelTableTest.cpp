// The table of the keyboard-shortcut help per deliverable and host, the menu sections read from
// a menu bar and command manager built as the editor builds them, and the option rows' texts.

#include "ShortcutsPanelTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::FakeShortcutsEditor;
using test::sectionOf;

// The panel takes references to the editor and the settings file, so both are declared before it
// and destroyed after it. The fixture does not build the table; a test does that through build().
struct TableFixture : ::testing::Test
{
    FakeShortcutsEditor editor;
    test::TestSettings settings;
    ShortcutsPanel panel { editor, *settings.file };

    // Fills the table from what the editor answers at this moment. A test therefore sets up
    // deliverable, host and options first, and calls this again after changing them.
    const std::vector<ShortcutEntry>& build()
    {
        panel.buildShortcutEntries();
        return panel.getEntries();
    }
};

juce::StringArray headersOf (const std::vector<ShortcutEntry>& entries)
{
    juce::StringArray names;
    // isHeader is a number used as a flag, 1 for a header row. The labels keep the order of the
    // table, so callers can compare the order of sections too.
    for (const auto& e : entries)
        if (e.isHeader != 0)
            names.add (e.label);
    return names;
}

TEST_F (TableFixture, BeforeTheFirstBuildThereAreNoRowsAndNoLines)
{
    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_TRUE (editor.lines.empty());
}

TEST_F (TableFixture, StandaloneTableHasItsSectionsInOrder)
{
    const auto& entries = build();

    // Four fixed sections come first, then the menus that hold commands with keys, then
    // Application.
    EXPECT_EQ (headersOf (entries),
               juce::StringArray ({ "Transport", "General", "Modifiers", "User Interface", "File", "Edit", "Mode",
                                    "Application" }));
    EXPECT_EQ (sectionOf (entries, "Transport").size(), 2u);
    const auto general = sectionOf (entries, "General");
    // The header is not counted. The ARA-bound table further down expects 13 rows in this section.
    EXPECT_EQ (general.size(), 12u);
    EXPECT_EQ (test::rowWithId (entries, 1110), nullptr) << "no \"Reference To Front\" in the standalone";
    EXPECT_NE (test::rowWithId (entries, 1030), nullptr) << "\"Auto Cycle\"";
    EXPECT_NE (test::rowWithId (entries, 1170), nullptr) << "\"Snap Cycle\"";

    // The headers have id -1 and neither key nor category.
    for (const auto& e : entries)
    {
        if (e.isHeader != 0)
        {
            EXPECT_TRUE (e.id == -1 && e.keyText.isEmpty() && e.category.isEmpty()) << e.label;
        }
    }
}

TEST_F (TableFixture, FixedRowsWriteTheModifiersAsLinuxKeyNames)
{
    const auto& entries = build();
    struct Case { int32_t id; const char* label; const char* keyText; };
    // In "scroll + Shift" the plus joins two inputs, while in "Ctrl +" and "Ctrl -" the last
    // character is the key itself. The rows under Shift name a modifier alone, without a further
    // key.
    const Case cases[] = {
        { 1000, "Play/Pause", "space" },          { 1010, "Stop", "backspace" },
        { 1051, "Auto Pitch Correction", "X" },   { 1160, "Snap To Semitones", "Shift" },
        { 1170, "Snap Cycle", "Shift" },          { 1180, "Sibilants Editing", "Shift" },
        { 1190, "Horizontal Scroll", "scroll + Shift" },
        { 1191, "Horizontal Zoom", "scroll + Ctrl" },
        { 1192, "Vertical Zoom", "scroll + Alt" },
        { 1220, "SideBar on/off", "0" },          { 1230, "Horizontal Zoom In", "Ctrl +" },
        { 1240, "Horizontal Zoom Out", "Ctrl -" }, { 1250, "Vertical Zoom In", "Alt +" },
        { 1260, "Vertical Zoom Out", "Alt -" },
    };
    for (const auto& c : cases)
    {
        const auto* row = test::rowWithId (entries, c.id);
        // Stops the test on a missing row, because the next lines dereference the pointer.
        ASSERT_NE (row, nullptr) << c.id;
        EXPECT_EQ (row->label, c.label) << c.id;
        EXPECT_EQ (row->keyText, c.keyText) << c.id;
        EXPECT_TRUE (row->category.isEmpty()) << c.id;
    }
}

TEST_F (TableFixture, MenuSectionsListTheKeyedCommandsOfEachMenu)
{
    const auto& entries = build();

    const auto file = sectionOf (entries, "File");
    // Index 0 is the first row below the header, so file[3] is "Save As".
    EXPECT_EQ (test::labelsOf (file), juce::StringArray ({ "Open", "Close", "Save", "Save As" }));
    EXPECT_EQ (file[3].keyText, "Ctrl + Shift + S");
    EXPECT_EQ (file[0].keyText, "Ctrl + O");
    EXPECT_EQ (file[0].id, 2010);
    EXPECT_EQ (file[3].id, 2040);
    for (const auto& row : file)
        EXPECT_EQ (row.category, "File");

    const auto edit = sectionOf (entries, "Edit");
    // An assertion rather than an expectation: the lines below index up to edit[2].
    ASSERT_EQ (edit.size(), 3u);
    // The space at the end belongs to the expected label.
    EXPECT_EQ (edit[0].label, "Undo ");
    EXPECT_EQ (edit[0].keyText, "Ctrl + Z");
    // Two keys of one command share a row, joined by a comma without a space, while " + " joins a
    // modifier to its key.
    EXPECT_EQ (edit[1].keyText, "Ctrl + Shift + Z,Ctrl + Y") << "both of redo's keys, in the mappings' order";
    EXPECT_EQ (edit[1].id, 2070);
    // The last Edit row has an empty category, unlike the File rows above, which carry the name of
    // their menu.
    EXPECT_TRUE (edit[2].category.isEmpty());

    const auto mode = sectionOf (entries, "Mode");
    ASSERT_EQ (mode.size(), 6u);
    EXPECT_EQ (mode[1].label, "Timing");
    EXPECT_EQ (mode[1].keyText, "2");
    EXPECT_EQ (mode[1].category, "Mode");
    EXPECT_EQ (mode[5].id, 2150);
    EXPECT_EQ (mode[5].keyText, "9");

    // View and Help hold no command with a key: neither a header nor a row.
    EXPECT_FALSE (headersOf (entries).contains ("View"));
    EXPECT_FALSE (headersOf (entries).contains ("Help"));
}

TEST_F (TableFixture, TheStandaloneEndsWithTheApplicationsCommands)
{
    const auto& entries = build();
    // size() is unsigned, so with fewer than three rows the subtraction below would wrap around to
    // a huge index.
    ASSERT_GE (entries.size(), 3u);
    // Counting from the end also proves that nothing follows "Quit". The order is not that of the
    // ids: 2160 stands before 2050.
    const auto& header = entries[entries.size() - 3];
    const auto& settingsRow = entries[entries.size() - 2];
    const auto& quit = entries.back();
    EXPECT_EQ (header.label, "Application");
    EXPECT_EQ (header.isHeader, 1);
    EXPECT_EQ (settingsRow.label, "Settings");
    EXPECT_EQ (settingsRow.id, 2160);
    EXPECT_EQ (settingsRow.keyText, "Ctrl + ,");
    EXPECT_EQ (quit.label, "Quit");
    EXPECT_EQ (quit.id, 2050);
    EXPECT_EQ (quit.keyText, "Ctrl + Q");
    EXPECT_TRUE (settingsRow.category.isEmpty() && quit.category.isEmpty());
}

TEST_F (TableFixture, SectionsAreShadedAlternatelyFromTheirFirstRow)
{
    const auto& entries = build();
    // Counts the rows since the last header. Rows 0, 1, 2 of a section expect the shades 1, 0, 1,
    // and the next header starts again at 0, so a section opens with a shaded row however long the
    // one before it was.
    int position = 0;
    for (const auto& e : entries)
    {
        if (e.isHeader != 0)
        {
            EXPECT_EQ (e.isShaded, 0);
            position = 0;
            continue;
        }
        EXPECT_EQ (e.isShaded, position % 2 == 0 ? 1 : 0) << e.label;
        ++position;
    }
}

TEST_F (TableFixture, PluginWithoutAraHasNoCycleRowsNoFileAndNoApplication)
{
    // The first argument says standalone, the second ARA-bound; this is the plain plug-in.
    editor.setDeliverable (false, false);
    const auto& entries = build();

    EXPECT_EQ (test::rowWithId (entries, 1030), nullptr);
    EXPECT_EQ (test::rowWithId (entries, 1170), nullptr);
    EXPECT_NE (test::rowWithId (entries, 1020), nullptr) << "another host keeps \"Preview Sound\"";
    EXPECT_NE (test::rowWithId (entries, 1110), nullptr);
    const auto headers = headersOf (entries);
    EXPECT_TRUE (headers.contains ("Multi-Track Editing"));
    EXPECT_FALSE (headers.contains ("File"));
    EXPECT_FALSE (headers.contains ("Application"));
    EXPECT_EQ (test::labelsOf (sectionOf (entries, "Multi-Track Editing")), juce::StringArray ({ "Track Switcher" }))
        << "no key scheme label: no \"Switch Tracks\"";
    // "Delete Notes" is the last row of Edit here; the ARA-bound table must not have it.
    EXPECT_EQ (sectionOf (entries, "Edit").back().label, "Delete Notes");
    EXPECT_EQ (sectionOf (entries, "Edit").back().keyText, "delete");
    EXPECT_EQ (sectionOf (entries, "Edit").back().id, 2090);
}

TEST_F (TableFixture, PreviewSoundDependsOnTheHost)
{
    struct Case { bool standalone, ara; HostKind host; bool previewSound; };
    // In Logic Pro the row is missing without ARA and present with it; in GarageBand it is missing
    // either way. The other hosts listed keep it.
    const Case cases[] = {
        { true, false, HostKind::other, true },
        { false, false, HostKind::other, true },
        { false, false, HostKind::reaper, true },
        { false, false, HostKind::logicPro, false },
        { false, true, HostKind::logicPro, true },
        { false, false, HostKind::garageBand, false },
        { false, true, HostKind::garageBand, false },
    };
    for (const auto& c : cases)
    {
        editor.setDeliverable (c.standalone, c.ara);
        editor.host = c.host;
        // One panel is rebuilt for all cases, so a build must replace the old rows: a row 1020
        // left over from an earlier case would fail the cases that expect none.
        const auto& entries = build();
        EXPECT_EQ (test::rowWithId (entries, 1020) != nullptr, c.previewSound)
            << "standalone " << c.standalone << " ara " << c.ara << " host " << (int) c.host;
    }
}

TEST_F (TableFixture, AraBoundPluginHasTheMultiTrackRowsAndTheCycleRows)
{
    editor.setDeliverable (false, true);
    // A copy, so the rows stay as they were until the second build is assigned to it.
    auto entries = build();
    EXPECT_NE (test::rowWithId (entries, 1110), nullptr) << "\"Reference To Front\"";
    EXPECT_NE (test::rowWithId (entries, 1030), nullptr);
    EXPECT_NE (test::rowWithId (entries, 1170), nullptr);
    EXPECT_EQ (sectionOf (entries, "General").size(), 13u);
    EXPECT_EQ (test::rowWithId (entries, 1150), nullptr);
    EXPECT_EQ (test::rowWithId (entries, 2090), nullptr) << "no \"Delete Notes\" when bound";

    // The label decides whether the row exists: with none set, row 1150 was missing above. Now it
    // follows "Track Switcher" and shows this text unchanged as its key.
    editor.switchLabel = "Ctrl 1-9";
    entries = build();
    const auto multiTrack = sectionOf (entries, "Multi-Track Editing");
    ASSERT_EQ (multiTrack.size(), 2u);
    EXPECT_EQ (multiTrack[1].label, "Switch Tracks");
    EXPECT_EQ (multiTrack[1].keyText, "Ctrl 1-9");
    EXPECT_EQ (multiTrack[1].id, 1150);
}

TEST_F (TableFixture, OptionRowsSayNoWhileTheOptionIsOn)
{
    // Three options that are off in the fixed-rows test; switched on, their labels gain a leading
    // "No " while the ids stay the same.
    editor.snapToSemitones = editor.snapCycle = editor.sibilants = true;
    auto entries = build();
    EXPECT_EQ (test::rowWithId (entries, 1160)->label, "No Snap To Semitones");
    EXPECT_EQ (test::rowWithId (entries, 1170)->label, "No Snap Cycle");
    EXPECT_EQ (test::rowWithId (entries, 1180)->label, "No Sibilants Editing");

    editor.snapToSemitones = false;
    // The option has changed, so the table is built again before the label is read.
    entries = build();
    EXPECT_EQ (test::rowWithId (entries, 1160)->label, "Snap To Semitones");
    // Ticks are kept by id and not by label, so the renamed row does not lose its tick.
    EXPECT_EQ (panel.getQuickHelpIds().count (1160), 1u) << "the tick stays with the id";
}

TEST_F (TableFixture, WithoutACommandManagerOnlyTheFixedRowsAndTheApplicationRemain)
{
    // An editor without a command manager. It still hands out the fake's full menu bar, so the
    // missing menu sections can be blamed on the null manager alone.
    struct Editor final : ShortcutsPanelEditor
    {
        explicit Editor (test::FakeShortcutsEditor& e) : inner (e) {}
        juce::Component& getQuickHelpHostComponent() override { return inner.component; }
        void setQuickHelpShown (bool) override {}
        void triggerQuickHelpUpdates() override {}
        juce::MenuBarModel& getMenuBarModel() override { return inner.menus; }
        juce::ApplicationCommandManager* getCommandManager() override { return nullptr; }
        bool isStandalone() const override { return true; }
        bool hasAraBinding() const override { return false; }
        HostKind getHostKind() const override { return HostKind::other; }
        bool isSnapToSemitonesOn() const override { return false; }
        bool isSnapCycleOn() const override { return false; }
        bool isSibilantsEditingOn() const override { return false; }
        juce::String getTrackSwitchShortcutLabel() override { return {}; }
        void setQuickHelpLines (std::vector<std::pair<juce::String, juce::String>>) override {}
        // Held by reference: the fixture's editor must outlive this one, and does, as a member of
        // the fixture.
        test::FakeShortcutsEditor& inner;
    } bare (editor);

    // A second panel on the same settings file, because the fixture's panel is tied to the editor
    // that has a manager.
    ShortcutsPanel plain (bare, *settings.file);
    plain.buildShortcutEntries();
    // File, Edit and Mode are gone as a whole, header included, but Application still stands.
    EXPECT_EQ (headersOf (plain.getEntries()),
               juce::StringArray ({ "Transport", "General", "Modifiers", "User Interface", "Application" }));
}

} // namespace
} // namespace harlune
