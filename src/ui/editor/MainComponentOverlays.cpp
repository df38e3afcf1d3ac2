#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"

namespace harlune
{

void MainComponent::showOverlayPanel (juce::Component& panel)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (juce::Component::getCurrentlyModalComponent() == &panel)
        return;

    // While a panel is shown every command reports itself disabled.
    setCommandsDisabled (true);
    panel.setCentrePosition (getWidth() / 2, getHeight() / 2);
    panel.setVisible (true);
    addAndMakeVisible (panel);
    panel.enterModalState (true, nullptr, false);
    // The panel re-centres itself when the editor moves or resizes.
    if (auto* listener = dynamic_cast<juce::ComponentListener*> (&panel); listener != nullptr
        && listeningOverlays.insert (&panel).second)
        addComponentListener (listener);
}

void MainComponent::closeOverlayPanel (juce::Component& panel)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    panel.exitModalState (0);
    if (listeningOverlays.erase (&panel) != 0)
        if (auto* listener = dynamic_cast<juce::ComponentListener*> (&panel))
            removeComponentListener (listener);
    setCommandsDisabled (false);
    if (panel.getParentComponent() == this)
        removeChildComponent (&panel);
    panel.setVisible (false);
}

void MainComponent::showAboutPanel()
{
    showOverlayPanel (aboutPanel->getComponent());
}

void MainComponent::showSettingsPanel()
{
    showOverlayPanel (settingsPanel->getComponent());
}

void MainComponent::showShortcutsPanel()
{
    auto& panel = shortcutsPanel->getComponent();
    if (juce::Component::getCurrentlyModalComponent() == &panel)
        return;
    panel.setSize (360, std::min (getHeight(), 440) - 60);
    showOverlayPanel (panel);
}

void MainComponent::closeTransientPanels()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // 1. The settings panel (always clears the commands-disabled flag and tells both).
    closeOverlayPanel (settingsPanel->getComponent());
    // 2 .. 4. The history popup and the side bar's two popups.
    controlBar->hideUndoRedoHistory();
    sideBar->closeDetectedScalesChooser();
    sideBar->closePreviewAutoCycleChooser();
    // 5. The shortcuts panel, when it is shown over this editor.
    if (shortcutsPanel->getComponent().getParentComponent() == this)
        closeOverlayPanel (shortcutsPanel->getComponent());
    // 6.
    juce::PopupMenu::dismissAllActiveMenus();
}

} // namespace harlune
