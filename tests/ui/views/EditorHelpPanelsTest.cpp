// The help panels inside a standalone editor: the table built at the end of its construction,
// a rebuild after an option changed, the quick-help lines on the track panel, the commands while
// a panel is shown, and the about panel's version and link.

#include "HelpPanelsTestSupport.h"

#include "platform/ReadmeLocation.h"

#include <ProgramVersion.h>

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Looks among the ordinary rows only, so a section header that happens to carry the same id is
// skipped. The pointer goes into the panel's own entries: look the row up again after every
// rebuild instead of keeping it.
const ShortcutEntry* rowWithId (const ShortcutsPanel& panel, int32_t id)
{
    for (const auto& e : panel.getEntries())
        if (e.isHeader == 0 && e.id == id)
            return &e;
    return nullptr;
}

TEST (EditorHelpPanels, TheEditorBuildsTheTableAndTheSideBarsRebuildKeepsTheTicks)
{
    test::HelpEditor h;
    auto& panel = h.shortcuts();

    ASSERT_FALSE (panel.getEntries().empty());
    EXPECT_EQ (panel.getEntries().front().label, "Transport");
    EXPECT_EQ (panel.getEntries().back().label, "Quit") << "the standalone's Application section ends it";
    // A null result means no ordinary row has this id; a header with it would not count.
    EXPECT_EQ (rowWithId (panel, 1110), nullptr);
    EXPECT_EQ (rowWithId (panel, 1160)->label, "Snap To Semitones");

    // The side bar switches the option on and rebuilds; then off again.
    h.editor.getTrackPanel().snapToSemitones = true;
    // The option was set directly on the track panel, so this rebuild is what brings the new value
    // into the label.
    h.editor.getShortcutsPanel().buildShortcutEntries();
    EXPECT_EQ (rowWithId (panel, 1160)->label, "No Snap To Semitones");
    h.editor.getTrackPanel().snapToSemitones = false;
    h.editor.getShortcutsPanel().buildShortcutEntries();
    EXPECT_EQ (rowWithId (panel, 1160)->label, "Snap To Semitones");
    // The test ticks nothing itself: 1160 has to be in the set already and still be there after
    // two rebuilds.
    EXPECT_EQ (panel.getQuickHelpIds().count (1160), 1u);

    h.editor.getTrackPanel().snapCycle = true;
    h.editor.getShortcutsPanel().buildShortcutEntries();
    EXPECT_EQ (rowWithId (panel, 1170)->label, "No Snap Cycle");
}

TEST (EditorHelpPanels, QKeysToggleGivesTheTrackPanelItsLines)
{
    test::HelpEditor h;
    auto& trackPanel = h.editor.getTrackPanel();
    EXPECT_TRUE (trackPanel.quickHelpLines.empty());

    h.editor.getShortcutsPanel().toggleQuickHelp();
    ASSERT_FALSE (trackPanel.quickHelpLines.empty());
    // The name keeps its trailing space, so the comparison fails if the text is trimmed.
    EXPECT_EQ (trackPanel.quickHelpLines.front(), std::make_pair (juce::String ("Preview Sound "), juce::String ("S")));
    // The toggle also stores its state, as the string "1" and not as a word.
    EXPECT_EQ (h.settings.getValue ("ShortcutsQuickHelp"), "1");

    h.editor.getShortcutsPanel().toggleQuickHelp();
    EXPECT_TRUE (trackPanel.quickHelpLines.empty());
}

TEST (EditorHelpPanels, ClosingEitherPanelGivesTheEditorItsCommandsBack)
{
    test::HelpEditor h;
    auto& shortcuts = h.shortcuts();
    // The panel is passed twice: as the component to show, and as the listener that follows the
    // editor's moves.
    h.show (shortcuts, shortcuts);
    EXPECT_TRUE (h.commandsDisabled());
    EXPECT_TRUE (shortcuts.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (h.commandsDisabled());
    EXPECT_EQ (shortcuts.getParentComponent(), nullptr);

    auto& about = h.about();
    h.show (about, about);
    EXPECT_TRUE (h.commandsDisabled());
    // The framework makes this call when the user clicks outside a modal component, so it stands
    // for such a click.
    about.inputAttemptWhenModal();
    EXPECT_FALSE (h.commandsDisabled());
    EXPECT_EQ (about.getParentComponent(), nullptr);
}

TEST (EditorHelpPanels, TheAboutPanelShowsTheVersionAndLinksTheReadme)
{
    test::HelpEditor h;
    auto& about = h.about();
    EXPECT_EQ (about.getVersionLabel().getText(), juce::String ("Version ") + programVersion);
    // The argument true keeps the query parameters in the text, so the whole address is compared.
    EXPECT_EQ (about.getLink().getURL().toString (true), ReadmeLocation::readmeAddress());
    EXPECT_EQ (about.getLink().getButtonText(), "Read Me");
}

} // namespace
} // namespace harlune
