/*
 * Connects the shortcut help and the about panel to the main editor through two adapters. Each
 * adapter passes itself to its panel as the host, and the panel's questions and requests are
 * forwarded to the editor, its session or its track panel. No answers are cached here, so a
 * changed setting shows at the panel's next query.
 */
#include "ui/views/EditorHelpPanels.h"

#include "platform/ReadmeLocation.h"
#include "ui/editor/MainComponent.h"
#include "ui/views/AboutArtwork.h"

#include <ProgramVersion.h>

namespace harlune
{

//==================================================================================================
// Keyboard-shortcut help

EditorShortcutsPanel::EditorShortcutsPanel (MainComponent& e)
    : editor (e),
      // The editor's settings file, which its track panel was given too.
      panel (*this, e.getTrackPanel().settings)
{
}

juce::Component& EditorShortcutsPanel::getQuickHelpHostComponent()
{
    return editor;
}

void EditorShortcutsPanel::setQuickHelpShown (bool shown)
{
    // While the panel is shown the editor's commands are disabled.
    editor.setCommandsDisabled (shown);
}

void EditorShortcutsPanel::triggerQuickHelpUpdates()
{
    editor.commandStatusChanged();
}

juce::MenuBarModel& EditorShortcutsPanel::getMenuBarModel()
{
    return editor;
}

juce::ApplicationCommandManager* EditorShortcutsPanel::getCommandManager()
{
    return editor.getCommandManager();
}

bool EditorShortcutsPanel::isStandalone() const
{
    return editor.getSession().isStandaloneSession();
}

bool EditorShortcutsPanel::hasAraBinding() const
{
    // Any host-bound session counts as having the binding.
    return editor.getSession().isHostBound();
}

HostKind EditorShortcutsPanel::getHostKind() const
{
    // Unlike its neighbours, this answer does not depend on the editor or its session.
    return detectHostKind();
}

bool EditorShortcutsPanel::isSnapToSemitonesOn() const
{
    return editor.getTrackPanel().snapToSemitones;
}

bool EditorShortcutsPanel::isSnapCycleOn() const
{
    return editor.getTrackPanel().snapCycle;
}

bool EditorShortcutsPanel::isSibilantsEditingOn() const
{
    return editor.getTrackPanel().sibilantsEditingMode;
}

juce::String EditorShortcutsPanel::getTrackSwitchShortcutLabel()
{
    return editor.getTrackSwitchShortcutLabel();
}

void EditorShortcutsPanel::setQuickHelpLines (std::vector<std::pair<juce::String, juce::String>> lines)
{
    auto& trackPanel = editor.getTrackPanel();
    // The lines replace the previous set as a whole, and an empty list clears them. They live in
    // the track panel, hence the repaint there.
    trackPanel.quickHelpLines = std::move (lines);
    trackPanel.repaint();
}

//==================================================================================================
// About panel

EditorAboutPanel::EditorAboutPanel (MainComponent& e)
    : editor (e),
      panel (*this, AboutArtwork::createIcon(), AboutArtwork::createWordmark(), programVersion, linkText,
             juce::URL (ReadmeLocation::readmeAddress()))
{
}

juce::Component& EditorAboutPanel::getAboutHostComponent()
{
    // The same component serves as the panel's parent and as the one whose resizing it follows, so
    // it must stay the same between showing and closing.
    return editor;
}

void EditorAboutPanel::setCommandsDisabled (bool disabled)
{
    editor.setCommandsDisabled (disabled);
}

} // namespace harlune
