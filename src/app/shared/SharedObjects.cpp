#include "app/shared/SharedObjects.h"

#include "foundation/ThreadRoles.h"

namespace harlune
{

SharedServices::Makers& SharedObjectsProbe::makers()
{
    // The progress display and the editor registry arrive with the layers that build them; until
    // then the task shows no progress and the tooltip window has no registry to ask.
    static SharedServices::Makers makers;
    return makers;
}

void acquireSharedObjects()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    SharedServices::acquire (SharedObjectsProbe::makers());
}

void releaseSharedObjects()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    SharedServices::release();
}

} // namespace harlune
