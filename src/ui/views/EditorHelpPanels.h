#pragma once

#include "ui/editor/EditorPanels.h"
#include "ui/views/AboutPanel.h"
#include "ui/views/ShortcutsPanel.h"

namespace harlune
{

class MainComponent;

/** The keyboard-shortcut help as an editor builds it: the editor's ShortcutsPanelView over a
    ShortcutsPanel, and the panel's ShortcutsPanelEditor over the editor component, its menu bar
    model, command manager, host binding and track panel, with the global settings file the track
    panel reads.

    The host kind is the host-kind helper's answer, which is the one the editor records: the editor
    builds the table before it records its own copy.

    Threads: message thread only. */
class EditorShortcutsPanel final : public ShortcutsPanelView,
                                   private ShortcutsPanelEditor
{
public:
    explicit EditorShortcutsPanel (MainComponent& editor);

    ShortcutsPanel& getPanel() noexcept { return panel; }

    // ShortcutsPanelView
    juce::Component& getComponent() override { return panel; }
    void buildShortcutEntries() override { panel.buildShortcutEntries(); }
    void toggleQuickHelp() override { panel.toggleQuickHelp(); }

private:
    // ShortcutsPanelEditor
    juce::Component& getQuickHelpHostComponent() override;
    void setQuickHelpShown (bool shown) override;
    void triggerQuickHelpUpdates() override;
    juce::MenuBarModel& getMenuBarModel() override;
    juce::ApplicationCommandManager* getCommandManager() override;
    bool isStandalone() const override;
    bool hasAraBinding() const override;
    HostKind getHostKind() const override;
    bool isSnapToSemitonesOn() const override;
    bool isSnapCycleOn() const override;
    bool isSibilantsEditingOn() const override;
    juce::String getTrackSwitchShortcutLabel() override;
    void setQuickHelpLines (std::vector<std::pair<juce::String, juce::String>> lines) override;

    MainComponent& editor;
    ShortcutsPanel panel;   // last: it keeps a reference to this adapter
};

/** The about panel as an editor builds it: the program's icon and wordmark, its version, and a
    link to the README that ships with the program. Message thread only. */
class EditorAboutPanel final : public EditorPanel,
                               private AboutPanelHost
{
public:
    explicit EditorAboutPanel (MainComponent& editor);

    AboutPanel& getPanel() noexcept { return panel; }
    juce::Component& getComponent() override { return panel; }

    /** The link's text. */
    static constexpr const char* linkText = "Read Me";

private:
    juce::Component& getAboutHostComponent() override;
    void setCommandsDisabled (bool disabled) override;

    MainComponent& editor;
    AboutPanel panel;   // last: it keeps a reference to this adapter
};

} // namespace harlune
