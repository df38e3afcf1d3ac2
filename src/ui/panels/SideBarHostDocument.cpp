// SideBar: binding to a host document after construction.

#include "ui/panels/SideBar.h"

#include "model/ProjectProperties.h"

namespace harlune
{

void SideBar::hostDocumentBound()
{
    // The host owns the tempo and the time signature.
    beatField.setEditable (false, false, false);
    bpmField.setEditable (false, false, false);
    addAndMakeVisible (followHostSelectionButton);
    if (editor.getHostKind() == HostKind::luna)
        addAndMakeVisible (followHostZoomButton);
    updateTempoEnablement (false, false);

    // All tracks of one host document share the document's project properties.
    if (isPluginEditor())
    {
        if (attachedToProject)
            ProjectProperties::detach (this);
        ProjectProperties::attach (editor.getProjectKey(), this);
        attachedToProject = true;
        loadProjectProperties (true);
    }
    resized();
}

} // namespace harlune
