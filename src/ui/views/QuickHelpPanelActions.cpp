#include "ui/views/QuickHelpPanelActions.h"

namespace harlune
{

void updateToggleFromDocument (juce::Button& quickHelpToggle)
{
    // With a notification the framework sends the click message, then the state-change message.
    quickHelpToggle.setToggleState (! quickHelpToggle.getToggleState(), juce::sendNotificationSync);
}

void removeChangeListenerFrom (juce::Component& panel, juce::ComponentListener& panelListener,
                               QuickHelpPanelHost& host)
{
    auto& hostComponent = host.getQuickHelpHostComponent();

    panel.setVisible (false);
    hostComponent.removeComponentListener (&panelListener);
    host.setQuickHelpShown (false);
    host.triggerQuickHelpUpdates();
    hostComponent.removeChildComponent (&panel);
}

} // namespace harlune
