#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace harlune
{

/** Builds the panel that shows an analysis progress value: bound to `progress` (0..1, or
    outside that range for an indeterminate bar), with a title and a waiting text. The
    application passes one that makes a `ProgressPanel`. */
using ProgressPanelFactory = std::function<std::unique_ptr<juce::Component> (
    double& progress, const juce::String& title, const juce::String& waitingText)>;

/** One editor's analysis progress overlay, owned by the pitch-track task. Message thread only.
    The panel lies above the blocker, which covers the whole editor so that it takes no mouse
    input while its analyses run. */
struct AnalysisProgressOverlay
{
    explicit AnalysisProgressOverlay (const ProgressPanelFactory& makePanel)
    {
        if (makePanel)
            panel = makePanel (progress, "Detecting Notes...", "Waiting...");
        if (panel == nullptr)
        {
            panel = std::make_unique<juce::Component>();
            panel->setSize (400, 100);
        }
        panel->setWantsKeyboardFocus (false);
        blocker.setInterceptsMouseClicks (true, false);
    }

    /** Takes panel and blocker off the editor (those that are its children). */
    void removeFrom (juce::Component& editor)
    {
        for (auto* c : { panel.get(), &blocker })
            if (c->getParentComponent() == &editor)
                editor.removeChildComponent (c);
    }

    double progress = 0.0;          // what the bar shows: 0..1, or -1 for indeterminate
    int64_t finishedWeight = 0;     // weights of this editor's jobs seen finished in this showing
    bool raised = false;            // the panel was brought to the front in this showing
    std::unique_ptr<juce::Component> panel;
    juce::Component blocker;
};

} // namespace harlune
