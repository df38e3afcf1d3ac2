/*
 * Places a progress panel over an editor, with a mouse-catching layer beneath it. Each progress
 * update repeats the layout, so the overlay follows a resized editor, and hiding resets the state
 * for the next showing.
 */
#include "ui/views/AnalysisProgressOverlay.h"

#include "analysis/AnalysisEditor.h"

namespace harlune
{

AnalysisProgressOverlay::AnalysisProgressOverlay (juce::Component& editorComponent) : editor (editorComponent)
{
    panel.setWantsKeyboardFocus (false);
    blocker.setInterceptsMouseClicks (true, false);
}

AnalysisProgressOverlay::~AnalysisProgressOverlay()
{
    hideProgress();
}

std::unique_ptr<AnalysisProgressDisplay> AnalysisProgressOverlay::create (AnalysisEditor& analysisEditor)
{
    if (auto* component = dynamic_cast<juce::Component*> (&analysisEditor))
        return std::make_unique<AnalysisProgressOverlay> (*component);
    return nullptr;
}

void AnalysisProgressOverlay::showProgress (double value)
{
    progress = value;

    const int w = editor.getWidth(), h = editor.getHeight();
    panel.setCentrePosition (w / 2, h / 2);
    // The blocker is added first so that the panel ends up above it.
    editor.addAndMakeVisible (blocker);
    editor.addAndMakeVisible (panel);
    blocker.setBounds (0, 0, w, h);

    // The flag is set only once the editor is on screen, so an update arriving earlier leaves the
    // raise to a later one.
    if (! raised && editor.isShowing())
    {
        panel.toFront (true);
        raised = true;
    }
}

void AnalysisProgressOverlay::hideProgress()
{
    for (auto* c : { static_cast<juce::Component*> (&panel), &blocker })
        if (c->getParentComponent() == &editor)
            editor.removeChildComponent (c);
    raised = false;
}

} // namespace harlune
