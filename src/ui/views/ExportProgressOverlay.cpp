/*
 * Centres a progress panel in the editor and makes it modal without blocking the caller, then
 * takes it out again on close or destruction.
 */
#include "ui/views/ExportProgressOverlay.h"

namespace harlune
{

ExportProgressOverlay::ExportProgressOverlay (juce::Component& editorToUse, double& progress)
    : editor (editorToUse), panel (progress, "Export...", {})
{
}

ExportProgressOverlay::~ExportProgressOverlay()
{
    close();
}

bool ExportProgressOverlay::isShowingModal() const
{
    return panel.isCurrentlyModal();
}

void ExportProgressOverlay::show()
{
    // An 800 x 600 editor and a 300 x 100 panel give (250, 250).
    panel.setTopLeftPosition ((editor.getWidth() - panel.getWidth()) / 2, (editor.getHeight() - panel.getHeight()) / 2);
    panel.setVisible (true);
    editor.addChildComponent (panel);
    panel.enterModalState (false);
}

// Can be called again after an earlier close, as the destructor does: removing a component that is
// not a child changes nothing.
void ExportProgressOverlay::close()
{
    if (panel.isCurrentlyModal())
        panel.exitModalState (0);
    editor.removeChildComponent (&panel);
}

} // namespace harlune
