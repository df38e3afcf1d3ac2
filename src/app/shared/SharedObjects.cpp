#include "app/shared/SharedObjects.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/trackchooser/TrackChooser.h"
#include "ui/views/AnalysisProgressOverlay.h"

namespace harlune
{

SharedServices::Makers& SharedObjectsProbe::makers()
{
    // Each editor's analysis progress overlay, and the registry of every open editor.
    static SharedServices::Makers makers = []
    {
        SharedServices::Makers m;
        m.progressDisplay = AnalysisProgressOverlay::create;
        m.editorRegistry = MainComponentManager::make;
        return m;
    }();
    return makers;
}

void acquireSharedObjects()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    SharedServices::acquire (SharedObjectsProbe::makers());
    // Editors made from now on get the real panels.
    installPanelFactory();
    // The plug-ins' track switcher calls reach the switchers (a test's own switcher stays).
    installTrackChooser();
}

void releaseSharedObjects()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    SharedServices::release();
    if (SharedServices::getNumUsers() == 0)
        uninstallTrackChooser();
}

} // namespace harlune
