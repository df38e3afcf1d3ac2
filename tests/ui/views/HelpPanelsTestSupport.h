#pragma once

// Editors built with the real keyboard-shortcut help and about panel (every other panel a
// placeholder), for the tests of the panels inside an editor.

#include "ui/editor/EditorTestSupport.h"
#include "ui/views/EditorHelpPanels.h"

namespace harlune::test
{

class HelpPanelFactory final : public ForwardingPanelFactory
{
public:
    std::unique_ptr<EditorPanel> createAboutPanel (MainComponent& e) override { return std::make_unique<EditorAboutPanel> (e); }
    std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent& e) override
    {
        return std::make_unique<EditorShortcutsPanel> (e);
    }
};

/** A standalone editor with the help panels, a command manager and settings in memory. */
struct HelpEditor
{
    HelpPanelFactory factory;
    ScopedPanelFactory install { factory };
    FakeStandalone standalone;
    juce::ApplicationCommandManager commands;
    juce::PropertiesFile settings { juce::File(), juce::PropertiesFile::Options() };
    MainComponent editor { &standalone, nullptr, nullptr, &commands, &settings, false };

    ShortcutsPanel& shortcuts() { return dynamic_cast<EditorShortcutsPanel&> (editor.getShortcutsPanel()).getPanel(); }
    AboutPanel& about() { return dynamic_cast<EditorAboutPanel&> (editor.getAboutPanel()).getPanel(); }

    /** The editor's show steps for an overlay panel. */
    void show (juce::Component& panel, juce::ComponentListener& listener)
    {
        editor.setCommandsDisabled (true);
        panel.setCentrePosition (editor.getWidth() / 2, editor.getHeight() / 2);
        editor.addAndMakeVisible (panel);
        panel.enterModalState (true);
        editor.addComponentListener (&listener);
    }

    /** The commands-disabled flag as the editor's commands report it. */
    bool commandsDisabled()
    {
        juce::ApplicationCommandInfo info (1);
        editor.getCommandInfo (1, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0;
    }
};

} // namespace harlune::test
