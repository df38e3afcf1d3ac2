/*
 * Exercises a side bar as a target for JUCE commands 22 to 31: which ids it lists, what it reports
 * about them, and what performing one does. Ticks and greying come from the state of its toggles,
 * and performing a command works through those toggles, so the editor, the panel and the stored
 * settings follow.
 */
#include "SideBarTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::SideBarFixture;

juce::ApplicationCommandInfo infoFor (SideBar& s, juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    s.getCommandInfo (id, info);
    return info;
}

bool perform (SideBar& s, juce::CommandID id)
{
    return s.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}

TEST (SideBarCommands, ListedByKindOfEditor)
{
    SideBarFixture standalone;
    juce::Array<juce::CommandID> ids;
    standalone.sideBar->getAllCommands (ids);
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 22, 23, 24, 25, 27, 26, 28, 29, 30 }));

    // Array comparison includes order, so 27 ahead of 26 is part of the expectation. The plug-in
    // adds 31 at the end.
    SideBarFixture plugin ({ true, false, HostKind::other, 31 });
    ids.clear();
    plugin.sideBar->getAllCommands (ids);
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 22, 23, 24, 25, 27, 26, 28, 29, 30, 31 }));
    EXPECT_EQ (plugin.sideBar->getNextCommandTarget(), nullptr);
    ProjectProperties::clearRegistry();
}

TEST (SideBarCommands, InfoMirrorsTheToggles)
{
    SideBarFixture f;
    auto& s = *f.sideBar;
    // In a fresh side bar 26 and 30 alone start greyed. 31 is answered here too, although the
    // standalone list leaves it out.
    const struct { juce::CommandID id; const char* name; bool ticked; bool active; } cases[] = {
        { 22, "Show Time", false, true }, { 23, "Show Beats", true, true }, { 24, "Show Chromatic Scale", true, true },
        { 25, "Show Scale", false, true }, { 26, "Show Scale Colors", false, false }, { 27, "Show Formants", false, true },
        { 28, "Show Tooltips", true, true }, { 29, "Show Pitch Lines", false, true },
        { 30, "Show Midi Reference", false, false }, { 31, "Show Track Name", true, true },
    };
    for (const auto& c : cases)
    {
        const auto info = infoFor (s, c.id);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.categoryName, "View");
        EXPECT_EQ (info.description, "");
        EXPECT_TRUE (info.defaultKeypresses.isEmpty());
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, c.ticked) << c.id;
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0, c.active) << c.id;
    }

    // 26 and 30 follow their toggles, also through a disabled parent; the others do not.
    s.scaleButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (infoFor (s, 26).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    // A JUCE component counts as disabled when its parent is, so disabling the side bar greys 26,
    // which asks its toggle, while 23 stays usable.
    s.setEnabled (false);
    EXPECT_NE (infoFor (s, 26).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_EQ (infoFor (s, 23).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    s.setEnabled (true);

    // A modal state greys every command out; the ticks stay.
    f.editor.commandsDisabled = true;
    // 5 lies outside the side bar's list and is greyed as well.
    for (juce::CommandID id : { 23, 24, 28, 5 })
        EXPECT_NE (infoFor (s, id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;
    EXPECT_NE (infoFor (s, 23).flags & juce::ApplicationCommandInfo::isTicked, 0);
}

TEST (SideBarCommands, PerformRunsTheTogglesHandlers)
{
    SideBarFixture f;
    auto& s = *f.sideBar;

    // Already on: nothing happens.
    EXPECT_TRUE (perform (s, 23));
    EXPECT_EQ (f.editor.documentChanges, 0);

    // Scale and chromatic exclude each other: 25 turns the first on and the second off, which also
    // makes 26 usable.
    EXPECT_TRUE (perform (s, 25));
    EXPECT_TRUE (s.scaleButton.getToggleState());
    EXPECT_FALSE (s.chromaticButton.getToggleState());
    EXPECT_EQ (infoFor (s, 26).flags & juce::ApplicationCommandInfo::isDisabled, 0) << "scale colours now usable";
    EXPECT_GT (f.editor.documentChanges, 0);

    // Time and beats exclude each other in the same way, and the panel's showBeats follows.
    EXPECT_TRUE (perform (s, 22));
    EXPECT_TRUE (s.timeButton.getToggleState());
    EXPECT_FALSE (f.panel.panel->showBeats);

    for (auto [id, key] : { std::pair { 27, "ShowFormants" }, std::pair { 28, "ShowTooltips" },
                            std::pair { 29, "ShowPitchLines" } })
    {
        // A key not yet stored reads as the default given here, true for 28 and false for 27 and
        // 29, matching the initial ticks; performing must then leave the opposite value.
        const bool before = f.panel.settings.getBoolValue (key, id == 28);
        EXPECT_TRUE (perform (s, id));
        EXPECT_EQ (f.panel.settings.getBoolValue (key), ! before) << key;
    }
    EXPECT_TRUE (f.panel.panel->showFormants);
    EXPECT_TRUE (perform (s, 7)) << "not a side-bar command, still reported done";
}

} // namespace
} // namespace harlune
