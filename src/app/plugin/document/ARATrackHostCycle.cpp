// ARATrack: the host's cycle in seconds by the sequence's musical context. The audio thread sets
// it (the editor renderer's blocks) as well as the document thread (a context's new content).

#include "app/plugin/document/ARATrack.h"

#include "app/plugin/document/ARADocumentController.h"

namespace harlune
{

void ARATrack::setHostCycle (bool cycleOn, double startQuarters, double endQuarters)
{
    if (documentController == nullptr)
    {
        PluginBase::setHostCycle (cycleOn, startQuarters, endQuarters);
        return;
    }

    // Only tried: while a timeline is being rebuilt the last cycle stays, and the next block,
    // whose values still differ from the stored ones, converts them.
    auto& lock = documentController->getTimelines().getLock();
    if (! lock.tryEnterRead())
        return;
    PluginBase::setHostCycle (cycleOn, startQuarters, endQuarters);
    lock.exitRead();
}

double ARATrack::secondsForQuarter (double quarters)
{
    if (documentController == nullptr)
        return 0.0;
    return contextSecondsForQuarter (documentController->getTimelines().findForSequence (regionSequence), quarters);
}

} // namespace harlune
