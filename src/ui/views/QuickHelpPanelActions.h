#pragma once

// Two actions on an editor's keyboard quick-help panel: flipping its on/off toggle as a click
// would, and taking the panel off screen. The panel and the editor that shows it live in higher
// layers; the editor implements QuickHelpPanelHost.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** What the quick-help actions need of the editor that shows the panel. */
class QuickHelpPanelHost
{
public:
    virtual ~QuickHelpPanelHost() = default;

    /** The editor component: the panel's parent while it is shown. */
    virtual juce::Component& getQuickHelpHostComponent() = 0;

    /** Sets the editor's flag that the quick-help panel is shown. */
    virtual void setQuickHelpShown (bool shown) = 0;

    /** Triggers the editor's two asynchronous updates that showing and hiding the panel cause. */
    virtual void triggerQuickHelpUpdates() = 0;
};

/** Sets the toggle to the opposite of its state, sending the click and the state-change
    notifications, so that its handlers run as if it had been clicked. */
void updateToggleFromDocument (juce::Button& quickHelpToggle);

/** Takes the panel off screen: hides it, stops it listening to the host component, clears the
    host's shown flag, triggers the host's updates and removes the panel from the host's
    children. */
void removeChangeListenerFrom (juce::Component& panel, juce::ComponentListener& panelListener,
                               QuickHelpPanelHost& host);

} // namespace harlune
